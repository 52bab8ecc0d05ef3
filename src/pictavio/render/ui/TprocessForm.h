#pragma once

#include <memory>

#include <QDialog>
#include <QTimer>

namespace Ui {
class TprocessForm;
}

/**
 * @brief "Processing..": shows each frame while it is encoded, the progress
 * and the time used; "&Cancel" asks the conversion to stop.
 */
class TprocessForm : public QDialog
{
    Q_OBJECT

public:
    explicit TprocessForm(QWidget *parent = nullptr);
    ~TprocessForm() override;

    /** Sizes the window for W x H frames, centres and shows it (not modal). */
    void prepare(int width, int height);
    void startClock();
    void stopClock();
    void setProgress(int percent);
    /** Shows the frame being encoded; Cancel follows @p cancelEnabled. */
    void showFrame(const QImage &frame, bool cancelEnabled);
    int elapsedSeconds() const { return m_elapsed; }
    QString timeUsedText() const;

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void tick();

    std::unique_ptr<Ui::TprocessForm> ui;
    QTimer m_clock;
    int m_elapsed = 0;
};
