// Calculation library: stateless numeric routines over windows of 16-bit samples, shared by the
// viewer and every analysis plug-in (each compiles its own copy).
//
// Window convention: a sample routine takes a pointer to the LAST (newest) sample of its window and
// the window length N; it reads that sample and the N-1 samples before it in memory. The caller
// keeps the whole window inside its buffer. In the Fourier sums the newest sample is k = N and the
// oldest k = 1. MakeDifferenceWave and MakeResidualWave instead work forwards over whole buffers.
//
// Angles are degrees, as the lag of a wave behind the reference. A scale converts counts into the
// displayed unit and is applied once to a result.
//
// All routines are re-entrant and may run on any thread. The Fourier sums read per-N tables of
// sines and cosines that are built once on first use from the very expressions a per-sample
// evaluation uses, so their results are bit-identical to evaluating the trigonometry per sample.
#pragma once

#include <cmath>
#include <cstdint>

// Constants of the library, used with exactly these values (never M_PI: results differ in the
// last digits).
inline constexpr double kCalcPi = 3.14159265359;
inline constexpr double kCalcTwoPi = 6.28318530718;
inline constexpr double kCalcSqrt2 = 1.41421356237;
inline constexpr double kCalcSqrt3 = 1.73205080757;

// ---------------------------------------------------------------------------------------------
// Waveform primitives
// ---------------------------------------------------------------------------------------------

// True RMS of the window times scale (squares summed in 64 bits); -1.0 when n < 1.
double CalcRms(const int16_t* last, int32_t n, double scale);

// True RMS of the sample differences a - b times scale; -1.0 when n < 1.
double CalcRmsOfDifference(const int16_t* lastA, const int16_t* lastB, int32_t n, double scale);

// Raw one-cycle Fourier sums of the fundamental, rotated by the angle correction (degrees):
// out[0] real, out[1] imaginary. For x = A*sin(2*pi*k/N + alpha) and no correction this gives
// re = (N/2)*A*sin(alpha), im = (N/2)*A*cos(alpha). n < 1 gives (0, 0).
void CalcDftPhasor(const int16_t* last, int32_t n, double correctionDeg, double out[2]);

// CalcDftPhasor times sqrt(2)*scale/N: the magnitude is the fundamental's RMS in scaled units.
// n < 1 gives (0, 0).
void CalcDftPhasorScaled(const int16_t* last, int32_t n, double correctionDeg, double scale,
                         double out[2]);

// The noise floor: a one-cycle window of raw samples holds a signal, not only the recorder's
// noise, when its RMS is above kCalcSignalFloorCounts counts and its fundamental (the one-cycle
// Fourier component's RMS) carries at least kCalcSignalFundamentalShare of that RMS. Noise
// spreads over every frequency, so that its fundamental is only about sqrt(2 / N) of its RMS
// (0.18 at 64 samples a cycle), whatever its size; a mains wave's is nearly all of it (0.58 even
// for a fully offset fault current).
inline constexpr double kCalcSignalFloorCounts = 12.0;
inline constexpr double kCalcSignalFundamentalShare = 0.5;
// The floor on a window of whole cycles whose raw RMS and raw fundamental RMS (in counts) are
// known.
bool CalcSignalAboveFloor(double rawRms, double rawFundamentalRms);
// The floor on the window itself, whose raw RMS (CalcRms with scale 1) is known; false for a
// null window or n < 1.
bool CalcWindowHoldsSignalAtRms(const int16_t* last, int32_t n, double rawRms);

// Lag of the signal behind the reference in degrees, in [1e-6, 360] (in phase gives 360); exactly
// 0.0 when both pointers designate the same sample. The result is the lag plus the signal
// correction minus the reference correction, folded into that range.
double CalcPhaseAngle(const int16_t* reference, const int16_t* signal, int32_t n,
                      double referenceCorrectionDeg, double signalCorrectionDeg);

// RMS of harmonic `order` over a one-cycle window, times scale; 0.0 when n < 1.
double CalcHarmonicRms(const int16_t* last, int32_t n, double scale, int32_t order);

// CalcHarmonicRms of the orders 1 .. count into out[0 .. count - 1], bit for bit, the window
// read once for all of them; count < 1 writes nothing.
void CalcHarmonicRmsSeries(const int16_t* last, int32_t n, double scale, int32_t count,
                           double out[]);

