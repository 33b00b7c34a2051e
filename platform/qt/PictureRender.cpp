#include "platform/qt/PictureRender.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <QRectF>
#include <QStaticText>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/qt/CharGlyphs.h"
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
// A picture text as Qt draws it.
QString TextOf(const pic::Primitive& p) {
    return p.utf8 ? QString::fromUtf8(p.text.data(), static_cast<qsizetype>(p.text.size()))
                  : FromCp932(p.text);
}
}  // namespace

struct TextLayouts::Impl {
    struct Entry {
        QStaticText text;
        uint64_t paint = 0;  // the last paint that drew it
    };
    // Keyed by the font's key, the text's encoding and its bytes.
    std::unordered_map<std::string, Entry> entries;
    uint64_t paint = 0;

    static std::string Key(const std::string& fontKey, const pic::Primitive& p) {
        std::string key = fontKey;
        key += p.utf8 ? 'u' : 'c';
        key += p.text;
        return key;
    }
    const QStaticText& Layout(const std::string& fontKey, const pic::Primitive& p,
                              const QFont& font) {
        auto [it, added] = entries.try_emplace(Key(fontKey, p));
        if (added) {
            it->second.text.setText(TextOf(p));
            it->second.text.setTextFormat(Qt::PlainText);
            it->second.text.setPerformanceHint(QStaticText::AggressiveCaching);
            it->second.text.prepare(QTransform(), font);
        }
        it->second.paint = paint;
        return it->second.text;
    }
    void DropUnused() {
        for (auto it = entries.begin(); it != entries.end();)
            it = it->second.paint == paint ? std::next(it) : entries.erase(it);
    }
    // The layout of a text if there is one, marked as used by this paint.
    const QStaticText* Find(const std::string& fontKey, const pic::Primitive& p) {
        auto it = entries.find(Key(fontKey, p));
        if (it == entries.end()) return nullptr;
        it->second.paint = paint;
        return &it->second.text;
    }
};

TextLayouts::TextLayouts() : d_(std::make_unique<Impl>()) {}
TextLayouts::~TextLayouts() = default;
size_t TextLayouts::Size() const { return d_->entries.size(); }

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

// The bytes that tell one font of a picture from another (with the height it is drawn at).
std::string FontKey(const pic::Font& f, double pixelHeight) {
    std::string k = f.face;
    k += '\0';
    k += std::to_string(pixelHeight);
    k += f.bold ? 'b' : '-';
    k += f.italic ? 'i' : '-';
    k += f.fixedPitch ? 'f' : '-';
    k += std::to_string(f.widthPercent);
    k += '\0';
    return k;
}

// Whether the layouts draw a text (the others take the plain path).
bool DrawnFromLayout(const pic::Primitive& p) {
    const bool turned = p.angleDeg != 0 && std::isfinite(p.angleDeg);
    return p.align == pic::Align::Left && !turned && !p.opaque;
}

// The metrics of the font a window picture's texts were last measured in.
struct LastMetrics {
    pic::Font font;
    std::unique_ptr<QFontMetricsF> metrics;
    const QFontMetricsF& Of(const pic::Font& f) {
        if (metrics == nullptr || !(f == font)) {
            metrics = std::make_unique<QFontMetricsF>(ToQFont(f, f.height));
            font = f;
        }
        return *metrics;
    }
};

