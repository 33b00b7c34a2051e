// The viewer's print engine: the channel-number pane's print request (kind and range) becomes a
// print job of pictures drawn by the one renderer, on the printer, the preview or a PDF.
#pragma once

#include <QImage>
#include <QPageLayout>

#include <functional>

#include "common/Picture.h"

class COndraView;
class QPrinter;
class QWidget;

namespace printing {

// The pages of one request: their count, each page's orientation and its picture (built when the
// page is printed, so a long record never holds all of its pages at once).
struct PagePlan {
    int pages = 0;
    double unitMm = 0.01;  // 0.01 mm or 0.1 mm pages
    std::function<QPageLayout::Orientation(int page)> orientation;
    std::function<pic::Picture(int page, double dpi)> draw;
    // A hard copy prints an image instead of pictures.
    QImage image;
};

// The pages of a print kind for the current record and range; no pages when there is nothing to
// print (no record, a page too narrow for a column).
PagePlan PlanPages(int kind, int start, int count, QWidget* frame);

// Draws every page of a plan on a printer (its orientation set page by page).
void PaintPlan(QPrinter& printer, const PagePlan& plan);

// The print engine of the channel-number pane.
void RunPrintJob(COndraView& view, bool preview);

// The hard copy's capture of the frame: the frame's on-screen rectangle (or its own drawing where
// the screen cannot be read), with one of the colour reductions. The image is also put on the
// clipboard. Null when nothing could be captured.
enum class Reduction { None, BlackAndWhite, Greys };
QImage CaptureFrame(QWidget* frame, Reduction reduction);

}  // namespace printing