// RMS of `bin` over a sixteen-cycle window (16*n samples); bin 16 is the fundamental, bin 32 the
// second harmonic. Evaluates the trigonometry per sample; 0.0 when n < 1.
double CalcHarmonicRms16(const int16_t* last, int32_t n, double scale, int32_t bin);

// Same value as CalcHarmonicRms16 from two caller-built tables of 16*n entries holding
// cos(2*pi*j/M) and sin(2*pi*j/M) (either order); 0.0 when n < 1.
double CalcHarmonicRmsTable(const int16_t* last, int32_t n, double scale, int32_t bin,
                            const double* firstTable, const double* secondTable);

// sqrt(sum h[1..count-1]^2) / sqrt(h[0]^2 + that sum): distortion as a ratio to the total.
// 0.0 when count < 1 or the denominator is 0.
double CalcDistortionRatio(const double* amplitudes, int32_t count);

// dest[i] = a[i] - b[i] for count samples (first samples passed). When any difference leaves the
// 16-bit range the whole wave is stored halved (rounded half up, capped at 32767) and 2 is
// returned; otherwise 1. The caller multiplies the new channel's counts-to-unit scale by the
// factor (equivalently divides a divisor such as Conv by it). count < 1 stores nothing.
int32_t MakeDifferenceWave(int16_t* dest, const int16_t* a, const int16_t* b, int32_t count);

// Residual wave dest[i] = a[i] + b[i] + c[i] (3 x zero sequence). When any sum leaves the 16-bit
// range every sample becomes (d + 98304) / 3 + 0.5 - 32768 in f64, truncated toward zero and
// capped at 32767, and 3 is returned; otherwise 1. Scale rule as MakeDifferenceWave.
int32_t MakeResidualWave(int16_t* dest, const int16_t* a, const int16_t* b, const int16_t* c,
                         int32_t count);

// Phasor 1 + k * phasor 2 (angles in degrees, the same orientation in and out). A negative input
// angle marks a missing value: magnitude and angle become -1.0, third and fourth 0.0. Otherwise
// third and fourth are not written.
void ComposePhasors(double magnitude1, double magnitude2, double angle1Deg, double angle2Deg,
                    double k, double* outMagnitude, double* outAngleDeg, double* outThird,
                    double* outFourth);

// Rounds half away from zero at 10^-digits; a zero result of either sign gives +0.0.
double RoundToDigits(double value, int32_t digits);

// Transformer ratio by ratio mode: 1 the first ratio (a channel's RatioOsc), 2 the second
// (RatioRy), any other mode 1.0; a ratio of 0 counts as 1.0. A channel value is divided by it.
double GetRatioFactor(int32_t mode, uint16_t firstRatio, uint16_t secondRatio);

// ---------------------------------------------------------------------------------------------
// Window measures and the sliding fundamental
// ---------------------------------------------------------------------------------------------

// What the phasor routines read from one window of n samples: the raw one-cycle Fourier sums of
// the fundamental before any angle correction (re, im as CalcDftPhasor sums them) and the sum of
// the squared samples (as CalcRms sums them, in 64 bits).
struct CalcWindowMeasures {
    double re = 0.0;
    double im = 0.0;
    int64_t squares = 0;
};

// The measures of one window, summed afresh; n < 1 gives zeros.
CalcWindowMeasures CalcMeasureWindow(const int16_t* last, int32_t n);

// True RMS times scale from a window's sum of squares: CalcRms of that window; -1.0 when n < 1.
double CalcRmsMeasured(const CalcWindowMeasures& window, int32_t n, double scale);

// CalcPhaseAngle from the measures of the two windows; sameWindow stands for "both pointers
// designate the same sample" and gives exactly 0.0.
double CalcPhaseAngleMeasured(const CalcWindowMeasures& reference,
                              const CalcWindowMeasures& signal, bool sameWindow,
                              double referenceCorrectionDeg, double signalCorrectionDeg);

namespace calc_detail {
// The sums of a window in the phase of the last full sum moved on by one sample: `in` enters,
// `out` leaves, c and sn the kernel at the new window's distance from the last full sum.
inline void SlideSums(int32_t in, int32_t out, double c, double sn, double& pr, double& pi,
                      int64_t& squares) {
    const double delta = static_cast<double>(in - out);
    pr += delta * c;
    pi += delta * sn;
    squares += int64_t{in} * in - int64_t{out} * out;
}
}  // namespace calc_detail

