// The glyphs of single characters of one font, each shaped once, from which a text is drawn
// without being shaped as a whole.
//
// Shaping a text takes its characters' glyphs from the font one after the other, unless the
// face substitutes or positions glyphs by their neighbours (ligatures, kerning, marks) or the
// script is shaped by context (right-to-left and the complex scripts). A character that cannot
// start any of that in the face the shaper takes for it is drawn from its own glyph, placed at
// the sum of the advances before it: the very glyphs and positions QPainter::drawText gives the
// whole text, so the pixels are the same. A text holding any other character is left to the
// caller, who shapes it whole.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class QPainter;
class QPointF;

namespace platform {

class CharGlyphs {
public:
    // The font as the painter that draws with it has it (QPainter::font(), made for its device).
    explicit CharGlyphs(const QFont& font);

    // Draws the text with the left end of its baseline at `at`, in the painter's pen; false,
    // with nothing drawn, for a text that must be shaped whole. With `needed`, only the glyphs
    // whose advance from x0 to x1 (on the painter) it accepts are drawn.
    bool Draw(QPainter& painter, const QPointF& at, const QString& text,
              const std::function<bool(double x0, double x1)>& needed = {});
    // The text's advance width, as drawn; false for a text that must be shaped whole.
    bool Width(const QString& text, double& width);
    // Where each character's advance starts from the text's left end, and (last) where the
    // text ends: text.size() + 1 values; false for a text that must be shaped whole.
    bool Offsets(const QString& text, std::vector<double>& offsets);

private:
    struct Glyph {
        int16_t face = -1;  // into faces_; -1: the character is shaped with its text
        uint32_t index = 0;
        double advance = 0;
    };
    struct Face {
        QRawFont raw;
        // Glyphs at which a substitution or positioning of the face's shaping may begin (empty:
        // none); all of them when its tables could not be read.
        std::vector<bool> starts;
        bool every = false;
    };
    const Glyph& Of(char16_t c);
    Glyph Shape(char16_t c);
    int FaceOf(const QRawFont& raw);

    QFont font_;
    std::array<Glyph, 128> ascii_{};
    std::array<bool, 128> asciiKnown_{};
    std::unordered_map<char16_t, Glyph> others_;
    std::vector<Face> faces_;
};

namespace detail {
// The glyphs of an OpenType GSUB or GPOS table at which a lookup of a feature that shaping
// applies to horizontal left-to-right text may begin (each such lookup's first coverage), set
// in `starts` (65536 entries). False when the table is not laid out as expected. Exposed for
// the tests.
bool LookupStarts(const QByteArray& table, bool positioning, std::vector<bool>& starts);
}  // namespace detail

}  // namespace platform
