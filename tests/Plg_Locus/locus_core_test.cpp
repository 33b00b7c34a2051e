// The locus core without Qt: points of synthetic faults on every plane against values worked by
// hand, the compensation factors, plane forcing, the input checks, the relay figures and the
// plane picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "ElemConf/core/RelayCatalog.h"
#include "common/LangText.h"
#include "Plg_Locus/core/LocusCore.h"
#include "Plg_Locus/core/LocusFigures.h"
#include "Plg_Locus/core/LocusView.h"
#include "tests/Plg_Locus/LocusRecord.h"

namespace {

using namespace locus;

constexpr double kD = 3.14159265358979 / 180.0;

class Locus : public ::testing::Test {
protected:
    locustest::Record r;
    LocusPoints pts;

    LocusRange Range() {
        return MakeLocusRange(r.k(), testrec::kFs, testrec::kN, r.st().CommonLength);
    }
    // Computes the range for registration reg and returns the range.
    LocusRange Compute(int reg = 0) {
        const LocusRange range = Range();
        const LocusInputs in = GatherLocusInputs(r.Host());
        const LocusEnv env = MakeLocusEnv(r.Host(), reg, r.k());
        ComputeLocusPoints(range, in, r.k(), env, pts);
        return range;
    }
    // Sets a parameter of slot s (registration 0) by its name.
    void Param(int slot, const char* name, double v) {
        RelayElementRecord& rec = r.st().Relay[slot];
        const int i = elemconf::ParameterIndex(*elemconf::FindRelayType(rec.type), name);
        ASSERT_GE(i, 0) << name;
        double vals[elemconf::kRelayParamCount];
        std::memcpy(vals, rec.value, sizeof vals);
        vals[i] = v;
        std::memcpy(rec.value, vals, sizeof vals);
    }
    void PhaseToEarthFault() {
        r.Wave(0, 50.0, 0.0);   // Va sagged to 50 V
        r.Wave(4, 10.0, 70.0);  // Ia 10 A lagging by 70 degrees
        r.Wave(7, 6.0, 70.0);   // residual current 6 A in phase with Ia
        r.Wave(1, 100.0, 120.0);
        r.Wave(2, 100.0, 240.0);
    }
    void PhaseToPhaseFault() {
        r.Wave(0, 60.0, 0.0);
        r.Wave(1, 60.0, 120.0);
        r.Wave(4, 10.0, 45.0);
        r.Wave(5, 10.0, 225.0);  // Ib = -Ia
        r.FillComputed();
    }
};

struct PlaneCase {
    int plane;
    double A, B;  // hand-worked values; B < -1e8 means "time of the sample"
};

constexpr double kTime = -1e9;

void ExpectPoints(const LocusPoints& pts, const LocusRange& range, const LocusSettings& k,
                  const PlaneCase& c) {
    Placement s = PlaneScales(k, 0, 0);
    ASSERT_GT(range.Count(), 10);
    for (int32_t i = 0; i < range.Count(); i += 7) {
        const int32_t m = range.Index(i);
        const double b = c.B < -1e8 ? m / testrec::kFs : c.B;
        EXPECT_NEAR(pts.x[m], c.A * s.kh, 2e-3 * s.kh * std::max(1.0, std::abs(c.A)))
            << "plane " << c.plane << " sample " << m;
        EXPECT_NEAR(pts.y[m], -b * s.kv, 2e-3 * s.kv * std::max(1.0, std::abs(b)))
            << "plane " << c.plane << " sample " << m;
    }
}

TEST_F(Locus, PhaseToEarthFaultOnEveryPlane) {
    PhaseToEarthFault();
    const PlaneCase cases[] = {
        {kPlaneRX, 5 * std::cos(70 * kD), 5 * std::sin(70 * kD)},     // Va / Ia
        {kPlaneVI, 50.0, 10.0},                                       // |Va|, |Ia|
        {kPlaneDGR, 10 * std::cos(70 * kD), 10 * std::sin(70 * kD)},  // Ia in Va's frame
        {kPlaneXR, 5 * std::sin(70 * kD), 5 * std::cos(70 * kD)},     // X first
        {kPlaneII, 10 * std::cos(70 * kD), 10 * std::sin(70 * kD)},   // tip of Ia
        {kPlaneVV, 50.0, 0.0},                                        // tip of Va (reference)
        {kPlaneTI, 10.0, kTime},                                      // RMS of Ia, time
    };
    for (const PlaneCase& c : cases) {
        r.k().Kdisp = c.plane;
        r.k().ScaleV = 20.0;  // a scale of its own on the voltage axes
        ExpectPoints(pts, Compute(), r.k(), c);
    }
    // The impedance point carries the voltage and the compensated current magnitudes.
    r.k().Kdisp = kPlaneRX;
    const LocusRange range = Compute();
    EXPECT_NEAR(pts.c[range.first], 50.0, 0.05);
    EXPECT_NEAR(pts.d[range.first], 10.0, 0.01);
    EXPECT_NEAR(pts.mag[range.first], 5.0, 0.01);
    r.k().Kdisp = kPlaneII;
    Compute();
    EXPECT_EQ(pts.c[range.first], -1.0);
    EXPECT_EQ(pts.d[range.first], -1.0);
}

TEST_F(Locus, PhaseToPhaseFaultOnEveryPlane) {
    PhaseToPhaseFault();
    r.k().Kiseki_YouSou = 4;  // a-b
    const double vab = 60 * std::sqrt(3.0), z = vab / 20.0;
    const PlaneCase cases[] = {
        {kPlaneRX, z * std::cos(75 * kD), z * std::sin(75 * kD)},  // (Va - Vb) / (Ia - Ib)
        {kPlaneVI, vab, 20.0},
        {kPlaneDGR, 10 * std::cos(45 * kD), 10 * std::sin(45 * kD)},
        {kPlaneXR, z * std::sin(75 * kD), z * std::cos(75 * kD)},
        {kPlaneII, 20 * std::cos(45 * kD), 20 * std::sin(45 * kD)},  // tip of Ia - Ib
        {kPlaneVV, vab * std::cos(330 * kD), vab * std::sin(330 * kD)},
        {kPlaneTI, 20.0, kTime},
    };
    for (const PlaneCase& c : cases) {
        r.k().Kdisp = c.plane;
        ExpectPoints(pts, Compute(), r.k(), c);
    }
}

TEST_F(Locus, ZeroSequenceIsVoltageOverCurrentWithoutCompensation) {
    r.Wave(3, 30.0, 0.0);
    r.Wave(7, 6.0, 70.0);
    r.Relay(0, 0, 5, {});
    Param(0, "Kor", 150);
    Param(0, "Kol", 150);
    r.k().Kiseki_YouSou = 3;
    ExpectPoints(pts, Compute(), r.k(), {kPlaneRX, 5 * std::cos(70 * kD), 5 * std::sin(70 * kD)});
}

TEST_F(Locus, CompensatedPointEqualsTheImpedanceWindowsLoopImpedance) {
    PhaseToEarthFault();
    r.Relay(0, 0, 5, {});
    Param(0, "Kor", 150);  // earth-return factor 1.5: the residual current weighted by 0.5
    Param(0, "Kol", 150);
    double f[4];
    CompensationFactors(r.Host(), 0, kPlaneRX, f);
    EXPECT_EQ(f[0], 150.0);
    EXPECT_EQ(f[1], 150.0);
    const LocusRange range = Compute();
    // By hand: 50 V / (10 A + 0.5 x 6 A) at 70 degrees.
    const double z = 50.0 / 13.0;
    ExpectPoints(pts, range, r.k(), {kPlaneRX, z * std::cos(70 * kD), z * std::sin(70 * kD)});
    // The impedance window hands the percentages to the same kind straight.
    const int32_t m = range.first + 5;
    CalcRequest q;
    q.n = testrec::kN;
    q.reference = &r.st().Analog[0][m];
    q.inputs[0] = &r.st().Analog[0][m];
    q.inputs[1] = &r.st().Analog[4][m];
    q.inputs[2] = &r.st().Analog[7][m];
    q.scales[0] = 0.01 * kCalcSqrt2;
    q.scales[1] = q.scales[2] = 0.001 * kCalcSqrt2;
    q.corrections[4] = q.corrections[5] = 150;
    q.rectangular = 1;
    CalcImpedance(q);
    EXPECT_NEAR(pts.x[m], q.A * 2, 1e-9);
    EXPECT_NEAR(pts.y[m], -q.B * 2, 1e-9);

    // X-R plane, type 25 with K1 = 30 %: the residual current weighted by 0.3.
    r.Relay(0, 0, 25, {});
    Param(0, "K1", 30);
    r.k().Kdisp = kPlaneXR;
    CompensationFactors(r.Host(), 0, kPlaneXR, f);
    EXPECT_EQ(f[0], 90.0);
    const double z2 = 50.0 / 11.8;
    ExpectPoints(pts, Compute(), r.k(), {kPlaneXR, z2 * std::sin(70 * kD), z2 * std::cos(70 * kD)});
}

TEST_F(Locus, CompensationFactorsByRegistration) {
    double f[4];
    r.Relay(0, 0, 7, {});
    Param(0, "Kor", 10);
    Param(0, "Kol", 20);
    Param(0, "Kor'", 30);
    Param(0, "Kol'", 40);
    CompensationFactors(r.Host(), 0, kPlaneRX, f);
    EXPECT_EQ(std::vector<double>(f, f + 4), (std::vector<double>{10, 20, 30, 40}));
    CompensationFactors(r.Host(), 0, kPlaneXR, f);
    EXPECT_EQ(f[0], 0.0);
    // The last of types 5, 6, 10 and 19 wins.
    r.Relay(1, 0, 5, {});
    r.Relay(1, 1, 10, {});
    r.st().Relay[9].value[0] = 0;  // keep the record defined
    r.Relay(1, 2, 3, {});
    {
        RelayElementRecord& rec = r.st().Relay[9];
        const int i = elemconf::ParameterIndex(*elemconf::FindRelayType(10), "Kor");
        double v[elemconf::kRelayParamCount] = {};
        v[i] = 77;
        std::memcpy(rec.value, v, sizeof v);
    }
    CompensationFactors(r.Host(), 1, kPlaneRX, f);
    EXPECT_EQ(f[0], 77.0);
    CompensationFactors(r.Host(), 2, kPlaneRX, f);  // empty registration
    EXPECT_EQ(f[0], 0.0);
}

TEST_F(Locus, PointRoutinesOfRelayTypes) {
    PhaseToEarthFault();
    // Type 52 on the I-I plane: I0 against V0; without V0 every point is at the origin.
    r.Relay(0, 0, 52, {});
    r.k().Kdisp = kPlaneII;
    r.k().Kiseki_YouSou = 3;
    r.st().Disp.SouDat[0][kSouV0] = -1;
    LocusRange range = Compute();
    EXPECT_EQ(pts.x[range.first], 0.0);
    EXPECT_EQ(pts.y[range.first], 0.0);
    r.st().Disp.SouDat[0][kSouV0] = 3;
    r.Wave(3, 30.0, 10.0);
    range = Compute();
    EXPECT_NEAR(pts.x[range.first], 6 * std::cos(60 * kD) * 2, 0.02);  // I0 lags V0 by 60
    EXPECT_NEAR(pts.y[range.first], -6 * std::sin(60 * kD) * 2, 0.02);

    // Types 50, 54, 55 with a line-to-line phase: phase 0, kept.
    for (int t : {50, 54, 55}) {
        r.Relay(0, 0, t, {});
        r.k().Kiseki_YouSou = 4;
        Compute();
        EXPECT_EQ(r.k().Kiseki_YouSou, 0) << t;
    }

    // Type 41 on the X-R plane: Vb / (Ib - I'b) for phase 1, X first.
    r.Wave(1, 60.0, 0.0);
    r.Wave(5, 8.0, 60.0);
    r.Wave(locustest::kChIsa + 1, 3.0, 60.0);
    r.Relay(0, 0, 41, {});
    r.k().Kdisp = kPlaneXR;
    r.k().Kiseki_YouSou = 1;
    ExpectPoints(pts, Compute(), r.k(), {kPlaneXR, 12 * std::sin(60 * kD), 12 * std::cos(60 * kD)});
}

TEST_F(Locus, MissingMeasuredInputPutsTheRangeAtTheOriginWithNoValues) {
    PhaseToEarthFault();
    LocusRange range = Compute();
    EXPECT_NE(pts.x[range.first], 0.0);
    r.st().Disp.SouDat[0][kSouIa] = -1;  // Ia gone
    range = Compute();
    for (int32_t i = 0; i < range.Count(); ++i) {
        const int32_t m = range.Index(i);
        EXPECT_EQ(pts.x[m], 0.0);
        EXPECT_EQ(pts.y[m], 0.0);
        EXPECT_EQ(pts.mag[m], 0.0);
        EXPECT_EQ(pts.c[m], -1.0);
        EXPECT_EQ(pts.d[m], -1.0);
    }
    // A reference outside the analog channels: every point at the origin.
    r.st().Disp.SouDat[0][kSouIa] = 4;
    r.st().Disp.Kijun_ch = 20;
    range = Compute();
    EXPECT_EQ(pts.x[range.first], 0.0);
}

TEST_F(Locus, RangeStepsAndBounds) {
    r.k().StartTime = 20.0;
    r.k().EndTime = 40.0;
    r.k().Step = 1;
    LocusRange range = Range();
    EXPECT_DOUBLE_EQ(range.step, 12.8);
    const int32_t want[] = {0, 12, 25, 38, 51};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(range.Index(i) - range.first, want[i]);
    // Before the first cycle: raised to one cycle. Start = end: one point.
    r.k().StartTime = 1.0;
    r.k().EndTime = 1.0;
    range = Range();
    EXPECT_EQ(range.first, testrec::kN);
    EXPECT_EQ(range.Count(), 1);
    // An end beyond the record (a loaded file) stays inside the record and the arrays.
    r.k().StartTime = 20.0;
    r.k().EndTime = 1e9;
    range = Range();
    EXPECT_EQ(range.last, testrec::kLength - 1);
    r.k().StartTime = 1e9;
    EXPECT_TRUE(Range().empty());
    r.k().StartTime = std::nan("");
    EXPECT_TRUE(Range().empty());
    EXPECT_TRUE(MakeLocusRange(r.k(), 0.0, 64, 3200).empty());
}

TEST_F(Locus, ForcingByFirstElement) {
    struct Case {
        int type, phaseIn, planeIn, phase, plane;
    } cases[] = {
        {21, 1, 1, 4, 6}, {22, 5, 1, 0, 6}, {32, 2, 1, 2, 6}, {30, 2, 1, 4, 4}, {49, 6, 1, 6, 4},
        {41, 5, 1, 0, 4}, {45, 0, 1, 3, 2}, {50, 6, 1, 0, 5}, {51, 0, 1, 3, 6}, {52, 0, 1, 3, 5},
        {53, 0, 1, 3, 7}, {57, 5, 3, 5, 3}, {13, 2, 5, 2, 5}, {-1, 6, 7, 6, 7}, {-1, 9, 12, 0, 1},
    };
    for (const Case& c : cases) {
        LocusSettings k{};
        k.Kiseki_YouSou = c.phaseIn;
        k.Kdisp = c.planeIn;
        ForceLocusPlane(c.type, k);
        EXPECT_EQ(k.Kiseki_YouSou, c.phase) << c.type;
        EXPECT_EQ(k.Kdisp, c.plane) << c.type;
    }
}

TEST_F(Locus, InputChecksAndTheirMessages) {
    struct Case {
        int type, plane, phase;
        int missingSet, missingEntry;  // SouDat[set][entry] removed; -1 none
        int row;                       // 0: passes
        int phaseAfter;
    } cases[] = {
        {-1, 1, 0, 0, 4, 200, 0},  {-1, 4, 5, 0, 2, 200, 5}, {-1, 1, 3, 0, 3, 201, 3},
        {-1, 6, 0, 0, 0, 202, 0},  {-1, 6, 3, 0, 3, 203, 3}, {-1, 5, 1, 0, 5, 204, 1},
        {-1, 7, 3, 0, 7, 205, 3},  {-1, 6, 0, 0, 4, 0, 0},   {22, 6, 5, 0, 7, 206, 0},
        {39, 4, 0, 0, 9, 208, 4},  {41, 4, 5, 0, 3, 208, 0}, {45, 2, 0, 0, 7, 209, 3},
        {46, 4, 5, 0, 10, 208, 5}, {46, 4, 5, 0, 9, 0, 5},   {10, 1, 0, 0, 0, 0, 0},
        {23, 4, 1, 0, 0, 0, 4},    {25, 4, 5, 0, 0, 200, 0}, {64, 3, 2, 0, 6, 204, 2},
    };
    for (const Case& c : cases) {
        locustest::Record rec;
        if (c.missingSet >= 0) rec.st().Disp.SouDat[c.missingSet][c.missingEntry] = -1;
        LocusSettings& k = rec.k();
        k.Kdisp = c.plane;
        k.Kiseki_YouSou = c.phase;
        std::string text;
        const bool ok = CheckLocusInputs(GatherLocusInputs(rec.Host()), k, c.type, 1, text);
        EXPECT_EQ(ok, c.row == 0) << "type " << c.type << " phase " << c.phase;
        EXPECT_EQ(text, c.row ? GetLangText(1, c.row) : std::string()) << "type " << c.type;
        EXPECT_EQ(k.Kiseki_YouSou, c.phaseAfter) << "type " << c.type;
    }
    std::string text;
    CheckLocusInputs(LocusInputs{}, r.k(), -1, 1, text);
    EXPECT_EQ(text,
              "Cannot display. Some parameters might be lacked, such as phase voltage or current.");
}

// --- Relay figures ---------------------------------------------------------------------------

class Figures : public Locus {
protected:
    RelayFigures Build(int ox = 300, int oy = 200) {
        const LocusRange range = Range();
        const LocusInputs in = GatherLocusInputs(r.Host());
        const LocusEnv env = MakeLocusEnv(r.Host(), 0, r.k());
        return BuildRelayFigures(r.Host(), in, r.k(), 0, env, range, PlaneScales(r.k(), ox, oy));
    }
    pic::Picture Draw(const RelayFigures& f, int ox = 300, int oy = 200) {
        pic::Picture p;
        AppendRelayFigures(f, PlaneScales(r.k(), ox, oy), p);
        return p;
    }
};

TEST_F(Figures, MhoOnTheImpedancePlane) {
    r.Relay(0, 0, 13, {}, 2);
    Param(0, "ZF", 10);
    Param(0, "Theta1", 60);
    r.Relay(0, 1, 3, {});  // drawn alone: a following element is not drawn
    Param(1, "SM", 5);
    const RelayFigures f = Build();
    ASSERT_EQ(f.figures.size(), 1u);
    const pic::Picture p = Draw(f);
    ASSERT_EQ(p.size(), 1u);
    const pic::Primitive& e = p.items()[0];
    EXPECT_EQ(e.kind, pic::Kind::Ellipse);
    EXPECT_EQ(e.pen, elemconf::CreateRelayPen(2));
    // Centre 5∠60 ohm at 2 pixels per ohm: (300 + 5, 200 - 8.66), radius 10 pixels.
    EXPECT_NEAR((e.pts[0].x + e.pts[1].x) / 2, 305, 1.0);
    EXPECT_NEAR((e.pts[0].y + e.pts[1].y) / 2, 191.34, 1.0);
    EXPECT_NEAR(e.pts[1].x - e.pts[0].x, 20, 1.0);

    // Type 0 first, then 13: only type 0 is drawn. Type 0 with X3 = 0 beeps and draws nothing
    // while a following type 3 is drawn.
    r.Relay(0, 0, 0, {});
    Param(0, "X3", 0);
    r.Relay(0, 1, 13, {});
    Param(1, "ZF", 10);
    r.Relay(0, 2, 3, {});
    Param(2, "SM", 5);
    const RelayFigures g = Build();
    EXPECT_EQ(g.beeps, 1);
    ASSERT_EQ(g.figures.size(), 1u);
    EXPECT_EQ(g.figures[0].type, 3);
}

TEST_F(Figures, QuadrilateralOnTheXRPlane) {
    r.k().Kdisp = kPlaneXR;
    r.k().ScaleO = 5.0;  // 4 pixels per ohm
    r.Relay(0, 0, 40, {});
    Param(0, "Xf", 10);
    Param(0, "Xb", 5);
    Param(0, "R1", 4);
    Param(0, "R2", 2);
    Param(0, "R3", 3);
    Param(0, "R4", 6);
    const pic::Picture p = Draw(Build(0, 0), 0, 0);
    ASSERT_FALSE(p.empty());
    const pic::Primitive& q = p.items()[0];
    ASSERT_EQ(q.kind, pic::Kind::Polygon);
    // Corners (Xf / tan 75 - R4, Xf), (Xf / tan 75 + R1, Xf), (R1 - Xb / tan 75, -Xb),
    // (-Xb / tan 75 - R4, -Xb) in R-X orientation.
    const std::vector<pic::Point> want = {{-13, -40}, {26, -40}, {10, 20}, {-29, 20}};
    EXPECT_EQ(q.pts, want);
}

TEST_F(Figures, LensAndMeasuredFigures) {
    r.k().Kdisp = kPlaneXR;
    r.Relay(0, 0, 30, {});
    Param(0, "Zs", 20);
    Param(0, "Zs-sir", 2);
    RelayFigures f = Build(0, 0);
    ASSERT_EQ(f.figures.size(), 1u);
    const auto& prims = f.figures[0].figure.prims;
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].kind, elemconf::PrimKind::Arc);
    EXPECT_EQ(prims[1].kind, elemconf::PrimKind::Line);
    for (const auto& end : prims[1].pts)  // the chord ends lie on the circle
        EXPECT_NEAR(std::hypot(end.r - prims[0].centre.r, end.x - prims[0].centre.x),
                    prims[0].radius, 1e-9);

    // Type 37 with V = 30 and no current: a circle of radius 30 around the origin.
    r.k().Kdisp = kPlaneVV;
    r.Relay(0, 0, 37, {});
    Param(0, "V", 30);
    f = Build(0, 0);
    ASSERT_EQ(f.figures.size(), 1u);
    const auto& c = f.figures[0].figure.prims[0];
    EXPECT_NEAR(c.radius, 30, 1e-9);
    EXPECT_NEAR(std::hypot(c.centre.r, c.centre.x), 0, 1e-9);

    // Type 67 with DeltaR 20 at ScaleO 10: the blinder 40 pixels from the origin.
    r.k().Kdisp = kPlaneRX;
    r.Relay(0, 0, 67, {});
    Param(0, "DeltaR", 20);
    Param(0, "Theta", 30);
    const pic::Picture p = Draw(Build(0, 0), 0, 0);
    ASSERT_EQ(p.size(), 1u);
    const auto& l = p.items()[0];
    EXPECT_NEAR(std::hypot((l.pts[0].x + l.pts[1].x) / 2, (l.pts[0].y + l.pts[1].y) / 2), 40, 1.0);

    // Type 53 on the T-I plane: the curve starts at (0.1, Io / 0.01).
    r.k().Kdisp = kPlaneTI;
    r.Relay(0, 0, 53, {});
    Param(0, "Io", 0.5);
    f = Build(0, 0);
    ASSERT_EQ(f.figures.size(), 1u);
    EXPECT_NEAR(f.figures[0].figure.prims[0].pts[0].r, 0.1, 1e-12);
    EXPECT_NEAR(f.figures[0].figure.prims[0].pts[0].x, 50.0, 1e-9);

    // Type 39 from measured data, a balanced set: in the lead convention the circle M(Zs, 75°);
    // in the lag convention the angles are not turned and the circle has radius Zs, centred at
    // Zs∠15°.
    r.k().Kdisp = kPlaneXR;
    r.k().Kiseki_YouSou = 4;
    r.Wave(0, 60, 0);
    r.Wave(1, 60, 120);
    r.Wave(2, 60, 240);
    r.k().VectSample = 0;  // before the range: taken at the range start
    r.Relay(0, 0, 39, {});
    Param(0, "Zs", 10);
    r.st().Setting.IsouMode = 0;
    f = Build(0, 0);
    ASSERT_EQ(f.figures.size(), 1u);
    EXPECT_NEAR(f.figures[0].figure.prims[0].radius, 5, 1e-3);
    EXPECT_NEAR(f.figures[0].figure.prims[0].centre.r, 5 * std::cos(75 * kD), 2e-3);
    EXPECT_NEAR(f.figures[0].figure.prims[0].centre.x, 5 * std::sin(75 * kD), 2e-3);
    r.st().Setting.IsouMode = 1;
    f = Build(0, 0);
    ASSERT_EQ(f.figures.size(), 1u);
    EXPECT_NEAR(f.figures[0].figure.prims[0].radius, 10, 2e-3);
    EXPECT_NEAR(f.figures[0].figure.prims[0].centre.r, 10 * std::cos(15 * kD), 2e-3);
    EXPECT_NEAR(f.figures[0].figure.prims[0].centre.x, 10 * std::sin(15 * kD), 2e-3);
}

