// Waveform primitives over windows of 16-bit samples.
#include "calc/Calc.h"
#include "calc/CalcInternal.h"
#include "calc/TrigTables.h"

#include <algorithm>
#include <cmath>

using calc_detail::FundamentalTable;
using calc_detail::HarmonicTable;
using calc_detail::kCalcTableOrders;
using calc_detail::KernelAngle;
using calc_detail::TrigTable;
using calc_detail::AwayFromZero;

namespace {

// Unrotated sums of x*cos and x*sin over the window for harmonic `order` (1 = fundamental), k
// running from n (newest) down to 1 (oldest), the argument of sample k being 2*k*order*pi/n.
void FourierSums(const int16_t* last, int32_t n, int32_t order, double& outRe, double& outIm) {
    // Both outputs are zeroed first, so a window with n below 1 returns zero sums without reading
    // any sample.
    outRe = 0.0;
    outIm = 0.0;
    if (n < 1) return;
    // The window is n contiguous samples ending at last, so first points n - 1 samples back.
    const int16_t* first = last - (n - 1);  // sample k sits at first[k - 1]
    const TrigTable* table = nullptr;
    // Order 1 reads the fundamental table, whose entries run to n. Orders 0 to kCalcTableOrders
    // read the harmonic table, whose entries run to n * kCalcTableOrders, so the largest index, n
    // * order, stays in range. Other orders, or an n the tables do not serve (a null table), take
    // the per-sample loop.
    if (order == 1) {
        table = FundamentalTable(n);
    } else if (order >= 0 && order <= kCalcTableOrders) {
        table = HarmonicTable(n);
    }
    // Local accumulators keep the sums in registers; the order of the additions is the formula's.
    double re = 0.0;
    double im = 0.0;
    if (table) {
        const double* c = table->cosines;
        const double* s = table->sines;
        // j tracks k * order, so entry j holds the kernel for sample k. For example, n = 4 and
        // order 3 give j = 12, 9, 6, 3. Both loops add from k = n downwards, so the two paths give
        // identical sums.
        for (int32_t k = n, j = n * order; k >= 1; --k, j -= order) {
            const double x = first[k - 1];
            re += x * c[j];
            im += x * s[j];
        }
    } else {
        for (int32_t k = n; k >= 1; --k) {
            const double x = first[k - 1];
            // The product k * order is formed in 64 bits, because for large windows and orders it
            // can exceed 32 bits.
            const double theta = KernelAngle(static_cast<int64_t>(k) * order, n);
            re += x * std::cos(theta);
            im += x * std::sin(theta);
        }
    }
    outRe = re;
    outIm = im;
}

}  // namespace

// Sum of the squared samples of the window in 64 bits.
static int64_t SquareSum(const int16_t* last, int32_t n) {
    // Callers check n >= 1. Each square is at most 2^30, so the 64-bit sum cannot overflow for any
    // 32-bit n.
    const int16_t* first = last - (n - 1);
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t x = first[i];
        sum += x * x;
    }
    return sum;
}

double CalcRms(const int16_t* last, int32_t n, double scale) {
    // -1 marks an empty window, since a real RMS is never negative.
    if (n < 1) return -1.0;
    // For example, samples 3 and -4 give 25 / 2 = 12.5, and sqrt(12.5) is about 3.536 before
    // scaling.
    return std::sqrt(static_cast<double>(SquareSum(last, n)) / n) * scale;
}

// The total RMS must be strictly above the floor, and the fundamental must carry at least
// kCalcSignalFundamentalShare of it.
bool CalcSignalAboveFloor(double rawRms, double rawFundamentalRms) {
    return rawRms > kCalcSignalFloorCounts &&
           rawFundamentalRms >= kCalcSignalFundamentalShare * rawRms;
}

