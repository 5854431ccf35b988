#pragma once

#include "engine/store.h"

#include <QSettings>

#include <memory>

namespace morvessa {

// The store on QSettings in INI form. Values are written and read as text, so
// names with commas, quotes or leading spaces round-trip exactly. A commit
// replaces the file whole (a temporary file, flushed to disk, renamed over
// the old one) and says why when it could not.
class SettingsStore final : public Store {
public:
    // The per-user store of the game: $XDG_CONFIG_HOME/Morvessa/old.ini.
    SettingsStore();
    // A store in a file of the caller's choosing (tests).
    explicit SettingsStore(const QString& iniPath);
    ~SettingsStore() override;

    std::string read(std::string_view section, std::string_view key) override;
    void write(std::string_view section, std::string_view key, std::string_view value) override;
    std::optional<std::string> commit() override;
    std::string location() const override;

    bool unparseable() const override { return m_unparseable; }
    std::optional<std::string> keepCopyAside() const override;

    QString fileName() const;

private:
    std::string diagnoseFailure() const;

    std::unique_ptr<QSettings> m_settings;
    bool m_unparseable = false;
    bool m_dirty = false;
};

} // namespace morvessa
