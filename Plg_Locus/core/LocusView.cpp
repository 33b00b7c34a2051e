/*
 * Builds the locus window's picture and holds the window's scale, dialog and vector logic.
 * BuildLocusPicture starts from a white page and, when there is a positive sampling rate and
 * settings, adds the grid, axes, relay figures, clipped locus, vector, time marks and rubber-band
 * rectangle in that order. Later layers therefore paint over earlier ones. Pixel offsets left,
 * right, top and bottom are the window's edges measured from the plane origin. The scale helpers
 * halve, double, reset or fit the plane's one or two scales through PlaneScaleRefs and move the
 * pan to match. OpenLocusSettings and CheckLocusForm default and check the dialog, and MoveVector
 * places the vector and fills its fields.
 */
#include "Plg_Locus/core/LocusView.h"

#include <algorithm>
#include <cmath>

#include "common/LangText.h"
#include "common/TimeText.h"
#include "plugin/ValueRules.h"

namespace locus {

namespace {

// Clamping to ±2e9 first keeps the cast inside int's range for huge or infinite values.
int Trunc(double v) { return static_cast<int>(std::trunc(std::clamp(v, -2e9, 2e9))); }

// Multiples of 20 in [lo, hi].
int FirstMultiple(int lo) { return static_cast<int>(std::ceil(lo / 20.0)) * 20; }

// The scales of a plane (null where the plane has only one).
void PlaneScaleRefs(LocusSettings& k, double*& a, double*& b) {
    // Both pointers start null. VI and TI set both, the other known planes set only a, and an
    // unknown plane leaves a null, which callers read as nothing to scale.
    a = b = nullptr;
    switch (k.Kdisp) {
        case kPlaneRX:
        case kPlaneXR: a = &k.ScaleO; break;
        case kPlaneVI:
            a = &k.ScaleV;
            b = &k.ScaleI;
            break;
        case kPlaneDGR:
        case kPlaneII: a = &k.ScaleI; break;
        case kPlaneVV: a = &k.ScaleV; break;
        case kPlaneTI:
            a = &k.ScaleI;
            b = &k.ScaleT;
            break;
        default: break;
    }
}

double HorizontalScale(const LocusSettings& k) {
    switch (k.Kdisp) {
        case kPlaneRX:
        case kPlaneXR: return k.ScaleO;
        case kPlaneVI:
        case kPlaneVV: return k.ScaleV;
        // This agrees with PlaneScaleRefs. VI is ScaleV across and ScaleI up, while TI is ScaleI
        // across and ScaleT up.
        default: return k.ScaleI;
    }
}

double VerticalScale(const LocusSettings& k) {
    switch (k.Kdisp) {
        case kPlaneRX:
        case kPlaneXR: return k.ScaleO;
        case kPlaneVV: return k.ScaleV;
        case kPlaneTI: return k.ScaleT;
        default: return k.ScaleI;
    }
}

void Grid(pic::Picture& p, const PaintInput& in, int ox, int oy, int left, int right, int top,
          int bottom) {
    const pic::Pen solid{pic::kBlack, 0, pic::PenStyle::Solid};
    const pic::Pen dotted{kGridColour, 0, pic::PenStyle::Dot};
    const int plane = in.k->Kdisp;
    // VI and TI get straight lines every 20 pixels, solid every 200. The lines at 0 are skipped
    // because Axes draws them.
    if (plane == kPlaneVI || plane == kPlaneTI) {
        for (int x = FirstMultiple(left); x <= right; x += 20) {
            if (x == 0) continue;
            p.SetPen(x % 200 == 0 ? solid : dotted);
            p.Line(ox + x, oy + top, ox + x, oy + bottom);
        }
        for (int y = FirstMultiple(top); y <= bottom; y += 20) {
            if (y == 0) continue;
            p.SetPen(y % 200 == 0 ? solid : dotted);
            p.Line(ox + left, oy + y, ox + right, oy + y);
        }
        return;
    }
    double far = 0, near = 1e18;
    for (int cx : {left, right})
        for (int cy : {top, bottom}) {
            const double d = std::hypot(static_cast<double>(cx), static_cast<double>(cy));
            far = std::max(far, d);
            near = std::min(near, d);
        }
    const bool xInside = left <= 0 && 0 <= right;
    const bool yInside = top <= 0 && 0 <= bottom;
    // The other planes get circles about the origin every 20 pixels, running down from the
    // farthest corner. When neither axis is in view, circles smaller than the nearest corner
    // cannot show, so they stop there. For example, corners at 250 and 410 give radii 400 down to
    // 260.
    const double low = (xInside || yInside) ? 0.0 : near;
    p.NoFill();
    for (int r = static_cast<int>(far / 20) * 20; r > low && r > 0; r -= 20) {
        p.SetPen(r % 200 == 0 ? solid : dotted);
        p.Ellipse(ox - r, oy - r, ox + r, oy + r);
    }
}

// Pixels between the vertical axis and its labels: clear of the long ticks (4 pixels).
constexpr int kLabelGap = 6;

void Axes(pic::Picture& p, const PaintInput& in, int ox, int oy, int left, int right, int top,
          int bottom) {
    const LocusSettings& k = *in.k;
    p.SetPen(kAxisColour);
    p.Line(ox + left, oy, ox + right, oy);
    p.Line(ox, oy + top, ox, oy + bottom);
    const double hs = HorizontalScale(k), vs = VerticalScale(k);
    for (int x = FirstMultiple(left); x <= right; x += 20) {
        const bool longTick = x % 100 == 0;
        p.Line(ox + x, oy + (longTick ? -3 : -1), ox + x, oy + (longTick ? 4 : 2));
        if (!longTick) continue;
        // A long tick every 100 pixels is labelled hs * x / 20: scale 10 at x = 100 prints 50.0.
        const double value = hs * 0.5 * x / 10;
        if (value != 0)
            p.Text(ox + x, oy + 10, plugin::Format("%1.1lf", value), pic::Align::Center);
    }
    // The vertical axis's labels stand beside the line and its long ticks, so that a minus sign
    // never lands on the line: right of it, or left of it where the window ends first. Each sits
    // just above its tick, kept inside the window at its top and bottom edges.
    const pic::FixedPitchMeasure fallback;
    const pic::TextMeasure& measure = in.measure != nullptr ? *in.measure : fallback;
    const double cell = measure.LineHeight(p.font());
    for (int y = FirstMultiple(top); y <= bottom; y += 20) {
        const bool longTick = y % 100 == 0;
        p.Line(ox + (longTick ? -3 : -1), oy + y, ox + (longTick ? 4 : 2), oy + y);
        if (!longTick) continue;
        // The value is negated because pixel y grows downward.
        const double value = -(vs * 0.5 * y / 10);
        if (value == 0) continue;
        const std::string text = plugin::Format("%1.1lf", value);
        const double width = measure.Width(p.font(), text);
        // This keeps the label's top between 0 and height - cell.
        const double ty = std::max(0.0, std::min(oy + y - cell, in.height - cell));
        // A label goes on the left only when it would overflow on the right and fits on the left.
        if (ox + kLabelGap + width > in.width && ox - kLabelGap - width >= 0)
            p.Text(ox - kLabelGap, ty, text, pic::Align::Right);
        else
            p.Text(ox + kLabelGap, ty, text, pic::Align::Left);
    }
    // The origin's single label is placed 20 pixels right of it.
    p.Text(ox + 20, oy + 10, "0.0", pic::Align::Center);
}

bool Inside(double x, double y) { return x > -kClip && x < kClip && y > -kClip && y < kClip; }

// Moves the end (x, y) of the segment from (px, py) onto the square when it lies outside.
void ToSquare(double px, double py, double& x, double& y) {
    // t is the largest fraction of the way from (px, py) that stays within ±kClip on both axes.
    // For example, the origin to (2·kClip, kClip/2) gives t = 0.5 and the end (kClip, kClip/4).
    double t = 1.0;
    auto limit = [&](double from, double to) {
        if (to > kClip) t = std::min(t, (kClip - from) / (to - from));
        if (to < -kClip) t = std::min(t, (-kClip - from) / (to - from));
    };
    limit(px, x);
    limit(py, y);
    x = px + (x - px) * t;
    y = py + (y - py) * t;
}

void Locus(pic::Picture& p, const PaintInput& in, int ox, int oy) {
    const LocusPoints& pts = *in.points;
    // Runs of consecutive points inside the square become one polyline. A segment that leaves the
    // square is clipped and drawn on its own, and a non-finite point breaks the run.
    const int32_t count = in.range.Count();
    p.SetPen(kLocusColour);
    std::vector<pic::Point> run;
    auto flush = [&] {
        if (run.size() >= 2) p.Polyline(std::move(run));
        run.clear();
    };
    auto at = [&](double x, double y) {
        return pic::Point{static_cast<double>(ox + Trunc(x)), static_cast<double>(oy + Trunc(y))};
    };
    bool haveCur = false;
    double cx = 0, cy = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t m = in.range.Index(i);
        const double x = pts.x[m], y = pts.y[m];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            flush();
            haveCur = false;
            continue;
        }
        if (!haveCur) {
            haveCur = true;
            cx = x;
            cy = y;
            // Only the range's very first sample starts a run on its own. After a gap, the next
            // point waits to become the start of a segment.
            if (i == 0 && Inside(x, y)) run.push_back(at(x, y));
            continue;
        }
        double ax = cx, ay = cy, bx = x, by = y;
        cx = x;
        cy = y;
        const bool bothIn = Inside(ax, ay) && Inside(bx, by);
        if (bothIn) {
            if (run.empty()) run.push_back(at(ax, ay));
            run.push_back(at(bx, by));
            continue;
        }
        flush();
        // ClipSegment moves outside ends onto the square. It returns false when both ends lie
        // beyond the same side, and then nothing is drawn.
        if (ClipSegment(ax, ay, bx, by)) {
            run.push_back(at(ax, ay));
            run.push_back(at(bx, by));
            flush();
        }
    }
    flush();
}

