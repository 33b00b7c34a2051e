#include "viewer/WaveRender.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/qt/Draw.h"
#include "platform/qt/Fonts.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/PaneCore.h"

namespace viewer {
namespace {

constexpr int kLineExtent = 8180;  // cursor and grid lines: four segments of 2045
constexpr int kSegment = 2045;

// A vertical line over the document rows 0 to 8179, drawn as four segments of 2045 rows that do
// not share a pixel (so an XOR pen changes every pixel exactly once), clipped to the image.
void VerticalSegments(QPainter& p, int x, int scrollY, int height) {
    for (int i = 0; i < kLineExtent / kSegment; ++i) {
        int y0 = std::max(i * kSegment - scrollY, 0);
        int y1 = std::min((i + 1) * kSegment - 1 - scrollY, height - 1);
        if (y0 <= y1) p.drawLine(x, y0, x, y1);
    }
}

QPen CosmeticPen(uint32_t bgr, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(platform::ColorFromRgbRef(bgr));
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setStyle(style);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

}  // namespace

namespace {
// Bresenham's line from the end with the smaller x (then smaller y), so a segment lights the
// same pixels in either direction.
void RasterLine(uint32_t* base, qsizetype stride, int w, int h, int x0, int y0, int x1, int y1,
                uint32_t argb) {
    if (x1 < x0 || (x1 == x0 && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if ((x0 < 0 && x1 < 0) || (x0 >= w && x1 >= w) || (y0 < 0 && y1 < 0) || (y0 >= h && y1 >= h))
        return;
    auto plot = [&](int x, int y) {
        if (x >= 0 && x < w && y >= 0 && y < h) base[y * stride + x] = argb;
    };
    if (x0 == x1) {  // vertical: a run
        const int ya = std::max(y0, 0), yb = std::min(y1, h - 1);
        uint32_t* px = base + x0;
        for (int y = ya; y <= yb; ++y) px[y * stride] = argb;
        return;
    }
    const int dx = x1 - x0, dy = std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx - dy, x = x0, y = y0;
    for (;;) {
        plot(x, y);
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += 1;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}
}  // namespace

namespace {
// The first of words[wi, wEnd) that is not 0, wEnd when none is; eight words at a time.
int NextWordOn(const uint16_t* words, int wi, int wEnd) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; wi + 8 <= wEnd; wi += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + wi));
        const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi16(x, zero));
        if (zeros != 0xFFFF) return wi + (__builtin_ctz(~zeros & 0xFFFF) >> 1);
    }
#endif
    while (wi < wEnd && words[wi] == 0) ++wi;
    return wi;
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] void ZeroUpperHalves() { _mm256_zeroupper(); }
#endif

// Qt's image fill leaves the upper halves of the AVX registers in use, and while they are, every
// SSE instruction (the traces' min/max and their scaling by doubles) runs several times slower:
// they are cleared before the traces are worked out.
void ClearUpperVectorHalves() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) ZeroUpperHalves();
#endif
}

uint32_t OpaqueArgb(uint32_t bgr) {
    return 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}
}  // namespace

void DrawLines(QImage& img, const std::vector<QLine>& lines, uint32_t bgr) {
    if (img.isNull() || img.depth() != 32 || lines.empty()) return;
    const uint32_t argb = OpaqueArgb(bgr);
    const qsizetype stride = img.bytesPerLine() / 4;
    uint32_t* base = reinterpret_cast<uint32_t*>(img.bits());
    for (const QLine& l : lines)
        RasterLine(base, stride, img.width(), img.height(), l.x1(), l.y1(), l.x2(), l.y2(), argb);
}

