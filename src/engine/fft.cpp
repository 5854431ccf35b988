#include "engine/fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace morvessa {

namespace {

std::complex<double> unitRoot(std::size_t k, std::size_t n)
{
    const double a = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    return {std::cos(a), std::sin(a)};
}

} // namespace

std::size_t RealFft::sizeFor(std::size_t n)
{
    std::size_t m = 4;
    while (m < n)
        m *= 2;
    return m;
}

RealFft::RealFft(std::size_t n)
    : m_n(n)
    , m_half(n / 2)
{
    if (n < 4 || (n & (n - 1)) != 0)
        throw std::invalid_argument("RealFft: size must be a power of two, at least 4");
    const std::size_t h = m_half;
    int bits = 0;
    while ((std::size_t{1} << bits) < h)
        ++bits;
    m_reverse.resize(h);
    for (std::size_t i = 0; i < h; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        m_reverse[i] = r;
    }
    // e^(-2 pi i k/n) for k < n/2: the first quarter turn from sin and cos,
    // the second from it (times -i); every stage's twiddles are among them.
    m_untangle.resize(h);
    const std::size_t quarter = n / 4;
    for (std::size_t k = 0; k < std::min(h, quarter + 1); ++k)
        m_untangle[k] = unitRoot(k, n);
    for (std::size_t k = quarter + 1; k < h; ++k)
        m_untangle[k] = {m_untangle[k - quarter].imag(), -m_untangle[k - quarter].real()};
    m_stageTwiddles.resize(h > 1 ? h - 1 : 0);
    for (std::size_t len = 2; len <= h; len *= 2)
        for (std::size_t j = 0; j < len / 2; ++j)
            m_stageTwiddles[len / 2 - 1 + j] = m_untangle[j * (n / len)];
    m_work.resize(h);
}

void RealFft::transform(std::complex<double>* data, bool inverse) const
{
    const std::size_t h = m_half;
    // The inverse is the forward transform of the conjugate, conjugated.
    if (inverse)
        for (std::size_t i = 0; i < h; ++i)
            data[i] = std::conj(data[i]);
    for (std::size_t i = 0; i < h; ++i)
        if (i < m_reverse[i])
            std::swap(data[i], data[m_reverse[i]]);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): std::complex is laid out as double[2]
    double* d = reinterpret_cast<double*>(data);
    // Lengths 2 and 4 need no multiplications: twiddles 1 and -i.
    if (h >= 4) {
        for (std::size_t s = 0; s < 2 * h; s += 8) {
            double* q = d + s;
            const double ar = q[0] + q[2], ai = q[1] + q[3], br = q[0] - q[2], bi = q[1] - q[3];
            const double cr = q[4] + q[6], ci = q[5] + q[7], dr = q[4] - q[6], di = q[5] - q[7];
            q[0] = ar + cr;
            q[1] = ai + ci;
            q[4] = ar - cr;
            q[5] = ai - ci;
            // b + (-i) d and b - (-i) d
            q[2] = br + di;
            q[3] = bi - dr;
            q[6] = br - di;
            q[7] = bi + dr;
        }
    } else if (h == 2) {
        const double ar = d[0] + d[2], ai = d[1] + d[3];
        d[2] = d[0] - d[2];
        d[3] = d[1] - d[3];
        d[0] = ar;
        d[1] = ai;
    }
    // Then two stages at a time (lengths 2q and 4q), one pass over the data
    // instead of two; a single stage first when their number is odd.
    std::size_t len = 8;
    int stagesLeft = 0;
    for (std::size_t l = 8; l <= h; l *= 2)
        ++stagesLeft;
    if (stagesLeft % 2 == 1) {
        const std::size_t half = len / 2;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): std::complex is laid out as double[2]
        const double* tw = reinterpret_cast<const double*>(m_stageTwiddles.data() + half - 1);
        for (std::size_t start = 0; start < h; start += len) {
            double* a = d + 2 * start;
            double* b = a + 2 * half;
            // Written out: std::complex's operator* checks for NaN and
            // infinities on every product, which costs a third of the time.
            for (std::size_t j = 0; j < 2 * half; j += 2) {
                const double wr = tw[j], wi = tw[j + 1];
                const double br = b[j] * wr - b[j + 1] * wi;
                const double bi = b[j] * wi + b[j + 1] * wr;
                b[j] = a[j] - br;
                b[j + 1] = a[j + 1] - bi;
                a[j] += br;
                a[j + 1] += bi;
            }
        }
        len *= 2;
    }
    for (; len * 2 <= h; len *= 4) {
        // Blocks of 4q: the stage of length 2q pairs (j, j+q) and (j+2q, j+3q)
        // with w = e^(-2 pi i j/2q); the stage of length 4q pairs (j, j+2q)
        // with v = e^(-2 pi i j/4q) and (j+q, j+3q) with -i v.
        const std::size_t q = len / 2;
        // std::complex is laid out as double[2].
        // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
        const double* tw2 = reinterpret_cast<const double*>(m_stageTwiddles.data() + q - 1);
        const double* tw4 = reinterpret_cast<const double*>(m_stageTwiddles.data() + 2 * q - 1);
        // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
        for (std::size_t start = 0; start < h; start += 4 * q) {
            double* x0 = d + 2 * start;
            double* x1 = x0 + 2 * q;
            double* x2 = x1 + 2 * q;
            double* x3 = x2 + 2 * q;
            for (std::size_t j = 0; j < 2 * q; j += 2) {
                const double wr = tw2[j], wi = tw2[j + 1];
                const double vr = tw4[j], vi = tw4[j + 1];
                const double t1r = x1[j] * wr - x1[j + 1] * wi, t1i = x1[j] * wi + x1[j + 1] * wr;
                const double t3r = x3[j] * wr - x3[j + 1] * wi, t3i = x3[j] * wi + x3[j + 1] * wr;
                const double b0r = x0[j] + t1r, b0i = x0[j + 1] + t1i;
                const double b1r = x0[j] - t1r, b1i = x0[j + 1] - t1i;
                const double b2r = x2[j] + t3r, b2i = x2[j + 1] + t3i;
                const double b3r = x2[j] - t3r, b3i = x2[j + 1] - t3i;
                const double u2r = b2r * vr - b2i * vi, u2i = b2r * vi + b2i * vr;
                // (-i v) b3 = -i (v b3)
                const double vbr = b3r * vr - b3i * vi, vbi = b3r * vi + b3i * vr;
                const double u3r = vbi, u3i = -vbr;
                x0[j] = b0r + u2r;
                x0[j + 1] = b0i + u2i;
                x2[j] = b0r - u2r;
                x2[j + 1] = b0i - u2i;
                x1[j] = b1r + u3r;
                x1[j + 1] = b1i + u3i;
                x3[j] = b1r - u3r;
                x3[j + 1] = b1i - u3i;
            }
        }
    }
    if (inverse)
        for (std::size_t i = 0; i < h; ++i)
            data[i] = std::conj(data[i]);
}

