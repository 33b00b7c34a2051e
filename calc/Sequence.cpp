// Symmetrical components, negative-sequence impedance and three-phase power.
#include "calc/Calc.h"
#include "calc/CalcInternal.h"

#include <cmath>

namespace {

// A phasor whose re lies along the reference and whose im counts lag as positive, so the turns in
// the sequence formulas below run opposite to the usual plane.
struct Component {
    double re = 0.0;
    double im = 0.0;
};

using calc_detail::MakeReferenceFrame;
using calc_detail::ReferenceFrame;

// Components of one input: the true RMS magnitude with the Fourier phase, im positive for a wave
// lagging the reference. A null input or a silent window gives (0, 0).
Component InputComponent(const ReferenceFrame& frame, const int16_t* input, int32_t n,
                         double correctionDeg, double scale) {
    Component c;
    if (!input) return c;
    const double m = CalcRms(input, n, scale);
    double p[2];
    CalcDftPhasor(input, n, correctionDeg, p);
    double x = 0.0;
    double y = 0.0;
    calc_detail::RotateToReference(frame, p, x, y);
    const double u = std::sqrt(x * x + y * y);
    // Rotated sums shorter than 1e-7 give no usable direction, so the input counts as zero instead
    // of dividing by a near-zero length.
    if (u < 1e-7) return c;
    // The unit direction takes re from y and im from x, so the component's length is the RMS
    // magnitude m whatever the scale of the Fourier sums.
    c.re = m * y / u;
    c.im = m * x / u;
    return c;
}

// Computes (a + b turned by -120 degrees + c turned by +120 degrees) / 3. For example, a = (1, 0),
// b = (-0.5, 0.866) and c = (-0.5, -0.866), a set lagging by 0, 120 and 240 degrees, give (1, 0).
Component PositiveSequence(const Component& a, const Component& b, const Component& c) {
    return {(2 * a.re - b.re + kCalcSqrt3 * b.im - c.re - kCalcSqrt3 * c.im) / 6,
            (2 * a.im - b.im - kCalcSqrt3 * b.re - c.im + kCalcSqrt3 * c.re) / 6};
}

// Uses the same sum with the turns reversed, so the balanced set above gives (0, 0).
Component NegativeSequence(const Component& a, const Component& b, const Component& c) {
    return {(2 * a.re - b.re - kCalcSqrt3 * b.im - c.re + kCalcSqrt3 * c.im) / 6,
            (2 * a.im - b.im + kCalcSqrt3 * b.re - c.im - kCalcSqrt3 * c.re) / 6};
}

Component ZeroSequence(const Component& a, const Component& b, const Component& c) {
    return {(a.re + b.re + c.re) / 3, (a.im + b.im + c.im) / 3};
}

// Magnitude and lag angle in [0, 360) of a sequence phasor; re is kept 1e-5 away from zero.
void Polar(Component c, double& magnitude, double& angleDeg) {
    // An exact zero re becomes -1e-5, so (0, 0) comes out as magnitude 1e-5 at 180 degrees,
    // because the magnitude is taken after the clamp.
    if (std::fabs(c.re) < 1e-5) c.re = c.re > 0 ? 1e-5 : -1e-5;
    double angle = std::atan(c.im / c.re);
    if (c.re < 0) angle += kCalcPi;
    if (angle < 0) angle += kCalcTwoPi;
    angleDeg = angle * 180.0 / kCalcPi;
    // Rounding can leave exactly 360 after the 2 pi wrap.
    if (angleDeg >= 360.0) angleDeg -= 360.0;
    magnitude = std::sqrt(c.re * c.re + c.im * c.im);
}

// Components of inputs first .. first + 2 of the request (zero when not in use).
void GroupComponents(const SeqCalcRequest& r, const ReferenceFrame& frame, int first, bool used,
                     Component out[3]) {
    for (int i = 0; i < 3; ++i) {
        out[i] = used ? InputComponent(frame, r.inputs[first + i], r.n, r.corrections[first + i],
                                       r.scales[first + i])
                      : Component{};
    }
}

}  // namespace

void CalcSymmetricalComponents(SeqCalcRequest& r) {
    // One reference frame serves both groups, so every angle is measured against the same
    // reference.
    const ReferenceFrame frame = MakeReferenceFrame(r.reference, r.n, r.referenceCorrection);
    for (int group = 0; group < 2; ++group) {
        // Group 0 is voltages from inputs 0..2 and group 1 is currents from inputs 3..5. Output
        // slot 3 * group + s holds positive (s = 0), negative (1) and zero (2) sequence.
        const bool used = group == 0 ? r.computeVoltages != 0 : r.computeCurrents != 0;
        Component x[3];
        GroupComponents(r, frame, 3 * group, used, x);
        const Component seq[3] = {PositiveSequence(x[0], x[1], x[2]),
                                  NegativeSequence(x[0], x[1], x[2]),
                                  ZeroSequence(x[0], x[1], x[2])};
        for (int s = 0; s < 3; ++s)
            Polar(seq[s], r.magnitudes[3 * group + s], r.angles[3 * group + s]);
    }
}

void CalcThreePhasePower(SeqCalcRequest& r) {
    const ReferenceFrame frame = MakeReferenceFrame(r.reference, r.n, r.referenceCorrection);
    Component v[3];
    Component i[3];
    GroupComponents(r, frame, 0, true, v);
    GroupComponents(r, frame, 3, true, i);
    const Component v1 = PositiveSequence(v[0], v[1], v[2]);
    const Component i1 = PositiveSequence(i[0], i[1], i[2]);
    // These are 3 times the real and imaginary parts of V1 times conj(I1), with the mirrored im
    // undone. Index 1 is positive when i1 lags v1: v1 = (1, 0) and i1 = (0.866, 0.5) give 1.5.
    r.magnitudes[0] = 3 * (v1.re * i1.re + v1.im * i1.im);
    r.magnitudes[1] = 3 * (v1.re * i1.im - v1.im * i1.re);
}

void CalcSequenceImpedance(CalcRequest& r) {
    // All six inputs must be present, otherwise A = B = 0.
    for (int i = 0; i < 6; ++i) {
        if (!r.inputs[i]) {
            r.A = 0.0;
            r.B = 0.0;
            return;
        }
    }
    SeqCalcRequest s;
    s.reference = r.reference;
    s.n = r.n;
    s.referenceCorrection = r.referenceCorrection;
    for (int i = 0; i < 6; ++i) {
        s.inputs[i] = r.inputs[i];
        s.corrections[i] = r.corrections[i];
        s.scales[i] = r.scales[i];
    }
    s.computeVoltages = 1;
    s.computeCurrents = 1;
    CalcSymmetricalComponents(s);

    // Slot 1 is the negative-sequence voltage and slot 4 the negative-sequence current.
    const double v2 = s.magnitudes[1];
    const double d = (s.angles[4] - s.angles[1]) * kCalcPi / 180.0;
    // The current is placed at its lag d behind V2, and then Z = v2 (ir, ii) / |I|^2. For example,
    // v2 = 10 with 2 lagging by 90 degrees gives R = 0 and X = 5.
    double ir = s.magnitudes[4] * std::cos(d);
    double ii = s.magnitudes[4] * std::sin(d);
    double den = ir * ir + ii * ii;
    // A near-zero current gives R = X = v2 * 1e6.
    if (den < 1e-6) {
        den = 1e-6;
        ir = 1.0;
        ii = 1.0;
    }
    calc_detail::ImpedanceOutput(v2 * ir / den, v2 * ii / den, r.rectangular != 0, r.A, r.B);
}
