// Relay characteristic figures. Each relay type's operating characteristic is built from its
// parameter values as a figure in plane units (R to the right, X upwards, angles counterclockwise
// from +R), and then converted into a picture in window pixels for one drawing rectangle. The
// preview of the relay page draws that picture; the locus planes reuse the plane figures with
// their own transform and options. No Qt here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/OscLayout.h"
#include "common/Picture.h"
#include "ElemConf/core/RelayCatalog.h"

namespace elemconf {

constexpr double kPi = 3.14159265359;  // the value the figures were defined with
inline double DegToRad(double deg) { return deg * kPi / 180.0; }

struct PlanePoint {
    double r = 0;
    double x = 0;
};
// The point at distance p from the origin in direction deg.
PlanePoint Polar(double p, double deg);

enum class PrimKind : uint8_t { Line, Polyline, Polygon, Circle, Arc, Text };

// One primitive in plane units. Lines, polylines and polygons use pts (a polygon is closed back
// to its first point); circles and arcs use centre and radius, an arc running counterclockwise
// from startDeg to endDeg; a text is placed in pixels (textX, textY is the top-left corner of its
// cell) because its position is defined in pixels.
struct PlanePrim {
    PrimKind kind = PrimKind::Line;
    std::vector<PlanePoint> pts;
    PlanePoint centre;
    double radius = 0;
    double startDeg = 0;
    double endDeg = 0;
    std::string text;
    int textX = 0;
    int textY = 0;
};

struct PlaneFigure {
    std::vector<PlanePrim> prims;
    bool transparent = false;  // background mode transparent while the figure is drawn

