/*
 * Lays out and prints the viewer's print kinds. PlanPages turns a kind and a range into a
 * PagePlan. The plan holds a page count, an orientation per page, and one of three ways to draw: a
 * draw callback that returns a picture for a page at a given resolution, a captured image for a
 * hard copy, or a direct callback that pulls a painter through a PageSource. Paint drives a plan
 * through a PageTarget, which is either a bare QPrinter (the preview) or a platform PrintJob.
 * Paint begins the target, sets each page's orientation and starts new pages. RunPrintJob joins
 * these steps, and CaptureWindowRect grabs the screen for hard copies and can reduce the image to
 * black and white or greys.
 */
#include "viewer/print/PrintEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/RegAccess.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Printing.h"
#include "plugin/HostView.h"
#include "record/RecordStore.h"
#include "record/Report.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/PluginHost.h"
#include "viewer/core/Measure.h"
#include "viewer/core/PrintLayout.h"
#include "viewer/core/StartupCore.h"

#ifdef ONDRA_HAVE_ELEMCONF
#include "ElemConf/ElemConfApi.h"
#endif

namespace printing {

namespace {

// A4 without margins in page units (0.01 mm), for a plan made without a printer.
QSizeF A4Size(QPageLayout::Orientation o) {
    // The margins are zero, so the whole sheet counts as printable. PlanPages falls back to this
    // when no area is given, as in RunPrintJob's first preview check, plan({}).
    return platform::PrintableSize(
        QPageLayout(QPageSize(QPageSize::A4), o, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter),
        o);
}

// The plug-in windows kept out of a preview.
const char* const kPluginCaptions[] = {
    "RMS Value",         "Symmetrical component",      "Power",
    "Impedance",         "Display Frequency Spectrum", "PLG_FOURIER",
    "Locus (R-X plane)", "Locus (X-R plane)",          "Locus (V-I plane)",
    "Locus (DGR plane)", "Locus (I-I plane)",          "Locus (V-V plane)",
    "Locus (T-I plane)", "Vector - Cursor0",           "Vector - Cursor1",
    "Vector - Cursor2",  "Vector - Cursor3",           "Vector - Cursor4",
    "Vector - Cursor5",  "Vector - Cursor6",           "Vector - Cursor7",
    "Vector - Cursor8"};

// Only visible top-level windows whose title matches a listed caption exactly are hidden. The
// returned list lets ShowAgain restore just those, so windows that were already hidden stay
// hidden.
std::vector<QWidget*> HidePluginWindows() {
    std::vector<QWidget*> hidden;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        for (const char* c : kPluginCaptions)
            if (w->windowTitle() == QLatin1String(c)) {
                w->hide();
                hidden.push_back(w);
                break;
            }
    }
    return hidden;
}

void ShowAgain(const std::vector<QWidget*>& hidden) {
    for (QWidget* w : hidden) {
        // Shown again without activation, so they do not take the focus from the main window after
        // the preview.
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
    }
}

// An image plan is scaled into the rectangle FitHardCopy computes for the device; when FitHardCopy
// refuses, the page stays blank. Any other plan is drawn as the picture its draw callback returns
// for this page, mapped from plan.unitMm to the device's resolution.
void DrawPage(QPainter& painter, double dpiX, double dpiY, const PagePlan& plan, int page) {
    if (!plan.image.isNull()) {
        const QPaintDevice* dev = painter.device();
        FitRect r;
        if (FitHardCopy(dev->width(), dev->height(), dev->logicalDpiX(), dev->logicalDpiY(),
                        plan.image.width(), plan.image.height(), r)) {
            // No interpolation, so each scaled pixel keeps its exact colour instead of being
            // blended with its neighbours.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // Stored losslessly: a black-and-white copy gains no grey noise.
            painter.setRenderHint(QPainter::LosslessImageRendering, true);
            painter.drawImage(QRect(r.x, r.y, r.w, r.h), plan.image);
        }
        return;
    }
    platform::MappedPainter mp(painter, dpiX, dpiY, plan.unitMm);
    platform::RenderPicture(mp, plan.draw(page, dpiY));
}

// The text line of the parameter list, in 0.1 mm: 28 high, so its line step is -(28 + 4) / 20.
constexpr double kParameterLineHeight = 28;

// A print target the pages are drawn through: started on first use, moved on page by page.
class PageTarget {
public:
    virtual ~PageTarget() = default;
    virtual QPrinter& Printer() = 0;
    // Paint calls Begin at most once per plan; in the direct path it is called only when the
    // callback first asks for a page.
    virtual bool Begin() = 0;
    virtual QPainter& Painter() = 0;
    virtual bool NewPage() = 0;
    virtual void Abort() = 0;
};

// What became of a plan on its target.
enum class Painted { Nothing, Pages, Elsewhere, Failed };

// A plan with no pages returns Nothing before the target is touched. Page 1's orientation is set
// before Begin, so the first page already has it.
Painted Paint(PageTarget& target, const PagePlan& plan) {
    if (plan.pages <= 0) return Painted::Nothing;
    QPrinter& printer = target.Printer();
    if (plan.orientation) printer.setPageOrientation(plan.orientation(1));
    if (plan.direct) {
        std::unique_ptr<platform::MappedPainter> page;
        bool failed = false;
        // The painter is created lazily: a direct callback that prints elsewhere never starts the
        // target. After a failed Begin the source keeps returning nullptr and failed stays set.
        const PageSource source = [&]() -> platform::MappedPainter* {
            if (!page && !failed) {
                if (!target.Begin()) {
                    failed = true;
                    return nullptr;
                }
                page = std::make_unique<platform::MappedPainter>(
                    target.Painter(), printer.logicalDpiX(), printer.logicalDpiY(), plan.unitMm);
            }
            return page.get();
        };
        // The direct callback returns true when its output went to a job of its own.
        const bool elsewhere = plan.direct(printer.logicalDpiY(), source);
        // The MappedPainter wraps the target's painter, so it is released before the target is
        // aborted or handed back.
        page.reset();
        if (elsewhere) {
            target.Abort();
            return Painted::Elsewhere;
        }
        return failed ? Painted::Failed : Painted::Pages;
    }
    if (!target.Begin()) return Painted::Failed;
    // Example with three pages: page 1 uses the orientation set above; pages 2 and 3 each set
    // their own orientation and then start a new page. A refused NewPage stops the run.
    for (int page = 1; page <= plan.pages; ++page) {
        if (page > 1) {
            if (plan.orientation) printer.setPageOrientation(plan.orientation(page));
            if (!target.NewPage()) return Painted::Failed;
        }
        DrawPage(target.Painter(), printer.logicalDpiX(), printer.logicalDpiY(), plan, page);
        // A painter that is no longer active after drawing counts as a failed page.
        if (!target.Painter().isActive()) return Painted::Failed;
    }
    return Painted::Pages;
}

// Owns the painter for a bare QPrinter. Begin does nothing when the painter is already active, and
// the destructor ends an active painter, which finishes the printer's output.
class PrinterTarget : public PageTarget {
public:
    explicit PrinterTarget(QPrinter& printer) : printer_(printer) {}
    ~PrinterTarget() override {
        if (painter_.isActive()) painter_.end();
    }
    QPrinter& Printer() override { return printer_; }
    bool Begin() override { return painter_.isActive() || painter_.begin(&printer_); }
    QPainter& Painter() override { return painter_; }
    bool NewPage() override { return printer_.newPage(); }
    // Aborting is skipped when nothing was begun, so the printer is left untouched.
    void Abort() override {
        if (!painter_.isActive()) return;
        printer_.abort();
        painter_.end();
    }

private:
    QPrinter& printer_;
    QPainter painter_;
};

// Forwards every call to the PrintJob, which owns the painter. Ending or aborting the job is left
// to PaintPlan.
class JobTarget : public PageTarget {
public:
    explicit JobTarget(platform::PrintJob& job) : job_(job) {}
    QPrinter& Printer() override { return job_.Printer(); }
    bool Begin() override { return job_.Begin(); }
    QPainter& Painter() override { return job_.Painter(); }
    bool NewPage() override { return job_.NewPage(); }
    void Abort() override { job_.Abort(); }

private:
    platform::PrintJob& job_;
};

// The colours the style paints the window's tool bars with where nothing is on them (gradients,
// grips and edges), and those of the scroll bars (grooves, handles, arrows): each bar drawn by
// itself, without its buttons.
std::vector<uint32_t> BarFaceColours(QWidget* window) {
    std::vector<uint32_t> colours;
    std::vector<QWidget*> bars;
    for (QToolBar* tb : window->findChildren<QToolBar*>()) bars.push_back(tb);
    for (QScrollBar* sb : window->findChildren<QScrollBar*>()) bars.push_back(sb);
    for (QWidget* tb : bars) {
        if (!tb->isVisible() || tb->size().isEmpty()) continue;
        // The image is filled with the bar's window colour first, so any area the render leaves
        // untouched reads as that colour.
        QImage face(tb->size(), QImage::Format_RGB32);
        face.fill(tb->palette().color(QPalette::Window));
        // Rendering with DrawWindowBackground and without DrawChildren paints only the bar's own
        // face.
        tb->render(&face, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        for (int y = 0; y < face.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(face.constScanLine(y));
            for (int x = 0; x < face.width(); ++x)
                colours.push_back(pic::Rgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
        }
    }
    // What the panes draw with stays a drawing colour (black on the copy).
    const std::vector<uint32_t>& drawing = DrawingColours();
    // Every pixel was pushed above, so the list is sorted and made unique before the drawing
    // colours are removed from it.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    colours.erase(std::remove_if(colours.begin(), colours.end(),
                                 [&drawing](uint32_t c) {
                                     return std::find(drawing.begin(), drawing.end(), c) !=
                                            drawing.end();
                                 }),
                  colours.end());
    return colours;
}

}  // namespace

