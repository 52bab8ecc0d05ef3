#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TdemoForm;
}

/** @brief "DVD Image Demonstration": where the DVD image files go on the hard disk. */
class TdemoForm : public QDialog
{
    Q_OBJECT
public:
    explicit TdemoForm(const QString &outputFolder, QWidget *parent = nullptr);
    ~TdemoForm() override;

    /** The chart: the output folder holding VIDEO_TS and its files. */
    static QImage chart(const QString &outputFolder);

private:
    std::unique_ptr<Ui::TdemoForm> ui;
};
