/*
 * Tests the symmetrical-component, three-phase power and sequence-impedance routines on synthetic
 * three-phase waves. The Sequence fixture builds each request from sine waves it keeps alive in
 * `waves`, and returns pointers into them as the inputs. Voltages use slots 0–2 and currents use
 * slots 3–5. Outputs are prefilled with a sentinel, so each test can check which slots a routine
 * writes and which it leaves alone.
 */
#include "calc/Calc.h"
#include "tests/calc/Waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace calc_test;

namespace {

constexpr int32_t kN = 80;
constexpr double kVoltScale = 0.01;
constexpr double kAmpScale = 0.002;
// Written into every output slot before a call; a slot still equal to it afterwards was not
// written.
constexpr double kSentinel = 777.0;
const double kR2 = std::sqrt(2.0);

double Rad(double deg) { return deg * std::numbers::pi / 180.0; }

// Phase waves of 30000 counts (voltages) and 10000 counts (currents) at chosen lags.
class Sequence : public testing::Test {
protected:
    // Peak counts over √2 times the scale: 30000 / 1.41421 × 0.01 ≈ 212.13 for voltage, and 10000
    // / 1.41421 × 0.002 ≈ 14.142 for current.
    double vRms = 30000 / kR2 * kVoltScale;
    double iRms = 10000 / kR2 * kAmpScale;

    // Each call appends a new wave and hands out a pointer into it, so the pointer is valid only
    // while `waves` keeps that element.
    const int16_t* Wave(double amplitude, double lagDeg) {
        waves.push_back(Sine(kN, 2 * kN, amplitude, lagDeg));
        return Last(waves.back());
    }

    // Voltages at lags va, vb, vc; currents at the same lags plus currentLag.
    SeqCalcRequest Request(double va, double vb, double vc, double currentLag = 0) {
        SeqCalcRequest r;
        r.reference = Wave(30000, 0);
        r.n = kN;
        r.inputs[0] = Wave(30000, va);
        r.inputs[1] = Wave(30000, vb);
        r.inputs[2] = Wave(30000, vc);
        r.inputs[3] = Wave(10000, va + currentLag);
        r.inputs[4] = Wave(10000, vb + currentLag);
        r.inputs[5] = Wave(10000, vc + currentLag);
        for (int i = 0; i < 6; ++i) {
            // Slots 0–2 are voltages and take kVoltScale; slots 3–5 are currents and take
            // kAmpScale.
            r.scales[i] = i < 3 ? kVoltScale : kAmpScale;
            r.magnitudes[i] = r.angles[i] = kSentinel;
        }
        r.computeVoltages = 1;
        r.computeCurrents = 1;
        return r;
    }

    std::vector<std::vector<int16_t>> waves;
    // Each Request pushes seven waves; the reserve leaves room for those and a few extra per test.
    void SetUp() override { waves.reserve(32); }
};

}  // namespace

TEST_F(Sequence, BalancedSwappedAndZeroSequenceSets) {
    struct Case {
        const char* what;
        double va, vb, vc;
        int sequence;  // 0 positive, 1 negative, 2 zero: the one result that carries the set
    };
    const Case cases[] = {
        {"positive", 0, 120, 240, 0},
        {"positive at 40", 40, 160, 280, 0},
        {"negative (b and c swapped)", 0, 240, 120, 1},
        {"negative at 300", 300, 180, 60, 1},
        {"zero (three in phase)", 0, 0, 0, 2},
        {"zero at 200", 200, 200, 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Currents lag their voltages by 30 degrees, so the current angle checked below is va +
        // 30.
        SeqCalcRequest r = Request(c.va, c.vb, c.vc, 30);
        CalcSymmetricalComponents(r);
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(s);
            if (s == c.sequence) {
                EXPECT_NEAR(r.magnitudes[s], vRms, vRms * 1e-4);
                EXPECT_NEAR(r.magnitudes[3 + s], iRms, iRms * 1e-4);
                // Angles are measured against the reference wave at lag 0, so the carrying
                // sequence's angle equals phase a's lag.
                EXPECT_LT(FromZero(r.angles[s] - c.va), 1e-3) << r.angles[s];
                EXPECT_LT(FromZero(r.angles[3 + s] - c.va - 30), 1e-3) << r.angles[3 + s];
            } else {
                EXPECT_LT(r.magnitudes[s], vRms * 1e-4);
                EXPECT_LT(r.magnitudes[3 + s], iRms * 1e-4);
            }
            // Reported angles stay within [0, 360) even for near-zero sequences.
            EXPECT_GE(r.angles[s], 0.0);
            EXPECT_LT(r.angles[s], 360.0);
        }
    }
}