    void Line(PlanePoint a, PlanePoint b);
    void Polyline(std::vector<PlanePoint> pts);
    void Polygon(std::vector<PlanePoint> pts);
    void Circle(PlanePoint c, double radius);
    void Arc(PlanePoint c, double radius, double startDeg, double endDeg);
    void Text(int x, int y, std::string text);
    bool empty() const { return prims.empty(); }
};

// Circle helpers: M(D, a) passes through the origin with its diameter from the origin to D∠a;
// C(P, Q) has the segment P-Q as its diameter.
void AddMho(PlaneFigure& f, double d, double deg);
void AddDiameterCircle(PlaneFigure& f, PlanePoint p, PlanePoint q);
// A blinder: the line through dist∠deg perpendicular to that direction, halfLength to each side
// of the point. The direction comes from deg itself, so dist 0 still has one.
void AddBlinder(PlaneFigure& f, double dist, double deg, double halfLength);

// The intersections of the line through p with direction dirDeg and the circle (c, radius),
// ordered along the direction. False when the line misses the circle (or touches nothing finite).
bool LineCircle(PlanePoint p, double dirDeg, PlanePoint c, double radius, PlanePoint& first,
                PlanePoint& second);

// Pixels -------------------------------------------------------------------------------------

struct Pixel {
    int x = 0;
    int y = 0;
    bool operator==(const Pixel&) const = default;
};

// The pen of a relay figure: solid, width 1, the colour of the relay's colour index through the
// colour table (white outside 0..6).
pic::Pen CreateRelayPen(int colourIndex);

// What the axes and the labels are drawn with: the pen, font and text colours the window that
// shows the preview chooses. The defaults are the preview's look: a black one-pixel pen and black
// 13-pixel sans-serif labels drawn without a background cell. With opaqueText the labels are
// drawn on a cell of the background colour, except in figures marked transparent.
struct PreviewLook {
    pic::Pen pen{pic::kBlack, 0, pic::PenStyle::Solid};
    pic::Font font{"MS Sans Serif", 13, false, false, 100, false};
    uint32_t textColour = pic::kBlack;
    bool opaqueText = false;
    uint32_t background = pic::kWhite;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The drawing context of one paint: centre ((l + r) / 2, (t + b) / 2) in whole numbers,
// H = min(b - t, r - l) * 3 * 0.25 * 0.5, k = H / range pixels per plane unit.
struct PlotContext {
    Rect rect;
    int cx = 0, cy = 0;
    double H = 0;
    double range = 1;
    double k = 0;
};
PlotContext MakePlotContext(const Rect& rect, double range);

// Plane to pixel: (cx + trunc(k * R), cy - trunc(k * X)). A non-finite value is refused; a huge
// one is held at limit pixels from the centre, so it never overflows an int.
struct PixelTransform {
    int cx = 0, cy = 0;
    double k = 1;
    double limit = 1e6;
};
PixelTransform TransformOf(const PlotContext& ctx);
bool ToPixel(const PixelTransform& t, PlanePoint p, Pixel& out);

// Converts a whole figure into primitives of a window picture drawn with pen (texts in the look's
// font and text colours); circles become ellipses in their pixel box, arcs keep their
// counterclockwise start and span (span 0 when start and end coincide: nothing is drawn).
// Nothing is appended when any of its coordinates is not finite.
bool AppendFigure(const PlaneFigure& fig, const PixelTransform& t, const pic::Pen& pen,
                  const PreviewLook& look, pic::Picture& out);

// Figures ------------------------------------------------------------------------------------

// Differences the locus planes make to the preview's figures.
struct FigureOptions {
    // Type 15's line crosses the R axis at R1 + DeltaR / sin θ (preview) or R1 + DeltaR.
    bool type15OffsetBySine = true;
    // Types 14 and 15 draw their segments from spanLow to spanHigh times a unit: the plot range
    // (preview, -0.3 .. 1.2) or R1 + R2 of the type 14 relay (-0.5 .. 1.8).
    double spanLow = -0.3;
    double spanHigh = 1.2;
    bool spanInPlotRanges = true;
    // Type 49's blinders are shortened towards the drawing rectangle.
    bool shortenType49 = true;
    // Type 52: 0 finds the ends inside the rectangle; > 0 draws between R = -e*Io and +e*Io.
    double type52Extent = 0;
    // Types 45 and 48 draw 50 * P(n).
    double type45Factor = 50;
    // Type 53's horizontal value is t times this (the preview uses plot range / 3).
    double type53Scale = -1;  // -1: plot range / 3
};

// What the figures of types 11, 14 and 15 take from other relays of their registration.
struct RelatedRelays {
    bool hasMho = false;  // nearest preceding type 3 or 8: its SM and Theta1 (type 11)
    double mhoD = 0, mhoTheta = 0;
    bool hasTheta = false;  // nearest preceding type 1, 3, 4, 6 or 8: its Theta1 (14, 15)
    double theta = 0;
    bool hasType11 = false;  // type 15
    bool hasType14 = false;  // type 15: R1, R2 of the type 14 relay
    double r1 = 0, r2 = 0;
};

// The value of the named parameter of type t (by name, since positions differ between types),
// NaN when the type has no such parameter.
double ParamByName(int t, const double* values, const char* name);

// True for the types drawn alone on their own reach (2, 7, 13, 16, 17, 20, 59-67).
bool IsSeparateType(int t);
// True for the types that have a figure in the common drawing.
bool HasCommonFigure(int t);
// The type's contribution to the plot range of the common drawing; 0 for types without one.
double PlotContribution(int t, const double* values);

// The common figure of one relay, in plane units; empty when nothing is drawn.
PlaneFigure CommonFigure(int t, const double* values, const RelatedRelays& rel,
                         const PlotContext& ctx, const FigureOptions& opt = {});

// The reach of a separate figure; false when it is not usable (nothing at all is drawn).
// Type 67 has no reach condition: its reach is H, so that one plane unit is one pixel.
bool SeparateReach(int t, const double* values, double H, double& reach);
// The separate figure, with ctx built on its reach.
PlaneFigure SeparateFigure(int t, const double* values, const PlotContext& ctx);

// Registrations ------------------------------------------------------------------------------

// Slots before the first negative type.
int UsedSlotCount(const RelayElementRecord* slots);
// The nearest other used slot before slot (wrapping from 0 to the last used slot) whose type
// is in types; -1 when there is none.
int FindPrecedingRelayOfTypes(const RelayElementRecord* slots, int slot,
                              std::span<const int> types);
int FindPrecedingRelayOfType(const RelayElementRecord* slots, int slot, int type);
// What slot's figure needs from the others.
RelatedRelays ResolveRelated(const RelayElementRecord* slots, int slot);
// Slots in drawing order: the slot before the selected one going backwards with wrap-around,
// the selected slot last.
std::vector<int> VisitOrder(int usedCount, int selected);
// The ten values of a slot (read by value from the packed record).
void SlotValues(const RelayElementRecord& rec, double out[kRelayParamCount]);

// Axes through the centre with half-length H and four ticks, in the look's pen.
void DrawAxes(const PlotContext& ctx, pic::Picture& out, const PreviewLook& look = {});

// The common drawing of every relay of the registration (8 slots) around the selected one.
void DrawRegistration(const Rect& rect, const RelayElementRecord* slots, int selected,
                      pic::Picture& out, const PreviewLook& look = {});

// The preview of registration reg with the selected slot, as a window picture: dispatches on the
// selected relay's type. Nothing is drawn (an empty picture) for a registration outside 0..3, a
// slot outside 0..7 or a type outside the catalogue. The caller fills the rectangle white first.
// Whatever is drawn lies between a Clip to the rectangle and a NoClip.
pic::Picture DrawRelayCharacteristic(const Rect& rect, int reg, int selected,
                                     const RelayElementRecord (*relays)[kRelaysPerRegistration],
                                     const PreviewLook& look = {});

}  // namespace elemconf
