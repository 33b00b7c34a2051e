// Loading and saving a full-size record (16 analog channels of 132096 samples, 32 digital),
// each next to its floor: reading the file's bytes and copying them once, or writing the same
// bytes. Load includes everything derived (phase sets, time axis, computed channels, report).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"
#include "bench/support/ReadFloor.h"

#include "common/MessageSink.h"
#include "tools/recordgen/RecordGen.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"

namespace {

std::string BenchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/ondra_record_bench_" +
           std::to_string(::getpid());
}

const std::string& FullRecordPath() {
    static const std::string path = [] {
        const std::string folder = BenchFolder();
        std::system(("mkdir -p '" + folder + "'").c_str());
        SyntheticRecordOptions o;
        o.length = 132096;
        o.trigger = 20000;
        ResetRecordForNewDocument();
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        const std::string p = folder + "/full.osc";
        if (!WriteFileAtomically(p, bytes.data(), bytes.size())) std::abort();
        return p;
    }();
    return path;
}

void BM_LoadFullRecord(benchmark::State& state) {
    const std::string& path = FullRecordPath();
    SilentSink sink;
    for (auto _ : state) {
        if (!OscFileReader(sink).LoadFile(path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(Store().Computed[7][1000]);
    }
}
BENCHMARK(BM_LoadFullRecord)->Unit(benchmark::kMillisecond);

void BM_LoadFloorReadAndCopyOnce(benchmark::State& state) {
    const std::string& path = FullRecordPath();
    // As little as can be done with the file: read it and copy it once, into buffers that, like
    // the record store, live across loads.
    std::vector<uint8_t> bytes, copy;
    for (auto _ : state) {
        if (benchsupport::ReadAndCopyOnce(path, bytes, copy) < 0) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_LoadFloorReadAndCopyOnce)->Unit(benchmark::kMillisecond);

void BM_SaveFullRecord(benchmark::State& state) {
    SilentSink sink;
    SilentSink loadSink;
    if (!OscFileReader(loadSink).LoadFile(FullRecordPath())) state.SkipWithError("load failed");
    const std::string path = BenchFolder() + "/Merged_data/save.osc";
    for (auto _ : state) {
        if (!OscFileWriter(sink).SaveFile(path)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveFullRecord)->Unit(benchmark::kMillisecond);

void BM_SaveFloorWriteTheSameBytes(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(FullRecordPath(), bytes)) state.SkipWithError("read failed");
    const std::string path = BenchFolder() + "/floor.osc";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            state.SkipWithError("open failed");
            break;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(BM_SaveFloorWriteTheSameBytes)->Unit(benchmark::kMillisecond);

// The same bytes written durably, as a save writes them (flushed to the disk before the rename).
void BM_SaveFloorWriteTheSameBytesAndSync(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(FullRecordPath(), bytes)) state.SkipWithError("read failed");
    const std::string path = BenchFolder() + "/floor_sync.osc";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            state.SkipWithError("open failed");
            break;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
    }
}
BENCHMARK(BM_SaveFloorWriteTheSameBytesAndSync)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO_AT_MOST("load, full record against its floor", "BM_LoadFullRecord",
                    "BM_LoadFloorReadAndCopyOnce", 3.0);

BENCHSUPPORT_MAIN()