void TimeMarks(pic::Picture& p, const PaintInput& in, int ox, int oy) {
    const LocusSettings& k = *in.k;
    const LocusPoints& pts = *in.points;
    const int32_t count = in.range.Count();
    if (count == 0) return;
    p.SetPen(pic::kBlack);
    p.NoFill();
    int32_t c = 0;
    double lastX = pts.x[in.range.first];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t m = in.range.Index(i);
        // With TDist 1, a sample counts only once it is at least c mark intervals past the range
        // start, which gives one mark per interval.
        if (k.TDist == 1 && (m - in.range.first) < c * in.range.markInterval) continue;
        ++c;
        // Counting happens whatever TTime is, but marks are drawn only when TTime is 1.
        if (k.TTime != 1) continue;
        const double x = pts.x[m], y = pts.y[m];
        // A mark is skipped unless it lies more than 50 pixels sideways from the last drawn mark
        // or more than 50 from the horizontal axis.
        if (!(std::abs(lastX - x) > 50 || std::abs(y) > 50)) continue;
        const int px = ox + Trunc(x), py = oy + Trunc(y);
        p.Ellipse(px - 2, py - 2, px + 2, py + 2);
        // The label is the sample time in ms: sample 240 at 4800 Hz prints 50.0.
        p.OpaqueText(px + 4, py + 4, plugin::Format("%1.1f", m * 1000.0 / in.fs), pic::kWhite,
                     pic::Align::Center);
        lastX = x;
    }
}

}  // namespace

