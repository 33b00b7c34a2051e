// The viewer's print engine: the channel-number pane's print request (kind and range) becomes a
// print job of pictures drawn by the one renderer, on the printer, the preview or a PDF.
#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QPageLayout>

#include <cstdint>
#include <functional>

#include "common/Picture.h"

class COndraView;
class QPrinter;
class QWidget;

namespace platform {
class MappedPainter;
class PrintJob;
}  // namespace platform

namespace printing {

// The page another part draws on by itself: asked for on first use, when the job starts; null
// when the job cannot start.
using PageSource = std::function<platform::MappedPainter*()>;

// The pages of one request: their count, each page's orientation and its picture (built when the
// page is printed, so a long record never holds all of its pages at once).
struct PagePlan {
    int pages = 0;
    double unitMm = 0.01;  // 0.01 mm or 0.1 mm pages
    std::function<QPageLayout::Orientation(int page)> orientation;
    std::function<pic::Picture(int page, double dpi)> draw;
    // A hard copy prints an image instead of pictures.
    QImage image;
    // The parameter list is drawn by the settings library on the page itself, given the
    // printer's resolution. It answers true when it printed a job of its own instead: this
    // job then prints nothing.
    std::function<bool(double dpi, const PageSource& page)> direct;
};

// Every page in the orientation chosen with Print Setup (the waveform pages, the hard copy and
// the RMS list follow it).
std::function<QPageLayout::Orientation(int page)> SetupOrientation();

// The size of the area pages are laid out on, in 0.01 mm, for an orientation.
using PageArea = std::function<QSizeF(QPageLayout::Orientation)>;
// A printer's printable area (its paper less the margins its device cannot print on).
PageArea PrintableArea(const QPrinter& printer);

// The pages of a print kind for the current record and range on a page area (A4 without
// margins when none is given); no pages when there is nothing to print (no record, a page too
// narrow for a column).
PagePlan PlanPages(int kind, int start, int count, QWidget* frame, const PageArea& area = {});

// Draws every page of a plan on a printer (its orientation set page by page). The painter is
// begun only when something is drawn, so a plan that prints elsewhere leaves no empty page.
void PaintPlan(QPrinter& printer, const PagePlan& plan);
// The same through a print job, which is abandoned when the plan printed elsewhere, and ended.
// True when pages were printed and the job ended cleanly. A page the device fails to take or a
// job it fails to end abandons the job (no part of a PDF of it is left, an earlier file of its
// name stays) and shows kPrintFailed; *failed (when given) tells whether it did.
bool PaintPlan(platform::PrintJob& job, const PagePlan& plan, QWidget* parent = nullptr,
               bool* failed = nullptr);
inline constexpr const char* kPrintFailed = "PRN NG!!!";

// The fixed-pitch "Courier New" whose text line is `cell` page units high at unitsPerPixel (the
// face's own line is larger than its size, so the size is brought down to fit).
pic::Font CellHeightFont(double cell, double unitsPerPixel);

// The print engine of the channel-number pane; false when a job failed (kPrintFailed shown).
bool RunPrintJob(COndraView& view, bool preview);
// A print job's name: the record's file name without its extension ("Ondra" for a new record).
QString PrintDocumentName();

// The hard copy's capture of the frame: the frame's on-screen rectangle (or its own drawing where
// the screen cannot be read), with one of the colour reductions (the grey one with colour key
// 0xC0C0C0). The image is also put on the clipboard and the frame repainted. Null when nothing
// could be captured.
enum class Reduction { None, BlackAndWhite, Greys };
QImage CaptureFrame(QWidget* frame, Reduction reduction);

// The capture of a window's rectangle in screen coordinates, scaled by sx and sy for the
// display's extent and limited to it; the grey reduction takes the colour key. The image goes
// to the clipboard. Null when nothing could be captured.
QImage CaptureWindowRect(QWidget* window, const QRect& rect, double sx, double sy,
                         Reduction reduction, uint32_t key);

}  // namespace printing
