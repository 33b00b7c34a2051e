// The generator's network record (the demo's record) converted and read back by the output
// file's documented layout: phase sets for voltages and currents, plausible primary and secondary
// values, a fault-time search of its own that finds the generated instants, the fault distance of
// the reactance method, and contacts that follow the timeline.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include <gtest/gtest.h>

#include "RecImport/Convert.h"
#include "common/OscLayout.h"
#include "tests/RecImport/OutputView.h"
#include "tests/RecImport/TestDir.h"
#include "tools/recgen/RecorderFileBuilder.h"

using namespace recimport;
namespace fs = std::filesystem;
using Cx = std::complex<double>;

namespace {

constexpr int kVa = 0, kIa = 4, kIo = 7, kI2a = 8, kDc = 12;
constexpr int kTrip = 0, k52a = 1, k52b = 2, kPickup = 3, kReclose = 17;

struct Record {
    std::vector<uint8_t> bytes;
    int N = 0;  // samples per cycle
};

// Primary value of one count of channel c: Calib x sqrt 2 / Conv (unit factor 1 for V and A).
double PrimaryScale(const OutputView& v, int c) {
    const OscChannelRecord r = v.Analog(c);
    return LoadF64(&r.Calib) * 1.414213562 / LoadF64(&r.Conv);
}

double CycleRms(const OutputView& v, int c, int end, int N) {
    double sq = 0;
    for (int j = end - N + 1; j <= end; ++j) {
        const double x = v.AnalogSample(c, j);
        sq += x * x;
    }
    return std::sqrt(sq / N);
}

// Fundamental phasor (rms, primary) of the cycle ending at sample end, sine reference.
Cx Phasor(const OutputView& v, int c, int end, int N) {
    Cx sum;
    for (int j = 0; j < N; ++j) {
        const double x = v.AnalogSample(c, end - N + 1 + j) * PrimaryScale(v, c);
        sum += x * std::polar(1.0, -2 * std::numbers::pi * j / N);
    }
    // x = sqrt2 |X| sin(wt + a) gives sum = N |X| / (sqrt2 j) e^{j a} (times the window's common
    // rotation, which cancels between channels).
    return sum * Cx(0, std::sqrt(2.0) / N);
}

struct Found {
    int start = -1, lowest = -1, recovery = -1;
};

// The viewer's search for the fault on the voltage channels, written from its description:
// reference RMS at 0.15 s, start below 0.95 of it, recovery after N + 1 samples above it at least
// a cycle after the start, the lowest point between; the channel with the deepest drop wins.
Found SearchFault(const OutputView& v, int N, int fsHz) {
    const int E = static_cast<int>(v.n);
    int S = static_cast<int>(fsHz * 0.15);
    if (S < N) S = N;
    Found best;
    double bestRatio = 1.0;
    for (int c = 0; c < 16; ++c) {
        const int elem = v.Analog(c).Elem;
        if (!(elem == 1 || elem == 2 || elem == 3 || (elem >= 7 && elem <= 9))) continue;
        const double ref = std::max(CycleRms(v, c, S, N), 0.1);
        int start = -1, recovery = -1, k = 0;
        for (int i = S; i < E; ++i) {
            const double r = CycleRms(v, c, i, N);
            if (start < 0) {
                if (r < 0.95 * ref) start = i;
            } else if (i < start + N || r <= 0.95 * ref) {
                k = 0;
            } else if (k == N) {
                recovery = i - N;
                break;
            } else {
                ++k;
            }
        }
        if (start < 0) continue;
        if (recovery < 0) recovery = E - 1;
        double m = CycleRms(v, c, start, N);
        int lowest = -1;
        for (int i = start; i < recovery; ++i)
            if (const double r = CycleRms(v, c, i, N); r < m) m = r, lowest = i;
        if (lowest >= 0 && m / ref < bestRatio) bestRatio = m / ref, best = {start, lowest, recovery};
    }
    return best;
}

int FirstChange(const OutputView& v, int k, int from, bool to) {
    for (int m = from; m < static_cast<int>(v.n); ++m)
        if (v.DigitalSample(k, m) == to) return m;
    return -1;
}

}  // namespace

