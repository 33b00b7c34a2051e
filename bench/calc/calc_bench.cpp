// Speed of the calculation library on the windows a result window recomputes at every repaint.
//
// The Phasor* and Harmonic* pairs compare the library's table-driven Fourier sums with the
// per-sample evaluation of the same formulas (the results are bit-identical; the tests check
// that). Spectrum* compares the sixteen-cycle direct sums with the caller-table variant over the
// 193 bins the spectrum draws.
#include "calc/Calc.h"
#include "tests/calc/PerSampleReference.h"

#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Builds length samples of a sine with n samples per cycle, delayed by lagDeg degrees, plus an
// optional third harmonic, rounded to int16. For example, with lag 30 and third 3000, sample 0 has
// t = -π/6, giving 20000 × -0.5 + 3000 × sin(-π/2) = -13000. The peak of 23000 stays within int16.
std::vector<int16_t> Wave(int32_t n, int32_t length, double amplitude, double lagDeg,
                          double third = 0.0) {
    std::vector<int16_t> w(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        const double t = 2.0 * kCalcPi * i / n - lagDeg * kCalcPi / 180.0;
        w[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(t) + third * std::sin(3 * t)));
    }
    return w;
}

// The calc calls below are each given the last element of a window together with its length n.
const int16_t* Last(const std::vector<int16_t>& w) { return w.data() + w.size() - 1; }

// Compares bit patterns rather than using ==, so 0.0 and -0.0 count as different.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The comparison after the loop uses the out left by the final timed iteration, so the check adds
// nothing to the measured time.
void PhasorTable(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto w = Wave(n, n, 20000, 30, 3000);
    double out[2];
    for (auto _ : state) {
        CalcDftPhasor(Last(w), n, 0.0, out);
        benchmark::DoNotOptimize(out);
    }
    // 1 when the library's phasor equals the per-sample evaluation bit for bit.
    double ref[2];
    calc_reference::DftPhasor(Last(w), n, 0.0, ref);
    // The bool becomes the counter value 1 or 0.
    state.counters["identical"] = SameBits(out[0], ref[0]) && SameBits(out[1], ref[1]);
}

void PhasorPerSample(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto w = Wave(n, n, 20000, 30, 3000);
    double out[2];
    for (auto _ : state) {
        calc_reference::DftPhasor(Last(w), n, 0.0, out);
        benchmark::DoNotOptimize(out);
    }
}

void Rms(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto w = Wave(n, n, 20000, 30, 3000);
    for (auto _ : state) benchmark::DoNotOptimize(CalcRms(Last(w), n, 0.01));
}

// Orders 1 to 11, as the harmonics window and the export compute them.
void HarmonicsTable(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto w = Wave(n, n, 20000, 30, 3000);
    for (auto _ : state) {
        for (int32_t h = 1; h <= 11; ++h) {
            benchmark::DoNotOptimize(CalcHarmonicRms(Last(w), n, 0.01, h));
        }
    }
    // Computed after the timed loop, and every order from 1 to 11 must match for the counter to be
    // 1.
    bool identical = true;
    for (int32_t h = 1; h <= 11; ++h) {
        identical = identical && SameBits(CalcHarmonicRms(Last(w), n, 0.01, h),
                                          calc_reference::HarmonicRms(Last(w), n, 0.01, h));
    }
    state.counters["identical"] = identical;
}

void HarmonicsPerSample(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto w = Wave(n, n, 20000, 30, 3000);
    for (auto _ : state) {
        for (int32_t h = 1; h <= 11; ++h) {
            benchmark::DoNotOptimize(calc_reference::HarmonicRms(Last(w), n, 0.01, h));
        }
    }
}

// Bins 0 to 192 over sixteen cycles.
void SpectrumTable(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    // Sixteen cycles of samples; at n = 128 that is 2048.
    const int32_t m = 16 * n;
    const auto w = Wave(n, m, 20000, 30, 3000);
    std::vector<double> c(m), s(m);
    for (int32_t j = 0; j < m; ++j) {
        // 0.0625 is 1/16, so each step is a sixteenth of the per-sample fundamental angle. At n =
        // 64, j = 1 gives 2π/1024. The tables are filled before timing, so only the sums are
        // measured.
        const double a = 2.0 * j * kCalcPi * 0.0625 / n;
        c[j] = std::cos(a);
        s[j] = std::sin(a);
    }
    for (auto _ : state) {
        // Bins 0 to 192 make 193 calls per iteration.
        for (int32_t b = 0; b <= 192; ++b) {
            benchmark::DoNotOptimize(CalcHarmonicRmsTable(Last(w), n, 0.01, b, c.data(), s.data()));
        }
    }
}

void SpectrumDirect(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto w = Wave(n, 16 * n, 20000, 30, 3000);
    for (auto _ : state) {
        for (int32_t b = 0; b <= 192; ++b) {
            benchmark::DoNotOptimize(CalcHarmonicRms16(Last(w), n, 0.01, b));
        }
    }
}

