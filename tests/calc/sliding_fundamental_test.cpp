// The sliding fundamental against the per-sample Fourier sums of every window it passes.
#include "calc/Calc.h"
#include "tests/calc/PerSampleReference.h"
#include "tests/calc/Waves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

using namespace calc_test;

namespace {

// A record of `length` samples: a full-scale fault current with noise and an offset, then a
// silent stretch (breaker open), then a small wave; the worst mix for sums carried along.
std::vector<int16_t> Awkward(int32_t n, int32_t length) {
    std::vector<int16_t> w = MakeWave(n, length, {{26000, 1, 40}, {3000, 3, 10}});
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-800, 800);
    for (int32_t i = 0; i < length; ++i) {
        int v = w[i] + noise(rng) + (i < length / 3 ? 3000 : 0);
        if (i >= length / 3 && i < length / 2) v = 0;
        if (i >= length / 2) v = (w[i] / 500) + (i % 7 == 0 ? 1 : 0);
        w[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
    w[static_cast<size_t>(length / 5)] = -32768;  // the extremes of the counts
    w[static_cast<size_t>(length / 5) + 1] = 32767;
    return w;
}

// The largest |sample| of the two cycles up to `last`: the windows since the sums were last taken
// afresh.
double Largest(const std::vector<int16_t>& w, int64_t last, int32_t n) {
    double big = 0;
    for (int64_t i = std::max<int64_t>(0, last - 2 * n + 1); i <= last; ++i)
        big = std::max(big, std::abs(static_cast<double>(w[static_cast<size_t>(i)])));
    return big;
}

struct Walk {
    const char* name;
    int32_t n;
    std::vector<int32_t> steps;  // repeated over the record; 0 stays, negative moves back
};

TEST(SlidingFundamental, EveryWindowMatchesItsPerSampleSums) {
    const Walk walks[] = {
        {"one sample at a time", 64, {1}},
        {"a shortest window", 1, {1}},
        {"two samples per cycle", 2, {1, 1, 3}},
        {"an odd length", 7, {1, 2, 3}},
        {"fifth-cycle steps", 64, {12, 13, 13, 12, 13}},
        {"staying and jumping", 80, {0, 1, 79, 80, 1, 200}},
        {"moving back", 64, {5, -3, 10, -64, 1}},
        {"a length beyond the tables", 5000, {1, 7, 333}},
    };
    for (const Walk& c : walks) {
        SCOPED_TRACE(c.name);
        const int32_t length = std::max<int32_t>(40 * c.n, 6000);
        const std::vector<int16_t> w = Awkward(c.n, length);
        CalcSlidingFundamental sliding;
        int64_t pos = c.n - 1;
        size_t step = 0;
        int checked = 0;
        while (pos < length) {
            const int16_t* last = w.data() + pos;
            const CalcWindowMeasures got = sliding.At(last, c.n);
            double want[2];
            calc_reference::DftPhasor(last, c.n, 0.0, want);
            int64_t squares = 0;
            for (int32_t j = 0; j < c.n; ++j) squares += int64_t{last[-j]} * last[-j];
            const double tol = 1e-12 * c.n * Largest(w, pos, c.n);
            ASSERT_EQ(got.squares, squares) << "window ending at " << pos;
            ASSERT_NEAR(got.re, want[0], tol) << "window ending at " << pos;
            ASSERT_NEAR(got.im, want[1], tol) << "window ending at " << pos;
            if (squares == 0) {
                ASSERT_EQ(got.re, 0.0) << "silent window ending at " << pos;
                ASSERT_EQ(got.im, 0.0) << "silent window ending at " << pos;
            }
            ++checked;
            pos = std::max<int64_t>(c.n - 1, pos + c.steps[step++ % c.steps.size()]);
            if (checked > 200000) break;
        }
        EXPECT_GT(checked, 50);
    }
}

TEST(SlidingFundamental, MeasuresGiveTheRoutinesOwnResults) {
    // One window's measures, summed afresh, reproduce the per-window routines bit for bit.
    const int32_t n = 64;
    const std::vector<int16_t> v = MakeWave(n, 3 * n, {{20000, 1, 30}, {4000, 5, 0}});
    const std::vector<int16_t> i = MakeWave(n, 3 * n, {{9000, 1, 100}});
    for (int32_t end : {n - 1, n + 17, 3 * n - 1}) {
        const CalcWindowMeasures mv = CalcMeasureWindow(v.data() + end, n);
        const CalcWindowMeasures mi = CalcMeasureWindow(i.data() + end, n);
        EXPECT_EQ(CalcRmsMeasured(mv, n, 0.01), CalcRms(v.data() + end, n, 0.01));
        for (double corr : {0.0, 30.0, -12.5}) {
            EXPECT_EQ(CalcPhaseAngleMeasured(mv, mi, false, 5.0, corr),
                      CalcPhaseAngle(v.data() + end, i.data() + end, n, 5.0, corr));
        }
        EXPECT_EQ(CalcPhaseAngleMeasured(mv, mv, true, 5.0, 0.0), 0.0);
    }
    EXPECT_EQ(CalcRmsMeasured(CalcWindowMeasures{}, 0, 1.0), -1.0);
    const CalcWindowMeasures none = CalcMeasureWindow(v.data(), 0);
    EXPECT_EQ(none.re, 0.0);
    EXPECT_EQ(none.squares, 0);
}

}  // namespace

namespace {

// The phasor form's A, B, C and D against the request's, each within 1e-9 of the largest of
// them; an impedance angle (the polar form's B, A when swapped) within 1e-9 of a turn.
void ExpectPhasorFormNear(const CalcRequest& want, const CalcRequest& got) {
    const bool impedance = want.kind == kCalcKindImpedance || want.kind == kCalcKindImpedanceSwapped ||
                           want.kind == kCalcKindImpedanceLineToLine ||
                           want.kind == kCalcKindImpedanceLineToLineSwapped;
    const bool swapped = want.kind == kCalcKindImpedanceSwapped ||
                         want.kind == kCalcKindImpedanceLineToLineSwapped;
    const int angle = impedance && !want.rectangular ? (swapped ? 0 : 1) : -1;
    const double w[4] = {want.A, want.B, want.C, want.D};
    const double g[4] = {got.A, got.B, got.C, got.D};
    double size = 1e-300;
    for (int i = 0; i < 4; ++i)
        if (i != angle) size = std::max(size, std::abs(w[i]));
    for (int i = 0; i < 4; ++i) {
        if (i == angle)
            EXPECT_LE(std::abs(std::remainder(w[i] - g[i], 360.0)), 360e-9) << "result " << i;
        else
            EXPECT_LE(std::abs(w[i] - g[i]), 1e-9 * size) << "result " << i;
    }
}

TEST(SlidingFundamental, DirectionIsTheCosineAndSineOfThePhaseAngle) {
    // Signals turned from the reference by a lag of either sign, down to the hair around in
    // phase where the angle folds from a tiny lag to 360 minus it; a silent signal and a silent
    // reference; with and without corrections.
    struct Case {
        const char* what;
        double refRe, refIm;
        double turnDeg;  // the signal is the reference turned by this
        double scale;    // and scaled by this
        double refCorr, sigCorr;
    } cases[] = {
        // Not exactly at a quarter turn: there the rotated sums lie on the axis within rounding,
        // and which side of it they fall decides the side the axis offset of 1e-5 puts them.
        {"about a quarter turn", 5000, 12000, 89.7, 0.5, 0, 0},
        {"half a turn", 5000, 12000, 180, 2, 0, 0},
        {"about three quarters, corrected", -7000, 300, 269.7, 1, 12.5, -40},
        {"in phase exactly", 5000, 12000, 0, 1, 0, 0},
        {"a tiny lag", 5000, 12000, 1e-9, 1, 0, 0},
        {"a tiny lead", 5000, 12000, -1e-9, 1, 0, 0},
        {"just inside the fold", 5000, 12000, 9e-7, 1, 0, 0},
        {"just outside the fold", 5000, 12000, 1.1e-6, 1, 0, 0},
        {"in phase after the corrections", 5000, 12000, 30, 1, 30, 0},
        {"a silent signal", 5000, 12000, 0, 0, 0, 0},
        {"a silent reference", 0, 0, 45, 1, 0, 0},
        {"a reference on the axis", 9000, 0, 60, 1, 0, 0},
    };
    const double rad = kCalcPi / 180.0;
    for (const Case& c : cases) {
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(testing::Message() << c.what << ", sign " << sign);
            const double t = sign * c.turnDeg * 3.14159265358979323846 / 180.0;
            CalcWindowMeasures ref, sig;
            ref.re = c.refRe;
            ref.im = c.refIm;
            sig.re = c.scale * (c.refRe * std::cos(t) - c.refIm * std::sin(t));
            sig.im = c.scale * (c.refIm * std::cos(t) + c.refRe * std::sin(t));
            const double angle = CalcPhaseAngleMeasured(ref, sig, false, c.refCorr, c.sigCorr);
            const CalcDirection d = CalcSignalDirection(
                CalcReferenceDirection(ref, CalcTurnOf(c.refCorr)), sig, CalcTurnOf(c.sigCorr));
            EXPECT_NEAR(d.c, std::cos(angle * rad), 1e-12) << "angle " << angle;
            EXPECT_NEAR(d.s, std::sin(angle * rad), 1e-12) << "angle " << angle;
        }
    }
}

namespace {

// The waves of a request's reference and four inputs over `length` samples.
struct KindWaves {
    std::vector<int16_t> w[5];
    KindWaves(int32_t n, int32_t length)
        : w{
              MakeWave(n, length, {{15000, 1, 0}}),                 // reference
              MakeWave(n, length, {{20000, 1, 20}, {3000, 3, 0}}),  // voltage
              MakeWave(n, length, {{9000, 1, 85}}),                 // current
              MakeWave(n, length, {{12000, 1, 140}}),               // second voltage
              MakeWave(n, length, {{4000, 1, 260}, {900, 2, 30}}),  // second current
          } {}
    const std::vector<int16_t>& operator[](int i) const { return w[i]; }
    const std::vector<int16_t>* begin() const { return w; }
    const std::vector<int16_t>* end() const { return w + 5; }
};

// Every kind, and one that is none.
constexpr uint8_t kinds[] = {kCalcKindImpedance,
                             kCalcKindMagnitudePair,
                             kCalcKindPhasorDifference,
                             kCalcKindImpedanceSwapped,
                             kCalcKindImpedanceLineToLine,
                             kCalcKindPhasorSums,
                             kCalcKindImpedanceLineToLineSwapped,
                             99};

}  // namespace

TEST(SlidingFundamental, EveryKindFromGivenMeasuresAsFromItsWindows) {
    const int32_t n = 64;
    const int32_t end = 2 * n + 9;
    const KindWaves w(n, 3 * n);
    struct Layout {
        const char* name;
        bool absentThird;   // input 3 absent
        bool referenceIn0;  // input 0 is the reference window itself
    } layouts[] = {{"all inputs", false, false},
                   {"an absent input", true, false},
                   {"the reference as input 0", false, true}};
    for (uint8_t kind : kinds)
        for (const Layout& l : layouts)
            for (uint8_t trueRms : {0, 1})
                for (uint8_t rectangular : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", " << l.name
                                                    << ", true RMS " << int(trueRms));
                    CalcRequest a{};
                    a.reference = w[0].data() + end;
                    for (int i = 0; i < 4; ++i) {
                        a.inputs[i] = w[i + 1].data() + end;
                        a.corrections[i] = 3.0 * i;
                        a.scales[i] = 0.01 * (i + 1);
                    }
                    if (l.referenceIn0) a.inputs[0] = a.reference;
                    if (l.absentThird) a.inputs[3] = nullptr;
                    a.corrections[4] = 150;
                    a.corrections[5] = 90;
                    a.corrections[6] = 30;
                    a.corrections[7] = 60;
                    a.n = n;
                    a.referenceCorrection = 7.0;
                    a.kind = kind;
                    a.trueRms = trueRms;
                    a.rectangular = rectangular;
                    CalcRequest b = a;
                    CalcRequest f = a;
                    CalcByKind(a);
                    const CalcWindowMeasures ref = CalcMeasureWindow(b.reference, n);
                    CalcWindowMeasures m[4];
                    const CalcWindowMeasures* given[4] = {};
                    for (int i = 0; i < 4; ++i) {
                        if (!b.inputs[i]) continue;
                        m[i] = CalcMeasureWindow(b.inputs[i], n);
                        given[i] = &m[i];
                    }
                    CalcByKindMeasured(b, ref, given);
                    // The phasor form from the same measures.
                    const CalcDirection frame =
                        CalcReferenceDirection(ref, CalcTurnOf(f.referenceCorrection));
                    CalcInputPhasor in[4];
                    for (int i = 0; i < 4; ++i) {
                        if (!f.inputs[i]) continue;
                        in[i].present = true;
                        in[i].magnitude = CalcInputMagnitude(m[i], n, f.scales[i], trueRms != 0);
                        if (f.inputs[i] != f.reference)
                            in[i].direction =
                                CalcSignalDirection(frame, m[i], CalcTurnOf(f.corrections[i]));
                    }
                    CalcByKindPhasors(f, in);
                    ExpectPhasorFormNear(a, f);
                    EXPECT_EQ(a.A, b.A);
                    EXPECT_EQ(a.B, b.B);
                    EXPECT_EQ(a.C, b.C);
                    EXPECT_EQ(a.D, b.D);
                    for (int i = 0; i < 4; ++i) {
                        EXPECT_EQ(a.inputMagnitudes[i], b.inputMagnitudes[i]) << i;
                        EXPECT_EQ(a.inputAngles[i], b.inputAngles[i]) << i;
                    }
                }
}

}  // namespace

