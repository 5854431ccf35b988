#pragma once

#include "engine/store.h"
#include "platform/privatefiles.h"

#include <QMap>
#include <QString>

namespace morvessa {

// The store in an INI file that QSettings reads and writes alike. Values are
// written and read as text, so names with commas, quotes or leading spaces
// round-trip exactly. The file is read once, with QSettings, so that every
// file it ever wrote loads as it always did. A commit writes the whole file
// itself: a temporary file, flushed to disk, renamed over the old one, the
// folder flushed after it; QSettings' own save flushes a lock file besides
// and cannot say why it failed.
class SettingsStore final : public Store {
public:
    // The per-user store of the game: $XDG_CONFIG_HOME/Morvessa/old.ini.
    SettingsStore();
    // A store in a file of the caller's choosing (tests).
    explicit SettingsStore(const QString& iniPath);
    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::string read(std::string_view section, std::string_view key) override;
    void write(std::string_view section, std::string_view key, std::string_view value) override;
    std::optional<std::string> commit() override;
    std::string location() const override { return m_path.toStdString(); }
    bool unparseable() const override { return m_unparseable; }
    std::optional<std::string> keepCopyAside(std::string_view damage) const override;
    std::optional<std::string> unusable() const override { return m_unusable; }

    QString fileName() const { return m_path; }

private:
    void load();
    QByteArray serialized() const;
    std::optional<std::string> folderMoved() const;

    QString m_path;
    QMap<QString, QMap<QString, QString>> m_sections; // section, key, text
    bool m_unparseable = false;
    bool m_dirty = false;
    std::optional<std::string> m_unusable;
    std::optional<FileIdentity> m_folder; // the folder the record was read from
};

} // namespace morvessa