// --- The plane picture and the commands ------------------------------------------------------

TEST(LocusView, ClippingToTheDrawingSquare) {
    double ax = 0, ay = 0, bx = 10000, by = 0;
    ASSERT_TRUE(ClipSegment(ax, ay, bx, by));
    EXPECT_EQ(bx, 5000);
    ax = 6000, ay = 0, bx = 7000, by = 10;
    EXPECT_FALSE(ClipSegment(ax, ay, bx, by));
    ax = -10000, ay = -10000, bx = 10000, by = 10000;
    ASSERT_TRUE(ClipSegment(ax, ay, bx, by));
    EXPECT_EQ(ax, -5000);
    EXPECT_EQ(by, 5000);
}

TEST_F(Locus, PictureOfAPlane) {
    PhaseToEarthFault();
    r.k().ScaleO = 1.0;
    const LocusRange range = Compute();
    PaintInput in;
    in.width = 400;
    in.height = 300;
    in.k = &r.k();
    in.range = range;
    in.points = &pts;
    in.fs = testrec::kFs;
    pic::Picture p = BuildLocusPicture(in);
    // White first, the grid circles, the axes with their labels, the red locus.
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.items()[0].kind, pic::Kind::Rect);
    size_t circles = 0, solidCircles = 0, locus = 0;
    std::vector<std::string> labels;
    for (const pic::Primitive& e : p.items()) {
        if (e.kind == pic::Kind::Ellipse) {
            ++circles;
            if (e.pen.style == pic::PenStyle::Solid) ++solidCircles;
        }
        if (e.kind == pic::Kind::Polyline && e.pen.colour == kLocusColour) {
            ++locus;
            // Every point at 20 R, -20 X from the origin (200, 150).
            for (const pic::Point& q : e.pts) {
                EXPECT_NEAR(q.x, 200 + 20 * 5 * std::cos(70 * kD), 1.5);
                EXPECT_NEAR(q.y, 150 - 20 * 5 * std::sin(70 * kD), 1.5);
            }
        }
        if (e.kind == pic::Kind::Text) labels.push_back(e.text);
    }
    EXPECT_EQ(locus, 1u);
    EXPECT_EQ(circles, 12u);  // radii 20 .. 240 (the farthest corner lies at 250)
    EXPECT_EQ(solidCircles, 1u);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "5.0"), labels.end());  // x = 100
    EXPECT_NE(std::find(labels.begin(), labels.end(), "-5.0"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "0.0"), labels.end());

    // Time marks: the first point only when |y| > 50 pixels; here y = -94.
    r.k().TTime = 1;
    p = BuildLocusPicture(in);
    size_t marks = 0;
    for (const pic::Primitive& e : p.items())
        if (e.kind == pic::Kind::Text && e.opaque) ++marks;
    EXPECT_EQ(marks, static_cast<size_t>(range.Count()));
    r.k().ScaleO = 10.0;  // y = -9.4 pixels: the points are not marked
    Compute();
    p = BuildLocusPicture(in);
    marks = 0;
    for (const pic::Primitive& e : p.items())
        if (e.kind == pic::Kind::Text && e.opaque) ++marks;
    EXPECT_EQ(marks, 0u);

    in.fs = 0;  // no record: white only
    EXPECT_EQ(BuildLocusPicture(in).size(), 1u);
}

