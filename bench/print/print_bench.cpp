// Printing a full-size record's recorder-format pages: one page written to a PDF at the printer
// resolution of the jobs (1200 dpi) against drawing the same page's picture into an image of
// the page at 100 dpi. A page must print in well under a second.
#include <benchmark/benchmark.h>

#include "bench/support/Goals.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cstdlib>
#include <string>

#include "bench/support/FullRecord.h"
#include "bench/support/QtBenchMain.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Printing.h"
#include "viewer/PluginHost.h"
#include "viewer/core/PrintLayout.h"
#include "viewer/print/PrintEngine.h"

namespace {

void LoadFullRecord() {
    static bool done = false;
    if (done) return;
    done = true;
    benchsupport::FillFullRecord(1920).Disp.Active = 1;
    PluginHost::FillHostData();
}

// The plan of the whole record; page 2 is a full page of eight columns.
printing::PagePlan Plan() {
    const RecordStore& st = Store();
    return printing::PlanPages(
        printing::kKindWave, 0,
        printing::PrintBlocks(st.CommonLength, printing::PrintFrequency(st.Header)), nullptr);
}

void BM_RecorderPageToPdf(benchmark::State& state) {
    LoadFullRecord();
    const printing::PagePlan full = Plan();
    const std::string pdf = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                            "/ondra_print_bench.pdf";
    printing::PagePlan one = full;
    one.pages = 1;
    one.draw = [&full](int, double dpi) { return full.draw(2, dpi); };
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        platform::ConfigurePrinter(printer);
        printing::PaintPlan(printer, one);
    }
    state.counters["pages"] = full.pages;
    std::remove(pdf.c_str());
}
BENCHMARK(BM_RecorderPageToPdf)->Unit(benchmark::kMillisecond);

void BM_RecorderPagePictureToImage(benchmark::State& state) {
    LoadFullRecord();
    const printing::PagePlan full = Plan();
    QImage image(827, 1169, QImage::Format_RGB32);  // A4 at 100 dpi
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        platform::MappedPainter mp(p, 100, 100, 0.01);
        platform::RenderPicture(mp, full.draw(2, 100));
    }
}
BENCHMARK(BM_RecorderPagePictureToImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_TIME_AT_MOST("recorder page to PDF", "BM_RecorderPageToPdf", 1.0);

int main(int argc, char** argv) { return benchsupport::RunQtBenchmarks(argc, argv); }
