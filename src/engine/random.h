#pragma once

#include <array>
#include <cstdint>

namespace morvessa {

// The game's uniform source over [0, 1): xoshiro256** with a reseed that mixes
// the clock into the state instead of replacing it. The game reseeds before
// every draw, often several times within one clock tick; replacing the state
// with the clock would repeat the same draw each time, mixing never does.
class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed = 0x9E3779B97F4A7C15ULL);

    void seed(std::uint64_t seed);
    // Mixes the clock reading and a reseed counter into the current state.
    void reseed(std::uint64_t clockTicks);
    double uniform();
    std::uint64_t next();

private:
    std::array<std::uint64_t, 4> m_s{};
    std::uint64_t m_reseeds = 0;
};

// A 1-based outcome of `count` equally likely ones from a uniform draw, as the
// game forms every random choice: int(u * count) + 1.
constexpr int pick(double u, int count) { return static_cast<int>(u * count) + 1; }

// A seeded source that ignores clock reseeds: replayable runs for the
// simulator, the tools and the tests.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed)
        : m_source(seed)
    {
    }
    void reseed() {}
    double uniform() { return m_source.uniform(); }

private:
    RandomSource m_source;
};

} // namespace morvessa

namespace morvessa {

// The clock the game's source reads: the system clock's ticks since 1970.
std::uint64_t systemClockTicks();

// The game's source: reseeds mix a reading of the given clock into the state.
// The clock is passed in so that tests can freeze it.
class ClockedRandom {
public:
    using Clock = std::uint64_t (*)();
    explicit ClockedRandom(Clock clock, std::uint64_t seed = 0x2545F4914F6CDD1DULL)
        : m_clock(clock)
        , m_source(seed)
    {
    }
    void reseed() { m_source.reseed(m_clock()); }
    double uniform() { return m_source.uniform(); }

private:
    Clock m_clock;
    RandomSource m_source;
};

} // namespace morvessa
