/*
 * Turns one registration's relay element records into plane figures for the locus window and
 * paints them. BuildRelayFigures copies the registration's slots from the host and uses the
 * settings' display plane to choose which element types take part. Each figure is built one of
 * three ways: by the settings library's common geometry, by RxFigure's R-X variants, or by
 * MeasuredFigure from phasors at the measured sample. AppendRelayFigures then maps every figure to
 * pixels with the Placement that PlaneScales derives from the same settings. It uses the library's
 * transform when both axes share one scale, and its own line-only mapping when they do not.
 */
#include "Plg_Locus/core/LocusFigures.h"

#include <algorithm>
#include <cmath>

namespace locus {

namespace {

using elemconf::AddBlinder;
using elemconf::AddDiameterCircle;
using elemconf::AddMho;
using elemconf::PlaneFigure;
using elemconf::PlanePoint;
using elemconf::Polar;

// Takes degrees, as every angle in this file does: Cos(60) is 0.5.
double Cos(double deg) { return std::cos(elemconf::DegToRad(deg)); }

// An empty list gives false.
bool In(int t, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), t) != list.end();
}

// Brings an angle into 0 to 360.
double Wrap(double deg) {
    while (deg < 0) deg += 360.0;
    while (deg >= 360.0) deg -= 360.0;
    // For example, -30 comes back as 330 and 725 as 5.
    return deg;
}

// Only the magnitude and angle outputs of ComposePhasors are kept; its last two outputs are thrown
// away. Callers here pass 1.0, -1.0 or the scaled factors of types 41, 42, 57 and 58.
Phasor Compose(const Phasor& a, const Phasor& b, double k) {
    Phasor out;
    double third = 0, fourth = 0;
    ComposePhasors(a.mag, b.mag, a.ang, b.ang, k, &out.mag, &out.ang, &third, &fourth);
    return out;
}

// The capsule of types 21, 22, 26, 27 with its far centre at c.
void Capsule(PlaneFigure& f, PlanePoint c, double vs) {
    // This arc is the outer half around c. The arc at the origin on the next line covers the
    // opposite half, so together the two make the rounded ends.
    f.Arc(c, vs, -15, 165);
    f.Arc({0, 0}, vs, 165, 345);
    // Each side runs from an end of the origin's arc to that same offset added to c, so it lies
    // parallel to the line from the origin to c. The sides meet the arcs' ends exactly when c lies
    // at 75°, as both callers place it.
    f.Line(Polar(vs, 165), {c.r + Polar(vs, 165).r, c.x + Polar(vs, 165).x});
    f.Line(Polar(vs, -15), {c.r + Polar(vs, -15).r, c.x + Polar(vs, -15).x});
}

// A circle through the origin with its centre at r∠deg (r may be negative).
bool OriginCircle(PlaneFigure& f, double zs, double cosine, double deg) {
    // A near-zero cosine would make zs / (2 cos) blow up, so it is refused, as is a non-finite
    // setting. Both callers ignore the false result, so such an element simply draws nothing.
    if (std::abs(cosine) < 1e-9 || !std::isfinite(zs)) return false;
    // For example, zs 10 and a cosine of 0.5 give r = 10, a circle of radius 10 about a centre 10
    // out at deg. The radius uses |r|, so the circle still meets the origin when r is negative.
    const double r = zs / (2 * cosine);
    f.Circle(Polar(r, deg), std::abs(r));
    return true;
}

// The phasors a measured-data figure takes, at the measured sample (zero without one).
struct Measured {
    // These are references into the caller's environment and inputs, so a Measured must not
    // outlive them.
    const LocusEnv& env;
    const LocusInputs& in;
    // The index of the measured sample; a negative value means there is none.
    int32_t m;
    Phasor Of(int slot, bool turn = true) const {
        // Without a sample every phasor is a default-constructed Phasor, which the header calls
        // zero. turn is passed straight to ChannelPhasor, and only types 54 and 55 pass false.
        if (m < 0) return {};
        return ChannelPhasor(env, in[kRef], in[slot], m, turn);
    }
};