pic::Font WindowFont(int language) {
    return pic::Font{GetLangText(language, 165), 8, false, false, 100, true};
}

pic::Picture BlankPicture(int width, int height) {
    pic::Picture p;
    p.SetPen(pic::kWhite, 0, pic::PenStyle::None);
    p.SetFill(pic::kWhite);
    p.Rect(0, 0, width, height);
    p.NoFill();
    return p;
}

// Both ends are moved along the original segment. a is pulled toward b, and b toward a's position
// before that move.
bool ClipSegment(double& ax, double& ay, double& bx, double& by) {
    if ((ax > kClip && bx > kClip) || (ax < -kClip && bx < -kClip) || (ay > kClip && by > kClip) ||
        (ay < -kClip && by < -kClip))
        return false;
    const double oax = ax, oay = ay;
    if (!Inside(ax, ay)) ToSquare(bx, by, ax, ay);
    if (!Inside(bx, by)) ToSquare(oax, oay, bx, by);
    return true;
}

pic::Picture BuildLocusPicture(const PaintInput& in) {
    pic::Picture p = BlankPicture(in.width, in.height);
    // With no positive sampling rate or no settings, only the blank page is returned.
    if (!(in.fs > 0) || in.k == nullptr) return p;
    p.SetFont(WindowFont(in.language));
    const ViewState& v = in.view;
    const int ox = OriginX(in.width, v), oy = OriginY(in.height, v);
    // For example, a width of 400 with panX 0 gives left -200 and right 200.
    const int left = -v.panX - in.width / 2, right = in.width / 2 - v.panX;
    const int top = -v.panY - in.height / 2, bottom = in.height / 2 - v.panY;
    if (v.grid) Grid(p, in, ox, oy, left, right, top, bottom);
    Axes(p, in, ox, oy, left, right, top, bottom);
    if (in.figures != nullptr) AppendRelayFigures(*in.figures, PlaneScales(*in.k, ox, oy), p);
    if (in.points != nullptr && !in.range.empty()) {
        Locus(p, in, ox, oy);
        if (in.drawVector) {
            const int32_t m = MeasuredSample(*in.k, in.range);
            p.SetPen(kVectorColour);
            p.Line(ox, oy, ox + Trunc(in.points->x[m]), oy + Trunc(in.points->y[m]));
        }
        if (in.k->TTime == 1 || in.k->TRelay == 1) TimeMarks(p, in, ox, oy);
    }
    if (v.rubber) {
        p.SetPen(pic::kBlack, 0, pic::PenStyle::Dot);
        p.NoFill();
        p.Rect(v.x1, v.y1, v.x2, v.y2);
    }
    return p;
}

