#include "platform/settingsstore.h"

#include "platform/durablefile.h"
#include "platform/inifile.h"
#include "platform/privatefiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace morvessa {

namespace {

QString toQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A record is a few kilobytes; one far larger is no record the game wrote,
// and parsing it would hold up the start and fill the memory.
constexpr qint64 kLargestRecord = 1 << 20;

// Section and key names as QSettings spells them in an INI file: letters,
// digits, '_', '-' and '.' as they are, every other character %-escaped.
void appendKey(QByteArray& out, const QString& key)
{
    constexpr std::string_view hex = "0123456789ABCDEF";
    for (const QChar c : key) {
        const char16_t ch = c.unicode();
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-'
            || ch == '.') {
            out += static_cast<char>(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(ch >> shift) & 0xF];
        }
    }
}

// A value as a quoted INI string that QSettings reads back as exactly this
// text: quotes and backslashes escaped, line breaks as escapes, the rest
// as UTF-8; a leading '@', which would announce a typed value, doubled.
void appendValue(QByteArray& out, const QString& value)
{
    QString text = value;
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\v': out += "\\v"; break;
        default: out += c;
        }
    }
    out += '"';
}

const QString kGeneral = QStringLiteral("General");

constexpr int kReadTries = 3;
constexpr unsigned long kReadPauseMs = 100;

// The whole file, or nothing and why when a read fails.
std::optional<QByteArray> readWhole(const QString& path, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return std::nullopt;
    }
    QByteArray data;
    std::array<char, 16384> buffer{};
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) {
            why = file.errorString();
            return std::nullopt;
        }
        if (n == 0 || data.size() > kLargestRecord)
            return data;
        data.append(buffer.data(), n);
    }
}

} // namespace

SettingsStore::SettingsStore()
    // Where QSettings keeps the user's "Morvessa/old" INI file, named
    // without asking QSettings, which would open it (a pipe there would
    // hold the start forever).
    : m_path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
             + QStringLiteral("/Morvessa/old.ini"))
{
    load();
}

SettingsStore::SettingsStore(const QString& iniPath)
    : m_path(iniPath)
{
    load();
}

SettingsStore::~SettingsStore() { commit(); }

void SettingsStore::load()
{
    // Its folder is the player's alone; one that cannot be made shows up
    // as a failing save.
    preparePrivateFolder(QFileInfo(m_path).absolutePath());
    m_folder = identityOf(QFileInfo(m_path).absolutePath());
    if ((m_unusable = unsafeLocation(m_path)))
        return;
    // Looked at before it is opened: opening a pipe or a device to read
    // could wait forever, and renaming over one would destroy it.
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(m_path).constData(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            m_unusable = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
            return;
        }
        if (st.st_size > kLargestRecord) {
            m_unparseable = true;
            return;
        }
    }
    // What QSettings would decode into something other than text is left
    // out before it parses the file, and the record counts as unreadable:
    // kept aside as it was, and told.
    QString parsePath = m_path;
    QTemporaryFile copy;
    if (exists) {
        // A read that fails is the disk, not the record: it is tried again,
        // and one that goes on failing leaves the record where it is,
        // unused and never written over, rather than loading what little
        // was read (QSettings takes a failed read for the end of the file).
        QString why;
        std::optional<QByteArray> data;
        for (int attempt = 0; attempt < kReadTries && !(data = readWhole(m_path, why)); ++attempt)
            QThread::msleep(kReadPauseMs);
        if (!data) {
            m_unusable = "it could not be read (" + why.toStdString() + ")";
            return;
        }
        // Taken out until none is left: what is left is read again, as
        // QSettings would read it.
        bool typed = false;
        for (auto lines = typedValueLines(*data); !lines.empty(); lines = typedValueLines(*data)) {
            typed = true;
            for (auto line = lines.rbegin(); line != lines.rend(); ++line)
                data->remove(line->first, line->second - line->first);
        }
        m_unparseable = m_unparseable || typed;
        // QSettings reads files only: it parses a private copy of what was
        // read here, so that nothing it reads can differ from it.
        if (copy.open() && copy.write(*data) == data->size() && copy.flush())
            parsePath = copy.fileName();
        else if (typed)
            return;
    }
    // Read only: this QSettings never holds a change, so it never writes.
    const QSettings file(parsePath, QSettings::IniFormat);
    for (const QString& name : file.allKeys()) {
        const QVariant v = file.value(name);
        if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QStringList) {
            m_unparseable = true;
            continue;
        }
        // A hand-edited "a,b" comes back as a list; it is still the text the file holds.
        const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                                  : v.toString();
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        if (slash < 0)
            m_sections[QString()][name] = text; // the file's [General]
        else
            m_sections[name.left(slash)][name.mid(slash + 1)] = text;
    }
    m_unparseable = m_unparseable || file.status() == QSettings::FormatError;
}

