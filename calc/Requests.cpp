// Calculation requests: impedance loops, magnitude pairs, projections and ratio forms.
#include "calc/Calc.h"
#include "calc/CalcInternal.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Degrees to radians as the library converts them everywhere: angle * pi / 180.
double Rad(double deg) { return deg * kCalcPi / 180.0; }

// The windows of a request: the reference (-1) and inputs 0..3, with measures given by the
// caller or summed on first use (the Fourier sums and the sum of squares each only when read).
class Windows {
public:
    explicit Windows(const CalcRequest& r) : r_(r) {}
    Windows(const CalcRequest& r, const CalcWindowMeasures& reference,
            const CalcWindowMeasures* const inputs[4])
        : r_(r) {
        Give(0, reference);
        for (int i = 0; i < 4; ++i)
            if (inputs[i]) Give(i + 1, *inputs[i]);
    }
    const int16_t* Last(int i) const { return i < 0 ? r_.reference : r_.inputs[i]; }
    const CalcWindowMeasures& Sums(int i) {
        Slot& s = slot_[i + 1];
        if (!s.sums) {
            double p[2];
            CalcDftPhasor(Last(i), r_.n, 0.0, p);
            s.m.re = p[0];
            s.m.im = p[1];
            s.sums = true;
        }
        return s.m;
    }
    const CalcWindowMeasures& Squares(int i) {
        Slot& s = slot_[i + 1];
        if (!s.squares) {
            s.m.squares = r_.n >= 1 ? CalcMeasureWindow(Last(i), r_.n).squares : 0;
            s.squares = true;
        }
        return s.m;
    }

private:
    struct Slot {
        CalcWindowMeasures m;
        bool sums = false;
        bool squares = false;
    };
    void Give(int s, const CalcWindowMeasures& m) {
        slot_[s].m = m;
        slot_[s].sums = slot_[s].squares = true;
    }
    const CalcRequest& r_;
    Slot slot_[5];
};

// Magnitude of one present input: true RMS, or the fundamental's RMS (no angle correction).
double InputMagnitude(const CalcRequest& r, Windows& w, int i) {
    if (r.trueRms) return CalcInputMagnitude(w.Squares(i), r.n, r.scales[i], true);
    if (r.n < 1) return 0.0;
    return CalcInputMagnitude(w.Sums(i), r.n, r.scales[i], false);
}

// Phase angle of one present input against the request's reference (CalcPhaseAngle, with the
// reference phase computed once per request).
class Angles {
public:
    Angles(const CalcRequest& r, Windows& w) : r_(r), w_(w) {}
    double operator()(int i) {
        if (r_.inputs[i] == r_.reference) return 0.0;
        if (!haveFrame_) {
            const CalcWindowMeasures& ref = w_.Sums(-1);
            frame_ = calc_detail::MakeReferenceFrameFromSums(ref.re, ref.im,
                                                             r_.referenceCorrection);
            haveFrame_ = true;
        }
        const CalcWindowMeasures& s = w_.Sums(i);
        return calc_detail::PhaseAngleFromSums(frame_, s.re, s.im, r_.corrections[i]);
    }

private:
    const CalcRequest& r_;
    Windows& w_;
    calc_detail::ReferenceFrame frame_;
    bool haveFrame_ = false;
};

// Magnitudes and angles of inputs 0..3; absent inputs give 0 and 0. With writeSlots the values of
// present inputs also go to the request's input slots.
void PhaseInputs(CalcRequest& r, Windows& w, double m[4], double a[4], bool writeSlots) {
    Angles angle(r, w);
    for (int i = 0; i < 4; ++i) {
        m[i] = 0.0;
        a[i] = 0.0;
        if (!r.inputs[i]) continue;
        a[i] = angle(i);
        m[i] = InputMagnitude(r, w, i);
        if (writeSlots) {
            r.inputMagnitudes[i] = m[i];
            r.inputAngles[i] = a[i];
        }
    }
}

void Phasor(double m, double angleDeg, double& re, double& im) {
    re = m * std::cos(Rad(angleDeg));
    im = m * std::sin(Rad(angleDeg));
}

