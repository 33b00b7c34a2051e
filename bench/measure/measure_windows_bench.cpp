// A cursor step at the end of a full-size record with every measurement window open (each
// window's picture built and its changes drawn into its own image, as the windows repaint), next
// to one full repaint of the waveform pane at 1920 x 1080.
#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include <QImage>
#include <QPainter>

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

void LoadFullRecord() {
    static bool done = false;
    if (done) return;
    done = true;
    RecordStore& st = benchsupport::FillFullRecord(4800);
    st.Disp.Y_Width = 0.2;
    st.Disp.X_Width = 1.0;
    st.Disp.Active = 1;
    for (int k = 0; k < kCursors; ++k) st.Disp.NewLine[k] = kMaxSamples - 2000 + 100 * k;
    PluginHost::FillHostData();
}

void BM_FullRepaintStandardScale(benchmark::State& state) {
    LoadFullRecord();
    QImage shown(1920, 1080, QImage::Format_RGB32);
    int last[kCursors];
    viewer::WaveViewport vp{kMaxSamples - 1920, 0};
    for (auto _ : state) {
        viewer::RenderWaveLayer(shown, Store(), vp, nullptr);
        viewer::DrawCursorsXor(shown, Store(), vp, last);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_FullRepaintStandardScale)->Unit(benchmark::kMillisecond);

// Eight measurement windows at their own sizes, each with the picture it keeps. A cursor step
// goes the windows' way: the new picture is compared with the kept one and only the changed
// region is filled with the background and drawn, or (whole) every step repaints all of each
// window.
void CursorStepEveryMeasureWindow(benchmark::State& state, bool whole) {
    LoadFullRecord();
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
    int step = 0;
    for (auto _ : state) {
        Store().Disp.NewLine[1] = kMaxSamples - 1 - (step++ % 64);
        for (size_t i = 0; i < windows.size(); ++i) paint(i);
        benchmark::DoNotOptimize(windows[0].constBits());
    }
}

void BM_CursorStepEveryMeasureWindow(benchmark::State& state) {
    CursorStepEveryMeasureWindow(state, false);
}
BENCHMARK(BM_CursorStepEveryMeasureWindow)->Unit(benchmark::kMillisecond);

void BM_CursorStepEveryMeasureWindowWhole(benchmark::State& state) {
    CursorStepEveryMeasureWindow(state, true);
}
BENCHMARK(BM_CursorStepEveryMeasureWindowWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO_AT_MOST("cursor step with every window open against a full repaint",
                    "BM_CursorStepEveryMeasureWindow", "BM_FullRepaintStandardScale", 0.3);

int main(int argc, char** argv) { return benchsupport::RunQtBenchmarks(argc, argv); }
