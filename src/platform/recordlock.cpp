#include "platform/recordlock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace morvessa {

RecordLock::RecordLock(const QString& folder)
{
    // Close-on-exec: a browser started from the about window must not
    // inherit the lock and outlive the game holding it.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX declares open() variadic
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    int taken = 0;
    do
        taken = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    if (taken == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(m_fd);
    m_fd = -1;
}

bool RecordLock::heldByAGame(const QString& folder)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX declares open() variadic
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int taken = 0;
    do
        taken = ::flock(fd, LOCK_SH | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    const bool held = taken != 0 && errno == EWOULDBLOCK;
    ::close(fd); // lets go of the shared lock, if it was taken
    return held;
}

RecordLock::~RecordLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace morvessa
