/*
 * These tests run CalcByKind and CalcRatioByKind on CalcRequest values. A fixture builds a
 * two-cycle, 64-sample-per-cycle reference voltage of 30000 counts, plus current windows that lag
 * it by chosen angles. Every request refers to its windows by their last sample. The fixture also
 * fills every output field with a sentinel, so each test can tell which of A to D and which
 * per-input magnitude and angle slots a kind writes and which it leaves alone. Expected values
 * come from the scales: a voltage count is worth 0.01 and a current count 0.002.
 */
#include "calc/Calc.h"
#include "tests/calc/Waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace calc_test;

namespace {

constexpr int32_t kN = 64;
constexpr double kVoltScale = 0.01;
constexpr double kAmpScale = 0.002;
// Any output still equal to 777 after a call was left untouched by that call.
constexpr double kSentinel = 777.0;
const double kR2 = std::sqrt(2.0);
const double kR3 = std::sqrt(3.0);

double Rad(double deg) { return deg * std::numbers::pi / 180.0; }

// A voltage of 30000 counts as reference, and currents that lag it by chosen angles.
class Requests : public testing::Test {
protected:
    std::vector<int16_t> volt = Sine(kN, 2 * kN, 30000, 0);
    // vRms is 30000 / √2 × 0.01 ≈ 212.13 and iRms is 10000 / √2 × 0.002 ≈ 14.142, so an impedance
    // of these two has magnitude 15.
    double vRms = 30000 / kR2 * kVoltScale;
    double iRms = 10000 / kR2 * kAmpScale;

    // Each call keeps a new two-cycle window in waves and returns a pointer to its last sample,
    // the form in which requests take their inputs.
    const int16_t* Current(double lagDeg, double amplitude = 10000) {
        waves.push_back(Sine(kN, 2 * kN, amplitude, lagDeg));
        return Last(waves.back());
    }

    // Slot 0 takes the voltage scale and every other slot the current scale. All results start at
    // the sentinel.
    CalcRequest Request(uint8_t kind) {
        CalcRequest r;
        r.reference = Last(volt);
        r.n = kN;
        r.kind = kind;
        for (double& s : r.scales) s = kAmpScale;
        r.scales[0] = kVoltScale;
        for (int i = 0; i < 4; ++i) r.inputMagnitudes[i] = r.inputAngles[i] = kSentinel;
        r.A = r.B = r.C = r.D = kSentinel;
        return r;
    }

    std::vector<std::vector<int16_t>> waves;  // keeps the windows alive; reserve avoids moves
    void SetUp() override { waves.reserve(16); }
};

}  // namespace

TEST_F(Requests, PhaseToEarthImpedanceOfALoadAtSeveralAngles) {
    struct Case {
        double lag;
        double expectedAngle;
    };
    // A lag of -45 is expected back as 315, because the angle is reported in the range 0 to 360.
    const Case cases[] = {{0, 0}, {30, 30}, {90, 90}, {-45, 315}, {150, 150}};
    const double z = vRms / iRms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lag);
        CalcRequest r = Request(kCalcKindImpedance);
        r.inputs[0] = Last(volt);
        r.inputs[1] = Current(c.lag);
        CalcByKind(r);
        EXPECT_NEAR(r.A, z, z * 1e-4);
        // FromZero compares angles modulo 360, so an answer of 359.9995 still matches 0.
        EXPECT_LT(FromZero(r.B - c.expectedAngle), 1e-3) << r.B;
        EXPECT_NEAR(r.C, vRms, vRms * 1e-4);
        EXPECT_NEAR(r.D, iRms, iRms * 1e-4);

        // The same request is run again, and its earlier results are overwritten with resistance
        // and reactance.
        r.rectangular = 1;
        CalcByKind(r);
        EXPECT_NEAR(r.A, z * std::cos(Rad(c.lag)), z * 1e-4);  // R
        EXPECT_NEAR(r.B, z * std::sin(Rad(c.lag)), z * 1e-4);  // X > 0 for a lagging current
    }
}

