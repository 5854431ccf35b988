#pragma once

// Small pieces the outlook's computations share: complex products written
// out, powers, indices on a circle, and the clearing of dirty AVX registers.

#include <complex>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvessa::outlook::detail {

// Code that ran before (Qt's, in the game) can leave the upper halves of the
// AVX registers dirty; this library's SSE code then runs two and a half
// times slower (measured: the fan chart in 150 ms instead of 60) until
// something clears them. Each long computation clears them first.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) inline void zeroUpperAvx() { _mm256_zeroupper(); }
inline void clearUpperHalves()
{
    if (__builtin_cpu_supports("avx"))
        zeroUpperAvx();
}
#else
inline void clearUpperHalves() {}
#endif

// Transforms of millions of points are freed as soon as they are read, but
// the C library keeps what it once held for the next request: give it back
// to the system, so that the next is not added on top of the last.
inline void releaseFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// value mod m, in [0, m).
inline std::size_t wrap(std::int64_t value, std::size_t m)
{
    const auto mm = static_cast<std::int64_t>(m);
    std::int64_t r = value % mm;
    if (r < 0)
        r += mm;
    return static_cast<std::size_t>(r);
}

// Written out: std::complex's operator* checks for NaN and infinities on
// every product.
inline std::complex<double> times(std::complex<double> a, std::complex<double> b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline std::complex<double> power(std::complex<double> z, std::int64_t n)
{
    std::complex<double> r{1.0, 0.0};
    while (n > 0) {
        if (n & 1)
            r = times(r, z);
        z = times(z, z);
        n >>= 1;
    }
    return r;
}

} // namespace morvessa::outlook::detail