void DrawTrace(QImage& img, const std::vector<Pt>& polyline, const std::vector<ColumnSpan>& spans,
               uint32_t bgr, int dx, int dy) {
    if (img.isNull() || img.depth() != 32) return;
    const uint32_t argb = OpaqueArgb(bgr);
    const qsizetype stride = img.bytesPerLine() / 4;
    uint32_t* base = reinterpret_cast<uint32_t*>(img.bits());
    const int w = img.width(), h = img.height();
    if (polyline.size() == 1)
        RasterLine(base, stride, w, h, polyline[0].x + dx, polyline[0].y + dy, polyline[0].x + dx,
                   polyline[0].y + dy, argb);
    // A segment within one column, or to the next one, whose rows lie inside the span of every
    // column it touches lights only pixels those spans light too: the spans draw them. Spans come
    // in column order, like the polyline.
    // (The ends of both vectors are held in locals: the loop reads no vector twice.)
    const ColumnSpan* next = spans.data();
    const ColumnSpan* const spansEnd = next + spans.size();
    auto spanAt = [&](int x) -> const ColumnSpan* {
        while (next != spansEnd && next->x < x) ++next;
        return next != spansEnd && next->x == x ? next : nullptr;
    };
    auto covers = [](const ColumnSpan* c, int lo, int hi) {
        return c != nullptr && lo >= c->top && hi <= c->bottom;
    };
    const Pt* const points = polyline.data();
    const size_t count = polyline.size();
    for (size_t i = 1; i < count; ++i) {
        const Pt a = points[i - 1];
        const Pt b = points[i];
        if (b.x == a.x || b.x == a.x + 1) {
            const int lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            const ColumnSpan* first = spanAt(a.x);
            if (covers(first, lo, hi) &&
                (b.x == a.x ||
                 (first + 1 < spansEnd && first[1].x == b.x && covers(first + 1, lo, hi))))
                continue;
        }
        RasterLine(base, stride, w, h, a.x + dx, a.y + dy, b.x + dx, b.y + dy, argb);
    }
    for (const ColumnSpan& c : spans) {
        const int x = c.x + dx;
        if (x < 0 || x >= w) continue;
        const int y0 = std::max(c.top + dy, 0), y1 = std::min(c.bottom + dy, h - 1);
        uint32_t* px = base + x;
        for (int y = y0; y <= y1; ++y) px[y * stride] = argb;
    }
}

