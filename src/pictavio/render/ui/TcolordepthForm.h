#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TcolordepthForm;
}

/** @brief "Color depth warning": a display of 16 bits per pixel or less
 *  gives poor frames. */
class TcolordepthForm : public QDialog
{
    Q_OBJECT

public:
    explicit TcolordepthForm(int depth, QWidget *parent = nullptr);
    ~TcolordepthForm() override;

    /** True when a display of @p depth bits per pixel needs the warning. */
    static bool needsWarning(int depth) { return depth > 0 && depth <= 16; }
    /** The help page that tells how to change the colour depth. */
    static QString helpAddress();

private:
    std::unique_ptr<Ui::TcolordepthForm> ui;
};
