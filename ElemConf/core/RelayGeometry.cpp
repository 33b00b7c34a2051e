/*
 * Turns relay settings into R–X plane pictures. Each relay type's parameters, looked up by
 * catalogue name, become a PlaneFigure of lines, polylines, polygons, circles, arcs and
 * pixel-placed texts in plane units; AppendFigure maps it through a PixelTransform into a
 * pic::Picture. DrawRelayCharacteristic is the entry point. A separate type is drawn alone and
 * scaled to its own reach. Any other type makes DrawRegistration size the plot from the largest
 * PlotContribution of all used slots, draw the axes and append every common figure in VisitOrder,
 * so the selected slot is drawn last. Types 11, 14 and 15 also take values from preceding slots
 * through ResolveRelated.
 */
#include "ElemConf/core/RelayGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace elemconf {

namespace {

// Threshold below which a diameter, a reach or the sum R1 + R2 counts as zero and the figure or
// drawing is skipped.
constexpr double kTiny = 0.000001;

// Trigonometry in degrees; plane angles run counter-clockwise from the +R axis towards +X.
double Sin(double deg) { return std::sin(DegToRad(deg)); }
double Cos(double deg) { return std::cos(DegToRad(deg)); }
double Tan(double deg) { return std::tan(DegToRad(deg)); }

PlanePoint Add(PlanePoint a, PlanePoint b) { return {a.r + b.r, a.x + b.x}; }

// Direction of p as seen from c, in degrees within -180..180; the X difference goes first in atan2
// so that 0 is the +R axis. Example: c (0, 0), p (0, 1) gives 90.
double AngleOf(PlanePoint c, PlanePoint p) {
    return std::atan2(p.x - c.x, p.r - c.r) * 180.0 / kPi;
}

// An angle arc about the origin between the R axis and deg: from the axis to deg when positive
// is true, else from deg to the axis.
void AngleArc(PlaneFigure& f, double radius, double deg, bool positive) {
    // The arc always runs counter-clockwise from its start to its end angle, so for a negative deg
    // the start is deg. Example: deg -30 gives start 330 and span 30 in AppendFigure.
    if (positive)
        f.Arc({0, 0}, radius, 0, deg);
    else
        f.Arc({0, 0}, radius, deg, 0);
}

// The intersection of the line at angle a through (r0, 0) with the line X = -R * tan b - c.
PlanePoint CornerOf(double a, double r0, double b, double c) {
    // From tan a (R - r0) = -R tan b - c it follows that R = (ta r0 - c) / (ta + tb). Example: a
    // 75, b 30, r0 2, c 0 gives R ≈ 7.464 / 4.309 ≈ 1.732 and X ≈ -1.0.
    const double ta = Tan(a), tb = Tan(b);
    const double r = (ta * r0 - c) / (ta + tb);
    return {r, -r * tb - c};
}

// The horizontal chord X = x of the circle, from its right end to its left end; left out when
// the line misses the circle.
void HorizontalChord(PlaneFigure& f, PlanePoint c, double radius, double x) {
    // With direction 0 the first intersection has the smaller R, so Line(b, a) draws from right to
    // left.
    PlanePoint a, b;
    if (LineCircle({0, x}, 0, c, radius, a, b)) f.Line(b, a);
}

}  // namespace

// A negative p gives the point opposite to deg, as Polar(-0.9 * io, ...) uses for the type 16
// cross bar.
PlanePoint Polar(double p, double deg) { return {p * Cos(deg), p * Sin(deg)}; }

// Each builder appends one primitive, and AppendFigure draws them in the order of the calls.
void PlaneFigure::Line(PlanePoint a, PlanePoint b) {
    PlanePrim p;
    p.kind = PrimKind::Line;
    p.pts = {a, b};
    prims.push_back(std::move(p));
}

void PlaneFigure::Polyline(std::vector<PlanePoint> pts) {
    PlanePrim p;
    p.kind = PrimKind::Polyline;
    p.pts = std::move(pts);
    prims.push_back(std::move(p));
}

void PlaneFigure::Polygon(std::vector<PlanePoint> pts) {
    PlanePrim p;
    p.kind = PrimKind::Polygon;
    p.pts = std::move(pts);
    prims.push_back(std::move(p));
}

void PlaneFigure::Circle(PlanePoint c, double radius) {
    PlanePrim p;
    p.kind = PrimKind::Circle;
    p.centre = c;
    p.radius = radius;
    prims.push_back(std::move(p));
}

void PlaneFigure::Arc(PlanePoint c, double radius, double startDeg, double endDeg) {
    PlanePrim p;
    p.kind = PrimKind::Arc;
    p.centre = c;
    p.radius = radius;
    p.startDeg = startDeg;
    p.endDeg = endDeg;
    prims.push_back(std::move(p));
}

// x and y are pixel coordinates: AppendFigure passes them through unchanged, without the plane
// transform.
void PlaneFigure::Text(int x, int y, std::string text) {
    PlanePrim p;
    p.kind = PrimKind::Text;
    p.textX = x;
    p.textY = y;
    p.text = std::move(text);
    prims.push_back(std::move(p));
}

// A circle through the origin whose diameter d lies along deg. Example: d 10, deg 90 gives centre
// (0, 5) and radius 5, through (0, 0) and (0, 10). A negative d gives a negative radius, which
// AppendFigure draws by its absolute value.
void AddMho(PlaneFigure& f, double d, double deg) { f.Circle(Polar(d / 2, deg), d / 2); }

void AddDiameterCircle(PlaneFigure& f, PlanePoint p, PlanePoint q) {
    const PlanePoint c{(p.r + q.r) / 2, (p.x + q.x) / 2};
    f.Circle(c, std::hypot(q.r - p.r, q.x - p.x) / 2);
}

// A segment perpendicular to deg whose middle lies dist along deg, halfLength to either side.
// Example: dist 5, deg 0, halfLength 3 gives (5, -3) to (5, 3).
void AddBlinder(PlaneFigure& f, double dist, double deg, double halfLength) {
    const PlanePoint p = Polar(dist, deg);
    const PlanePoint u = Polar(halfLength, deg + 90);
    f.Line({p.r - u.r, p.x - u.x}, {p.r + u.r, p.x + u.x});
}

