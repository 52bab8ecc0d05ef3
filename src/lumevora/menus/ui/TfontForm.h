#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QDialog>
#include <QFont>

#include "lumevora/menus/MenuStyle.h"

namespace Ui {
class TfontForm;
}

/**
 * @brief "Font Setting": header and footer texts, their fonts, text colours
 * and outline colours. The font and colour choosers are the platform's dialogs; tests
 * replace pickFont and pickColor.
 */
class TfontForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfontForm(const MenuStyle &style, QWidget *parent = nullptr);
    ~TfontForm() override;

    MenuStyle style() const { return m_style; }

    std::function<std::optional<QFont>(const QFont &current, QWidget *parent)> pickFont;
    std::function<std::optional<QColor>(const QColor &current, QWidget *parent)> pickColor;

    static QFont toFont(const MenuFont &font);
    /** Keeps the colour and character set of @p base. */
    static MenuFont fromFont(const QFont &font, const MenuFont &base);

private:
    void okClick();

    std::unique_ptr<Ui::TfontForm> ui;
    MenuStyle m_style;
    MenuFont m_headerFont;
    MenuFont m_footerFont;
    QColor m_headerShadow;
    QColor m_footerShadow;
};
