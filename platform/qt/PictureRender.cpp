#include "platform/qt/PictureRender.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/qt/Draw.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/Text.h"

namespace platform {

QColor ToQColor(uint32_t bgr) { return ColorFromRgbRef(bgr); }

QFont ToQFont(const pic::Font& font, double pixelHeight) {
    int px = static_cast<int>(std::lround(std::fabs(pixelHeight)));
    QFont f =
        MakeFont(font.face, px > 0 ? px : 1, font.bold ? QFont::Bold : QFont::Normal, font.italic);
    if (font.widthPercent > 0 && font.widthPercent != 100)
        f.setStretch(std::clamp(font.widthPercent, 1, 4000));
    if (font.fixedPitch) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    }
    return f;
}

namespace {

Qt::PenStyle ToQtStyle(pic::PenStyle s) {
    switch (s) {
        case pic::PenStyle::Dash: return Qt::DashLine;
        case pic::PenStyle::Dot: return Qt::DotLine;
        case pic::PenStyle::DashDot: return Qt::DashDotLine;
        case pic::PenStyle::None: return Qt::NoPen;
        case pic::PenStyle::Solid: break;
    }
    return Qt::SolidLine;
}

bool Finite(const pic::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The mapping of one target: logical point to device point, logical length to device pixels.
struct Target {
    std::function<QPointF(const pic::Point&)> map;
    double scale;  // device pixels per unit (for pen widths and font heights)
};

void Render(QPainter& painter, const pic::Picture& picture, const Target& t) {
    // The caller's clip (a paint band, a page frame) bounds the whole picture: a picture's Clip
    // narrows it and its NoClip returns to it, by going back to the state saved on entry.
    auto begin = [&painter] {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setBackgroundMode(Qt::TransparentMode);
    };
    begin();
    pic::Font lastFont;
    bool haveFont = false;
    double ascent = 0;
    for (const pic::Primitive& p : picture.items()) {
        bool ok = true;
        for (const pic::Point& q : p.pts) ok = ok && Finite(q);
        if (!ok) continue;
        QPen pen(ToQColor(p.pen.colour));
        pen.setStyle(ToQtStyle(p.pen.style));
        pen.setWidthF(p.pen.width > 0 ? p.pen.width * t.scale : 0.0);  // 0 = cosmetic
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(p.fill.on ? QBrush(ToQColor(p.fill.colour)) : QBrush(Qt::NoBrush));
        auto rectOf = [&](const pic::Primitive& r) {
            return QRectF(t.map(r.pts[0]), t.map(r.pts[1])).normalized();
        };
        switch (p.kind) {
            case pic::Kind::Text: {
                if (p.pts.empty()) break;
                // Consecutive texts mostly share one font: make it once.
                if (!haveFont || !(p.font == lastFont)) {
                    painter.setFont(ToQFont(p.font, p.font.height * t.scale));
                    lastFont = p.font;
                    haveFont = true;
                    ascent = QFontMetricsF(painter.font(), painter.device()).ascent();
                }
                const QString text = FromCp932(p.text);
                QPointF at = t.map(p.pts[0]);
                const int align = p.align == pic::Align::Center  ? Qt::AlignHCenter
                                  : p.align == pic::Align::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
                // A turned text is drawn in a frame turned about its anchor (Qt turns
                // clockwise on the device, whose y grows downwards).
                const bool turned = p.angleDeg != 0 && std::isfinite(p.angleDeg);
                if (turned) {
                    painter.save();
                    painter.translate(at);
                    painter.rotate(-p.angleDeg);
                    at = QPointF(0, 0);
                }
                if (p.opaque)
                    painter.fillRect(TextTopRect(painter, at.x(), at.y(), text, align),
                                     ToQColor(p.background));
                painter.setPen(ToQColor(p.pen.colour));
                // A left-aligned text needs no width: its baseline is the top plus the ascent.
                if (align == Qt::AlignLeft)
                    painter.drawText(QPointF(at.x(), at.y() + ascent), text);
                else
                    DrawTextTop(painter, at.x(), at.y(), text, align);
                if (turned) painter.restore();
                break;
            }
            case pic::Kind::Line:
                if (p.pts.size() >= 2) painter.drawLine(t.map(p.pts[0]), t.map(p.pts[1]));
                break;
            case pic::Kind::Polyline:
            case pic::Kind::Polygon: {
                QPolygonF poly;
                poly.reserve(static_cast<qsizetype>(p.pts.size()));
                for (const pic::Point& q : p.pts) poly << t.map(q);
                if (p.kind == pic::Kind::Polyline)
                    painter.drawPolyline(poly);
                else
                    painter.drawPolygon(poly);
                break;
            }
            case pic::Kind::Rect:
                if (p.pts.size() >= 2) painter.drawRect(rectOf(p));
                break;
            case pic::Kind::Ellipse:
                if (p.pts.size() >= 2) painter.drawEllipse(rectOf(p));
                break;
            case pic::Kind::Arc: {
                if (p.pts.size() < 2 || !std::isfinite(p.startDeg) || !std::isfinite(p.spanDeg))
                    break;
                const int start = static_cast<int>(std::lround(p.startDeg * 16));
                const int span = static_cast<int>(std::lround(p.spanDeg * 16));
                if (span != 0) painter.drawArc(rectOf(p), start, span);
                break;
            }
            case pic::Kind::Clip:
                if (p.pts.size() < 2) break;
                painter.restore();
                begin();
                haveFont = false;  // the restore took the font back too
                painter.setClipRect(rectOf(p), Qt::IntersectClip);
                break;
            case pic::Kind::NoClip:
                painter.restore();
                begin();
                haveFont = false;
                break;
        }
    }
    painter.restore();
}

}  // namespace

void RenderPicture(QPainter& painter, const pic::Picture& picture) {
    Target t{[](const pic::Point& q) { return QPointF(q.x, q.y); }, 1.0};
    Render(painter, picture, t);
}

void RenderPicture(MappedPainter& page, const pic::Picture& picture) {
    Target t{[&page](const pic::Point& q) { return page.Map(q.x, q.y); }, page.MapDY(1.0)};
    Render(page.Painter(), picture, t);
}

double QtTextMeasure::Width(const pic::Font& font, std::string_view cp932) const {
    const QFontMetricsF fm(ToQFont(font, font.height / upp_));
    return fm.horizontalAdvance(FromCp932(cp932)) * upp_;
}

double QtTextMeasure::LineHeight(const pic::Font& font) const {
    const QFontMetricsF fm(ToQFont(font, font.height / upp_));
    return fm.lineSpacing() * upp_;
}

}  // namespace platform
