/*
 * Converts stored texts to 16- and 32-bit integers through one template built on std::from_chars,
 * which takes a leading minus but no plus sign.
 */
#include "engine/store.h"

#include <charconv>

namespace morvessa {

namespace {

template <class T>
std::optional<T> parseInteger(std::string_view text)
{
    // The plus is stripped by hand; "+-5" is refused, since from_chars would read what remains as
    // -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty() || (text.front() == '-' && text.size() == 1))
        return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond T's width sets ec, and trailing text such as "12abc" leaves end short of the
    // text's end.
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int16_t> parseInt16(std::string_view text) { return parseInteger<std::int16_t>(text); }
std::optional<std::int32_t> parseInt32(std::string_view text) { return parseInteger<std::int32_t>(text); }

} // namespace morvessa