namespace {

// The windows of channel c ending at offset[c] + j, j = 0 .. count - 1, of the awkward wave.
struct BlockOfChannels {
    int32_t n, count;
    std::vector<int32_t> offsets;
    std::vector<double> re, im;
    std::vector<int64_t> squares;
    std::vector<CalcWindowBlock> out;
    BlockOfChannels(const std::vector<int16_t>& w, int32_t n_, int32_t count_,
                    std::vector<int32_t> offsets_)
        : n(n_), count(count_), offsets(std::move(offsets_)) {
        const size_t k = offsets.size(), c = static_cast<size_t>(std::max(count, 1));
        re.assign(k * c, 7.0);
        im.assign(k * c, 7.0);
        squares.assign(k * c, 7);
        for (size_t i = 0; i < k; ++i)
            out.push_back(CalcWindowBlock{&re[i * c], &im[i * c], &squares[i * c]});
        std::vector<const int16_t*> last;
        for (int32_t o : offsets) last.push_back(w.data() + o);
        CalcSlideWindows(last.data(), static_cast<int32_t>(k), n, count, out.data());
    }
};

}  // namespace

TEST(SlidingFundamental, ABlockOfChannelsHoldsEachWindowsSlidingSumsInTheFirstWindowsPhase) {
    // Window j of a channel turned back by 2 pi j / n has bit for bit the measures the sliding
    // fundamental gives for it, whatever the channels' positions and however many go together.
    struct Case {
        const char* what;
        int32_t n, count;
        std::vector<int32_t> offsets;
    } cases[] = {
        {"one channel, a whole cycle", 64, 64, {63}},
        {"five channels at their own places (four, then one)", 64, 64,
         {63, 3990, 4030, 5990, 8000}},
        {"three channels, part of a cycle", 64, 17, {100, 900, 5997}},
        // The records of 12000 samples fall silent from sample 4000 to 5999.
        {"two channels into and out of the silent stretch", 80, 80, {4040, 5960}},
        {"an odd length", 7, 7, {6, 300, 2001}},
        {"a shortest window", 1, 1, {0, 5}},
        {"a count beyond the cycle is bounded to it", 16, 40, {15, 400}},
        {"a length beyond the tables", 5000, 9, {4999, 7000, 11000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> w = Awkward(c.n, 12000);
        const BlockOfChannels b(w, c.n, c.count, c.offsets);
        const int32_t count = std::min(c.count, c.n);
        for (size_t ch = 0; ch < c.offsets.size(); ++ch) {
            CalcSlidingFundamental sliding;
            for (int32_t j = 0; j < count; ++j) {
                const CalcWindowMeasures want = sliding.At(w.data() + c.offsets[ch] + j, c.n);
                const double theta = 2.0 * static_cast<double>(j) * kCalcPi / c.n;
                const double kc = std::cos(theta), ks = std::sin(theta);
                const CalcWindowBlock& o = b.out[ch];
                const double re = o.squares[j] == 0 ? o.re[j] : o.re[j] * kc + o.im[j] * ks;
                const double im = o.squares[j] == 0 ? o.im[j] : o.im[j] * kc - o.re[j] * ks;
                ASSERT_EQ(o.squares[j], want.squares) << "channel " << ch << ", window " << j;
                ASSERT_EQ(re, want.re) << "channel " << ch << ", window " << j;
                ASSERT_EQ(im, want.im) << "channel " << ch << ", window " << j;
            }
            // Nothing written past the block.
            if (c.count > count) EXPECT_EQ(b.squares[ch * c.count + count], 7);
        }
    }
}

TEST(SlidingFundamental, EveryKindOverABlockAsFromEachPointsOwnMeasures) {
    // The block's points against the phasor form of each point from its windows' own measures:
    // the phase the block's sums share drops out of every direction. Besides the measured waves,
    // a current whose direction is not the plain one of its sums: one folded from a tiny lag to
    // 360 minus it, one so nearly at a right angle to the reference that it is kept away from
    // the axis (small, so that the bound shows in its phasor; turned off the right angle by a
    // hair, so that rounding cannot decide the side of the axis it is kept to); and a current
    // whose windows fall silent.
    const int32_t n = 64;
    const int32_t length = 6 * n;
    using From = CalcBlockInput::From;
    struct Layout {
        const char* name;
        From from[4];
    } layouts[] = {
        {"all inputs", {From::Windows, From::Windows, From::Windows, From::Windows}},
        {"the reference as input 0", {From::Reference, From::Windows, From::Windows, From::Windows}},
        {"an absent input", {From::Windows, From::Windows, From::Windows, From::Absent}},
        {"a zero wave", {From::Windows, From::Windows, From::Zero, From::Windows}},
    };
    // A small wave of exactly one cycle repeated, and the same a quarter cycle later.
    std::vector<int16_t> small(length), quarter(length);
    const std::vector<int16_t> cycle = MakeWave(n, n, {{20, 1, 10}, {3, 2, 0}});
    for (int32_t i = 0; i < length; ++i) {
        small[i] = cycle[i % n];
        quarter[i] = cycle[(i + 3 * n / 4) % n];
    }
    const KindWaves measured(n, length);
    const int32_t start = 2 * n + 5;
    // A current that falls silent (the breaker opens): the windows of the block from its tenth on.
    std::vector<int16_t> opened = measured[2];
    std::fill(opened.begin() + (start - n + 10), opened.end(), int16_t{0});
    struct WaveSet {
        const char* name;
        std::vector<int16_t> w[5];  // the reference and inputs 0..3
        double corrections[5];
    } sets[] = {
        {"measured waves", {measured[0], measured[1], measured[2], measured[3], measured[4]},
         {7.0, 0.0, 3.0, -6.0, 9.0}},
        {"a current lagging the reference by a hair",
         {measured[0], measured[1], measured[0], measured[3], measured[4]},
         {7.0, 0.0, 7.0 + 5e-7, -6.0, 9.0}},
        {"a small current at a right angle to the reference",
         {small, measured[1], quarter, measured[3], measured[4]},
         {7.0, 0.0, 7.0 + 4e-7, -6.0, 9.0}},
        {"a current that falls silent", {measured[0], measured[1], opened, measured[3], measured[4]},
         {7.0, 0.0, 3.0, -6.0, 9.0}},
    };
    const std::vector<int16_t> zeros(n, 0);
    for (const WaveSet& set : sets) {
        std::vector<const int16_t*> last;
        for (const auto& v : set.w) last.push_back(v.data() + start);
        std::vector<double> re(5 * n), im(5 * n);
        std::vector<int64_t> sq(5 * n);
        CalcWindowBlock blocks[5];
        for (int c = 0; c < 5; ++c) blocks[c] = CalcWindowBlock{&re[c * n], &im[c * n], &sq[c * n]};
        CalcSlideWindows(last.data(), 5, n, n, blocks);
        const double* corrections = set.corrections;
        for (uint8_t kind : kinds)
            for (const Layout& l : layouts)
                for (uint8_t trueRms : {0, 1})
                    for (uint8_t rectangular : {0, 1}) {
                        SCOPED_TRACE(testing::Message()
                                     << set.name << ", kind " << int(kind) << ", " << l.name
                                     << ", true RMS " << int(trueRms) << ", rectangular "
                                     << int(rectangular));
                        CalcRequest form{};
                        form.kind = kind;
                        form.rectangular = rectangular;
                        form.corrections[4] = 150;
                        form.corrections[5] = 90;
                        form.corrections[6] = 30;
                        form.corrections[7] = 60;
                        CalcBlockInput in[4];
                        for (int i = 0; i < 4; ++i) {
                            in[i].from = l.from[i];
                            in[i].windows = &blocks[i + 1];
                            in[i].turn = CalcTurnOf(corrections[i + 1]);
                            const double scale = l.from[i] == From::Zero ? 0.0 : 0.01 * (i + 1);
                            in[i].magnitude = CalcInputMagnitudeRule(n, scale, trueRms != 0);
                        }
                        std::vector<double> a(n), b(n), c(n), d(n);
                        CalcByKindBlock(form, blocks[0], CalcTurnOf(corrections[0]), in, n,
                                        CalcBlockResults{a.data(), b.data(), c.data(), d.data()});
                        for (int32_t j = 0; j < n; j += 7) {
                            const CalcWindowMeasures ref = CalcMeasureWindow(last[0] + j, n);
                            const CalcDirection frame =
                                CalcReferenceDirection(ref, CalcTurnOf(corrections[0]));
                            CalcInputPhasor p[4];
                            for (int i = 0; i < 4; ++i) {
                                if (l.from[i] == From::Absent) continue;
                                const CalcWindowMeasures m =
                                    l.from[i] == From::Reference ? ref
                                    : l.from[i] == From::Zero
                                        ? CalcMeasureWindow(zeros.data() + n - 1, n)
                                        : CalcMeasureWindow(last[i + 1] + j, n);
                                p[i].present = true;
                                p[i].magnitude = in[i].magnitude(m);
                                if (l.from[i] != From::Reference)
                                    p[i].direction = CalcSignalDirection(frame, m, in[i].turn);
                            }
                            CalcRequest want = form;
                            CalcByKindPhasors(want, p);
                            CalcRequest got = form;
                            got.A = a[j];
                            got.B = b[j];
                            got.C = c[j];
                            got.D = d[j];
                            SCOPED_TRACE(testing::Message() << "point " << j);
                            ExpectPhasorFormNear(want, got);
                        }
                    }
    }
}