TEST(LocusView, ScaleCommandsAndTheZoomRectangle) {
    LocusSettings k{};
    k.Kdisp = kPlaneRX;
    ViewState v;
    k.ScaleO = 600000;
    v.panX = 10;
    ShortenScales(k, v);
    EXPECT_EQ(k.ScaleO, 600000);
    EXPECT_EQ(v.panX, 10);
    k.ScaleO = 0.1;
    ExpandScales(k, v);
    EXPECT_DOUBLE_EQ(k.ScaleO, 0.1);
    EXPECT_EQ(v.panX, 20);
    k.ScaleO = 10;
    v = ViewState{};
    v.x1 = 100, v.y1 = 100, v.x2 = 150, v.y2 = 125;
    ZoomToRectangle(k, v, 500, 500);
    EXPECT_DOUBLE_EQ(k.ScaleO, 1.0);
    // The rectangle's centre (125, 112.5) comes to the window's centre.
    EXPECT_EQ(v.panX, static_cast<int>((250 - 125) / 0.1));
    EXPECT_EQ(v.panY, static_cast<int>((250 - 112.5) / 0.1));
    // A rectangle without height on a plane of two scales is ignored.
    k.Kdisp = kPlaneVI;
    k.ScaleV = k.ScaleI = 10;
    v = ViewState{};
    v.x1 = 100, v.y1 = 100, v.x2 = 150, v.y2 = 100;
    ZoomToRectangle(k, v, 500, 500);
    EXPECT_EQ(k.ScaleV, 10);
    EXPECT_EQ(v.panX, 0);
    DefaultScales(k, v);
    EXPECT_EQ(k.ScaleI, 10);
    EXPECT_EQ(LocusCaption(1, 4), "Locus (X-R plane)");
    EXPECT_EQ(LocusCaption(1, 9), "Locus");
}

