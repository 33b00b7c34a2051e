/*
 * Runs print jobs on QPrinter and maps page units to device pixels. A PrintJob resolves its target
 * once when it is built (a PDF named by the environment, the suite's settings, the default
 * printer, or a PDF still to be asked for) and configures an A4 high-resolution printer. It must
 * then be driven through Begin, Painter, NewPage for each further page, and End or Abort; the
 * destructor ends a job left unfinished. A PDF is written to an AtomicFileWriter's temporary path
 * and committed only after End has checked the file's closing mark. Function-local statics hold
 * the hooks shared by every job: simulated margins, device faults, the preview and the PDF
 * proposal.
 */
#include "platform/qt/Printing.h"

#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Draw.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/MessageBox.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace platform {

PrintTarget ResolvePrintTarget(PrinterChoice choice) {
    PrintTarget t;
    // A variable that is set and not empty wins over every setting, so an unattended run gets a
    // named PDF and no dialog.
    const char* env = std::getenv("ONDRA_PRINT_PDF");
    if (env != nullptr && *env != '\0') {
        t.toPdf = true;
        t.pdfPath = env;
        return t;
    }
    if (choice == PrinterChoice::Suite) {
        const PrinterSettings& chosen = SuitePrinterSettings();
        // A suite PDF choice returns with an empty path, which AsksForPdf turns into a file dialog
        // when the job begins.
        if (chosen.pdfFile) {
            t.toPdf = true;
            return t;
        }
        // The suite's printer is taken only while the system still knows it; otherwise, and always
        // for SystemDefault, the default printer is used.
        if (!chosen.printerName.isEmpty() &&
            !QPrinterInfo::printerInfo(chosen.printerName).isNull()) {
            t.printerName = chosen.printerName.toStdString();
            return t;
        }
    }
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull())
        t.printerName = def.printerName().toStdString();
    else
        t.toPdf = true;  // no printer at all: a PDF file, asked for
    return t;
}

namespace {
// A function-local static, so the proposal exists before anyone sets it and is the same for every
// job.
std::function<std::string()>& PdfProposal() {
    static std::function<std::string()> propose;
    return propose;
}
}  // namespace

void SetPdfProposal(std::function<std::string()> propose) { PdfProposal() = std::move(propose); }

QStringList AvailablePrinterNames() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString def = QPrinterInfo::defaultPrinterName();
    // The default's entries are removed and it is put at the front; the passes after it keep each
    // name once and drop empty names.
    if (!def.isEmpty() && names.removeAll(def) >= 0) names.prepend(def);
    names.removeDuplicates();
    names.removeAll(QString());
    return names;
}

namespace {
std::optional<QMarginsF>& SimulatedMargins() {
    static std::optional<QMarginsF> margins;
    return margins;
}
std::function<bool(int)>& FaultHook() {
    static std::function<bool(int)> hook;
    return hook;
}
// Without a hook every step succeeds; with one, a false answer for that page number makes the step
// fail.
bool DeviceFails(int page) { return FaultHook() && !FaultHook()(page); }
}  // namespace

void SetSimulatedHardwareMargins(const QMarginsF& mm) {
    // All four margins at zero count as clearing, so PDF devices go back to having no margins at
    // all.
    if (mm.isNull())
        SimulatedMargins().reset();
    else
        SimulatedMargins() = mm;
}

void SetPrintFaultHook(std::function<bool(int page)> hook) { FaultHook() = std::move(hook); }

void ConfigurePrinter(QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // The device's own margins (a PDF has none): the pages are laid out on what it can print, the
    // painter's origin at that area's corner.
    QPageLayout layout = printer.pageLayout();
    // The units are switched before minimumMargins is read, so the margins come out in
    // millimetres, the unit setMargins is then given.
    layout.setUnits(QPageLayout::Millimeter);  // converts the minimum margins too
    QMarginsF mm = layout.minimumMargins();
    // A PDF device gets the simulated margins when they are set and zero otherwise, so its
    // printable area is then the whole A4 sheet.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        mm = SimulatedMargins().value_or(QMarginsF(0, 0, 0, 0));
    layout.setMargins(mm);
    printer.setPageLayout(layout);
    // With full page off, the painter's origin is the printable area's corner, not the paper's.
    printer.setFullPage(false);
}