std::string SettingsStore::read(std::string_view section, std::string_view key)
{
    const auto s = m_sections.constFind(toQ(section));
    if (s == m_sections.cend())
        return {};
    return s->value(toQ(key)).toStdString();
}

void SettingsStore::write(std::string_view section, std::string_view key, std::string_view value)
{
    m_sections[toQ(section)][toQ(key)] = toQ(value);
    m_dirty = true;
}

QByteArray SettingsStore::serialized() const
{
    QByteArray out;
    out.reserve(4096);
    for (auto s = m_sections.cbegin(); s != m_sections.cend(); ++s) {
        if (s->isEmpty())
            continue;
        if (!out.isEmpty())
            out += '\n';
        // Keys outside any section stand under [General]; a section that is
        // really named so is escaped, as QSettings does.
        if (s.key().isEmpty()) {
            out += "[General]\n";
        } else {
            out += s.key() == kGeneral ? "[%" : "[";
            appendKey(out, s.key());
            out += "]\n";
        }
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            appendKey(out, k.key());
            out += '=';
            appendValue(out, k.value());
            out += '\n';
        }
    }
    return out;
}

std::optional<std::string> SettingsStore::commit()
{
    if (!m_dirty)
        return std::nullopt;
    // Never written over: what the game refused to read stays as it is.
    if (m_unusable)
        return m_unusable;
    if (auto moved = folderMoved())
        return moved;
    if (auto failure = preparePrivateFolder(QFileInfo(m_path).absolutePath()))
        return "its folder cannot be made: " + *failure;
    if (QFileInfo(m_path).isDir())
        return "it is a folder, not a file";
    if (auto failure = replaceFileDurably(m_path, serialized()))
        return failure;
    m_dirty = false;
    m_unparseable = false; // written whole, in valid form
    return std::nullopt;
}

std::optional<std::string> SettingsStore::folderMoved() const
{
    // The folder the record was read from is the one this copy holds (its
    // lock is on it): one renamed or removed since is not made again, and
    // whatever now has its name is another's.
    if (!m_folder)
        return std::nullopt;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (identityOf(folder) == m_folder)
        return std::nullopt;
    return "its folder " + QDir::toNativeSeparators(folder).toStdString()
        + " was renamed or removed while the game ran, so the game writes nothing there";
}

std::optional<std::string> SettingsStore::keepCopyAside(std::string_view damage) const
{
    if (m_unusable)
        return std::nullopt;
    // The copy's name ends in a mark of what was damaged, so that a damage
    // that stays (a slot nobody plays, never rewritten) is kept once, and a
    // new one again. Damage to the file as a whole is marked by its bytes.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (damage.empty()) {
        QFile original(m_path);
        if (!original.open(QIODevice::ReadOnly) || !hash.addData(&original))
            return std::nullopt;
    } else {
        hash.addData(QByteArrayView(damage.data(), qsizetype(damage.size())));
    }
    const QByteArray mark = hash.result().toHex().left(8);
    const QFileInfo info(m_path);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".unreadable-");
    if (!folder.entryList({prefix + QStringLiteral("*-") + QString::fromLatin1(mark)}, QDir::Files).isEmpty())
        return std::nullopt;
    const QString copyPath = folder.filePath(
        prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) + QString::fromLatin1(mark));
    if (copyFileDurably(m_path, copyPath))
        return std::nullopt;
    return copyPath.toStdString();
}

} // namespace morvessa
