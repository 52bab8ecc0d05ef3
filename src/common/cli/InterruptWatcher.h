#pragma once

#include <QObject>

class QSocketNotifier;

/**
 * @brief Turns SIGINT and SIGTERM into a Qt signal on the thread that made
 * the watcher, so a command line can cancel its job and clean up instead of
 * dying with half-written files.
 *
 * One watcher at a time; the previous handlers come back when it goes.
 */
class InterruptWatcher : public QObject
{
    Q_OBJECT
public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

    /** True once a signal has arrived. */
    bool wasInterrupted() const { return m_signal != 0; }
    int signalNumber() const { return m_signal; }

signals:
    void interrupted(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    int m_signal = 0;
};
