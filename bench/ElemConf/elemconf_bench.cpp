#include <benchmark/benchmark.h>

#include "ElemConf/core/RelayGeometry.h"

using namespace elemconf;

namespace {

struct Regs {
    RelayElementRecord r[kRelayRegistrations][kRelaysPerRegistration];
    explicit Regs(std::initializer_list<int> types) {
        for (auto& reg : r)
            for (auto& s : reg) ClearRelaySlot(s);
        int i = 0;
        for (int t : types) MakeNewRelay(BuiltInCatalogue(), t, r[0][i++]);
    }
};

const Rect kFrame{0, 0, 420, 320};

// A full registration of the common drawing: stepped quadrilaterals, mho circles, related
// relays.
void BM_FullRegistration(benchmark::State& state) {
    Regs regs({0, 3, 11, 14, 15, 8, 1, 12});
    for (auto _ : state) benchmark::DoNotOptimize(DrawRelayCharacteristic(kFrame, 0, 0, regs.r));
}
BENCHMARK(BM_FullRegistration);

// The two searching figures: type 49's blinder ends and type 52's line ends, next to a type 53
// curve that makes the plot range large (so type 52 steps across a wide plane extent).
void BM_SearchingFigures(benchmark::State& state) {
    Regs regs({49, 52, 53, 50});
    StoreF64(&regs.r[0][2].value[0], 2.0);  // Io 2: plot range 200
    for (auto _ : state) benchmark::DoNotOptimize(DrawRelayCharacteristic(kFrame, 0, 0, regs.r));
}
BENCHMARK(BM_SearchingFigures);

}  // namespace

BENCHMARK_MAIN();
