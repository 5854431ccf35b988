#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace morvessa {

// A real-input FFT of a power-of-two size n: a complex transform of n/2
// points on the even and odd samples packed together, then untangled. Plain
// radix-2 with the twiddles of each stage stored side by side, so that a
// stage reads them in order; besides them (n/2 complex numbers) it keeps
// nothing, so that a transform of a few million points costs little more
// than its data. Enough for convolving probability vectors of a
// few million points; not a general-purpose library.
class RealFft {
public:
    explicit RealFft(std::size_t n); // n a power of two, at least 4

    std::size_t size() const { return m_n; }
    // n real samples in, n/2 + 1 bins out: X[k] = sum x[j] e^(-2 pi i jk/n).
    // `out` may be `in` itself, a buffer of n + 2 doubles: nothing else is
    // held beside the data.
    void forward(const double* in, std::complex<double>* out) const;
    // The n/2 + 1 bins of a real signal's transform in, the n samples out,
    // divided by n so that inverse(forward(x)) is x. In place as forward.
    void inverse(const std::complex<double>* in, double* out) const;

    // The smallest power of two that is at least n (and at least 4).
    static std::size_t sizeFor(std::size_t n);

private:
    void transform(std::complex<double>* data, bool inverse) const;
    std::complex<double> untangleTwiddle(std::size_t k) const;

    std::size_t m_n = 0;
    std::size_t m_half = 0;
    std::vector<std::complex<double>> m_stageTwiddles; // e^(-2 pi i j/len), stage after stage
    std::complex<double> m_oddStep;                    // e^(-2 pi i/n)
};

} // namespace morvessa
