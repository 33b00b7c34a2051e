// The fault-time search over a full-size fault record (16 analog channels of 132096 samples),
// next to its floor: one pass over the same samples (sum of squares of every analog sample).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/FaultTime.h"

namespace {

void FillFullRecord() {
    static bool filled = false;
    if (filled) return;
    SyntheticRecordOptions o;
    o.length = kMaxSamples;
    o.trigger = 20000;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    st.Setting.Flag_TimeOfRefVal = 0.15;
    filled = true;
}

void BM_FindFaultTimeFullRecord(benchmark::State& state) {
    FillFullRecord();
    RecordStore& st = Store();
    for (auto _ : state) {
        if (measure::FindFaultTime(st) != 1) state.SkipWithError("no fault found");
        benchmark::DoNotOptimize(st.Disp.NewLine[0]);
    }
}
BENCHMARK(BM_FindFaultTimeFullRecord)->Unit(benchmark::kMillisecond);

void BM_FloorOnePassOverSamples(benchmark::State& state) {
    FillFullRecord();
    const RecordStore& st = Store();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int c = 0; c < kAnalogChannels; ++c)
            for (int32_t i = 0; i < st.CommonLength; ++i)
                sum += int64_t{st.Analog[c][i]} * st.Analog[c][i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FloorOnePassOverSamples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
