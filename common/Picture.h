// A picture as data: what a window, a printed page, a relay figure or a locus plane shows, as an
// ordered list of primitives. Pictures are built without Qt and tested as data; one renderer on
// the Qt side draws them on a window or on a print page.
//
// Coordinates are doubles in the picture's space:
//   - Space::Pixels: window pixels, origin top-left, y growing downwards;
//   - Space::Page001mm / Space::Page01mm: page units of 0.01 mm or 0.1 mm, origin at the top-left
//     of the printable area, y growing upwards (a point d units below the top edge has y = -d).
// Texts are code page 932 bytes (or UTF-8 where a text is marked so: texts from other recorders'
// files that code page 932 cannot spell), placed by the top of their text cell (never by the baseline);
// a text may be turned counter-clockwise about that point (angleDeg, as seen on the output).
// Colours are 0x00BBGGRR values. A pen width of 0 draws one device pixel whatever the scale.
// Arcs run counter-clockwise as seen on the output, from startDeg (0 = towards +x) over spanDeg.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pic {

enum class Space : uint8_t { Pixels, Page001mm, Page01mm };

enum class PenStyle : uint8_t { Solid, Dash, Dot, DashDot, None };

enum class Align : uint8_t { Left, Center, Right };

enum class Kind : uint8_t {
    Text,      // pts[0] = top of the text at x (aligned by align), turned by angleDeg about it
    Line,      // pts[0] - pts[1]
    Polyline,  // pts, open
    Polygon,   // pts, closed back to the first point; filled when fill is set
    Rect,      // pts[0], pts[1] opposite corners; filled when fill is set
    Ellipse,   // inscribed in the rectangle pts[0], pts[1]; filled when fill is set
    Arc,       // on the ellipse in the rectangle pts[0], pts[1], from startDeg over spanDeg
    Clip,      // drawing is limited to the rectangle pts[0], pts[1] until the next Clip/NoClip
    NoClip,    // drawing is no longer limited
};

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

inline constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
           (static_cast<uint32_t>(b) << 16);
}
inline constexpr uint8_t RedOf(uint32_t c) { return c & 0xFF; }
inline constexpr uint8_t GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
inline constexpr uint8_t BlueOf(uint32_t c) { return (c >> 16) & 0xFF; }

struct Pen {
    uint32_t colour = kBlack;
    double width = 0;  // in the picture's units; 0 = one device pixel
    PenStyle style = PenStyle::Solid;
    bool operator==(const Pen&) const = default;
};

struct Fill {
    bool on = false;
    uint32_t colour = kWhite;
    bool operator==(const Fill&) const = default;
};

// A font by face name (CP932, as the language texts give it) and cell height in the picture's
// units. widthPercent stretches the glyphs (100 = the face's natural width).
struct Font {
    std::string face = "Courier New";
    double height = 13;
    bool bold = false;
    bool italic = false;
    int widthPercent = 100;
    bool fixedPitch = false;  // ask for a fixed-pitch face when the named one is missing
    bool operator==(const Font&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Primitive {
    Kind kind = Kind::Line;
    Pen pen;
    Fill fill;
    std::vector<Point> pts;
    double startDeg = 0;  // Arc
    double spanDeg = 0;   // Arc
    // Text
    std::string text;  // CP932, or UTF-8 when utf8 is set
    bool utf8 = false;
    Font font;
    Align align = Align::Left;
    bool opaque = false;           // text cell filled with background first
    uint32_t background = kWhite;  // when opaque
    double angleDeg = 0;           // counter-clockwise about pts[0]; 90 reads upwards
    bool operator==(const Primitive&) const = default;
};

class Picture {
public:
    explicit Picture(Space space = Space::Pixels) : space_(space) {}

    Space space() const { return space_; }
    const std::vector<Primitive>& items() const { return items_; }
    std::vector<Primitive>& items() { return items_; }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }

    // The pen, fill and font that the following primitives take.
    void SetPen(const Pen& pen) { pen_ = pen; }
    void SetPen(uint32_t colour, double width = 0, PenStyle style = PenStyle::Solid) {
        pen_ = Pen{colour, width, style};
    }
    void SetFill(const Fill& fill) { fill_ = fill; }
    void SetFill(uint32_t colour) { fill_ = Fill{true, colour}; }
    void NoFill() { fill_ = Fill{}; }
    void SetFont(const Font& font) { font_ = font; }
    const Pen& pen() const { return pen_; }
    const Fill& fill() const { return fill_; }
    const Font& font() const { return font_; }

    // Text in the current font and pen colour, its top at y.
    Primitive& Text(double x, double y, std::string_view cp932, Align align = Align::Left);
    // The same for a UTF-8 text.
    Primitive& Utf8Text(double x, double y, std::string_view utf8, Align align = Align::Left);
    // Text turned counter-clockwise by angleDeg about its anchor: at 90 a left-aligned text reads
    // from bottom to top, its cell to the right of x and its end one text width above y.
    Primitive& RotatedText(double x, double y, std::string_view cp932, double angleDeg,
                           Align align = Align::Left);
    // The same with an opaque background behind the text cell.
    Primitive& OpaqueText(double x, double y, std::string_view cp932, uint32_t background,
                          Align align = Align::Left);
    Primitive& Line(double x1, double y1, double x2, double y2);
    Primitive& Polyline(std::vector<Point> pts);
    Primitive& Polygon(std::vector<Point> pts);
    Primitive& Rect(double x1, double y1, double x2, double y2);
    Primitive& Ellipse(double x1, double y1, double x2, double y2);
    Primitive& Arc(double x1, double y1, double x2, double y2, double startDeg, double spanDeg);
    void Clip(double x1, double y1, double x2, double y2);
    void NoClip();

    // Appends every primitive of another picture of the same space.
    void Append(const Picture& other);

private:
    Primitive& Add(Kind kind);

    Space space_;
    std::vector<Primitive> items_;
    Pen pen_;
    Fill fill_;
    Font font_;
};

// Text measurement for layout code: the width of a CP932 (or UTF-8) text and the height of a
// text line (cell height plus external leading) in a font, in the units the font's height is
// given in.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double Width(const Font& font, std::string_view cp932) const = 0;
    virtual double Utf8Width(const Font& font, std::string_view utf8) const = 0;
    virtual double LineHeight(const Font& font) const = 0;
};

// The number of character cells a UTF-8 text takes in a fixed-pitch face: one for each
// character, two for the wide ones (CJK ideographs, kana, Hangul, full-width forms), as their
// code page 932 bytes count.
size_t Utf8Cells(std::string_view utf8);

// Every byte is charRatio x height wide and a line is height high: the fixed-pitch measure of
// tests (and a fair guess for the fixed-pitch faces the system uses).
class FixedPitchMeasure : public TextMeasure {
public:
    explicit FixedPitchMeasure(double charRatio = 0.6) : ratio_(charRatio) {}
    double Width(const Font& font, std::string_view cp932) const override {
        return static_cast<double>(cp932.size()) * font.height * ratio_ * font.widthPercent / 100.0;
    }
    double Utf8Width(const Font& font, std::string_view utf8) const override {
        return static_cast<double>(Utf8Cells(utf8)) * font.height * ratio_ * font.widthPercent /
               100.0;
    }
    double LineHeight(const Font& font) const override { return font.height; }

private:
    double ratio_;
};

}  // namespace pic
