/*
 * Decides, for each character of one font, whether its glyph can be drawn on its own, and caches
 * that glyph's face, index and advance. A text made only of such characters can then be measured
 * and painted by adding up advances instead of shaping it whole. Shape lays the character out once
 * with QTextLayout. FaceOf reads the GSUB and GPOS tables of each new face once, through
 * detail::LookupStarts, into a per-glyph mark of where some lookup could begin. Of caches Shape's
 * answer, and Width, Offsets and Draw fail at the first character whose cached glyph has no face.
 */
#include "platform/qt/CharGlyphs.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace platform {

namespace detail {

namespace {

// Features that shaping leaves off for horizontal text unless asked for (none is asked for):
// vertical forms, alternates, widths, figures, case and the like.
bool OffByDefault(std::string_view tag) {
    static constexpr std::string_view kOff[] = {
        "aalt", "afrc", "c2pc", "c2sc", "case", "cpsp", "cswh", "dlig", "expt", "fwid", "halt",
        "hist", "hkna", "hlig", "hngl", "hojo", "hwid", "ital", "jalt", "jp04", "jp78", "jp83",
        "jp90", "lnum", "mgrk", "nalt", "nlck", "onum", "ordn", "ornm", "palt", "pcap", "pkna",
        "pnum", "pwid", "qwid", "ruby", "salt", "sinf", "smcp", "smpl", "subs", "sups", "swsh",
        "titl", "tnum", "trad", "twid", "unic", "valt", "vert", "vhal", "vjmo", "vkna", "vkrn",
        "vpal", "vrt2", "vrtr", "zero"};
    if (std::find(std::begin(kOff), std::end(kOff), tag) != std::end(kOff)) return true;
    // Stylistic sets ss01-ss20 and character variants cv01-cv99.
    const auto digits = [&] {
        // Callers pass four-byte tags, so indexes 2 and 3 always exist.
        return tag[2] >= '0' && tag[2] <= '9' && tag[3] >= '0' && tag[3] <= '9';
    };
    return (tag.substr(0, 2) == "ss" || tag.substr(0, 2) == "cv") && digits();
}

// Big-endian reads within the table; false past its end.
struct Table {
    const unsigned char* d;
    size_t size;
    bool U16(size_t at, uint32_t& v) const {
        // Written as size - at rather than at + 2 > size so that an offset near the top of size_t
        // cannot wrap; at == size fails because fewer than two bytes remain.
        if (at > size || size - at < 2) return false;
        v = (uint32_t{d[at]} << 8) | d[at + 1];
        return true;
    }
    bool U32(size_t at, uint32_t& v) const {
        uint32_t hi = 0, lo = 0;
        // Both halves are bounds-checked, and v is left unchanged when either read fails.
        if (!U16(at, hi) || !U16(at + 2, lo)) return false;
        v = (hi << 16) | lo;
        return true;
    }
};

// Sets the glyphs of an OpenType coverage table at `at`. Format 1 lists glyph ids after the format
// and count; format 2 lists 6-byte ranges of first, last and start index, and the third field is
// not needed. Any other format, or a read past the table, fails, and starts may then already hold
// some glyphs. starts must have 65536 entries, which fits every 16-bit glyph id.
bool AddCoverage(const Table& t, size_t at, std::vector<bool>& starts) {
    uint32_t format = 0, count = 0;
    if (!t.U16(at, format) || !t.U16(at + 2, count)) return false;
    if (format == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t glyph = 0;
            if (!t.U16(at + 4 + 2 * size_t{i}, glyph)) return false;
            starts[glyph] = true;
        }
        return true;
    }
    if (format == 2) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t first = 0, last = 0;
            const size_t range = at + 4 + 6 * size_t{i};
            if (!t.U16(range, first) || !t.U16(range + 2, last)) return false;
            // A range whose last is below first sets nothing; first 10 and last 12 set glyphs 10,
            // 11 and 12. g is 32-bit, so a last of 65535 still ends the loop.
            for (uint32_t g = first; g <= last; ++g) starts[g] = true;
        }
        return true;
    }
    return false;
}

