/*
 * Turns SIGINT and SIGTERM into a Qt signal through a self-pipe. The handler writes the signal
 * number as one byte into a non-blocking pipe. A QSocketNotifier on the read end calls onReadable
 * from the event loop, which emits interrupted for the first signal only. The pipe and the saved
 * handlers are file statics, so only one watcher can exist at a time, and the destructor puts the
 * earlier handlers back.
 */
#include "common/cli/InterruptWatcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

int s_pipe[2] = {-1, -1};
struct sigaction s_oldInt;
struct sigaction s_oldTerm;

extern "C" void onSignal(int number)
{
    // Only async-signal-safe work here: one byte into the pipe.
    const int saved = errno;
    // The number is narrowed to one byte. SIGINT and SIGTERM both fit.
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : QObject(parent)
{
    Q_ASSERT(s_pipe[0] < 0);
    // If the pipe cannot be made, no handler is installed and the destructor returns at once.
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptWatcher::onReadable);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &s_oldInt);
    sigaction(SIGTERM, &action, &s_oldTerm);
}

InterruptWatcher::~InterruptWatcher()
{
    if (s_pipe[0] < 0)
        return;
    // Handlers are restored before the pipe is closed, so no handler can write to a closed or
    // reused descriptor.
    sigaction(SIGINT, &s_oldInt, nullptr);
    sigaction(SIGTERM, &s_oldTerm, nullptr);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void InterruptWatcher::onReadable()
{
    unsigned char byte = 0;
    // Drains every pending byte. The read end is non-blocking, so the loop ends once the pipe is
    // empty. m_signal keeps the latest number, but only the first one is emitted.
    while (::read(s_pipe[0], &byte, 1) == 1) {
        const bool first = m_signal == 0;
        m_signal = byte;
        if (first)
            emit interrupted(byte);
    }
}
