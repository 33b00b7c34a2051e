/*
 * Tests the calc library's waveform measurements: RMS, DFT phasors, harmonic RMS, phase angle,
 * distortion ratio, difference and residual waves, rounding, ratio factors and phasor composition.
 * The Waves.h helpers build quantised test waves, and the functions under test receive a pointer
 * to the newest sample, as the buffers below do with data() + size() - 1. The results are checked
 * against closed-form values. Table-driven paths are checked bit for bit against the per-sample
 * functions in calc_reference.
 */
#include "calc/Calc.h"
#include "tests/calc/PerSampleReference.h"
#include "tests/calc/Waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace calc_test;

namespace {

// Euclidean length of a phasor held as {re, im}, so it can be compared with the expected RMS.
double Magnitude(const double p[2]) { return std::sqrt(p[0] * p[0] + p[1] * p[1]); }

// Compares the object bytes, not the values, so +0.0 and -0.0 count as different. This makes the
// table tests demand identical arithmetic, not just results that compare equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// --- RMS and phasor magnitude of sines ------------------------------------------------------

struct SineCase {
    int32_t n;
    double amplitude;
    // Phase of the generated sine in degrees. The RMS and the magnitude must not depend on it.
    double lagDeg;
    // Multiplies every result, so the tolerance scales with it too.
    double scale;
};

TEST(RmsAndPhasor, SineGivesAmplitudeOverRootTwoTimesScale) {
    const SineCase cases[] = {
        {16, 30000, 0, 1.0},     {16, 30000, 77, 0.5},   {64, 30000, 30, 0.01},
        {64, 20000, 200, 2.0},   {80, 25000, 90, 1.0},   {80, 32000, 315, 0.1},
        {256, 30000, 12.5, 1.0}, {256, 10000, 180, 3.0},
    };
    for (const SineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "N=" << c.n << " lag=" << c.lagDeg);
        // The wave is 3n samples long. The functions read only the newest n, one full period.
        const auto w = Sine(c.n, 3 * c.n, c.amplitude, c.lagDeg);
        // For example, amplitude 30000 and scale 0.5 give 30000 / 1.41421 * 0.5 ≈ 10606.6.
        const double expected = c.amplitude / std::sqrt(2.0) * c.scale;
        // Samples are rounded to counts: allow half a count.
        EXPECT_NEAR(CalcRms(Last(w), c.n, c.scale), expected, 0.5 * c.scale);
        double p[2];
        CalcDftPhasorScaled(Last(w), c.n, 0.0, c.scale, p);
        EXPECT_NEAR(Magnitude(p), expected, 0.5 * c.scale);
        // A correction turns the phasor but keeps its magnitude.
        CalcDftPhasorScaled(Last(w), c.n, 41.0, c.scale, p);
        EXPECT_NEAR(Magnitude(p), expected, 0.5 * c.scale);
    }
}

TEST(RmsAndPhasor, RawSumsFollowTheSineConvention) {
    // x = A sin(2 pi k / N + alpha) with k = 1 the oldest and k = N the newest sample gives
    // re = (N/2) A sin(alpha), im = (N/2) A cos(alpha).
    const int32_t n = 64;
    const double amplitude = 30000;
    for (double alphaDeg : {0.0, 30.0, 90.0, 135.0, 270.0}) {
        SCOPED_TRACE(alphaDeg);
        std::vector<int16_t> w(n);
        const double alpha = alphaDeg * std::numbers::pi / 180.0;
        // Counting k from 1 puts k = n at w[n-1], the newest sample, which is the orientation the
        // sums are defined in.
        for (int32_t k = 1; k <= n; ++k) {
            w[k - 1] = static_cast<int16_t>(
                std::lround(amplitude * std::sin(2.0 * std::numbers::pi * k / n + alpha)));
        }
        double p[2];
        CalcDftPhasor(Last(w), n, 0.0, p);
        // Each sample carries up to half a count of rounding and is weighted by a sine or cosine
        // of magnitude at most 1, so the sums can drift by at most n/2.
        EXPECT_NEAR(p[0], n / 2.0 * amplitude * std::sin(alpha), n / 2.0);
        EXPECT_NEAR(p[1], n / 2.0 * amplitude * std::cos(alpha), n / 2.0);
        // The correction rotates alpha into alpha - a.
        CalcDftPhasor(Last(w), n, 30.0, p);
        EXPECT_NEAR(p[0], n / 2.0 * amplitude * std::sin(alpha - std::numbers::pi / 6), n / 2.0);
        EXPECT_NEAR(p[1], n / 2.0 * amplitude * std::cos(alpha - std::numbers::pi / 6), n / 2.0);
    }
}