QSizeF PrintableSize(const QPageLayout& pageLayout, QPageLayout::Orientation orientation,
                     double unitMm) {
    // The orientation is set on a copy; the caller's layout is left as it was.
    QPageLayout layout = pageLayout;
    layout.setOrientation(orientation);
    const QRectF r = layout.paintRect(QPageLayout::Millimeter);
    const double perMm = 1.0 / unitMm;
    // Each side is cut to whole millimetres before scaling: a paint rectangle 199.6 mm wide at
    // unitMm 0.01 gives floor 199 times 100 = 19900 units.
    return QSizeF(std::floor(r.width()) * perMm, std::floor(r.height()) * perMm);
}

PrinterSettings& SuitePrinterSettings() {
    static PrinterSettings settings;
    return settings;
}

PrintJob::PrintJob(const QString& docName, PrinterChoice choice)
    : target_(ResolvePrintTarget(choice)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // The output file is named here only when the environment gave one; a chosen file is named by
    // AskForPdf, and Begin later points the output at a temporary path.
    if (target_.toPdf) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        if (!target_.pdfPath.empty())
            printer_->setOutputFileName(QString::fromStdString(target_.pdfPath));
    } else if (target_.Available()) {
        printer_->setPrinterName(QString::fromStdString(target_.printerName));
    }
    // Configured after the output format or printer name is set, because the minimum margins it
    // reads belong to that device.
    ConfigurePrinter(*printer_);
    if (!docName.isEmpty()) printer_->setDocName(docName);
}

// A job dropped without End or Abort is still ended here and, for a PDF, committed when whole.
PrintJob::~PrintJob() { End(); }

QPrinter& PrintJob::Printer() { return *printer_; }

bool PrintJob::AskForPdf() {
    FileDialogRequest ask;
    ask.caption = kPdfDialogCaption;
    ask.filter = "PDF files (*.pdf)";
    ask.defaultSuffix = "pdf";
    // An empty answer from the proposal falls back to the job's name in the home folder.
    if (PdfProposal()) ask.start = PdfProposal()();
    if (ask.start.empty()) {
        const QString name = printer_->docName().isEmpty() ? QStringLiteral("print")
                                                           : printer_->docName();
        ask.start = (QDir::homePath() + '/' + name + QStringLiteral(".pdf")).toStdString();
    }
    // Where no one can answer the dialog (no screen, scripted steps) it is not shown: the job
    // says what would have printed it.
    const bool unattended = !BoxesCanBeAnswered() && !GetFileDialogHook() && !GetDialogHook();
    const std::string path = AskFileName(dialogParent_, ask);
    if (path.empty()) {
        if (unattended)
            failure_ = "There is no printer, and no one to choose a PDF file for the pages "
                       "(ONDRA_PRINT_PDF names one for unattended runs).";
        else
            cancelled_ = true;
        return false;
    }
    target_.pdfPath = path;
    printer_->setOutputFileName(QString::fromStdString(path));
    return true;
}

bool PrintJob::Begin() {
    // A second Begin on a started job starts nothing and only reports whether its painter is still
    // active.
    if (painter_) return painter_->isActive();
    // Cleared so that Failure and Cancelled describe this attempt only.
    failure_.clear();
    cancelled_ = false;
    if (!target_.Available()) return false;
    if (target_.AsksForPdf() && !AskForPdf()) return false;
    if (target_.toPdf) {
        size_t slash = target_.pdfPath.rfind('/');
        // slash > 0 skips a path whose only slash is the root, which has no folder to create.
        if (slash != std::string::npos && slash > 0)
            EnsureDirectory(target_.pdfPath.substr(0, slash));
        // The pages go to a temporary file that replaces the PDF's name only once it is whole,
        // so a job that fails leaves an earlier file of that name as it was. Its checks refuse a
        // target that is no regular file before anything opens it (a named pipe would block the
        // open until someone reads it).
        pdfFile_ = std::make_unique<AtomicFileWriter>(target_.pdfPath);
        // The writer's error is checked before the printer is told the path, so a refused target
        // is never opened.
        if (pdfFile_->error() != 0) {
            failure_ = FileFailure(target_.pdfPath, FailureCause(pdfFile_->error()));
            pdfFile_.reset();
            return false;
        }
        // The printer writes to the temporary file; the PDF's own name is replaced only by Commit
        // in End.
        printer_->setOutputFileName(QString::fromStdString(pdfFile_->TemporaryPath()));
    }
    const std::string device =
        target_.toPdf ? target_.pdfPath : "the printer \"" + target_.printerName + "\"";
    painter_ = std::make_unique<QPainter>();
    // When begin fails, the painter and the temporary file are both dropped, so Started stays
    // false and no partial file is left.
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        pdfFile_.reset();
        failure_ = "The print could not start on " + device + ".";
        return false;
    }
    // The page count starts at 1, the number the fault hook is asked with now; NewPage asks with
    // the next one.
    page_ = 1;
    if (DeviceFails(page_)) {
        // Abort also drops the temporary file; the failure text is set after it.
        Abort();
        failure_ = "The print could not start on " + device + ".";
        return false;
    }
    return true;
}