// The first coverage of a context (or chained context) subtable at `at`: formats 1 and 2 name
// it at once, format 3 after the backtrack coverages.
bool AddContextCoverage(const Table& t, size_t at, bool chained, std::vector<bool>& starts) {
    uint32_t format = 0, offset = 0;
    if (!t.U16(at, format)) return false;
    // Formats 1 and 2 keep the coverage offset right after the format, relative to the subtable.
    if (format == 1 || format == 2) return t.U16(at + 2, offset) && AddCoverage(t, at + offset, starts);
    if (format != 3) return false;
    size_t inputs = at + 2;  // the input glyph count
    // Chained format 3 holds the format, the backtrack count and the backtrack offsets, then the
    // input count; with 2 backtrack glyphs the input count sits at at + 8.
    if (chained) {
        uint32_t backtrack = 0;
        if (!t.U16(at + 2, backtrack)) return false;
        inputs = at + 4 + 2 * size_t{backtrack};
    }
    uint32_t count = 0;
    if (!t.U16(inputs, count)) return false;
    // A rule with no input glyphs cannot start anywhere, and it is not an error.
    if (count == 0) return true;
    // Context format 3 has its substitution count before the coverages.
    const size_t first = chained ? inputs + 2 : inputs + 4;
    return t.U16(first, offset) && AddCoverage(t, at + offset, starts);
}

// Adds the starting coverages of one subtable of lookup type `type`. GSUB and GPOS number their
// types differently, so `positioning` picks the numbering.
bool AddSubtable(const Table& t, size_t at, uint32_t type, bool positioning,
                 std::vector<bool>& starts) {
    const uint32_t extension = positioning ? 9 : 7;
    if (type == extension) {
        uint32_t format = 0, inner = 0, offset = 0;
        // An extension subtable holds format 1, the real lookup type and a 32-bit offset from the
        // extension subtable to the real one.
        if (!t.U16(at, format) || format != 1 || !t.U16(at + 2, inner) || !t.U32(at + 4, offset))
            return false;
        // An extension may not wrap another extension, which also limits the recursion to one
        // level.
        if (inner == extension) return false;
        return AddSubtable(t, at + offset, inner, positioning, starts);
    }
    const uint32_t context = positioning ? 7 : 5;
    if (type == context) return AddContextCoverage(t, at, false, starts);
    if (type == context + 1) return AddContextCoverage(t, at, true, starts);
    uint32_t offset = 0;
    // The remaining accepted types keep their first coverage offset at at + 2: GPOS 1 to 6, and
    // GSUB 1 to 4 and 8. Any other type fails the whole table.
    const bool single = positioning ? type >= 1 && type <= 6 : (type >= 1 && type <= 4) || type == 8;
    if (!single || !t.U16(at + 2, offset) || !AddCoverage(t, at + offset, starts)) return false;
    // Mark attachment: the base, ligature or first mark it attaches to as well.
    if (positioning && type >= 4)
        return t.U16(at + 4, offset) && AddCoverage(t, at + offset, starts);
    return true;
}

}  // namespace