// The measures of one-cycle windows that end at successive samples of one buffer, each window's
// taken from the previous one's: the Fourier sums are kept in the phase of the last full sum and
// updated by the sample that enters and the one that leaves, the sum of squares likewise (exactly,
// in integers). A full sum is taken again whenever the windows have moved on by a whole cycle
// since the last one, so rounding cannot build up: the sums stay within about n units in the
// last place of n times the largest sample of the windows since that full sum (far below 1e-9
// of it), and a silent window (every sample 0) gives sums of exactly 0. A window behind the previous one, a jump
// of a cycle or more or another length starts afresh. Every window passed must lie in the buffer
// of the first; not thread-safe (one per caller).
class CalcSlidingFundamental {
public:
    const CalcWindowMeasures& At(const int16_t* last, int32_t n) {
        // The window one sample on from the last, within the cycle of the last full sum: the
        // run's usual step, taken here in line (the same arithmetic as Move takes for it).
        if (last_ != nullptr && last == last_ + 1 && n == n_ && moved_ + 1 < n && cos_ != nullptr)
            return Step(last);
        return Move(last, n);
    }
    // Forgets the windows measured so far (the next call sums afresh).
    void Reset() { last_ = nullptr; }

private:
    const CalcWindowMeasures& Move(const int16_t* last, int32_t n);
    const CalcWindowMeasures& Step(const int16_t* last) {
        ++moved_;
        const double c = cos_[moved_];
        const double sn = sin_[moved_];
        calc_detail::SlideSums(last[0], last[-n_], c, sn, pr_, pi_, out_.squares);
        last_ = last;
        return Close(c, sn);
    }
    // The measures of the window at last_ from the sums carried, turned back by cos c, sin sn.
    const CalcWindowMeasures& Close(double c, double sn) {
        if (out_.squares == 0) {
            // A silent window: its sums are exactly zero, and so is what is carried on.
            pr_ = pi_ = 0.0;
            out_.re = out_.im = 0.0;
            return out_;
        }
        out_.re = pr_ * c + pi_ * sn;
        out_.im = pi_ * c - pr_ * sn;
        return out_;
    }
    void Anchor(const int16_t* last, int32_t n);
    // cos and sin of 2 pi d / n.
    void Kernel(int32_t d, double& c, double& s) const;
    const int16_t* last_ = nullptr;
    int32_t n_ = 0;
    int32_t moved_ = 0;  // samples moved on since the last full sum
    double pr_ = 0.0;    // the sums in the phase of the last full sum
    double pi_ = 0.0;
    const double* cos_ = nullptr;  // kernel table of length n, or null to evaluate it
    const double* sin_ = nullptr;
    CalcWindowMeasures out_;
};

// The windows of several channels over a block of successive points of a run, as arrays: for
// each window its Fourier sums kept in the phase of the block's first window (the sums a
// CalcSlidingFundamental carries before it turns them back by 2 pi j / n to the window's own
// phase, j the window's distance from the first) and its sum of squares.
struct CalcWindowBlock {
    double* re = nullptr;
    double* im = nullptr;
    int64_t* squares = nullptr;
};

// Channel c's windows of n samples ending at last[c] + j, j = 0 .. count - 1, into out[c]: the
// first summed afresh, every next one carried on from the one before with the arithmetic of
// CalcSlidingFundamental (a silent window gives sums of exactly 0), so that window j turned back
// by 2 pi j / n has the very measures CalcSlidingFundamental gives for it. count is bounded to n
// (the sums are taken afresh at least once a cycle); n < 1 writes nothing. The caller keeps every
// window inside its buffer.
void CalcSlideWindows(const int16_t* const last[], int32_t channels, int32_t n, int32_t count,
                      const CalcWindowBlock out[]);

// ---------------------------------------------------------------------------------------------
// Calculation requests and impedance kinds
// ---------------------------------------------------------------------------------------------

// Kinds of CalcByKind.
enum : uint8_t {
    kCalcKindImpedance = 0,                   // CalcImpedance
    kCalcKindMagnitudePair = 1,               // CalcMagnitudePair
    kCalcKindPhasorDifference = 2,            // CalcPhasorDifference
    kCalcKindImpedanceSwapped = 4,            // CalcImpedanceSwapped
    kCalcKindImpedanceLineToLine = 16,        // CalcImpedanceLineToLine
    kCalcKindPhasorSums = 17,                 // CalcPhasorSums
    kCalcKindImpedanceLineToLineSwapped = 20  // CalcImpedanceLineToLineSwapped
};