// Each type selects channels by the phase setting, composes them, scales a setting by the result
// and draws a capsule or a circle. Types not handled here come back empty, and add() then drops
// them.
PlaneFigure MeasuredFigure(int t, const double* v, const LocusSettings& k, const Measured& md) {
    PlaneFigure f;
    auto P = [&](const char* name) { return elemconf::ParamByName(t, v, name); };
    const int phase = k.Kiseki_YouSou;
    // x is the channel offset from kIa or kVa. Setting 1 gives 1 and setting 2 gives 2; every
    // other value, 5 and 6 included, gives 0.
    const int x = phase == 1 ? 1 : phase == 2 ? 2 : 0;
    if (In(t, {22, 27})) {
        const Phasor s = Compose(md.Of(kIa + x), md.Of(kI0), 1.0);
        // For example, a composed magnitude of 2 with Zs 5 puts the far centre 10 units out at
        // 75°, and the capsule's radius is Vs.
        Capsule(f, Polar(s.mag * P("Zs"), 75), P("Vs"));
    } else if (In(t, {21, 26})) {
        // These types read settings 5 and 6 instead. Setting 5 pairs channels kIa+1 and kIa+2,
        // setting 6 pairs kIa+2 with kIa through the mod 3 wrap, and anything else pairs kIa with
        // kIa+1.
        const int a = phase == 5 ? 1 : phase == 6 ? 2 : 0;
        const Phasor s = Compose(md.Of(kIa + a), md.Of(kIa + (a + 1) % 3), -1.0);
        Capsule(f, Polar(s.mag * P("Zs"), 75), P("Vs"));
    } else if (t == 32) {
        const Phasor ix = md.Of(kIa + x), i0 = md.Of(kI0);
        // Each current is scaled by its own setting before composing. The circle's centre lies
        // half the composed magnitude out at 75°, and its radius is V.
        const Phasor s = Compose({ix.mag * P("Zp"), ix.ang}, {i0.mag * P("Zq"), i0.ang}, 1.0);
        f.Circle(Polar(s.mag / 2, 75), P("V"));
    } else if (t == 37) {
        const double vv = P("V");
        const double m = Compose(md.Of(kIa + x), md.Of(kI0), 1.0).mag;
        // For example, m 12.162 with V 2 gives c = 12.162 * 2 / 12.162 = 2 and a radius of sqrt(4
        // + 4), about 2.83.
        const double c = m / (2 * 6.081 / vv);
        f.Circle(Polar(c, 75), std::sqrt(c * c + vv * vv));
    } else if (t == 39) {
        const int a = phase == 5 ? 1 : phase == 6 ? 2 : 0;
        const Phasor v1 = md.Of(kVa + a), v2 = md.Of(kVa + (a + 1) % 3),
                     v3 = md.Of(kVa + (a + 2) % 3);
        // For example, composed angles of 200 and 80 give Wrap(120) - 120 = 0. The cosine is then
        // 1, so the circle's centre lies Zs/2 out at 75°.
        const double phi = Wrap(Compose(v1, v2, -1.0).ang - Compose(v2, v3, -1.0).ang) - 120.0;
        OriginCircle(f, P("Zs"), Cos(phi), phi + 75);
    } else if (In(t, {41, 42, 57, 58})) {
        constexpr double k1 = 0.5773502691892515;
        const bool full = t == 41 || t == 42;
        // Types 57 and 58 set k2 and k3 to 0, so q's second operand carries no weight.
        const double k2 = full ? 1.73205080757 : 0.0, k3 = full ? 0.5773502691892515 : 0.0;
        const Phasor v1 = md.Of(kVa + x), v2 = md.Of(kVa + (x + 1) % 3),
                     v3 = md.Of(kVa + (x + 2) % 3), v0 = md.Of(kV0);
        Phasor s = Compose(v2, v3, -1.0);
        s.ang -= 90.0;
        // Only the negative side is re-wrapped; a value already in range stays put.
        if (s.ang < 0) s.ang += 360.0;
        const Phasor p = Compose(v1, v0, -k1);
        const Phasor q = Compose(s, Compose(v1, v0, -k3), k2);
        const double delta = Wrap(p.ang - q.ang);
        // delta is the wrapped angle from q to p. Types 41 and 57 add 60° to it for the centre's
        // direction, and types 42 and 58 add 75°.
        OriginCircle(f, P("Zs"), Cos(delta), delta + ((t == 41 || t == 57) ? 60.0 : 75.0));
    } else if (In(t, {54, 55})) {
        PlanePoint c{0.7, 0.7};
        // The default centre is kept unless phase is 0 to 2 and that current channel is present.
        if (phase >= 0 && phase <= 2 && md.in[kIa + phase].present()) {
            const Phasor i = md.Of(kIa + phase, false);
            c = Polar(i.mag, i.ang);
        }
        f.Circle(c, P("DeltaI"));
    }
    return f;
}

