// Relay characteristic figures against values worked out by hand, the registration drawing
// (dispatch, visit order, related relays) and a sweep over every type.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "ElemConf/core/RelayGeometry.h"

using namespace elemconf;

namespace {

const Rect kRect{0, 0, 300, 200};  // centre (150, 100), H = 75

using Prims = std::vector<pic::Primitive>;
using pic::Kind;

// The pen of relay colour index c, as the figures carry it.
pic::Pen RelayPenOf(int c) { return CreateRelayPen(c); }
const PreviewLook kLook;

pic::Point At(Pixel p) { return {double(p.x), double(p.y)}; }

// The pixel box of an ellipse or arc primitive.
struct Box {
    double left, top, right, bottom;
};
Box BoxOf(const pic::Primitive& p) {
    EXPECT_EQ(p.pts.size(), 2u);
    if (p.pts.size() < 2) return {};
    return {std::min(p.pts[0].x, p.pts[1].x), std::min(p.pts[0].y, p.pts[1].y),
            std::max(p.pts[0].x, p.pts[1].x), std::max(p.pts[0].y, p.pts[1].y)};
}

struct Registrations {
    RelayElementRecord r[kRelayRegistrations][kRelaysPerRegistration];
    Registrations() {
        for (auto& reg : r)
            for (auto& s : reg) ClearRelaySlot(s);
    }
    // Slot s of registration 0 gets type t with its defaults and colour c.
    RelayElementRecord& Put(int s, int t, int c = 1) {
        MakeNewRelay(BuiltInCatalogue(), t, r[0][s]);
        r[0][s].color = static_cast<uint8_t>(c);
        return r[0][s];
    }
    void Set(int s, int pos, double v) { StoreF64(&r[0][s].value[pos], v); }
    // The primitives between the clip to the frame and its end.
    Prims Draw(int selected, const Rect& frame = kRect) const {
        const pic::Picture p = DrawRelayCharacteristic(frame, 0, selected, r);
        EXPECT_EQ(p.space(), pic::Space::Pixels);
        return Clipped(p.items(), frame);
    }
    static Prims Clipped(const Prims& d, const Rect& frame) {
        if (d.empty()) return d;
        EXPECT_GE(d.size(), 2u);
        if (d.size() < 2) return {};
        EXPECT_EQ(d.front().kind, Kind::Clip);
        EXPECT_EQ(d.front().pts.at(0), (pic::Point{double(frame.left), double(frame.top)}));
        EXPECT_EQ(d.front().pts.at(1), (pic::Point{double(frame.right), double(frame.bottom)}));
        EXPECT_EQ(d.back().kind, Kind::NoClip);
        const Prims inner(d.begin() + 1, d.end() - 1);
        for (const pic::Primitive& p : inner)
            EXPECT_TRUE(p.kind != Kind::Clip && p.kind != Kind::NoClip);
        return inner;
    }
};

std::vector<double> Defaults(int t) {
    std::vector<double> v(kRelayParamCount);
    for (int i = 0; i < kRelayParamCount; ++i) v[i] = FindRelayType(t)->params[i].defaultValue;
    return v;
}

// The primitives after the six axis lines.
Prims Figures(const Prims& d) {
    EXPECT_GE(d.size(), 6u);
    return Prims(d.begin() + std::min<size_t>(6, d.size()), d.end());
}

void ExpectLine(const pic::Primitive& p, Pixel a, Pixel b) {
    ASSERT_EQ(p.kind, Kind::Line);
    ASSERT_EQ(p.pts.size(), 2u);
    EXPECT_EQ(p.pts[0], At(a));
    EXPECT_EQ(p.pts[1], At(b));
}

void ExpectNear(PlanePoint p, double r, double x) {
    EXPECT_NEAR(p.r, r, 1e-4);
    EXPECT_NEAR(p.x, x, 1e-4);
}

}  // namespace

TEST(Context, CentreScaleAndPixels) {
    const PlotContext c = MakePlotContext({0, 0, 301, 201}, 30);
    EXPECT_EQ(c.cx, 150);
    EXPECT_EQ(c.cy, 100);
    EXPECT_DOUBLE_EQ(c.H, 75.375);
    Pixel px;
    ASSERT_TRUE(ToPixel(TransformOf(MakePlotContext(kRect, 30)), {13.9952, -3.75}, px));
    EXPECT_EQ(px, (Pixel{184, 109}));  // each scaled length truncated toward zero
    ASSERT_TRUE(ToPixel(TransformOf(MakePlotContext(kRect, 30)), {-0.39, 0.39}, px));
    EXPECT_EQ(px, (Pixel{150, 100}));
    // Non-finite values are refused, huge ones held at 16 rectangles from the centre.
    EXPECT_FALSE(ToPixel(TransformOf(MakePlotContext(kRect, 30)), {NAN, 0}, px));
    EXPECT_FALSE(ToPixel(TransformOf(MakePlotContext(kRect, 30)), {0, INFINITY}, px));
    ASSERT_TRUE(ToPixel(TransformOf(MakePlotContext(kRect, 30)), {1e300, -1e300}, px));
    EXPECT_EQ(px, (Pixel{150 + 4800, 100 + 4800}));
}

