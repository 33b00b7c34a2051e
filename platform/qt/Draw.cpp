/*
 * Places text by the top of its font cell: TextTopRect measures the cell from the painter's font
 * metrics and the alignment, and DrawTextTop draws inside that cell.
 */
#include "platform/qt/Draw.h"

#include <QFontMetricsF>

namespace platform {

QRectF TextTopRect(const QPainter& p, double x, double yTop, const QString& text, int align) {
    QFontMetricsF fm(p.font(), p.device());
    double w = fm.horizontalAdvance(text);
    double left = x;
    if (align & Qt::AlignHCenter)
        left = x - w / 2;
    else if (align & Qt::AlignRight)
        left = x - w;
    return QRectF(left, yTop, w, fm.height());
}

QRectF DrawTextTop(QPainter& p, double x, double yTop, const QString& text, int align) {
    QRectF r = TextTopRect(p, x, yTop, text, align);
    QFontMetricsF fm(p.font(), p.device());
    // QPainter draws text at its baseline, which is one ascent below the cell's top.
    p.drawText(QPointF(r.left(), yTop + fm.ascent()), text);
    return r;
}

}  // namespace platform