// The R-X plane's figure of one element; beep is set when its reach is 0.
PlaneFigure RxFigure(int t, const double* v, const elemconf::RelatedRelays& rel,
                     const Placement& at, bool& beep) {
    // beep is cleared first, so it stays false both for drawn figures and for types with no
    // branch.
    PlaneFigure f;
    beep = false;
    auto P = [&](const char* name) { return elemconf::ParamByName(t, v, name); };
    elemconf::PlotContext ctx;  // only the variants below read it
    ctx.k = 1;
    elemconf::FigureOptions opt;
    opt.type15OffsetBySine = false;
    opt.spanLow = -0.5;
    opt.spanHigh = 1.8;
    opt.spanInPlotRanges = false;
    if (In(t, {0, 5, 9, 10, 18, 19})) {
        // An X3 of zero counts as zero reach: nothing is drawn and one beep is owed.
        if (P("X3") == 0)
            beep = true;
        else
            f = elemconf::CommonFigure(t, v, rel, ctx, opt);
    } else if (In(t, {1, 4, 6})) {
        const double z1 = v[0], z2 = v[1], th = P("Theta1");
        // The negated test also beeps when either reach is NaN. For example, z1 10 and z2 2 give a
        // diameter from 2 to 10 along Theta1.
        if (!(z1 - z2 > 0))
            beep = true;
        else
            AddDiameterCircle(f, Polar(z2, th), Polar(z1, th));
    } else if (In(t, {2, 7})) {
        const double zr = P("ZR"), zo = P("ZO");
        if (!(zr - zo > 0)) {
            beep = true;
        } else {
            AddDiameterCircle(f, Polar(zo, P("Theta1")), Polar(zr, P("Theta1")));
            // The offset circle is followed by a line from the origin out to ZR along Theta2.
            f.Line({0, 0}, Polar(zr, P("Theta2")));
        }
    } else if (In(t, {3, 8})) {
        const double sm = P("SM"), th = P("Theta1");
        if (sm == 0) {
            beep = true;
        } else {
            AddMho(f, sm, th);
            if (t == 8) {
                // r0 is the left end of the X1 and X2 lines. For example, Theta1 60 and SM 4 give
                // (0.5 - 1) * 4 / 2 - 1 = -2, and each line then runs 1.5 * SM = 6 units to the
                // right.
                const double r0 = (Cos(th) - 1) * sm / 2 - sm / 4;
                const char* labels[2] = {"X1", "X2"};
                int i = 0;
                for (double xv : {P("X1"), P("X2")}) {
                    f.Line({r0, xv}, {r0 + 1.5 * sm, xv});
                    elemconf::Pixel px;
                    // Labels are placed in pixels with the horizontal scale for both axes. A point
                    // that ToPixel rejects gets no label, but its line is still drawn.
                    const elemconf::PixelTransform tr{at.ox, at.oy, at.kh, 1e6};
                    if (elemconf::ToPixel(tr, {r0, xv}, px))
                        f.Text(px.x - 30, px.y - 15, labels[i]);
                    ++i;
                }
            }
        }
    } else if (t == 11) {
        // With no related mho nothing is drawn and no beep is owed. Otherwise the circle keeps the
        // mho's centre, and its radius is widened by DeltaZ.
        if (!rel.hasMho) return f;
        if (rel.mhoD == 0)
            beep = true;
        else
            f.Circle(Polar(rel.mhoD / 2, rel.mhoTheta), rel.mhoD / 2 + P("DeltaZ"));
    } else if (t == 12) {
        const double zf = P("ZF"), th = P("Theta1");
        // The diameter runs from ZF behind the origin, at th + 180, to a fixed 3 ahead of it. A ZF
        // of -3 is treated as zero reach.
        if (zf + 3 == 0)
            beep = true;
        else
            AddDiameterCircle(f, Polar(zf, th + 180), Polar(3, th));
    } else if (t == 13) {
        const double zf = P("ZF");
        if (zf == 0)
            beep = true;
        else
            AddMho(f, zf, P("Theta1"));
    } else if (In(t, {14, 15})) {
        f = elemconf::CommonFigure(t, v, rel, ctx, opt);
    } else if (t >= 59 && t <= 66) {
        double reach = 0;
        // These types draw only when SeparateReach accepts them, and they never beep.
        if (elemconf::SeparateReach(t, v, 1.0, reach)) f = elemconf::SeparateFigure(t, v, ctx);
    } else if (t == 67) {
        AddBlinder(f, P("DeltaR"), -P("Theta"), 50.0);
    }
    return f;
}