// The suite's orientation is read once, when this is called; the returned function gives that
// orientation for every page.
std::function<QPageLayout::Orientation(int)> SetupOrientation() {
    const QPageLayout::Orientation o = platform::SuitePrinterSettings().orientation;
    return [o](int) { return o; };
}

// The page layout is copied now, so later changes to the printer do not change this area.
PageArea PrintableArea(const QPrinter& printer) {
    const QPageLayout layout = printer.pageLayout();
    return [layout](QPageLayout::Orientation o) { return platform::PrintableSize(layout, o); };
}

// Returns an empty plan (pages 0) for an unknown kind or a range that gives no pages. The input
// the draw callbacks need lives in shared pointers, so they stay valid after this call returns.
// Without a CMainFrame, both digits are 0.
PagePlan PlanPages(int kind, int start, int count, QWidget* frameWidget, const PageArea& area) {
    PagePlan plan;
    RecordStore& st = Store();
    auto* frame = qobject_cast<CMainFrame*>(frameWidget);
    auto in = std::make_shared<PrintInput>();
    in->st = &st;
    in->host = PluginHost::View();
    in->start = start;
    in->count = count;
    in->ratioDigit = frame ? frame->ratioDigit : 0;
    in->layoutDigit = frame ? frame->layoutDigit : 0;
    // The value is left at 1.0 when the setting cannot be read.
    ReadRegistryDouble(&in->wavePrintA, "Software\\VB and VBA Program Settings\\Ondra\\Settings",
                       "WavePrintA", 1.0);
    const int language = st.Setting.Flag_Language;
    const PageArea pageArea = area ? area : PageArea(&A4Size);
    const QSizeF portrait = pageArea(QPageLayout::Portrait),
                 landscape = pageArea(QPageLayout::Landscape);
    // The report lines are filled only when report is called, and the draw callbacks read them
    // from this shared vector.
    auto lines = std::make_shared<std::vector<std::string>>();
    const pic::Font reportFont = PageFont(language, 400);
    // The report's pages after `first` waveform pages (the line height measured at the printer's
    // resolution of the jobs).
    auto report = [&](int pageHeight) {
        *lines = BuildReportLines(GetReportTables(), st, in->ratioDigit);
        // Page units are 0.01 mm, so at 1200 dpi one dot is 2540 / 1200 ≈ 2.117 units.
        const platform::QtTextMeasure m(2540.0 / 1200);
        const int h = static_cast<int>(m.LineHeight(reportFont));
        return std::make_pair(PaginateReport(pageHeight, h, static_cast<int>(lines->size())), h);
    };

    switch (kind) {
        case kKindWave:
        case kKindAutoWave: {
            // A negative count gives an empty plan; the report is not added either.
            if (count < 0) return plan;
            const QPageLayout::Orientation o = platform::SuitePrinterSettings().orientation;
            const QSizeF page = pageArea(o);
            const int W = static_cast<int>(page.width());
            const int H = static_cast<int>(page.height());
            // Only a Flag_Kouseichi of exactly 1 gives K = 3000. K also decides whether the report
            // is shifted down.
            const int K = st.Setting.Flag_Kouseichi == 1 ? 3000 : 0;
            auto pages = std::make_shared<std::vector<PageBlocks>>(PaginateRecorder(W, K, count));
            // When the recorder pagination yields nothing, the plan stays empty even for the
            // automatic kind.
            if (pages->empty()) return plan;
            const int P = static_cast<int>(pages->size());
            int R = 0;
            ReportPaging paging;
            int h = 0;
            // The report keeps the recorder pages' window origin: its lines are counted on
            // what is left of the page below that shift.
            const double shift = K > 0 ? kCalibratedShift : 0.0;
            // Report pages are appended only for the automatic kind with layout digit 4. Example:
            // P = 3 and R = 2 give five pages; pages 4 and 5 are report pages 1 and 2.
            if (kind == kKindAutoWave && in->layoutDigit == 4) {
                std::tie(paging, h) = report(static_cast<int>(page.height() - shift));
                R = paging.pages;
            }
            plan.pages = P + R;
            plan.orientation = [o](int) { return o; };
            const int total = plan.pages;
            plan.draw = [in, pages, P, total, W, H, lines, paging, h, reportFont, shift](
                            int page, double dpi) {
                // The measurer matches the target's resolution: at 600 dpi, 2540 / 600 ≈ 4.23
                // units per pixel.
                const platform::QtTextMeasure m(2540.0 / dpi);
                if (page <= P) return RecorderPage(*in, *pages, page, total, W, m, H);
                return ReportPage(*lines, page - P, paging, h, reportFont, shift);
            };
            return plan;
        }
        case kKindNumeric: {
            // Layout digit 0 gives time-expanded pages only, 1 gives the report only, and any
            // other value gives both, time-expanded pages first.
            const int layout = in->layoutDigit;
            auto pages = std::make_shared<std::vector<PageBlocks>>();
            if (layout != 1) {
                *pages =
                    PaginateTimeExpanded(static_cast<int>(landscape.width()), std::max(0, count));
                // With time-expanded pages requested and none produced, the plan stays empty, even
                // when a report was wanted.
                if (pages->empty()) return plan;
            }
            const int P = static_cast<int>(pages->size());
            ReportPaging paging;
            int h = 0, R = 0;
            if (layout != 0) {
                std::tie(paging, h) = report(static_cast<int>(portrait.height()));
                R = paging.pages;
            }
            plan.pages = P + R;
            // Example with P = 2 and three report pages: pages 1–2 print landscape and pages 3–5
            // print portrait. This matches the widths and heights they were paginated on.
            plan.orientation = [P](int page) {
                return page <= P ? QPageLayout::Landscape : QPageLayout::Portrait;
            };
            plan.draw = [in, pages, P, lines, paging, h, reportFont](int page, double dpi) {
                const platform::QtTextMeasure m(2540.0 / dpi);
                if (page <= P) return TimeExpandedPage(*in, GetReportTables(), *pages, page, m);
                return ReportPage(*lines, page - P, paging, h, reportFont);
            };
            return plan;
        }
        case kKindRmsList: {
            // An invalid host view gives no pages, so neither print nor preview shows anything.
            if (!in->host.Valid()) return plan;
            plan.pages = 1;
            plan.unitMm = 0.1;
            plan.orientation = SetupOrientation();
            plan.draw = [in](int, double dpi) {
                pic::Font font;
                font.face = "Courier New";
                font.height = 32;
                font.fixedPitch = true;
                // Units here are 0.1 mm: 254 per inch. The font height of 32 is therefore 3.2 mm.
                const platform::QtTextMeasure m(254.0 / dpi);
                const double w = m.Width(font, "A"), h = m.LineHeight(font);
                // The header is read from the store when the page is drawn. Example: a measured
                // line height of 32 gives a step of -(32 + 4) / 20 = -1.8.
                return measure::DrawRmsList(in->host, Store().Header, -(h + 4) / 20.0, w, font);
            };
            return plan;
        }
        // Without the settings library this case returns an empty plan, so nothing is printed or
        // previewed.
        case kKindParameters: {
#ifdef ONDRA_HAVE_ELEMCONF
            // The settings library draws the list on the page in 0.1 mm with the font and line
            // step given here, or prints the relay settings as a job of its own.
            plan.pages = 1;
            plan.unitMm = 0.1;
            plan.orientation = [](int) { return QPageLayout::Portrait; };
            // Returning printedElsewhere makes Paint abort this target. The library prints through
            // its own job in that case.
            plan.direct = [](double dpi, const PageSource& page) {
                const double upp = 254.0 / dpi;
                const platform::QtTextMeasure m(upp);
                elemconf::PrintDc dc;
                dc.font = CellHeightFont(kParameterLineHeight, upp);
                dc.page = page;
                // The line height is rounded before the step is derived: a height of 28 gives -(28
                // + 4) / 20 = -1.6.
                const double h = std::round(m.LineHeight(dc.font));
                PrintSetting(&dc, -(h + 4) / 20.0);
                return dc.printedElsewhere;
            };
#endif
            return plan;
        }
        default: return plan;
    }
}