void RealFft::forward(const double* in, std::complex<double>* out) const
{
    const std::size_t h = m_half;
    std::complex<double>* z = m_work.data();
    for (std::size_t j = 0; j < h; ++j)
        z[j] = {in[2 * j], in[2 * j + 1]};
    transform(z, false);
    out[0] = {z[0].real() + z[0].imag(), 0.0};
    out[h] = {z[0].real() - z[0].imag(), 0.0};
    for (std::size_t k = 1; k < h; ++k) {
        const std::complex<double> zk = z[k];
        const std::complex<double> zc = std::conj(z[h - k]);
        const std::complex<double> even = 0.5 * (zk + zc);
        const std::complex<double> oddTimesI = 0.5 * (zk - zc); // i * odd
        const std::complex<double> w = m_untangle[k];
        // out = even + w * odd, odd = -i * oddTimesI
        const double orr = oddTimesI.imag();
        const double oi = -oddTimesI.real();
        out[k] = {even.real() + w.real() * orr - w.imag() * oi, even.imag() + w.real() * oi + w.imag() * orr};
    }
}

void RealFft::inverse(const std::complex<double>* in, double* out) const
{
    const std::size_t h = m_half;
    std::complex<double>* z = m_work.data();
    for (std::size_t k = 0; k < h; ++k) {
        const std::complex<double> xk = in[k];
        const std::complex<double> xc = std::conj(in[h - k]);
        const std::complex<double> even = 0.5 * (xk + xc);
        const std::complex<double> d = 0.5 * (xk - xc);
        const std::complex<double> w = std::conj(m_untangle[k]);
        const std::complex<double> odd{d.real() * w.real() - d.imag() * w.imag(),
                                       d.real() * w.imag() + d.imag() * w.real()};
        z[k] = {even.real() - odd.imag(), even.imag() + odd.real()}; // even + i * odd
    }
    transform(z, true);
    const double scale = 1.0 / static_cast<double>(h);
    for (std::size_t j = 0; j < h; ++j) {
        out[2 * j] = z[j].real() * scale;
        out[2 * j + 1] = z[j].imag() * scale;
    }
}

} // namespace morvessa
