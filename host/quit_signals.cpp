/*
 * Turns process signals into an ordinary Qt signal: the handler writes one byte to a pipe, the
 * socket notifier wakes the event loop, and onReadable() drains the pipe and emits received(). The
 * pipe belongs to the process, so a second object made while one is installed leaves the signals
 * alone and reports itself as not installed.
 */
#include "host/quit_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kQuitSignals { SIGTERM, SIGINT, SIGHUP };

// The pipe's ends: the handler writes, the event loop reads. One program, one pair.
int quitPipe[2] { -1, -1 };

void onQuitSignal(int signal)
{
    // The handler can interrupt code that is about to read errno, so a failed write() must not
    // change it.
    const int saved = errno;
    const char number = char(signal);
    // A full pipe already holds a signal that will be seen.
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &number, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    // Both ends are non-blocking: a full pipe must not stall the handler, nor an empty one the
    // loop in onReadable().
    if (quitPipe[0] >= 0 || ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals)
        ::sigaction(signal, &action, nullptr);
    m_notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::onReadable);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The handler is taken off before the pipe closes, so a later signal does not write to a
    // closed descriptor.
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kQuitSignals)
        ::sigaction(signal, &action, nullptr);
    delete m_notifier;
    ::close(quitPipe[0]);
    ::close(quitPipe[1]);
    quitPipe[0] = quitPipe[1] = -1;
}

void QuitSignals::onReadable()
{
    char number = 0;
    while (::read(quitPipe[0], &number, 1) == 1)
        emit received(int(number));
}