// Inputs 0..3 of a point in phasor form (the run's form of the kinds): each input's magnitude,
// direction and phasor (magnitude times direction); an absent input has magnitude 0, angle 0
// and phasor 0.
struct Phasors {
    double m[4] = {0.0, 0.0, 0.0, 0.0};
    CalcDirection d[4];
    double tip[4][2] = {};
    Phasors() = default;
    explicit Phasors(const CalcInputPhasor in[4]) {
        for (int i = 0; i < 4; ++i)
            if (in[i].present) {
                m[i] = in[i].magnitude;
                d[i] = in[i].direction;
                tip[i][0] = m[i] * d[i].c;
                tip[i][1] = m[i] * d[i].s;
            }
    }
    double Magnitude(int i) const { return m[i]; }
    CalcDirection Direction(int i) const { return d[i]; }
    // Input i's phasor in the frame of input j's direction: magnitude i times the cos and sin
    // of angle i - angle j.
    CalcDirection Along(int i, int j) const {
        const CalcDirection b = Direction(j);
        return CalcDirection{tip[i][0] * b.c + tip[i][1] * b.s, tip[i][1] * b.c - tip[i][0] * b.s};
    }
    // The four phasors.
    void All(double p[4][2]) const {
        for (int i = 0; i < 4; ++i) {
            p[i][0] = tip[i][0];
            p[i][1] = tip[i][1];
        }
    }
};

void SwapResults(CalcRequest& r) { std::swap(r.A, r.B); }

}  // namespace

namespace calc_detail {

void ImpedanceOutput(double r, double x, bool rectangular, double& a, double& b) {
    if (rectangular) {
        a = r;
        b = x;
        return;
    }
    a = std::sqrt(r * r + x * x);
    if (std::fabs(r) < 1e-6) r = r < 0 ? -1e-6 : 1e-6;
    b = std::atan(x / r) * 180.0 / kCalcPi;
    if (r < 0) b += 180.0;
    if (b < 0) b += 360.0;
}

}  // namespace calc_detail