// In-memory request and result record (the caller owns it). Every wave pointer designates the
// last sample of a one-cycle window of n samples; a null input is absent.
struct CalcRequest {
    const int16_t* reference = nullptr;  // phase reference of all angles
    const int16_t* inputs[8] = {};       // input waves 0..7
    int32_t n = 0;                       // samples per cycle
    double referenceCorrection = 0.0;    // degrees added to the reference's lag
    // Degrees added to each input's lag. Kind 0 reads entries 4..7 as compensation factors
    // (input 2: entries 4 and 5, input 3: entries 6 and 7, each / 300); ratio kind 0 reads
    // entries 4 and 6 as percentages.
    double corrections[8] = {};
    double scales[8] = {};           // counts to displayed unit, per input
    double A = 0.0;                  // first result
    double B = 0.0;                  // second result
    uint8_t rectangular = 0;         // 0: magnitude and angle; 1: real and imaginary (R, X)
    uint8_t trueRms = 0;             // 0: magnitudes are the fundamental's RMS; 1: true RMS
    uint8_t kind = 0;                // kCalcKind...
    double C = -1.0;                 // third result (-1.0: no value)
    double D = -1.0;                 // fourth result (-1.0: no value)
    double inputMagnitudes[4] = {};  // inputs 0..3 (kinds 0, 4, 16, 20; present inputs only)
    double inputAngles[4] = {};      // lags of inputs 0..3 against the reference (same rule)
};

// Runs the routine the kind selects; an unknown kind gives A = B = 0.0, C = D = -1.0.
void CalcByKind(CalcRequest& request);

// Kind 0: phase-to-earth loop impedance with residual-current compensation (input 0 voltage,
// 1 current, 2 and 3 compensated currents). A, B impedance; C voltage magnitude; D magnitude of
// the compensated current. X > 0 when the current lags.
void CalcImpedance(CalcRequest& request);
// Kind 1: A = C = M0, B = D = M1.
void CalcMagnitudePair(CalcRequest& request);
// Kind 2: input 1 projected onto input 0's phase; C = D = -1.0.
void CalcPhasorDifference(CalcRequest& request);
// Kind 4: kind 0, then A and B exchanged.
void CalcImpedanceSwapped(CalcRequest& request);
// Kind 16: impedance of (V2 - V0) / (I3 - I1); C and D its voltage and current magnitudes.
void CalcImpedanceLineToLine(CalcRequest& request);
// Kind 17: A = C = |P2 - P0|, B = D = |P3 - P1|.
void CalcPhasorSums(CalcRequest& request);
// Kind 20: kind 16, then A and B exchanged.
void CalcImpedanceLineToLineSwapped(CalcRequest& request);

// CalcByKind with the measures of the request's windows given: reference the reference's,
// inputs[i] input i's (read only for a present input). The results equal CalcByKind's when the
// measures are those of the request's windows.
void CalcByKindMeasured(CalcRequest& request, const CalcWindowMeasures& reference,
                        const CalcWindowMeasures* const inputs[4]);

// The kinds in phasor form, for a run of points whose window measures are carried from point to
// point: each input is its magnitude and the direction of its fundamental against the reference
// (the cosine and sine of its phase angle), found by complex arithmetic instead of through the
// angle in degrees, and each kind combines them as complex numbers. The results equal
// CalcByKindMeasured's within rounding.

// The rotation of an angle correction in degrees, its cosine and sine taken once as the phase
// routines take them (exactly 1 and 0 for no correction).
struct CalcTurn {
    double c = 1.0;
    double s = 0.0;
    // Sums re, im turned: re c - im s, im c + re s; as they are for no correction (the same
    // values but for the sign of a zero).
    void Apply(double re, double im, double& p0, double& p1) const {
        if (c == 1.0 && s == 0.0) {
            p0 = re;
            p1 = im;
            return;
        }
        p0 = re * c - im * s;
        p1 = im * c + re * s;
    }
};
CalcTurn CalcTurnOf(double correctionDeg);

// The cosine and sine of an angle.
struct CalcDirection {
    double c = 1.0;
    double s = 0.0;
};

namespace calc_detail {
// Keeps a denominator away from zero as the phase routines do: |v| < 1e-5 becomes +1e-5 when
// v > 0, else -1e-5.
inline double AwayFromZero(double v) {
    if (std::fabs(v) < 1e-5) return v > 0 ? 1e-5 : -1e-5;
    return v;
}
// The direction of the lag of a signal rotated to the reference, (x, y) with y kept away from
// zero, taken through the angle itself.
CalcDirection FoldedDirection(double x, double y);
}  // namespace calc_detail