TEST_F(Requests, ImpedanceFillsTheSlotsOfPresentInputsOnly) {
    CalcRequest r = Request(kCalcKindImpedance);
    r.inputs[0] = Last(volt);
    r.inputs[1] = Current(30);
    CalcByKind(r);
    // The angle here is exactly 0, because input 0 is the reference window itself.
    EXPECT_EQ(r.inputAngles[0], 0.0);  // the reference itself
    EXPECT_NEAR(r.inputAngles[1], 30.0, 1e-3);
    EXPECT_NEAR(r.inputMagnitudes[0], vRms, vRms * 1e-4);
    EXPECT_NEAR(r.inputMagnitudes[1], iRms, iRms * 1e-4);
    EXPECT_EQ(r.inputMagnitudes[2], kSentinel);
    EXPECT_EQ(r.inputAngles[2], kSentinel);
    EXPECT_EQ(r.inputMagnitudes[3], kSentinel);
    EXPECT_EQ(r.inputAngles[3], kSentinel);

    // The slots hold exactly what the primitives give, corrections included.
    CalcRequest q = Request(kCalcKindImpedanceLineToLine);
    for (int i = 0; i < 4; ++i) q.inputs[i] = Current(10.0 * i + 5);
    q.referenceCorrection = 12;
    for (int i = 0; i < 4; ++i) q.corrections[i] = 3.0 * i;
    q.trueRms = 1;
    CalcByKind(q);
    for (int i = 0; i < 4; ++i) {
        // Exact equality requires CalcByKind to call these primitives with the same reference
        // correction (12) and per-input corrections (0, 3, 6 and 9).
        EXPECT_EQ(q.inputAngles[i], CalcPhaseAngle(q.reference, q.inputs[i], kN, 12, 3.0 * i));
        EXPECT_EQ(q.inputMagnitudes[i], CalcRms(q.inputs[i], kN, q.scales[i]));
    }
}

TEST_F(Requests, ImpedanceWithoutCurrentsIsBoundedNotInfinite) {
    for (uint8_t rect : {0, 1}) {
        CalcRequest r = Request(kCalcKindImpedance);
        r.inputs[0] = Last(volt);
        r.rectangular = rect;
        CalcByKind(r);
        // With no current, D is 0, and A and B stay finite. In rectangular form both equal C ×
        // 1e6; in polar form the magnitude is √2 times that, at 45 degrees.
        EXPECT_EQ(r.D, 0.0);
        const double m0 = r.C;
        if (rect) {
            EXPECT_DOUBLE_EQ(r.A, m0 * 1e6);
            EXPECT_DOUBLE_EQ(r.B, m0 * 1e6);
        } else {
            EXPECT_DOUBLE_EQ(r.A, m0 * 1e6 * kR2);
            EXPECT_NEAR(r.B, 45.0, 1e-9);
        }
        for (int i = 1; i < 4; ++i) EXPECT_EQ(r.inputMagnitudes[i], kSentinel);
    }
}

TEST_F(Requests, ResidualCompensationWeightsRealAndImaginaryParts) {
    // Loop current 10000 counts at 30 degrees, residual current 6000 counts at 60 degrees.
    // Entries 4 and 5 hold 90 (30 %, stored times 3) and 150 (50 %): factors 0.3 and 0.5.
    CalcRequest r = Request(kCalcKindImpedance);
    r.inputs[0] = Last(volt);
    r.inputs[1] = Current(30);
    r.inputs[2] = Current(60, 6000);
    r.corrections[4] = 90;
    r.corrections[5] = 150;
    r.rectangular = 1;
    CalcByKind(r);
    // i2 = 6000 / √2 × 0.002 ≈ 8.485. That gives sr ≈ 12.247 + 0.3 × 4.243 ≈ 13.520 and si ≈ 7.071
    // + 0.5 × 7.348 ≈ 10.745. Then den ≈ 298.25, D ≈ 17.27, A ≈ 9.616 and B ≈ 7.643.
    const double i2 = 6000 / kR2 * kAmpScale;
    const double sr = iRms * std::cos(Rad(30)) + 0.3 * i2 * std::cos(Rad(60));
    const double si = iRms * std::sin(Rad(30)) + 0.5 * i2 * std::sin(Rad(60));
    const double den = sr * sr + si * si;
    EXPECT_NEAR(r.A, vRms * sr / den, 1e-3);
    EXPECT_NEAR(r.B, vRms * si / den, 1e-3);
    EXPECT_NEAR(r.D, std::sqrt(den), 1e-5);
    EXPECT_NEAR(r.inputAngles[2], 60.0, 1e-3);

    // The same request with the third input's factors.
    CalcRequest q = Request(kCalcKindImpedance);
    q.inputs[0] = Last(volt);
    q.inputs[1] = r.inputs[1];
    q.inputs[3] = r.inputs[2];
    q.corrections[6] = 90;
    q.corrections[7] = 150;
    q.rectangular = 1;
    CalcByKind(q);
    EXPECT_NEAR(q.A, r.A, 1e-9);
    EXPECT_NEAR(q.B, r.B, 1e-9);
    EXPECT_EQ(q.inputMagnitudes[2], kSentinel);
}