bool CalcWindowHoldsSignalAtRms(const int16_t* last, int32_t n, double rawRms) {
    // The negated comparison also rejects a NaN rawRms.
    if (last == nullptr || n < 1 || !(rawRms > kCalcSignalFloorCounts)) return false;
    double f[2] = {};
    // With no correction and scale 1, f is the raw fundamental phasor; its length is the
    // fundamental RMS in counts, on the same footing as rawRms.
    CalcDftPhasorScaled(last, n, 0.0, 1.0, f);
    return CalcSignalAboveFloor(rawRms, std::hypot(f[0], f[1]));
}

double CalcRmsOfDifference(const int16_t* lastA, const int16_t* lastB, int32_t n, double scale) {
    if (n < 1) return -1.0;
    const int16_t* a = lastA - (n - 1);
    const int16_t* b = lastB - (n - 1);
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        // A difference can reach 65535 in magnitude, so its square needs 64 bits.
        const int64_t d = static_cast<int64_t>(a[i]) - b[i];
        sum += d * d;
    }
    return std::sqrt(static_cast<double>(sum) / n) * scale;
}

void CalcDftPhasor(const int16_t* last, int32_t n, double correctionDeg, double out[2]) {
    double re = 0.0;
    double im = 0.0;
    // For n below 1 the sums are zero, and rotating zero leaves zero in out.
    FourierSums(last, n, 1, re, im);
    calc_detail::RotateSums(re, im, correctionDeg, out);
}

void CalcDftPhasorScaled(const int16_t* last, int32_t n, double correctionDeg, double scale,
                         double out[2]) {
    if (n < 1) {
        out[0] = 0.0;
        out[1] = 0.0;
        return;
    }
    CalcDftPhasor(last, n, correctionDeg, out);
    // The factor sqrt(2) / n turns the length of the sums into an RMS. For example, with n = 4 and
    // samples A, 0, -A, 0 the sums are (0, 2A), and 2A * sqrt(2) / 4 = A / sqrt(2), which is then
    // multiplied by scale.
    const double factor = kCalcSqrt2 * scale / n;
    out[0] *= factor;
    out[1] *= factor;
}

namespace calc_detail {

void RotateSums(double re, double im, double correctionDeg, double out[2]) {
    TurnSums(re, im, CalcTurnOf(correctionDeg), out);
}

void TurnSums(double re, double im, const CalcTurn& turn, double out[2]) {
    // This multiplies re + i*im by c + i*s, turning the phasor counterclockwise by the correction
    // angle.
    out[0] = re * turn.c - im * turn.s;
    out[1] = im * turn.c + re * turn.s;
}

ReferenceFrame MakeReferenceFrame(const int16_t* reference, int32_t n,
                                  double referenceCorrectionDeg) {
    double re = 0.0;
    double im = 0.0;
    FourierSums(reference, n, 1, re, im);
    return MakeReferenceFrameFromSums(re, im, referenceCorrectionDeg);
}

ReferenceFrame MakeReferenceFrameFromSums(double re, double im, double referenceCorrectionDeg) {
    double r[2];
    RotateSums(re, im, referenceCorrectionDeg, r);
    const double y = AwayFromZero(r[1]);
    ReferenceFrame frame;
    // phi satisfies tan(phi) = -r0 / y. Adding pi when y < 0 makes cos(phi) share the sign of y,
    // so RotateToReference later maps the reference phasor onto the positive y axis with x = 0.
    frame.phi = std::atan(-r[0] / y);
    if (y < 0) frame.phi += kCalcPi;
    frame.cosPhi = std::cos(frame.phi);
    frame.sinPhi = std::sin(frame.phi);
    return frame;
}

void RotateToReference(const ReferenceFrame& frame, const double p[2], double& x, double& y) {
    // This turns the negated real part and the imaginary part by phi. The reference phasor itself
    // comes out as (0, its length).
    x = frame.cosPhi * -p[0] - frame.sinPhi * p[1];
    y = frame.cosPhi * p[1] + frame.sinPhi * -p[0];
}

double PhaseAngleFrom(const ReferenceFrame& frame, const int16_t* reference, const int16_t* signal,
                      int32_t n, double signalCorrectionDeg) {
    // Identical pointers short-circuit to 0 without computing the signal sums.
    if (reference == signal) return 0.0;
    double re = 0.0;
    double im = 0.0;
    FourierSums(signal, n, 1, re, im);
    return PhaseAngleFromSums(frame, re, im, signalCorrectionDeg);
}

double PhaseAngleFromSums(const ReferenceFrame& frame, double re, double im,
                          double signalCorrectionDeg) {
    double s[2];
    RotateSums(re, im, signalCorrectionDeg, s);
    double x = 0.0;
    double y = 0.0;
    RotateToReference(frame, s, x, y);
    return PhaseAngleOfRotated(x, AwayFromZero(y));
}

double PhaseAngleOfRotated(double x, double y) {
    // The angle is measured from the positive y axis toward positive x. For example, x = 1, y = -1
    // gives atan(-1) + pi = 135 degrees, and x = -1, y = 1 gives -45 + 360 = 315 degrees.
    double psi = std::atan(x / y);
    if (y < 0) psi += kCalcPi;
    if (psi < 0) psi += kCalcTwoPi;

    double d = psi * 180.0 / kCalcPi;
    // This folds a conversion that lands on or above 360 back into range.
    if (d >= 360.0) d -= 360.0;
    if (d >= 360.0) d -= 360.0;
    // Angles under 1e-6 degrees return 360 - d. A signal in phase with the reference therefore
    // reads near 360, while the pointer shortcuts above return 0.
    if (d < 1e-6) return 360.0 - d;
    return d;
}

}  // namespace calc_detail

