#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TnewprojectForm;
}

/** @brief "New DVD Mode Project": the standard and aspect of a fresh project. */
class TnewprojectForm : public QDialog
{
    Q_OBJECT
public:
    TnewprojectForm(const QString &standard, int aspectCode, QWidget *parent = nullptr);
    ~TnewprojectForm() override;

    /** "NTSC" or "PAL" from the radio buttons. */
    QString standard() const;
    /** The aspect box's text (may be typed). */
    QString aspectText() const;
    /** Position of the text in the box's list + 2; 1 for any other text. */
    int aspectCode() const;

private:
    std::unique_ptr<Ui::TnewprojectForm> ui;
};