TEST(Axes, LinesAndTicks) {
    pic::Picture pic;
    DrawAxes(MakePlotContext(kRect, 5), pic);
    const Prims& d = pic.items();
    ASSERT_EQ(d.size(), 6u);
    ExpectLine(d[0], {0, 100}, {300, 100});
    ExpectLine(d[1], {150, 0}, {150, 200});
    ExpectLine(d[2], {225, 98}, {225, 102});
    ExpectLine(d[3], {75, 98}, {75, 102});
    ExpectLine(d[4], {148, 25}, {152, 25});
    ExpectLine(d[5], {148, 175}, {152, 175});
    for (const pic::Primitive& p : d) EXPECT_EQ(p.pen, kLook.pen);
    // The caller's pen, when it gives one.
    PreviewLook look;
    look.pen = pic::Pen{pic::Rgb(10, 20, 30), 2, pic::PenStyle::Dot};
    pic::Picture styled;
    DrawAxes(MakePlotContext(kRect, 5), styled, look);
    for (const pic::Primitive& p : styled.items()) EXPECT_EQ(p.pen, look.pen);
}

TEST(Figures, PixelPicturesKeepTheLook) {
    // A hand-made figure: every kind converted once, in the caller's pen and look.
    PlaneFigure fig;
    fig.Line({0, 0}, {10, 10});
    fig.Polyline({{0, 0}, {10, 0}, {10, -10}});
    fig.Polygon({{0, 0}, {-10, 0}, {-10, 10}});
    fig.Circle({0, 0}, 10);
    fig.Arc({0, 0}, 10, 90, 90);  // start and end coincide: span 0
    fig.Arc({0, 0}, 10, -90, 90);
    fig.Text(7, 9, "Label");
    PreviewLook look;
    look.font = pic::Font{"Courier New", 12};
    look.textColour = pic::Rgb(1, 2, 3);
    look.opaqueText = true;
    look.background = pic::Rgb(4, 5, 6);
    const PixelTransform t = TransformOf(MakePlotContext(kRect, 30));  // k = 2.5
    const pic::Pen pen = CreateRelayPen(5);
    EXPECT_EQ(pen.colour, pic::Rgb(191, 0, 191));
    EXPECT_EQ(CreateRelayPen(7).colour, pic::kWhite);
    pic::Picture out;
    ASSERT_TRUE(AppendFigure(fig, t, pen, look, out));
    const Prims& d = out.items();
    ASSERT_EQ(d.size(), 7u);
    const Kind kinds[] = {Kind::Line, Kind::Polyline, Kind::Polygon, Kind::Ellipse,
                          Kind::Arc,  Kind::Arc,      Kind::Text};
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].kind, kinds[i]) << i;
        EXPECT_FALSE(d[i].fill.on) << i;
        if (i < 6) {
            EXPECT_EQ(d[i].pen, pen) << i;
        }
    }
    EXPECT_EQ(d[1].pts, (std::vector<pic::Point>{{150, 100}, {175, 100}, {175, 125}}));
    EXPECT_EQ(d[2].pts, (std::vector<pic::Point>{{150, 100}, {125, 100}, {125, 75}}));
    EXPECT_EQ(d[3].pts, (std::vector<pic::Point>{{125, 75}, {175, 125}}));
    EXPECT_EQ(d[4].spanDeg, 0);
    EXPECT_EQ(d[5].startDeg, 270);
    EXPECT_EQ(d[5].spanDeg, 180);
    EXPECT_EQ(d[6].pts[0], (pic::Point{7, 9}));  // texts are placed in pixels
    EXPECT_EQ(d[6].font, look.font);
    EXPECT_EQ(d[6].pen.colour, look.textColour);
    EXPECT_TRUE(d[6].opaque);
    EXPECT_EQ(d[6].background, look.background);
    // A transparent figure's labels have no cell; a non-finite figure adds nothing at all.
    fig.transparent = true;
    out = pic::Picture();
    ASSERT_TRUE(AppendFigure(fig, t, pen, look, out));
    EXPECT_FALSE(out.items().back().opaque);
    fig.Line({0, 0}, {NAN, 1});
    const pic::Pen own{pic::Rgb(9, 9, 9), 3, pic::PenStyle::Dash};
    out.SetPen(own);
    EXPECT_FALSE(AppendFigure(fig, t, pen, look, out));
    EXPECT_EQ(out.size(), 7u);
    EXPECT_EQ(out.pen(), own);  // the caller's builder state is its own again
}