// Three phases 120 degrees apart. The voltages are pure sines of 28000; the currents lag a further
// 30 degrees and carry a 1500 third harmonic.
struct PhaseSet {
    std::vector<int16_t> v[3];
    std::vector<int16_t> i[3];
    explicit PhaseSet(int32_t n) {
        for (int p = 0; p < 3; ++p) {
            v[p] = Wave(n, n, 28000, 120.0 * p);
            i[p] = Wave(n, n, 9000, 120.0 * p + 30, 1500);
        }
    }
};

// The request is built once outside the loop. Each iteration recomputes it, and the results are
// read from A and B.
void Impedance(benchmark::State& state, uint8_t kind) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const PhaseSet set(n);
    CalcRequest r;
    r.reference = Last(set.v[0]);
    r.n = n;
    r.kind = kind;
    // The single-phase kind takes one voltage and two currents. The other kind takes two voltage
    // and current pairs from phases a and b.
    if (kind == kCalcKindImpedance) {
        r.inputs[0] = Last(set.v[0]);
        r.inputs[1] = Last(set.i[0]);
        r.inputs[2] = Last(set.i[1]);  // stands in for a residual current
        r.corrections[4] = r.corrections[5] = 90;
    } else {
        r.inputs[0] = Last(set.v[0]);
        r.inputs[1] = Last(set.i[0]);
        r.inputs[2] = Last(set.v[1]);
        r.inputs[3] = Last(set.i[1]);
    }
    for (double& s : r.scales) s = 0.01;
    for (auto _ : state) {
        CalcByKind(r);
        benchmark::DoNotOptimize(r.A);
        benchmark::DoNotOptimize(r.B);
    }
}

void ImpedanceKind0(benchmark::State& state) { Impedance(state, kCalcKindImpedance); }
void ImpedanceKind16(benchmark::State& state) { Impedance(state, kCalcKindImpedanceLineToLine); }

// Inputs 0 to 2 are the phase voltages and 3 to 5 the phase currents; both sets are requested.
void SymmetricalComponents(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const PhaseSet set(n);
    SeqCalcRequest r;
    r.reference = Last(set.v[0]);
    r.n = n;
    for (int p = 0; p < 3; ++p) {
        r.inputs[p] = Last(set.v[p]);
        r.inputs[3 + p] = Last(set.i[p]);
    }
    for (double& s : r.scales) s = 0.01;
    r.computeVoltages = r.computeCurrents = 1;
    for (auto _ : state) {
        CalcSymmetricalComponents(r);
        benchmark::DoNotOptimize(r.magnitudes);
    }
}

}  // namespace

// Cycle lengths of 16, 64, 80 and 256 samples, appended to each registration below.
#define CALC_WINDOWS ->Arg(16)->Arg(64)->Arg(80)->Arg(256)

BENCHMARK(PhasorTable) CALC_WINDOWS;
BENCHMARK(PhasorPerSample) CALC_WINDOWS;
BENCHMARK(Rms) CALC_WINDOWS;
BENCHMARK(HarmonicsTable) CALC_WINDOWS;
BENCHMARK(HarmonicsPerSample) CALC_WINDOWS;
// The spectrum uses sixteen cycles, so these lengths mean windows of 1024, 1280 and 2048 samples.
BENCHMARK(SpectrumTable)->Arg(64)->Arg(80)->Arg(128);
BENCHMARK(SpectrumDirect)->Arg(64)->Arg(80)->Arg(128);
BENCHMARK(ImpedanceKind0) CALC_WINDOWS;
BENCHMARK(ImpedanceKind16) CALC_WINDOWS;
BENCHMARK(SymmetricalComponents) CALC_WINDOWS;

// The table-driven harmonics against the per-sample sums, at the cycle lengths of 3200 and
// 4800 Hz records. Built on the library without its tables, both sides evaluate per sample:
// the ratios are only shown there, the goals being those of the tables.
#ifndef CALC_BENCH_LIBRARY_PER_SAMPLE
BENCH_RATIO_AT_LEAST("table Fourier, harmonics speed-up at 64 samples", "HarmonicsPerSample/64",
                     "HarmonicsTable/64", 5.0);
// The benchmark names carry their argument after a slash. Per-sample time over table time must
// reach at least 5.
BENCH_RATIO_AT_LEAST("table Fourier, harmonics speed-up at 80 samples", "HarmonicsPerSample/80",
                     "HarmonicsTable/80", 5.0);
#else
// The ratio is reversed here, table over per-sample, and shown without a goal.
BENCH_RATIO_SHOWN("library without tables, harmonics at 64 samples against the per-sample sums",
                  "HarmonicsTable/64", "HarmonicsPerSample/64");
BENCH_RATIO_SHOWN("library without tables, harmonics at 80 samples against the per-sample sums",
                  "HarmonicsTable/80", "HarmonicsPerSample/80");
#endif

BENCHSUPPORT_MAIN()