void RenderWaveLayer(QImage& img, const RecordStore& st, const WaveViewport& vp,
                     const QRect* zoomRect) {
    const ViewerState& d = st.Disp;
    const ViewerSettings& s = st.Setting;
    const double X = EffectiveX(d), Y = EffectiveY(d);
    const int w = img.width(), h = img.height();
    const int left = vp.scrollX, right = vp.scrollX + w;
    const int top = vp.scrollY, bottom = vp.scrollY + h;
    const int length = std::clamp(st.CommonLength, 0, kMaxSamples);
    const SampleSpan span = VisibleSamples(left, right, X, length);
    const int band = static_cast<int>(256 * Y);
    auto analogVisible = [&](int centre) {
        return centre >= top - band && centre <= bottom + band;
    };

    // Analog traces; columns of many samples of the store's own buffers are kept per channel.
    const bool kept = &st == &Store() && X * kKeptColumn <= 1;
    std::vector<ColumnRun> runs;  // the same for every channel
    auto keptTrace = [&](int k, WhiteFill* fill) -> const Trace& {
        if (runs.empty()) TraceColumns(span, X, runs);
        return StoreTrace(k, span, X, runs, vp.scrollX, AnalogCentre(k, Y) - vp.scrollY,
                          AnalogScale(st.Channels[k], Y, s.Flag_Ondra_Adjust), fill);
    };

    // The image white. Where kept traces are worked out afresh (new samples, a new scale), the
    // pass over their samples sets a 32-bit image's bytes white as it goes (its writes overlap
    // its reads; that white is all ones) and the rest of them are set after it; the traces are
    // drawn below from what it kept.
    bool white = false;
    const QImage::Format format = img.format();
    if (kept && span.last > span.first && !img.isNull() &&
        (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied)) {
        ClearUpperVectorHalves();
        uint8_t* const bits = img.bits();
        WhiteFill fill{bits, bits + img.sizeInBytes()};
        for (int k = 0; k < kAnalogChannels; ++k)
            if (analogVisible(AnalogCentre(k, Y))) keptTrace(k, &fill);
        if (fill.at != bits) {
            FinishWhiteFill(fill);
            white = true;
        }
    }
    if (!white) img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(platform::MakeFont(QStringLiteral("Courier New"), 9));

    if (zoomRect) {
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
        p.drawRect(zoomRect->normalized());
        p.setBrush(Qt::NoBrush);
    }

    auto xOf = [&](int sample) { return static_cast<int>(sample * X) - vp.scrollX; };
    const int xFirst = span.last > span.first ? xOf(span.first) : 0;
    const int xLast = span.last > span.first ? xOf(span.last - 1) : 0;

    static const Qt::PenStyle kStyles[4] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                            Qt::DashDotLine};
    const QPen gridPen = CosmeticPen(GridColour(d.GridColor), kStyles[std::min(d.GridKind, 3)]);

    // Amplitude grid.
    if (s.Flag_Grid_Y_Enable != 0 && d.GridColor != 0 && span.last > span.first) {
        p.setPen(gridPen);
        for (int k = 0; k < kAnalogChannels; ++k) {
            const int c = AnalogCentre(k, Y);
            if (!analogVisible(c)) continue;
            const int hh = static_cast<int>(
                GridHalfHeight(st.Channels[k], Y, d.GridPosition, s.Flag_Ondra_Adjust));
            const int cy = c - vp.scrollY;
            p.drawLine(xFirst, cy - hh, xLast, cy - hh);
            p.drawLine(xFirst, cy + hh, xLast, cy + hh);
            if (d.GridCenterLine != 0) p.drawLine(xFirst, cy, xLast, cy);
        }
    }
    // Time grid at every 0.1 s.
    const double fs = st.SamplingFrequency;
    if (s.Flag_Grid_X_Enable == 1 && fs >= 1 && fs < 2147483647.0) {
        const int64_t f = static_cast<int64_t>(fs);
        p.setPen(gridPen);
        int lastX = INT32_MIN;
        for (const int sm : TimeGridSamples(span.first, span.last, f)) {
            const int x = xOf(sm);
            if (x == lastX) continue;
            lastX = x;
            VerticalSegments(p, x, vp.scrollY, img.height());
        }
    }

    // Analog traces.
    std::vector<Pt> segs;
    std::vector<ColumnSpan> cols;
    ClearUpperVectorHalves();
    for (int k = 0; k < kAnalogChannels; ++k) {
        const int c = AnalogCentre(k, Y);
        if (!analogVisible(c) || span.last <= span.first) continue;
        const OscChannelRecord& rec = st.Channels[k];
        if (kept) {
            const Trace& t = keptTrace(k, nullptr);
            DrawTrace(img, t.polyline, t.spans, AnalogColour(rec.color), t.dx, t.dy);
            continue;
        }
        if (runs.empty()) TraceColumns(span, X, runs);
        const double scale = AnalogScale(rec, Y, s.Flag_Ondra_Adjust);
        BuildTrace(st.Analog[k], st.StartIndex[k], runs, vp.scrollX, c - vp.scrollY, scale, segs,
                   cols);
        DrawTrace(img, segs, cols, AnalogColour(rec.color));
    }

    // Digital pairs.
    const int pairs = DigitalPairsShown(d.DcChannelsShown);
    std::vector<QLine> lines;
    for (int j = 0; j < pairs; ++j) {
        const int yDoc = DigitalPairLine(j, Y);
        if (yDoc < top - 4 || yDoc > bottom + 4 || span.last <= span.first) continue;
        const int yy = yDoc - vp.scrollY;
        for (int half = 0; half < 2; ++half) {
            const int dch = 2 * j + half;
            const int sign = half == 0 ? -1 : 1;
            const OscChannelRecord& rec = st.Channels[16 + dch];
            p.setPen(CosmeticPen(DigitalColour(rec.color)));
            p.drawLine(xFirst, yy + sign * 2, xLast, yy + sign * 2);
            lines.clear();
            const int start = st.StartIndex[16 + dch];
            const uint16_t* words = st.Digital[dch];
            int lastStroke = INT32_MIN;
            int sm = std::max(span.first, -start);
            const int smEnd = std::min(span.last, kMaxSamples - start);
            while (sm < smEnd) {
                const int i = start + sm;
                const uint16_t word = words[i / 16];
                if (word == 0) {  // skip to the next word with a sample on
                    sm = NextWordOn(words, i / 16 + 1, (start + smEnd - 1) / 16 + 1) * 16 - start;
                    continue;
                }
                if (((word >> (15 - i % 16)) & 1) == 0) {
                    ++sm;
                    continue;
                }
                const int col = static_cast<int>(sm * X);
                const int x0 = col - vp.scrollX;
                const int x1 = xOf(sm + 1);
                if (x0 < x1 - 1) {
                    lines.emplace_back(x0, yy + sign * 3, x1, yy + sign * 3);
                    lines.emplace_back(x0, yy + sign * 4, x1, yy + sign * 4);
                    ++sm;
                    continue;
                }
                if (x0 != lastStroke) {  // strokes on one column are one stroke
                    lastStroke = x0;
                    lines.emplace_back(x0, yy + sign * 3, x0, yy + sign * 5);
                }
                // The rest of this column adds nothing: go to the first sample of the next column.
                int next = static_cast<int>(std::ceil((col + 1) / X));
                while (next > sm + 1 && static_cast<int>((next - 1) * X) != col) --next;
                while (static_cast<int>(next * X) == col) ++next;
                sm = std::max(next, sm + 1);
            }
            DrawLines(img, lines, DigitalColour(rec.color));
        }
    }

    // Times of the first change of each shown digital channel.
    if (d.RelayDisp == 1 && span.last > span.first) {
        for (int j = 0; j < pairs; ++j) {
            const int yy = DigitalPairLine(j, Y) - vp.scrollY;
            for (int half = 0; half < 2; ++half) {
                const int dch = 2 * j + half;
                const int sm = &st == &Store() ? KeptFirstChange(dch) : FirstChange(st, dch);
                if (sm < span.first || sm >= span.last) continue;
                const bool toOne = GetDigital(dch, st.StartIndex[16 + dch] + sm);
                const int yTop = half == 0 ? yy - (toOne ? 14 : 13) : yy + (toOne ? 4 : 3);
                p.setPen(platform::ColorFromRgbRef(DigitalColour(st.Channels[16 + dch].color)));
                platform::DrawTextTop(
                    p, xOf(sm), yTop,
                    QString::fromLatin1(ChangeTimeLabel(sm, s.SecondCycle, st.SamplesPerCycle, fs,
                                                        d.TimeMode, d.NewLine[0])
                                            .c_str()));
            }
        }
    }
}

