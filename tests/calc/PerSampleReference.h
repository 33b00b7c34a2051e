// Straightforward per-sample evaluation of the Fourier sums, as the formulas read: every sample
// computes its own cosine and sine. The library reads the same values from tables; the tests hold
// it to these results bit for bit and the benchmark measures the difference.
#pragma once

#include "calc/Calc.h"

#include <cmath>
#include <cstdint>

namespace calc_reference {

inline void DftPhasor(const int16_t* last, int32_t n, double correctionDeg, double out[2]) {
    double re = 0.0;
    double im = 0.0;
    for (int32_t k = n; k >= 1; --k) {
        const double x = last[k - n];
        const double theta = 2.0 * k * kCalcPi / n;
        re += x * std::cos(theta);
        im += x * std::sin(theta);
    }
    const double a = correctionDeg * kCalcPi / 180.0;
    const double ca = std::cos(a);
    const double sa = std::sin(a);
    out[0] = re * ca - im * sa;
    out[1] = im * ca + re * sa;
}

inline double HarmonicRms(const int16_t* last, int32_t n, double scale, int32_t order) {
    if (n < 1) return 0.0;
    double re = 0.0;
    double im = 0.0;
    for (int32_t k = n; k >= 1; --k) {
        const double x = last[k - n];
        const double theta = 2.0 * k * order * kCalcPi / n;
        re += x * std::cos(theta);
        im += x * std::sin(theta);
    }
    return std::sqrt(re * re + im * im) * kCalcSqrt2 * scale / n;
}

// The wave builders as their rules read, one sample at a time: the plain result when every
// sample fits 16 bits, otherwise every sample scaled (difference halved rounding half up, sum a
// third in f64 truncated), capped at 32767. Returns the factor.
inline int32_t DifferenceWave(int16_t* dest, const int16_t* a, const int16_t* b, int32_t count) {
    bool fits = true;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = int32_t{a[i]} - b[i];
        if (d < -32768 || d > 32767) fits = false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = int32_t{a[i]} - b[i];
        if (fits) {
            dest[i] = static_cast<int16_t>(d);
        } else {
            const int32_t v = (d + 65537) / 2 - 32768;
            dest[i] = static_cast<int16_t>(v > 32767 ? 32767 : v);
        }
    }
    return fits ? 1 : 2;
}

inline int32_t ResidualWave(int16_t* dest, const int16_t* a, const int16_t* b, const int16_t* c,
                            int32_t count) {
    bool fits = true;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = int32_t{a[i]} + b[i] + c[i];
        if (d < -32768 || d > 32767) fits = false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = int32_t{a[i]} + b[i] + c[i];
        if (fits) {
            dest[i] = static_cast<int16_t>(d);
        } else {
            const double v = std::trunc(static_cast<double>(d + 98304) / 3.0 + 0.5 - 32768.0);
            dest[i] = static_cast<int16_t>(v > 32767.0 ? 32767.0 : v);
        }
    }
    return fits ? 1 : 3;
}

}  // namespace calc_reference