// Used by the preview. The outcome of Paint is not reported, and the target's destructor ends the
// painter.
void PaintPlan(QPrinter& printer, const PagePlan& plan) {
    PrinterTarget target(printer);
    Paint(target, plan);
}

// Returns true only when every page was painted and the job ended. An empty plan, or one printed
// elsewhere, ends the job quietly and returns false with failed left false.
bool PaintPlan(platform::PrintJob& job, const PagePlan& plan, QWidget* parent, bool* failed) {
    if (failed != nullptr) *failed = false;
    JobTarget target(job);
    const Painted painted = Paint(target, plan);
    if (painted == Painted::Nothing || painted == Painted::Elsewhere) {
        job.End();
        return false;
    }
    // A page the device did not take, or a job it did not finish, is dropped as a whole: no
    // part of it is left in the queue or in the PDF.
    bool ok = painted == Painted::Pages;
    if (ok)
        ok = job.End();
    else
        job.Abort();
    if (!ok) platform::ShowMessageBox(parent, kPrintFailed, platform::AppCaption(), platform::MB_OK);
    if (failed != nullptr) *failed = !ok;
    return ok;
}

// The font is measured once at the cell height and then scaled so its line height matches the
// cell. Example: cell 28 with a measured line of 32 gives a height of 28 × 28 / 32 = 24.5. A zero
// or non-finite measurement keeps the cell height.
pic::Font CellHeightFont(double cell, double unitsPerPixel) {
    pic::Font font;
    font.face = "Courier New";
    font.height = cell;
    font.fixedPitch = true;
    const platform::QtTextMeasure m(unitsPerPixel);
    const double line = m.LineHeight(font);
    if (line > 0 && std::isfinite(line)) font.height = cell * cell / line;
    return font;
}

