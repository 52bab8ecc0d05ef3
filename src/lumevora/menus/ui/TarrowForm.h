#pragma once

#include <memory>

#include <QDialog>
#include <QStringList>

#include "lumevora/menus/MenuStyle.h"

namespace Ui {
class TarrowForm;
}

/** @brief "Select arrow type": the shipped arrow pairs on a sample menu. */
class TarrowForm : public QDialog
{
    Q_OBJECT
public:
    /** @p folder: where the arrow pictures are (empty: the shipped "menu" folder). */
    explicit TarrowForm(const MenuStyle &style, const QString &folder = QString(), QWidget *parent = nullptr);
    ~TarrowForm() override;

    MenuStyle style() const { return m_style; }
    QStringList choices() const { return m_choices; }
    /** The sample menu with the pair of item @p index drawn at the arrow spots. */
    QImage sample(int index) const;

private:
    void okClick();
    void showPair(int index);

    std::unique_ptr<Ui::TarrowForm> ui;
    MenuStyle m_style;
    QStringList m_choices;
};
