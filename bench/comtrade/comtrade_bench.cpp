// The COMTRADE export of a full-size record (132096 samples) against writing the same number of
// bytes once through the same atomic file service, and against the floor of the export itself:
// its two files written durably from memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Quillet/Quillet.h"
#include "platform/FileIo.h"
#include "tools/recordgen/RecordGen.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("comtrade_bench_" + std::to_string(getpid()));
        fs::create_directories(d / "out");
        SyntheticRecordOptions o;
        o.length = 132096;
        o.frequency = 4800;
        o.trigger = 4800;
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        platform::WriteFileAtomically((d / "full.osc").string(), bytes.data(), bytes.size());
        return d;
    }();
    return dir;
}

void BM_ExportFullRecord(benchmark::State& state) {
    std::string in = (Folder() / "full.osc").string();
    std::string out = (Folder() / "out").string() + "/";
    for (auto _ : state) {
        if (QL_Quillet(in.data(), out.data()) != 0) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportFullRecord)->Unit(benchmark::kMillisecond);

void BM_WriteSameBytesOnce(benchmark::State& state) {
    std::string in = (Folder() / "full.osc").string();
    std::string out = (Folder() / "out").string() + "/";
    QL_Quillet(in.data(), out.data());
    const size_t bytes =
        fs::file_size(Folder() / "out" / "full.dat") + fs::file_size(Folder() / "out" / "full.cfg");
    const std::vector<uint8_t> data(bytes, 0x5a);
    const std::string target = (Folder() / "out" / "plain.bin").string();
    for (auto _ : state) platform::WriteFileAtomically(target, data.data(), data.size());
}
BENCHMARK(BM_WriteSameBytesOnce)->Unit(benchmark::kMillisecond);

// The floor of the export under its own conditions: the two files it writes (the same sizes),
// each written durably through the atomic file service, from bytes already in memory.
void BM_DurableWritesOfTheSameFiles(benchmark::State& state) {
    std::string in = (Folder() / "full.osc").string();
    std::string out = (Folder() / "out").string() + "/";
    QL_Quillet(in.data(), out.data());
    const std::vector<uint8_t> dat(fs::file_size(Folder() / "out" / "full.dat"), 0x5a);
    const std::vector<uint8_t> cfg(fs::file_size(Folder() / "out" / "full.cfg"), 0x5a);
    const std::string datPath = (Folder() / "out" / "floor.dat").string();
    const std::string cfgPath = (Folder() / "out" / "floor.cfg").string();
    for (auto _ : state) {
        platform::WriteFileAtomically(datPath, dat.data(), dat.size());
        platform::WriteFileAtomically(cfgPath, cfg.data(), cfg.size());
    }
}
BENCHMARK(BM_DurableWritesOfTheSameFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