// The element types whose X-R figure comes straight from the common geometry.
bool XrCommon(int t) {
    return In(t, {23, 24, 25, 28, 29, 30, 31, 33, 34, 35, 36, 38, 40, 43, 44, 46, 47, 49});
}

}  // namespace

Placement PlaneScales(const LocusSettings& k, int ox, int oy) {
    Placement p;
    p.ox = ox;
    p.oy = oy;
    const AxisScales s = PlaneAxisScales(k);
    // The pixels per unit are 20 over each axis scale, so a scale of 10 gives 2, the Placement
    // default.
    p.kh = 20.0 / s.across;
    p.kv = 20.0 / s.up;
    return p;
}

RelayFigures BuildRelayFigures(const plugin::HostView& host, const LocusInputs& in,
                               const LocusSettings& k, int reg, const LocusEnv& env,
                               const LocusRange& range, const Placement& at) {
    RelayFigures out;
    const RelayElementRecord* slots = host.Relay(reg, 0);
    // A missing record, or a negative type in slot 0, marks an unused registration and gives an
    // empty result.
    if (slots == nullptr || slots[0].type < 0) return out;
    // The registration's eight records lie one after another in the host's table only when the
    // host keeps them so; read them one by one.
    RelayElementRecord regSlots[kRelaysPerRegistration];
    for (int s = 0; s < kRelaysPerRegistration; ++s) regSlots[s] = *host.Relay(reg, s);
    // The loops below visit only the used slots, taken from the front.
    const int used = elemconf::UsedSlotCount(regSlots);
    const int first = regSlots[0].type;
    // The measured sample is found once and shared by every measured figure of this registration.
    const Measured md{env, in, MeasuredSample(k, range)};

    // Empty figures leave no entry, and each kept figure takes its type and colour from its slot
    // record.
    auto add = [&](int s, PlaneFigure f) {
        if (f.empty()) return;
        out.figures.push_back({s, regSlots[s].type, regSlots[s].color, std::move(f)});
    };
    double v[elemconf::kRelayParamCount];
    elemconf::PlotContext unit;
    unit.k = 1;

    switch (k.Kdisp) {
        case kPlaneRX: {
            // When slot 0 is type 2, 7 or 13, only that slot is drawn. Otherwise those types are
            // skipped wherever they occur.
            const bool alone = In(first, {2, 7, 13});
            for (int s = 0; s < (alone ? 1 : used); ++s) {
                const int t = regSlots[s].type;
                if (!alone && In(t, {2, 7, 13})) continue;
                elemconf::SlotValues(regSlots[s], v);
                bool beep = false;
                add(s, RxFigure(t, v, elemconf::ResolveRelated(regSlots, s), at, beep));
                if (beep) ++out.beeps;
            }
            break;
        }
        case kPlaneDGR:
            if (In(first, {16, 17, 20})) {
                elemconf::SlotValues(regSlots[0], v);
                const double io = elemconf::ParamByName(first, v, "Io");
                // Only slot 0 counts on this plane. Type 17 uses an angle of 0 and the others use
                // Theta1.
                const double th = first == 17 ? 0.0 : elemconf::ParamByName(first, v, "Theta1");
                PlaneFigure f;
                // 1600 / kh is 1600 pixels' worth of plane units at the current scale.
                AddBlinder(f, io, th, 1600.0 / at.kh);
                add(0, std::move(f));
            }
            break;
        case kPlaneXR:
            for (int s = 0; s < used; ++s) {
                const int t = regSlots[s].type;
                elemconf::SlotValues(regSlots[s], v);
                if (XrCommon(t)) {
                    elemconf::FigureOptions opt;
                    opt.shortenType49 = false;
                    add(s, elemconf::CommonFigure(t, v, elemconf::ResolveRelated(regSlots, s), unit,
                                                  opt));
                } else if (In(t, {39, 41, 42, 57, 58})) {
                    add(s, MeasuredFigure(t, v, k, md));
                }
            }
            break;
        case kPlaneVI:
            for (int s = 0; s < used; ++s) {
                const int t = regSlots[s].type;
                if (!In(t, {45, 48})) continue;
                elemconf::SlotValues(regSlots[s], v);
                elemconf::FigureOptions opt;
                opt.type45Factor = 1;
                add(s, elemconf::CommonFigure(t, v, {}, unit, opt));
            }
            break;
        case kPlaneII:
            for (int s = 0; s < used; ++s) {
                const int t = regSlots[s].type;
                elemconf::SlotValues(regSlots[s], v);
                if (t == 50) {
                    add(s, elemconf::CommonFigure(t, v, {}, unit));
                } else if (t == 52) {
                    // Type 52 with an Io of zero is left out, and no beep is owed.
                    if (elemconf::ParamByName(t, v, "Io") == 0) continue;
                    elemconf::FigureOptions opt;
                    opt.type52Extent = 100;
                    add(s, elemconf::CommonFigure(t, v, {}, unit, opt));
                } else if (In(t, {54, 55})) {
                    add(s, MeasuredFigure(t, v, k, md));
                }
            }
            break;
        case kPlaneVV:
            for (int s = 0; s < used; ++s) {
                const int t = regSlots[s].type;
                elemconf::SlotValues(regSlots[s], v);
                if (In(t, {21, 22, 26, 27, 32, 37}))
                    add(s, MeasuredFigure(t, v, k, md));
                else if (In(t, {51, 56}))
                    add(s, elemconf::CommonFigure(t, v, {}, unit));
            }
            break;
        case kPlaneTI:
            for (int s = 0; s < used; ++s) {
                if (regSlots[s].type != 53) continue;
                elemconf::SlotValues(regSlots[s], v);
                elemconf::FigureOptions opt;
                opt.type53Scale = 1;
                add(s, elemconf::CommonFigure(53, v, {}, unit, opt));
            }
            break;
        default: break;
    }
    return out;
}

