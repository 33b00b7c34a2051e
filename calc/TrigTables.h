// Per-window-length tables of the Fourier kernel, private to the library.
//
// Entry j of the table for length n holds cos and sin of 2*j*pi/n, computed with exactly the
// expression a per-sample evaluation uses (2.0 * j * kCalcPi / n), so a sum read from the table is
// bit-identical to one that evaluates the trigonometry per sample. For harmonic order h sample k
// uses entry j = k*h; the argument 2*k*h*pi/n depends on the product only, so one table serves
// every order up to kCalcTableOrders.
#pragma once

#include "calc/Calc.h"

#include <cstdint>

namespace calc_detail {

// Window lengths and harmonic orders served from tables; anything beyond is evaluated per sample
// with the same expressions.
inline constexpr int32_t kCalcTableMaxN = 4096;
inline constexpr int32_t kCalcTableOrders = 16;

struct TrigTable {
    int32_t n = 0;
    int32_t entries = 0;  // valid j are 0 .. entries - 1
    const double* cosines = nullptr;
    const double* sines = nullptr;
};

// The argument of the kernel for sample product j at window length n.
inline double KernelAngle(int64_t j, int32_t n) {
    return 2.0 * static_cast<double>(j) * kCalcPi / n;
}

// Table of entries j = 0 .. n for the fundamental (null when n is outside 1..kCalcTableMaxN).
const TrigTable* FundamentalTable(int32_t n);

// Table of entries j = 0 .. n * kCalcTableOrders for the harmonics (null when n is outside
// 1..kCalcTableMaxN).
const TrigTable* HarmonicTable(int32_t n);

}  // namespace calc_detail