// Only the feature list and the lookup list are read. The script list is not consulted, so a
// feature counts whatever script or language lists it.
bool LookupStarts(const QByteArray& table, bool positioning, std::vector<bool>& starts) {
    // Cleared to all false before any read, so even a false return leaves 65536 entries.
    starts.assign(65536, false);
    const Table t{reinterpret_cast<const unsigned char*>(table.constData()),
                  static_cast<size_t>(table.size())};
    uint32_t major = 0, minor = 0, features = 0, lookups = 0;
    // Header layout: major and minor version, the script list offset at 4 (unused), the feature
    // list offset at 6 and the lookup list offset at 8.
    if (!t.U16(0, major) || !t.U16(2, minor) || !t.U16(6, features) || !t.U16(8, lookups))
        return false;
    if (major != 1) return false;
    // Feature variations could put other lookups in place of a feature's: not followed.
    uint32_t variations = 0;
    // Version 1.1 and later carry a 32-bit feature variations offset at 10; only a zero offset is
    // accepted.
    if (minor >= 1 && (!t.U32(10, variations) || variations != 0)) return false;
    uint32_t lookupCount = 0, featureCount = 0;
    if (!t.U16(lookups, lookupCount) || !t.U16(features, featureCount)) return false;
    // Marks each lookup reached from some feature that is not off by default; a lookup reachable
    // only from off features is never scanned.
    std::vector<bool> used(lookupCount, false);
    for (uint32_t i = 0; i < featureCount; ++i) {
        // Feature records are 6 bytes: a 4-byte tag, then an offset from the start of the feature
        // list.
        const size_t record = features + 2 + 6 * size_t{i};
        uint32_t offset = 0, count = 0;
        // Checking record + 6 also covers the tag bytes before they are viewed directly.
        if (record + 6 > t.size || !t.U16(record + 4, offset)) return false;
        const std::string_view tag(reinterpret_cast<const char*>(t.d + record), 4);
        if (OffByDefault(tag)) continue;
        const size_t feature = features + offset;
        // A feature table begins with a parameters offset; the lookup index count follows at + 2,
        // and the 2-byte indexes come after it.
        if (!t.U16(feature + 2, count)) return false;
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t index = 0;
            // An index outside the lookup list fails the table rather than being skipped.
            if (!t.U16(feature + 4 + 2 * size_t{k}, index) || index >= lookupCount) return false;
            used[index] = true;
        }
    }
    for (uint32_t i = 0; i < lookupCount; ++i) {
        if (!used[i]) continue;
        uint32_t offset = 0, type = 0, subtables = 0;
        if (!t.U16(lookups + 2 + 2 * size_t{i}, offset)) return false;
        const size_t lookup = lookups + offset;
        // A lookup table holds its type, its flags, the subtable count at + 4 and the subtable
        // offsets from + 6, each offset relative to the lookup.
        if (!t.U16(lookup, type) || !t.U16(lookup + 4, subtables)) return false;
        for (uint32_t k = 0; k < subtables; ++k) {
            uint32_t sub = 0;
            // Every subtable of the lookup is scanned, since any of them may apply; one that
            // cannot be read fails the table.
            if (!t.U16(lookup + 6 + 2 * size_t{k}, sub) ||
                !AddSubtable(t, lookup + sub, type, positioning, starts))
                return false;
        }
    }
    return true;
}

}  // namespace detail

namespace {

// A character whose shaping does not hang on its neighbours' script or direction: of the
// simple left-to-right scripts (or common to all), no mark, control, format character, private
// character, surrogate or line separator.
bool Simple(QChar c) {
    // A character passes only if its category, script and direction all qualify, so a
    // Common-script character still needs one of the direction classes below.
    switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned: return false;
        default: break;
    }
    switch (c.script()) {
        case QChar::Script_Common:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana: break;
        default: return false;
    }
    // Right-to-left, Arabic-number, non-spacing-mark and embedding classes all fall to false.
    switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON: return true;
        default: return false;
    }
}

}  // namespace

CharGlyphs::CharGlyphs(const QFont& font) : font_(font) {}

// Faces are compared by QRawFont equality and kept in first-seen order, so an index once returned
// stays valid. The tables of each face are read only on that face's first call.
int CharGlyphs::FaceOf(const QRawFont& raw) {
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].raw == raw) return static_cast<int>(i);
    Face face;
    face.raw = raw;
    // Old kerning and the tables of the other shaping model are not read here: every glyph of
    // such a face is shaped with its text.
    for (const char* tag : {"kern", "kerx", "morx", "mort"})
        if (!raw.fontTable(tag).isEmpty()) face.every = true;
    for (const char* tag : {"GSUB", "GPOS"}) {
        const QByteArray table = raw.fontTable(tag);
        // Once a whole-face reason is found, the remaining table is not read.
        if (table.isEmpty() || face.every) continue;
        std::vector<bool> starts;
        // The tag's second letter is 'P' only for GPOS. A table that LookupStarts cannot read
        // makes every glyph of the face go with its text.
        if (!detail::LookupStarts(table, tag[1] == 'P', starts)) {
            face.every = true;
            continue;
        }
        // When both tables are read, a glyph is marked if either table marks it.
        if (face.starts.empty())
            face.starts = std::move(starts);
        else
            for (size_t g = 0; g < starts.size(); ++g) face.starts[g] = face.starts[g] || starts[g];
    }
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size() - 1);
}

