// The visible rectangle of a top-level window in screen coordinates, with the ratio of that
// rectangle to the window rectangle. X11 and the offscreen platform draw no invisible shadow
// border around a frame, so the visible bounds are the frame's geometry and both ratios are 1.0;
// a ratio stays 1.0 when the window rectangle has no extent.
#pragma once

#include <QRect>

class QWidget;

namespace platform {

QRect GetWindowRectDwm(const QWidget* window, double* scaleX, double* scaleY);

}  // namespace platform
