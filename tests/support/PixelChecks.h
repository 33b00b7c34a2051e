// Pixel checks on what a window or a picture drew.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

namespace testsupport {

// True when a pixel of colour c lies within r pixels of (x, y).
inline bool ColourNear(const QImage& img, int x, int y, QColor c, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (img.rect().contains(p) && img.pixelColor(p) == c) return true;
        }
    return false;
}

}  // namespace testsupport
