// Drawing of the waveform pane into an image: the waveform layer (grid, analog traces, digital
// channels, change times, zoom rectangle) and the nine XOR cursors over it.
#pragma once

#include <QImage>
#include <QLine>
#include <QRect>

#include <vector>

#include "viewer/core/PaneCore.h"
#include "record/RecordStore.h"

namespace viewer {

struct WaveViewport {
    int scrollX = 0;  // document x of the image's left column
    int scrollY = 0;  // document y of the image's top row
};

// Draws one trace straight into img's pixels (a 32-bit image), in colour bgr (0x00BBGGRR): the
// polyline as one-pixel lines (every pixel of each segment, both ends included, the same pixels
// whichever way a segment runs) and each column span as a vertical run, all moved by dx columns
// and dy rows. Pixels outside the image are skipped.
void DrawTrace(QImage& img, const std::vector<Pt>& polyline, const std::vector<ColumnSpan>& spans,
               uint32_t bgr, int dx = 0, int dy = 0);

// Draws lines straight into img's pixels (a 32-bit image), in colour bgr: the pixels that a solid
// one-pixel cosmetic pen with square caps lights for a horizontal or vertical line, both ends
// included, those outside the image skipped.
void DrawLines(QImage& img, const std::vector<QLine>& lines, uint32_t bgr);

// Fills img (its size is the client size) with the waveform layer. zoomRect, when not null, is
// the rubber band in image coordinates.
void RenderWaveLayer(QImage& img, const RecordStore& st, const WaveViewport& vp,
                     const QRect* zoomRect);

// XORs the shown cursors into img at their positions and remembers each drawn position (sample,
// -1 = not drawn) in lastDrawn. With eraseFirst the lines at the remembered positions are XORed
// once more first, which takes them off the image again (a cursor-only repaint).
void DrawCursorsXor(QImage& img, const RecordStore& st, const WaveViewport& vp,
                    int (&lastDrawn)[kCursors], bool eraseFirst = false);

}  // namespace viewer