QPainter& PrintJob::Painter() { return *painter_; }

bool PrintJob::NewPage() {
    if (!painter_ || !painter_->isActive()) return false;
    // The hook is asked with the number of the page about to start; page_ advances only when both
    // the hook and newPage succeed.
    if (DeviceFails(page_ + 1)) return false;
    if (!printer_->newPage()) return false;
    ++page_;
    return true;
}

namespace {
// Whether a PDF was written to its end: Qt's PDF engine does not report a write that failed (the
// disk full, the file-size limit), so the file must end with the trailer's end mark.
bool PdfEndsWhole(const std::string& path) {
    const int fd = OpenFileForReading(path);
    if (fd < 0) return false;
    char tail[64];
    ssize_t n = -1;
    // The size comes from seeking to the end; pread then reads at an explicit offset, so the file
    // position does not matter.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size > 0) {
        // Only the last 64 bytes are read: a 100-byte file from offset 36 for 64 bytes, a 40-byte
        // file from offset 0 for all 40.
        const off_t from = size > static_cast<off_t>(sizeof tail) ? size - sizeof tail : 0;
        n = ::pread(fd, tail, static_cast<size_t>(size - from), from);
    }
    ::close(fd);
    // An empty file or a failed read counts as not whole.
    if (n <= 0) return false;
    std::string_view end(tail, static_cast<size_t>(n));
    // Line ends and spaces after the mark are trimmed, so a trailer ending in a newline still
    // passes.
    while (!end.empty() && (end.back() == '\n' || end.back() == '\r' || end.back() == ' '))
        end.remove_suffix(1);
    return end.ends_with("%%EOF");
}
}  // namespace

bool PrintJob::End() {
    if (!painter_) return false;
    // The steps short-circuit in order: the painter must be active and end cleanly before the
    // fault hook is asked with page 0.
    bool ok = painter_->isActive() && painter_->end() && !DeviceFails(0);
    painter_.reset();
    if (pdfFile_) {
        // The tail check comes before Commit, so a PDF cut short never replaces a file of its
        // name.
        ok = ok && PdfEndsWhole(pdfFile_->TemporaryPath()) && pdfFile_->Commit();
        pdfFile_.reset();  // a temporary file not committed goes
    }
    return ok;
}

void PrintJob::Abort() {
    if (!painter_) return;
    // The printer is aborted before the painter ends, so the device drops the output instead of
    // finishing the page.
    printer_->abort();
    if (painter_->isActive()) painter_->end();
    painter_.reset();
    // What the job had written of its PDF is no page of anything.
    pdfFile_.reset();
}

// The printer's logical resolution, the values a MappedPainter for this job's pages is built from.
double PrintJob::DpiX() const { return printer_->logicalDpiX(); }
double PrintJob::DpiY() const { return printer_->logicalDpiY(); }

namespace {
std::function<int(const PrintPreviewPaint&)>& PreviewHook() {
    static std::function<int(const PrintPreviewPaint&)> hook;
    return hook;
}
}  // namespace

void SetPrintPreviewHook(std::function<int(const PrintPreviewPaint& paint)> hook) {
    PreviewHook() = std::move(hook);
}

int ShowPrintPreview(QWidget* parent, const PrintPreviewPaint& paint) {
    // With a hook set, no printer or dialog is built; the hook gets paint as it is.
    if (PreviewHook()) return PreviewHook()(paint);
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(printer);
    QPrintPreviewDialog dlg(&printer, parent);
    // paint is captured by reference, so it must outlive the dialog; an empty paint draws nothing
    // on the pages.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&paint](QPrinter* p) {
        if (paint) paint(p);
    });
    return ExecDialog(dlg);  // answered by itself where no one can answer it
}

// ---- MappedPainter ------------------------------------------------------------------------

MappedPainter::MappedPainter(QPainter& painter, double dpiX, double dpiY, double unitMm)
    : p_(painter), sx_(dpiX * unitMm / 25.4), sy_(dpiY * unitMm / 25.4) {}