namespace {

// Per-current weights of the real and the imaginary part of the loop current: the current
// itself, then the two compensated currents with factors stored as percent x 3.
struct LoopWeights {
    double kr[4], ki[4];
    explicit LoopWeights(const CalcRequest& r)
        : kr{0.0, 1.0, r.corrections[4] / 300.0, r.corrections[6] / 300.0},
          ki{0.0, 1.0, r.corrections[5] / 300.0, r.corrections[7] / 300.0} {}
};

// The loop impedance of voltage magnitude m0 (v0 the length of its phasor) and compensated
// current s.
inline void ImpedanceOf(CalcRequest& r, double m0, double v0, double sr, double si);

void Impedance(CalcRequest& r, Windows& w) {
    double m[4];
    double a[4];
    PhaseInputs(r, w, m, a, true);
    const LoopWeights k(r);
    double sr = 0.0;
    double si = 0.0;
    for (int i = 1; i <= 3; ++i) {
        const double phi = Rad(a[i] - a[0]);
        sr += std::cos(phi) * m[i] * k.kr[i];
        si += std::sin(phi) * m[i] * k.ki[i];
    }
    const double v0r = m[0] * std::cos(Rad(a[0]));
    const double v0i = m[0] * std::sin(Rad(a[0]));
    ImpedanceOf(r, m[0], std::sqrt(v0r * v0r + v0i * v0i), sr, si);
}

// Kind 0 in phasor form with the loop weights taken once.
inline void ImpedanceWeighted(CalcRequest& r, const LoopWeights& k, const Phasors& p) {
    double sr = 0.0;
    double si = 0.0;
    for (int i = 1; i <= 3; ++i) {
        const CalcDirection a = p.Along(i, 0);
        sr += a.c * k.kr[i];
        si += a.s * k.ki[i];
    }
    // The voltage's magnitude: m0 times the length of a direction (1 within rounding).
    const double m0 = p.Magnitude(0);
    ImpedanceOf(r, m0, m0, sr, si);
}

void Impedance(CalcRequest& r, const Phasors& p) { ImpedanceWeighted(r, LoopWeights(r), p); }

inline void ImpedanceOf(CalcRequest& r, double m0, double v0, double sr, double si) {
    r.C = v0;
    r.D = std::sqrt(sr * sr + si * si);
    double den = sr * sr + si * si;
    if (den < 1e-6) {
        den = 1e-6;
        sr = 1.0;
        si = 1.0;
    }
    const double resistance = m0 * sr / den;
    const double reactance = m0 * si / den;
    calc_detail::ImpedanceOutput(resistance, reactance, r.rectangular != 0, r.A, r.B);
}

void MagnitudePairOf(CalcRequest& r, double m0, double m1) {
    r.A = r.C = m0;
    r.B = r.D = m1;
}

void MagnitudePair(CalcRequest& r, Windows& w) {
    const double m0 = r.inputs[0] ? InputMagnitude(r, w, 0) : 0.0;
    const double m1 = r.inputs[1] ? InputMagnitude(r, w, 1) : 0.0;
    MagnitudePairOf(r, m0, m1);
}

void MagnitudePair(CalcRequest& r, const Phasors& p) {
    MagnitudePairOf(r, p.Magnitude(0), p.Magnitude(1));
}

void PhasorDifference(CalcRequest& r, const Phasors& p) {
    const CalcDirection a = p.Along(1, 0);
    r.A = a.c;
    r.B = a.s;
    r.C = -1.0;
    r.D = -1.0;
}

void PhasorDifference(CalcRequest& r, Windows& w) {
    Angles angle(r, w);
    const double a0 = r.inputs[0] ? angle(0) : 0.0;
    double a1 = 0.0;
    double m1 = 0.0;
    if (r.inputs[1]) {
        a1 = angle(1);
        m1 = InputMagnitude(r, w, 1);
    }
    const double d = Rad(a1 - a0);
    r.A = m1 * std::cos(d);
    r.B = m1 * std::sin(d);
    r.C = -1.0;
    r.D = -1.0;
}

// The phasors of inputs 0..3 over the request's windows (with writeSlots the magnitudes and
// angles also go to the request's input slots), or from their phasor form.
void FourPhasors(CalcRequest& r, Windows& w, bool writeSlots, double p[4][2]) {
    double m[4];
    double a[4];
    PhaseInputs(r, w, m, a, writeSlots);
    for (int i = 0; i < 4; ++i) Phasor(m[i], a[i], p[i][0], p[i][1]);
}
void FourPhasors(CalcRequest&, const Phasors& in, bool, double p[4][2]) { in.All(p); }

// The line-to-line differences of four phasors: v = P2 - P0, i = P3 - P1.
struct LineDifferences {
    double vr, vi, ir, ii;
    explicit LineDifferences(const double p[4][2])
        : vr(p[2][0] - p[0][0]), vi(p[2][1] - p[0][1]), ir(p[3][0] - p[1][0]),
          ii(p[3][1] - p[1][1]) {}
};

// A kind worked from the four phasors of its inputs by Of.
template <void (*Of)(CalcRequest&, const double[4][2]), bool writeSlots, class Inputs>
void FromFourPhasors(CalcRequest& r, Inputs& w) {
    double p[4][2];
    FourPhasors(r, w, writeSlots, p);
    Of(r, p);
}

// Kind 16 from the four phasors.
void ImpedanceLineToLineOf(CalcRequest& r, const double p[4][2]) {
    const LineDifferences d(p);
    const double vr = d.vr;
    const double vi = d.vi;
    double ir = d.ir;
    double ii = d.ii;
    r.C = std::sqrt(vr * vr + vi * vi);
    r.D = std::sqrt(ir * ir + ii * ii);
    double den = ir * ir + ii * ii;
    if (den < 1e-6) {
        den = 1e-6;
        ir = 1.0;
        ii = 1.0;
    }
    const double resistance = (vr * ir + vi * ii) / den;
    const double reactance = (vr * ii - vi * ir) / den;
    calc_detail::ImpedanceOutput(resistance, reactance, r.rectangular != 0, r.A, r.B);
}

// Kind 17 from the four phasors.
void PhasorSumsOf(CalcRequest& r, const double p[4][2]) {
    const LineDifferences d(p);
    r.A = r.C = std::sqrt(d.vr * d.vr + d.vi * d.vi);
    r.B = r.D = std::sqrt(d.ir * d.ir + d.ii * d.ii);
}

// The kind's routine over the request's windows (Windows) or over its inputs in phasor form
// (Phasors).
template <class Inputs>
void ByKind(CalcRequest& r, Inputs& w) {
    switch (r.kind) {
        case kCalcKindImpedance: Impedance(r, w); break;
        case kCalcKindMagnitudePair: MagnitudePair(r, w); break;
        case kCalcKindPhasorDifference: PhasorDifference(r, w); break;
        case kCalcKindImpedanceSwapped:
            Impedance(r, w);
            SwapResults(r);
            break;
        case kCalcKindImpedanceLineToLine:
            FromFourPhasors<ImpedanceLineToLineOf, true>(r, w);
            break;
        case kCalcKindPhasorSums: FromFourPhasors<PhasorSumsOf, false>(r, w); break;
        case kCalcKindImpedanceLineToLineSwapped:
            FromFourPhasors<ImpedanceLineToLineOf, true>(r, w);
            SwapResults(r);
            break;
        default:
            r.A = 0.0;
            r.B = 0.0;
            r.C = -1.0;
            r.D = -1.0;
            break;
    }
}

}  // namespace