void AppendRelayFigures(const RelayFigures& figs, const Placement& at, pic::Picture& out) {
    elemconf::PreviewLook look;
    // One look is shared by all figures; only its text colour changes, following each relay pen.
    look.font = pic::Font{"Terminal", 8, false, false, 100, true};
    for (const PlacedFigure& pf : figs.figures) {
        const pic::Pen pen = elemconf::CreateRelayPen(pf.colour);
        look.textColour = pen.colour;
        // With equal scales the library transform handles every kind of primitive. The test is
        // exact equality of the two doubles.
        if (at.kh == at.kv) {
            elemconf::AppendFigure(pf.figure, elemconf::PixelTransform{at.ox, at.oy, at.kh, 1e6},
                                   pen, look, out);
            continue;
        }
        // Axes of their own scale (V-I and T-I planes): the figures there are lines only.
        auto px = [&](PlanePoint p, pic::Point& q) {
            // y is subtracted from oy, so positive plane values go up. Clamping to ±1e6 before
            // truncating keeps pixel coordinates bounded, and a non-finite coordinate rejects the
            // point.
            const double x = at.kh * p.r, y = at.kv * p.x;
            if (!std::isfinite(x) || !std::isfinite(y)) return false;
            q.x = at.ox + std::trunc(std::clamp(x, -1e6, 1e6));
            q.y = at.oy - std::trunc(std::clamp(y, -1e6, 1e6));
            return true;
        };
        out.SetPen(pen);
        for (const elemconf::PlanePrim& prim : pf.figure.prims) {
            // Arcs, circles and text are skipped on these planes.
            if (prim.kind != elemconf::PrimKind::Line && prim.kind != elemconf::PrimKind::Polyline)
                continue;
            std::vector<pic::Point> pts;
            bool ok = true;
            for (const PlanePoint& p : prim.pts) {
                pic::Point q;
                // ok turns false at the first unmappable point, and the short-circuit then skips
                // px for the rest. The whole primitive is dropped.
                ok = ok && px(p, q);
                pts.push_back(q);
            }
            if (!ok || pts.size() < 2) continue;
            if (prim.kind == elemconf::PrimKind::Line)
                out.Line(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
            else
                out.Polyline(std::move(pts));
        }
    }
}

}  // namespace locus
