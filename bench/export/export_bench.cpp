// The text export over a full-size range (132096 samples at 3200 Hz, one row per sample) against
// one pass of the calculation library over the same rows: the routines whose results the rows
// print, called once per cell. The ratio of the two is what the export adds (channel lookups,
// cell formats, the text itself). The text goes to a sink that only counts its bytes, and, as
// the export dialog writes it, through an atomic file writer into a file.
#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Plg_Export/core/ExportCsv.h"
#include "calc/Calc.h"
#include "platform/FileIo.h"
#include "plugin/HostDataFill.h"
#include "plugin/ValueRules.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

namespace {

struct FullRecord {
    uint8_t* lineConst = nullptr;
    DlgHostData data{};

    FullRecord() {
        std::setlocale(LC_NUMERIC, "C");
        SyntheticRecordOptions o;
        o.length = kMaxSamples;
        o.frequency = 3200;
        o.trigger = 40000;
        FillSyntheticRecord(o);
        Store().Disp.Kijun_ch = 0;
        Store().Setting.Flag_Language = 1;
        plugin::FillHostDataFrom(Store(), data, &lineConst);
    }
    plugin::HostView Host() const { return plugin::HostView(&data); }
};

FullRecord& Record() {
    static FullRecord r;
    return r;
}

textexport::ExportOptions WholeRange(int mode) {
    using namespace textexport;
    ExportOptions o;
    o.mode = mode;
    o.start = 0.0;
    o.end = EndLimitMs(3200.0, kMaxSamples);
    o.interval = 0.0;
    o.items[kItemInstant] = o.items[kItemRms] = o.items[kItemFrequency] = true;
    o.items[kItemSymmetrical] = o.items[kItemPower] = o.items[kItemImpedance] = true;
    return o;
}

void Export(benchmark::State& state, int mode) {
    const plugin::HostView host = Record().Host();
    const textexport::ExportOptions o = WholeRange(mode);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        textexport::WriteCsv(host, o, [&](std::string_view b) {
            bytes += b.size();
            return true;
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = bytes / 1e6;
}

// The export written as the dialog writes it: every piece through one atomic file writer,
// committed (flushed and put in place) at the end.
void ExportToFile(benchmark::State& state, int mode) {
    const plugin::HostView host = Record().Host();
    const textexport::ExportOptions o = WholeRange(mode);
    const char* tmp = std::getenv("TMPDIR");
    const std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/ondra-bench-export-" + std::to_string(getpid()) + ".csv";
    for (auto _ : state) {
        platform::AtomicFileWriter file(path);
        const bool written = textexport::WriteCsv(host, o, [&](std::string_view b) {
            return file.Write(b.data(), b.size());
        });
        if (!written || !file.Commit()) state.SkipWithError("the export file was not written");
    }
    std::remove(path.c_str());
}

// The per-entry cells' routines for every table entry (a window's RMS taken once, as the
// export takes it for its RMS and frequency cells), and in element mode the three-phase
// requests, once per row.
void Calculations(benchmark::State& state, int mode) {
    const plugin::HostView host = Record().Host();
    const textexport::ChannelTable t = textexport::SetupChannelTable(host, mode, 1);
    const int32_t n = host.N();
    double sink = 0.0;
    for (auto _ : state) {
        for (int32_t p = 0; p < kMaxSamples; ++p) {
            for (int e = 0; e < t.count; ++e) {
                const int c = t.channel[e];
                const OscChannelRecord* ch = host.Channel(c);
                if (ch == nullptr) continue;
                const double scale = plugin::ChannelScale(*ch, 0);
                if (const int16_t* s = host.Sample(c, p)) sink += RoundToDigits(*s * scale, 2);
                // One RMS per window, for its cell and for the frequency's check of the wave.
                if (const int16_t* w = host.Window(c, p)) {
                    const double raw = CalcRms(w, n, 1.0);
                    sink += raw * scale;
                    sink += plugin::CalcFrequencyZeroCrossAtRms(host, c, p, raw);
                } else {
                    sink += plugin::CalcFrequencyZeroCross(host, c, p);
                }
            }
            if (mode != textexport::kModeElement || p < n) continue;
            SeqCalcRequest req;
            req.reference = host.Window(0, p);
            req.n = n;
            for (int k = 0; k < 6; ++k) {
                const int c = k < 3 ? t.channel[k] : t.channel[k + 1];
                req.inputs[k] = host.Window(c, p);
                req.scales[k] = plugin::ChannelScale(*host.Channel(c), 0);
            }
            req.computeVoltages = req.computeCurrents = 1;
            CalcSymmetricalComponents(req);
            CalcThreePhasePower(req);
            sink += req.magnitudes[0];
            for (int loop = 0; loop < 7; ++loop) {
                CalcRequest z;
                z.reference = req.reference;
                z.n = n;
                const int i = loop < 4 ? loop : loop - 4;
                z.inputs[0] = host.Window(t.channel[i], p);
                z.inputs[1] = host.Window(t.channel[4 + i], p);
                z.scales[0] = req.scales[0];
                z.scales[1] = req.scales[3];
                if (loop >= 4) {
                    const int j = (i + 1) % 3;
                    z.inputs[2] = host.Window(t.channel[j], p);
                    z.inputs[3] = host.Window(t.channel[4 + j], p);
                    z.scales[2] = req.scales[0];
                    z.scales[3] = req.scales[3];
                }
                z.kind = loop < 4 ? kCalcKindImpedance : kCalcKindImpedanceLineToLine;
                CalcByKind(z);
                sink += z.A;
            }
        }
        benchmark::DoNotOptimize(sink);
    }
}

void ExportElementAllItems(benchmark::State& s) { Export(s, textexport::kModeElement); }
void CalculationsElementAllItems(benchmark::State& s) { Calculations(s, textexport::kModeElement); }
void ExportElementAllItemsToFile(benchmark::State& s) { ExportToFile(s, textexport::kModeElement); }
void Export16Channels(benchmark::State& s) { Export(s, textexport::kModeAll); }
void Export16ChannelsToFile(benchmark::State& s) { ExportToFile(s, textexport::kModeAll); }
void Calculations16Channels(benchmark::State& s) { Calculations(s, textexport::kModeAll); }

}  // namespace

BENCHMARK(ExportElementAllItems)->Unit(benchmark::kMillisecond);
BENCHMARK(CalculationsElementAllItems)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportElementAllItemsToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Export16Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(Export16ChannelsToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Calculations16Channels)->Unit(benchmark::kMillisecond);

BENCH_RATIO_AT_MOST("text export, element mode, against its calculations",
                    "ExportElementAllItems", "CalculationsElementAllItems", 1.3);
BENCH_RATIO_AT_MOST("text export, 16 channels, against its calculations", "Export16Channels",
                    "Calculations16Channels", 1.3);

BENCH_RATIO_AT_MOST("text export, element mode, written to its file, against its calculations",
                    "ExportElementAllItemsToFile", "CalculationsElementAllItems", 1.5);
BENCH_RATIO_AT_MOST("text export, 16 channels, written to its file, against its calculations",
                    "Export16ChannelsToFile", "Calculations16Channels", 1.5);

BENCHSUPPORT_MAIN()
