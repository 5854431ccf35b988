#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvessa {

// The per-user settings store: texts addressed by section and key (the
// application's name is the store's own). A key that is not stored reads as
// the empty text. Writes are fire and forget.
class Store {
public:
    virtual ~Store() = default;
    virtual std::string read(std::string_view section, std::string_view key) = 0;
    virtual void write(std::string_view section, std::string_view key, std::string_view value) = 0;
    // Pushes pending writes to their backing; failures are not reported.
    virtual void flush() {}
};

// A stored number is a plain decimal integer with an optional sign, within the
// width of its variable; anything else (empty, "abc", "1e5", " 12", a value
// beyond the width) does not convert.
std::optional<std::int16_t> parseInt16(std::string_view text);
std::optional<std::int32_t> parseInt32(std::string_view text);

} // namespace morvessa