TEST_F(Requests, MagnitudeRuleTrueRmsOrFundamental) {
    // The window is a 20000-count fundamental plus a 6000-count third harmonic.
    const auto distorted = MakeWave(kN, 2 * kN, {{20000, 1, 0}, {6000, 3, 0}});
    CalcRequest r = Request(kCalcKindMagnitudePair);
    r.inputs[0] = Last(volt);
    r.inputs[1] = Last(distorted);
    r.corrections[1] = 75;  // a correction never enters a magnitude
    CalcByKind(r);
    // The fundamental RMS is 28.284. The true RMS is √(20000² + 6000²) / √2 × 0.002 ≈ 29.53.
    const double fundamental = 20000 / kR2 * kAmpScale;
    const double total = std::sqrt(20000.0 * 20000 + 6000.0 * 6000) / kR2 * kAmpScale;
    EXPECT_NEAR(r.A, vRms, vRms * 1e-4);
    // For this kind C and D repeat A and B exactly, and the per-input slots are never written.
    EXPECT_EQ(r.A, r.C);
    EXPECT_NEAR(r.B, fundamental, 1e-3);
    EXPECT_EQ(r.B, r.D);
    r.trueRms = 1;
    CalcByKind(r);
    EXPECT_NEAR(r.B, total, 1e-3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.inputMagnitudes[i], kSentinel);
        EXPECT_EQ(r.inputAngles[i], kSentinel);
    }
}

// Only the first input's angle matters, not its 15000-count amplitude. The second input, at 50
// against 20, is 30 degrees off, giving A ≈ 12.247 and B ≈ 7.071. C and D are set to -1.
TEST_F(Requests, ProjectionOntoTheFirstInput) {
    CalcRequest r = Request(kCalcKindPhasorDifference);
    r.inputs[0] = Current(20, 15000);
    r.inputs[1] = Current(50);
    CalcByKind(r);
    EXPECT_NEAR(r.A, iRms * std::cos(Rad(30)), iRms * 1e-4);
    EXPECT_NEAR(r.B, iRms * std::sin(Rad(30)), iRms * 1e-4);
    EXPECT_EQ(r.C, -1.0);
    EXPECT_EQ(r.D, -1.0);
    EXPECT_EQ(r.inputAngles[0], kSentinel);

    // With no inputs at all, the result is 0 for A and B and -1 for C and D.
    CalcRequest empty = Request(kCalcKindPhasorDifference);
    CalcByKind(empty);
    EXPECT_EQ(empty.A, 0.0);
    EXPECT_EQ(empty.B, 0.0);
    EXPECT_EQ(empty.C, -1.0);
    EXPECT_EQ(empty.D, -1.0);
}

// A swapped kind must give bitwise the same numbers as its plain kind, with only A and B
// exchanged.
TEST_F(Requests, SwappedKindsExchangeTheResults) {
    for (uint8_t rect : {0, 1}) {
        for (auto [plain, swapped] :
             {std::pair{kCalcKindImpedance, kCalcKindImpedanceSwapped},
              std::pair{kCalcKindImpedanceLineToLine, kCalcKindImpedanceLineToLineSwapped}}) {
            SCOPED_TRACE(testing::Message() << int(swapped) << " rect " << int(rect));
            CalcRequest a = Request(plain);
            a.inputs[0] = Last(volt);
            a.inputs[1] = Current(30);
            // Input 2 is given the voltage scale so that it acts as the second voltage.
            a.inputs[2] = Current(120, 30000);  // a second "voltage" for the line-to-line kinds
            a.inputs[3] = Current(150);
            a.scales[2] = kVoltScale;
            a.rectangular = rect;
            CalcRequest b = a;
            b.kind = swapped;
            CalcByKind(a);
            CalcByKind(b);
            EXPECT_EQ(b.A, a.B);
            EXPECT_EQ(b.B, a.A);
            EXPECT_EQ(b.C, a.C);
            EXPECT_EQ(b.D, a.D);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(b.inputMagnitudes[i], a.inputMagnitudes[i]);
        }
    }
}