TEST(LocusView, SettingsChecksInOrder) {
    LocusForm f;
    f.StartTime = 10;
    f.EndTime = 900;
    EXPECT_EQ(CheckLocusForm(f, 1, 3200, 64, 3200), "Enter time from 20.0 msec for start time");
    f.StartTime = 30;
    f.EndTime = 1200;
    EXPECT_EQ(CheckLocusForm(f, 1, 3200, 64, 3200), "Enter time by 1000.0 msec for end time");
    f.StartTime = 500;
    f.EndTime = 400;
    EXPECT_EQ(CheckLocusForm(f, 1, 3200, 64, 3200),
              "Enter a later number of time for end time \nthan start time for calculation range");
    f.StartTime = 100;
    f.ScaleV = 0.01;
    EXPECT_EQ(CheckLocusForm(f, 1, 3200, 64, 3200),
              "Enter a number of 0.100000 - 999999.000000 for voltage");
    f.ScaleV = 10;
    f.ScaleT = 1e7;
    EXPECT_EQ(CheckLocusForm(f, 1, 3200, 64, 3200),
              "Enter a number of 0.100000 - 999999.000000 for time");
    f.ScaleT = 10;
    EXPECT_EQ(CheckLocusForm(f, 1, 3200, 64, 3200), "");
}

