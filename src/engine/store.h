#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvessa {

// The per-user settings store: texts addressed by section and key (the
// application's name is the store's own). A key that is not stored reads as
// the empty text. Writes collect in memory until commit().
class Store {
public:
    virtual ~Store() = default;
    virtual std::string read(std::string_view section, std::string_view key) = 0;
    virtual void write(std::string_view section, std::string_view key, std::string_view value) = 0;
    // Puts every write so far on disk, replacing the file whole: after a
    // crash the file holds either the old or the new contents. Returns why
    // that failed, in words for the player, or nothing on success. Writes
    // that failed stay pending, so the next commit tries them again.
    virtual std::optional<std::string> commit() { return std::nullopt; }
    // Where the store lives, as the player would look for it.
    virtual std::string location() const { return {}; }
    // The file is there but could not be parsed as a whole (binary junk, a
    // foreign encoding): what it held beyond the parsed keys is lost at the
    // first commit unless a copy is kept.
    virtual bool unparseable() const { return false; }
    // Why the game must not read or write this store at all (it is not a
    // file, or another user could reach it), in words for the player.
    virtual std::optional<std::string> unusable() const { return std::nullopt; }
    // Copies the file as it stands beside itself, with the date and time in
    // the copy's name, unless a copy was kept already for the same `damage`
    // (a description of what could not be read; empty: the file as a whole).
    // Returns the new copy's location, or nothing when none was made.
    virtual std::optional<std::string> keepCopyAside(std::string_view damage) const
    {
        (void)damage;
        return std::nullopt;
    }
};

// A stored number is a plain decimal integer with an optional sign, within the
// width of its variable; anything else (empty, "abc", "1e5", " 12", a value
// beyond the width) does not convert.
std::optional<std::int16_t> parseInt16(std::string_view text);
std::optional<std::int32_t> parseInt32(std::string_view text);

} // namespace morvessa