TEST_F(Requests, LineToLineLoopBetweenTwoPhases) {
    // Va at 0, Vb lagging 120; Ia lagging 30, Ib lagging 150: (Vb - Va) / (Ib - Ia) is the phase
    // impedance, 30 degrees.
    CalcRequest r = Request(kCalcKindImpedanceLineToLine);
    r.inputs[0] = Last(volt);
    r.inputs[1] = Current(30);
    r.inputs[2] = Current(120, 30000);
    r.inputs[3] = Current(150);
    r.scales[2] = kVoltScale;
    CalcByKind(r);
    // The loop values are √3 × vRms ≈ 367.4 and √3 × iRms ≈ 24.49, and their ratio is 15.
    const double z = vRms / iRms;
    EXPECT_NEAR(r.A, z, z * 1e-4);
    EXPECT_NEAR(r.B, 30.0, 1e-3);
    EXPECT_NEAR(r.C, kR3 * vRms, vRms * 1e-4);
    EXPECT_NEAR(r.D, kR3 * iRms, iRms * 1e-4);
    EXPECT_NEAR(r.inputAngles[2], 120.0, 1e-3);
    EXPECT_NEAR(r.inputAngles[3], 150.0, 1e-3);

    r.rectangular = 1;
    CalcByKind(r);
    EXPECT_NEAR(r.A, z * std::cos(Rad(30)), z * 1e-4);
    EXPECT_NEAR(r.B, z * std::sin(Rad(30)), z * 1e-4);

    // The same set gives the line-to-line magnitudes as kind 17, without touching the slots.
    CalcRequest sums = Request(kCalcKindPhasorSums);
    for (int i = 0; i < 4; ++i) {
        sums.inputs[i] = r.inputs[i];
        sums.scales[i] = r.scales[i];
    }
    CalcByKind(sums);
    EXPECT_NEAR(sums.A, kR3 * vRms, vRms * 1e-4);
    EXPECT_EQ(sums.A, sums.C);
    EXPECT_NEAR(sums.B, kR3 * iRms, iRms * 1e-4);
    EXPECT_EQ(sums.B, sums.D);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sums.inputMagnitudes[i], kSentinel);
}

TEST_F(Requests, LineToLineWithoutCurrentsAndAbsentSlots) {
    CalcRequest r = Request(kCalcKindImpedanceLineToLine);
    r.inputs[0] = Last(volt);
    r.inputs[2] = Current(120, 30000);
    r.scales[2] = kVoltScale;
    r.rectangular = 1;
    CalcByKind(r);
    // With the voltages alone, D is 0 and the impedance grows large but stays finite. The absent
    // slots keep the sentinel.
    EXPECT_EQ(r.D, 0.0);
    // I becomes (1, 1) over a denominator of 1e-6.
    EXPECT_GT(std::fabs(r.A), 1e5);
    EXPECT_EQ(r.inputMagnitudes[1], kSentinel);
    EXPECT_EQ(r.inputAngles[3], kSentinel);
}

TEST_F(Requests, UnknownKindsGiveNoValue) {
    // Kinds outside the handled set give 0 for A and B and -1 for C and D, and leave every slot
    // untouched.
    for (int kind : {3, 5, 18, 21, 255}) {
        SCOPED_TRACE(kind);
        CalcRequest r = Request(static_cast<uint8_t>(kind));
        r.inputs[0] = Last(volt);
        r.inputs[1] = Current(30);
        CalcByKind(r);
        EXPECT_EQ(r.A, 0.0);
        EXPECT_EQ(r.B, 0.0);
        EXPECT_EQ(r.C, -1.0);
        EXPECT_EQ(r.D, -1.0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.inputMagnitudes[i], kSentinel);
    }
}

// --- Ratio forms ----------------------------------------------------------------------------

TEST_F(Requests, RatioPhaseOfVoltageToCompensatedCurrent) {
    CalcRequest r = Request(kCalcKindImpedance);
    r.inputs[0] = Last(volt);
    r.inputs[1] = Current(30);
    r.inputs[2] = Current(30, 4000);
    r.corrections[4] = 50;  // percent
    r.trueRms = 0;          // not read: the ratio kinds use true RMS
    CalcRatioByKind(r);
    // At 50 percent the residual adds half its RMS: i2 ≈ 5.657, so the divisor is 14.142 + 2.828 ≈
    // 16.971 and the ratio ≈ 12.5. The residual here is in phase with the loop current.
    const double i2 = 4000 / kR2 * kAmpScale;
    const double ratio = vRms / (iRms + 0.5 * i2);
    EXPECT_NEAR(r.A, ratio, ratio * 1e-4);
    EXPECT_NEAR(r.B, 30.0, 1e-3);
    // The ratio kinds write only A and B.
    EXPECT_EQ(r.C, kSentinel);
    EXPECT_EQ(r.inputMagnitudes[0], kSentinel);

    r.rectangular = 1;
    CalcRatioByKind(r);
    EXPECT_NEAR(r.A, ratio * std::cos(Rad(30)), ratio * 1e-4);
    EXPECT_NEAR(r.B, ratio * std::sin(Rad(30)), ratio * 1e-4);

    // A current leading the voltage gives a negative angle difference, folded by 360.
    CalcRequest lead = Request(kCalcKindImpedance);
    // The current's angle less the voltage's is 10 - 40 = -30, which is reported as 330.
    lead.inputs[0] = Current(40);
    lead.inputs[1] = Current(10);
    CalcRatioByKind(lead);
    EXPECT_NEAR(lead.B, 330.0, 1e-3);
}