QImage CaptureWindowRect(QWidget* window, const QRect& g, double sx, double sy, Reduction reduction,
                         uint32_t key) {
    if (window == nullptr) return {};
    QImage image;
    QScreen* screen = window->screen();
    if (screen != nullptr) {
        const QRect s = screen->geometry();
        // The screen's size is scaled by sx and sy before clamping, and the window's rectangle is
        // clipped to that bound.
        const CaptureRect r = ClampCapture(g.left(), g.top(), g.right() + 1, g.bottom() + 1,
                                           static_cast<int>((s.right() + 1) * sx),
                                           static_cast<int>((s.bottom() + 1) * sy));
        // A rectangle entirely off the screen returns an empty image at once, without falling back
        // to the window's own drawing.
        if (r.w <= 0 || r.h <= 0) return {};
        // Window id 0 reads the screen itself at these coordinates, so anything lying over the
        // window is captured too.
        image = screen->grabWindow(0, r.x, r.y, r.w, r.h).toImage();
    }
    // Where the screen cannot be read, the window's own drawing (without the title bar).
    if (image.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        image = window->grab().toImage();
    if (image.isNull()) return {};
    // RGB32 lets each scan line be read and written below as one QRgb per pixel.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (reduction != Reduction::None) {
        const QPalette pal = window->palette();
        auto bgr = [](QColor c) { return pic::Rgb(c.red(), c.green(), c.blue()); };
        std::vector<uint32_t> background = {
            bgr(pal.color(QPalette::Button)),
            bgr(pal.color(QPalette::Light)),
            bgr(pal.color(QPalette::Midlight)),
            bgr(pal.color(QPalette::Window)),
            bgr(pal.color(QPalette::Inactive, QPalette::Window)),
            bgr(pal.color(QPalette::ToolTipBase)),
            bgr(pal.color(QPalette::Window)),
            bgr(pal.color(QPalette::Base)),
            bgr(pal.color(QPalette::Inactive, QPalette::WindowText))};
        // The tool bars and scroll bars are window background too, however the style shades them.
        for (uint32_t c : BarFaceColours(window)) background.push_back(c);
        // Texts and traces are written in the text colours: never background.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                const uint32_t text = bgr(pal.color(group, role));
                background.erase(std::remove(background.begin(), background.end(), text),
                                 background.end());
            }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // One row buffer is reused for every line: convert to pic::Rgb, reduce, then write back.
        std::vector<uint32_t> px(static_cast<size_t>(image.width()));
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                px[x] = pic::Rgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
            if (reduction == Reduction::BlackAndWhite)
                ReduceToBlackAndWhite(px.data(), px.size(), background);
            else
                ReduceToGreys(px.data(), px.size(), background, key);
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(pic::RedOf(px[x]), pic::GreenOf(px[x]), pic::BlueOf(px[x]));
        }
        QApplication::restoreOverrideCursor();
    }
    // The image is put on the clipboard for every reduction, including None.
    QGuiApplication::clipboard()->setImage(image);
    return image;
}

