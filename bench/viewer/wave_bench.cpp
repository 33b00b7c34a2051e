// Cost of drawing the waveform pane into a 1920 x 1080 image.
#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include <QImage>

#include <vector>

#include "bench/support/FullRecord.h"
#include "bench/support/QtBenchMain.h"
#include "record/ComputedChannels.h"
#include "viewer/WaveRender.h"
#include "viewer/core/PaneCore.h"
#include "record/RecordStore.h"
#include "record/SampleEnvelope.h"

namespace {

constexpr int kW = 1920, kH = 1080;

void LoadFullRecord() {
    static bool done = false;
    if (done) return;
    done = true;
    RecordStore& st = benchsupport::FillFullRecord(4800);
    st.Disp.Y_Width = 0.2;
    for (int k = 0; k < kCursors; ++k) {
        st.Disp.NewLine[k] = 100 + 150 * k;
        st.Disp.CursorOnOff[k] = 0;
    }
}

// Full repaints at scale x; before(i, vp) changes what repaint i draws first (in the store or the
// viewport).
template <typename Before>
void FullRepaint(benchmark::State& state, double x, Before before) {
    LoadFullRecord();
    RecordStore& st = Store();
    st.Disp.X_Width = x;
    QImage shown(kW, kH, QImage::Format_RGB32);
    int last[kCursors];
    viewer::WaveViewport vp{0, 0};
    int i = 0;
    for (auto _ : state) {
        before(i++, vp);
        viewer::RenderWaveLayer(shown, st, vp, nullptr);
        viewer::DrawCursorsXor(shown, st, vp, last);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
void FullRepaint(benchmark::State& state, double x) {
    FullRepaint(state, x, [](int, viewer::WaveViewport&) {});
}

void BM_FullRepaintStandardScale(benchmark::State& state) { FullRepaint(state, 1.0); }
void BM_FullRepaintTotalView(benchmark::State& state) {
    FullRepaint(state, static_cast<double>(kW) / kMaxSamples);
}

// Total View with the time grid on: a line at every tenth of a second of the whole record.
void BM_FullRepaintTotalViewTimeGrid(benchmark::State& state) {
    LoadFullRecord();
    RecordStore& st = Store();
    const int32_t grid = st.Setting.Flag_Grid_X_Enable;
    st.Setting.Flag_Grid_X_Enable = 1;
    FullRepaint(state, static_cast<double>(kW) / kMaxSamples);
    st.Setting.Flag_Grid_X_Enable = grid;
}

// Total View while the pane scrolls up and down a few rows from one repaint to the next: the
// kept traces are drawn moved.
void BM_FullRepaintTotalViewScrolling(benchmark::State& state) {
    FullRepaint(state, static_cast<double>(kW) / kMaxSamples,
                [](int i, viewer::WaveViewport& vp) { vp.scrollY = 7 * (i % 2); });
}

// Total View at another amplitude in every repaint: the traces are worked out again from the
// kept columns.
void BM_FullRepaintTotalViewAmplitudeChanging(benchmark::State& state) {
    LoadFullRecord();
    RecordStore& st = Store();
    const double y = st.Disp.Y_Width;
    FullRepaint(state, static_cast<double>(kW) / kMaxSamples,
                [&](int i, viewer::WaveViewport&) { st.Disp.Y_Width = i % 2 == 0 ? y : y * 1.05; });
    st.Disp.Y_Width = y;
}

// Total View at a new scale in every repaint, as after a zoom or a resize of the pane (the whole
// record over 1920 columns, then over 1800): the columns are worked out again (columns this short
// from their samples; a narrower pane's longer ones from the levels).
void BM_FullRepaintTotalViewNewScale(benchmark::State& state) {
    LoadFullRecord();
    RecordStore& st = Store();
    FullRepaint(state, static_cast<double>(kW) / kMaxSamples, [&](int i, viewer::WaveViewport&) {
        st.Disp.X_Width = static_cast<double>(i % 2 == 0 ? kW : kW - 120) / kMaxSamples;
    });
}

// The first Total View after the samples changed (a load, paste, polarity or CT correction):
// every channel's columns are worked out again from its new samples (its min/max levels would be
// built again first where the columns are long enough to read them).
void BM_FullRepaintTotalViewAfterSamplesChanged(benchmark::State& state) {
    FullRepaint(state, static_cast<double>(kW) / kMaxSamples,
                [](int, viewer::WaveViewport&) { NoteAnalogSamplesChanged(); });
}

// The same two repaints with Measure > "Relay operating time" on: each shown digital channel's
// first change is labelled with its time, worked out once for the samples and kept.
template <typename Repaint>
void WithRelayTimes(benchmark::State& state, Repaint repaint) {
    LoadFullRecord();
    RecordStore& st = Store();
    const int32_t relay = st.Disp.RelayDisp;
    st.Disp.RelayDisp = 1;
    repaint(state);
    st.Disp.RelayDisp = relay;
}
void BM_FullRepaintStandardScaleRelayTimes(benchmark::State& state) {
    WithRelayTimes(state, BM_FullRepaintStandardScale);
}
void BM_FullRepaintTotalViewRelayTimes(benchmark::State& state) {
    WithRelayTimes(state, BM_FullRepaintTotalView);
}

// What a cursor step or drag redraws: the nine XOR lines off at their old positions and on at
// their new ones, over the cached waveform image.
void BM_CursorOnlyRepaint(benchmark::State& state) {
    LoadFullRecord();
    RecordStore& st = Store();
    st.Disp.X_Width = 1.0;
    QImage shown(kW, kH, QImage::Format_RGB32);
    int last[kCursors];
    viewer::WaveViewport vp{0, 0};
    viewer::RenderWaveLayer(shown, st, vp, nullptr);
    viewer::DrawCursorsXor(shown, st, vp, last);
    int step = 0;
    for (auto _ : state) {
        st.Disp.NewLine[0] = 100 + (step++ % 500);
        viewer::DrawCursorsXor(shown, st, vp, last, true);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

// The traces alone, for the same two scales (the samples stay in the cache from one iteration to
// the next here, unlike in a repaint, whose image pushes them out).
void TracesOnly(benchmark::State& state, double x, bool fromLevels = false) {
    LoadFullRecord();
    RecordStore& st = Store();
    const viewer::SampleSpan span = viewer::VisibleSamples(0, kW, x, st.CommonLength);
    std::vector<viewer::Pt> line;
    std::vector<viewer::ColumnSpan> cols;
    for (auto _ : state) {
        for (int k = 0; k < kAnalogChannels; ++k) {
            viewer::BuildTrace(st.Analog[k], st.StartIndex[k], span, x, 0, 500, 0.2 / 256, line,
                               cols, fromLevels ? AnalogEnvelope(k) : nullptr);
            benchmark::DoNotOptimize(line.data());
            benchmark::DoNotOptimize(cols.data());
        }
    }
}
void BM_TracesStandardScale(benchmark::State& state) { TracesOnly(state, 1.0); }
void BM_TracesTotalView(benchmark::State& state) {
    TracesOnly(state, static_cast<double>(kW) / kMaxSamples);
}

// The columns of many samples through the channels' levels (a column as short as a Total View's
// at this width reads its samples, as the pane does).
void BM_TracesTotalViewFromLevels(benchmark::State& state) {
    TracesOnly(state, static_cast<double>(kW) / kMaxSamples, true);
}

BENCHMARK(BM_FullRepaintStandardScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTotalView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTotalViewTimeGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTotalViewScrolling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTotalViewAmplitudeChanging)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTotalViewNewScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTotalViewAfterSamplesChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintStandardScaleRelayTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintTotalViewRelayTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorOnlyRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracesStandardScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracesTotalView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracesTotalViewFromLevels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO_AT_MOST("Total View repaint against a standard one", "BM_FullRepaintTotalView",
                    "BM_FullRepaintStandardScale", 1.2);
BENCH_RATIO_AT_MOST("Total View repaint at a new scale against a standard one",
                    "BM_FullRepaintTotalViewNewScale", "BM_FullRepaintStandardScale", 1.5);
BENCH_RATIO_AT_MOST("first Total View after samples change against a standard repaint",
                    "BM_FullRepaintTotalViewAfterSamplesChanged", "BM_FullRepaintStandardScale",
                    1.5);
// With the relay operating times on, a repaint costs the labels' texts, not a pass over every
// digital channel's samples (which made it four times as long).
BENCH_RATIO_AT_MOST("Total View repaint with relay operating times against a standard one",
                    "BM_FullRepaintTotalViewRelayTimes", "BM_FullRepaintStandardScale", 1.4);
BENCH_RATIO_AT_MOST("Total View repaint with relay operating times on against off",
                    "BM_FullRepaintTotalViewRelayTimes", "BM_FullRepaintTotalView", 1.25);
BENCH_RATIO_AT_MOST("standard repaint with relay operating times on against off",
                    "BM_FullRepaintStandardScaleRelayTimes", "BM_FullRepaintStandardScale", 1.25);
BENCH_RATIO_AT_MOST("cursor-only repaint against a full one", "BM_CursorOnlyRepaint",
                    "BM_FullRepaintStandardScale", 0.2);

int main(int argc, char** argv) { return benchsupport::RunQtBenchmarks(argc, argv); }