TEST_F(Requests, RatioWithoutCurrentsHasNoValue) {
    CalcRequest r = Request(kCalcKindImpedance);
    r.inputs[0] = Last(volt);
    CalcRatioByKind(r);
    // A ratio with no current has no value, which is reported as -1.
    EXPECT_EQ(r.A, -1.0);
    EXPECT_EQ(r.B, 0.0);  // absent current: angle 0, less the reference's own 0
}

TEST_F(Requests, LineToLineRatioScalesHalvedDifferencesUp) {
    // 30000-count phase voltages: their difference (51962 counts) is stored halved.
    CalcRequest r = Request(kCalcKindImpedanceLineToLine);
    // The difference of the two 30000-count voltages, 51962 counts, is above 32767, so it is
    // stored halved and scaled back up. The ratio comes out to 15.
    r.inputs[0] = Last(volt);
    r.inputs[1] = Current(30);
    r.inputs[2] = Current(120, 30000);
    r.inputs[3] = Current(150);
    r.scales[2] = kVoltScale;
    CalcRatioByKind(r);
    const double ratio = vRms / iRms;  // the sqrt(3) of both differences cancels
    EXPECT_NEAR(r.A, ratio, ratio * 1e-4);
    // The current difference Ia - Ib lags the voltage difference Va - Vb by 30 degrees.
    EXPECT_NEAR(r.B, 30.0, 1e-3);
    EXPECT_EQ(r.C, kSentinel);
}

TEST(RatioLineToLine, LongWindowsAndAbsentPairs) {
    // Here one 2048-sample window is one cycle. Unit scales make the ratio 20000 / 5000 = 4.
    const int32_t n = 2048;  // longer than any fixed scratch would hold
    const auto va = Sine(n, n, 20000, 0);
    const auto vb = Sine(n, n, 20000, 120);
    const auto ia = Sine(n, n, 5000, 30);
    const auto ib = Sine(n, n, 5000, 150);
    CalcRequest r;
    r.reference = Last(va);
    r.n = n;
    r.kind = kCalcKindImpedanceLineToLine;
    r.inputs[0] = Last(va);
    r.inputs[1] = Last(ia);
    r.inputs[2] = Last(vb);
    r.inputs[3] = Last(ib);
    for (double& s : r.scales) s = 1.0;
    r.C = r.D = kSentinel;
    CalcRatioByKind(r);
    EXPECT_NEAR(r.A, 4.0, 1e-3);
    EXPECT_NEAR(r.B, 30.0, 1e-3);

    // Without the current pair the divisor is 0.
    r.inputs[3] = nullptr;
    CalcRatioByKind(r);
    // Without ib the current difference is 0 and A is -1. Without va, A is 0. C stays untouched in
    // both cases.
    EXPECT_EQ(r.A, -1.0);
    // Without the voltage pair the ratio is 0.
    r.inputs[3] = Last(ib);
    r.inputs[0] = nullptr;
    CalcRatioByKind(r);
    EXPECT_EQ(r.A, 0.0);
    EXPECT_EQ(r.C, kSentinel);
}

TEST(RatioByKind, OtherKindsClearAAndB) {
    CalcRequest r;
    r.kind = kCalcKindMagnitudePair;
    r.A = r.B = r.C = r.D = kSentinel;
    // A kind that is not a ratio kind only clears A and B, and leaves C and D as they were.
    CalcRatioByKind(r);
    EXPECT_EQ(r.A, 0.0);
    EXPECT_EQ(r.B, 0.0);
    EXPECT_EQ(r.C, kSentinel);
    EXPECT_EQ(r.D, kSentinel);
}