TEST(LocusView, OpeningDefaults) {
    LocusSettings k{};
    k.StartTime = 5;
    OpenLocusSettings(k, 3200, 64, 3200, 320, 99999);
    EXPECT_EQ(k.StartTime, 100.0);
    EXPECT_EQ(k.EndTime, 1000.0);  // limited to the record
    EXPECT_EQ(k.Kdisp, 1);
    EXPECT_EQ(k.Keisan, 1);
    EXPECT_EQ(k.TStep, 20.0);
    k.KdispValid = 1;
    k.EndTime = 300;
    OpenLocusSettings(k, 0, 64, 3200, 640, 960);  // no record: the times stay
    EXPECT_EQ(k.StartTime, 100.0);
    EXPECT_EQ(k.EndTime, 300.0);
}

TEST_F(Locus, VectorFieldsAndAngles) {
    EXPECT_NEAR(LocusPointAngle(0, -10), 90.0, 1e-9);  // up (y negated)
    EXPECT_NEAR(LocusPointAngle(-10, 0), 180.0, 1e-3);
    EXPECT_NEAR(LocusPointAngle(10, 0), 0.0, 1e-3);
    EXPECT_NEAR(LocusPointAngle(10, -10), 45.0, 1e-9);
    PhaseToEarthFault();
    r.k().Step = 2;
    r.k().Kdisp = kPlaneII;
    Compute();
    VectorFields f = RefreshVector(r.k(), pts, testrec::kFs, testrec::kN, testrec::kLength);
    EXPECT_EQ(r.k().VectPos, 0);
    EXPECT_EQ(r.k().VectSample, 64);
    EXPECT_EQ(f.spinMax, 2);  // 20 .. 40 msec in half cycles
    EXPECT_EQ(f.voltage, "-------------");
    EXPECT_EQ(f.current, "-------------");
    EXPECT_EQ(f.position, "   20.0");
    f = MoveVector(r.k(), pts, testrec::kFs, testrec::kN, testrec::kLength, 1);
    EXPECT_EQ(r.k().VectSample, 96);
    EXPECT_EQ(f.position, "   30.0");
    r.k().Kdisp = kPlaneRX;
    Compute();
    f = MoveVector(r.k(), pts, testrec::kFs, testrec::kN, testrec::kLength, 1);
    EXPECT_EQ(f.voltage, "   50.00");
    EXPECT_EQ(f.current, "   10.00");
    EXPECT_TRUE(MoveVector(r.k(), pts, 0.0, 64, 3200, 0).angle.empty());
}

}  // namespace