std::string LocusCaption(int language, int plane) {
    static constexpr int kRows[8] = {170, 166, 167, 168, 169, 196, 197, 198};
    // Planes 1 to 7 pick their own caption row, and anything else falls back to row 170.
    return GetLangText(language, plane >= 1 && plane <= 7 ? kRows[plane] : 170);
}

// Cuts toward zero to two decimals: 3.14159 gives 3.14, and -1.239 gives -1.23.
double TruncScale(double v) { return static_cast<int64_t>(v * 100) / 100.0; }

// Each scale is halved, but not below kScaleMin. The pan is doubled, since pixels per unit double,
// so the same plane point stays at the window centre.
void ExpandScales(LocusSettings& k, ViewState& v) {
    double *a, *b;
    PlaneScaleRefs(k, a, b);
    if (a == nullptr) return;
    for (double* s : {a, b})
        if (s) *s = TruncScale(std::max(*s * 0.5, kScaleMin));
    v.panX = Trunc(v.panX * 2.0);
    v.panY = Trunc(v.panY * 2.0);
}

void ShortenScales(LocusSettings& k, ViewState& v) {
    double *a, *b;
    PlaneScaleRefs(k, a, b);
    if (a == nullptr) return;
    for (double* s : {a, b})
        if (s && (*s * 2 > kScaleMax || TruncScale(*s * 2) < 0)) return;
    for (double* s : {a, b})
        if (s) *s = TruncScale(std::max(*s * 2, kScaleMin));
    v.panX = Trunc(v.panX * 0.5);
    v.panY = Trunc(v.panY * 0.5);
}