double CalcPhaseAngle(const int16_t* reference, const int16_t* signal, int32_t n,
                      double referenceCorrectionDeg, double signalCorrectionDeg) {
    // Only the same pointer gives 0 here. A separate window with the same samples and equal
    // corrections goes through the frame and reads near 360.
    if (reference == signal) return 0.0;
    const calc_detail::ReferenceFrame frame =
        calc_detail::MakeReferenceFrame(reference, n, referenceCorrectionDeg);
    return calc_detail::PhaseAngleFrom(frame, reference, signal, n, signalCorrectionDeg);
}

CalcWindowMeasures CalcMeasureWindow(const int16_t* last, int32_t n) {
    // The window's sums and square sum are gathered in one place, so CalcRmsMeasured and
    // CalcPhaseAngleMeasured need no further pass over the samples. For n below 1 the
    // default-constructed value is returned.
    CalcWindowMeasures w;
    if (n < 1) return w;
    FourierSums(last, n, 1, w.re, w.im);
    w.squares = SquareSum(last, n);
    return w;
}

double CalcRmsMeasured(const CalcWindowMeasures& window, int32_t n, double scale) {
    // n must be the length the window was measured with, since only the square sum is kept.
    if (n < 1) return -1.0;
    return std::sqrt(static_cast<double>(window.squares) / n) * scale;
}

double CalcPhaseAngleMeasured(const CalcWindowMeasures& reference,
                              const CalcWindowMeasures& signal, bool sameWindow,
                              double referenceCorrectionDeg, double signalCorrectionDeg) {
    // sameWindow plays the part of the pointer comparison in CalcPhaseAngle.
    if (sameWindow) return 0.0;
    const calc_detail::ReferenceFrame frame =
        calc_detail::MakeReferenceFrameFromSums(reference.re, reference.im, referenceCorrectionDeg);
    return calc_detail::PhaseAngleFromSums(frame, signal.re, signal.im, signalCorrectionDeg);
}

double CalcHarmonicRms(const int16_t* last, int32_t n, double scale, int32_t order) {
    if (n < 1) return 0.0;
    double re = 0.0;
    double im = 0.0;
    FourierSums(last, n, order, re, im);
    // This uses the same sqrt(2) / n scaling as CalcDftPhasorScaled, applied to harmonic sums.
    return std::sqrt(re * re + im * im) * kCalcSqrt2 * scale / n;
}