namespace {

TEST_F(Locus, HostReadsOfComputedChannelsAndRelaysStayInBounds) {
    r.FillComputed();
    const plugin::HostView host = r.Host();
    EXPECT_NE(host.ComputedChannel(7), nullptr);
    EXPECT_EQ(host.ComputedChannel(8), nullptr);
    EXPECT_EQ(host.ComputedChannel(-1), nullptr);
    EXPECT_NE(host.ComputedSpan(0, 63, 64), nullptr);
    EXPECT_EQ(host.ComputedSpan(0, 62, 64), nullptr);  // would start before the buffer
    EXPECT_EQ(host.ComputedSpan(0, testrec::kLength, 1), nullptr);
    EXPECT_EQ(host.ComputedSpan(0, 100, 0), nullptr);
    EXPECT_EQ(host.ComputedSpan(9, 100, 1), nullptr);
    r.st().CommonLength = kMaxSamples + 100;  // a bogus length never reaches past the buffer
    EXPECT_EQ(host.ComputedSpan(0, kMaxSamples, 1), nullptr);
    EXPECT_NE(host.ComputedSpan(0, kMaxSamples - 1, 1), nullptr);
    r.k().EndTime = 1e9;
    EXPECT_EQ(MakeLocusRange(r.k(), host.Fs(), host.N(), host.CommonLength()).last,
              kMaxSamples - 1);
    EXPECT_EQ(host.Relay(3, 7), &r.st().Relay[31]);
    EXPECT_EQ(host.Relay(4, 0), nullptr);
    EXPECT_EQ(host.Relay(0, 8), nullptr);
    EXPECT_EQ(FirstRelayType(host, 5), -1);
    EXPECT_EQ(host.LocusParams(), &r.st().k_para);
}

TEST_F(Locus, ChannelWindowsOfTheirOwnLength) {
    PhaseToEarthFault();
    r.k().Kdisp = kPlaneTI;
    // A channel without a cycle length, or without a sampling frequency, gives no value.
    r.st().Channels[4].Cyc = 0;
    LocusRange range = Compute();
    EXPECT_EQ(pts.x[range.first], 0.0);
    EXPECT_EQ(pts.y[range.first], 0.0);
    r.st().Channels[4].Cyc = testrec::kN;
    r.st().Channels[4].Sample = 0;
    range = Compute();
    EXPECT_EQ(pts.y[range.first], 0.0);
    // A cycle longer than the samples before the point: no value rather than a read before the
    // buffer.
    r.st().Channels[4].Sample = 3200;
    r.st().Channels[4].Cyc = 200;
    r.k().EndTime = 100.0;
    range = Compute();
    EXPECT_EQ(pts.x[range.first], 0.0);
    EXPECT_GT(pts.x[range.last], 0.0);
}

TEST(LocusView, PlanesOfTwoScalesDrawAGridOfLines) {
    LocusSettings k{};
    k.Kdisp = kPlaneVI;
    k.ScaleV = k.ScaleI = 10;
    PaintInput in;
    in.width = 200;
    in.height = 100;
    in.k = &k;
    in.fs = 3200;
    const pic::Picture p = BuildLocusPicture(in);
    size_t lines = 0, ellipses = 0;
    for (const pic::Primitive& e : p.items()) {
        if (e.kind == pic::Kind::Line && e.pen.colour == kGridColour) ++lines;
        if (e.kind == pic::Kind::Ellipse) ++ellipses;
    }
    EXPECT_EQ(ellipses, 0u);
    EXPECT_EQ(lines, 10u + 4u);  // x = -100 .. 100 and y = -40 .. 40 without the axes
    in.view.grid = false;
    const pic::Picture bare = BuildLocusPicture(in);
    for (const pic::Primitive& e : bare.items()) EXPECT_NE(e.pen.colour, kGridColour);
}

}  // namespace

