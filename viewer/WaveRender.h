// Drawing of the waveform pane into an image: the waveform layer (grid, analog traces, digital
// channels, change times, zoom rectangle) and the nine XOR cursors over it.
#pragma once

#include <QImage>
#include <QRect>

#include "viewer/record/RecordStore.h"

namespace viewer {

struct WaveViewport {
  int scrollX = 0;  // document x of the image's left column
  int scrollY = 0;  // document y of the image's top row
};

// Fills img (its size is the client size) with the waveform layer. zoomRect, when not null, is
// the rubber band in image coordinates.
void RenderWaveLayer(QImage& img, const RecordStore& st, const WaveViewport& vp,
                     const QRect* zoomRect);

// XORs the shown cursors into img at their positions; remembers each drawn position (sample,
// -1 = not drawn) in lastDrawn.
void DrawCursorsXor(QImage& img, const RecordStore& st, const WaveViewport& vp,
                    int (&lastDrawn)[kCursors]);

}  // namespace viewer
