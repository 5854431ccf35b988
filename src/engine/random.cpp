/*
 * Implements RandomSource: seed fills the four xoshiro256** state words from successive splitmix64
 * outputs, reseed XORs further splitmix64 outputs of the clock and a counter into them, and next
 * steps the generator.
 */
#include "engine/random.h"

#include <chrono>

namespace morvessa {

namespace {

std::uint64_t splitmix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

RandomSource::RandomSource(std::uint64_t s) { seed(s); }

void RandomSource::seed(std::uint64_t s)
{
    for (auto& word : m_s)
        word = splitmix64(s);
}

void RandomSource::reseed(std::uint64_t clockTicks)
{
    // Rotating the incremented counter into the high half makes two reseeds within one clock tick
    // mix in different values.
    std::uint64_t x = clockTicks ^ rotl(++m_reseeds, 32);
    for (auto& word : m_s)
        word ^= splitmix64(x);
    if ((m_s[0] | m_s[1] | m_s[2] | m_s[3]) == 0) // the one state xoshiro cannot leave
        m_s[0] = 1;
    next();
}

std::uint64_t RandomSource::next()
{
    const std::uint64_t result = rotl(m_s[1] * 5, 7) * 9;
    const std::uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 45);
    return result;
}

// The top 53 bits scaled by 2^-53 give a multiple of 2^-53 in [0, 1), never 1.
double RandomSource::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

std::uint64_t systemClockTicks()
{
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

} // namespace morvessa