// The direction vector has unit length, so the quadratic in s has leading coefficient 1 and its
// roots are -b ± sqrt(b² - cc). first is the root further back along dirDeg and second the one
// further forward; a tangent gives two equal points. A miss or a NaN/infinite input returns false
// and leaves both outputs untouched.
bool LineCircle(PlanePoint p, double dirDeg, PlanePoint c, double radius, PlanePoint& first,
                PlanePoint& second) {
    const double ur = Cos(dirDeg), ux = Sin(dirDeg);
    // p + s*u on the circle: s^2 + 2 s (u.(p-c)) + |p-c|^2 - r^2 = 0
    const double dr = p.r - c.r, dx = p.x - c.x;
    const double b = ur * dr + ux * dx;
    const double cc = dr * dr + dx * dx - radius * radius;
    const double disc = b * b - cc;
    if (!std::isfinite(disc) || disc < 0) return false;
    const double h = std::sqrt(disc);
    first = {p.r + (-b - h) * ur, p.x + (-b - h) * ux};
    second = {p.r + (-b + h) * ur, p.x + (-b + h) * ux};
    return true;
}

// Width 1, solid, coloured by RelayColour, which gives white for an index outside 0..6.
pic::Pen CreateRelayPen(int colourIndex) {
    const Rgb c = RelayColour(colourIndex);
    return pic::Pen{pic::Rgb(c.r, c.g, c.b), 1, pic::PenStyle::Solid};
}

// H = side * 3/8 pixels stands for plane distance range, so k is pixels per plane unit. Example: a
// 400 x 300 rectangle gives side 300, H 112.5, and with range 20 k = 5.625. cx and cy use integer
// division.
PlotContext MakePlotContext(const Rect& rect, double range) {
    PlotContext c;
    c.rect = rect;
    c.cx = (rect.left + rect.right) / 2;
    c.cy = (rect.top + rect.bottom) / 2;
    // The half-axis comes from the smaller side, so that the ticks at H and every figure
    // within the plot range fall inside the frame whichever side is longer.
    const int side = std::min(std::abs(rect.bottom - rect.top), std::abs(rect.right - rect.left));
    c.H = side * 3 * 0.25 * 0.5;
    c.range = range;
    c.k = c.H / range;
    return c;
}

// limit is 16 times the longer side, at least 16: far points clamp to large but finite pixels
// instead of overflowing int. Example: 400 x 300 gives limit 6400.
PixelTransform TransformOf(const PlotContext& ctx) {
    PixelTransform t;
    t.cx = ctx.cx;
    t.cy = ctx.cy;
    t.k = ctx.k;
    const double w = std::abs(static_cast<double>(ctx.rect.right) - ctx.rect.left);
    const double h = std::abs(static_cast<double>(ctx.rect.bottom) - ctx.rect.top);
    t.limit = 16.0 * std::max({w, h, 1.0});
    return t;
}

namespace {
// Scales, refuses an infinite or NaN product, clamps to ±limit and truncates towards zero.
bool ScaleOne(double k, double v, double limit, int& out) {
    const double s = k * v;
    if (!std::isfinite(s)) return false;
    out = static_cast<int>(std::trunc(std::clamp(s, -limit, limit)));
    return true;
}
}  // namespace

// Screen y grows downwards, so plane X is subtracted. Example: cx 200, cy 150, k 5.625 and p (2,
// 4) give dx 11 (11.25), dy 22 (22.5), pixel (211, 128).
bool ToPixel(const PixelTransform& t, PlanePoint p, Pixel& out) {
    int dx = 0, dy = 0;
    if (!ScaleOne(t.k, p.r, t.limit, dx) || !ScaleOne(t.k, p.x, t.limit, dy)) return false;
    out = {t.cx + dx, t.cy - dy};
    return true;
}