// Example: at 1200 dpi and unitMm 0.01 each scale is 1200 * 0.01 / 25.4, about 0.4724, so logical
// (1000, -2000) maps to about (472.4, 944.9), y being negated.
QPointF MappedPainter::Map(double x, double y) const { return QPointF(x * sx_, -y * sy_); }

// The exact inverse of Map, negating y back.
QPointF MappedPainter::Unmap(const QPointF& d) const { return QPointF(d.x() / sx_, -d.y() / sy_); }

double MappedPainter::MapDX(double dx) const { return dx * sx_; }
double MappedPainter::MapDY(double dy) const { return dy * sy_; }

QRectF MappedPainter::MapRect(double x1, double y1, double x2, double y2) const {
    // Normalised because the y negation swaps which corner lies on top.
    QPointF a = Map(x1, y1), b = Map(x2, y2);
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void MappedPainter::SetPen(const QColor& color, double widthUnits, Qt::PenStyle style) {
    QPen pen(color);
    pen.setStyle(style);
    // A positive width is scaled by the x scale alone; zero or less gives a cosmetic pen, one
    // device pixel wide whatever the transform.
    pen.setWidthF(widthUnits > 0 ? widthUnits * sx_ : 0.0);
    pen.setCosmetic(widthUnits <= 0);
    p_.setPen(pen);
}

void MappedPainter::SetBrush(const QBrush& brush) { p_.setBrush(brush); }

void MappedPainter::SetFont(const QString& family, double heightUnits, int weight, bool italic) {
    // The height's sign is dropped and it is rounded to pixels, at least 1: -400 units at about
    // 0.4724 gives 189 px.
    int px = static_cast<int>(std::lround(std::fabs(heightUnits) * sy_));
    p_.setFont(MakeFont(family, px > 0 ? px : 1, weight, italic));
}

void MappedPainter::SetFont(const QFont& font) { p_.setFont(font); }

void MappedPainter::MoveTo(double x, double y) { cur_ = QPointF(x, y); }

void MappedPainter::LineTo(double x, double y) {
    // Starts from the logical point the last MoveTo, LineTo or DrawLine left in cur_.
    p_.drawLine(Map(cur_.x(), cur_.y()), Map(x, y));
    cur_ = QPointF(x, y);
}

void MappedPainter::DrawLine(double x1, double y1, double x2, double y2) {
    p_.drawLine(Map(x1, y1), Map(x2, y2));
    cur_ = QPointF(x2, y2);
}

void MappedPainter::DrawRect(double x1, double y1, double x2, double y2) {
    p_.drawRect(MapRect(x1, y1, x2, y2));
}

void MappedPainter::FillRect(double x1, double y1, double x2, double y2, const QColor& color) {
    p_.fillRect(MapRect(x1, y1, x2, y2), color);
}

void MappedPainter::DrawEllipse(double x1, double y1, double x2, double y2) {
    p_.drawEllipse(MapRect(x1, y1, x2, y2));
}

void MappedPainter::DrawPolyline(const std::vector<QPointF>& logicalPoints) {
    // Fewer than two points draw nothing.
    if (logicalPoints.size() < 2) return;
    std::vector<QPointF> d;
    d.reserve(logicalPoints.size());
    for (const QPointF& q : logicalPoints) d.push_back(Map(q.x(), q.y()));
    p_.drawPolyline(d.data(), static_cast<int>(d.size()));
}

void MappedPainter::DrawPolygon(const std::vector<QPointF>& logicalPoints) {
    // Fewer than three points draw nothing.
    if (logicalPoints.size() < 3) return;
    std::vector<QPointF> d;
    d.reserve(logicalPoints.size());
    for (const QPointF& q : logicalPoints) d.push_back(Map(q.x(), q.y()));
    p_.drawPolygon(d.data(), static_cast<int>(d.size()));
}

void MappedPainter::DrawText(double x, double yTop, const QString& text, int align) {
    // Only the anchor point is mapped; DrawTextTop puts the cell's top there, so text never goes
    // through a flipped transform.
    QPointF d = Map(x, yTop);
    DrawTextTop(p_, d.x(), d.y(), text, align);
}

double MappedPainter::TextWidth(const QString& text) const {
    // Metrics are taken for the painter's device, so the width is in device pixels, then divided
    // back into logical units.
    QFontMetricsF fm(p_.font(), p_.device());
    return fm.horizontalAdvance(text) / sx_;
}

double MappedPainter::TextHeight() const {
    QFontMetricsF fm(p_.font(), p_.device());
    // Likewise in device pixels, divided by the y scale.
    return fm.height() / sy_;
}

}  // namespace platform
