/*
 * Builds a picture as a list of primitives. Every builder appends through Add, which stamps the
 * picture's current pen and fill on the new item. The text builders also copy the current font.
 * The open shapes (text, line, polyline, arc) clear the fill again, so a fill set with SetFill
 * reaches only polygons, rectangles, ellipses and clip items. Utf8Cells counts how wide a UTF-8
 * text is in a fixed-pitch face.
 */
#include "common/Picture.h"

#include <algorithm>
#include <utility>

namespace pic {

// The returned reference is valid only until the next primitive is added, since emplace_back may
// reallocate items_.
Primitive& Picture::Add(Kind kind) {
    Primitive& p = items_.emplace_back();
    p.kind = kind;
    p.pen = pen_;
    p.fill = fill_;
    return p;
}

Primitive& Picture::Text(double x, double y, std::string_view cp932, Align align) {
    Primitive& p = Add(Kind::Text);
    // A text is never filled, so its fill is reset and a text item compares equal whatever fill is
    // current.
    p.fill = Fill{};
    p.pts = {Point{x, y}};
    p.text.assign(cp932.data(), cp932.size());
    // The font is copied now; a later SetFont leaves this item as it is.
    p.font = font_;
    p.align = align;
    return p;
}

Primitive& Picture::Utf8Text(double x, double y, std::string_view utf8, Align align) {
    // The bytes are stored unchanged by Text; only the utf8 flag tells the renderer how to read
    // them.
    Primitive& p = Text(x, y, utf8, align);
    p.utf8 = true;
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

// Unlike Polyline, the current fill is kept, so a polygon is filled when a fill is set.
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

// The copied items keep their own pens, fills and fonts; this picture's current pen, fill, font
// and space are unchanged.
void Picture::Append(const Picture& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

size_t Utf8Cells(std::string_view utf8) {
    size_t cells = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length: 0xE3 means 3 bytes. A stray continuation byte
        // (0x80-0xBF) counts as a one-byte character.
        const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        uint32_t c = b;
        // A sequence cut short by the end of the text keeps c as the lead byte and counts as one
        // narrow cell.
        if (len > 1 && i + len <= utf8.size()) {
            // The mask keeps the lead byte's payload bits (0x0F for 3 bytes). For example, E3 81
            // 82 gives (3 << 12) | (1 << 6) | 2 = 0x3042, which is in the 0x2E80-0xA4CF range, so
            // it takes 2 cells.
            c = b & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        cells += wide ? 2 : 1;
        // The step is clamped so a truncated final sequence ends the loop instead of running past
        // the end.
        i += std::min(len, utf8.size() - i);
    }
    return cells;
}

}  // namespace pic
