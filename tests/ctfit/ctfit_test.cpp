// The saturation fit: generated saturated currents recovered, the linear solve, the single
// step, the driver's limits, the section finder and the worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "calc/CtFit.h"
#include "tests/ctfit/SaturatedWave.h"

namespace {

constexpr double kSqrt2 = 1.41421356237;

struct Channel {
    std::vector<int16_t> raw;
    CtChannelSamples view(int32_t cyc, int32_t sample) const {
        CtChannelSamples c;
        c.samples = raw.data();
        c.length = static_cast<int32_t>(raw.size());
        c.calib = 1.0;
        c.conv = 1.0;
        c.cyc = cyc;
        c.sample = sample;
        return c;
    }
};

// The start values the settings file gives by default.
CtStartValues DefaultStart(int32_t frequency, int32_t cyc) {
    CtStartValues s;
    s.idc = 20000;
    s.tau = 0.01;
    s.iac = 22000;
    s.omega = std::round(frequency * 6.2 / cyc * 100) / 100;
    s.phi = 0;
    return s;
}

std::vector<double> AsDouble(const std::vector<int16_t>& raw, int32_t start, int32_t end) {
    return std::vector<double>(raw.begin() + start, raw.begin() + end + 1);
}

std::vector<FitRun> Runs(const std::vector<int16_t>& raw, int32_t start, int32_t end, int32_t cyc,
                         int32_t* result = nullptr) {
    const std::vector<double> x = AsDouble(raw, start, end);
    const std::vector<double> a = AmplitudeEstimate(x.data(), start, end, cyc);
    std::vector<FitRun> runs;
    const int32_t r = FindFitSections(x.data(), a.data(), start, end, runs);
    if (result) *result = r;
    return runs;
}

bool InRun(const std::vector<FitRun>& runs, int32_t p) {
    for (const FitRun& r : runs)
        if (p >= r.first && p < r.first + r.count) return true;
    return false;
}

}  // namespace