// Where an item of a window picture may light pixels: its cell with a margin of two pixels
// above and below and a quarter of the font's height more at the sides, so that a glyph
// reaching out of its cell is inside. Null for an item that draws nothing, everything for a
// turned text.
QRect BoxOf(const pic::Primitive& p, LastMetrics& last,
            const std::function<bool(const pic::Primitive&, double&)>& glyphWidth) {
    for (const pic::Point& q : p.pts)
        if (!Finite(q)) return QRect();
    if (p.pts.empty() || p.kind == pic::Kind::Clip || p.kind == pic::Kind::NoClip) return QRect();
    QRectF box;
    double pad = 2, side = 0;
    if (p.kind == pic::Kind::Text) {
        if (p.angleDeg != 0 && std::isfinite(p.angleDeg))
            return QRect(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
        const QFontMetricsF& fm = last.Of(p.font);
        // Glyphs of plain ASCII come from the face itself, none wider than its widest: a bound
        // without shaping the text. Other texts are measured.
        const bool ascii = std::all_of(p.text.begin(), p.text.end(),
                                       [](char c) { return c >= 0x20 && c < 0x7F; });
        double width = 0;
        if (ascii && p.font.widthPercent == 100)
            width = static_cast<double>(p.text.size()) * fm.maxWidth();
        else if (!glyphWidth(p, width))
            width = fm.horizontalAdvance(TextOf(p));
        box = QRectF(0, 0, width, fm.height());
        side = std::ceil(fm.height() / 4);
        const double x = p.align == pic::Align::Center  ? p.pts[0].x - width / 2
                         : p.align == pic::Align::Right ? p.pts[0].x - width
                                                        : p.pts[0].x;
        box.translate(x, p.pts[0].y);
        if (p.align != pic::Align::Left) side += fm.averageCharWidth();
    } else {
        double x0 = p.pts[0].x, x1 = x0, y0 = p.pts[0].y, y1 = y0;
        for (const pic::Point& q : p.pts) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        pad += p.pen.width;
    }
    return box.adjusted(-pad - side, -pad, pad + side, pad).toAlignedRect();
}

// Where the characters of a left-aligned text from x0 to x1 on the window may light pixels: as
// BoxOf bounds the whole text, with the margins of its glyphs.
double CellMargin(double height) { return 2 + std::ceil(height / 4); }
QRect CellBox(double x0, double x1, double top, double height) {
    const double side = CellMargin(height);
    return QRectF(x0, top, x1 - x0, height).adjusted(-side, -2, side, 2).toAlignedRect();
}

}  // namespace

struct KeptPicture::Impl {
    pic::Picture picture;
    bool have = false;
    std::vector<QRect> boxes;  // of each item (BoxOf)
    QRect whole;               // the window's
    TextLayouts layouts;
    LastMetrics metrics;
    // The fonts its paints set, made once (a font made anew looks its face up again).
    struct Face {
        pic::Font font;
        QFont made;
        double ascent = -1;  // on the window, once known
        double height = -1;  // of its text cell (as BoxOf measures it), once known
        // The glyphs of its characters as the window's painter draws them, once it has drawn.
        std::unique_ptr<CharGlyphs> glyphs;
    };
    std::vector<Face> faces;
    Face& FaceOf(const pic::Font& f) {
        for (Face& face : faces)
            if (face.font == f) return face;
        if (faces.size() >= 16) faces.clear();
        faces.push_back(Face{f, ToQFont(f, f.height), -1, -1, nullptr});
        return faces.back();
    }
    // The advance width of a text in a font the window has drawn with, from its characters'
    // glyphs; false when there are none or the text must be shaped whole.
    bool GlyphWidth(const pic::Primitive& p, double& width) {
        CharGlyphs* glyphs = GlyphsOf(p.font);
        return glyphs != nullptr && glyphs->Width(TextOf(p), width);
    }
    CharGlyphs* GlyphsOf(const pic::Font& f) {
        for (Face& face : faces)
            if (face.font == f) return face.glyphs.get();
        return nullptr;
    }
    // A text that changed in its characters only (the same place, font and colour, drawn from
    // glyphs both before and after): the cells of the characters that differ or moved, old and
    // new, added to `region`. A character that reads the same at the same place lights the
    // same pixels. False for any other change.
    bool ChangedCells(const pic::Primitive& was, const pic::Primitive& now, QRegion& region) {
        if (was.kind != pic::Kind::Text || now.kind != pic::Kind::Text || !DrawnFromLayout(was) ||
            !DrawnFromLayout(now) || !(was.pts == now.pts) || !(was.pen == now.pen) ||
            !(was.font == now.font) || now.pts.size() != 1 || !Finite(now.pts[0]))
            return false;
        CharGlyphs* glyphs = GlyphsOf(now.font);
        if (glyphs == nullptr) return false;
        const QString a = TextOf(was), b = TextOf(now);
        std::vector<double> xa, xb;
        if (!glyphs->Offsets(a, xa) || !glyphs->Offsets(b, xb)) return false;
        const double height = metrics.Of(now.font).height();
        const double left = now.pts[0].x, top = now.pts[0].y;
        // The cells of characters from..to - 1 of a text with those offsets; all of them lie in
        // one band of the window, so they join into one region at the end.
        std::vector<QRect> cells;
        const auto add = [&](const std::vector<double>& x, qsizetype from, qsizetype to) {
            if (from < to) cells.push_back(CellBox(left + x[from], left + x[to], top, height));
        };
        const qsizetype n = std::max(a.size(), b.size());
        qsizetype run = -1;  // the first of the changed characters being passed
        for (qsizetype k = 0; k <= n; ++k) {
            const bool same = k < a.size() && k < b.size() && a[k] == b[k] && xa[k] == xb[k];
            if (k < n && !same) {
                if (run < 0) run = k;
                continue;
            }
            if (run < 0) continue;
            add(xa, run, std::min(k, a.size()));
            add(xb, run, std::min(k, b.size()));
            run = -1;
        }
        std::sort(cells.begin(), cells.end(),
                  [](const QRect& l, const QRect& r) { return l.left() < r.left(); });
        std::vector<QRect> joined;
        for (const QRect& c : cells) {
            if (!joined.empty() && c.left() <= joined.back().right() + 1)
                joined.back().setRight(std::max(joined.back().right(), c.right()));
            else
                joined.push_back(c);
        }
        QRegion band;
        band.setRects(joined.data(), static_cast<int>(joined.size()));
        region += band;
        return true;
    }
};

