#pragma once

#include "engine/checked.h"

#include <array>
#include <cstddef>

namespace morvessa {

// A fixed array addressed by the game's own index range [Lo, Hi], such as the
// 1-based control arrays play(1..6) and lin(1..26) or the 0..25 line arrays.
// Access outside the range fails the step instead of touching memory.
template <class T, int Lo, int Hi>
class Indexed {
    static_assert(Lo <= Hi);

public:
    static constexpr int first = Lo;
    static constexpr int last = Hi;
    static constexpr std::size_t size = std::size_t{Hi - Lo + 1};

    constexpr T& operator()(int i)
    {
        if (i < Lo || i > Hi)
            failStep("index out of range");
        return m_items[static_cast<std::size_t>(i - Lo)];
    }
    constexpr const T& operator()(int i) const
    {
        if (i < Lo || i > Hi)
            failStep("index out of range");
        return m_items[static_cast<std::size_t>(i - Lo)];
    }
    // Unchecked access for hot loops whose bounds are the array's own.
    constexpr T& operator[](int i) { return m_items[static_cast<std::size_t>(i - Lo)]; }
    constexpr const T& operator[](int i) const { return m_items[static_cast<std::size_t>(i - Lo)]; }

    constexpr void fill(const T& v) { m_items.fill(v); }
    constexpr T* data() { return m_items.data(); }
    constexpr const T* data() const { return m_items.data(); }
    constexpr auto begin() { return m_items.begin(); }
    constexpr auto end() { return m_items.end(); }
    constexpr auto begin() const { return m_items.begin(); }
    constexpr auto end() const { return m_items.end(); }
    constexpr bool operator==(const Indexed&) const = default;

private:
    std::array<T, size> m_items{};
};

} // namespace morvessa