// Saturated currents with known parameters: the fit finds the unsaturated stretches and
// recovers offset, time constant, AC amplitude, angular frequency and phase in a few steps. The
// fitted amplitudes are physical values, raw x sqrt(2) (Calib 1, Conv 1).
TEST(CtFit, SaturatedWavesAreRecovered) {
    struct Case {
        const char* name;
        ct_test::SaturatedWave wave;
        int32_t end;
        double tolerance;  // relative, of the amplitudes and the time constant
    };
    auto wave = [](int32_t fs, double hz, double dc, double tau, double ac, double phi,
                   double flux) {
        ct_test::SaturatedWave w;
        w.frequency = fs;
        w.mainsHz = hz;
        w.dc = dc;
        w.tau = tau;
        w.ac = ac;
        w.phi = phi;
        w.saturationFlux = flux;
        return w;
    };
    const Case cases[] = {
        {"unsaturated", wave(4800, 60, 8000, 0.05, 10000, 0, 0), 1500, 1e-4},
        {"positive offset", wave(4800, 60, 8000, 0.05, 10000, 0, 30), 1500, 1e-4},
        {"negative offset", wave(4800, 60, -8000, 0.05, 10000, 0, 30), 1500, 1e-4},
        {"short decay", wave(4800, 60, 6000, 0.03, 9000, 0, 30), 1200, 1e-4},
        {"50 Hz with phase", wave(4000, 50, 8000, 0.05, 10000, 0.3, 36), 1500, 1e-4},
        {"negative phase", wave(4800, 60, 8000, 0.05, 10000, -0.4, 30), 1500, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ct_test::Samples s = ct_test::MakeSaturated(c.wave, 3000);
        if (c.wave.saturationFlux > 0) {
            EXPECT_GT(s.saturatedCount, 80);
        }
        Channel ch{s.raw};
        std::vector<FitSection> sections;
        FitVector a{};
        ASSERT_EQ(FitPrepare::Ready, PrepareFit(ch.view(80, c.wave.frequency), 0, c.end,
                                                DefaultStart(c.wave.frequency, 80), sections, a));
        ASSERT_FALSE(sections.empty());
        EXPECT_EQ(a[1], c.wave.dc > 0 ? 20000 : -20000);  // the offset's polarity
        int32_t steps = 0;
        std::atomic<double> progress{-1};
        ASSERT_EQ(kFitConverged,
                  FitSaturationCurve(sections.data(), static_cast<int32_t>(sections.size()), a,
                                     &progress, nullptr, &steps));
        EXPECT_LE(steps, 25);
        EXPECT_LT(progress.load(), 1.0);
        EXPECT_NEAR(a[1], c.wave.dc * kSqrt2, std::fabs(c.wave.dc * kSqrt2) * c.tolerance + 1);
        EXPECT_NEAR(a[2], c.wave.tau, c.wave.tau * c.tolerance + 1e-5);
        EXPECT_NEAR(a[3], c.wave.ac * kSqrt2, c.wave.ac * kSqrt2 * c.tolerance + 1);
        EXPECT_NEAR(a[4], 2 * 3.14159265358979 * c.wave.mainsHz, 0.05);
        EXPECT_NEAR(a[5], c.wave.phi, 0.005);
        EXPECT_EQ(a[6], 0.0);
        EXPECT_EQ(a[7], 0.0);
    }
}

TEST(CtFit, GaussJordanSolve) {
    struct Case {
        const char* name;
        int n;
        std::vector<std::vector<double>> m;
        std::vector<double> rhs;
        int code;
        std::vector<double> x;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"3x3", 3, {{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}, {8, -11, -3}, 0, {2, 3, -1}},
        // The largest entries lie off the diagonal: rows are exchanged, and the right-hand side
        // must follow them.
        {"row exchange", 3, {{0, 0, 5}, {0, 4, 1}, {3, 1, 0}}, {10, 10, 5}, 0, {1, 2, 2}},
        {"all zero", 3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 2, 3}, -2, {}},
        {"singular", 2, {{1, 2}, {2, 4}}, {1, 2}, -2, {}},
        {"not a number", 2, {{nan, nan}, {nan, nan}}, {1, 1}, -2, {}},
        {"five free parameters",
         5,
         {{4, 1, 0, 0, 0}, {1, 4, 1, 0, 0}, {0, 1, 4, 1, 0}, {0, 0, 1, 4, 1}, {0, 0, 0, 1, 4}},
         {5, 6, 6, 6, 5},
         0,
         {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitMatrix m{};
        FitVector rhs{};
        for (int i = 0; i < c.n; ++i) {
            rhs[i + 1] = c.rhs[i];
            for (int j = 0; j < c.n; ++j) m[i + 1][j + 1] = c.m[i][j];
        }
        const FitMatrix original = m;
        ASSERT_EQ(c.code, GaussJordanSolve(m, c.n, rhs));
        if (c.code != 0) continue;
        for (int i = 0; i < c.n; ++i) EXPECT_NEAR(rhs[i + 1], c.x[i], 1e-12);
        // The matrix became the inverse (the column exchanges undone).
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j <= c.n; ++j) {
                double sum = 0;
                for (int k = 1; k <= c.n; ++k) sum += original[i][k] * m[k][j];
                EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
            }
    }
}

TEST(CtFit, OneStepAcceptsOrRejects) {
    const ct_test::Samples s = ct_test::MakeSaturated(ct_test::SaturatedWave{}, 2000);
    Channel ch{s.raw};
    std::vector<FitSection> sections;
    FitVector start{};
    ASSERT_EQ(FitPrepare::Ready,
              PrepareFit(ch.view(80, 4800), 0, 1500, DefaultStart(4800, 80), sections, start));
    const int32_t n = static_cast<int32_t>(sections.size());

    // The first call starts the fit (lambda 0.001) and also makes a full step.
    FitMatrix covar{}, alpha{};
    LevMarState st;
    FitVector a = start;
    double chi2 = 0, lambda = -1;
    ASSERT_EQ(0,
              LevMarStep(sections.data(), n, a, kSaturationMask, covar, alpha, chi2, lambda, st));
    FitMatrix alpha0{};
    FitVector beta0{};
    double chi0 = 0;
    LevMarCoefficients(sections.data(), n, start, kSaturationMask, alpha0, beta0, chi0);
    EXPECT_EQ(st.freeCount, 5);
    if (chi2 < chi0) {
        EXPECT_DOUBLE_EQ(lambda, 0.001 * 0.1);
        EXPECT_NE(a, start);
    } else {
        EXPECT_DOUBLE_EQ(lambda, 0.001 * 10);
        EXPECT_EQ(a, start);
        EXPECT_EQ(chi2, chi0);
    }

    // A step with a tiny lambda from far away gets rejected at some point: every rejected step
    // leaves a as it was, multiplies lambda by 10 and restores chi-square; every accepted one
    // divides lambda by 10 and lowers chi-square.
    int accepted = 0, rejected = 0;
    for (int k = 0; k < 40; ++k) {
        const FitVector before = a;
        const double lambdaBefore = lambda, chiBefore = st.previousChi2;
        ASSERT_EQ(
            0, LevMarStep(sections.data(), n, a, kSaturationMask, covar, alpha, chi2, lambda, st));
        if (a == before) {
            ++rejected;
            EXPECT_DOUBLE_EQ(lambda, lambdaBefore * 10);
            EXPECT_EQ(chi2, chiBefore);
        } else {
            ++accepted;
            EXPECT_DOUBLE_EQ(lambda, lambdaBefore * 0.1);
            EXPECT_LT(chi2, chiBefore);
            EXPECT_EQ(a[6], 0.0);
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(rejected, 0);  // near the minimum no step lowers chi-square any more

    // A failing solve changes nothing: no sections give an all-zero matrix.
    FitVector b = start;
    double chiB = 5, lambdaB = 0.5;
    LevMarState stB;
    stB.freeCount = 5;
    FitMatrix covarB{}, alphaB{};
    EXPECT_EQ(
        -2, LevMarStep(sections.data(), 0, b, kSaturationMask, covarB, alphaB, chiB, lambdaB, stB));
    EXPECT_EQ(b, start);
    EXPECT_EQ(chiB, 5);
    EXPECT_EQ(lambdaB, 0.5);
}

// No usable section: every solve meets an all-zero matrix; the driver still makes its 10001
// steps, ends with the solve's code and leaves the progress at 100.
TEST(CtFit, NoSectionFailsAfterEveryStep) {
    FitVector a{};
    a[1] = 1;
    a[2] = 0.01;
    std::atomic<double> progress{0};
    int32_t steps = 0;
    EXPECT_EQ(-2, FitSaturationCurve(nullptr, 0, a, &progress, nullptr, &steps));
    EXPECT_EQ(steps, 10001);
    EXPECT_DOUBLE_EQ(progress.load(), 100.0);

    // An all-zero channel gives no section either (its one run never closes).
    Channel zero{std::vector<int16_t>(2000, 0)};
    std::vector<FitSection> sections;
    ASSERT_EQ(FitPrepare::Ready,
              PrepareFit(zero.view(80, 4800), 0, 1500, DefaultStart(4800, 80), sections, a));
    EXPECT_TRUE(sections.empty());
    EXPECT_EQ(a[1], -20000);  // no positive result: the negative sign
    EXPECT_EQ(-2, FitSaturationCurve(sections.data(), 0, a, &progress));
}

// The stop rule: an accepted step that lowers chi-square by less than 1e-6 per point ends the fit
// as converged. Noisy samples of a known curve, started one per cent off.
TEST(CtFit, StopRuleEndsNearTheMinimum) {
    FitSection sec;
    sec.dt = 1.0 / 4800;
    sec.count = 800;
    FitVector truth{};
    truth[1] = 1000;
    truth[2] = 0.05;
    truth[3] = 2000;
    truth[4] = 376.99;
    truth[5] = 0.1;
    FitVector dyda{};
    uint32_t seed = 7;
    for (int j = 0; j < sec.count; ++j) {
        SaturationModel(sec, truth, sec.y[j], dyda, j);
        seed = seed * 1664525u + 1013904223u;
        sec.y[j] += static_cast<double>(seed >> 8) / (1 << 24) * 20 - 10;
    }
    FitVector a = truth;
    for (int i = 1; i <= 5; ++i) a[i] *= 1.01;
    int32_t steps = 0;
    EXPECT_EQ(kFitConverged, FitSaturationCurve(&sec, 1, a, nullptr, nullptr, &steps));
    EXPECT_LE(steps, 10);
    EXPECT_NEAR(a[1], truth[1], 20);
    EXPECT_NEAR(a[3], truth[3], 5);
    EXPECT_NEAR(a[4], truth[4], 0.1);
    // One step more from there lowers chi-square by less than the rule's share per point.
    FitMatrix covar{}, alpha{};
    LevMarState st;
    double chi2 = 0, lambda = -1;
    LevMarStep(&sec, 1, a, kSaturationMask, covar, alpha, chi2, lambda, st);
    const double before = st.previousChi2;
    FitMatrix alpha0{};
    FitVector beta0{};
    double chi0 = 0;
    LevMarCoefficients(&sec, 1, a, kSaturationMask, alpha0, beta0, chi0);
    EXPECT_LT((chi0 - before) / sec.count, 1e-4);
}

TEST(CtFit, FinderRules) {
    const ct_test::SaturatedWave w;
    const ct_test::Samples s = ct_test::MakeSaturated(w, 3000);

    // Every counted run is closed by a bad sample inside the range; a range that ends inside a
    // good stretch drops that open run.
    int32_t result = 0;
    const std::vector<FitRun> runs = Runs(s.raw, 0, 1500, 80, &result);
    ASSERT_GT(result, 0);
    ASSERT_EQ(static_cast<size_t>(result), runs.size());
    for (const FitRun& r : runs) {
        EXPECT_LT(r.first + r.count, 1500);
        EXPECT_FALSE(InRun(runs, r.first + r.count));
    }
    // Cut the range in the middle of the last good run: that run is no longer handed over.
    const FitRun last = runs.back();
    const std::vector<FitRun> cut = Runs(s.raw, 0, last.first + last.count / 2, 80);
    for (const FitRun& r : cut) EXPECT_LT(r.first, last.first);

    // A negative offset: a negative result.
    ct_test::SaturatedWave neg = w;
    neg.dc = -8000;
    Runs(ct_test::MakeSaturated(neg, 3000).raw, 0, 1500, 80, &result);
    EXPECT_LT(result, 0);

    // Never below zero: no valleys, no section.
    std::vector<int16_t> lifted(2000);
    for (int p = 0; p < 2000; ++p)
        lifted[p] = static_cast<int16_t>(5000 + 3000 * std::sin(2 * 3.14159265358979 * p / 80));
    EXPECT_TRUE(Runs(lifted, 0, 1500, 80, &result).empty());
    EXPECT_EQ(result, 0);

    // Fewer than two positions: nothing.
    EXPECT_TRUE(Runs(s.raw, 10, 11, 80, &result).empty());
    EXPECT_EQ(result, 0);
}

// A spike: the sample before it (whose forward difference it spoils), the spike and the four
// samples after it are bad; the first three positions of a range are good whatever they hold.
TEST(CtFit, FinderHysteresisAndFirstPositions) {
    const ct_test::Samples s = ct_test::MakeSaturated(ct_test::SaturatedWave{}, 3000);
    const std::vector<FitRun> clean = Runs(s.raw, 0, 1500, 80);
    // The middle of a long good run.
    int32_t q = -1;
    for (const FitRun& r : clean)
        if (r.count >= 40 && r.first > 200) {
            q = r.first + r.count / 2;
            break;
        }
    ASSERT_GT(q, 0);
    std::vector<int16_t> spiked = s.raw;
    spiked[q] = 32000;
    const std::vector<FitRun> runs = Runs(spiked, 0, 1500, 80);
    for (int32_t p = q - 1; p <= q + 4; ++p) EXPECT_FALSE(InRun(runs, p)) << p;
    EXPECT_TRUE(InRun(runs, q - 2));
    EXPECT_TRUE(InRun(runs, q + 5));

    std::vector<int16_t> head = s.raw;
    head[101] = 32000;
    const std::vector<FitRun> first = Runs(head, 100, 1500, 80);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].first, 100);
    EXPECT_EQ(first[0].count, 3);
    EXPECT_FALSE(InRun(first, 103));
}

// A run longer than one section is split into consecutive sections: no point is lost and the
// times run on.
TEST(CtFit, LongRunsAreSplit) {
    std::vector<double> x(3001);
    for (int i = 0; i <= 3000; ++i) x[i] = i;
    const std::vector<FitRun> runs = {{10, 2500}, {2600, 5}};
    const double dt = 1.0 / 4992;
    const std::vector<FitSection> sections = FillFitSections(runs, x.data(), 0, dt, 2.0, 4.0);
    ASSERT_EQ(sections.size(), 4u);
    const int counts[4] = {1000, 1000, 500, 5};
    const int firsts[4] = {10, 1010, 2010, 2600};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(sections[k].count, counts[k]);
        EXPECT_DOUBLE_EQ(sections[k].t0, (firsts[k] - 10) * dt);
        EXPECT_DOUBLE_EQ(sections[k].y[0], firsts[k] * 2.0 * kSqrt2 / 4.0);
        EXPECT_DOUBLE_EQ(sections[k].y[counts[k] - 1],
                         (firsts[k] + counts[k] - 1) * 2.0 * kSqrt2 / 4.0);
    }
    // The interval uses whole samples per cycle: 5000 Hz at 96 per cycle is 1/4992 s.
    EXPECT_DOUBLE_EQ(FitSampleInterval(96, 5000), dt);
}