TEST(RmsAndPhasor, FullScaleOverTheWholeBufferNeedsSixtyFourBitSums) {
    // 132096 squared full-scale samples sum to about 132096 * 2^30 ≈ 1.4e14, far beyond a 32-bit
    // accumulator.
    const int32_t length = 132096;
    const auto w = Sine(64, length, 32767, 0);
    EXPECT_NEAR(CalcRms(Last(w), length, 1.0), 32767 / std::sqrt(2.0), 0.5);

    const std::vector<int16_t> low(length, -32768);
    const std::vector<int16_t> high(length, 32767);
    // A constant -32768 has an RMS of exactly 32768, with no rounding slack.
    EXPECT_EQ(CalcRms(Last(low), length, 1.0), 32768.0);
    // Differences of full-scale samples leave the 16-bit range.
    EXPECT_EQ(CalcRmsOfDifference(Last(high), Last(low), length, 1.0), 65535.0);
    EXPECT_EQ(CalcRmsOfDifference(Last(low), Last(high), length, 0.5), 65535.0 / 2);
}

TEST(RmsAndPhasor, DifferenceRmsOfTwoPhases) {
    const int32_t n = 80;
    const auto a = Sine(n, n, 20000, 0);
    const auto b = Sine(n, n, 20000, 120);
    // |Va - Vb| = sqrt(3) |V|.
    EXPECT_NEAR(CalcRmsOfDifference(Last(a), Last(b), n, 0.1), 20000 * std::sqrt(1.5) * 0.1, 0.1);
}

TEST(RmsAndPhasor, EmptyOrNegativeWindowsGiveNoValue) {
    const int16_t s[4] = {1000, -2000, 3000, 4000};
    for (int32_t n : {0, -1, -64}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CalcRms(s + 3, n, 1.0), -1.0);
        EXPECT_EQ(CalcRmsOfDifference(s + 3, s + 2, n, 1.0), -1.0);
        // The 7s show that the call overwrites the phasor with zeros rather than leaving it
        // untouched.
        double p[2] = {7, 7};
        CalcDftPhasor(s + 3, n, 30.0, p);
        EXPECT_EQ(p[0], 0.0);
        EXPECT_EQ(p[1], 0.0);
        p[0] = p[1] = 7;
        CalcDftPhasorScaled(s + 3, n, 30.0, 2.0, p);
        EXPECT_EQ(p[0], 0.0);
        EXPECT_EQ(p[1], 0.0);
        // On these windows the harmonic functions return 0, while the RMS functions return -1.
        EXPECT_EQ(CalcHarmonicRms(s + 3, n, 1.0, 1), 0.0);
        EXPECT_EQ(CalcHarmonicRms(s + 3, n, 1.0, 3), 0.0);
        EXPECT_EQ(CalcHarmonicRms16(s + 3, n, 1.0, 16), 0.0);
        const double table[1] = {1.0};
        EXPECT_EQ(CalcHarmonicRmsTable(s + 3, n, 1.0, 16, table, table), 0.0);
    }
}

// --- Tables of the Fourier kernel -------------------------------------------------------------