namespace {

// A kind over the request's own windows.
template <void (*Kind)(CalcRequest&, Windows&)>
void OverOwnWindows(CalcRequest& r) {
    Windows w(r);
    Kind(r, w);
}

}  // namespace

void CalcImpedance(CalcRequest& r) { OverOwnWindows<Impedance>(r); }

void CalcMagnitudePair(CalcRequest& r) { OverOwnWindows<MagnitudePair>(r); }

void CalcPhasorDifference(CalcRequest& r) { OverOwnWindows<PhasorDifference>(r); }

void CalcImpedanceSwapped(CalcRequest& r) {
    CalcImpedance(r);
    SwapResults(r);
}

void CalcImpedanceLineToLine(CalcRequest& r) {
    OverOwnWindows<FromFourPhasors<ImpedanceLineToLineOf, true, Windows>>(r);
}

void CalcPhasorSums(CalcRequest& r) {
    OverOwnWindows<FromFourPhasors<PhasorSumsOf, false, Windows>>(r);
}

void CalcImpedanceLineToLineSwapped(CalcRequest& r) {
    CalcImpedanceLineToLine(r);
    SwapResults(r);
}

void CalcByKind(CalcRequest& r) { OverOwnWindows<ByKind>(r); }

void CalcByKindMeasured(CalcRequest& r, const CalcWindowMeasures& reference,
                        const CalcWindowMeasures* const inputs[4]) {
    Windows w(r, reference, inputs);
    ByKind(r, w);
}

void CalcByKindPhasors(CalcRequest& r, const CalcInputPhasor inputs[4]) {
    const Phasors p(inputs);
    ByKind(r, p);
}