bool AppendFigure(const PlaneFigure& fig, const PixelTransform& t, const pic::Pen& pen,
                  const PreviewLook& look, pic::Picture& out) {
    // Built straight into out; on a refused coordinate out is cut back to what it held. The
    // builder's pen, fill and font are out's own again afterwards.
    const size_t held = out.size();
    const pic::Pen outPen = out.pen();
    const pic::Fill outFill = out.fill();
    const pic::Font outFont = out.font();
    auto restore = [&](bool keep) {
        if (!keep) out.items().resize(held);
        out.SetPen(outPen);
        out.SetFill(outFill);
        out.SetFont(outFont);
        return keep;
    };
    out.SetPen(pen);
    out.NoFill();
    out.SetFont(look.font);
    auto point = [](const Pixel& px) { return pic::Point{double(px.x), double(px.y)}; };
    // Primitives are drawn in figure order; the first one that cannot be mapped drops the whole
    // figure through restore(false), including what was drawn before it.
    for (const PlanePrim& p : fig.prims) {
        switch (p.kind) {
            case PrimKind::Line:
            case PrimKind::Polyline:
            case PrimKind::Polygon: {
                std::vector<pic::Point> pts;
                pts.reserve(p.pts.size());
                for (const PlanePoint& pt : p.pts) {
                    Pixel px;
                    if (!ToPixel(t, pt, px)) return restore(false);
                    pts.push_back(point(px));
                }
                if (p.kind == PrimKind::Polygon)
                    out.Polygon(std::move(pts));
                else if (p.kind == PrimKind::Polyline)
                    out.Polyline(std::move(pts));
                else if (pts.size() >= 2)
                    out.Line(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
                break;
            }
            case PrimKind::Circle:
            case PrimKind::Arc: {
                // The box corners are centre ± r in both axes. The absolute radius covers figures
                // such as AddMho with a negative diameter. Because of the Y flip the corners are
                // sorted into left/right and top/bottom.
                const double r = std::abs(p.radius);
                Pixel a, b;
                if (!std::isfinite(r) || !ToPixel(t, {p.centre.r - r, p.centre.x + r}, a) ||
                    !ToPixel(t, {p.centre.r + r, p.centre.x - r}, b))
                    return restore(false);
                const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
                const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
                if (p.kind == PrimKind::Circle) {
                    out.Ellipse(left, top, right, bottom);
                    break;
                }
                if (!std::isfinite(p.startDeg) || !std::isfinite(p.endDeg)) return restore(false);
                // Both angles are brought into 0..360 and the arc goes counter-clockwise by the
                // span. Example: start -15, end 165 give start 345, span 180. Equal start and end
                // give span 0, not a full circle.
                double span = std::fmod(p.endDeg - p.startDeg, 360.0);
                if (span < 0) span += 360.0;
                double start = std::fmod(p.startDeg, 360.0);
                if (start < 0) start += 360.0;
                out.Arc(left, top, right, bottom, start, span);
                break;
            }
            case PrimKind::Text: {
                // The text takes look.textColour, and the figure's pen is set again for the
                // primitives after it.
                out.SetPen(look.textColour);
                // Separate figures set transparent, so their labels are never drawn with an opaque
                // background.
                if (look.opaqueText && !fig.transparent)
                    out.OpaqueText(p.textX, p.textY, p.text, look.background);
                else
                    out.Text(p.textX, p.textY, p.text);
                out.SetPen(pen);
                break;
            }
        }
    }
    return restore(true);
}

// Finds a value by its catalogue name, so the figure code does not depend on parameter positions.
// NaN for an unknown type or name; a NaN spreads through the arithmetic until ToPixel refuses the
// point or DrawRegistration ignores the range.
double ParamByName(int t, const double* values, const char* name) {
    const RelayType* type = FindRelayType(t);
    if (!type) return std::nan("");
    const int i = ParameterIndex(*type, name);
    return i < 0 ? std::nan("") : values[i];
}

// Separate types are drawn alone and scaled to their own reach by DrawRelayCharacteristic.
bool IsSeparateType(int t) {
    return t == 2 || t == 7 || t == 13 || t == 16 || t == 17 || t == 20 || (t >= 59 && t <= 67);
}

// Every other catalogue index takes part in the shared registration plot.
bool HasCommonFigure(int t) { return t >= 0 && t < kRelayTypeCount && !IsSeparateType(t); }

namespace {
// The largest of the first n values; n must be at least 1.
double MaxOf(const double* v, int n) {
    double m = v[0];
    for (int i = 1; i < n; ++i) m = std::max(m, v[i]);
    return m;
}
}  // namespace

// The plane distance a type's figure reaches, which sets the shared plot range. Where the figure
// is offset, the offset is added. Example for types 21/22/26/27: the capsule end is at 10 * Zs
// with radius Vs, so Zs 2 and Vs 3 give 23. Separate types and types without a figure give 0.
double PlotContribution(int t, const double* v) {
    switch (t) {
        case 0:
        case 5:
        case 25:
        case 38: return MaxOf(v, 4);
        case 1:
        case 3:
        case 4:
        case 6:
        case 12:
        case 35:
        case 39:
        case 41:
        case 42:
        case 46:
        case 50:
        case 51:
        case 52:
        case 56:
        case 57:
        case 58: return v[0];
        case 8:
        case 9:
        case 10:
        case 31:
        case 44:
        case 47: return MaxOf(v, 3);
        case 14:
        case 18:
        case 19:
        case 30:
        case 36: return MaxOf(v, 2);
        case 21:
        case 22:
        case 26:
        // Centre distance 10 * Zs plus the radius Vs, as CommonFigure draws these types.
        case 27: return ParamByName(t, v, "Zs") * 10 + ParamByName(t, v, "Vs");
        case 23:
        case 24:
        case 33:
        case 34:
            // The outer polygon of DoubleQuad is enlarged by 3 over Zs-3 and RR,RL, hence the + 3.
            return std::max({ParamByName(t, v, "Zs-1"), ParamByName(t, v, "Zs-2"),
                             ParamByName(t, v, "Zs-3") + 3, ParamByName(t, v, "RR,RL") + 3});
        // tan 15 * Zs-2 + RR is the R of the polygon's upper right corner, rr + zs2 * tn in
        // CommonFigure.
        case 28:
            return std::max({MaxOf(v, 6),
                             Tan(15) * ParamByName(t, v, "Zs-2") + ParamByName(t, v, "RR"),
                             ParamByName(t, v, "RL")});
        case 29:
            return std::max({MaxOf(v, 4),
                             Tan(30) * ParamByName(t, v, "Zs-2") + ParamByName(t, v, "RR"),
                             ParamByName(t, v, "RL")});
        // The type 32 circle is centred at distance 10 with radius V.
        case 32: return ParamByName(t, v, "V") + 10;
        // The type 37 circle is centred at distance 10 with radius 20, giving 30.
        case 37: return 30;
        case 40:
        case 49: return MaxOf(v, 6);
        case 43: return MaxOf(v, 5);
        case 45:
        // The Lagrange polyline of these types runs from R = 16 to 109.
        case 48: return 110;
        // The type 53 curve starts at t = 0.1, where X = Io / 0.01.
        case 53: return ParamByName(t, v, "Io") / 0.01;
        case 54:
        // The circle is centred at (0.7, 0.7) with radius DeltaI.
        case 55: return ParamByName(t, v, "DeltaI") + 0.7;
        default: return 0;
    }
}

namespace {

// Stepped quadrilateral of types 0, 5, 9, 10, 18, 19.
void Stepped(PlaneFigure& f, double b, double x3, const double* x1, const double* x2) {
    // p1 is the point at distance b cos 15 in direction -15 and l is (-b, b tan 15). The right
    // edge is the 75° line through p1, and rightAt gives its R at height x. Each reach line runs
    // from R = -b to the right edge; a null x1 or x2 leaves that line out.
    const double c15 = Cos(15), s15 = Sin(15);
    const PlanePoint p1{b * c15 * c15, -b * s15 * c15};
    const PlanePoint l{-b, b * Tan(15)};
    auto rightAt = [&](double x) { return p1.r + (x - p1.x) / Tan(75); };
    if (x1) f.Line({-b, *x1}, {rightAt(*x1), *x1});
    if (x2) f.Line({-b, *x2}, {rightAt(*x2), *x2});
    f.Line({-b, x3}, {rightAt(x3), x3});
    f.Line(p1, {rightAt(x3), x3});
    f.Line(p1, l);
    f.Line(l, {-b, x3});
}

// Double quadrilateral of types 23, 24, 33, 34.
void DoubleQuad(PlaneFigure& f, double a, double b, double c, const double* v, int t) {
    // The inner polygon uses RR,RL and Zs-3. The outer one uses both plus 3 and lowers its bottom
    // edge by c. a is the angle of the right side and b the slope of the bottom edge X = -R tan b
    // - c.
    const double zs1 = ParamByName(t, v, "Zs-1"), zs2 = ParamByName(t, v, "Zs-2");
    const double zs3 = ParamByName(t, v, "Zs-3"), rrl = ParamByName(t, v, "RR,RL");
    const double ta = Tan(a), tb = Tan(b);
    const double ro = rrl + 3, xo = zs3 + 3;
    // Corners: top left, top right on the side R = ro + X / tan a, bottom right from CornerOf,
    // bottom left on the bottom edge at R = -ro.
    f.Polygon({{-ro, xo}, {ro + xo / ta, xo}, CornerOf(a, ro, b, c), {-ro, ro * tb - c}});
    f.Polygon({{-rrl, zs3}, {rrl + zs3 / ta, zs3}, CornerOf(a, rrl, b, 0), {-rrl, rrl * tb}});
    // The Zs-2 and Zs-1 reach lines span the outer polygon's width.
    for (double x : {zs2, zs1}) f.Line({-ro, x}, {ro + x / ta, x});
}

// The polyline of types 45 and 48: factor * P(n) for n = 16..109, P through six points.
void Lagrange(PlaneFigure& f, const double xs[6], const double ys[6], double factor) {
    // Each point is the Lagrange interpolation through the six nodes (xs[i], ys[i]) at the whole
    // number n, 94 points in all; the xs must be distinct or a division by zero follows.
    std::vector<PlanePoint> pts;
    pts.reserve(94);
    for (int n = 16; n <= 109; ++n) {
        double p = 0;
        for (int i = 0; i < 6; ++i) {
            double term = ys[i];
            for (int j = 0; j < 6; ++j)
                if (j != i) term *= (n - xs[j]) / (xs[i] - xs[j]);
            p += term;
        }
        pts.push_back({static_cast<double>(n), factor * p});
    }
    f.Polyline(std::move(pts));
}

// Inclusive test against the frame; a point that cannot be mapped counts as outside.
bool InsideRect(const PlotContext& ctx, PlanePoint p) {
    Pixel px;
    if (!ToPixel(TransformOf(ctx), p, px)) return false;
    return ctx.rect.left <= px.x && px.x <= ctx.rect.right && ctx.rect.top <= px.y &&
           px.y <= ctx.rect.bottom;
}

// A type 49 blinder X = tan 75 * (R - r0) between R = pL * t1 and pR * t2, each t reduced by 1 %
// until its end lies inside the rectangle. A blinder whose end cannot be brought inside (the
// search gives up below t = 0.01) is left out.
void Blinder49(PlaneFigure& f, const PlotContext& ctx, double r0, double pL, double pR,
               bool shorten) {
    // Points of the blinder line X = tan 75 (R - r0), taken by R.
    auto at = [&](double r) { return PlanePoint{r, Tan(75) * (r - r0)}; };
    if (!shorten) {
        f.Line(at(pL), at(pR));
        return;
    }
    auto search = [&](double p, PlanePoint& out) {
        // t shrinks by 1 % each try, so there are at most 459 tries before t drops below 0.01.
        for (double t = 1.0; t >= 0.01; t *= 0.99) {
            if (InsideRect(ctx, at(p * t))) {
                out = at(p * t);
                return true;
            }
        }
        return false;
    };
    PlanePoint a, b;
    if (search(pL, a) && search(pR, b)) f.Line(a, b);
}

// Type 52: the line R cos Θ + X sin Θ = Io.
void Line52(PlaneFigure& f, const PlotContext& ctx, double io, double theta, double extent) {
    // With extent > 0 the line spans R = -extent * Io to extent * Io, or the same X range when
    // vertical. Example: Θ 90, Io 3, extent 2 gives the horizontal (-6, 3) to (6, 3). Otherwise
    // each end is searched against the frame.
    const double s = Sin(theta), c = Cos(theta);
    if (!std::isfinite(io) || !std::isfinite(theta) || ctx.k == 0 || !std::isfinite(ctx.k)) return;
    const bool vertical = std::abs(s) < 1e-9;
    if (vertical && std::abs(c) < 1e-9) return;
    if (extent > 0) {
        if (vertical) {
            const double r = io / c;
            f.Line({r, -extent * io}, {r, extent * io});
        } else {
            auto at = [&](double r) { return PlanePoint{r, (io - r * c) / s}; };
            f.Line(at(-extent * io), at(extent * io));
        }
        return;
    }
    const PixelTransform tr = TransformOf(ctx);
    const double planeLeft = (ctx.rect.left - ctx.cx) / ctx.k;
    const double planeRight = (ctx.rect.right - ctx.cx) / ctx.k;
    if (vertical) {
        // The vertical line R = Io / cos Θ across the rectangle.
        const double r = io / c;
        // Pixel rows converted back to plane X, with the sign flipped because pixel y grows
        // downwards.
        const double top = (ctx.cy - ctx.rect.top) / ctx.k,
                     bottom = (ctx.cy - ctx.rect.bottom) / ctx.k;
        f.Line({r, top}, {r, bottom});
        return;
    }
    auto at = [&](double r) { return PlanePoint{r, (io - r * c) / s}; };
    const double lo = std::min(planeLeft, planeRight), hi = std::max(planeLeft, planeRight);
    // First end: from R = -2 Io upwards until the point is at or right of the left edge and at
    // or below the top edge; second end: from +2 Io downwards until it is at or left of the right
    // edge and at or above the bottom edge. Both searches stay within the rectangle's extent.
    const double stop1 = std::max(2 * io, hi), stop2 = std::min(-2 * io, lo);
    // Steps are 0.01 plane units, and this cap bounds each search for very wide ranges or tiny k.
    const long maxSteps = 2000000;
    PlanePoint a, b;
    bool found = false;
    long n = 0;
    for (double r = -2 * io; r <= stop1 && n < maxSteps; r += 0.01, ++n) {
        Pixel px;
        if (ToPixel(tr, at(r), px) && px.x >= ctx.rect.left && px.y >= ctx.rect.top) {
            a = at(r);
            found = true;
            break;
        }
    }
    if (!found) return;
    found = false;
    n = 0;
    for (double r = 2 * io; r >= stop2 && n < maxSteps; r -= 0.01, ++n) {
        Pixel px;
        if (ToPixel(tr, at(r), px) && px.x <= ctx.rect.right && px.y <= ctx.rect.bottom) {
            b = at(r);
            found = true;
            break;
        }
    }
    if (found) f.Line(a, b);
}

// Theta1-style label next to an angle arc.
int Trunc(double v) {
    // NaN or infinite gives 0, and the clamp to ±1e6 keeps the conversion to int defined.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::trunc(std::clamp(v, -1e6, 1e6)));
}

}  // namespace

PlaneFigure CommonFigure(int t, const double* v, const RelatedRelays& rel, const PlotContext& ctx,
                         const FigureOptions& opt) {
    PlaneFigure f;
    // Missing names give NaN, and a figure with a NaN coordinate is dropped entirely by
    // AppendFigure.
    auto P = [&](const char* name) { return ParamByName(t, v, name); };
    switch (t) {
        case 0:
        case 5: {
            const double x1 = P("X1"), x2 = P("X2");
            Stepped(f, P("BL"), P("X3"), &x1, &x2);
            break;
        }
        case 9:
        case 10: {
            const double x2 = P("X2");
            Stepped(f, P("BL"), P("X3"), nullptr, &x2);
            break;
        }
        case 18:
        case 19: Stepped(f, P("BL"), P("X3"), nullptr, nullptr); break;
        case 1:
        case 4:
        case 6: {
            // Offset mho: the diameter runs from the second value to the first along Theta1, both
            // taken by position. The angle arc radius is a quarter of the plot range.
            const double z1 = v[0], z2 = v[1], th = P("Theta1");
            AddDiameterCircle(f, Polar(z2, th), Polar(z1, th));
            f.Line({0, 0}, Polar(z1, th));
            AngleArc(f, ctx.range / 4, th, th > 0);
            break;
        }
        case 3:
        case 8: {
            const double sm = P("SM"), th = P("Theta1");
            AddMho(f, sm, th);
            f.Line({0, 0}, Polar(sm, th));
            AngleArc(f, sm / 4, th, th > 0);
            const double fac = th > 0 ? 3 : 2;
            // Label position in pixels beside the angle arc. Its height is a fraction of the arc's
            // sine height: 3/5 for a positive angle, else 2/5.
            f.Text(ctx.cx + Trunc(ctx.k * sm / 4) - 2,
                   ctx.cy - Trunc(ctx.k * (sm / 4) * Sin(th) * fac / 5) - 8, "Theta1");
            if (t == 8) {
                // r0 is sm/4 left of the circle's leftmost R, (cos Θ - 1) sm/2, and r0 + 1.5 sm is
                // sm/4 right of its rightmost R. Example: Θ 90 gives -0.75 sm to 0.75 sm.
                const double r0 = (Cos(th) - 1) * sm / 2 - sm / 4;
                for (double x : {P("X1"), P("X2")}) f.Line({r0, x}, {r0 + 1.5 * sm, x});
            }
            break;
        }
        case 11: {
            if (!rel.hasMho) break;
            const double d = rel.mhoD, dz = P("DeltaZ");
            if (d < kTiny || d + dz < kTiny) break;
            // Concentric with the nearest preceding mho (type 3 or 8), its radius enlarged by
            // DeltaZ.
            f.Circle(Polar(d / 2, rel.mhoTheta), d / 2 + dz);
            break;
        }
        case 12: {
            const double zf = P("ZF"), th = P("Theta1"), d = zf + 3;
            // Reversed mho: the diameter runs from ZF behind the origin to 3 forward along Θ, and
            // the label is placed on the left.
            const PlanePoint a = Polar(zf, th + 180), b = Polar(3, th);
            AddDiameterCircle(f, a, b);
            f.Line(a, b);
            if (th > 0)
                f.Arc({0, 0}, d / 4, 180, th + 180);
            else
                f.Arc({0, 0}, d / 4, th + 180, 180);
            const double fac = th > 0 ? 3 : 2;
            f.Text(ctx.cx - Trunc(ctx.k * d / 4) - 6,
                   ctx.cy + Trunc(ctx.k * (d / 4) * Sin(th) * fac / 5) + 2, "Theta1");
            break;
        }
        case 14:
        case 15: {
            if (!rel.hasTheta) break;
            double r1, r2, dr = 0;
            if (t == 14) {
                r1 = P("R1");
                r2 = P("R2");
            } else {
                if (!rel.hasType11 || !rel.hasType14) break;
                r1 = rel.r1;
                r2 = rel.r2;
                dr = P("DeltaR");
            }
            const double sum = r1 + r2;
            if (opt.spanInPlotRanges && sum < kTiny) break;
            // The line ends are multiples spanLow and spanHigh of either the plot range or R1 +
            // R2; a zero sum is skipped only in the first mode.
            const double unit = opt.spanInPlotRanges ? ctx.range : sum;
            const double th = rel.theta;
            double cross = r1;
            // A line at angle Θ moved along R by dr / sin Θ lies a perpendicular distance dr from
            // the original.
            if (t == 15) cross = opt.type15OffsetBySine ? r1 + dr / Sin(th) : r1 + dr;
            const PlanePoint base{cross, 0};
            f.Line(Add(base, Polar(opt.spanLow * unit, th)),
                   Add(base, Polar(opt.spanHigh * unit, th)));
            const double rv = -(r2 + dr);
            f.Line({rv, opt.spanHigh * unit}, {rv, opt.spanLow * unit});
            break;
        }
        case 21:
        case 22:
        case 26:
        case 27: {
            const double vs = P("Vs");
            const PlanePoint c = Polar(10 * P("Zs"), 75);
            // A capsule along 75°: half circles of radius Vs about the far centre and about the
            // origin, joined by the two tangent lines at 165° and -15°.
            f.Arc(c, vs, -15, 165);
            f.Arc({0, 0}, vs, 165, 345);
            f.Line(Polar(vs, 165), Add(c, Polar(vs, 165)));
            f.Line(Polar(vs, -15), Add(c, Polar(vs, -15)));
            break;
        }
        case 23:
        case 33: DoubleQuad(f, 75, 30, 3, v, t); break;
        case 24: DoubleQuad(f, 75, 15, 3, v, t); break;
        case 34: DoubleQuad(f, 60, 30, 3, v, t); break;
        case 25: {
            const double rrl = P("RR,RL"), zs3 = P("Zs-3");
            // The same shape as the inner DoubleQuad with a 75 and b 30: X * tan 15 equals X / tan
            // 75.
            f.Polygon({{-rrl, zs3},
                       {rrl + zs3 * Tan(15), zs3},
                       CornerOf(75, rrl, 30, 0),
                       {-rrl, rrl * Tan(30)}});
            for (double x : {P("Zs-2"), P("Zs-1")}) f.Line({-rrl, x}, {rrl + x * Tan(15), x});
            break;
        }
        case 28:
        case 29: {
            const double tn = t == 28 ? Tan(15) : Tan(30);
            const double rl = P("RL"), rr = P("RR"), zs2 = P("Zs-2"), zsx = P("Zsx-1"),
                         zs1 = P("Zs-1");
            // Corners: top left, top right on the side R = rr + X tn, bottom right and bottom left
            // at X = -Zsx-1.
            f.Polygon({{-rl, zs2}, {rr + zs2 * tn, zs2}, {rr - zsx * tn, -zsx}, {-rl, -zsx}});
            f.Line({-rl, zs1}, {rr + zs1 * tn, zs1});
            if (t == 28) {
                AddMho(f, P("Zs-su"), 75);
                const double of = P("Zs-om-f"), ob = P("Zs-om-b");
                f.Circle(Polar(of / 2, 75), (of + ob) / 2);
            } else {
                AddMho(f, P("Zs-su"), 60);
            }
            break;
        }
        case 30: {
            // M(Zs, 75°) cut by R sin 75° - X cos 75° = Zs-sir, a line parallel to 75°.
            const double zs = P("Zs"), sir = P("Zs-sir");
            const PlanePoint c = Polar(zs / 2, 75);
            // Polar(sir, -15), a point of the cut line.
            const PlanePoint onLine{sir * Sin(75), -sir * Cos(75)};
            PlanePoint lower, upper;
            if (LineCircle(onLine, 75, c, zs / 2, lower, upper)) {
                // Counter-clockwise from the upper to the lower intersection keeps the part of the
                // circle on the 165° side of the cut; a cut that misses leaves the whole circle.
                f.Arc(c, zs / 2, AngleOf(c, upper), AngleOf(c, lower));
                f.Line(upper, lower);
            } else {
                f.Circle(c, zs / 2);
            }
            break;
        }
        case 31: {
            const double zf = P("Zs-f"), zb = P("Zs-b"), sol = P("Zs-sol");
            const PlanePoint a = Polar(zf, 255), b = Polar(zb, 75);
            const PlanePoint c{(a.r + b.r) / 2, (a.x + b.x) / 2};
            // Circle with diameter from Zs-f behind the origin (255°) to Zs-b forward (75°).
            const double r = std::hypot(b.r - a.r, b.x - a.x) / 2;
            PlanePoint lower, upper;
            if (LineCircle({-sol, 0}, 75, c, r, lower, upper)) {
                // Counter-clockwise from lower to upper keeps the part on the -15° side of the 75°
                // line through (-Zs-sol, 0).
                f.Arc(c, r, AngleOf(c, lower), AngleOf(c, upper));
                f.Line(lower, upper);
            } else {
                f.Circle(c, r);
            }
            break;
        }
        case 32: f.Circle(Polar(10, 75), P("V")); break;
        case 35:
        case 39:
        case 46: AddMho(f, P("Zs"), 75); break;
        case 36: AddDiameterCircle(f, Polar(P("Zs-f"), 255), Polar(P("Zs-b"), 75)); break;
        case 37: f.Circle(Polar(10, 75), 20); break;
        case 38: {
            const double zs3 = P("Zs-3");
            const PlanePoint c = Polar(zs3 / 2, 60);
            // Concentric with the Zs-3 mho, enlarged by B; the Zs-1 and Zs-2 chords cross this
            // outer circle.
            const double outer = zs3 / 2 + P("B");
            AddMho(f, zs3, 60);
            f.Circle(c, outer);
            HorizontalChord(f, c, outer, P("Zs-1"));
            HorizontalChord(f, c, outer, P("Zs-2"));
            break;
        }
        case 40: {
            const double xf = P("Xf"), xb = P("Xb"), r1 = P("R1"), r2 = P("R2"), r3 = P("R3"),
                         r4 = P("R4"), t75 = Tan(75);
            // Sides parallel to 75° through R = -R4 and R = R1, top at Xf and bottom at -Xb; the
            // two extra lines are parallels through R = R2 and R = -R3.
            f.Polygon({{xf / t75 - r4, xf},
                       {xf / t75 + r1, xf},
                       {r1 - xb / t75, -xb},
                       {-xb / t75 - r4, -xb}});
            f.Line({r2 + xf / t75, xf}, {r2 - xb / t75, -xb});
            f.Line({-r3 + xf / t75, xf}, {-r3 - xb / t75, -xb});
            break;
        }
        case 41:
        case 57:
        case 42:
        case 58: {
            // A circle through the origin. For the 30° types it crosses the R axis at Zs: Zs 10
            // gives radius 5.774 and the crossing 2 * 5.774 * cos 30 = 10.
            const double rr = P("Zs") / (2 * Cos(30));
            f.Circle(Polar(rr, (t == 41 || t == 57) ? 30 : 45), rr);
            break;
        }
        case 43:
        case 44:
        case 47: {
            const double d = P("Zs-d");
            const PlanePoint c = Polar(d / 2, 60);
            AddMho(f, d, 60);
            PlanePoint a, b;
            for (double x : {P("Zs-1"), P("Zs-2")})
                if (LineCircle({0, x}, 0, c, d / 2, a, b)) f.Line(a, b);
            if (t == 43) {
                // Parallels to 60° at perpendicular distance 4 on the upper left and Zs-rf on
                // the lower right: X = R tan 60° ± dist / cos 60°.
                for (double off : {4 / Cos(60), -P("Zs-rf") / Cos(60)})
                    if (LineCircle({0, off}, 60, c, d / 2, a, b)) f.Line(a, b);
            }
            break;
        }
        case 45:
        case 48: {
            const double dg = P("DG");
            // The fourth node, 80 or 70, and the ys tables differ between the two types; DG scales
            // every node height.
            const double xs[6] = {20, 30, 50, t == 45 ? 80.0 : 70.0, 90, 110};
            const double ys45[6] = {1.6 * dg, 1.12 * dg, 0.8572 * dg, 0.838 * dg, 0.86 * dg, dg};
            const double ys48[6] = {1.5 * dg, dg, 0.815 * dg, 0.84 * dg, 0.89 * dg, dg};
            Lagrange(f, xs, t == 45 ? ys45 : ys48, opt.type45Factor);
            break;
        }
        case 49: {
            const double d = P("44SDB");
            AddMho(f, d, 60);
            f.Circle(Polar(d / 2 - 0.75, 60), d / 2 + 0.75);
            f.Circle(Polar(d / 2, 60), (d + P("44OMB")) / 2);
            // The horizontal reach lines reach 1.5 past each side of the 44SDB circle, whose
            // centre lies at R = (d/2) cos 60.
            const double z0 = (d / 2) * Cos(60) - d / 2 - 1.5, z1 = (d / 2) * Cos(60) + d / 2 + 1.5;
            for (double x : {P("44SX1B"), P("44SX2B")}) f.Line({z0, x}, {z1, x});
            const double pL = (d / 2) * Cos(75) - d / 2 - 1.5, pR = (d / 2) * Cos(75) + d / 2 + 1.5;
            Blinder49(f, ctx, P("44SRB"), pL, pR, opt.shortenType49);
            Blinder49(f, ctx, P("44OMRB"), pL, pR, opt.shortenType49);
            break;
        }
        case 50:
        case 51:
        case 56: f.Circle({0, 0}, v[0]); break;
        case 52: Line52(f, ctx, P("Io"), P("Theta"), opt.type52Extent); break;
        case 53: {
            const double io = P("Io");
            // A negative type53Scale means a third of the plot range.
            const double scale = opt.type53Scale < 0 ? ctx.range / 3 : opt.type53Scale;
            std::vector<PlanePoint> pts;
            // About 190 points with R = t * scale and X = Io / t². Example: t 0.1 gives X = 100
            // Io.
            for (double tt = 0.1; tt < 2.0; tt += 0.01) pts.push_back({tt * scale, io / (tt * tt)});
            f.Polyline(std::move(pts));
            break;
        }
        case 54:
        case 55: f.Circle({0.7, 0.7}, P("DeltaI")); break;
        default: break;
    }
    return f;
}

// Sets the plane distance the separate figure is scaled to. False means nothing is drawn, and NaN
// reaches fail the kTiny checks. Type 67 takes H itself, so k = H / H = 1 and its figure is in
// pixels.
bool SeparateReach(int t, const double* v, double H, double& reach) {
    switch (t) {
        case 2:
        case 7: reach = ParamByName(t, v, "ZR"); return reach >= kTiny;
        case 13: reach = ParamByName(t, v, "ZF"); return reach >= kTiny;
        case 16:
        case 17:
        case 20: reach = ParamByName(t, v, "Io"); return reach >= kTiny;
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 66:
            reach = v[0];
            if (reach == 0 || !std::isfinite(reach)) return false;
            // Types 60 and 62 divide by tan Theta2 in SeparateFigure.
            if (t == 60 || t == 62) return Tan(ParamByName(t, v, "Theta2")) != 0;
            return true;
        case 64:
        case 65: reach = v[0] + v[1]; return reach != 0 && std::isfinite(reach);
        case 67: reach = H; return H != 0;
        default: return false;
    }
}

PlaneFigure SeparateFigure(int t, const double* v, const PlotContext& ctx) {
    PlaneFigure f;
    auto P = [&](const char* name) { return ParamByName(t, v, name); };
    switch (t) {
        case 2:
        case 7: {  // S1
            const double zr = P("ZR"), zo = P("ZO"), t1 = P("Theta1"), t2 = P("Theta2");
            AddDiameterCircle(f, Polar(zo, t1), Polar(zr, t1));
            f.Line({0, 0}, Polar(zr, t1));
            f.Line({0, 0}, Polar(zr, t2));
            // Two angle arcs at different radii, both turned the way the sign of Theta1 gives.
            AngleArc(f, zr / 6, t1, t1 > 0);
            AngleArc(f, zr / 2.5, t2, t1 > 0);
            break;
        }
        case 13: {  // S2
            const double zf = P("ZF"), th = P("Theta1");
            AddMho(f, zf, th);
            f.Line({0, 0}, Polar(zf, th));
            AngleArc(f, zf / 4, th, th > 0);
            const double fac = th > 0 ? 3 : 2;
            f.Text(ctx.cx + Trunc(ctx.H / 4) + 2,
                   ctx.cy - Trunc((ctx.H / 4) * Sin(th) * fac / 5) - 6, "Theta1");
            break;
        }
        case 16:
        case 17:
        case 20: {  // S3
            // Type 17 fixes the angle at 0. A cross bar of length 1.8 Io stands at the tip, and
            // the angle arc is drawn only for a positive angle.
            const double io = P("Io"), th = t == 17 ? 0.0 : P("Theta1");
            const PlanePoint p = Polar(io, th);
            f.Line({0, 0}, p);
            f.Line(Add(p, Polar(-0.9 * io, th + 90)), Add(p, Polar(0.9 * io, th + 90)));
            if (th > 0) f.Arc({0, 0}, io / 3, 0, th);
            break;
        }
        case 59:
        case 61: {  // S4
            const double d = v[0], th = P("Theta");
            AddMho(f, d, th);
            // Same reach lines as type 8: from sm/4 left of the circle to sm/4 right of it.
            const double r0 = (Cos(th) - 1) * d / 2 - d / 4;
            const double x1 = t == 59 ? P("SX1") : P("GX1"), x2 = t == 59 ? P("SX2") : P("GX2");
            for (double x : {x1, x2}) f.Line({r0, x}, {r0 + 1.5 * d, x});
            f.transparent = true;
            break;
        }
        case 60:
        case 62: {  // S5
            const double d = v[0], t1 = P("Theta1"), t2 = P("Theta2");
            const double a = P("-R"), b = P("R");
            const char* n0 = t == 60 ? "SX0" : "GX0";
            const char* n1 = t == 60 ? "SX1" : "GX1";
            const char* n2 = t == 60 ? "SX2" : "GX2";
            // SX0 or GX0 is negated and so lies below the R axis. The side boundaries are lines at
            // Theta2 through (-(-R), 0) and (R, 0), joined through the three reach heights.
            const double x0 = -P(n0), x1 = P(n1), x2 = P(n2), tn = Tan(t2);
            AddMho(f, d, t1);
            auto left = [&](double x) { return PlanePoint{x / tn - a, x}; };
            auto right = [&](double x) { return PlanePoint{x / tn + b, x}; };
            for (double x : {x0, x1, x2}) f.Line(left(x), right(x));
            f.Polyline({left(x0), left(x1), left(x2)});
            f.Polyline({right(x0), right(x1), right(x2)});
            f.transparent = true;
            break;
        }
        case 63:
        case 66:  // S6
            AddMho(f, v[0], P("Theta"));
            f.transparent = true;
            break;
        case 64:
        case 65: {  // S7: first and second value by position
            const double a = v[0], b = v[1], th = P("Theta");
            AddDiameterCircle(f, Polar(a, th + 180), Polar(b, th));
            f.transparent = true;
            break;
        }
        case 67: {  // S8, in pixels: ctx.k is 1 here
            const double dr = P("DeltaR"), th = P("Theta");
            // Example: DeltaR 5 puts the blinder at H/2; 10 or more puts it at H. Its half length
            // is 0.75 H.
            const double L = dr >= 10 ? ctx.H : ctx.H * dr / 10;
            // The pixel point (cx + L cos Θ, cy + L sin Θ) is the plane direction -Θ.
            AddBlinder(f, L, -th, 0.75 * ctx.H);
            f.transparent = true;
            break;
        }
        default: break;
    }
    return f;
}

// Used slots fill from the front, and the first negative type ends the count.
int UsedSlotCount(const RelayElementRecord* slots) {
    int n = 0;
    while (n < kRelaysPerRegistration && slots[n].type >= 0) ++n;
    return n;
}

// Walks backwards from slot, wrapping to the last used slot, and returns the nearest slot whose
// type is listed. Example: 5 used, slot 1 visits 0, 4, 3, 2 and stops back at 1 with -1. The guard
// bounds the walk when slot lies beyond the used slots.
int FindPrecedingRelayOfTypes(const RelayElementRecord* slots, int slot,
                              std::span<const int> types) {
    const int n = UsedSlotCount(slots);
    if (n == 0 || slot < 0 || slot >= kRelaysPerRegistration) return -1;
    int s = slot;
    for (int guard = 0; guard < kRelaysPerRegistration; ++guard) {
        s = s - 1;
        if (s < 0) s = n - 1;
        if (s == slot) return -1;
        const int t = slots[s].type;
        if (std::find(types.begin(), types.end(), t) != types.end()) return s;
    }
    return -1;
}

int FindPrecedingRelayOfType(const RelayElementRecord* slots, int slot, int type) {
    const int one[1] = {type};
    return FindPrecedingRelayOfTypes(slots, slot, one);
}

// Fills out with all ten stored values, read through LoadF64.
void SlotValues(const RelayElementRecord& rec, double out[kRelayParamCount]) {
    for (int i = 0; i < kRelayParamCount; ++i) out[i] = LoadF64(&rec.value[i]);
}

// Each relation is looked up on its own, so a slot can have a mho and not a Theta1 source. v is
// reused for each found slot.
RelatedRelays ResolveRelated(const RelayElementRecord* slots, int slot) {
    RelatedRelays rel;
    double v[kRelayParamCount];
    static constexpr int kMho[] = {3, 8};
    static constexpr int kTheta[] = {1, 3, 4, 6, 8};
    const int m = FindPrecedingRelayOfTypes(slots, slot, kMho);
    if (m >= 0) {
        SlotValues(slots[m], v);
        rel.hasMho = true;
        rel.mhoD = ParamByName(slots[m].type, v, "SM");
        rel.mhoTheta = ParamByName(slots[m].type, v, "Theta1");
    }
    const int th = FindPrecedingRelayOfTypes(slots, slot, kTheta);
    if (th >= 0) {
        SlotValues(slots[th], v);
        rel.hasTheta = true;
        rel.theta = ParamByName(slots[th].type, v, "Theta1");
    }
    rel.hasType11 = FindPrecedingRelayOfType(slots, slot, 11) >= 0;
    const int s14 = FindPrecedingRelayOfType(slots, slot, 14);
    if (s14 >= 0) {
        SlotValues(slots[s14], v);
        rel.hasType14 = true;
        // The type 14 names are used because s14 is known to hold type 14.
        rel.r1 = ParamByName(14, v, "R1");
        rel.r2 = ParamByName(14, v, "R2");
    }
    return rel;
}

// With selected among the used slots, the others come first, backwards from selected - 1 with
// wrap-around, and selected comes last so it is drawn on top. Example: 4 used, selected 1 gives 0,
// 3, 2, 1. Otherwise all used slots are visited from last to first and selected, if it is a slot
// index, is appended.
std::vector<int> VisitOrder(int usedCount, int selected) {
    std::vector<int> order;
    const int n = std::clamp(usedCount, 0, kRelaysPerRegistration);
    if (selected >= 0 && selected < n) {
        for (int i = 1; i < n; ++i) order.push_back((selected - i + n) % n);
    } else {
        for (int s = n - 1; s >= 0; --s) order.push_back(s);
    }
    if (selected >= 0 && selected < kRelaysPerRegistration) order.push_back(selected);
    return order;
}

// Full axes through the centre and 4-pixel ticks at ±H, which mark plane ±range.
void DrawAxes(const PlotContext& ctx, pic::Picture& out, const PreviewLook& look) {
    out.SetPen(look.pen);
    const int h = Trunc(ctx.H);
    auto line = [&](int x1, int y1, int x2, int y2) { out.Line(x1, y1, x2, y2); };
    line(ctx.rect.left, ctx.cy, ctx.rect.right, ctx.cy);
    line(ctx.cx, ctx.rect.top, ctx.cx, ctx.rect.bottom);
    line(ctx.cx + h, ctx.cy - 2, ctx.cx + h, ctx.cy + 2);
    line(ctx.cx - h, ctx.cy - 2, ctx.cx - h, ctx.cy + 2);
    line(ctx.cx - 2, ctx.cy - h, ctx.cx + 2, ctx.cy - h);
    line(ctx.cx - 2, ctx.cy + h, ctx.cx + 2, ctx.cy + h);
}

void DrawRegistration(const Rect& rect, const RelayElementRecord* slots, int selected,
                      pic::Picture& out, const PreviewLook& look) {
    const int n = UsedSlotCount(slots);
    const std::vector<int> order = VisitOrder(n, selected);
    double range = 0;
    double v[kRelayParamCount];
    for (int s : order) {
        SlotValues(slots[s], v);
        const double c = PlotContribution(slots[s].type, v);
        // NaN contributions from missing names are skipped. The range is at least 1, so k stays
        // finite.
        if (std::isfinite(c)) range = std::max(range, c);
    }
    if (range < 1.0) range = 1.0;
    const PlotContext ctx = MakePlotContext(rect, range);
    DrawAxes(ctx, out, look);
    const PixelTransform tr = TransformOf(ctx);
    for (int s : order) {
        const int t = slots[s].type;
        if (!HasCommonFigure(t)) continue;
        SlotValues(slots[s], v);
        // Only these types need values of preceding slots.
        const RelatedRelays rel =
            (t == 11 || t == 14 || t == 15) ? ResolveRelated(slots, s) : RelatedRelays{};
        const PlaneFigure fig = CommonFigure(t, v, rel, ctx);
        // A figure AppendFigure refuses is left out, and the other slots are still drawn.
        AppendFigure(fig, tr, CreateRelayPen(slots[s].color), look, out);
    }
}

pic::Picture DrawRelayCharacteristic(const Rect& rect, int reg, int selected,
                                     const RelayElementRecord (*relays)[kRelaysPerRegistration],
                                     const PreviewLook& look) {
    // Invalid arguments or a selected slot without a catalogue type give an empty picture.
    pic::Picture out(pic::Space::Pixels);
    if (!relays || reg < 0 || reg >= kRelayRegistrations || selected < 0 ||
        selected >= kRelaysPerRegistration)
        return out;
    const RelayElementRecord* slots = relays[reg];
    const int t = slots[selected].type;
    if (t < 0 || t >= kRelayTypeCount) return out;
    // Lines, blinders and large circles run past the plot range: everything is clipped to the
    // frame, so nothing reaches the page's other controls.
    out.Clip(rect.left, rect.top, rect.right, rect.bottom);
    if (!IsSeparateType(t)) {
        DrawRegistration(rect, slots, selected, out, look);
        out.NoClip();
        return out;
    }
    double v[kRelayParamCount];
    SlotValues(slots[selected], v);
    // H depends only on the rectangle, so any range gives the H that type 67 needs as its reach.
    const PlotContext probe = MakePlotContext(rect, 1.0);
    double reach = 0;
    // A new empty picture, so not even the axes or the clip are kept when the reach is unusable.
    if (!SeparateReach(t, v, probe.H, reach)) return pic::Picture(pic::Space::Pixels);
    const PlotContext ctx = MakePlotContext(rect, reach);
    DrawAxes(ctx, out, look);
    // Only the selected slot's figure is drawn, at its own scale.
    AppendFigure(SeparateFigure(t, v, ctx), TransformOf(ctx), CreateRelayPen(slots[selected].color),
                 look, out);
    out.NoClip();
    return out;
}

}  // namespace elemconf
