#pragma once

#include "players/store.h"

#include <QSettings>

#include <memory>

namespace morvessa {

// The store on QSettings in INI form. Values are written and read as text, so
// names with commas, quotes or leading spaces round-trip exactly.
class SettingsStore final : public Store {
public:
    // The per-user store of the game: $XDG_CONFIG_HOME/Morvessa/old.ini.
    SettingsStore();
    // A store in a file of the caller's choosing (tests).
    explicit SettingsStore(const QString& iniPath);
    ~SettingsStore() override;

    std::string read(std::string_view section, std::string_view key) override;
    void write(std::string_view section, std::string_view key, std::string_view value) override;
    void flush() override;

    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace morvessa
