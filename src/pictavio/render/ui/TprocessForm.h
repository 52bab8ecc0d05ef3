#pragma once

#include <memory>

#include <QDialog>
#include <QTimer>

namespace Ui {
class TprocessForm;
}

/**
 * @brief "Processing..": shows each frame while it is encoded, the progress
 * in percent, the time used and the time left; "&Cancel" asks the
 * conversion to stop.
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
    /** The share done, and the seconds still to go as the job estimates them
     *  (0 or less: not known yet, then worked out from the share and the time used). */
    void setProgress(int percent, double secondsLeft = 0);
    /** "1 min 5 s" while a time left is known, else empty. */
    QString timeLeftText() const;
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
    void showTimeLeft();

    std::unique_ptr<Ui::TprocessForm> ui;
    QTimer m_clock;
    int m_elapsed = 0;
    double m_secondsLeft = 0;
};
