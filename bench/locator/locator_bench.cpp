// The fault locator on the demo's record as the converter writes it (132096 samples at 4800 Hz,
// the phase-a fault at 350 ms, 18 km out): the search of the fault's steady stretch on the
// line's currents, and the whole window's picture as a cursor step redraws it.
#include <benchmark/benchmark.h>

#include <vector>

#include "Plg_Ohm/OhmLines.h"
#include "RecImport/Convert.h"
#include "RecImport/RecorderFile.h"
#include "common/MessageSink.h"
#include "plugin/HostDataFill.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace {

// Builds the demo record once: a recorder file generated from a two-feeder network model is
// decoded, converted to a waveform file and loaded into the store. One line-constant record is
// then encoded and handed to the host data. If decoding or loading fails, it returns early and ok
// stays false.
struct DemoRecord {
    DlgHostData data{};
    uint8_t* table = nullptr;
    std::vector<uint8_t> constants;
    LineConstRecord line;
    bool ok = false;

    DemoRecord() {
        recgen::NetworkModel model;
        model.secondFeeder = true;
        const std::vector<uint8_t> src =
            recgen::BuildRecorderFile(recgen::NetworkSpec(model, 132096, 4800));
        recimport::RecorderFile file;
        if (recimport::DecodeRecorderFile(src, file) != recimport::DecodeResult::Ok) return;
        const std::vector<uint8_t> osc = recimport::BuildWaveformFile(file, {}, {});
        SilentSink sink;
        if (!OscFileReader(sink).Load(osc.data(), osc.size())) return;
        RecordStore& st = Store();
        line.ctSet = static_cast<uint16_t>(st.Disp.SouIndex[1] + 1);
        line.ptSet = static_cast<uint16_t>(st.Disp.SouIndex[0] + 1);
        line.r0 = 0.20f;
        line.x0 = 1.20f;
        line.r1 = 0.06f;
        line.x1 = 0.40f;
        constants.assign(kLineConstRecordSize, 0);
        EncodeLineConstRecord(line, constants.data());
        // table points into constants' buffer, and the host data is filled from it, so constants
        // must keep that buffer while data is in use.
        table = constants.data();
        st.Setting.LineConstCount = 1;
        st.Setting.Flag_FL2 = 1;
        st.Disp.Active = 1;
        // 1680 + 96 = 1776, the same sample that FaultStretchOfTheDemo passes to FindFaultStretch.
        st.Disp.NewLine[1] = 1680 + 96;
        plugin::FillHostDataFrom(st, data, &table);
        ok = true;
    }
    plugin::HostView Host() const { return plugin::HostView(&data); }
};

DemoRecord& Demo() {
    // Built on the first call and shared by both benchmarks.
    static DemoRecord r;
    return r;
}

void FaultStretchOfTheDemo(benchmark::State& state) {
    DemoRecord& r = Demo();
    // When the load failed, the benchmark is skipped with this message and its timed loop does not
    // run.
    if (!r.ok) state.SkipWithError("the demo record did not load");
    for (auto _ : state) benchmark::DoNotOptimize(ohm::FindFaultStretch(r.Host(), r.line, 1776));
}

void WindowAtACursorStep(benchmark::State& state) {
    DemoRecord& r = Demo();
    if (!r.ok) state.SkipWithError("the demo record did not load");
    int32_t step = 0;
    for (auto _ : state) {
        // Moves cursor 1 by one sample per iteration, cycling through 1776..1839, so each picture
        // is built at a new cursor position. The cursor is not reset afterwards.
        Store().Disp.NewLine[1] = 1776 + (step++ % 64);
        benchmark::DoNotOptimize(ohm::BuildPicture(r.Host(), {}, 488));
    }
}

}  // namespace

BENCHMARK(FaultStretchOfTheDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowAtACursorStep)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
