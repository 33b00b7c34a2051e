/*
 * Turns a Drawing of relay primitives into QPainter calls. RelayQPen converts a pen from
 * CreateRelayPen into a QPen. RenderDrawing saves the painter and gives each primitive either the
 * caller's pen or a relay pen and a background mode. It then draws the primitive by kind and
 * restores the painter's state at the end.
 */
#include "ElemConf/RelayRender.h"

#include <QFontMetrics>
#include <QPolygon>
#include <cmath>

namespace elemconf {

QPen RelayQPen(int colourIndex) {
    const RelayPen p = CreateRelayPen(colourIndex);
    QPen pen(QColor(p.colour.r, p.colour.g, p.colour.b));
    pen.setStyle(Qt::SolidLine);
    pen.setWidth(p.width);
    return pen;
}

void RenderDrawing(QPainter& painter, const Drawing& drawing) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // The pen and background mode are captured after save, so kCurrentPen primitives draw with the
    // caller's pen.
    const QPen basePen = painter.pen();
    const Qt::BGMode baseMode = painter.backgroundMode();
    for (const Primitive& p : drawing) {
        painter.setPen(p.colour == kCurrentPen ? basePen : RelayQPen(p.colour));
        painter.setBackgroundMode(p.transparent ? Qt::TransparentMode : baseMode);
        switch (p.kind) {
            case PrimKind::Line:
                // A Line with fewer than two points draws nothing, and points beyond the second
                // are ignored.
                if (p.pts.size() >= 2)
                    painter.drawLine(p.pts[0].x, p.pts[0].y, p.pts[1].x, p.pts[1].y);
                break;
            case PrimKind::Polyline:
            case PrimKind::Polygon: {
                QPolygon poly;
                poly.reserve(static_cast<int>(p.pts.size()));
                for (const Pixel& px : p.pts) poly << QPoint(px.x, px.y);
                if (p.kind == PrimKind::Polyline)
                    painter.drawPolyline(poly);
                else
                    painter.drawPolygon(poly);
                break;
            }
            case PrimKind::Circle:
                painter.drawEllipse(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top));
                break;
            case PrimKind::Arc: {
                // QPainter measures arcs in sixteenths of a degree; for example, 90.0 degrees
                // becomes 1440. A positive span runs counterclockwise.
                const int start = static_cast<int>(std::lround(p.startDeg * 16));
                const int span = static_cast<int>(std::lround(p.spanDeg * 16));
                if (span != 0)
                    painter.drawArc(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), start,
                                    span);
                break;
            }
            case PrimKind::Text:
                if (!p.pts.empty()) {
                    const QFontMetrics fm(painter.font());
                    // pts[0] is the top of the text cell. Adding the ascent moves it to the
                    // baseline that drawText expects.
                    painter.drawText(p.pts[0].x, p.pts[0].y + fm.ascent(),
                                     QString::fromLatin1(p.text.c_str()));
                }
                break;
        }
    }
    painter.restore();
}

}  // namespace elemconf