namespace {

void Render(QPainter& painter, const pic::Picture& picture, const Target& t,
            TextLayouts::Impl* layouts = nullptr, KeptPicture::Impl* kept = nullptr,
            const QRegion* region = nullptr, bool newLayouts = true) {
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
    std::string fontKey;
    KeptPicture::Impl::Face* face = nullptr;  // of a kept picture's paint
    std::vector<std::pair<int, int>> spans;   // columns of the region in a text's box
    const std::vector<pic::Primitive>& items = picture.items();
    for (size_t i = 0; i < items.size(); ++i) {
        const pic::Primitive& p = items[i];
        // Outside the region an item lights no pixel: nothing to lay out or draw.
        if (kept != nullptr && p.kind != pic::Kind::Clip && p.kind != pic::Kind::NoClip &&
            !region->intersects(kept->boxes[i]))
            continue;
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
                    lastFont = p.font;
                    haveFont = true;
                    if (kept != nullptr) {
                        face = &kept->FaceOf(p.font);
                        painter.setFont(face->made);
                        if (face->glyphs == nullptr)
                            face->glyphs = std::make_unique<CharGlyphs>(painter.font());
                        if (face->ascent < 0)
                            face->ascent =
                                QFontMetricsF(painter.font(), painter.device()).ascent();
                        ascent = face->ascent;
                    } else {
                        painter.setFont(ToQFont(p.font, p.font.height * t.scale));
                        ascent = QFontMetricsF(painter.font(), painter.device()).ascent();
                    }
                    if (layouts != nullptr) fontKey = FontKey(p.font, p.font.height * t.scale);
                }
                const bool turned = p.angleDeg != 0 && std::isfinite(p.angleDeg);
                // A paint of changes lays out no text anew: what changed is mostly drawn once.
                const QStaticText* laid = nullptr;
                if (layouts != nullptr && DrawnFromLayout(p))
                    laid = newLayouts ? &layouts->Layout(fontKey, p, painter.font())
                                      : layouts->Find(fontKey, p);
                if (laid != nullptr) {
                    // Drawn by the top of its cell, as the baseline at top + ascent is.
                    painter.setPen(ToQColor(p.pen.colour));
                    painter.drawStaticText(t.map(p.pts[0]), *laid);
                    break;
                }
                const QString text = TextOf(p);
                QPointF at = t.map(p.pts[0]);
                // A changed text of a kept picture is drawn from its characters' glyphs where
                // they give the pixels drawText gives, without shaping it anew.
                if (face != nullptr && DrawnFromLayout(p)) {
                    if (face->height < 0) face->height = QFontMetricsF(face->made).height();
                    painter.setPen(ToQColor(p.pen.colour));
                    // Only the characters whose cells meet the region: no other lights a pixel
                    // there.
                    // The parts of the region in the text's box share its band of rows, which
                    // is a cell's: a cell is needed when its columns meet one of theirs.
                    spans.clear();
                    for (const QRect& r : region->intersected(kept->boxes[i]))
                        spans.emplace_back(r.left(), r.right());
                    const double margin = CellMargin(face->height);
                    const auto needed = [&](double x0, double x1) {
                        const double first = std::floor(x0 - margin);
                        const double last = std::ceil(x1 + margin) - 1;
                        for (const auto& [left, right] : spans)
                            if (first <= right && last >= left) return true;
                        return false;
                    };
                    if (face->glyphs->Draw(painter, QPointF(at.x(), at.y() + ascent), text,
                                           needed))
                        break;
                }
                const int align = p.align == pic::Align::Center  ? Qt::AlignHCenter
                                  : p.align == pic::Align::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
                // A turned text is drawn in a frame turned about its anchor (Qt turns
                // clockwise on the device, whose y grows downwards).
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

void RenderPicture(QPainter& painter, const pic::Picture& picture, TextLayouts& layouts) {
    Target t{[](const pic::Point& q) { return QPointF(q.x, q.y); }, 1.0};
    TextLayouts::Impl& d = layouts.Get();
    ++d.paint;
    Render(painter, picture, t, &d);
    d.DropUnused();
}

KeptPicture::KeptPicture() : d_(std::make_unique<Impl>()) {}
KeptPicture::~KeptPicture() = default;
const pic::Picture& KeptPicture::Picture() const { return d_->picture; }

QRegion KeptPicture::Take(pic::Picture picture, const QRect& whole) {
    Impl& d = *d_;
    const std::vector<pic::Primitive>& was = d.picture.items();
    const std::vector<pic::Primitive>& now = picture.items();
    bool all = !d.have || was.size() != now.size();
    std::vector<QRect> boxes(now.size());
    QRegion changed;
    const auto glyphWidth = [&d](const pic::Primitive& p, double& width) {
        return d.GlyphWidth(p, width);
    };
    for (size_t i = 0; i < now.size(); ++i) {
        if (d.have && i < was.size() && was[i] == now[i]) {
            boxes[i] = d.boxes[i];
            continue;
        }
        boxes[i] = BoxOf(now[i], d.metrics, glyphWidth);
        if (all) continue;
        const auto clips = [](const pic::Primitive& p) {
            return p.kind == pic::Kind::Clip || p.kind == pic::Kind::NoClip;
        };
        if (clips(was[i]) || clips(now[i])) all = true;
        if (all || !d.ChangedCells(was[i], now[i], changed)) {
            changed += d.boxes[i];
            changed += boxes[i];
        }
    }
    d.picture = std::move(picture);
    d.boxes = std::move(boxes);
    d.whole = whole;
    d.have = true;
    return all ? QRegion(whole) : changed.intersected(whole);
}

void KeptPicture::Paint(QPainter& painter, const QRegion& region) {
    Impl& d = *d_;
    TextLayouts::Impl& layouts = d.layouts.Get();
    Target t{[](const pic::Point& q) { return QPointF(q.x, q.y); }, 1.0};
    // A paint of the whole window lays its texts out and keeps the layouts; a paint of changes
    // draws from the layouts there are (texts that did not change but lie in the region) and
    // adds none.
    const bool whole = QRegion(d.whole).subtracted(region).isEmpty();
    ++layouts.paint;
    painter.save();
    painter.setClipRegion(region, Qt::IntersectClip);
    Render(painter, d.picture, t, &layouts, &d, &region, whole);
    painter.restore();
    if (whole) layouts.DropUnused();
}

void ShowFreshValues(QWidget* w) {
    if (w == nullptr) return;
    if (auto* fresh = dynamic_cast<FreshValuesWindow*>(w))
        fresh->ShowFreshValues();
    else
        w->update();
}

void RenderPicture(MappedPainter& page, const pic::Picture& picture) {
    Target t{[&page](const pic::Point& q) { return page.Map(q.x, q.y); }, page.MapDY(1.0)};
    Render(page.Painter(), picture, t);
}

const QFontMetricsF& QtTextMeasure::Metrics(const pic::Font& font) const {
    if (metrics_ == nullptr || !(font == font_)) {
        metrics_ = std::make_shared<QFontMetricsF>(ToQFont(font, font.height / upp_));
        font_ = font;
    }
    return *metrics_;
}

double QtTextMeasure::Width(const pic::Font& font, std::string_view cp932) const {
    return Metrics(font).horizontalAdvance(FromCp932(cp932)) * upp_;
}

double QtTextMeasure::Utf8Width(const pic::Font& font, std::string_view utf8) const {
    return Metrics(font).horizontalAdvance(
               QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))) *
           upp_;
}

double QtTextMeasure::LineHeight(const pic::Font& font) const {
    return Metrics(font).lineSpacing() * upp_;
}

}  // namespace platform