TEST(FourierTables, BitIdenticalToPerSampleEvaluationForEveryWindowLength) {
    // A fixed seed keeps the random samples, and any reported mismatch, reproducible.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    // 512 samples, so every window up to 256 lies inside the buffer.
    std::vector<int16_t> buffer(2 * 256);
    for (auto& s : buffer) s = static_cast<int16_t>(sample(rng));
    const int16_t* last = buffer.data() + buffer.size() - 1;

    int mismatches = 0;
    for (int32_t n = 1; n <= 256; ++n) {
        // -0.0 is included because SameBits tells it apart from 0.0, so both signs of a zero
        // correction must take the same path.
        for (double correction : {0.0, -0.0, 30.0, -117.25}) {
            double lib[2];
            double ref[2];
            CalcDftPhasor(last, n, correction, lib);
            calc_reference::DftPhasor(last, n, correction, ref);
            if (!SameBits(lib[0], ref[0]) || !SameBits(lib[1], ref[1])) {
                ++mismatches;
                ADD_FAILURE() << "phasor N=" << n << " correction=" << correction;
            }
        }
        // Orders inside and beyond the tabulated range.
        for (int32_t order : {0, 1, 2, 3, 5, 7, 11, 16, 17, 31}) {
            // Orders 17 and 31 lie beyond the tabulated orders, and order 0 is also checked.
            const double lib = CalcHarmonicRms(last, n, 0.37, order);
            const double ref = calc_reference::HarmonicRms(last, n, 0.37, order);
            if (!SameBits(lib, ref)) {
                ++mismatches;
                ADD_FAILURE() << "harmonic N=" << n << " order=" << order;
            }
        }
        // After more than ten failures the loop stops to limit the output. The final check still
        // fails.
        if (mismatches > 10) break;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FourierTables, ThreadsBuildingTheSameTablesAgree) {
    // Window lengths no other test uses, so the threads race to build their tables.
    constexpr int kThreads = 6;
    constexpr int32_t kFirstN = 300;
    constexpr int32_t kCount = 60;
    std::vector<int16_t> buffer(kFirstN + kCount);
    for (size_t i = 0; i < buffer.size(); ++i) {
        // A fixed pattern: (i * 7919) % 60001 lies in 0..60000, so the samples span -30000..30000
        // and fit int16.
        buffer[i] = static_cast<int16_t>(static_cast<int>((i * 7919) % 60001) - 30000);
    }
    const int16_t* last = buffer.data() + buffer.size() - 1;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int32_t n = kFirstN; n < kFirstN + kCount; ++n) {
                double lib[2];
                double ref[2];
                CalcDftPhasor(last, n, 0.0, lib);
                calc_reference::DftPhasor(last, n, 0.0, ref);
                // Each thread cycles through orders 2 to 10 at a different offset, so the threads
                // ask for different harmonics of the same window length at once.
                const int32_t order = 2 + (n + t) % 9;
                if (!SameBits(lib[0], ref[0]) || !SameBits(lib[1], ref[1]) ||
                    !SameBits(CalcHarmonicRms(last, n, 1.0, order),
                              calc_reference::HarmonicRms(last, n, 1.0, order))) {
                    // Each thread writes only its own counter, so the threads share no counter,
                    // and the main thread reads them after join.
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(FourierTables, WindowLengthsBeyondTheTablesAgreeToo) {
    // 5000 samples per window, a length this test treats as lying beyond the tables.
    const int32_t n = 5000;
    const auto w = MakeWave(n, n, {{20000, 1, 10}, {3000, 3, 0}});
    double lib[2];
    double ref[2];
    CalcDftPhasor(Last(w), n, 5.0, lib);
    calc_reference::DftPhasor(Last(w), n, 5.0, ref);
    EXPECT_TRUE(SameBits(lib[0], ref[0]) && SameBits(lib[1], ref[1]));
    EXPECT_TRUE(SameBits(CalcHarmonicRms(Last(w), n, 1.0, 3),
                         calc_reference::HarmonicRms(Last(w), n, 1.0, 3)));
}

// The orders of a harmonics row summed in one pass are each order's own sums: window lengths
// with tables and beyond them, series within the tabulated orders and past them.
TEST(FourierTables, HarmonicSeriesGivesEachOrderBitForBit) {
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    // 5000 samples is enough for the longest windows, 4096 and 4097.
    std::vector<int16_t> buffer(5000);
    for (auto& s : buffer) s = static_cast<int16_t>(sample(rng));
    const int16_t* last = buffer.data() + buffer.size() - 1;
    for (int32_t n : {1, 2, 3, 7, 64, 80, 96, 256, 4096, 4097}) {
        for (int32_t count : {1, 2, 3, 4, 5, 11, 16, 17}) {
            // Sized for the largest count, 17.
            double series[17] = {};
            CalcHarmonicRmsSeries(last, n, 0.37, count, series);
            for (int32_t order = 1; order <= count; ++order)
                EXPECT_TRUE(SameBits(series[order - 1], CalcHarmonicRms(last, n, 0.37, order)))
                    << "N=" << n << " count=" << count << " order=" << order;
        }
    }
    // A count of 0 must leave the output untouched.
    double untouched[1] = {-1.0};
    CalcHarmonicRmsSeries(last, 96, 1.0, 0, untouched);
    EXPECT_EQ(untouched[0], -1.0);
}

// --- Phase angle -------------------------------------------------------------------------------

TEST(PhaseAngle, LagOfTheSignalBehindTheReference) {
    struct Case {
        const char* what;
        double signalLag;
        double refCorrection;
        double sigCorrection;
        double expected;
    };
    const Case cases[] = {
        {"lag 30", 30, 0, 0, 30},
        {"lead 30", -30, 0, 0, 330},
        {"lag 90", 90, 0, 0, 90},
        {"lag 180", 180, 0, 0, 180},
        {"lag 270", 270, 0, 0, 270},
        {"lag 30, signal correction +30", 30, 0, 30, 60},
        {"lag 30, signal correction -30", 30, 0, -30, 360},
        {"lag 30, reference correction +30", 30, 30, 0, 360},
        {"in phase, reference correction +30", 0, 30, 0, 330},
        {"lag 350, signal correction +30", 350, 0, 30, 20},
        {"lag 10, signal correction +720", 10, 0, 720, 10},
    };
    for (int32_t n : {16, 64, 80}) {
        // The reference has phase 17 degrees. Each signal has phase 17 plus its lag, so only the
        // difference matters.
        const auto ref = Sine(n, 2 * n, 30000, 17);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " N=" << n);
            const auto sig = Sine(n, 2 * n, 25000, 17 + c.signalLag);
            const double d =
                CalcPhaseAngle(Last(ref), Last(sig), n, c.refCorrection, c.sigCorrection);
            // Results lie in (0, 360]. For example, a 30 degree lead gives 330, and lag 350 with a
            // signal correction of +30 wraps 380 to 20.
            EXPECT_GE(d, 1e-6);
            EXPECT_LE(d, 360.0);
            // Quantised samples may put an in-phase result just above 0 instead of at 360.
            EXPECT_LT(FromZero(d - c.expected), 1e-3) << d;
        }
    }
}

TEST(PhaseAngle, SameSamplesGiveZeroAndAnEqualCopyGives360) {
    const int32_t n = 64;
    const auto ref = Sine(n, n, 30000, 42);
    const auto copy = ref;
    // The same pointer for both inputs gives 0, while equal samples at another address give 360,
    // which is how the (0, 360] range expresses in phase.
    EXPECT_EQ(CalcPhaseAngle(Last(ref), Last(ref), n, 0, 0), 0.0);
    // Only the position counts, not the corrections.
    EXPECT_EQ(CalcPhaseAngle(Last(ref), Last(ref), n, 10, 50), 0.0);
    EXPECT_NEAR(CalcPhaseAngle(Last(ref), Last(copy), n, 0, 0), 360.0, 1e-6);
}

TEST(PhaseAngle, ReferenceWithZeroImaginaryPartCountsAsNegative) {
    // A silent reference has Fourier sums of exactly 0; its imaginary part is taken as -1e-5,
    // which puts the reference phase at 180 degrees. (Taken as +1e-5 the answers would be 360
    // and 330.)
    const int32_t n = 64;
    const std::vector<int16_t> silent(n, 0);
    std::vector<int16_t> sine(n);
    std::vector<int16_t> sine30(n);
    for (int32_t k = 1; k <= n; ++k) {
        const double th = 2.0 * std::numbers::pi * k / n;
        sine[k - 1] = static_cast<int16_t>(std::lround(30000 * std::sin(th)));
        sine30[k - 1] =
            static_cast<int16_t>(std::lround(30000 * std::sin(th + std::numbers::pi / 6)));
    }
    // A plain sine against the silent reference gives 180, and the sine shifted by 30 degrees
    // gives 150.
    EXPECT_NEAR(CalcPhaseAngle(Last(silent), Last(sine), n, 0, 0), 180.0, 1e-3);
    EXPECT_NEAR(CalcPhaseAngle(Last(silent), Last(sine30), n, 0, 0), 150.0, 1e-3);
}

// --- Harmonics and distortion --------------------------------------------------------------

TEST(Harmonics, OneCycleOrders) {
    const int32_t n = 80;
    // MakeWave components as {amplitude, multiple of the fundamental, phase}: orders 1, 3, 5 and
    // 20 are present, and 2, 4, 7 and 11 must read near 0.
    const auto w = MakeWave(n, n, {{20000, 1, 10}, {4000, 3, 50}, {2000, 5, 0}, {1000, 20, 0}});
    const double s = 0.1;
    const double r2 = std::sqrt(2.0);
    struct Case {
        int32_t order;
        double expected;
    };
    const Case cases[] = {{1, 20000 / r2 * s},
                          {2, 0},
                          {3, 4000 / r2 * s},
                          {4, 0},
                          {5, 2000 / r2 * s},
                          {7, 0},
                          {11, 0},
                          {20, 1000 / r2 * s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Tolerance of a tenth of a count, scaled.
        EXPECT_NEAR(CalcHarmonicRms(Last(w), n, s, c.order), c.expected, 0.1 * s);
    }
}

namespace {

// The spectrum's tables: entry j holds cos(2 pi j / M) and sin(2 pi j / M), M = 16 N.
void SpectrumTables(int32_t n, std::vector<double>& c, std::vector<double>& s) {
    // Sixteen periods, so one entry per sixteenth-cycle step of the fundamental.
    const int32_t m = 16 * n;
    c.resize(m);
    s.resize(m);
    for (int32_t j = 0; j < m; ++j) {
        // 0.0625 is 1/16, so a = 2 pi j / (16 n). For n = 64, entry j = 256 gives a = pi / 2.
        const double a = 2.0 * j * kCalcPi * 0.0625 / n;
        c[j] = std::cos(a);
        s[j] = std::sin(a);
    }
}

}  // namespace

TEST(Harmonics, SixteenCycleTableAgreesWithDirectSumsForEveryBin) {
    const int32_t n = 64;
    const int32_t m = 16 * n;
    // A fundamental, a third harmonic and an interharmonic at 2.5 times the fundamental.
    const auto w = MakeWave(n, m + 100, {{20000, 1, 10}, {5000, 3, 70}, {3000, 2.5, 0}});
    std::vector<double> c;
    std::vector<double> s;
    SpectrumTables(n, c, s);
    const double scale = 0.01;
    // Bins are sixteenths of the fundamental: bin 16 is the fundamental and bin 192 is the 12th
    // harmonic.
    for (int32_t bin = 0; bin <= 192; ++bin) {
        SCOPED_TRACE(bin);
        const double direct = CalcHarmonicRms16(Last(w), n, scale, bin);
        EXPECT_NEAR(CalcHarmonicRmsTable(Last(w), n, scale, bin, c.data(), s.data()), direct, 1e-7);
        // Table order does not matter.
        EXPECT_NEAR(CalcHarmonicRmsTable(Last(w), n, scale, bin, s.data(), c.data()), direct, 1e-7);
    }
    const double r2 = std::sqrt(2.0);
    // Bin 16 reads the fundamental, bin 48 the third harmonic, bin 40 the 2.5 interharmonic, and
    // bin 32 the absent second harmonic.
    EXPECT_NEAR(CalcHarmonicRms16(Last(w), n, scale, 16), 20000 / r2 * scale, 0.01);
    EXPECT_NEAR(CalcHarmonicRms16(Last(w), n, scale, 48), 5000 / r2 * scale, 0.01);
    EXPECT_NEAR(CalcHarmonicRms16(Last(w), n, scale, 40), 3000 / r2 * scale, 0.01);
    EXPECT_NEAR(CalcHarmonicRms16(Last(w), n, scale, 32), 0.0, 0.01);
}

TEST(Harmonics, DistortionIsARatioToTheTotal) {
    struct Case {
        std::vector<double> h;
        int32_t count;
        double expected;
    };
    // The first value is the fundamental. {3, 4} gives 4 / sqrt(9 + 16) = 0.8, and {3, 4, 12}
    // gives sqrt(16 + 144) / 13. An all-zero set gives 0.
    const Case cases[] = {
        {{0, 0, 0}, 3, 0.0},  {{3, 4}, 2, 0.8}, {{3, 4, 12}, 3, std::sqrt(160.0) / 13.0},
        {{3, 4, 12}, 2, 0.8},                                      // only count values are read
        {{5}, 1, 0.0},        {{0, 2}, 2, 1.0}, {{7, 7}, 0, 0.0},  // no values
        {{7, 7}, -3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_DOUBLE_EQ(CalcDistortionRatio(c.h.data(), c.count), c.expected);
    }
}

// --- Difference and residual waves -------------------------------------------------------

TEST(DifferenceWave, OverflowHalvesTheWholeWave) {
    struct Case {
        std::vector<int16_t> a, b, expected;
        int32_t factor;
    };
    // Any difference outside int16 sets the factor to 2 and halves every sample. For example,
    // 30000 - (-30000) = 60000 becomes 30000. The 65535 case ends at 32767.
    const Case cases[] = {
        {{100}, {40}, {60}, 1},
        {{30000}, {-30000}, {30000}, 2},
        {{32767}, {-32768}, {32767}, 2},
        {{-32768}, {32767}, {-32767}, 2},
        {{32767}, {0}, {32767}, 1},
        {{-32768}, {0}, {-32768}, 1},
        {{-1}, {32767}, {-32768}, 1},
        // One overflowing sample halves every other one, rounding half up.
        {{3, -3, 1, -1, 0, 30000}, {0, 0, 0, 0, 0, -30000}, {2, -1, 1, 0, 0, 30000}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.back() << " - " << c.b.back());
        // Prefilled with 12345 so any sample the builder skips shows up.
        std::vector<int16_t> dest(c.a.size(), 12345);
        EXPECT_EQ(MakeDifferenceWave(dest.data(), c.a.data(), c.b.data(),
                                     static_cast<int32_t>(c.a.size())),
                  c.factor);
        EXPECT_EQ(dest, c.expected);
    }
}

TEST(DifferenceWave, EmptyCountStoresNothing) {
    const int16_t a[1] = {30000};
    const int16_t b[1] = {-30000};
    int16_t dest[1] = {12345};
    // With no samples the factor stays 1.
    EXPECT_EQ(MakeDifferenceWave(dest, a, b, 0), 1);
    EXPECT_EQ(MakeDifferenceWave(dest, a, b, -5), 1);
    EXPECT_EQ(MakeResidualWave(dest, a, b, b, 0), 1);
    EXPECT_EQ(dest[0], 12345);
}

TEST(ResidualWave, SumOfThePhasesWithOverflowToAThird) {
    struct Case {
        std::vector<int16_t> a, b, c, expected;
        int32_t factor;
    };
    // Overflow divides by 3 after adding half a count. For -32768 three times: -98304 / 3 =
    // -32768, plus 0.5 gives -32767.5, which truncates to -32767. The sum 20000 + 20000 - 7233 =
    // 32767 still fits, so its factor is 1.
    const Case cases[] = {
        {{10}, {20}, {30}, {60}, 1},
        {{30000}, {-30000}, {-30000}, {-30000}, 1},
        {{30000}, {30000}, {30000}, {30000}, 3},
        {{32767}, {32767}, {32767}, {32767}, 3},
        {{-32768}, {-32768}, {-32768}, {-32767}, 3},
        {{-30000}, {-30000}, {-30000}, {-29999}, 3},
        {{20000}, {20000}, {-7233}, {32767}, 1},
        // One overflowing sample scales all of them; the half-count offset before truncation
        // makes 3 -> 1 but -3 -> 0.
        {{0, 3, -3, 20000}, {0, 0, 0, 20000}, {0, 0, 0, 20000}, {0, 1, 0, 20000}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a.back() << " + " << c.b.back() << " + " << c.c.back());
        std::vector<int16_t> dest(c.a.size(), 12345);
        EXPECT_EQ(MakeResidualWave(dest.data(), c.a.data(), c.b.data(), c.c.data(),
                                   static_cast<int32_t>(c.a.size())),
                  c.factor);
        EXPECT_EQ(dest, c.expected);
    }
}

// Long waves go through the builders' block loops: lengths around the block size and a whole
// buffer, with no overflow or one overflowing sample early, in the middle or in the last
// samples, held sample for sample to the per-sample rules; also a destination that is one of
// the sources (the wave built in place).
TEST(DifferenceWave, LongWavesMatchThePerSampleRules) {
    std::mt19937 rng(7);
    // Differences stay within ±20000, and with c halved the three-phase sums stay within ±25000,
    // so overflow comes only from the spike.
    std::uniform_int_distribution<int> small(-10000, 10000);  // sums stay in range
    for (int32_t n : {1, 63, 64, 65, 127, 128, 129, 1000, 132096}) {
        // -1 means no spike. The other values place it first, in the middle or last.
        for (int32_t spike : {-1, 0, n / 2, n - 1}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " overflow at " << spike);
            std::vector<int16_t> a(n), b(n), c(n);
            for (int32_t i = 0; i < n; ++i) {
                a[i] = static_cast<int16_t>(small(rng));
                b[i] = static_cast<int16_t>(small(rng));
                c[i] = static_cast<int16_t>(small(rng) / 2);
            }
            if (spike >= 0) {
                // 32000 - (-32000) = 64000 overflows the difference wave.
                a[spike] = 32000;
                b[spike] = -32000;
                c[spike] = 32000;
            }
            std::vector<int16_t> want(n), got(n, 12345);
            const int32_t f = calc_reference::DifferenceWave(want.data(), a.data(), b.data(), n);
            EXPECT_EQ(f, spike >= 0 ? 2 : 1);
            EXPECT_EQ(MakeDifferenceWave(got.data(), a.data(), b.data(), n), f);
            EXPECT_EQ(got, want);
            std::vector<int16_t> inPlace = a;
            // Destination equal to the first source: each sample must be read before it is
            // overwritten.
            EXPECT_EQ(MakeDifferenceWave(inPlace.data(), inPlace.data(), b.data(), n), f);
            EXPECT_EQ(inPlace, want);

            // The residual's spike: 32000 in all three phases.
            if (spike >= 0) b[spike] = 32000;
            const int32_t g =
                calc_reference::ResidualWave(want.data(), a.data(), b.data(), c.data(), n);
            EXPECT_EQ(g, spike >= 0 ? 3 : 1);
            std::fill(got.begin(), got.end(), 12345);
            EXPECT_EQ(MakeResidualWave(got.data(), a.data(), b.data(), c.data(), n), g);
            EXPECT_EQ(got, want);
            inPlace = c;
            // Here the destination is the third source.
            EXPECT_EQ(MakeResidualWave(inPlace.data(), a.data(), b.data(), inPlace.data(), n), g);
            EXPECT_EQ(inPlace, want);
        }
    }
}

TEST(ResidualWave, BalancedSetSumsToAlmostNothing) {
    const int32_t n = 64;
    const auto a = Sine(n, n, 30000, 0);
    const auto b = Sine(n, n, 30000, 120);
    const auto c = Sine(n, n, 30000, 240);
    std::vector<int16_t> dest(n);
    EXPECT_EQ(MakeResidualWave(dest.data(), a.data(), b.data(), c.data(), n), 1);
    // The phases cancel, so only the rounding of each sample remains, within one count.
    for (int16_t v : dest) EXPECT_LE(std::abs(v), 1);
}

// --- Rounding, ratios, phasor sums ------------------------------------------------------------

TEST(RoundToDigits, HalfAwayFromZero) {
    struct Case {
        double value;
        int32_t digits;
        double expected;
    };
    const Case cases[] = {
        {2.5, 0, 3.0},          {-2.5, 0, -3.0},         {2.4, 0, 2.0},
        {-2.4, 0, -2.0},        {-0.4, 0, 0.0},          {0.4, 0, 0.0},
        {-0.0, 2, 0.0},         {1234.5678, 2, 1234.57}, {-1234.5678, 2, -1234.57},
        {0.000125, 5, 0.00013}, {1250.0, -2, 1300.0},    {-0.004, 2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " @" << c.digits);
        const double r = RoundToDigits(c.value, c.digits);
        EXPECT_DOUBLE_EQ(r, c.expected);
        if (c.expected == 0.0) {
            // A negative value that rounds to zero, as -0.4 and -0.004 do, must not yield -0.0.
            EXPECT_FALSE(std::signbit(r)) << "zero must be +0.0";
        }
    }
}

TEST(GetRatioFactor, ByMode) {
    struct Case {
        int32_t mode;
        uint16_t first, second;
        double expected;
    };
    const Case cases[] = {
        {1, 0, 50, 1.0}, {2, 10, 50, 50.0}, {7, 10, 50, 1.0},  {1, 10, 50, 10.0},
        {2, 10, 0, 1.0}, {0, 10, 50, 1.0},  {-1, 10, 50, 1.0}, {1, 65535, 0, 65535.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRatioFactor(c.mode, c.first, c.second), c.expected)
            << c.mode << " " << c.first << " " << c.second;
    }
}

TEST(ComposePhasors, SumsInTheInputOrientation) {
    struct Case {
        double m1, m2, a1, a2, k;
        double magnitude, angle;
    };
    const double r3 = std::sqrt(3.0);
    const Case cases[] = {
        {1, 1, 30, 90, 1, r3, 60},
        {1, 1, 0, 90, -1, std::sqrt(2.0), 315},
        {1, 1, 350, 20, 1, 2 * std::cos(15 * std::numbers::pi / 180), 5},
        {2, 1, 120, 120, 0.5, 2.5, 120},
        {1, 1, 90, 270, 1, 0, 0},  // nothing left: the angle is not checked
        // On the real axis the replaced imaginary part leaves a small offset.
        {1, 1, 0, 0, 1, 2, 359.99971},
        {1, 1, 180, 180, 1, 2, 179.99971},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.m1 << "/" << c.a1 << " + " << c.k << "*" << c.m2 << "/" << c.a2);
        // third and fourth start at 11 and 22 and must keep them on valid input.
        double mag = 0, ang = 0, third = 11, fourth = 22;
        ComposePhasors(c.m1, c.m2, c.a1, c.a2, c.k, &mag, &ang, &third, &fourth);
        EXPECT_NEAR(mag, c.magnitude, 1e-9);
        // A zero sum has no meaningful angle, so only the range is checked.
        if (c.magnitude > 0) {
            EXPECT_NEAR(ang, c.angle, 1e-3);
        }
        EXPECT_GE(ang, 0.0);
        EXPECT_LT(ang, 360.0 + 1e-9);
        EXPECT_EQ(third, 11);
        EXPECT_EQ(fourth, 22);
    }
}

TEST(ComposePhasors, MissingAngleGivesNoValue) {
    // A negative angle in either input marks it as missing. The magnitude and angle become -1, and
    // third and fourth become 0.
    for (auto [a1, a2] : {std::pair{30.0, -1.0}, std::pair{-1.0, 30.0}, std::pair{-0.5, -2.0}}) {
        double mag = 5, ang = 5, third = 11, fourth = 22;
        ComposePhasors(1, 1, a1, a2, 1, &mag, &ang, &third, &fourth);
        EXPECT_EQ(mag, -1.0);
        EXPECT_EQ(ang, -1.0);
        EXPECT_EQ(third, 0.0);
        EXPECT_EQ(fourth, 0.0);
    }
}