TEST(NetworkRecord, ConvertedRecordIsAFaultAProtectionEngineerRecognises) {
    struct Case {
        double frequency;
        uint16_t fs;
        double faultMs, distanceKm;
        bool secondFeeder;
    } cases[] = {
        {50.0, 4800, 200.0, 18.0, true},   // the demo's record
        {60.0, 5760, 230.0, 22.0, false},  // 60 Hz, a farther fault, single feeder
        {50.0, 3200, 190.0, 6.0, true},    // close-in fault, 64 samples per cycle
    };
    const fs::path dir = testdir::Make("network");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.faultMs << " ms, "
                                        << c.distanceKm << " km");
        recgen::NetworkModel model;
        model.frequency = c.frequency;
        model.faultSeconds = c.faultMs / 1000.0;
        model.distanceKm = c.distanceKm;
        model.secondFeeder = c.secondFeeder;
        recgen::NetworkEvents ev;
        const uint32_t n = c.fs * 5 / 2;
        const recgen::RecorderSpec layout = recgen::NetworkSpec(model, n, c.fs, &ev);
        const fs::path src = dir / "net.rec";
        ASSERT_TRUE(recgen::WriteFileBytes(src.string(), recgen::BuildRecorderFile(layout)));
        std::string outPath, msg;
        ASSERT_EQ(ConvertRecorderFile(src.string(), (dir / "root").string(), outPath, msg, 0, {},
                                      {}),
                  1)
            << msg;
        const std::vector<uint8_t> bytes = testdir::ReadBytes(outPath);
        const OutputView v(bytes);
        const int N = static_cast<int>(std::lround(c.fs / c.frequency));
        ASSERT_EQ(v.Header().Cyc, N);
        ASSERT_EQ(v.n, n);

        // Phase sets: the voltages on one line, the faulted line's currents on one line, the
        // parallel feeder's on a third.
        const int vLine = v.Analog(kVa).Line, iLine = v.Analog(kIa).Line;
        EXPECT_GE(vLine, 1);
        EXPECT_LE(vLine, 10);
        EXPECT_GE(iLine, 1);
        EXPECT_LE(iLine, 10);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v.Analog(kVa + k).Line, vLine) << k;
            EXPECT_EQ(v.Analog(kIa + k).Line, iLine) << k;
            EXPECT_EQ(v.Analog(kVa + k).Elem, k < 3 ? 1 + k : 13) << k;
            EXPECT_EQ(v.Analog(kIa + k).Elem, k < 3 ? 4 + k : 14) << k;
        }
        if (c.secondFeeder) {
            const int line2 = v.Analog(kI2a).Line;
            EXPECT_GT(line2, iLine);
            EXPECT_LE(line2, 10);
            EXPECT_EQ(v.Analog(kI2a).Elem, 4);
        }
        // The battery channel: a DC quantity, without a phase element or a line.
        EXPECT_EQ(v.Analog(kDc).Line, 0);
        EXPECT_EQ(v.Analog(kDc).type & 1, 1);
        EXPECT_EQ(v.Analog(kDc).Elem, 0);

        // Healthy values before the fault, primary and secondary.
        const int pre = static_cast<int>(ev.fault) - 1;
        const double vaPre = std::abs(Phasor(v, kVa, pre, N));
        const double iaPre = std::abs(Phasor(v, kIa, pre, N));
        EXPECT_NEAR(vaPre, 110e3 / std::sqrt(3.0), 0.01 * vaPre);
        EXPECT_NEAR(vaPre / v.Analog(kVa).RatioOsc, 63.5, 0.7);
        EXPECT_NEAR(iaPre, 250.0, 5.0);
        const double iaSecondary = iaPre / v.Analog(kIa).RatioOsc;
        EXPECT_GE(iaSecondary, 1.0);
        EXPECT_LE(iaSecondary, 5.0);
        EXPECT_LT(std::abs(Phasor(v, kIo, pre, N)), 5.0);
        const double dc = v.AnalogSample(kDc, pre) * PrimaryScale(v, kDc);
        EXPECT_NEAR(dc, 110.0, 1.0);
        if (c.secondFeeder) {
            const double i2 = std::abs(Phasor(v, kI2a, pre, N));
            EXPECT_GT(i2, 100.0);
            EXPECT_LT(i2, 1000.0);
        }

        // The fault, three cycles in (the offset has died away): Va sagged, Ia 10-20 times its
        // load, a residual current about the fault current, a few kA.
        const int late = static_cast<int>(ev.fault) + 3 * N;
        ASSERT_LT(late, static_cast<int>(ev.phaseOpen[0]));
        const Cx va = Phasor(v, kVa, late, N), ia = Phasor(v, kIa, late, N);
        const Cx io = Phasor(v, kIo, late, N);
        EXPECT_LT(std::abs(va), 0.8 * vaPre);
        EXPECT_GT(std::abs(va), 0.05 * vaPre);
        EXPECT_GE(std::abs(ia) / iaPre, 10.0);
        EXPECT_LE(std::abs(ia) / iaPre, 20.0);
        EXPECT_GT(std::abs(io), 1000.0);
        EXPECT_LT(std::abs(io), 10000.0);
        EXPECT_NEAR(std::abs(io), ev.faultAmps, 0.02 * ev.faultAmps);
        // The first peak carries the offset: above the steady peak.
        int peak = 0;
        for (int m = static_cast<int>(ev.fault); m < static_cast<int>(ev.fault) + N; ++m)
            peak = std::max(peak, std::abs(int(v.AnalogSample(kIa, m))));
        EXPECT_GT(peak * PrimaryScale(v, kIa), 1.1 * std::sqrt(2.0) * std::abs(ia));

        // Reactance method on the phase-a earth loop: Im(Va conj Io) = d Im((Z1 Ia + (Z0 - Z1)/3
        // Io) conj Io) with the line constants the generator used.
        const Cx z1(model.R1, model.X1), z0(model.R0, model.X0);
        const double d = std::imag(va * std::conj(io)) /
                         std::imag((z1 * ia + (z0 - z1) / 3.0 * io) * std::conj(io));
        EXPECT_NEAR(d, c.distanceKm, 0.01 * c.distanceKm);

        // The search finds the start within a cycle of the inception and the recovery after the
        // breaker opened and before the dead time ends.
        const Found f = SearchFault(v, N, c.fs);
        EXPECT_GE(f.start, static_cast<int>(ev.fault));
        EXPECT_LE(f.start, static_cast<int>(ev.fault) + N);
        EXPECT_GT(f.lowest, f.start);
        EXPECT_LT(f.lowest, static_cast<int>(ev.cleared));
        EXPECT_GT(f.recovery, static_cast<int>(ev.phaseOpen[0]));
        EXPECT_LT(f.recovery, static_cast<int>(ev.recloseStart));
        const double clearedMs = (ev.cleared - ev.fault) * 1000.0 / c.fs;
        EXPECT_GE(clearedMs, 60.0);
        EXPECT_LE(clearedMs, 80.0);

        // Contacts: pickup, trip, breaker auxiliaries, reclose after about a second.
        const int pick = FirstChange(v, kPickup, 0, true);
        const int trip = FirstChange(v, kTrip, 0, true);
        EXPECT_GT(pick, static_cast<int>(ev.fault));
        EXPECT_GT(trip, pick);
        EXPECT_LT(trip, static_cast<int>(ev.cleared));
        EXPECT_EQ(FirstChange(v, k52a, 0, false), static_cast<int>(ev.cleared));
        EXPECT_EQ(FirstChange(v, k52b, 0, true), static_cast<int>(ev.cleared));
        const int reclose = FirstChange(v, kReclose, 0, true);
        EXPECT_NEAR((reclose - static_cast<int>(ev.cleared)) * 1.0 / c.fs, 1.0, 0.05);
        const int closed = FirstChange(v, k52a, static_cast<int>(ev.cleared), true);
        EXPECT_GT(closed, reclose);
        EXPECT_EQ(FirstChange(v, k52b, closed, false), closed);
        EXPECT_EQ(FirstChange(v, kTrip, trip, false), static_cast<int>(ev.tripReset));

        // No current while the line is dead; load again after the reclose, healthy to the end.
        for (int k = 0; k < 3; ++k)
            for (int m = static_cast<int>(ev.cleared); m < closed; ++m)
                ASSERT_LE(std::abs(v.AnalogSample(kIa + k, m)), model.noise) << k << "," << m;
        const int end = static_cast<int>(n) - 1;
        EXPECT_NEAR(std::abs(Phasor(v, kIa, end, N)), iaPre, 0.02 * iaPre);
        EXPECT_NEAR(std::abs(Phasor(v, kVa, end, N)), vaPre, 0.01 * vaPre);
        EXPECT_NEAR(std::abs(Phasor(v, kVa, closed - 1, N)), vaPre, 0.05 * vaPre);
    }
}