namespace {

// The unrotated sums of kCount orders from `order` up, read from the harmonic table in one pass
// over the window: each order's additions run in FourierSums' order, so its sums are the same.
template <int kCount>
void FourierSumsOfOrders(const int16_t* last, int32_t n, int32_t order, const TrigTable& table,
                         double re[], double im[]) {
    // Every sample updates all kCount orders at once, but each accumulator still adds from k = n
    // downwards, matching FourierSums. Because order + h never exceeds count, which is at most
    // kCalcTableOrders, every k * (order + h) is a valid table entry.
    const int16_t* first = last - (n - 1);
    const double* c = table.cosines;
    const double* s = table.sines;
    double r[kCount] = {};
    double i[kCount] = {};
    for (int32_t k = n; k >= 1; --k) {
        const double x = first[k - 1];
        calc_detail::ForEachIndex<kCount>([&](auto h) {
            const int32_t j = k * (order + h);
            r[h] += x * c[j];
            i[h] += x * s[j];
        });
    }
    for (int h = 0; h < kCount; ++h) {
        re[h] = r[h];
        im[h] = i[h];
    }
}

}  // namespace

void CalcHarmonicRmsSeries(const int16_t* last, int32_t n, double scale, int32_t count,
                           double out[]) {
    if (count < 1) return;
    // The table path needs n in the served range and count within kCalcTableOrders. Anything else
    // falls back to one CalcHarmonicRms per order, which returns 0 for every order when n is below
    // 1.
    const TrigTable* table = n >= 1 && count <= kCalcTableOrders ? HarmonicTable(n) : nullptr;
    if (table == nullptr) {
        for (int32_t order = 1; order <= count; ++order)
            out[order - 1] = CalcHarmonicRms(last, n, scale, order);
        return;
    }
    // Up to eight orders a pass: their sums stay in registers, each an addition chain of its own.
    double re[kCalcTableOrders];
    double im[kCalcTableOrders];
    int32_t order = 1;
    // For example, count = 13 runs one pass for orders 1 to 8, leaving order = 9 and 13 - 9 + 1 =
    // 5 for the switch. count = 16 runs two passes and reaches the default case with nothing left.
    for (; order + 7 <= count; order += 8)
        FourierSumsOfOrders<8>(last, n, order, *table, re + order - 1, im + order - 1);
    // r and i point at the slots of the first order not yet covered by an 8-order pass.
    double* r = re + order - 1;
    double* i = im + order - 1;
    switch (count - order + 1) {
        case 7: FourierSumsOfOrders<7>(last, n, order, *table, r, i); break;
        case 6: FourierSumsOfOrders<6>(last, n, order, *table, r, i); break;
        case 5: FourierSumsOfOrders<5>(last, n, order, *table, r, i); break;
        case 4: FourierSumsOfOrders<4>(last, n, order, *table, r, i); break;
        case 3: FourierSumsOfOrders<3>(last, n, order, *table, r, i); break;
        case 2: FourierSumsOfOrders<2>(last, n, order, *table, r, i); break;
        case 1: FourierSumsOfOrders<1>(last, n, order, *table, r, i); break;
        default: break;
    }
    // This uses the same scaling as CalcHarmonicRms, so both paths give the same values.
    for (int32_t h = 0; h < count; ++h)
        out[h] = std::sqrt(re[h] * re[h] + im[h] * im[h]) * kCalcSqrt2 * scale / n;
}

double CalcHarmonicRms16(const int16_t* last, int32_t n, double scale, int32_t bin) {
    if (n < 1) return 0.0;
    // The window is 16 * n samples ending at last. The kernel angle is 2 * k * bin * pi / m, with
    // the product k * bin formed in 64 bits.
    const int64_t m = 16 * static_cast<int64_t>(n);
    const int16_t* first = last - (m - 1);
    double re = 0.0;
    double im = 0.0;
    for (int64_t k = m; k >= 1; --k) {
        const double x = first[k - 1];
        const double theta = 2.0 * static_cast<double>(k * bin) * kCalcPi / static_cast<double>(m);
        re += x * std::cos(theta);
        im += x * std::sin(theta);
    }
    return std::sqrt(re * re + im * im) * kCalcSqrt2 * scale / static_cast<double>(m);
}