namespace {
// One cursor line: every pixel of column x over the document rows 0 to 8179 that the image shows
// is XORed with the colour (the raster operation of an XOR pen of width 1).
void XorColumn(QImage& img, int x, int scrollY, uint32_t bgr) {
    if (x < 0 || x >= img.width()) return;
    const uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    const int y0 = std::max(0, -scrollY), y1 = std::min(img.height(), kLineExtent - scrollY);
    const qsizetype stride = img.bytesPerLine() / 4;
    uint32_t* px = reinterpret_cast<uint32_t*>(img.bits()) + x;
    for (int y = y0; y < y1; ++y) px[y * stride] ^= rgb;
}
}  // namespace

void DrawCursorsXor(QImage& img, const RecordStore& st, const WaveViewport& vp,
                    int (&lastDrawn)[kCursors], bool eraseFirst) {
    if (img.isNull() || img.depth() != 32) return;
    const double X = EffectiveX(st.Disp);
    if (eraseFirst) {
        for (int i = 0; i < kCursors; ++i)
            if (lastDrawn[i] >= 0)
                XorColumn(img, static_cast<int>(lastDrawn[i] * X) - vp.scrollX, vp.scrollY,
                          CursorColour(i));
    }
    for (int i = 0; i < kCursors; ++i) {
        lastDrawn[i] = -1;
        if (st.Disp.CursorOnOff[i] == 1) continue;
        const int x = static_cast<int>(st.Disp.NewLine[i] * X) - vp.scrollX;
        if (x < 0 || x >= img.width()) continue;
        XorColumn(img, x, vp.scrollY, CursorColour(i));
        lastDrawn[i] = st.Disp.NewLine[i];
    }
}

}  // namespace viewer