TEST(Figures, SteppedQuadrilateralOfType0) {
    Registrations regs;
    regs.Put(0, 0, 2);
    const Prims f = Figures(regs.Draw(0));  // plot range 30, k = 2.5
    ASSERT_EQ(f.size(), 6u);
    ExpectLine(f[0], {113, 75}, {194, 75});   // X1 up to R = 17.6795
    ExpectLine(f[1], {113, 50}, {200, 50});   // X2 up to R = 20.359
    ExpectLine(f[2], {113, 25}, {207, 25});   // top, right end R = 23.0385
    ExpectLine(f[3], {184, 109}, {207, 25});  // right edge from P1
    ExpectLine(f[4], {184, 109}, {113, 90});  // bottom edge to L = (-15, 4.0192)
    ExpectLine(f[5], {113, 90}, {113, 25});   // left edge
    for (const pic::Primitive& p : f) EXPECT_EQ(p.pen, RelayPenOf(2));
    EXPECT_EQ(RelayPenOf(2), (pic::Pen{0x00BF00, 1, pic::PenStyle::Solid}));
}

TEST(Figures, DoubleQuadrilateralOfType23) {
    const std::vector<double> v = Defaults(23);
    const PlaneFigure f = CommonFigure(23, v.data(), {}, MakePlotContext(kRect, 9));
    ASSERT_EQ(f.prims.size(), 4u);
    ASSERT_EQ(f.prims[0].kind, PrimKind::Polygon);
    const auto& o = f.prims[0].pts;
    ASSERT_EQ(o.size(), 4u);
    ExpectNear(o[0], -5, 9);
    ExpectNear(o[1], 7.41154, 9);
    ExpectNear(o[2], 3.63397, -5.09808);
    ExpectNear(o[3], -5, -0.11325);
    const auto& i = f.prims[1].pts;
    ASSERT_EQ(i.size(), 4u);
    ExpectNear(i[0], -2, 6);
    ExpectNear(i[1], 3.60770, 6);
    ExpectNear(i[2], 1.73205, -1);
    ExpectNear(i[3], -2, 1.15470);
    // Zone lines Zs-2 then Zs-1, out to the outer right edge.
    ExpectNear(f.prims[2].pts[0], -5, 4);
    ExpectNear(f.prims[2].pts[1], 6.07180, 4);
    ExpectNear(f.prims[3].pts[1], 5.53590, 2);
}

TEST(Figures, MhoCircleArcAndLabelOfType3) {
    Registrations regs;
    regs.Put(0, 3, 4);  // SM 30, Theta1 75: plot range 30, k = 2.5
    const Prims f = Figures(regs.Draw(0));
    ASSERT_EQ(f.size(), 4u);
    // Centre 15∠75° = (3.8823, 14.4889), radius 15.
    ASSERT_EQ(f[0].kind, Kind::Ellipse);
    EXPECT_EQ(BoxOf(f[0]).left, 123);
    EXPECT_EQ(BoxOf(f[0]).right, 197);
    EXPECT_EQ(BoxOf(f[0]).top, 27);
    EXPECT_EQ(BoxOf(f[0]).bottom, 101);
    EXPECT_FALSE(f[0].fill.on);
    EXPECT_EQ(f[0].pen, RelayPenOf(4));
    ExpectLine(f[1], {150, 100}, {169, 28});
    // Angle arc of radius SM / 4 from the R axis counterclockwise to 75°.
    ASSERT_EQ(f[2].kind, Kind::Arc);
    EXPECT_EQ(BoxOf(f[2]).left, 132);
    EXPECT_EQ(BoxOf(f[2]).right, 168);
    EXPECT_EQ(BoxOf(f[2]).top, 82);
    EXPECT_EQ(BoxOf(f[2]).bottom, 118);
    EXPECT_NEAR(f[2].startDeg, 0, 1e-9);
    EXPECT_NEAR(f[2].spanDeg, 75, 1e-6);
    // Its radial end points, through the same pixel conversion.
    const PlotContext ctx = MakePlotContext(kRect, 30);
    double v[kRelayParamCount];
    SlotValues(regs.r[0][0], v);
    const PlanePrim arc = CommonFigure(3, v, {}, ctx).prims[2];
    Pixel end;
    ASSERT_TRUE(ToPixel(TransformOf(ctx), Polar(arc.radius, arc.startDeg), end));
    EXPECT_EQ(end, (Pixel{168, 100}));
    ASSERT_TRUE(ToPixel(TransformOf(ctx), Polar(arc.radius, arc.endDeg), end));
    EXPECT_EQ(end, (Pixel{154, 82}));
    ASSERT_EQ(f[3].kind, Kind::Text);
    EXPECT_EQ(f[3].text, "Theta1");
    EXPECT_EQ(f[3].pts[0], At({166, 82}));
    // The label in the look's font and text colours, without a cell.
    EXPECT_EQ(f[3].pen.colour, kLook.textColour);
    EXPECT_EQ(f[3].font, kLook.font);
    EXPECT_FALSE(f[3].opaque);
}

