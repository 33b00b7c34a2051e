// Draws the characteristic primitives of the relay figures with a QPainter: relay pens by colour
// index, arcs counterclockwise, texts placed by the top of their cell.
#pragma once

#include <QPainter>

#include "ElemConf/ElemConfExport.h"
#include "ElemConf/core/RelayGeometry.h"

namespace elemconf {

// The pen of a relay figure: solid, width 1, colour by index (white outside 0..6).
ELEMCONF_EXPORT QPen RelayQPen(int colourIndex);

// Draws every primitive. Axes and texts use the painter's pen and font as they are on entry;
// each relay figure gets a pen of its own for its primitives. Antialiasing is off. An arc with
// a zero span draws nothing.
ELEMCONF_EXPORT void RenderDrawing(QPainter& painter, const Drawing& drawing);

}  // namespace elemconf
