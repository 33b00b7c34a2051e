#include "common/Picture.h"

#include <utility>

namespace pic {

Primitive& Picture::Add(Kind kind) {
    Primitive& p = items_.emplace_back();
    p.kind = kind;
    p.pen = pen_;
    p.fill = fill_;
    return p;
}

Primitive& Picture::Text(double x, double y, std::string_view cp932, Align align) {
    Primitive& p = Add(Kind::Text);
    p.fill = Fill{};
    p.pts = {Point{x, y}};
    p.text.assign(cp932.data(), cp932.size());
    p.font = font_;
    p.align = align;
    return p;
}

Primitive& Picture::RotatedText(double x, double y, std::string_view cp932, double angleDeg,
                                Align align) {
    Primitive& p = Text(x, y, cp932, align);
    p.angleDeg = angleDeg;
    return p;
}

Primitive& Picture::OpaqueText(double x, double y, std::string_view cp932, uint32_t background,
                               Align align) {
    Primitive& p = Text(x, y, cp932, align);
    p.opaque = true;
    p.background = background;
    return p;
}

Primitive& Picture::Line(double x1, double y1, double x2, double y2) {
    Primitive& p = Add(Kind::Line);
    p.fill = Fill{};
    p.pts = {Point{x1, y1}, Point{x2, y2}};
    return p;
}

Primitive& Picture::Polyline(std::vector<Point> pts) {
    Primitive& p = Add(Kind::Polyline);
    p.fill = Fill{};
    p.pts = std::move(pts);
    return p;
}

Primitive& Picture::Polygon(std::vector<Point> pts) {
    Primitive& p = Add(Kind::Polygon);
    p.pts = std::move(pts);
    return p;
}

Primitive& Picture::Rect(double x1, double y1, double x2, double y2) {
    Primitive& p = Add(Kind::Rect);
    p.pts = {Point{x1, y1}, Point{x2, y2}};
    return p;
}

Primitive& Picture::Ellipse(double x1, double y1, double x2, double y2) {
    Primitive& p = Add(Kind::Ellipse);
    p.pts = {Point{x1, y1}, Point{x2, y2}};
    return p;
}

Primitive& Picture::Arc(double x1, double y1, double x2, double y2, double startDeg,
                        double spanDeg) {
    Primitive& p = Add(Kind::Arc);
    p.fill = Fill{};
    p.pts = {Point{x1, y1}, Point{x2, y2}};
    p.startDeg = startDeg;
    p.spanDeg = spanDeg;
    return p;
}

void Picture::Clip(double x1, double y1, double x2, double y2) {
    Primitive& p = Add(Kind::Clip);
    p.pts = {Point{x1, y1}, Point{x2, y2}};
}

void Picture::NoClip() { Add(Kind::NoClip); }

void Picture::Append(const Picture& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

}  // namespace pic