TEST(Figures, ArcsRunCounterclockwise) {
    // Type 30: from the upper intersection round the origin's side to the lower one.
    std::vector<double> v = Defaults(30);  // Zs 20, Zs-sir 4
    PlaneFigure f = CommonFigure(30, v.data(), {}, MakePlotContext(kRect, 20));
    ASSERT_EQ(f.prims.size(), 2u);
    ASSERT_EQ(f.prims[0].kind, PrimKind::Arc);
    EXPECT_NEAR(f.prims[0].startDeg, 51.4218, 1e-3);
    EXPECT_NEAR(f.prims[0].endDeg, -81.4218, 1e-3);  // = 278.58°, span 227.16°
    // A chord that misses its circle leaves the whole circle.
    v[1] = 15;
    f = CommonFigure(30, v.data(), {}, MakePlotContext(kRect, 20));
    ASSERT_EQ(f.prims.size(), 1u);
    EXPECT_EQ(f.prims[0].kind, PrimKind::Circle);

    // Type 31: from the lower intersection to the upper one, over the origin's side.
    v = Defaults(31);  // Zs-f 20, Zs-b 2, Zs-sol 4: centre 9∠255°, radius 11
    f = CommonFigure(31, v.data(), {}, MakePlotContext(kRect, 20));
    ASSERT_EQ(f.prims.size(), 2u);
    pic::Picture pd;
    ASSERT_TRUE(AppendFigure(f, TransformOf(MakePlotContext(kRect, 20)), RelayPenOf(1), kLook, pd));
    const Prims& d = pd.items();
    ASSERT_EQ(d[0].kind, Kind::Arc);
    EXPECT_NEAR(d[0].startDeg, 234.44, 0.01);
    EXPECT_NEAR(d[0].spanDeg, 221.12, 0.01);

    // Types 21, 22, 26, 27: the capsule's two half circles.
    v = Defaults(21);
    pd = pic::Picture();
    ASSERT_TRUE(AppendFigure(CommonFigure(21, v.data(), {}, MakePlotContext(kRect, 160)),
                             TransformOf(MakePlotContext(kRect, 160)), RelayPenOf(1), kLook, pd));
    ASSERT_EQ(d.size(), 4u);
    EXPECT_NEAR(d[0].startDeg, 345, 1e-9);
    EXPECT_NEAR(d[0].spanDeg, 180, 1e-9);
    EXPECT_NEAR(d[1].startDeg, 165, 1e-9);
    EXPECT_NEAR(d[1].spanDeg, 180, 1e-9);

    // Type 12 with θ ≤ 0 turns its angle arc round.
    v = Defaults(12);
    v[1] = -30;
    f = CommonFigure(12, v.data(), {}, MakePlotContext(kRect, 18));
    EXPECT_NEAR(f.prims[2].startDeg, 150, 1e-9);
    EXPECT_NEAR(f.prims[2].endDeg, 180, 1e-9);
}

TEST(Figures, PolygonsOfTypes25And40) {
    std::vector<double> v = Defaults(25);  // Zs-3 12, RR,RL 4
    PlaneFigure f = CommonFigure(25, v.data(), {}, MakePlotContext(kRect, 12));
    ASSERT_EQ(f.prims.size(), 3u);
    const auto& p = f.prims[0].pts;
    ExpectNear(p[0], -4, 12);
    ExpectNear(p[1], 4 + 12 * std::tan(DegToRad(15)), 12);
    // 75° line through (4, 0) meets X = -R tan 30°: R = 4 tan 75 / (tan 75 + tan 30).
    const double t75 = std::tan(DegToRad(75)), t30 = std::tan(DegToRad(30));
    ExpectNear(p[2], 4 * t75 / (t75 + t30), -4 * t75 / (t75 + t30) * t30);
    ExpectNear(p[3], -4, 4 * t30);

    v = Defaults(40);  // Xf 6, Xb 1, R1 4, R2 2, R3 2, R4 4
    f = CommonFigure(40, v.data(), {}, MakePlotContext(kRect, 6));
    ASSERT_EQ(f.prims.size(), 3u);
    ExpectNear(f.prims[0].pts[0], 6 / t75 - 4, 6);
    ExpectNear(f.prims[0].pts[2], 4 - 1 / t75, -1);
    ExpectNear(f.prims[1].pts[0], 2 + 6 / t75, 6);
    ExpectNear(f.prims[2].pts[1], -2 - 1 / t75, -1);
}

