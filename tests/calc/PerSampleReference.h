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

}  // namespace calc_reference
