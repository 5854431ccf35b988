#include "platform/settingsstore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvessa {

namespace {

QString keyOf(std::string_view section, std::string_view key)
{
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/')
         + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Identifies the file on disk: a replacement by rename gets a new inode.
struct FileId {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

FileId fileId(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

// The rename that replaced the file is itself durable only once the folder
// is on disk too.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string lowerFirst(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Morvessa"), QStringLiteral("old")))
{
    m_settings->allKeys();   // parses the file now, so its status is known
    m_unparseable = m_settings->status() == QSettings::FormatError;
}

SettingsStore::SettingsStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    m_settings->allKeys();
    m_unparseable = m_settings->status() == QSettings::FormatError;
}

SettingsStore::~SettingsStore() { commit(); }

std::string SettingsStore::read(std::string_view section, std::string_view key)
{
    const QVariant v = m_settings->value(keyOf(section, key));
    // A hand-edited "a,b" comes back as a list; it is still the text the file holds.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(',')).toStdString();
    return v.toString().toStdString();
}

void SettingsStore::write(std::string_view section, std::string_view key, std::string_view value)
{
    m_settings->setValue(keyOf(section, key),
                         QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    m_dirty = true;
}

std::optional<std::string> SettingsStore::commit()
{
    if (!m_dirty)
        return std::nullopt;
    const QString path = fileName();
    const FileId before = fileId(path);
    m_settings->sync();
    // QSettings keeps the first error it met for good, so its status cannot
    // tell this write from an earlier one. Every write it makes replaces the
    // file by a rename, so a write that worked shows as a new file there.
    const FileId after = fileId(path);
    const bool written = after.exists && !(after == before);
    if (!written)
        return diagnoseFailure();
    m_dirty = false;
    m_unparseable = false;   // written whole, in valid form
    syncFolderOf(path);
    return std::nullopt;
}

std::string SettingsStore::location() const { return fileName().toStdString(); }

QString SettingsStore::fileName() const { return m_settings->fileName(); }

std::string SettingsStore::diagnoseFailure() const
{
    const QString path = fileName();
    const QFileInfo info(path);
    if (info.isDir())
        return "it is a folder, not a file";
    const QString folder = info.absolutePath();
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return "its folder is a file";
    if (!folderInfo.exists() && !QDir().mkpath(folder))
        return "its folder cannot be made";

    // Try what the save does, a new file beside the record, to learn the
    // system's own reason.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.morvessa-probe-XXXXXX"));
    std::string name(probe.constData());
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return lowerFirst(std::strerror(errno));
    std::string reason;
    const std::string block(4096, '\0');
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) || ::fsync(fd) != 0)
        reason = lowerFirst(std::strerror(errno == 0 ? ENOSPC : errno));
    ::close(fd);
    ::unlink(name.c_str());
    if (!reason.empty())
        return reason;
    if (QStorageInfo(folder).bytesAvailable() == 0)
        return lowerFirst(std::strerror(ENOSPC));
    if (info.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return errno == EPERM ? "the file is locked against changes" : lowerFirst(std::strerror(errno));
    if (info.exists() && !info.isWritable())
        return "the file is read-only";
    return "the system refused to write it";
}

std::optional<std::string> SettingsStore::keepCopyAside() const
{
    const QString path = fileName();
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = original.readAll();
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".unreadable-");
    for (const QString& other : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files)) {
        QFile copy(folder.filePath(other));
        if (copy.size() == bytes.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes)
            return std::nullopt;   // kept once already
    }
    const QString copyPath =
        folder.filePath(prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || copy.write(bytes) != bytes.size() || !copy.flush())
        return std::nullopt;
    ::fsync(copy.handle());
    return copyPath.toStdString();
}

} // namespace morvessa
