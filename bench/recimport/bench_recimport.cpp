// Converting a full-size recorder file (132096 samples per channel), against the floor of
// reading its bytes and writing the output's bytes once.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RecImport/Convert.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace {

struct Fixture {
    std::filesystem::path dir;
    std::string src;
    std::vector<uint8_t> bytes;
    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("bench_recimport_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        recgen::RecorderSpec layout = recgen::DefaultSpec();
        layout.n = 132096;
        recgen::Synthesize(layout, recgen::FaultModel{});
        bytes = recgen::BuildRecorderFile(layout);
        src = (dir / "full.bin").string();
        recgen::WriteFileBytes(src, bytes);
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_ConvertFullSizeFile(benchmark::State& state) {
    Fixture& f = Data();
    const std::string root = (f.dir / "root").string();
    std::string out, msg;
    for (auto _ : state) {
        if (recimport::ConvertRecorderFile(f.src, root, out, msg, 0, {}, {}) != 1) {
            state.SkipWithError(msg.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_ConvertFullSizeFile)->Unit(benchmark::kMillisecond);

// The floor: read the source's bytes and write as many bytes as the output has, once each.
void BM_ReadAndWriteBytesOnce(benchmark::State& state) {
    Fixture& f = Data();
    const std::string dst = (f.dir / "copy.osc").string();
    const size_t outSize = recimport::OutputFileSize(132096);
    for (auto _ : state) {
        std::ifstream in(f.src, std::ios::binary);
        std::vector<uint8_t> buf(f.bytes.size());
        in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
        buf.resize(outSize);
        std::FILE* o = std::fopen(dst.c_str(), "wb");
        std::fwrite(buf.data(), 1, buf.size(), o);
        std::fclose(o);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_ReadAndWriteBytesOnce)->Unit(benchmark::kMillisecond);

void BM_BuildOutputInMemory(benchmark::State& state) {
    Fixture& f = Data();
    recimport::RecorderFile rec;
    recimport::DecodeRecorderFile(f.bytes, rec);
    for (auto _ : state) {
        auto out = recimport::BuildWaveformFile(rec, {}, {});
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BuildOutputInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