void DefaultScales(LocusSettings& k, ViewState& v) {
    // The pan is reset even for a plane with no scale to reset.
    v.panX = v.panY = 0;
    double *a, *b;
    PlaneScaleRefs(k, a, b);
    for (double* s : {a, b})
        if (s) *s = 10.0;
}

bool ZoomToRectangle(LocusSettings& k, ViewState& v, int width, int height) {
    const int x1 = std::min(v.x1, v.x2), x2 = std::max(v.x1, v.x2);
    const int y1 = std::min(v.y1, v.y2), y2 = std::max(v.y1, v.y2);
    const double fx = width > 0 ? static_cast<double>(x2 - x1) / width : 0.0;
    const double fy = height > 0 ? static_cast<double>(y2 - y1) / height : 0.0;
    // f is the larger of the box's width and height fractions. For example, a 100 by 50 box in a
    // 400 by 400 window gives f = 0.25, and a scale of 10 becomes 2.5.
    const double f = std::max(fx, fy);
    if (!(f > 0)) return false;
    const bool twoScales = k.Kdisp == kPlaneVI || k.Kdisp == kPlaneTI;
    if (twoScales && (!(fx > 0) || !(fy > 0))) return false;  // no factor for one axis: ignored
    // The candidate pan brings the box's centre to the window's centre. Dividing by the factor
    // afterwards accounts for the pixels per unit growing by 1/f.
    double candX = v.panX - (x1 + x2 - width) * 0.5;
    double candY = v.panY - (y1 + y2 - height) * 0.5;
    double *a, *b;
    PlaneScaleRefs(k, a, b);
    if (a != nullptr) {
        const double na = *a * (twoScales ? fx : f);
        const double nb = b ? *b * fy : 0.0;
        const bool over =
            na > kScaleMax || TruncScale(na) < 0 || (b && (nb > kScaleMax || TruncScale(nb) < 0));
        // When a scale would overflow, only the recentring is applied, and true is still returned.
        if (!over) {
            *a = TruncScale(std::max(na, kScaleMin));
            if (b) *b = TruncScale(std::max(nb, kScaleMin));
            candX /= twoScales ? fx : f;
            candY /= twoScales ? fy : f;
        }
    }
    v.panX = Trunc(candX);
    v.panY = Trunc(candY);
    return true;
}

void OpenLocusSettings(LocusSettings& k, double fs, int32_t n, int32_t commonLength, int32_t c0,
                       int32_t c2) {
    // A KdispValid of 0 means the stored settings have never been set up, so phase and step are
    // reset and everything in the block below gets defaults.
    const bool valid = k.KdispValid != 0;
    if (!valid) {
        k.Kiseki_YouSou = 0;
        k.Step = 0;
    }
    // MsecTenths gives tenths of a millisecond, and dividing by 10 gives milliseconds. The start
    // time is always taken from c0 when fs is positive.
    if (fs > 0) k.StartTime = MsecTenths(c0, fs) / 10.0;
    if (!valid) {
        if (fs > 0) k.EndTime = MsecTenths(c2, fs) / 10.0;
        // The end time is kept between 0 and the common length in ms, or 400 when there is no
        // rate.
        const double limit = fs > 0 ? commonLength * 1000.0 / fs : 400.0;
        if (k.EndTime > limit) k.EndTime = limit;
        if (k.EndTime < 0) k.EndTime = 0;
        if (k.StartTime > k.EndTime) k.StartTime = k.EndTime;
        k.ScaleV = k.ScaleI = k.ScaleO = k.ScaleT = 10.0;
        k.TRelay = k.TDist = k.TTime = 0;
        k.Keisan = 1;
        k.TStep = 20.0;
        k.VectPos = k.VectSample = 0;
        k.Kdisp = kPlaneRX;
    }
    // Step is kept to 0, 1 or 2 even for valid settings.
    if (k.Step < 0 || k.Step > 2) k.Step = 0;
    (void)n;
}

