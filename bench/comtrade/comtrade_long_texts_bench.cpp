// Opening a COMTRADE record whose texts are far longer than any recorder writes: one channel
// name of 10 MB and a header (.hdr) line of 1 MB. The whole way to the screen short of drawing:
// the files read, the record mapped into the store, its import notes' lines made and laid out
// in the notes window's width (fixed-pitch measure). Against the floor of reading the files'
// bytes and copying them once: every step's time must grow with the texts' length, so the open
// stays within a small multiple of the floor.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/Goals.h"
#include "bench/support/ReadFloor.h"
#include "bench/support/ScratchFolder.h"
#include "common/MessageSink.h"
#include "common/Picture.h"
#include "platform/FileIo.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"
#include "viewer/core/ComtradeRoad.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameBytes = 10u << 20;
constexpr size_t kHeaderLineBytes = 1u << 20;
constexpr int kRows = 2000;

struct Files {
    std::string cfg, dat, hdr;
};

const Files& MadeFiles() {
    static const Files files = [] {
        const fs::path& dir = benchsupport::ScratchFolder("comtrade_long_texts_bench");
        // The long name: Chinese and Latin letters without a blank (the wrap breaks it between
        // characters); the header line: words.
        std::string name;
        name.reserve(kNameBytes + 16);
        while (name.size() < kNameBytes) name += "\xe7\xba\xbf\xe8\xb7\xaf" "Feeder7";
        std::string header;
        header.reserve(kHeaderLineBytes + 16);
        while (header.size() < kHeaderLineBytes) header += "relay 7 tripped phase A ";
        std::string cfg = "Long texts station,Bench device,2013\r\n3,3A,0D\r\n";
        cfg += "1," + name + ",A,Feeder 1,kV,0.01,0,0,-32767,32767,1000,1,P\r\n";
        cfg += "2,UB,B,Feeder 1,kV,0.01,0,0,-32767,32767,1000,1,P\r\n";
        cfg += "3,UC,C,Feeder 1,kV,0.01,0,0,-32767,32767,1000,1,P\r\n";
        cfg += "50\r\n1\r\n1000," + std::to_string(kRows) + "\r\n";
        cfg += "24/08/2016,10:09:46.000000\r\n24/08/2016,10:09:46.500000\r\nASCII\r\n1\r\n"
               "0,0\r\n0,0\r\n";
        std::string dat;
        for (int j = 0; j < kRows; ++j)
            dat += std::to_string(j + 1) + "," + std::to_string(j * 1000) + "," +
                   std::to_string(j % 200 - 100) + "," + std::to_string(j % 100) + ",0\r\n";
        Files f;
        f.cfg = (dir / "long.cfg").string();
        f.dat = (dir / "long.dat").string();
        f.hdr = (dir / "long.hdr").string();
        platform::WriteFileAtomically(f.cfg, cfg);
        platform::WriteFileAtomically(f.dat, dat);
        platform::WriteFileAtomically(f.hdr, header + "\r\nsecond line\r\n");
        return f;
    }();
    return files;
}

// The notes window's width and font (640 pixels, 13-pixel text).
size_t LayOutNotes() {
    pic::Font font;
    font.height = 13;
    double height = 0;
    const pic::FixedPitchMeasure measure;
    const pic::Picture p = viewer::BuildImportNotesPicture(
        viewer::ImportNoteLines(comtrade::CurrentImport()), 640, font, measure, height);
    return p.size();
}

void BM_OpenLongTextsAndLayOutNotes(benchmark::State& state) {
    const Files& f = MadeFiles();
    const auto open = [&f] {
        CollectingSink sink;
        return comtrade::LoadComtrade(f.cfg, sink, nullptr);
    };
    if (!open()) {
        state.SkipWithError("open failed");
        return;
    }
    size_t pieces = 0;
    for (auto _ : state) {
        if (!open()) {
            state.SkipWithError("open failed");
            break;
        }
        pieces = LayOutNotes();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["note pieces"] = static_cast<double>(pieces);
}

// The two parts alone: the files read and mapped, and the notes laid out.
void BM_OpenLongTexts(benchmark::State& state) {
    const Files& f = MadeFiles();
    for (auto _ : state) {
        CollectingSink sink;
        if (!comtrade::LoadComtrade(f.cfg, sink, nullptr)) {
            state.SkipWithError("open failed");
            break;
        }
    }
}

void BM_LayOutLongNotes(benchmark::State& state) {
    CollectingSink sink;
    if (!comtrade::LoadComtrade(MadeFiles().cfg, sink, nullptr)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(LayOutNotes());
}

void BM_LongTextsFloorReadAndCopyOnce(benchmark::State& state) {
    const Files& f = MadeFiles();
    std::vector<uint8_t> bytes, copy;
    const auto readAndCopy = [&] {
        size_t at = 0;
        for (const std::string* path : {&f.cfg, &f.dat, &f.hdr}) {
            const long got = benchsupport::ReadAndCopyOnce(*path, bytes, copy, at);
            if (got < 0) return false;
            at += static_cast<size_t>(got);
        }
        return true;
    };
    for (auto _ : state) {
        if (!readAndCopy()) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_OpenLongTextsAndLayOutNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLongTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutLongNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongTextsFloorReadAndCopyOnce)->Unit(benchmark::kMillisecond);

BENCH_TIME_AT_MOST("open a 10 MB name and a 1 MB header line, notes laid out",
                   "BM_OpenLongTextsAndLayOutNotes", 1.0);
BENCH_RATIO_SHOWN("the files read and mapped, against the whole",
                  "BM_OpenLongTexts", "BM_OpenLongTextsAndLayOutNotes");
BENCH_RATIO_SHOWN("the same against reading the files' bytes once",
                  "BM_OpenLongTextsAndLayOutNotes", "BM_LongTextsFloorReadAndCopyOnce");

}  // namespace

BENCHSUPPORT_MAIN();