double CalcHarmonicRmsTable(const int16_t* last, int32_t n, double scale, int32_t bin,
                            const double* firstTable, const double* secondTable) {
    if (n < 1) return 0.0;
    // Both tables are indexed from 0 to m - 1, so the caller must supply at least 16 * n entries
    // in each.
    const int64_t m = 16 * static_cast<int64_t>(n);
    const int16_t* first = last - (m - 1);
    // The index starts at m*bin for the newest sample and steps down by bin; only its residue
    // modulo m matters, so it is kept reduced (and non-negative for any bin).
    int64_t step = bin % m;
    // For example, m = 32 and bin = -3 give step 29. The index then runs 0, 3, 6 and so on, which
    // is (k * bin) mod m for k = 32, 31, 30.
    if (step < 0) step += m;
    int64_t index = 0;  // m*bin mod m
    double s1 = 0.0;
    double s2 = 0.0;
    for (int64_t k = m; k >= 1; --k) {
        const double x = first[k - 1];
        s1 += x * firstTable[index];
        s2 += x * secondTable[index];
        index -= step;
        if (index < 0) index += m;
    }
    return std::sqrt(s1 * s1 + s2 * s2) * kCalcSqrt2 * scale / static_cast<double>(m);
}

double CalcDistortionRatio(const double* amplitudes, int32_t count) {
    // The result is the RMS of entries 1 to count - 1 over the RMS of all entries. For example,
    // {3, 4} gives 4 / 5 = 0.8. A single entry, or all zeros, gives 0.
    if (count < 1) return 0.0;
    double s = 0.0;
    for (int32_t i = 1; i < count; ++i) s += amplitudes[i] * amplitudes[i];
    const double den = std::sqrt(amplitudes[0] * amplitudes[0] + s);
    if (den == 0.0) return 0.0;
    return std::sqrt(s) / den;
}

namespace {

// The wave builders run whole blocks of a fixed length and then the few samples left over: a
// loop whose trip count is a known multiple of the vector width needs no scalar remainder, and
// that is the loop gcc vectorises at -O2. Each block stores the plain (wrapped) 16-bit result and
// collects in one word whether any sample left the 16-bit range: (v + 32768) >> 16 is zero
// exactly for v in -32768 .. 32767.
constexpr int32_t kWaveBlock = 64;

// For example, v = 32768 gives 65536 >> 16 = 1. v = -32769 wraps to 0xFFFFFFFF, whose top half is
// nonzero.
inline uint32_t OutOfRange(int32_t v) { return static_cast<uint32_t>(v + 32768) >> 16; }

// True when [p, p + count) and [q, q + count) share a sample.
inline bool Overlap(const int16_t* p, const int16_t* q, int32_t count) {
    // This compares raw addresses, so any partial overlap counts, not only identical pointers.
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(q);
    const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(int16_t);
    return a < b + bytes && b < a + bytes;
}

// dest := a - b wrapped to 16 bits; nonzero when some difference left the range.
uint32_t StoreDifference(int16_t* __restrict dest, const int16_t* __restrict a,
                         const int16_t* __restrict b, int32_t count) {
    // The restrict qualifiers hold because MakeDifferenceWave calls this only when dest shares no
    // sample with a or b.
    uint32_t out = 0;
    int32_t i = 0;
    for (; i + kWaveBlock <= count; i += kWaveBlock) {
        for (int32_t j = 0; j < kWaveBlock; ++j) {
            const int32_t d = int32_t{a[i + j]} - b[i + j];
            dest[i + j] = static_cast<int16_t>(d);
            out |= OutOfRange(d);
        }
    }
    for (; i < count; ++i) {
        const int32_t d = int32_t{a[i]} - b[i];
        dest[i] = static_cast<int16_t>(d);
        out |= OutOfRange(d);
    }
    return out;
}

// dest := a + b + c wrapped to 16 bits; nonzero when some sum left the range.
uint32_t StoreSum(int16_t* __restrict dest, const int16_t* __restrict a,
                  const int16_t* __restrict b, const int16_t* __restrict c, int32_t count) {
    // The restrict qualifiers hold because MakeResidualWave calls this only when dest overlaps
    // none of a, b and c.
    uint32_t out = 0;
    int32_t i = 0;
    for (; i + kWaveBlock <= count; i += kWaveBlock) {
        for (int32_t j = 0; j < kWaveBlock; ++j) {
            const int32_t d = int32_t{a[i + j]} + b[i + j] + c[i + j];
            dest[i + j] = static_cast<int16_t>(d);
            out |= OutOfRange(d);
        }
    }
    for (; i < count; ++i) {
        const int32_t d = int32_t{a[i]} + b[i] + c[i];
        dest[i] = static_cast<int16_t>(d);
        out |= OutOfRange(d);
    }
    return out;
}

// The same check without storing, for a destination that overlaps its sources.
uint32_t DifferenceOutOfRange(const int16_t* a, const int16_t* b, int32_t count) {
    // Nothing is written here, so the sources stay intact for whichever build follows.
    uint32_t out = 0;
    int32_t i = 0;
    for (; i + kWaveBlock <= count; i += kWaveBlock) {
        for (int32_t j = 0; j < kWaveBlock; ++j) out |= OutOfRange(int32_t{a[i + j]} - b[i + j]);
    }
    for (; i < count; ++i) out |= OutOfRange(int32_t{a[i]} - b[i]);
    return out;
}

uint32_t SumOutOfRange(const int16_t* a, const int16_t* b, const int16_t* c, int32_t count) {
    uint32_t out = 0;
    int32_t i = 0;
    for (; i + kWaveBlock <= count; i += kWaveBlock) {
        for (int32_t j = 0; j < kWaveBlock; ++j)
            out |= OutOfRange(int32_t{a[i + j]} + b[i + j] + c[i + j]);
    }
    for (; i < count; ++i) out |= OutOfRange(int32_t{a[i]} + b[i] + c[i]);
    return out;
}

}  // namespace