namespace {

TEST_F(Locus, FundamentalOrTrueRmsAndTheMilliUnit) {
    PhaseToEarthFault();
    // Ia with a third harmonic of 5 A: the fundamental's RMS is 10 A, the true RMS sqrt(125).
    for (int n = 0; n < testrec::kLength; ++n)
        r.st().Analog[4][n] = static_cast<int16_t>(
            r.st().Analog[4][n] + std::lround(5000 * std::sin(3 * 2 * 3.14159265358979 * n / 64)));
    const double trueRms = std::sqrt(125.0);
    struct Case {
        int plane, keisan;
        double current;
    } cases[] = {
        {kPlaneVI, 1, 10.0},
        {kPlaneVI, 0, trueRms},  // the request's magnitudes
        {kPlaneTI, 1, trueRms},
        {kPlaneTI, 0, trueRms},  // the current-time routine: true RMS
    };
    for (const Case& c : cases) {
        r.k().Kdisp = c.plane;
        r.k().Keisan = c.keisan;
        const LocusRange range = Compute();
        const double shown = c.plane == kPlaneVI ? -pts.y[range.first] / 2 : pts.x[range.first] / 2;
        EXPECT_NEAR(shown, c.current, 0.01) << c.plane << " " << c.keisan;
    }
    // Unit code 65 counts in thousandths here.
    r.st().Channels[4].Unit = 65;
    r.k().Kdisp = kPlaneTI;
    const LocusRange range = Compute();
    EXPECT_NEAR(pts.x[range.first] / 2, trueRms * 0.001, 1e-5);
}

}  // namespace

namespace {

// Points of a whole run against each point computed on its own: the run carries its Fourier sums
// from window to window, the per-point computation sums every window afresh.
class LocusRun : public Locus {
protected:
    // A fault at sample `fault`: healthy three-phase waves before it, then sagging voltages,
    // currents with a decaying offset, a third harmonic and noise, on every channel the locus
    // reads; written over `length` samples.
    void FaultRecord(int32_t length, int32_t fault) {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> noise(-60, 60);
        const double w = 2.0 * 3.14159265358979 / testrec::kN;
        struct Wave {
            int channel;
            double before, after, lag, faultLag, offset;
        } waves[] = {
            {0, 9000, 4000, 0, 5, 0},        {1, 9000, 8000, 120, 125, 0},
            {2, 9000, 8500, 240, 238, 0},    {3, 40, 2500, 30, 200, 0},
            {4, 2000, 18000, 20, 75, 9000},  {5, 2000, 6000, 140, 190, -3000},
            {6, 2000, 2500, 260, 262, 0},    {7, 60, 12000, 45, 80, 6000},
            {8, 1500, 5000, 25, 70, 0},      {9, 1500, 1800, 145, 150, 0},
            {10, 1500, 1700, 265, 268, 0},   {11, 30, 4000, 60, 85, 0},
        };
        r.st().CommonLength = length;
        for (const Wave& v : waves) {
            int16_t* s = r.st().Analog[v.channel];
            for (int32_t n = 0; n < length; ++n) {
                const bool after = n >= fault;
                const double amp = after ? v.after : v.before;
                const double lag = (after ? v.faultLag : v.lag) * kD;
                double x = amp * std::sin(w * n - lag) + 0.1 * amp * std::sin(3 * w * n);
                if (after) x += v.offset * std::exp(-(n - fault) / 90.0);
                s[n] = static_cast<int16_t>(std::clamp<long>(std::lround(x) + noise(rng),
                                                             -32768, 32767));
            }
        }
        for (int c = 0; c < 12; ++c) r.st().Channels[c].Length = length;
        r.FillComputed(length);
    }