TEST(Figures, CirclesByType) {
    struct Case {
        int type;
        double cr, cx, radius;  // centre and radius in plane units, from the defaults
    };
    const double s75 = std::sin(DegToRad(75)), c75 = std::cos(DegToRad(75));
    const double r41 = 6 / (2 * std::cos(DegToRad(30)));
    const Case cases[] = {
        {35, 10 * c75, 10 * s75, 10},        // M(20, 75°)
        {36, -9.5 * c75, -9.5 * s75, 10.5},  // C(20∠255°, 1∠75°)
        {32, 10 * c75, 10 * s75, 30},        // centre 10∠75°, radius V
        {37, 10 * c75, 10 * s75, 20},
        {41, r41 * std::cos(DegToRad(30)), r41 * std::sin(DegToRad(30)), r41},
        {42, r41 * std::cos(DegToRad(45)), r41 * std::sin(DegToRad(45)), r41},
        {50, 0, 0, 1},
        {54, 0.7, 0.7, 0.7},
    };
    for (const Case& c : cases) {
        const std::vector<double> v = Defaults(c.type);
        const PlaneFigure f = CommonFigure(c.type, v.data(), {}, MakePlotContext(kRect, 30));
        ASSERT_EQ(f.prims.size(), 1u) << c.type;
        ASSERT_EQ(f.prims[0].kind, PrimKind::Circle);
        ExpectNear(f.prims[0].centre, c.cr, c.cx);
        EXPECT_NEAR(f.prims[0].radius, c.radius, 1e-9) << c.type;
    }
    // Types 41 and 42: through the origin, with a chord of length Zs in direction 60° / 75°.
    for (auto [t, dir] : {std::pair{41, 60.0}, {42, 75.0}}) {
        const std::vector<double> v = Defaults(t);
        const PlanePrim c = CommonFigure(t, v.data(), {}, MakePlotContext(kRect, 30)).prims[0];
        const PlanePoint q = Polar(6, dir);
        EXPECT_NEAR(std::hypot(c.centre.r, c.centre.x), c.radius, 1e-9);
        EXPECT_NEAR(std::hypot(q.r - c.centre.r, q.x - c.centre.x), c.radius, 1e-9) << t;
    }
}

TEST(Figures, ChordsEndOnTheirCircle) {
    for (double rf : {1.0, 4.0, 4.9}) {
        std::vector<double> v = Defaults(43);  // Zs-d 10
        v[3] = rf;
        const PlaneFigure f = CommonFigure(43, v.data(), {}, MakePlotContext(kRect, 10));
        ASSERT_EQ(f.prims.size(), 5u) << rf;
        const PlanePoint c = Polar(5, 60);
        for (size_t i = 1; i < f.prims.size(); ++i)
            for (const PlanePoint& p : f.prims[i].pts)
                EXPECT_NEAR(std::hypot(p.r - c.r, p.x - c.x), 5, 1e-9) << rf << " " << i;
        // The right-hand chord lies on X = R tan 60° - Zs-rf / cos 60°.
        for (const PlanePoint& p : f.prims[4].pts)
            EXPECT_NEAR(p.x, p.r * std::tan(DegToRad(60)) - rf / std::cos(DegToRad(60)), 1e-9);
    }
    // A chord line that misses the circle is left out.
    std::vector<double> v = Defaults(43);
    v[3] = 7.5;  // farther from the 60° diameter than the radius 5
    EXPECT_EQ(CommonFigure(43, v.data(), {}, MakePlotContext(kRect, 10)).prims.size(), 4u);
    v = Defaults(44);
    v[0] = 20;  // X = 20 is above M(6, 60°)
    EXPECT_EQ(CommonFigure(44, v.data(), {}, MakePlotContext(kRect, 6)).prims.size(), 2u);
}

TEST(Figures, TabulatedCurves) {
    std::vector<double> v = Defaults(45);  // DG 0.1
    PlaneFigure f = CommonFigure(45, v.data(), {}, MakePlotContext(kRect, 110));
    ASSERT_EQ(f.prims.size(), 1u);
    const auto& p = f.prims[0].pts;
    ASSERT_EQ(p.size(), 94u);
    ExpectNear(p[0], 16, 9.59590);
    EXPECT_NEAR(p[4].x, 8.0, 1e-9);
    EXPECT_NEAR(p[44].x, 4.20310, 1e-4);
    ExpectNear(p[93], 109, 4.95360);

    v = Defaults(53);  // Io 0.1: plot range 10
    f = CommonFigure(53, v.data(), {}, MakePlotContext(kRect, 10));
    const auto& q = f.prims[0].pts;
    ASSERT_EQ(q.size(), 190u);
    ExpectNear(q[0], 0.1 * 10 / 3, 10);
    EXPECT_NEAR(q.back().r, 1.99 * 10 / 3, 1e-9);
}