// The return value is the divisor applied to every sample: 1 for the plain difference, 2 for the
// halved one. An empty wave returns 1.
int32_t MakeDifferenceWave(int16_t* dest, const int16_t* a, const int16_t* b, int32_t count) {
    if (count < 1) return 1;
    // An overlapping destination is checked before it is written. Writing first could overwrite
    // source samples that the halved rebuild below still needs.
    if (!Overlap(dest, a, count) && !Overlap(dest, b, count)) {
        // One pass stores the plain difference; only a wave that overflowed is built again.
        if (StoreDifference(dest, a, b, count) == 0) return 1;
    } else if (DifferenceOutOfRange(a, b, count) == 0) {
        // This plain loop has no restrict, because dest may alias a or b.
        for (int32_t i = 0; i < count; ++i) dest[i] = static_cast<int16_t>(int32_t{a[i]} - b[i]);
        return 1;
    }
    // This is reached only when some difference overflowed. Each sample is rebuilt from the
    // sources, which are still unchanged at this point.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = int32_t{a[i]} - b[i];
        // For example, d = 3 gives 2 and d = -3 gives -1, while d = 65535 gives 32768, which is
        // clamped to 32767.
        int32_t v = (d + 65537) / 2 - 32768;  // dividend >= 2: d/2 rounded half up
        if (v > 32767) v = 32767;
        dest[i] = static_cast<int16_t>(v);
    }
    return 2;
}

int32_t MakeResidualWave(int16_t* dest, const int16_t* a, const int16_t* b, const int16_t* c,
                         int32_t count) {
    // The return value is the divisor applied to every sample: 1 for the plain sum, 3 for the
    // divided one.
    if (count < 1) return 1;
    // As in MakeDifferenceWave, an overlapping destination is checked before any write, so the
    // sources survive for the divided rebuild.
    if (!Overlap(dest, a, count) && !Overlap(dest, b, count) && !Overlap(dest, c, count)) {
        if (StoreSum(dest, a, b, c, count) == 0) return 1;
    } else if (SumOutOfRange(a, b, c, count) == 0) {
        for (int32_t i = 0; i < count; ++i) {
            dest[i] = static_cast<int16_t>(int32_t{a[i]} + b[i] + c[i]);
        }
        return 1;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = int32_t{a[i]} + b[i] + c[i];
        // d lies in -98304 .. 98301, so v lies in -32767.5 .. 32767.5 before truncation.
        double v = std::trunc(static_cast<double>(d + 98304) / 3.0 + 0.5 - 32768.0);
        if (v > 32767.0) v = 32767.0;
        dest[i] = static_cast<int16_t>(v);
    }
    return 3;
}