    // Every point of the range as the run computed it against the point computed on its own, each
    // value within 1e-9 of the largest quantity of that point (its magnitude, C or D), so that a
    // value near zero is held to the size of what the point measures rather than to itself.
    void ExpectRunEqualsPerPoint(int reg, const char* what) {
        const LocusRange range = Range();
        ASSERT_FALSE(range.empty()) << what;
        const LocusInputs in = GatherLocusInputs(r.Host());
        LocusSettings run = r.k();
        const LocusEnv env = MakeLocusEnv(r.Host(), reg, run);
        ComputeLocusPoints(range, in, run, env, pts);
        LocusSettings single = r.k();
        const AxisScales s = PlaneAxisScales(single);
        int32_t worst = -1;
        double worstRatio = 0.0;
        int32_t placed = 0;  // points off the origin: the case measures something
        for (int32_t i = 0; i < range.Count(); ++i) {
            const int32_t m = range.Index(i);
            if (pts.x[m] != 0.0 || pts.y[m] != 0.0) ++placed;
            CalcRequest q;
            FillLocusRequest(q, in, single, m, env);
            ComputeLocusPoint(q, in, single, m, env);
            const double size =
                std::max({std::hypot(q.A, q.B), std::abs(q.C), std::abs(q.D), 1e-300});
            const double errors[] = {
                std::abs(pts.x[m] * s.across / 20.0 - q.A),
                std::abs(-pts.y[m] * s.up / 20.0 - q.B),
                std::abs(pts.mag[m] - std::hypot(q.A, q.B)),
                std::abs(pts.c[m] - q.C),
                std::abs(pts.d[m] - q.D),
            };
            for (double e : errors) {
                const double ratio = e / size;
                if (!(ratio <= worstRatio)) {  // also catches a value that is not a number
                    worstRatio = std::isnan(ratio) ? 1e300 : ratio;
                    worst = m;
                }
            }
        }
        EXPECT_LE(worstRatio, 1e-9) << what << ": worst at sample " << worst;
        EXPECT_GT(placed, range.Count() / 2) << what;
        EXPECT_EQ(run.Kiseki_YouSou, single.Kiseki_YouSou) << what;
    }
};

TEST_F(LocusRun, EveryPointOfARunEqualsThePointComputedOnItsOwn) {
    struct Case {
        const char* what;
        int plane, phase, relayType, keisan, step;
        double startMs, endMs;  // an end past the record runs to its last sample
    } cases[] = {
        {"R-X phase a, from the first possible sample to the last", kPlaneRX, 0, -1, 1, 0, 0, 1e9},
        {"R-X phase b, true RMS, fifth-cycle steps", kPlaneRX, 1, -1, 0, 1, 3.3, 1e9},
        {"R-X phase c, half-cycle steps", kPlaneRX, 2, -1, 1, 2, 0, 1e9},
        {"R-X zero sequence", kPlaneRX, 3, -1, 1, 0, 10, 900},
        {"R-X a-b", kPlaneRX, 4, -1, 1, 0, 0, 1e9},
        {"R-X b-c, true RMS", kPlaneRX, 5, -1, 0, 1, 7.7, 1e9},
        {"R-X c-a", kPlaneRX, 6, -1, 1, 0, 480, 520},
        {"R-X compensated by the registration", kPlaneRX, 0, 5, 1, 0, 0, 1e9},
        {"V-I phase a", kPlaneVI, 0, -1, 1, 0, 0, 1e9},
        {"V-I a-b, true RMS", kPlaneVI, 4, -1, 0, 1, 0, 1e9},
        {"DGR phase a", kPlaneDGR, 0, -1, 1, 0, 0, 1e9},
        {"DGR zero sequence, fifth-cycle steps", kPlaneDGR, 3, -1, 1, 1, 0, 1e9},
        {"X-R zero sequence", kPlaneXR, 3, -1, 1, 0, 0, 1e9},
        {"X-R c-a, half-cycle steps", kPlaneXR, 6, -1, 1, 2, 0, 1e9},
        {"X-R compensated by K1", kPlaneXR, 4, 25, 1, 0, 0, 1e9},
        {"X-R sub-current line loop", kPlaneXR, 5, 46, 1, 0, 0, 1e9},
        {"X-R sub-current phase loop", kPlaneXR, 1, 41, 1, 1, 0, 1e9},
        {"X-R sub-current line loop, type 39", kPlaneXR, 4, 39, 1, 0, 0, 1e9},
        {"I-I phase b", kPlaneII, 1, -1, 1, 0, 0, 1e9},
        {"I-I b-c", kPlaneII, 5, -1, 1, 1, 0, 1e9},
        {"I-I phase bounded by the registration", kPlaneII, 4, 50, 1, 0, 0, 1e9},
        {"I-I residual current against V0", kPlaneII, 3, 52, 1, 0, 0, 1e9},
        {"V-V phase c", kPlaneVV, 2, -1, 1, 0, 0, 1e9},
        {"V-V c-a", kPlaneVV, 6, -1, 1, 2, 0, 1e9},
        {"V-V line voltage routine", kPlaneVV, 4, 21, 1, 0, 0, 1e9},
        {"V-V phase voltage routine", kPlaneVV, 0, 22, 1, 1, 0, 1e9},
        {"V-V residual voltage from the phases", kPlaneVV, 3, 51, 1, 0, 0, 1e9},
        {"V-V zero-sequence voltage", kPlaneVV, 3, 56, 1, 0, 0, 1e9},
        {"T-I phase a", kPlaneTI, 0, -1, 1, 0, 0, 1e9},
        {"T-I residual current", kPlaneTI, 3, 53, 1, 1, 0, 1e9},
    };
    FaultRecord(testrec::kLength, 1500);
    // Merged channels: Ib and I'a start later on the common axis than the others, so that the
    // run reads their windows 37 and 11 samples further on in their buffers than the others'.
    // Their buffers hold more than this short record, so every window still fits; the whole
    // full-size record below is where channels run out before the record ends.
    r.st().StartIndex[5] = 37;
    r.st().StartIndex[8] = 11;
    auto runAll = [&](const char* suffix) {
        for (const Case& c : cases) {
            r.Relay(0, 0, c.relayType, {});
            if (c.relayType == 5) {
                Param(0, "Kor", 150);
                Param(0, "Kol", 120);
            } else if (c.relayType == 25) {
                Param(0, "K1", 30);
            }
            r.k().Kdisp = c.plane;
            r.k().Kiseki_YouSou = c.phase;
            r.k().Keisan = c.keisan;
            r.k().Step = c.step;
            r.k().StartTime = c.startMs;
            r.k().EndTime = c.endMs;
            ExpectRunEqualsPerPoint(0, (std::string(c.what) + suffix).c_str());
        }
    };
    runAll("");
    // Angle corrections on the reference, the measured channels and a sub-current: each turns
    // its channel's phasors the same way at every point of a run.
    const struct {
        int channel;
        double deg;
    } corrections[] = {{0, 4.5}, {1, -3}, {4, 12}, {5, -7.25}, {7, 30}, {8, 2}, {11, -15}};
    for (const auto& c : corrections)
        StoreF64(reinterpret_cast<char*>(&r.st().Channels[c.channel]) +
                     offsetof(OscChannelRecord, Hosei),
                 c.deg);
    runAll(", with angle corrections");
}

TEST_F(LocusRun, AWholeFullSizeRecordRunsToBothEnds) {
    // Every sample of the largest record on the impedance and current-time planes, the reference
    // and a current shifted so that their windows reach the very end of their buffers; the
    // residual current shifted by less, so that the last points lose the phase current first and
    // then the residual current too.
    FaultRecord(kMaxSamples, 70000);
    r.st().StartIndex[4] = 25;
    r.st().StartIndex[7] = 3;
    r.k().StartTime = 0;
    r.k().EndTime = 1e9;
    for (int plane : {kPlaneRX, kPlaneTI}) {
        r.k().Kdisp = plane;
        ExpectRunEqualsPerPoint(0, plane == kPlaneRX ? "R-X" : "T-I");
    }
}

}  // namespace