namespace {

// What a kind reads of its inputs in phasor form, bit i for input i: magnitudes, phasors
// (magnitude times direction) and directions.
struct Reads {
    uint8_t magnitudes = 0;
    uint8_t tips = 0;
    uint8_t directions = 0;
};

// The fields reads asks for of input i of a block's point j into p. With the fundamental's
// magnitudes a phasor alone is the input's sums rotated to the reference times the magnitude's
// factor, without the square root and division of its direction, wherever that direction is
// plain; elsewhere (a signal kept away from the axis or folded from a tiny lag) and with true
// RMS it is the magnitude times the direction.
template <Reads reads, int i>
inline void BlockInput(const CalcBlockInput& s, const CalcDirection& frame,
                       const CalcWindowMeasures& refSums, int32_t j, Phasors& p) {
    using From = CalcBlockInput::From;
    constexpr bool magnitude = (reads.magnitudes >> i & 1) != 0;
    constexpr bool tip = (reads.tips >> i & 1) != 0;
    constexpr bool direction = (reads.directions >> i & 1) != 0;
    if constexpr (!magnitude && !tip && !direction) return;
    auto whole = [&](const CalcWindowMeasures& sums, const CalcDirection& d) {
        p.m[i] = s.magnitude(sums);
        p.d[i] = d;
        p.tip[i][0] = p.m[i] * d.c;
        p.tip[i][1] = p.m[i] * d.s;
    };
    switch (s.from) {
        case From::Absent: break;
        case From::Reference: whole(refSums, CalcDirection{}); break;
        case From::Zero:
            // No magnitude, whatever its direction.
            whole(CalcWindowMeasures{}, CalcSignalDirection(frame, CalcWindowMeasures{}, s.turn));
            break;
        case From::Windows: {
            const CalcWindowBlock& w = *s.windows;
            const CalcWindowMeasures sums{w.re[j], w.im[j], w.squares[j]};
            if constexpr (!tip && !direction) {
                p.m[i] = s.magnitude(sums);
            } else {
                if constexpr (!direction) {
                    if (sums.squares == 0) {
                        // A silent window: no magnitude, whatever its direction.
                        if constexpr (magnitude) p.m[i] = s.magnitude(sums);
                        p.tip[i][0] = p.tip[i][1] = 0.0;
                        break;
                    }
                    if (!s.magnitude.TrueRms()) {
                        const CalcRotated r = CalcRotateToReference(frame, sums, s.turn);
                        if (CalcPlainDirection(r)) {
                            if constexpr (magnitude) p.m[i] = s.magnitude(sums);
                            p.tip[i][0] = r.y * s.magnitude.Factor();
                            p.tip[i][1] = r.x * s.magnitude.Factor();
                            break;
                        }
                    }
                }
                whole(sums, CalcSignalDirection(frame, sums, s.turn));
            }
            break;
        }
    }
}

// The points of a block, each from its inputs in phasor form by kind(request, phasors), of
// which the kind reads what reads names.
template <Reads reads, class Kind>
void OverBlock(CalcRequest& r, const CalcWindowBlock& ref, const CalcTurn& refTurn,
               const CalcBlockInput in[4], int32_t count, const CalcBlockResults& out,
               const Kind& kind) {
    constexpr bool framed = reads.tips != 0 || reads.directions != 0;
    // The inputs and their windows as local copies, which the stores of the results cannot
    // change, so that they stay in registers.
    const CalcWindowBlock refWindows = ref;
    const CalcTurn turn = refTurn;
    CalcBlockInput inputs[4];
    CalcWindowBlock windows[4];
    for (int i = 0; i < 4; ++i) {
        inputs[i] = in[i];
        if (in[i].from == CalcBlockInput::From::Windows) {
            windows[i] = *in[i].windows;
            inputs[i].windows = &windows[i];
        }
    }
    Phasors p;
    for (int32_t j = 0; j < count; ++j) {
        const CalcWindowMeasures refSums{refWindows.re[j], refWindows.im[j],
                                         refWindows.squares[j]};
        const CalcDirection frame = framed ? CalcReferenceDirection(refSums, turn) : CalcDirection{};
        calc_detail::ForEachIndex<4>(
            [&](auto i) { BlockInput<reads, i>(inputs[i], frame, refSums, j, p); });
        kind(r, p);
        out.A[j] = r.A;
        out.B[j] = r.B;
        out.C[j] = r.C;
        out.D[j] = r.D;
    }
}

}  // namespace

void CalcByKindBlock(const CalcRequest& form, const CalcWindowBlock& reference,
                     const CalcTurn& referenceTurn, const CalcBlockInput inputs[4], int32_t count,
                     const CalcBlockResults& out) {
    // The results and what the kinds read of the request.
    CalcRequest r;
    r.kind = form.kind;
    r.rectangular = form.rectangular;
    for (int i = 4; i < 8; ++i) r.corrections[i] = form.corrections[i];
    auto byKind = [](CalcRequest& q, const Phasors& p) { ByKind(q, p); };
    const LoopWeights weights(r);
    switch (r.kind) {
        case kCalcKindImpedance:
        case kCalcKindImpedanceSwapped: {
            // The voltage's magnitude and direction, the currents' phasors.
            const bool swapped = r.kind == kCalcKindImpedanceSwapped;
            auto impedance = [&](CalcRequest& q, const Phasors& p) {
                ImpedanceWeighted(q, weights, p);
                if (swapped) SwapResults(q);
            };
            return OverBlock<Reads{0b0001, 0b1110, 0b0001}>(r, reference, referenceTurn, inputs,
                                                            count, out, impedance);
        }
        case kCalcKindMagnitudePair:
            return OverBlock<Reads{0b0011, 0, 0}>(r, reference, referenceTurn, inputs, count, out,
                                                  byKind);
        case kCalcKindPhasorDifference:
            return OverBlock<Reads{0, 0b0010, 0b0001}>(r, reference, referenceTurn, inputs, count,
                                                       out, byKind);
        case kCalcKindImpedanceLineToLine:
        case kCalcKindPhasorSums:
        case kCalcKindImpedanceLineToLineSwapped:
            return OverBlock<Reads{0, 0b1111, 0}>(r, reference, referenceTurn, inputs, count, out,
                                                  byKind);
        default:
            return OverBlock<Reads{}>(r, reference, referenceTurn, inputs, count, out, byKind);
    }
}

