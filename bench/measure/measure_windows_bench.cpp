// A cursor step with every measurement window open (each window's picture built and its changes
// drawn into its own image, as the windows repaint), next to one full repaint of the waveform
// pane at 1920 x 1080: at the end of a full-size noise-free record, and a cycle into the fault of
// the same record with a few counts of noise.
#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/FullRecord.h"
#include "bench/support/QtBenchMain.h"
#include "platform/qt/PictureRender.h"
#include "plugin/HostView.h"
#include "plugin/Skeleton.h"
#include "record/RecordStore.h"
#include "viewer/PluginHost.h"
#include "viewer/WaveRender.h"
#include "viewer/core/FaultTime.h"
#include "viewer/core/Measure.h"

namespace {

// The record the windows measure, and where the cursor steps: the end of a noise-free record
// (its line-1 currents have fallen silent once its breaker opened), or a cycle into the fault of
// the same record with +- 3 counts of noise on every sample, as a user steps through a fault.
enum class Case { End, Fault };

constexpr int32_t kFrequency = 4800;
constexpr int32_t kCycle = kFrequency / 50;
constexpr int32_t kTrigger = kMaxSamples / 4;  // as benchsupport::FillFullRecord places it

// The first sample the stepped cursor takes, and the left edge of the pane.
int32_t StepStart(Case c) { return c == Case::End ? kMaxSamples - 64 : kTrigger + kCycle; }
int32_t PaneLeft(Case c) { return c == Case::End ? kMaxSamples - 1920 : kTrigger - 480; }

// The store holds one record at a time: the one asked for is filled in when it holds the other.
void LoadRecord(Case c) {
    static int held = -1;
    if (held == static_cast<int>(c)) return;
    held = static_cast<int>(c);
    RecordStore& st = benchsupport::FillFullRecord(kFrequency, c == Case::Fault ? 3 : 0);
    st.Disp.Y_Width = 0.2;
    st.Disp.X_Width = 1.0;
    st.Disp.Active = 1;
    const int32_t first = c == Case::End ? kMaxSamples - 2000 : kTrigger - 400;
    for (int k = 0; k < kCursors; ++k) st.Disp.NewLine[k] = first + 100 * k;
    PluginHost::FillHostData();
}

void FullRepaint(benchmark::State& state, Case c) {
    LoadRecord(c);
    QImage shown(1920, 1080, QImage::Format_RGB32);
    int last[kCursors];
    viewer::WaveViewport vp{PaneLeft(c), 0};
    for (auto _ : state) {
        viewer::RenderWaveLayer(shown, Store(), vp, nullptr);
        viewer::DrawCursorsXor(shown, Store(), vp, last);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

void BM_FullRepaintStandardScale(benchmark::State& state) { FullRepaint(state, Case::End); }
BENCHMARK(BM_FullRepaintStandardScale)->Unit(benchmark::kMillisecond);

// Eight measurement windows at their own sizes, each with the picture it keeps. A cursor step
// goes the windows' way: the new picture is compared with the kept one and only the changed
// region is filled with the background and drawn, or (whole) every step repaints all of each
// window. With the pane, every step also repaints the waveform pane in full, with Measure >
// "Relay operating time" on or off as asked.
enum class Pane { None, Repainted, RepaintedWithRelayTimes };
void CursorStepEveryMeasureWindow(benchmark::State& state, Case c, bool whole,
                                  Pane pane = Pane::None) {
    LoadRecord(c);
    const int32_t relay = Store().Disp.RelayDisp;
    Store().Disp.RelayDisp = pane == Pane::RepaintedWithRelayTimes ? 1 : 0;
    QImage shown(1920, 1080, QImage::Format_RGB32);
    int last[kCursors];
    const viewer::WaveViewport vp{PaneLeft(c), 0};
    const int templates[] = {measure::kInstantTemplate,   measure::kRmsTemplate,
                             measure::kPhaseTemplate,     measure::kFrequencyTemplate,
                             measure::kHarmonicsTemplate, measure::kCursorTimeTemplate,
                             measure::kDiffVoltTemplate,  measure::kFaultStartTemplate};
    // Each window at its own size (dialog units of its template).
    const int dlu[][2] = {{151, 275}, {131, 275}, {95, 275}, {97, 275},
                          {531, 258}, {167, 301}, {122, 82}, {393, 243}};
    const QColor background(0xC0, 0xC0, 0xC0);
    std::vector<QImage> windows;
    for (const auto& d : dlu)
        windows.emplace_back(plugin::DluToPxX(d[0]), plugin::DluToPxY(d[1]), QImage::Format_RGB32);
    std::vector<std::unique_ptr<platform::KeptPicture>> kept;
    for (size_t i = 0; i < windows.size(); ++i)
        kept.push_back(std::make_unique<platform::KeptPicture>());
    const plugin::HostView host(PluginHost::HostData());
    auto paint = [&](size_t i) {
        QRegion region = kept[i]->Take(templates[i] == measure::kFaultStartTemplate
                                           ? measure::BuildFaultStartPicture(host)
                                           : measure::BuildMeasurePicture(templates[i], host),
                                       windows[i].rect());
        if (whole) region = windows[i].rect();
        if (region.isEmpty()) return;
        QPainter p(&windows[i]);
        for (const QRect& r : region) p.fillRect(r, background);  // as the window's autofill
        kept[i]->Paint(p, region);
    };
    // The first paint of each window is whole.
    for (size_t i = 0; i < windows.size(); ++i) paint(i);
    const int32_t start = StepStart(c);
    int step = 0;
    for (auto _ : state) {
        Store().Disp.NewLine[1] = start + (step++ % 64);
        if (pane != Pane::None) {
            viewer::RenderWaveLayer(shown, Store(), vp, nullptr);
            viewer::DrawCursorsXor(shown, Store(), vp, last);
            benchmark::DoNotOptimize(shown.constBits());
        }
        for (size_t i = 0; i < windows.size(); ++i) paint(i);
        benchmark::DoNotOptimize(windows[0].constBits());
    }
    Store().Disp.RelayDisp = relay;
}

void BM_CursorStepEveryMeasureWindow(benchmark::State& state) {
    CursorStepEveryMeasureWindow(state, Case::End, false);
}
BENCHMARK(BM_CursorStepEveryMeasureWindow)->Unit(benchmark::kMillisecond);

void BM_CursorStepEveryMeasureWindowWhole(benchmark::State& state) {
    CursorStepEveryMeasureWindow(state, Case::End, true);
}
BENCHMARK(BM_CursorStepEveryMeasureWindowWhole)->Unit(benchmark::kMillisecond);

// A cursor step that repaints the pane too, with the relay operating times off and on.
void BM_CursorStepEveryMeasureWindowAndPane(benchmark::State& state) {
    CursorStepEveryMeasureWindow(state, Case::End, false, Pane::Repainted);
}
BENCHMARK(BM_CursorStepEveryMeasureWindowAndPane)->Unit(benchmark::kMillisecond);

void BM_CursorStepEveryMeasureWindowAndPaneRelayTimes(benchmark::State& state) {
    CursorStepEveryMeasureWindow(state, Case::End, false, Pane::RepaintedWithRelayTimes);
}
BENCHMARK(BM_CursorStepEveryMeasureWindowAndPaneRelayTimes)->Unit(benchmark::kMillisecond);

// The same over the noisy record, a cycle into its fault, where every value of every window
// moves from one sample to the next; against a full repaint of the pane over that fault.
void BM_FullRepaintStandardScaleAtFault(benchmark::State& state) {
    FullRepaint(state, Case::Fault);
}
BENCHMARK(BM_FullRepaintStandardScaleAtFault)->Unit(benchmark::kMillisecond);

void BM_CursorStepEveryMeasureWindowAtFault(benchmark::State& state) {
    CursorStepEveryMeasureWindow(state, Case::Fault, false);
}
BENCHMARK(BM_CursorStepEveryMeasureWindowAtFault)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO_AT_MOST("cursor step with every window open against a full repaint",
                    "BM_CursorStepEveryMeasureWindow", "BM_FullRepaintStandardScale", 0.3);
BENCH_RATIO_AT_MOST("cursor step with every window open, a cycle into the fault of a noisy record",
                    "BM_CursorStepEveryMeasureWindowAtFault", "BM_FullRepaintStandardScaleAtFault",
                    0.5);

BENCH_RATIO_AT_MOST(
    "cursor step with every window open and the pane, relay operating times on "
    "against off",
    "BM_CursorStepEveryMeasureWindowAndPaneRelayTimes", "BM_CursorStepEveryMeasureWindowAndPane",
    1.25);
BENCH_RATIO_AT_MOST(
    "cursor step with every window open and the pane, relay operating times on, "
    "against a full repaint",
    "BM_CursorStepEveryMeasureWindowAndPaneRelayTimes", "BM_FullRepaintStandardScale", 1.4);

int main(int argc, char** argv) { return benchsupport::RunQtBenchmarks(argc, argv); }
