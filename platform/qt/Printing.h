// Printing: one print-job runner over QPrinter, and a painter that maps the system's page units
// to device pixels.
//
// Target: a PDF file named by $ONDRA_PRINT_PDF when that is set (tests and unattended runs never
// reach a real printer and never ask); else the PDF file or printer chosen with Print Setup (a
// printer while it still exists), or the system's default printer. Without any printer a job
// prints to a PDF file it asks for when it starts (a file dialog proposing the file SetPdfProposal
// names). Paper A4, high resolution (1200 dpi); pages are drawn on the printable area, its corner
// being the origin (a PDF has no hardware margins, so there it is the whole paper).
#pragma once

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace platform {

class AtomicFileWriter;

struct PrintTarget {
    bool toPdf = false;
    std::string pdfPath;      // when toPdf; empty while the file is still to be asked for
    std::string printerName;  // when not
    bool AsksForPdf() const { return toPdf && pdfPath.empty(); }
    bool Available() const { return toPdf || !printerName.empty(); }
};

// Which printer a job takes: the suite's (as chosen with Print Setup, falling back to the
// system's default printer when it is gone) or the system's default printer.
enum class PrinterChoice { Suite, SystemDefault };

// Where a job would go now.
PrintTarget ResolvePrintTarget(PrinterChoice choice = PrinterChoice::Suite);

// A4, portrait, the margins the device cannot print on (none for a PDF) and the painter's origin
// at the printable area's corner.
void ConfigurePrinter(QPrinter& printer);

// The printable area's size in page units of unitMm millimetres, whole millimetres as the
// system's page sizes are, for an orientation of a printer's page layout.
QSizeF PrintableSize(const QPageLayout& layout, QPageLayout::Orientation orientation,
                     double unitMm = 0.01);

// Stands in for a printer with hardware margins (millimetres): while set, PDF jobs and previews
// get these margins as if their device could not print on them. Cleared with an empty value.
void SetSimulatedHardwareMargins(const QMarginsF& mm);

// Stands in for a device that fails: asked before each page of a job is started (page 1 when the
// job begins) and with page 0 when the job ends; false makes that step fail as a failing device
// would. Cleared with an empty function.
void SetPrintFaultHook(std::function<bool(int page)> hook);

// The suite's one printer settings value, edited by Print Setup; every job builds its own
// printer from it, so what a job changes on its printer never reaches later jobs.
struct PrinterSettings {
    QString printerName;  // empty: the system's default printer
    bool pdfFile = false;  // a PDF file asked for at each print instead of a printer
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};
PrinterSettings& SuitePrinterSettings();
// The printers of the system, the default one first (empty when there is none).
QStringList AvailablePrinterNames();

// The PDF file a job that prints to a PDF proposes in its file dialog (the viewer proposes its
// record's name in the record's folder); without one, or when it answers nothing, the job's name
// in the home folder.
void SetPdfProposal(std::function<std::string()> propose);
// The file dialog's caption.
inline constexpr const char* kPdfDialogCaption = "Print to PDF file";

class PrintJob {
public:
    // docName is the job's name in the printer queue.
    explicit PrintJob(const QString& docName = QString(),
                      PrinterChoice choice = PrinterChoice::Suite);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    QPrinter& Printer();
    const PrintTarget& Target() const { return target_; }
    // The window the PDF file dialog belongs to.
    void SetDialogParent(QWidget* parent) { dialogParent_ = parent; }
    // Starts the job; the painter is active afterwards. A job to a PDF file still to be chosen
    // asks for it first. False when there is no target, the file dialog was cancelled
    // (Cancelled) or the job cannot start (Failure says why; the PDF folder is created first). A
    // PDF is written to a temporary file beside it, and a target that is no regular file (a
    // folder, a named pipe, a device) or that may not be written is refused here, at once.
    bool Begin();
    bool Started() const { return painter_ != nullptr; }
    // The user chose no PDF file: nothing to print and nothing to say.
    bool Cancelled() const { return cancelled_; }
    // Why the job did not start, for people (UTF-8); empty when it started or was cancelled.
    const std::string& Failure() const { return failure_; }
    QPainter& Painter();
    bool NewPage();
    // Ends the job; true when it was active and ended cleanly, a PDF being written to its end
    // (not cut short by a full disk or the file-size limit) and then put in place of the file of
    // its name. A job that did not end cleanly leaves no part of its PDF, and an earlier file of
    // that name as it was.
    bool End();
    // Abandons a started job: the printer drops what it was given, and what the job had written
    // of a PDF is removed.
    void Abort();
    double DpiX() const;
    double DpiY() const;

private:
    bool AskForPdf();

    PrintTarget target_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    // A PDF's temporary file while a job writes it (see AtomicFileWriter).
    std::unique_ptr<AtomicFileWriter> pdfFile_;
    int page_ = 0;
    QWidget* dialogParent_ = nullptr;
    bool cancelled_ = false;
    std::string failure_;
};

// Print preview through QPrintPreviewDialog (configured as a job's printer); paint draws every page
// on the printer it is given. Returns the dialog's result. While a preview hook is set no dialog
// is shown: the hook gets paint (so a test can render the pages into a PDF) and its value is
// returned.
using PrintPreviewPaint = std::function<void(QPrinter*)>;
int ShowPrintPreview(QWidget* parent, const PrintPreviewPaint& paint);
void SetPrintPreviewHook(std::function<int(const PrintPreviewPaint& paint)> hook);

// Maps logical page units to device pixels: unitMm millimetres per unit (0.01 for 0.01 mm, 0.1 for
// 0.1 mm), origin at the page's top-left, y up, so the page lies at y <= 0 and a point drawn at
// (x, -y) is x units right of and y units below the top-left corner. The mapping is done here on
// every coordinate; the painter itself is never given a negative scale (which mirrors text).
// Pen widths and font heights are in logical units too.
class MappedPainter {
public:
    MappedPainter(QPainter& painter, double dpiX, double dpiY, double unitMm);

    QPointF Map(double x, double y) const;       // logical -> device
    QPointF Unmap(const QPointF& device) const;  // device -> logical
    double MapDX(double dx) const;               // a length along x
    double MapDY(double dy) const;               // a length along y (positive)
    // The device rectangle of two logical corners (normalised from their min/max).
    QRectF MapRect(double x1, double y1, double x2, double y2) const;

    // Pen: colour and width in logical units (0 = one device pixel). style: Qt::PenStyle.
    void SetPen(const QColor& color, double widthUnits = 0, Qt::PenStyle style = Qt::SolidLine);
    void SetBrush(const QBrush& brush);
    // Font: family (resolved through Fonts.h) and cell height in logical units.
    void SetFont(const QString& family, double heightUnits, int weight = QFont::Normal,
                 bool italic = false);
    void SetFont(const QFont& font);  // point/pixel size as given, in device pixels

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void DrawLine(double x1, double y1, double x2, double y2);
    void DrawRect(double x1, double y1, double x2, double y2);  // pen + brush
    void FillRect(double x1, double y1, double x2, double y2, const QColor& color);
    void DrawEllipse(double x1, double y1, double x2, double y2);
    void DrawPolyline(const std::vector<QPointF>& logicalPoints);
    void DrawPolygon(const std::vector<QPointF>& logicalPoints);
    // Text placed by the top of its cell at logical (x, y) (GDI-like); align: Qt::AlignLeft,
    // Qt::AlignHCenter or Qt::AlignRight about x.
    void DrawText(double x, double yTop, const QString& text, int align = Qt::AlignLeft);
    // The text's width and cell height in logical units with the current font.
    double TextWidth(const QString& text) const;
    double TextHeight() const;

    QPainter& Painter() { return p_; }

private:
    QPainter& p_;
    double sx_, sy_;  // device pixels per unit
    QPointF cur_;
};

}  // namespace platform
