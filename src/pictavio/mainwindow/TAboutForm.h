#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TAboutForm;
}

/** @brief The "About" window: product name and version. */
class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

private:
    std::unique_ptr<Ui::TAboutForm> ui;
};
