/*
 * Turns SIGTERM, SIGINT and SIGHUP into endRequested: the handler writes the signal number as one
 * byte to one end of a socket pair, and a notifier on the other end reads each byte in the event
 * loop. The destructor restores default handling before closing both ends.
 */
#include "platform/systemend.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace morvessa {

namespace {

// The signal handler can reach nothing but a global.
std::array g_pipe{-1, -1}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int signalNumber)
{
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

SystemEnd::SystemEnd(QObject* parent)
    : QObject(parent)
{
    // Non-blocking ends: with a full buffer the handler's write fails instead of blocking inside
    // the signal, and readSignal's loop stops once no byte is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe.data()) != 0)
        return; // the game still runs; a signal then ends it the default way
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SystemEnd::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

SystemEnd::~SystemEnd()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SystemEnd::readSignal()
{
    char byte = 0;
    while (::read(g_pipe[1], &byte, 1) == 1)
        emit endRequested(byte);
}

} // namespace morvessa