// Returns a Glyph with face -1 whenever the character must be shaped with its text; only a
// character that Simple passes is laid out at all.
CharGlyphs::Glyph CharGlyphs::Shape(char16_t c) {
    Glyph g;
    const QChar ch(c);
    if (!Simple(ch)) return g;
    QTextLayout layout(QString(ch), font_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return g;
    }
    // A line this wide keeps the single character from wrapping.
    line.setLineWidth(1e6);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // One glyph, with no offset of its own.
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1) return g;
    // Glyph positions are relative to the layout, whose first line has its baseline at the line's
    // ascent. Any other position means the shaper moved the glyph.
    const QPointF at = runs[0].positions().front();
    if (at.x() != 0 || at.y() != line.ascent()) return g;
    const int face = FaceOf(runs[0].rawFont());
    const Face& f = faces_[static_cast<size_t>(face)];
    const uint32_t index = runs[0].glyphIndexes().front();
    // A glyph where a lookup may start, or one beyond 16-bit ids, goes with its text. A face with
    // neither table keeps starts empty, so only every can refuse its glyphs.
    if (f.every || index >= 65536 || (!f.starts.empty() && f.starts[index])) return g;
    g.face = static_cast<int16_t>(face);
    g.index = index;
    // The line's advance for this one character serves as its glyph's advance.
    g.advance = line.horizontalAdvance();
    return g;
}

// Each character is shaped at most once per object: ASCII characters in fixed arrays, the rest in
// others_. The map's elements keep their addresses when it grows, so returned references stay
// usable.
const CharGlyphs::Glyph& CharGlyphs::Of(char16_t c) {
    if (c < 128) {
        if (!asciiKnown_[c]) {
            ascii_[c] = Shape(c);
            asciiKnown_[c] = true;
        }
        return ascii_[c];
    }
    auto it = others_.find(c);
    if (it == others_.end()) it = others_.emplace(c, Shape(c)).first;
    return it->second;
}

bool CharGlyphs::Width(const QString& text, double& width) {
    double w = 0;
    // Iterates UTF-16 units. A surrogate unit fails Simple, so any character beyond the BMP sends
    // the whole text back to the caller.
    for (QChar c : text) {
        const Glyph& g = Of(c.unicode());
        if (g.face < 0) return false;
        w += g.advance;
    }
    // width is written only on success; advances of 7.5 and 8 give 15.5.
    width = w;
    return true;
}

bool CharGlyphs::Offsets(const QString& text, std::vector<double>& offsets) {
    offsets.clear();
    offsets.reserve(static_cast<size_t>(text.size()) + 1);
    double x = 0;
    for (QChar c : text) {
        const Glyph& g = Of(c.unicode());
        // On failure, offsets keeps the values pushed so far.
        if (g.face < 0) return false;
        offsets.push_back(x);
        x += g.advance;
    }
    // Example: "ab" with advances 7 and 8 gives {0, 7, 15}.
    offsets.push_back(x);
    return true;
}

bool CharGlyphs::Draw(QPainter& painter, const QPointF& at, const QString& text,
                      const std::function<bool(double x0, double x1)>& needed) {
    const qsizetype n = text.size();
    // Checked in advance so that a text which must be shaped whole draws nothing at all.
    for (QChar c : text)
        if (Of(c.unicode()).face < 0) return false;
    // Runs of one face each, every glyph at the sum of the advances before it.
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(n);
    positions.reserve(n);
    double x = 0;
    int face = -1;
    // Draws the glyphs gathered for the current face at positions relative to `at`, then empties
    // both lists.
    auto flush = [&] {
        if (indexes.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(faces_[static_cast<size_t>(face)].raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(at, run);
        indexes.clear();
        positions.clear();
    };
    for (QChar c : text) {
        const Glyph& g = Of(c.unicode());
        const double from = x;
        x += g.advance;
        // A skipped glyph still moves x, so later glyphs keep their places, and it does not split
        // the run of its face.
        if (needed && !needed(at.x() + from, at.x() + x)) continue;
        // face starts at -1, so the first glyph drawn always opens a run.
        if (g.face != face) {
            flush();
            face = g.face;
        }
        indexes.push_back(g.index);
        // A y of 0 puts every glyph on the baseline through `at`.
        positions.push_back(QPointF(from, 0));
    }
    // Draws the last run. If no glyph was accepted, nothing is drawn and true is still returned.
    flush();
    return true;
}

}  // namespace platform
