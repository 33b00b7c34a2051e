// GDI-like drawing helpers over QPainter: text is placed by the top of its cell, not its baseline.
#pragma once

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QColor>
#include <QString>

#include <cstdint>

namespace platform {

// Draws text with the top of its cell at y; align is Qt::AlignLeft, Qt::AlignHCenter or
// Qt::AlignRight about x. Returns the cell drawn.
QRectF DrawTextTop(QPainter& p, double x, double yTop, const QString& text,
                   int align = Qt::AlignLeft);

// The cell DrawTextTop would fill, without drawing.
QRectF TextTopRect(const QPainter& p, double x, double yTop, const QString& text,
                   int align = Qt::AlignLeft);

// A COLORREF-style value 0x00BBGGRR as a QColor.
inline QColor ColorFromRgbRef(uint32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace platform