QImage CaptureFrame(QWidget* frame, Reduction reduction) {
    if (frame == nullptr) return {};
    // The whole frame geometry is captured at scale 1, so the title bar is included where the
    // screen can be read.
    QImage image = CaptureWindowRect(frame, frame->frameGeometry(), 1.0, 1.0, reduction, 0xC0C0C0);
    // The frame is asked to repaint once the capture is taken.
    if (!image.isNull()) frame->update();
    return image;
}

bool RunPrintJob(COndraView& view, bool preview) {
    QWidget* frame = view.window();
    int kind = view.m_nPrintKind;
    // Printing with no kind chosen prints the waveform. A preview with no kind plans nothing and
    // shows no preview.
    if (!preview && kind == kKindNone) kind = kKindWave;
    std::vector<QWidget*> hidden;
    // Plug-in windows are hidden before the hard-copy capture, so a preview's screen grab does not
    // include them.
    if (preview) hidden = HidePluginWindows();
    bool failed = false;
    QImage capture;
    // The hard copy is captured once, before any planning. PrnMode 0 gives black and white; any
    // other value keeps the colours.
    if (kind == kKindHardCopy)
        capture = CaptureFrame(
            frame, Store().Setting.PrnMode == 0 ? Reduction::BlackAndWhite : Reduction::None);
    // The pages are laid out on the printable area of the printer they go to.
    auto plan = [&](const PageArea& area) {
        PagePlan p;
        if (kind == kKindHardCopy) {
            if (!capture.isNull()) {
                p.image = capture;
                p.pages = 1;
                p.orientation = SetupOrientation();
            }
            return p;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        p = PlanPages(kind, view.m_nPrintStart, view.m_nPrintCount, frame, area);
        QApplication::restoreOverrideCursor();
        return p;
    };
    if (preview) {
        // The first plan, on A4, only checks that there is something to show. The preview then
        // plans again on the printable area of each printer it draws to.
        if (plan({}).pages > 0)
            platform::ShowPrintPreview(frame, [&plan](QPrinter* p) {
                if (p) PaintPlan(*p, plan(PrintableArea(*p)));
            });
    } else {
        // Without a printer the job does nothing, and says nothing.
        platform::PrintJob job;
        // Without an available printer, failed stays false and the function returns true.
        if (job.Target().Available()) {
            const PagePlan pages = plan(PrintableArea(job.Printer()));
            if (pages.pages > 0) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                PaintPlan(job, pages, frame, &failed);
                QApplication::restoreOverrideCursor();
            }
        }
    }
    // For a print job the list is empty, so nothing is shown.
    ShowAgain(hidden);
    // False only when a job's pages or its ending failed.
    return !failed;
}

}  // namespace printing
