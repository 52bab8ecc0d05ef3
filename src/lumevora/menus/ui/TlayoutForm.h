#pragma once

#include <memory>

#include <QDialog>

#include "lumevora/menus/MenuStyle.h"

namespace Ui {
class TlayoutForm;
}

/** @brief "Layout Setting": thumbnails per page and the two lines. */
class TlayoutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TlayoutForm(const MenuStyle &style, QWidget *parent = nullptr);
    ~TlayoutForm() override;

    /** The style with the dialog's choices (after "&Ok"; marked dirty). */
    MenuStyle style() const { return m_style; }
    /** 4, 6 or 8 for "4 thumbnails", "6 thumbnails", "8 thumbnails"; 0 for any other text. */
    static int perPageFor(const QString &text);

private:
    void okClick();

    std::unique_ptr<Ui::TlayoutForm> ui;
    MenuStyle m_style;
};
