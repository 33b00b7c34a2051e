// Converting a full-size recorder file (132096 samples per channel), against the floor of
// reading its bytes and writing the output's bytes once. Both run with fresh buffers in every
// iteration and write durably, and are timed on the wall clock (the fsync waits off the CPU).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include "RecImport/Convert.h"
#include "platform/FileIo.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace {

struct Fixture {
    std::filesystem::path dir;
    std::string src;
    std::vector<uint8_t> bytes;
    Fixture() {
        dir = std::filesystem::temp_directory_path() /
              ("bench_recimport_" + std::to_string(::getpid()));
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_ConvertFullSizeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor, under the conversion's own conditions: every iteration reads the source's bytes
// once into a fresh buffer that is not zero-filled, and writes as many bytes as the output has
// once, the way the system writes every file (platform::WriteFileAtomically: a temporary file,
// fsync, a rename over the previous copy).
void BM_ReadAndWriteBytesOnce(benchmark::State& state) {
    Fixture& f = Data();
    const std::string dst = (f.dir / "copy.osc").string();
    const size_t outSize = recimport::OutputFileSize(132096);
    for (auto _ : state) {
        platform::ByteBuffer buf(std::max(outSize, f.bytes.size()));
        if (!platform::ReadWholeFile(f.src, buf, f.bytes.size())) {
            state.SkipWithError("read failed");
            break;
        }
        const size_t read = buf.size();
        buf.Resize(std::max(outSize, read));  // the storage read into, no second buffer
        if (buf.size() > read) std::memset(buf.data() + read, 0, buf.size() - read);
        if (!platform::WriteFileAtomically(dst, buf.data(), outSize)) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_ReadAndWriteBytesOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison only: the same bytes written without the temporary file and the fsync (a write
// that a power cut may lose), to show what durability costs on this disk.
void BM_ReadAndWriteBytesOnceNoSync(benchmark::State& state) {
    Fixture& f = Data();
    const std::string dst = (f.dir / "copy-nosync.osc").string();
    const size_t outSize = recimport::OutputFileSize(132096);
    for (auto _ : state) {
        platform::ByteBuffer buf(std::max(outSize, f.bytes.size()));
        if (!platform::ReadWholeFile(f.src, buf, f.bytes.size())) {
            state.SkipWithError("read failed");
            break;
        }
        const size_t read = buf.size();
        buf.Resize(std::max(outSize, read));  // the storage read into, no second buffer
        if (buf.size() > read) std::memset(buf.data() + read, 0, buf.size() - read);
        std::FILE* o = std::fopen(dst.c_str(), "wb");
        if (o == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        std::fwrite(buf.data(), 1, outSize, o);
        std::fclose(o);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_ReadAndWriteBytesOnceNoSync)->Unit(benchmark::kMillisecond)->UseRealTime();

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

BENCH_RATIO_AT_MOST("conversion, full-size file against its floor", "BM_ConvertFullSizeFile",
                    "BM_ReadAndWriteBytesOnce", 3.0);

BENCHSUPPORT_MAIN()
