// The locus window without Qt: the picture of one plane (grid, axes, relay figures, the locus
// clipped to its drawing square, the vector, time marks, the zoom rectangle), the scale and zoom
// commands, the captions, the settings dialog's checks and the vector dialog's fields.
#pragma once

#include <cstdint>
#include <string>

#include "Plg_Locus/core/LocusCore.h"
#include "Plg_Locus/core/LocusFigures.h"
#include "common/Picture.h"

namespace locus {

// Colours (0x00BBGGRR).
constexpr uint32_t kGridColour = 0x00FF4040;
constexpr uint32_t kAxisColour = 0x00BF00BF;
constexpr uint32_t kLocusColour = 0x000000FF;
constexpr uint32_t kVectorColour = 0x00009B00;
constexpr double kClip = 5000.0;
constexpr double kScaleMin = 0.1;
constexpr double kScaleMax = 999999.0;

// The window's font: "Terminal" 8 x 8 (any small fixed face where it is missing).
pic::Font WindowFont(int language);

// The window state that lives outside k_para.
struct ViewState {
    int panX = 0;
    int panY = 0;
    bool grid = true;
    bool zoomMode = false;  // after "Expand the Area" until the button is released
    bool rubber = false;    // a rubber rectangle is being drawn
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What one paint draws from.
struct PaintInput {
    int width = 0;
    int height = 0;
    int language = 1;
    const LocusSettings* k = nullptr;
    ViewState view;
    LocusRange range;
    const LocusPoints* points = nullptr;
    const RelayFigures* figures = nullptr;
    double fs = 0;
    bool drawVector = false;  // "Flag_KisekiPlus" is 1
    // The window's text measure, for labels placed by their width (a fixed-pitch guess when
    // none is given).
    const pic::TextMeasure* measure = nullptr;
};

// The plane's origin in window pixels.
inline int OriginX(int width, const ViewState& v) { return width / 2 + v.panX; }
inline int OriginY(int height, const ViewState& v) { return height / 2 + v.panY; }

// The whole client area of the window: white, then (when fs is positive) grid, axes, figures,
// locus, vector, time marks and the rubber rectangle.
pic::Picture BuildLocusPicture(const PaintInput& in);
// Only the white client area (a failed input check, no record).
pic::Picture BlankPicture(int width, int height);

// The locus segment from a to b clipped to the square of +-5000: false when it is skipped.
bool ClipSegment(double& ax, double& ay, double& bx, double& by);

// Caption by plane: rows 166-169 and 196-198, any other value row 170.
std::string LocusCaption(int language, int plane);

// Scale commands (each asks for a recomputation). A value is kept as int(value x 100) / 100.
double TruncScale(double v);
void ExpandScales(LocusSettings& k, ViewState& v);
void ShortenScales(LocusSettings& k, ViewState& v);
void DefaultScales(LocusSettings& k, ViewState& v);
// The zoom rectangle released in a client area of width x height; changes nothing when the
// rectangle has no size (or, on planes with two scales, no width or no height); true when the
// rectangle was taken (the points are then recomputed).
bool ZoomToRectangle(LocusSettings& k, ViewState& v, int width, int height);

// The opening of the window: the defaults when the settings are not yet valid, the start time from
// cursor 0 every time. Cursor positions c0, c2; fs may be 0 (then the times are left as they are).
void OpenLocusSettings(LocusSettings& k, double fs, int32_t n, int32_t commonLength, int32_t c0,
                       int32_t c2);

// The "Setting Locus" values as the dialog holds them.
struct LocusForm {
    double StartTime = 0, EndTime = 0, ScaleI = 10, ScaleV = 10, ScaleO = 10, ScaleT = 10;
};
// The first failing check's text, or empty when every value is in range.
std::string CheckLocusForm(const LocusForm& f, int language, double fs, int32_t n,
                           int32_t commonLength);

// The vector dialog's fields for the point at k.VectSample.
struct VectorFields {
    std::string start, end, position, angle, scale, voltage, current;
    int spinMax = 0;
};
// Resets VectPos to 0 and VectSample to the range start; fields and spin range.
VectorFields RefreshVector(LocusSettings& k, const LocusPoints& pts, double fs, int32_t n,
                           int32_t commonLength);
// The spin at pos: VectPos, VectSample and the fields.
VectorFields MoveVector(LocusSettings& k, const LocusPoints& pts, double fs, int32_t n,
                        int32_t commonLength, int pos);
// Direction of the plotted point (x, y in pixels, y already negated) counter-clockwise from the
// positive horizontal axis, 0 to below 360 degrees.
double LocusPointAngle(double x, double y);

}  // namespace locus
