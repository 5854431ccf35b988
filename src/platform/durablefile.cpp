/*
 * Writes files so that a crash leaves the name holding the old contents or the new, never part of
 * either. Each write fills a hidden file in the target's folder, flushes it with fdatasync,
 * renames it into place and then fsyncs the folder. replaceFileDurably follows a symlink and keeps
 * the existing permissions. copyFileDurably streams a regular file onto a name that must not exist
 * yet. Failures become messages built from errno, so errno must still hold the failing call's code
 * when failed() runs.
 */
#include "platform/durablefile.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace morvessa {

namespace {

// Reads errno at call time, so nothing between the failing call and this one may change it.
std::string failed(const char* doing) { return std::string(doing) + ": " + std::strerror(errno); }

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than asked; the loop advances past what it did take and
        // retries the rest.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero-byte write sets no errno, so EIO is set to give failed() a real cause.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A rename is on the disk only once its folder is.
std::optional<std::string> syncFolder(const QByteArray& folder)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX declares open() variadic
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed("opening its folder");
    const bool synced = ::fsync(fd) == 0;
    // close may overwrite errno, so fsync's code is saved and put back for the message.
    const int error = errno;
    ::close(fd);
    errno = error;
    if (!synced)
        return failed("flushing its folder");
    return std::nullopt;
}

// Writes what `fill` gives into a new file beside `target`, flushes it, and
// renames it to `target`; `replace` false refuses a target that exists.
std::optional<std::string> writeThenRename(const QString& target, mode_t mode, bool replace,
                                           const std::function<bool(int fd)>& fill)
{
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // For example, "/home/u/save.ini" gives "/home/u/.save.ini.XXXXXX", which mkostemp fills in.
    // Staying in the same folder keeps the rename on one filesystem.
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failed("creating a new file");
    std::optional<std::string> error;
    if (::fchmod(fd, mode) != 0)
        error = failed("setting its permissions");
    else if (!fill(fd))
        error = failed("writing");
    else if (::fdatasync(fd) != 0)
        error = failed("flushing to disk");
    // The descriptor is closed on every path, but its error is reported only when no earlier step
    // failed.
    if (::close(fd) != 0 && !error)
        error = failed("closing");
    if (!error) {
        const QByteArray final = QFile::encodeName(info.absoluteFilePath());
        // RENAME_NOREPLACE makes the rename fail with EEXIST when the destination already exists.
        const int moved = replace
            ? ::rename(temp.constData(), final.constData())
            : ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, final.constData(), RENAME_NOREPLACE);
        if (moved != 0)
            error = failed("renaming into place");
        else
            return syncFolder(folder);
    }
    ::unlink(temp.constData());
    return error;
}

} // namespace

std::optional<std::string> replaceFileDurably(const QString& path, const QByteArray& bytes)
{
    // Dotfile managers link the record to a file of theirs: write that file.
    const QFileInfo link(path);
    QString target = link.absoluteFilePath();
    if (link.isSymLink()) {
        target = link.canonicalFilePath();
        // canonicalFilePath is empty when the link's target does not exist yet.
        if (target.isEmpty()) // a link to a file not made yet
            target = link.symLinkTarget();
    }
    struct stat st {};
    // An existing file keeps its permission bits, for example 0644 stays 0644. A missing one gets
    // 0600.
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &st) == 0 ? (st.st_mode & 07777) : 0600;
    return writeThenRename(target, mode, true, [&bytes](int fd) {
        return writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    });
}

std::optional<std::string> copyFileDurably(const QString& source, const QString& destination)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): POSIX declares open() variadic
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return failed("reading the original");
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        // A failed fstat sets errno, but a non-regular file sets none, so EINVAL supplies the
        // message.
        errno = EINVAL;
        return failed("reading the original");
    }
    // Only the permission bits 0777 are copied; setuid, setgid and sticky bits are dropped.
    auto result = writeThenRename(destination, st.st_mode & 0777, false, [in](int fd) {
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n)))
                return false;
        }
    });
    ::close(in);
    return result;
}

} // namespace morvessa
