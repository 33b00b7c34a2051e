// The locus of a full-size fault record (132096 points, one per sample, on the impedance plane
// with the fundamental's magnitudes), next to its floor: one pass over the samples of the four
// channels a point reads. Also the plane picture of those points. The record's line-1 currents
// fall silent once its breaker opens, so the same locus over a record without a fault, whose
// currents stay live to the end, is measured too.
#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Plg_Locus/core/LocusCore.h"
#include "Plg_Locus/core/LocusView.h"
#include "plugin/HostDataFill.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

namespace {

struct FullRecord {
    bool fault;
    DlgHostData data{};
    uint8_t* lineConst = nullptr;
    locus::LocusPoints pts;
    explicit FullRecord(bool withFault) : fault(withFault) {
        SyntheticRecordOptions o;
        o.length = kMaxSamples;
        o.frequency = 3200;
        o.trigger = 20000;
        o.fault = withFault;
        FillSyntheticRecord(o);
        RecordStore& st = Store();
        for (RelayElementRecord& r : st.Relay) r.type = -1;
        LocusSettings& k = st.k_para;
        std::memset(&k, 0, sizeof k);
        k.StartTime = 0;
        k.EndTime = 1e9;  // to the end of the record
        k.ScaleO = k.ScaleV = k.ScaleI = k.ScaleT = 10.0;
        k.Keisan = 1;
        k.Kdisp = locus::kPlaneRX;
        plugin::FillHostDataFrom(st, data, &lineConst);
    }
    plugin::HostView Host() const { return plugin::HostView(&data); }
};

// The record store holds one record at a time: the one asked for is filled in when the store
// holds the other.
FullRecord& Full(bool withFault = true) {
    static std::unique_ptr<FullRecord> r;
    if (!r || r->fault != withFault) r = std::make_unique<FullRecord>(withFault);
    return *r;
}

// The locus over the whole of the record r with the store's locus settings.
void WholeRecordLocus(benchmark::State& state, FullRecord& r) {
    LocusSettings& k = Store().k_para;
    const plugin::HostView host = r.Host();
    const locus::LocusRange range =
        locus::MakeLocusRange(k, host.Fs(), host.N(), host.CommonLength());
    for (auto _ : state) {
        const locus::LocusInputs in = locus::GatherLocusInputs(host);
        const locus::LocusEnv env = locus::MakeLocusEnv(host, 0, k);
        locus::ComputeLocusPoints(range, in, k, env, r.pts);
        benchmark::DoNotOptimize(r.pts.x[range.last]);
    }
    state.counters["points"] = range.Count();
}

void LocusOfWholeRecord(benchmark::State& state, bool withFault) {
    WholeRecordLocus(state, Full(withFault));
}

void BM_LocusFullRecord(benchmark::State& state) { LocusOfWholeRecord(state, true); }
BENCHMARK(BM_LocusFullRecord)->Unit(benchmark::kMillisecond);

void BM_FloorOnePassOverSamples(benchmark::State& state) {
    Full();
    const RecordStore& st = Store();
    const plugin::HostView host = Full().Host();
    const int channels[4] = {host.SetChannel(0, kSouVa), host.SetChannel(1, kSouIa),
                             host.SetChannel(1, kSouI0), host.SetChannel(2, kSouI0Other)};
    for (auto _ : state) {
        int64_t sum = 0;
        for (int c : channels) {
            if (c < 0) continue;
            for (int32_t i = 0; i < st.CommonLength; ++i)
                sum += int64_t{st.Analog[c][i]} * st.Analog[c][i];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FloorOnePassOverSamples)->Unit(benchmark::kMillisecond);

void BM_LocusPictureFullRecord(benchmark::State& state) {
    FullRecord& r = Full();
    LocusSettings& k = Store().k_para;
    const plugin::HostView host = r.Host();
    locus::PaintInput in;
    in.width = 480;
    in.height = 400;
    in.k = &k;
    in.range = locus::MakeLocusRange(k, host.Fs(), host.N(), host.CommonLength());
    in.points = &r.pts;
    in.fs = host.Fs();
    {
        const locus::LocusInputs li = locus::GatherLocusInputs(host);
        const locus::LocusEnv env = locus::MakeLocusEnv(host, 0, k);
        locus::ComputeLocusPoints(in.range, li, k, env, r.pts);
    }
    for (auto _ : state) {
        pic::Picture p = locus::BuildLocusPicture(in);
        benchmark::DoNotOptimize(p.size());
    }
}
BENCHMARK(BM_LocusPictureFullRecord)->Unit(benchmark::kMillisecond);

// The whole-record locus of the fault record on each plane the dialog offers, for the rows a
// user picks most: phase a to earth with the fundamental's magnitudes, the a-b loop, and phase a
// to earth with true RMS magnitudes. Each is registered as BM_LocusPlane/<plane>/<row>, with its
// goal line.
struct PlaneCase {
    const char* name;
    int plane;
};
constexpr PlaneCase kPlanes[] = {{"RX", locus::kPlaneRX},  {"VI", locus::kPlaneVI},
                                 {"DGR", locus::kPlaneDGR}, {"XR", locus::kPlaneXR},
                                 {"II", locus::kPlaneII},  {"VV", locus::kPlaneVV},
                                 {"TI", locus::kPlaneTI}};
struct RowCase {
    const char* name;
    int phase;   // LocusSettings::Kiseki_YouSou
    int keisan;  // 1 the fundamental's magnitudes, 0 true RMS
};
constexpr RowCase kRows[] = {{"a-e", 0, 1}, {"a-b", 4, 1}, {"a-e-true-rms", 0, 0}};

void LocusOnPlane(benchmark::State& state, int plane, int phase, int keisan) {
    FullRecord& r = Full(true);
    LocusSettings& k = Store().k_para;
    const LocusSettings kept = k;
    k.Kdisp = plane;
    k.Kiseki_YouSou = phase;
    k.Keisan = keisan;
    WholeRecordLocus(state, r);
    k = kept;
}

const bool kPlaneBenchmarks = [] {
    std::vector<std::string> names;  // each benchmark's name, then its goal's
    for (const PlaneCase& p : kPlanes)
        for (const RowCase& row : kRows) {
            const std::string name = std::string("BM_LocusPlane/") + p.name + "/" + row.name;
            benchmark::RegisterBenchmark(name.c_str(), LocusOnPlane, p.plane, row.phase,
                                         row.keisan)
                ->Unit(benchmark::kMillisecond);
            names.push_back(name);
            names.push_back("locus, whole record, " + std::string(p.name) + " plane, " + row.name +
                            ", in passes over its samples");
        }
    for (size_t i = 0; i < names.size(); i += 2)
        benchsupport::AddRatio(names[i + 1].c_str(), names[i].c_str(), "BM_FloorOnePassOverSamples",
                               benchsupport::Goal::AtMost, 30.0);
    return true;
}();

// Last, so that the benchmarks above run on the fault record filled once.
void BM_LocusFullRecordLiveCurrents(benchmark::State& state) { LocusOfWholeRecord(state, false); }
BENCHMARK(BM_LocusFullRecordLiveCurrents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO_AT_MOST("locus, whole record in passes over its samples", "BM_LocusFullRecord",
                    "BM_FloorOnePassOverSamples", 20.0);
BENCH_RATIO_AT_MOST("locus, whole record with live currents, in passes over its samples",
                    "BM_LocusFullRecordLiveCurrents", "BM_FloorOnePassOverSamples", 20.0);

BENCHSUPPORT_MAIN()
