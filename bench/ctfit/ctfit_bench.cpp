// Speed of the CT saturation fit: one full fault (0.3 s of a saturated current at 4800 Hz, found
// and fitted from the settings file's default start values) against one plain read of the
// channel's samples of a one-second record. The ratio of FitOneFault to ReadChannel is what a
// Preview costs compared with touching the channel once.
#include "calc/CtFit.h"
#include "tests/ctfit/SaturatedWave.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t kFrequency = 4800;
constexpr int32_t kCyc = 80;
constexpr int32_t kRecord = 4800;  // one second
constexpr int32_t kFault = 1500;   // the fitted range

const std::vector<int16_t>& Channel() {
    static const std::vector<int16_t> raw =
        ct_test::MakeSaturated(ct_test::SaturatedWave{}, kRecord).raw;
    return raw;
}

CtChannelSamples View() {
    CtChannelSamples c;
    c.samples = Channel().data();
    c.length = kRecord;
    c.calib = 1.0;
    c.conv = 1.0;
    c.cyc = kCyc;
    c.sample = kFrequency;
    return c;
}

CtStartValues Start() { return {20000.0, 0.01, 22000.0, 372.0, 0.0}; }

// Every sample of the channel read once as f64.
void ReadChannel(benchmark::State& state) {
    const std::vector<int16_t>& raw = Channel();
    for (auto _ : state) {
        double sum = 0;
        for (int16_t v : raw) sum += static_cast<double>(v);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ReadChannel);

// Sections of the fault range: copy, amplitude estimate, finder, section building.
void PrepareOneFault(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<FitSection> sections;
        FitVector a{};
        benchmark::DoNotOptimize(PrepareFit(View(), 0, kFault, Start(), sections, a));
        benchmark::DoNotOptimize(sections.data());
    }
}
BENCHMARK(PrepareOneFault);

// The whole fit of one fault: preparation and the Levenberg-Marquardt steps to convergence.
void FitOneFault(benchmark::State& state) {
    int32_t steps = 0;
    for (auto _ : state) {
        std::vector<FitSection> sections;
        FitVector a{};
        PrepareFit(View(), 0, kFault, Start(), sections, a);
        benchmark::DoNotOptimize(FitSaturationCurve(
            sections.data(), static_cast<int32_t>(sections.size()), a, nullptr, nullptr, &steps));
    }
    state.counters["steps"] = steps;
}
BENCHMARK(FitOneFault);

// The same fit on the worker thread, started and waited for as the dialog does.
void FitOneFaultOnWorker(benchmark::State& state) {
    std::vector<FitSection> sections;
    FitVector a{};
    PrepareFit(View(), 0, kFault, Start(), sections, a);
    CtFitWorker worker;
    for (auto _ : state) {
        worker.Start(sections, a);
        worker.Wait();
        benchmark::DoNotOptimize(worker.ExitCode());
    }
}
BENCHMARK(FitOneFaultOnWorker);

}  // namespace

BENCHMARK_MAIN();