TEST_F(Sequence, GroupsSwitchedOffGiveTheSmallestValueAt180) {
    SeqCalcRequest r = Request(0, 120, 240);
    // With one group off, only that group's outputs get the fixed 1e-5 magnitude and 180-degree
    // angle.
    r.computeCurrents = 0;
    // Whatever the current inputs hold is not read, not even a null pointer.
    r.inputs[4] = nullptr;
    CalcSymmetricalComponents(r);
    EXPECT_NEAR(r.magnitudes[0], vRms, vRms * 1e-4);
    for (int s = 3; s < 6; ++s) {
        EXPECT_DOUBLE_EQ(r.magnitudes[s], 1e-5);
        EXPECT_DOUBLE_EQ(r.angles[s], 180.0);
    }
    r.computeVoltages = 0;
    r.computeCurrents = 1;
    // Restores a valid pointer, because the current group is now read.
    r.inputs[4] = r.inputs[3];
    CalcSymmetricalComponents(r);
    for (int s = 0; s < 3; ++s) {
        EXPECT_DOUBLE_EQ(r.magnitudes[s], 1e-5);
        EXPECT_DOUBLE_EQ(r.angles[s], 180.0);
    }
}

TEST_F(Sequence, NullInputInAUsedGroupCountsAsZero) {
    // Without Vc: V1 = (Va + a Vb) / 3 = 2/3 V, V2 = V0 = 1/3 V.
    SeqCalcRequest r = Request(0, 120, 240);
    r.inputs[2] = nullptr;
    CalcSymmetricalComponents(r);
    EXPECT_NEAR(r.magnitudes[0], 2 * vRms / 3, vRms * 1e-4);
    EXPECT_NEAR(r.magnitudes[1], vRms / 3, vRms * 1e-4);
    EXPECT_NEAR(r.magnitudes[2], vRms / 3, vRms * 1e-4);
    // Dropping a voltage input leaves the current sequences untouched.
    EXPECT_NEAR(r.magnitudes[3], iRms, iRms * 1e-4);
}

TEST_F(Sequence, MagnitudesAreTrueRmsWithTheFundamentalPhase) {
    // A balanced fundamental with the same third harmonic in every phase.
    SeqCalcRequest r = Request(0, 120, 240);
    const double lags[3] = {0, 120, 240};
    for (int i = 0; i < 3; ++i) {
        waves.push_back(MakeWave(kN, 2 * kN, {{24000, 1, lags[i]}, {8000, 3, 0}}));
        r.inputs[i] = Last(waves.back());
    }
    CalcSymmetricalComponents(r);
    // True RMS of the fundamental plus the third harmonic: √(24000² + 8000²) ≈ 25298, and 25298 /
    // √2 × 0.01 ≈ 178.89.
    const double trueRms = std::sqrt(24000.0 * 24000 + 8000.0 * 8000) / kR2 * kVoltScale;
    EXPECT_NEAR(r.magnitudes[0], trueRms, trueRms * 1e-4);
    EXPECT_LT(FromZero(r.angles[0]), 1e-3);
    EXPECT_LT(r.magnitudes[1], trueRms * 1e-4);
    EXPECT_LT(r.magnitudes[2], trueRms * 1e-4);
}