// What a fit cannot use is refused before any sample is read or a thread starts.
TEST(CtFit, PrepareRefusesChannelAndRange) {
    Channel ch{ct_test::MakeSaturated(ct_test::SaturatedWave{}, 2000).raw};
    struct Case {
        const char* name;
        int32_t start, end, startIndex, cyc, sample;
        double calib, conv;
        FitPrepare expect;
    };
    const Case cases[] = {
        {"fits", 0, 1999, 0, 80, 4800, 1, 1, FitPrepare::Ready},
        {"reads one past the end", 0, 2000, 0, 80, 4800, 1, 1, FitPrepare::RangeOutside},
        {"start index moves it out", 0, 1990, 10, 80, 4800, 1, 1, FitPrepare::RangeOutside},
        {"negative start", -1, 100, 0, 80, 4800, 1, 1, FitPrepare::RangeOutside},
        {"before the buffer", 5, 100, -10, 80, 4800, 1, 1, FitPrepare::RangeOutside},
        {"empty", 100, 100, 0, 80, 4800, 1, 1, FitPrepare::RangeOutside},
        {"reversed", 100, 50, 0, 80, 4800, 1, 1, FitPrepare::RangeOutside},
        {"no samples per cycle", 0, 100, 0, 0, 4800, 1, 1, FitPrepare::ChannelUnusable},
        {"rate below one cycle", 0, 100, 0, 80, 40, 1, 1, FitPrepare::ChannelUnusable},
        {"conv zero", 0, 100, 0, 80, 4800, 1, 0, FitPrepare::ChannelUnusable},
        {"conv negative", 0, 100, 0, 80, 4800, 1, -2, FitPrepare::ChannelUnusable},
        {"calib zero", 0, 100, 0, 80, 4800, 0, 1, FitPrepare::ChannelUnusable},
        {"conv not a number", 0, 100, 0, 80, 4800, 1, std::nan(""), FitPrepare::ChannelUnusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CtChannelSamples v = ch.view(c.cyc, c.sample);
        v.startIndex = c.startIndex;
        v.calib = c.calib;
        v.conv = c.conv;
        std::vector<FitSection> sections(1);
        FitVector a{};
        a[1] = 7;
        EXPECT_EQ(c.expect, PrepareFit(v, c.start, c.end, DefaultStart(4800, 80), sections, a));
        if (c.expect != FitPrepare::Ready) {
            EXPECT_EQ(sections.size(), 1u);  // what was held stays
            EXPECT_EQ(a[1], 7);
        }
    }
}

TEST(CtFit, WorkerRunsPollsAndCancels) {
    const ct_test::Samples s = ct_test::MakeSaturated(ct_test::SaturatedWave{}, 2000);
    Channel ch{s.raw};
    std::vector<FitSection> sections;
    FitVector a{};
    ASSERT_EQ(FitPrepare::Ready,
              PrepareFit(ch.view(80, 4800), 0, 1500, DefaultStart(4800, 80), sections, a));
    FitVector direct = a;
    const int directCode =
        FitSaturationCurve(sections.data(), static_cast<int32_t>(sections.size()), direct);

    CtFitWorker worker;
    EXPECT_EQ(worker.ExitCode(), kFitNoParameters);  // nothing started
    worker.Start(sections, a);
    while (worker.ExitCode() == kFitStillRunning) {
        const double p = worker.Progress();
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 100.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(worker.ExitCode(), directCode);
    EXPECT_EQ(worker.Result(), direct);
    EXPECT_EQ(worker.TakeSections().size(), sections.size());

    // A fit that cannot converge (samples that are not numbers, over many sections) runs long;
    // Cancel ends it at the next step.
    std::vector<FitSection> noise(60);
    for (FitSection& sec : noise) {
        sec.dt = 1.0 / 4800;
        sec.count = kFitSectionCapacity;
        for (double& y : sec.y) y = std::nan("");  // no step is ever accepted
    }
    worker.Start(noise, a);
    EXPECT_EQ(worker.ExitCode(), kFitStillRunning);
    worker.Cancel();
    EXPECT_EQ(worker.ExitCode(), kFitCancelled);

    // Without a parameter block the worker's body answers 2.
    EXPECT_EQ(CtFitThreadProc(nullptr), kFitNoParameters);
    FitThreadParams empty;
    EXPECT_EQ(CtFitThreadProc(&empty), kFitNoParameters);
}