TEST(Figures, Type52AndType49SearchesEnd) {
    Registrations regs;
    regs.Put(0, 52);
    regs.Set(0, 1, 0);                // Θ = 0: the vertical line R = Io across the rectangle
    Prims f = Figures(regs.Draw(0));  // plot range 1 (Io 0.1 raised), k = 75
    ASSERT_EQ(f.size(), 1u);
    ExpectLine(f[0], {157, 0}, {157, 200});

    regs.Set(0, 1, 10);
    f = Figures(regs.Draw(0));
    ASSERT_EQ(f.size(), 1u);
    for (const pic::Point& p : f[0].pts) {
        EXPECT_GE(p.x, -1);
        EXPECT_LE(p.x, 301);
    }

    // Type 49 whose 44SRB blinder misses the rectangle at R = 0: that blinder is left out.
    regs.Put(0, 49);
    regs.Set(0, 2, 0.1);  // 44SDB
    regs.Set(0, 4, 20);   // 44SRB: X = -74.6 at R = 0, far below the rectangle
    f = Figures(regs.Draw(0));
    ASSERT_EQ(f.size(), 6u);  // three circles, two zone lines, the 44OMRB blinder
    for (const pic::Point& p : f[5].pts) {
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 200);
    }
}

TEST(Registration, VisitOrderAndPrecedingSearch) {
    EXPECT_EQ(VisitOrder(4, 1), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(VisitOrder(1, 0), (std::vector<int>{0}));
    EXPECT_EQ(VisitOrder(3, 2), (std::vector<int>{1, 0, 2}));
    Registrations regs;
    regs.Put(0, 11);
    regs.Put(1, 3);
    EXPECT_EQ(FindPrecedingRelayOfType(regs.r[0], 0, 3), 1);   // wraps to the last used slot
    EXPECT_EQ(FindPrecedingRelayOfType(regs.r[0], 1, 3), -1);  // never itself
    EXPECT_EQ(FindPrecedingRelayOfType(regs.r[0], 1, 11), 0);
    const int mho[] = {3, 8};
    EXPECT_EQ(FindPrecedingRelayOfTypes(regs.r[0], 0, mho), 1);
}

TEST(Registration, Type11FollowsItsMhoRelay) {
    Registrations regs;
    regs.Put(0, 11, 1);               // DeltaZ 3
    regs.Put(1, 3, 2);                // SM 30, Theta1 75
    Prims f = Figures(regs.Draw(1));  // 11 first, the selected 3 last
    ASSERT_EQ(f.size(), 5u);
    ASSERT_EQ(f[0].kind, Kind::Ellipse);
    EXPECT_EQ(f[0].pen, RelayPenOf(1));
    // Concentric with the mho circle (box 123..197, 27..101), larger by DeltaZ = 7.5 pixels.
    EXPECT_EQ(BoxOf(f[0]).left, 150 + static_cast<int>(2.5 * (3.8822857 - 18)));
    EXPECT_EQ(BoxOf(f[0]).right, 150 + static_cast<int>(2.5 * (3.8822857 + 18)));
    EXPECT_EQ(f[1].kind, Kind::Ellipse);
    EXPECT_EQ(f[1].pen, RelayPenOf(2));
    // Without the type 3 relay the type 11 figure goes.
    ClearRelaySlot(regs.r[0][1]);
    EXPECT_EQ(regs.Draw(0).size(), 6u);
}

TEST(Registration, Types14And15NeedTheirRelays) {
    Registrations regs;
    regs.Put(0, 3);  // θ 75
    regs.Put(1, 11);
    regs.Put(2, 14);  // R1 15, R2 15
    regs.Put(3, 15);  // DeltaR 5
    const PlotContext ctx = MakePlotContext(kRect, 30);
    double v[kRelayParamCount];
    SlotValues(regs.r[0][3], v);
    const PlaneFigure f = CommonFigure(15, v, ResolveRelated(regs.r[0], 3), ctx);
    ASSERT_EQ(f.prims.size(), 2u);
    const double cross = 15 + 5 / std::sin(DegToRad(75));
    ExpectNear(f.prims[0].pts[0], cross + -0.3 * 30 * std::cos(DegToRad(75)),
               -0.3 * 30 * std::sin(DegToRad(75)));
    ExpectNear(f.prims[1].pts[0], -20, 36);
    ExpectNear(f.prims[1].pts[1], -20, -9);
    // The locus variant: offset R1 + DeltaR and spans of R1 + R2.
    FigureOptions locus;
    locus.type15OffsetBySine = false;
    locus.spanInPlotRanges = false;
    locus.spanLow = -0.5;
    locus.spanHigh = 1.8;
    const PlaneFigure g = CommonFigure(15, v, ResolveRelated(regs.r[0], 3), ctx, locus);
    ExpectNear(g.prims[1].pts[0], -20, 54);
    // Without the type 14 relay, type 15 draws nothing.
    ClearRelaySlot(regs.r[0][2]);
    regs.r[0][2] = regs.r[0][3];
    ClearRelaySlot(regs.r[0][3]);
    SlotValues(regs.r[0][2], v);
    EXPECT_TRUE(CommonFigure(15, v, ResolveRelated(regs.r[0], 2), ctx).empty());
}

TEST(Registration, SeparateTypesDrawAlone) {
    Registrations regs;
    regs.Put(0, 0);
    regs.Put(1, 2);  // ZR 25, ZO 5, Theta1 75, Theta2 30
    Prims d = regs.Draw(0);
    EXPECT_EQ(d.size(), 12u);  // axes and the type 0 figure only
    d = regs.Draw(1);
    ASSERT_EQ(d.size(), 11u);  // axes, circle, two lines, two arcs
    // k = 75 / 25 = 3: the diameter circle from 5∠75° to 25∠75° has radius 10.
    EXPECT_EQ(d[6].kind, Kind::Ellipse);
    EXPECT_EQ(BoxOf(d[6]).left, 150 - 18);  // centre 15∠75° = (3.882, 14.489)
    EXPECT_EQ(BoxOf(d[6]).right, 150 + 41);
    EXPECT_EQ(BoxOf(d[6]).top, 100 - 73);
    EXPECT_EQ(BoxOf(d[6]).bottom, 100 - 13);
    ExpectLine(d[8], {150, 100}, {150 + 64, 100 - 37});  // 25∠30° = (21.65, 12.5)
    // A separate relay whose reach is unusable draws nothing at all.
    regs.Set(1, 0, 0);
    EXPECT_TRUE(regs.Draw(1).empty());
}

TEST(Registration, SeparateFigureDetails) {
    Registrations regs;
    regs.Put(0, 17);
    regs.Set(0, 1, 30);  // a stored angle value is ignored by type 17
    Prims f = Figures(regs.Draw(0));
    ASSERT_EQ(f.size(), 2u);
    ExpectLine(f[0], {150, 100}, {225, 100});
    // The perpendicular through (Io, 0); cos 90° with this π is not quite 0, so allow a pixel.
    ASSERT_EQ(f[1].pts.size(), 2u);
    EXPECT_NEAR(f[1].pts[0].x, 225, 1);
    EXPECT_EQ(f[1].pts[0].y, 100 + 67);
    EXPECT_NEAR(f[1].pts[1].x, 225, 1);
    EXPECT_EQ(f[1].pts[1].y, 100 - 67);

    // Type 67: DeltaR 20 puts the blinder at the tick distance H, DeltaR 5 at half of it.
    for (auto [dr, L] : {std::pair{20.0, 75.0}, {5.0, 37.5}, {0.0, 0.0}}) {
        regs.Put(0, 67);  // Theta 60
        regs.Set(0, 0, dr);
        f = Figures(regs.Draw(0));
        ASSERT_EQ(f.size(), 1u) << dr;
        EXPECT_EQ(f[0].kind, Kind::Line);
        double v[kRelayParamCount];
        SlotValues(regs.r[0][0], v);
        EXPECT_TRUE(SeparateFigure(67, v, MakePlotContext(kRect, 75)).transparent);
        const double mx = (f[0].pts[0].x + f[0].pts[1].x) / 2.0 - 150;
        const double my = (f[0].pts[0].y + f[0].pts[1].y) / 2.0 - 100;
        EXPECT_NEAR(mx, L * 0.5, 1.0) << dr;
        EXPECT_NEAR(my, L * std::sin(DegToRad(60)), 1.0) << dr;
        // Perpendicular to the direction Θ (downwards on the screen), 1.5 H long.
        const double ex = f[0].pts[1].x - f[0].pts[0].x, ey = f[0].pts[1].y - f[0].pts[0].y;
        EXPECT_NEAR(ex * 0.5 + ey * std::sin(DegToRad(60)), 0, 2.0) << dr;
        EXPECT_NEAR(std::hypot(ex, ey), 112.5, 2.0) << dr;
    }
}

TEST(Registration, FiguresStayInsideTheirFrame) {
    // The relay page's frame is taller than wide; the same frame turned is wider than tall.
    // Each type's figure reaches its plot range (its reach is the largest value it draws), so
    // the ticks and the whole figure lie inside the frame; whatever runs further is clipped.
    const Rect frames[] = {{10, 20, 330, 478}, {10, 20, 468, 340}};
    const int types[] = {3, 35, 36, 50, 54, 0, 23, 2, 13, 16, 59, 60, 63, 64};
    for (const Rect& fr : frames) {
        for (int t : types) {
            Registrations regs;
            regs.Put(0, t);
            const Prims d = regs.Draw(0, fr);
            ASSERT_GT(d.size(), 6u) << t;
            const auto inside = [&](const pic::Point& q) {
                return q.x >= fr.left && q.x < fr.right && q.y >= fr.top && q.y < fr.bottom;
            };
            for (size_t i = 2; i < 6; ++i)  // the four ticks
                for (const pic::Point& q : d[i].pts)
                    EXPECT_TRUE(inside(q)) << "type " << t << " tick " << i << " at " << q.x
                                           << "," << q.y << " frame " << fr.right - fr.left;
            for (size_t i = 6; i < d.size(); ++i)
                for (const pic::Point& q : d[i].pts)
                    EXPECT_TRUE(inside(q)) << "type " << t << " primitive " << i << " at " << q.x
                                           << "," << q.y << " frame " << fr.right - fr.left;
        }
    }
    // A blinder runs past the plot range: it is drawn, and the clip keeps it in the frame.
    Registrations regs;
    regs.Put(0, 21);
    const Prims d = regs.Draw(0, frames[0]);
    EXPECT_GT(d.size(), 6u);
}

TEST(Registration, PlotRangeAtLeastOne) {
    Registrations regs;
    regs.Put(0, 50);
    regs.Set(0, 0, 0.5);
    const Prims f = Figures(regs.Draw(0));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(BoxOf(f[0]).left, 150 - 37);
    EXPECT_EQ(BoxOf(f[0]).right, 150 + 37);
}

TEST(Registration, GuardsAgainstBadData) {
    Registrations regs;
    regs.Put(0, 0);
    regs.r[0][1].type = 99;  // a type byte outside the catalogue
    EXPECT_TRUE(regs.Draw(1).empty());
    EXPECT_EQ(regs.Draw(0).size(), 12u);
    EXPECT_TRUE(DrawRelayCharacteristic(kRect, 4, 0, regs.r).empty());
    EXPECT_TRUE(DrawRelayCharacteristic(kRect, -1, 0, regs.r).empty());
    EXPECT_TRUE(DrawRelayCharacteristic(kRect, 0, 8, regs.r).empty());
    EXPECT_TRUE(DrawRelayCharacteristic(kRect, 0, 2, regs.r).empty());  // empty slot
    // A non-finite value leaves out that relay's figure only.
    regs.Put(1, 3);
    regs.Set(1, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(regs.Draw(0).size(), 12u);
    // Type 15 with θ = 0 gives DeltaR / sin θ = inf: skipped, the rest drawn.
    Registrations r2;
    r2.Put(0, 3);
    r2.Set(0, 1, 0);
    r2.Put(1, 11);
    r2.Put(2, 14);
    r2.Put(3, 15);
    const Prims d = r2.Draw(0);
    int lines15 = 0;
    for (const pic::Primitive& p : d)
        if (p.kind == Kind::Line) ++lines15;
    EXPECT_EQ(lines15, 6 + 1 + 2);  // axes, the type 3 diameter, the two type 14 segments
}

TEST(Sweep, EveryTypeAtDefaultsAndLimitsGivesSaneFigures) {
    for (int t = 0; t < kRelayTypeCount; ++t) {
        const RelayType& type = *FindRelayType(t);
        for (int which = 0; which < 3; ++which) {
            Registrations regs;
            regs.Put(0, 8);
            regs.Put(1, 14);
            regs.Put(2, 11);
            regs.Put(3, t);
            for (int i = 0; i < UsedParameterCount(type); ++i) {
                const RelayParameter& p = type.params[i];
                if (which == 1) regs.Set(3, i, p.minimum);
                if (which == 2) regs.Set(3, i, p.maximum);
            }
            const Prims d = regs.Draw(3);
            EXPECT_FALSE(d.empty()) << t << " " << which;
            size_t figures = 0;
            for (const pic::Primitive& p : d) {
                if (p.pen != kLook.pen) ++figures;
                for (const pic::Point& px : p.pts) {
                    EXPECT_LT(std::abs(px.x), 20000) << t;
                    EXPECT_LT(std::abs(px.y), 20000) << t;
                }
                if (p.kind == Kind::Arc) {
                    EXPECT_TRUE(std::isfinite(p.spanDeg));
                    EXPECT_GE(p.spanDeg, 0);
                    EXPECT_LT(p.spanDeg, 360);
                }
            }
            if (t != 67) {
                EXPECT_GT(figures, 0u) << t << " " << which;
            }
        }
    }
}