// The phase the phase angles are measured from, as CalcPhaseAngleMeasured takes it from the
// reference window's measures turned by the reference's correction.
inline CalcDirection CalcReferenceDirection(const CalcWindowMeasures& reference,
                                            const CalcTurn& correction) {
    // The frame's phase is atan(-x / y), plus pi below the axis: its cosine and sine are y / h
    // and -x / h with h the length of (x, y).
    double x = 0.0;
    double y = 0.0;
    correction.Apply(reference.re, reference.im, x, y);
    y = calc_detail::AwayFromZero(y);
    const double k = 1.0 / std::sqrt(x * x + y * y);
    return CalcDirection{y * k, -x * k};
}

// A signal window's sums turned by its correction and rotated to a reference given by
// CalcReferenceDirection, as the phase angle rotates them: the lag is atan(x / y), plus pi below
// the axis, so that the signal's direction is (y, x) over the length of (x, y).
struct CalcRotated {
    double x = 0.0;
    double y = 0.0;
};
inline CalcRotated CalcRotateToReference(const CalcDirection& reference,
                                         const CalcWindowMeasures& signal,
                                         const CalcTurn& correction) {
    double p0 = 0.0;
    double p1 = 0.0;
    correction.Apply(signal.re, signal.im, p0, p1);
    return CalcRotated{reference.c * -p0 - reference.s * p1, reference.c * p1 + reference.s * -p0};
}

// Whether the direction of a rotated signal is (y, x) over its length as the sums stand: y is
// far enough from the axis to be kept as it is, and the signal does not lie within the hair
// above the axis where the phase angle folds a tiny lag to 360 minus it.
inline bool CalcPlainDirection(const CalcRotated& r) {
    return std::fabs(r.y) >= 1e-5 && !(r.y > 0.0 && r.x >= 0.0 && r.x <= 1e-7 * r.y);
}

// Cosine and sine of CalcPhaseAngleMeasured of a signal window (not the reference's own) turned
// by its correction, against a reference given by CalcReferenceDirection.
inline CalcDirection CalcSignalDirection(const CalcDirection& reference,
                                         const CalcWindowMeasures& signal,
                                         const CalcTurn& correction) {
    const CalcRotated r = CalcRotateToReference(reference, signal, correction);
    const double x = r.x;
    const double y = calc_detail::AwayFromZero(r.y);
    // Cosine y / h, sine x / h. Within a hair above the axis the angle is folded from a tiny lag
    // to 360 minus it, which turns the sine over; there the angle itself is taken.
    if (y > 0.0 && x >= 0.0 && x <= 1e-7 * y) return calc_detail::FoldedDirection(x, y);
    const double k = 1.0 / std::sqrt(x * x + y * y);
    return CalcDirection{y * k, x * k};
}

// An input's magnitude as the kinds take it from its window's measures: the true RMS with
// trueRms, else the fundamental's RMS (0.0 when n < 1); times scale.
double CalcInputMagnitude(const CalcWindowMeasures& window, int32_t n, double scale,
                          bool trueRms);
// The same with the constants of one input taken once, for the windows of a run.
class CalcInputMagnitudeRule {
public:
    CalcInputMagnitudeRule(int32_t n, double scale, bool trueRms);
    double operator()(const CalcWindowMeasures& window) const {
        if (trueRms_) return CalcRmsMeasured(window, n_, scale_);
        if (n_ < 1) return 0.0;
        // The sums as they are (the rotation by no correction leaves finite sums unchanged).
        const double re = window.re * factor_;
        const double im = window.im * factor_;
        return std::sqrt(re * re + im * im);
    }
    bool TrueRms() const { return trueRms_; }
    // With the fundamental's magnitudes (not TrueRms), a window's magnitude times its direction
    // is its sums rotated to the reference times this factor: (y, x) times it where the
    // direction is plain (CalcPlainDirection).
    double Factor() const { return factor_; }

private:
    int32_t n_;
    double scale_;
    double factor_;  // sqrt 2 x scale / n
    bool trueRms_;
};

// One input of a kind in phasor form; an absent input is not present.
struct CalcInputPhasor {
    bool present = false;
    double magnitude = 0.0;
    CalcDirection direction;  // (1, 0) for the reference's own window
};

