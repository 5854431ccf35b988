#include "platform/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace morvessa {

namespace {

bool trustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

} // namespace

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

std::optional<std::string> preparePrivateFolder(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Walk down from the root so that each missing folder is made by us,
    // with our mode, rather than by a helper that applies the umask.
    QString path;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        return std::strerror(errno);
    }
    struct stat st {};
    if (::stat(QFile::encodeName(absolute).constData(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    // The game's own folder, made writable for others by an earlier version
    // or a loose umask, is closed again rather than refused.
    if (st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0
        && ::chmod(QFile::encodeName(absolute).constData(), st.st_mode & 07755) != 0)
        return std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> unsafeLocation(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat st {};
    if (::lstat(file.constData(), &st) == 0 && S_ISLNK(st.st_mode) && !trustedOwner(st.st_uid))
        return "it is a link that another user made";
    if (::stat(folder.constData(), &st) != 0)
        return std::nullopt; // nothing there yet; making it will say why it cannot be
    if (!trustedOwner(st.st_uid))
        return "its folder belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "other users can write to its folder";
    return std::nullopt;
}

} // namespace morvessa
