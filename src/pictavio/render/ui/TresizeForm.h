#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TresizeForm;
}

/**
 * @brief "Checking the large size pictures..": the progress of the pass over
 * newly loaded or added pictures. Every picture is kept as it is.
 */
class TresizeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TresizeForm(QWidget *parent = nullptr);
    ~TresizeForm() override;

    /** Shows the window for @p count pictures (bar range 0..count-1). */
    void begin(int count);
    /** Moves the bar to @p position and lets pending events run. */
    void advance(int position);
    void end();

private:
    std::unique_ptr<Ui::TresizeForm> ui;
};
