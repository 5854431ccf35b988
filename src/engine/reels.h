#pragma once

#include "engine/symbols.h"

#include <array>
#include <cstdint>

namespace morvessa {

inline constexpr int kReelCount = 5;
inline constexpr int kStripCells = 29;
inline constexpr int kStopCount = 22; // stops 1..22; stop s shows cells s+1..s+3
inline constexpr int kLineCount = 25;
inline constexpr int kRows = 3;

// Lengths on the main window are twips: 15 twips are one pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kCellTwips = 1875; // one symbol cell, 125 px
inline constexpr int kCellPixels = 125;

enum class Row : std::uint8_t { Top, Middle, Bottom };

using Strip = std::array<Symbol, kStripCells>;

namespace detail {
using S = Symbol;
// clang-format off
inline constexpr std::array<Strip, kReelCount> kStrips{{
    {S::Ten, S::Scatter, S::Jack, S::King, S::Ten, S::Vase, S::Jack, S::DiscusThrower, S::Ten,
     S::Queen, S::OwlCoin, S::Ten, S::Temple, S::Horseman, S::King, S::Queen, S::Vase,
     S::DiscusThrower, S::OwlCoin, S::King, S::Vase, S::Queen, S::Horseman, S::Scatter, S::Jack,
     S::Temple, S::OwlCoin, S::Queen, S::King},
    {S::King, S::Ten, S::Wild, S::Horseman, S::Queen, S::Ten, S::DiscusThrower, S::Queen, S::Jack,
     S::Scatter, S::Temple, S::OwlCoin, S::Queen, S::Jack, S::Temple, S::King, S::Ten, S::Vase,
     S::OwlCoin, S::DiscusThrower, S::Jack, S::Horseman, S::King, S::Ten, S::Temple, S::Wild,
     S::King, S::Queen, S::Jack},
    {S::Vase, S::Scatter, S::Ten, S::Queen, S::Vase, S::OwlCoin, S::Jack, S::King, S::Ten,
     S::Horseman, S::OwlCoin, S::Wild, S::DiscusThrower, S::Vase, S::Jack, S::Queen, S::Temple,
     S::Horseman, S::Vase, S::DiscusThrower, S::Temple, S::Jack, S::King, S::OwlCoin, S::Ten,
     S::Temple, S::Queen, S::OwlCoin, S::Vase},
    {S::Scatter, S::Temple, S::Horseman, S::Queen, S::King, S::Ten, S::King, S::Scatter,
     S::DiscusThrower, S::OwlCoin, S::Queen, S::Wild, S::Jack, S::DiscusThrower, S::King, S::Vase,
     S::Ten, S::Jack, S::Horseman, S::Vase, S::Ten, S::Temple, S::Queen, S::Vase, S::OwlCoin,
     S::Wild, S::King, S::Jack, S::Scatter},
    {S::King, S::Ten, S::Vase, S::King, S::Queen, S::OwlCoin, S::DiscusThrower, S::Horseman,
     S::Queen, S::Scatter, S::Ten, S::Jack, S::DiscusThrower, S::Queen, S::OwlCoin, S::Jack,
     S::Vase, S::Temple, S::King, S::Horseman, S::Temple, S::King, S::Jack, S::Ten, S::Vase,
     S::Queen, S::King, S::OwlCoin, S::Jack},
}};
// clang-format on
} // namespace detail

// Cell 1..29 of reel 1..5, top of the strip picture first.
constexpr Symbol stripCell(int reel, int cell)
{
    return detail::kStrips[static_cast<std::size_t>(reel - 1)][static_cast<std::size_t>(cell - 1)];
}

// The row each payline crosses on reels 1..5.
namespace detail {
using R = Row;
// clang-format off
inline constexpr std::array<std::array<Row, kReelCount>, kLineCount> kPaylineRows{{
    {R::Middle, R::Middle, R::Middle, R::Middle, R::Middle},
    {R::Top, R::Top, R::Top, R::Top, R::Top},
    {R::Bottom, R::Bottom, R::Bottom, R::Bottom, R::Bottom},
    {R::Top, R::Middle, R::Bottom, R::Middle, R::Top},
    {R::Bottom, R::Middle, R::Top, R::Middle, R::Bottom},
    {R::Top, R::Top, R::Middle, R::Top, R::Top},
    {R::Bottom, R::Bottom, R::Middle, R::Bottom, R::Bottom},
    {R::Middle, R::Top, R::Top, R::Top, R::Middle},
    {R::Middle, R::Bottom, R::Bottom, R::Bottom, R::Middle},
    {R::Middle, R::Middle, R::Top, R::Middle, R::Middle},
    {R::Middle, R::Middle, R::Bottom, R::Middle, R::Middle},
    {R::Top, R::Middle, R::Middle, R::Middle, R::Top},
    {R::Bottom, R::Middle, R::Middle, R::Middle, R::Bottom},
    {R::Top, R::Middle, R::Top, R::Middle, R::Top},
    {R::Middle, R::Top, R::Middle, R::Top, R::Middle},
    {R::Bottom, R::Middle, R::Bottom, R::Middle, R::Bottom},
    {R::Middle, R::Bottom, R::Middle, R::Bottom, R::Middle},
    {R::Top, R::Bottom, R::Top, R::Bottom, R::Top},
    {R::Bottom, R::Top, R::Bottom, R::Top, R::Bottom},
    {R::Middle, R::Top, R::Bottom, R::Top, R::Middle},
    {R::Middle, R::Bottom, R::Top, R::Bottom, R::Middle},
    {R::Middle, R::Top, R::Middle, R::Bottom, R::Middle},
    {R::Middle, R::Bottom, R::Middle, R::Top, R::Middle},
    {R::Top, R::Top, R::Top, R::Middle, R::Bottom},
    {R::Bottom, R::Bottom, R::Bottom, R::Middle, R::Top},
}};
// clang-format on
} // namespace detail

constexpr Row paylineRow(int line, int reel)
{
    return detail::kPaylineRows[static_cast<std::size_t>(line - 1)][static_cast<std::size_t>(reel - 1)];
}

// Number of the visible cell (and of its highlight box flasher(n)): a snake
// that runs down reels 1, 3, 5 and up reels 2, 4.
constexpr int cellNumber(int reel, Row row)
{
    const int r = static_cast<int>(row);
    const int base = (reel - 1) * 3;
    return (reel % 2 == 1) ? base + 1 + r : base + 3 - r;
}

// Weight each reel adds to a line code. Every subset of reels has its own sum.
constexpr std::int16_t reelWeightOf(int reel)
{
    constexpr std::array<std::int16_t, kReelCount> w{8, 7, 6, 10, 20};
    return w[static_cast<std::size_t>(reel - 1)];
}

} // namespace morvessa