TEST_F(Sequence, CorrectionsAddToTheLags) {
    SeqCalcRequest r = Request(0, 120, 240);
    for (int i = 0; i < 3; ++i) r.corrections[i] = 20;
    r.referenceCorrection = 5;
    CalcSymmetricalComponents(r);
    // Traced: lag 0 plus the input correction of 20, minus the reference correction of 5, gives
    // 15.
    EXPECT_NEAR(r.angles[0], 15.0, 1e-3);
    EXPECT_NEAR(r.magnitudes[0], vRms, vRms * 1e-4);
}

TEST_F(Sequence, PositiveSequencePower) {
    struct Case {
        double currentLag;
    };
    // 3 × 212.13 × 14.142 ≈ 9000, so at a 90-degree lag P is about 0 and Q is about 9000.
    const double vi = 3 * vRms * iRms;
    for (double lag : {0.0, 30.0, 90.0, -90.0, 180.0}) {
        SCOPED_TRACE(lag);
        SeqCalcRequest r = Request(0, 120, 240, lag);
        CalcThreePhasePower(r);
        EXPECT_NEAR(r.magnitudes[0], vi * std::cos(Rad(lag)), vi * 1e-4);
        EXPECT_NEAR(r.magnitudes[1], vi * std::sin(Rad(lag)), vi * 1e-4);  // Q > 0 lagging
        // The power routine writes only magnitudes 0 and 1, as P and Q, and no angles.
        for (int i = 2; i < 6; ++i) EXPECT_EQ(r.magnitudes[i], kSentinel);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.angles[i], kSentinel);
    }
}

TEST_F(Sequence, PowerReadsNoFlagsAndCountsANullInputAsZero) {
    SeqCalcRequest r = Request(0, 120, 240);
    r.computeVoltages = 0;
    r.computeCurrents = 0;
    CalcThreePhasePower(r);
    EXPECT_NEAR(r.magnitudes[0], 3 * vRms * iRms, 3 * vRms * iRms * 1e-4);
    // Without Ic, I1 is 2/3 of the phase current.
    r.inputs[5] = nullptr;
    CalcThreePhasePower(r);
    // I1 drops to 2/3 of the phase current but stays in phase, so P is 3 × V × (2/3 I) = 2VI,
    // about 6000, and Q stays near 0.
    EXPECT_NEAR(r.magnitudes[0], 2 * vRms * iRms, 3 * vRms * iRms * 1e-4);
    EXPECT_NEAR(r.magnitudes[1], 0.0, 3 * vRms * iRms * 1e-4);
}

TEST_F(Sequence, NegativeSequenceImpedance) {
    // A negative-sequence set with currents lagging by 30 degrees.
    const SeqCalcRequest s = Request(0, 240, 120, 30);
    CalcRequest r;
    r.reference = s.reference;
    r.n = kN;
    for (int i = 0; i < 6; ++i) {
        r.inputs[i] = s.inputs[i];
        r.scales[i] = s.scales[i];
    }
    r.C = r.D = kSentinel;
    CalcSequenceImpedance(r);
    // 212.13 / 14.142 = 15 ohms, with the 30-degree current lag as the impedance angle.
    const double z = vRms / iRms;
    EXPECT_NEAR(r.A, z, z * 1e-4);
    EXPECT_NEAR(r.B, 30.0, 1e-3);
    r.rectangular = 1;
    CalcSequenceImpedance(r);
    // Rectangular form: 15 cos 30 ≈ 12.99 and 15 sin 30 = 7.5.
    EXPECT_NEAR(r.A, z * std::cos(Rad(30)), z * 1e-4);
    EXPECT_NEAR(r.B, z * std::sin(Rad(30)), z * 1e-4);
    // C and D are never written in either form.
    EXPECT_EQ(r.C, kSentinel);
    EXPECT_EQ(r.D, kSentinel);

    for (int missing = 0; missing < 6; ++missing) {
        SCOPED_TRACE(missing);
        CalcRequest q = r;
        // Removing any one of the six inputs gives exact zeros for A and B.
        q.inputs[missing] = nullptr;
        q.A = q.B = kSentinel;
        CalcSequenceImpedance(q);
        EXPECT_EQ(q.A, 0.0);
        EXPECT_EQ(q.B, 0.0);
    }
}
