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
    // The last stage's twiddles e^(-2 pi i j/h), j < h/2: the first quarter
    // turn from sin and cos, the second from it (times -i). Every earlier
    // stage's are among them, every second one; the untangling's are the
    // even ones of e^(-2 pi i k/n) and, one step on, the odd.
    m_stageTwiddles.resize(h > 1 ? h - 1 : 0);
    const std::size_t lastHalf = h / 2;
    std::complex<double>* last = m_stageTwiddles.data() + (lastHalf - 1);
    const std::size_t quarter = h / 4;
    for (std::size_t j = 0; j < std::min(lastHalf, quarter + 1); ++j)
        last[j] = unitRoot(j, h);
    for (std::size_t j = quarter + 1; j < lastHalf; ++j)
        last[j] = {last[j - quarter].imag(), -last[j - quarter].real()};
    for (std::size_t len = 2; len < h; len *= 2)
        for (std::size_t j = 0; j < len / 2; ++j)
            m_stageTwiddles[len / 2 - 1 + j] = last[j * (h / len)];
    m_oddStep = unitRoot(1, n);
}

std::complex<double> RealFft::untangleTwiddle(std::size_t k) const
{
    // e^(-2 pi i k/n) for k < n/2.
    const std::size_t j = k / 2;
    const std::complex<double> even = m_half >= 2 ? m_stageTwiddles[m_half / 2 - 1 + j]
                                                  : std::complex<double>{1.0, 0.0};
    if (k % 2 == 0)
        return even;
    return {even.real() * m_oddStep.real() - even.imag() * m_oddStep.imag(),
            even.real() * m_oddStep.imag() + even.imag() * m_oddStep.real()};
}

void RealFft::transform(std::complex<double>* data, bool inverse) const
{
    const std::size_t h = m_half;
    // The inverse is the forward transform of the conjugate, conjugated.
    if (inverse)
        for (std::size_t i = 0; i < h; ++i)
            data[i] = std::conj(data[i]);
    // Bit reversal, counted backwards alongside i rather than kept in a table.
    for (std::size_t i = 0, r = 0; i < h; ++i) {
        if (i < r)
            std::swap(data[i], data[r]);
        std::size_t bit = h >> 1;
        while (bit != 0 && (r & bit) != 0) {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
    }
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
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): std::complex is laid out as double[2]
    auto* packed = reinterpret_cast<double*>(out);
    if (packed != in)
        std::copy(in, in + m_n, packed);
    std::complex<double>* z = out; // the even and odd samples as one complex signal
    transform(z, false);
    const std::complex<double> z0 = z[0];
    out[0] = {z0.real() + z0.imag(), 0.0};
    out[h] = {z0.real() - z0.imag(), 0.0};
    // Bins k and h - k come from the same two values: each pair in place.
    const auto bin = [this, h](std::complex<double> zk, std::complex<double> zOther, std::size_t k) {
        const std::complex<double> zc = std::conj(zOther);
        const std::complex<double> even = 0.5 * (zk + zc);
        const std::complex<double> oddTimesI = 0.5 * (zk - zc); // i * odd
        const std::complex<double> w = untangleTwiddle(k);
        // even + w * odd, odd = -i * oddTimesI
        const double orr = oddTimesI.imag();
        const double oi = -oddTimesI.real();
        return std::complex<double>{even.real() + w.real() * orr - w.imag() * oi,
                                    even.imag() + w.real() * oi + w.imag() * orr};
    };
    for (std::size_t k = 1; 2 * k <= h; ++k) {
        const std::complex<double> zk = z[k];
        const std::complex<double> zo = z[h - k];
        out[k] = bin(zk, zo, k);
        if (h - k != k)
            out[h - k] = bin(zo, zk, h - k);
    }
}

void RealFft::inverse(const std::complex<double>* in, double* out) const
{
    const std::size_t h = m_half;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): std::complex is laid out as double[2]
    auto* z = reinterpret_cast<std::complex<double>*>(out);
    const auto sample = [this, h](std::complex<double> xk, std::complex<double> xOther, std::size_t k) {
        const std::complex<double> xc = std::conj(xOther);
        const std::complex<double> even = 0.5 * (xk + xc);
        const std::complex<double> d = 0.5 * (xk - xc);
        const std::complex<double> w = std::conj(untangleTwiddle(k));
        const std::complex<double> odd{d.real() * w.real() - d.imag() * w.imag(),
                                       d.real() * w.imag() + d.imag() * w.real()};
        return std::complex<double>{even.real() - odd.imag(), even.imag() + odd.real()}; // even + i * odd
    };
    // Pairwise, so that `in` and `out` may share one buffer.
    const std::complex<double> x0 = in[0], xh = in[h];
    for (std::size_t k = 1; 2 * k <= h; ++k) {
        const std::complex<double> xk = in[k];
        const std::complex<double> xo = in[h - k];
        z[k] = sample(xk, xo, k);
        if (h - k != k)
            z[h - k] = sample(xo, xk, h - k);
    }
    z[0] = sample(x0, xh, 0);
    transform(z, true);
    const double scale = 1.0 / static_cast<double>(h);
    for (std::size_t j = 0; j < m_n; ++j)
        out[j] *= scale;
}

} // namespace morvessa
