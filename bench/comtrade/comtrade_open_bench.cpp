// Opening a COMTRADE record into the record store: a synthetic 10 MB BINARY record of 40 analog
// channels x 131072 samples (the default selection of 16 and their requantization included) and
// the same content as ASCII, each against the floor of reading the file's bytes and copying them
// once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Goals.h"
#include "bench/support/ReadFloor.h"
#include "bench/support/ScratchFolder.h"
#include "common/MessageSink.h"
#include "platform/FileIo.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAnalog = 40;
constexpr int kDigital = 16;
constexpr int kRows = 131072;
constexpr double kRate = 6400.0;

// Channel k's count at row j: three-phase sets of voltages and currents on several circuits
// with some harmonic content; the digital channels switch now and then.
int16_t Count(int k, int j) {
    const double w = 2 * 3.14159265358979323846 * 50.0 * j / kRate;
    const double phase = 2.0943951023931953 * (k % 3);
    return static_cast<int16_t>(std::lround(20000 * std::sin(w - phase) + 900 * std::sin(5 * w)));
}

std::string Cfg(const char* format) {
    std::string t = "Bench station,Bench device,1999\r\n";
    t += std::to_string(kAnalog + kDigital) + "," + std::to_string(kAnalog) + "A," +
         std::to_string(kDigital) + "D\r\n";
    static const char* const kPhase[3] = {"A", "B", "C"};
    for (int k = 0; k < kAnalog; ++k) {
        const bool voltage = (k / 3) % 2 == 0;
        char line[200];
        std::snprintf(line, sizeof line, "%d,%s%s %d,%s,Feeder %d,%s,%s,0,0,-32767,32767,1000,1,P\r\n",
                      k + 1, voltage ? "V" : "I", kPhase[k % 3], k / 6 + 1, kPhase[k % 3], k / 6 + 1,
                      voltage ? "kV" : "A", voltage ? "0.0125" : "0.5");
        t += line;
    }
    for (int d = 0; d < kDigital; ++d)
        t += std::to_string(d + 1) + ",Contact " + std::to_string(d + 1) + ",,,0\r\n";
    t += "50\r\n1\r\n6400," + std::to_string(kRows) + "\r\n";
    t += "24/08/2016,10:09:46.000000\r\n24/08/2016,10:09:46.500000\r\n";
    t += std::string(format) + "\r\n1\r\n";
    return t;
}

struct Files {
    std::string binaryCfg, asciiCfg;
};

const Files& MadeFiles() {
    static const Files files = [] {
        // The files (about 50 MB) go when the run ends.
        const fs::path& dir = benchsupport::ScratchFolder("comtrade_open_bench");
        const size_t rowBytes = 8 + 2 * kAnalog + 2 * ((kDigital + 15) / 16);
        std::vector<uint8_t> dat(rowBytes * kRows);
        std::string ascii;
        ascii.reserve(static_cast<size_t>(kRows) * (16 + 7 * kAnalog + 2 * kDigital));
        char buf[32];
        for (int j = 0; j < kRows; ++j) {
            uint8_t* row = dat.data() + rowBytes * static_cast<size_t>(j);
            const uint32_t n = static_cast<uint32_t>(j + 1);
            const uint32_t t = static_cast<uint32_t>(std::lround(j * 1e6 / kRate));
            std::memcpy(row, &n, 4);
            std::memcpy(row + 4, &t, 4);
            std::snprintf(buf, sizeof buf, "%u,%u", n, t);
            ascii += buf;
            for (int k = 0; k < kAnalog; ++k) {
                const int16_t x = Count(k, j);
                std::memcpy(row + 8 + 2 * k, &x, 2);
                std::snprintf(buf, sizeof buf, ",%d", x);
                ascii += buf;
            }
            uint16_t word = 0;
            for (int d = 0; d < kDigital; ++d) {
                const bool on = ((j >> (10 + d % 4)) & 1) != 0 && d < 6;
                if (on) word = static_cast<uint16_t>(word | (1u << d));
                ascii += on ? ",1" : ",0";
            }
            std::memcpy(row + 8 + 2 * kAnalog, &word, 2);
            ascii += "\r\n";
        }
        Files f;
        f.binaryCfg = (dir / "binary.cfg").string();
        f.asciiCfg = (dir / "ascii.cfg").string();
        const std::string bc = Cfg("BINARY"), ac = Cfg("ASCII");
        platform::WriteFileAtomically(f.binaryCfg, bc);
        platform::WriteFileAtomically((dir / "binary.dat").string(), dat.data(), dat.size());
        platform::WriteFileAtomically(f.asciiCfg, ac);
        platform::WriteFileAtomically((dir / "ascii.dat").string(),
                                      reinterpret_cast<const uint8_t*>(ascii.data()), ascii.size());
        return f;
    }();
    return files;
}

// Each measure starts after one open of its own that is not timed: the memory it takes from the
// system is then in use, as it is for every open of a running program but the first (the first
// touch of fresh pages is the system's cost, and on a loaded virtual machine a large one).
void Open(benchmark::State& state, const std::string& cfg) {
    auto open = [&cfg] {
        CollectingSink sink;
        return comtrade::LoadComtrade(cfg, sink, nullptr);
    };
    if (!open()) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (!open()) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(Store().Analog[15][1000]);
    }
    if (Store().Header.Length != kRows) state.SkipWithError("not the whole record");
}

// As little as can be done with the record: its files' bytes read and copied once, into buffers
// that, like the record store, live across opens.
void Floor(benchmark::State& state, const std::string& cfg) {
    const std::string dat = cfg.substr(0, cfg.size() - 4) + ".dat";
    std::vector<uint8_t> bytes, copy;
    auto readAndCopy = [&] {
        const long a = benchsupport::ReadAndCopyOnce(cfg, bytes, copy);
        return a >= 0 &&
               benchsupport::ReadAndCopyOnce(dat, bytes, copy, static_cast<size_t>(a)) >= 0;
    };
    if (!readAndCopy()) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (!readAndCopy()) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_OpenBinaryRecord(benchmark::State& state) { Open(state, MadeFiles().binaryCfg); }
void BM_OpenBinaryFloorReadAndCopyOnce(benchmark::State& state) {
    Floor(state, MadeFiles().binaryCfg);
}
void BM_OpenAsciiRecord(benchmark::State& state) { Open(state, MadeFiles().asciiCfg); }
void BM_OpenAsciiFloorReadAndCopyOnce(benchmark::State& state) {
    Floor(state, MadeFiles().asciiCfg);
}
BENCHMARK(BM_OpenBinaryRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBinaryFloorReadAndCopyOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAsciiRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAsciiFloorReadAndCopyOnce)->Unit(benchmark::kMillisecond);

BENCH_RATIO_AT_MOST("open BINARY record", "BM_OpenBinaryRecord",
                    "BM_OpenBinaryFloorReadAndCopyOnce", 3.0);
// The ASCII record against the floor of its own bytes (about three times the BINARY file's), and,
// for information, against the BINARY floor of the same content.
BENCH_RATIO_AT_MOST("open ASCII record, against its own bytes", "BM_OpenAsciiRecord",
                    "BM_OpenAsciiFloorReadAndCopyOnce", 15.0);
BENCH_RATIO_SHOWN("open ASCII record, against the BINARY floor of the same content",
                  "BM_OpenAsciiRecord", "BM_OpenBinaryFloorReadAndCopyOnce");

}  // namespace

BENCHSUPPORT_MAIN();