// A, B, C and D of the request's kind from inputs 0..3 in phasor form. Reads the kind, the
// rectangular flag and corrections 4..7 (the compensation factors) of the request and nothing
// else of it; the input magnitude and angle slots are not written.
void CalcByKindPhasors(CalcRequest& request, const CalcInputPhasor inputs[4]);

// Where an input of a block of points (CalcByKindBlock) comes from.
struct CalcBlockInput {
    enum class From : uint8_t {
        Absent,
        Windows,    // the windows given
        Reference,  // the reference's own windows (direction (1, 0))
        Zero        // a wave of zeros
    };
    From from = From::Absent;
    const CalcWindowBlock* windows = nullptr;  // for From::Windows
    CalcTurn turn;                             // its angle correction
    CalcInputMagnitudeRule magnitude{0, 0.0, false};
};

// Per-point results of a block: arrays of count entries each.
struct CalcBlockResults {
    double* A = nullptr;
    double* B = nullptr;
    double* C = nullptr;
    double* D = nullptr;
};

// A, B, C and D of the request's kind for the count points of a block of windows (as
// CalcSlideWindows gives them, all sums of one point in one phase): per point each input's
// magnitude by its rule and its direction against the reference's windows turned by
// referenceTurn (CalcReferenceDirection, CalcSignalDirection), then the kind as
// CalcByKindPhasors combines them; the phase the sums share drops out of every direction. Only
// what the kind reads is worked out: where it takes an input's phasor alone (magnitude times
// direction), a silent window's is 0 and, with the fundamental's magnitudes, a plain direction's
// is the rotated sums times the magnitude's factor. Reads the kind, the rectangular flag and
// corrections 4..7 of form and nothing else of it.
void CalcByKindBlock(const CalcRequest& form, const CalcWindowBlock& reference,
                     const CalcTurn& referenceTurn, const CalcBlockInput inputs[4], int32_t count,
                     const CalcBlockResults& out);

// Magnitude-ratio forms: kind 0 runs CalcRatioPhase, kind 16 CalcRatioPhaseLineToLine, any other
// kind gives A = B = 0.0 (C and D untouched).
void CalcRatioByKind(CalcRequest& request);
// A = M0 / (M1 + p4*M2/100 + p6*M3/100) by true RMS (-1.0 when the divisor is 0), B = A1 - A0.
void CalcRatioPhase(CalcRequest& request);
// A = |V0 - V2| / |V1 - V3| by true RMS of difference waves (-1.0 when the divisor is 0),
// B = phase of the second difference against the first. Re-entrant; any n.
void CalcRatioPhaseLineToLine(CalcRequest& request);

// ---------------------------------------------------------------------------------------------
// Symmetrical components, sequence impedance and three-phase power
// ---------------------------------------------------------------------------------------------

// In-memory request and result record for the three-phase routines.
struct SeqCalcRequest {
    const int16_t* reference = nullptr;  // phase reference
    const int16_t* inputs[6] = {};       // Va, Vb, Vc, Ia, Ib, Ic
    int32_t n = 0;                       // samples per cycle
    double referenceCorrection = 0.0;    // degrees
    double corrections[6] = {};          // degrees, per input
    double scales[6] = {};               // per input
    double magnitudes[6] = {};           // results: V1, V2, V0, I1, I2, I0
    double angles[6] = {};               // results: lags in degrees in [0, 360), same order
    uint8_t computeVoltages = 0;         // inputs 0..2 are used only when set
    uint8_t computeCurrents = 0;         // inputs 3..5 are used only when set
};

// Fills the six magnitudes and angles. A group whose flag is 0 (or a null input within a used
// group) contributes zero components; a sequence phasor of nothing comes out as 1e-5 at 180
// degrees. Magnitudes are never below 1e-5.
void CalcSymmetricalComponents(SeqCalcRequest& request);

// Positive-sequence three-phase power: P into magnitudes[0], Q into magnitudes[1] (Q > 0 for a
// lagging current); flags not read, other fields untouched. A null input counts as zero.
void CalcThreePhasePower(SeqCalcRequest& request);

// Negative-sequence impedance V2 / I2 from request inputs 0..5 (Va, Vb, Vc, Ia, Ib, Ic) into A and
// B (rectangular flag as kind 0). Any absent input gives A = B = 0.0.
void CalcSequenceImpedance(CalcRequest& request);