CalcInputMagnitudeRule::CalcInputMagnitudeRule(int32_t n, double scale, bool trueRms)
    : n_(n), scale_(scale), factor_(n >= 1 ? kCalcSqrt2 * scale / n : 0.0), trueRms_(trueRms) {}


double CalcInputMagnitude(const CalcWindowMeasures& window, int32_t n, double scale,
                          bool trueRms) {
    return CalcInputMagnitudeRule(n, scale, trueRms)(window);
}

namespace {

// With the rectangular flag the ratio and angle become A*cos B and A*sin B.
void RatioOutput(CalcRequest& r, double ratio, double angleDeg) {
    if (r.rectangular) {
        r.A = ratio * std::cos(Rad(angleDeg));
        r.B = ratio * std::sin(Rad(angleDeg));
    } else {
        r.A = ratio;
        r.B = angleDeg;
    }
}

}  // namespace

void CalcRatioPhase(CalcRequest& r) {
    double m[4] = {};
    double a[4] = {};
    Windows w(r);
    Angles angle(r, w);
    for (int i = 0; i < 4; ++i) {
        if (!r.inputs[i]) continue;
        a[i] = angle(i);
        m[i] = CalcRms(r.inputs[i], r.n, r.scales[i]);
    }
    const double div = m[1] + r.corrections[4] * m[2] / 100.0 + r.corrections[6] * m[3] / 100.0;
    const double ratio = div == 0.0 ? -1.0 : m[0] / div;
    double difference = a[1] - a[0];
    if (difference < 0) difference += 360.0;
    RatioOutput(r, ratio, difference);
}

void CalcRatioPhaseLineToLine(CalcRequest& r) {
    // Per-call scratch for the two difference waves, zero for an absent pair. At least one sample,
    // so the window pointer stays inside the buffer for any n (n < 1 yields no value below).
    const int32_t n = r.n;
    const size_t size = n > 0 ? static_cast<size_t>(n) : 1;
    std::vector<int16_t> first(size, 0);
    std::vector<int16_t> second(size, 0);
    const int16_t* lastFirst = first.data() + (size - 1);
    const int16_t* lastSecond = second.data() + (size - 1);

    double m0 = 0.0;
    double m1 = 0.0;
    if (r.inputs[0] && r.inputs[2]) {
        const int32_t f = n > 0 ? MakeDifferenceWave(first.data(), r.inputs[0] - (n - 1),
                                                     r.inputs[2] - (n - 1), n)
                                : 1;
        // Halved samples need their scale multiplied by the factor.
        m0 = CalcRms(lastFirst, n, r.scales[0] * f);
    }
    if (r.inputs[1] && r.inputs[3]) {
        const int32_t f = n > 0 ? MakeDifferenceWave(second.data(), r.inputs[1] - (n - 1),
                                                     r.inputs[3] - (n - 1), n)
                                : 1;
        m1 = CalcRms(lastSecond, n, r.scales[1] * f);
    }
    const double ratio = m1 == 0.0 ? -1.0 : m0 / m1;
    double angle = CalcPhaseAngle(lastFirst, lastSecond, n, 0.0, 0.0);
    if (angle < 0) angle += 360.0;
    RatioOutput(r, ratio, angle);
}

void CalcRatioByKind(CalcRequest& r) {
    switch (r.kind) {
        case kCalcKindImpedance: CalcRatioPhase(r); break;
        case kCalcKindImpedanceLineToLine: CalcRatioPhaseLineToLine(r); break;
        default:
            r.A = 0.0;
            r.B = 0.0;
            break;
    }
}
