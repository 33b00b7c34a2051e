// The settings store with N values in one key (about 64 bytes a value, as a key that collects a
// value per record does), for N from 1 250 to 80 000: reading the file (each iteration gives the
// store a file it has not read), writing one value back (read under the lock, rewritten, synced,
// renamed), and turning its bytes into the text written without the file. Each family is fitted
// to a cost growing as N: its bytes per second stay level as N grows, and the fit's RMS line
// stays small (a cost growing as N^2 halves the rate at each doubling and misses the fit).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/FileIo.h"
#include "platform/Registry.h"

namespace {

const char* const kKey = "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Many";

std::string FileOf(int values) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[";
    text += kKey;
    text += "]\r\n";
    char line[96];
    for (int i = 0; i < values; ++i) {
        std::snprintf(line, sizeof line, "\"Value%06d\"=\"settings text of value %06d, kept\"\r\n",
                      i, i);
        text += line;
    }
    return text;
}

// The benchmarks' folder, removed at the end of the run.
struct Scratch {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("registry_bench_" + std::to_string(::getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::filesystem::path& Folder() {
    static const Scratch scratch;
    return scratch.dir;
}

// Two files of the same contents: the store re-reads whenever the file it is pointed at changes.
void BM_ReadTheFile(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = FileOf(n);
    const std::string files[2] = {(Folder() / "read_a.reg").string(),
                                  (Folder() / "read_b.reg").string()};
    for (const std::string& f : files) platform::WriteFileAtomically(f, text);
    std::string value;
    int turn = 0;
    for (auto _ : state) {
        setenv("ONDRA_REGISTRY", files[turn ^= 1].c_str(), 1);
        if (!platform::RegQueryString(kKey, "Value000000", value)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReadTheFile)
    ->RangeMultiplier(4)
    ->Range(1250, 80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_WriteOneValue(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = FileOf(n);
    const std::string file = (Folder() / "write.reg").string();
    platform::WriteFileAtomically(file, text);
    setenv("ONDRA_REGISTRY", file.c_str(), 1);
    uint32_t i = 0;
    for (auto _ : state)
        if (!platform::RegSetDword(kKey, "Value000000", ++i)) state.SkipWithError("not written");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetComplexityN(n);
}
BENCHMARK(BM_WriteOneValue)
    ->RangeMultiplier(4)
    ->Range(1250, 80000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

void BM_TextAsWritten(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = FileOf(n);
    for (auto _ : state) benchmark::DoNotOptimize(platform::RegistryTextAsWritten(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetComplexityN(n);
}
BENCHMARK(BM_TextAsWritten)
    ->RangeMultiplier(4)
    ->Range(1250, 80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