std::string CheckLocusForm(const LocusForm& f, int language, double fs, int32_t n,
                           int32_t commonLength) {
    const double minimum = fs > 0 ? n * 1000.0 / fs : 0.0;
    const double maximum = fs > 0 ? commonLength * 1000.0 / fs : 0.0;
    // Checks run in order and the first failure's message is returned. An empty string means the
    // form passed.
    if (f.StartTime < minimum) return plugin::FormatText(GetLangText(language, 175), minimum);
    if (f.EndTime > maximum) return plugin::FormatText(GetLangText(language, 176), maximum);
    if (f.StartTime > f.EndTime) return GetLangText(language, 177);
    const struct {
        double v;
        int row;
    } scales[] = {{f.ScaleI, 212}, {f.ScaleV, 213}, {f.ScaleO, 214}, {f.ScaleT, 215}};
    for (const auto& s : scales)
        if (!(s.v >= kScaleMin && s.v <= kScaleMax))
            return plugin::FormatText(GetLangText(language, s.row), kScaleMin, kScaleMax);
    return {};
}

double LocusPointAngle(double x, double y) {
    // A y near zero is nudged to ±1e-5 so atan never divides by zero; an exact 0 becomes -1e-5.
    // Pixel y grows downward, so the result runs counterclockwise from the right: (1, -1) gives 45
    // and (0, -1) gives 90.
    if (std::abs(y) < 1e-5) y = y > 0 ? 1e-5 : -1e-5;
    double a = std::atan(x / y);
    if (y < 0) a += kCalcPi;
    if (a < 0) a += kCalcTwoPi;
    double deg = a * 180.0 / kCalcPi + 270.0;
    if (deg >= 360.0) deg -= 360.0;
    return deg;
}

namespace {

void PointFields(VectorFields& f, const LocusSettings& k, const LocusPoints& pts) {
    // VectSample is clamped into the point arrays.
    const int32_t m = std::clamp(k.VectSample, 0, kMaxPoints - 1);
    f.angle = plugin::Format("%8.2f", LocusPointAngle(pts.x[m], pts.y[m]));
    f.scale = plugin::Format("%8.2f", pts.mag[m]);
    // A voltage or current that is zero or below is shown as dashes.
    f.voltage = pts.c[m] > 0 ? plugin::Format("%8.2f", pts.c[m]) : "-------------";
    f.current = pts.d[m] > 0 ? plugin::Format("%8.2f", pts.d[m]) : "-------------";
    f.start = plugin::Format("%.15g", k.StartTime);
    f.end = plugin::Format("%.15g", k.EndTime);
}

}  // namespace

VectorFields MoveVector(LocusSettings& k, const LocusPoints& pts, double fs, int32_t n,
                        int32_t commonLength, int pos) {
    VectorFields f;
    const LocusRange r = MakeLocusRange(k, fs, n, commonLength);
    // An empty range returns default fields and leaves k unchanged.
    if (!(fs > 0) || r.empty()) return f;  // no record: empty fields
    f.spinMax = static_cast<int>((r.last - r.first) / r.step);
    pos = std::clamp(pos, 0, f.spinMax);
    k.VectPos = pos;
    // For example, a first sample of 100, a step of 4 and pos 5 give VectSample 120.
    k.VectSample = static_cast<int32_t>(pos * r.step + r.first);
    f.position = plugin::Format("%7.1f", MsecTenths(pos * r.step + r.first, fs) / 10.0);
    PointFields(f, k, pts);
    return f;
}

VectorFields RefreshVector(LocusSettings& k, const LocusPoints& pts, double fs, int32_t n,
                           int32_t commonLength) {
    // Refreshing puts the vector back at position 0, the range's first sample.
    return MoveVector(k, pts, fs, n, commonLength, 0);
}

}  // namespace locus