void ComposePhasors(double magnitude1, double magnitude2, double angle1Deg, double angle2Deg,
                    double k, double* outMagnitude, double* outAngleDeg, double* outThird,
                    double* outFourth) {
    // A negative input angle marks failure: magnitude and angle come back as -1, and the third and
    // fourth outputs as 0.
    if (angle1Deg < 0 || angle2Deg < 0) {
        *outMagnitude = -1.0;
        *outAngleDeg = -1.0;
        *outThird = 0.0;
        *outFourth = 0.0;
        return;
    }
    const double a1 = angle1Deg * kCalcPi / 180.0;
    const double a2 = angle2Deg * kCalcPi / 180.0;
    // This sums the phasor magnitude1 at angle1 with k times magnitude2 at angle2, in rectangular
    // form.
    double y = magnitude1 * std::sin(a1) + k * magnitude2 * std::sin(a2);
    const double x = magnitude1 * std::cos(a1) + k * magnitude2 * std::cos(a2);
    *outMagnitude = std::sqrt(x * x + y * y);
    if (std::fabs(y) < 1e-5) y = y >= 0 ? -1e-5 : 1e-5;
    // 90 minus atan2(x, y) equals the usual polar angle of (x, y), then folded into 0 to 360. For
    // example, magnitudes 1 and 1 at 0 and 90 degrees with k = 1 give x = y = 1, magnitude sqrt(2)
    // and an angle of 45.
    double angle = 90.0 - std::atan2(x, y) * 180.0 / kCalcPi;
    if (angle < 0) {
        angle += 360.0;
    } else if (angle >= 360.0) {
        angle -= 360.0;
    }
    *outAngleDeg = angle;
}

double RoundToDigits(double value, int32_t digits) {
    const double p = std::pow(10.0, digits);
    // This rounds half away from zero at 10^-digits, and digits may be negative. For example,
    // -1.25 with 1 digit gives ceil(-13.0) = -13, that is -1.3.
    const double r = value > 0 ? std::floor(value * p + 0.5) : std::ceil(value * p - 0.5);
    // A zero result returns +0, so a small negative value never yields -0.
    if (r == 0.0) return 0.0;
    return r / p;
}

double GetRatioFactor(int32_t mode, uint16_t firstRatio, uint16_t secondRatio) {
    uint16_t ratio = 0;
    // Mode 1 picks the first ratio and mode 2 the second. Any other mode, or a zero ratio, gives
    // 1, so callers never scale by zero.
    if (mode == 1) {
        ratio = firstRatio;
    } else if (mode == 2) {
        ratio = secondRatio;
    } else {
        return 1.0;
    }
    return ratio == 0 ? 1.0 : static_cast<double>(ratio);
}

CalcTurn CalcTurnOf(double correctionDeg) {
    const double a = correctionDeg * kCalcPi / 180.0;
    // No correction is the common case; cos(+-0) = 1 and sin(+-0) = +-0 exactly.
    CalcTurn t;
    t.c = a == 0.0 ? 1.0 : std::cos(a);
    t.s = a == 0.0 ? a : std::sin(a);
    return t;
}

namespace calc_detail {

CalcDirection FoldedDirection(double x, double y) {
    // The result is a unit vector at the folded angle. For example, a point on the positive y axis
    // folds to 360 degrees, which gives about (1, 0).
    const double a = PhaseAngleOfRotated(x, y) * kCalcPi / 180.0;
    return CalcDirection{std::cos(a), std::sin(a)};
}

}  // namespace calc_detail
