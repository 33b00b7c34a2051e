// The spectrum waterfall over a full-size record (132096 samples on each of 16 channels): sixteen
// spectra per channel spread from sixteen cycles in to the last sample, recomputed and drawn as
// the window does, against one pass of the sixteen-cycle table sums over the same windows and
// bins. The ratio of the two is what the model (tables, bounds, polygons, picture) adds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Plg_Fourier/SpectrumModel.h"
#include "calc/Calc.h"
#include "plugin/HostDataFill.h"

namespace {

constexpr int kN = 64;
constexpr double kFs = 3200.0;

struct FullRecord {
    std::unique_ptr<RecordStore> st = std::make_unique<RecordStore>();
    uint8_t* lineConst = nullptr;
    DlgHostData data{};

    FullRecord() {
        RecordStore& s = *st;
        const double w = 2.0 * 3.14159265358979 / kN;
        for (int c = 0; c < kAnalogChannels; ++c) {
            for (int n = 0; n < kMaxSamples; ++n)
                s.Analog[c][n] = static_cast<int16_t>(std::lround(9000.0 * std::sin(w * n + c) +
                                                                  2500.0 * std::sin(3 * w * n) +
                                                                  700.0 * std::sin(5.5 * w * n)));
            OscChannelRecord& r = s.Channels[c];
            r.type = 0x01;
            r.Unit = 0;
            StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Calib), 0.01);
            StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Conv), 1.0);
            r.RatioOsc = r.RatioRy = 1;
            s.StartIndex[c] = 0;
        }
        s.SamplingFrequency = kFs;
        s.SamplesPerCycle = kN;
        s.CommonLength = kMaxSamples;
        s.Disp.Active = 1;
        plugin::FillHostDataFrom(s, data, &lineConst);
    }
    plugin::HostView Host() const { return plugin::HostView(&data); }
};

FullRecord& Record() {
    static FullRecord r;
    return r;
}

spectrum::Settings Range(int channel) {
    spectrum::Settings s;
    s.start = 16 * kN;
    s.step = (kMaxSamples - 1 - s.start) / 15;
    s.end = s.start + 15 * s.step;
    s.channel = channel;
    s.rangeMode = 1;
    return s;
}

// What the window does for each channel: a recompute request, the paint, the picture.
void Waterfall16Channels(benchmark::State& state) {
    FullRecord& rec = Record();
    const plugin::HostView host = rec.Host();
    spectrum::SpectrumModel model;
    for (auto _ : state) {
        size_t items = 0;
        for (int c = 0; c < kAnalogChannels; ++c) {
            model.Apply(Range(c), host);
            if (!model.Paint(host)) state.SkipWithError("range refused");
            items += model.Picture(1050, 612, kFs).size();
        }
        benchmark::DoNotOptimize(items);
    }
    state.counters["spectra"] = 16.0 * kAnalogChannels;
}

// The sums alone: the fundamental and bins 1-192 of the same windows, tables built once.
void TableSumsOnePass(benchmark::State& state) {
    FullRecord& rec = Record();
    std::vector<double> cosTable, sinTable;
    spectrum::BuildTables(kN, cosTable, sinTable);
    const std::vector<int32_t> positions = spectrum::Positions(Range(0));
    for (auto _ : state) {
        double sum = 0.0;
        for (int c = 0; c < kAnalogChannels; ++c)
            for (int32_t p : positions) {
                const int16_t* last = &rec.st->Analog[c][p];
                const double f =
                    CalcHarmonicRmsTable(last, kN, 0.01, 16, cosTable.data(), sinTable.data());
                for (int b = 1; b < spectrum::kBins; ++b)
                    sum +=
                        CalcHarmonicRmsTable(last, kN, 0.01, b, cosTable.data(), sinTable.data()) /
                        f;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["spectra"] = static_cast<double>(positions.size()) * kAnalogChannels;
}

BENCHMARK(Waterfall16Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(TableSumsOnePass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
