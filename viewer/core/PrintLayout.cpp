/*
 * Lays out a record's printed output: recorder-format pages, time-expanded landscape pages, a
 * fixed-width text report, and helpers for hard copies of the screen and for checking the typed
 * print range. The pagination functions decide which 0.1-second blocks, or which report lines, go
 * on each page. The page builders then draw into a pic::Picture through the private Page helper,
 * which turns distances measured down from the top into the picture's negative y, optionally
 * shifted and squeezed. Both waveform page builders fill a RowGeometry and hand it to DrawTraces.
 * FilledFraction shortens the baselines of a block that runs past the record's end.
 */
#include "viewer/core/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "common/TimeText.h"
#include "common/Units.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "plugin/ValueRules.h"
#include "record/ComtradeImport.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/Measure.h"

namespace printing {

using plugin::Format;

namespace {

// Used only for the 2√2 (about 2.83) peak factor in AmplitudeFactor.
constexpr double kSqrt2 = 1.41421356237;

// The record's floating-point fields are read through LoadF64 rather than by member access.
double Calib(const OscChannelRecord& ch) { return LoadF64(&ch.Calib); }
double Conv(const OscChannelRecord& ch) { return LoadF64(&ch.Conv); }
std::string Name(const OscChannelRecord& ch) { return platform::FixedStr(ch.Name); }

// The record's names as people read them (UTF-8), for the pages' cells.
struct PageNames {
    // Fetched from the host once per page builder, so every cell on a page shows the same names.
    std::string station, device;
    explicit PageNames(const plugin::HostView& host)
        : station(host.StationName()), device(host.DeviceName()) {}
};

// A page being drawn: layout distances d below the top become y = -(d + shift) x yScale. A scale
// below 1 fits a layout taller than the page into it: distances down the page and the texts'
// sizes shrink by it, distances across the page stay.
class Page {
public:
    // Example of the y mapping: with shift 3000 and yScale 0.9, a distance of 1000 lands at y =
    // -(1000 + 3000) × 0.9 = -3600. With shift 0 and scale 1 it lands at -1000.
    Page(const pic::TextMeasure& m, double shift, double yScale = 1)
        : pic_(pic::Space::Page001mm), m_(m), shift_(shift), scale_(yScale) {}
    pic::Picture& Pic() { return pic_; }
    double Y(double d) const { return -(d + shift_) * scale_; }
    void Pen(double width, uint32_t colour = pic::kBlack, pic::PenStyle s = pic::PenStyle::Solid) {
        pic_.SetPen(colour, width, s);
    }
    void Font(pic::Font f) {
        // Only the height shrinks, so a squeezed page keeps its texts' widths across the page
        // while their heights follow the vertical scale.
        f.height *= scale_;
        pic_.SetFont(f);
    }
    void Line(double x1, double d1, double x2, double d2) { pic_.Line(x1, Y(d1), x2, Y(d2)); }
    void Rect(double x1, double d1, double x2, double d2) { pic_.Rect(x1, Y(d1), x2, Y(d2)); }
    // A single-line text cell, centred vertically; the text in CP932, or in UTF-8.
    void Cell(double x1, double x2, double d1, double d2, const std::string& t, pic::Align a,
              bool utf8 = false) {
        // An empty text draws nothing, so a channel with no name simply leaves its cell blank.
        if (t.empty()) return;
        const double h = Height();
        // The top is placed so that the line height is centred in the cell. Example: a cell from
        // 1000 to 1580 with h = 280 gives top = 1000 + (580 − 280) / 2 = 1150. The order of d1 and
        // d2 does not matter.
        const double top = std::min(d1, d2) + (std::fabs(d2 - d1) - h) / 2;
        // The anchor follows the alignment: the left edge, the right edge, or the midpoint of the
        // cell.
        const double x = a == pic::Align::Left ? x1 : a == pic::Align::Right ? x2 : (x1 + x2) / 2;
        // The utf8 flag is set on the text element that Text returns, so the caller's choice of
        // encoding travels with that one text.
        pic_.Text(x, Y(top), t, a).utf8 = utf8;
    }
    // A cell of a UTF-8 text (names as people read them).
    void NameCell(double x1, double x2, double d1, double d2, const std::string& utf8) {
        Cell(x1, x2, d1, d2, utf8, pic::Align::Left, true);
    }
    void TextTop(double x, double d, const std::string& t) { pic_.Text(x, Y(d), t); }
    // A text reading upwards from its anchor: its cell lies right of x, its end above d.
    void UpwardText(double x, double d, const std::string& t, bool utf8 = false) {
        // The text is drawn rotated by 90 degrees, so it reads upwards from its anchor.
        pic_.RotatedText(x, Y(d), t, 90).utf8 = utf8;
    }
    // This is measured with the already scaled font, giving a distance across the page, which the
    // vertical scale leaves alone.
    double Width(const std::string& t) const { return m_.Width(pic_.font(), t); }
    // A text line's height in layout distances.
    double Height() const { return m_.LineHeight(pic_.font()) / scale_; }

private:
    pic::Picture pic_;
    const pic::TextMeasure& m_;
    double shift_;
    double scale_;
};

// Value with the unit rules of the value columns. ratioColumn chooses " A"/" V" and "above 1000"
// for volts; the RMS column uses "A "/"V " and "from 1000 on".
double UnitValue(uint16_t code, double v, bool ratioColumn, const ViewerSettings& s,
                 std::string& unit) {
    // These three codes take the ampere units. Example: 1500 becomes 1.5 "kA". For 0.25, code 113
    // (or the mA display flags) gives 250 "mA". Code 65 always gets "mA" without rescaling. Codes
    // other than these and the volt codes get two spaces, which keeps the column width.
    if (code == 1 || code == 129 || code == 113) {
        unit = ratioColumn ? " A" : "A ";
        if (v >= 1000) {
            v /= 1000;
            unit = "kA";
        } else if (v < 1 && (code == 113 || (s.Flag_Disp_mA == 1 && s.Disp_mA == 1))) {
            v *= 1000;
            unit = "mA";
        }
    } else if (code == 65) {
        unit = "mA";
    } else if (code == 0 || code == 128) {
        unit = ratioColumn ? " V" : "V ";
        // The volt switch differs by column. In the ratio column 1000 stays "1000 V". In the RMS
        // column the same 1000 becomes "1 kV".
        if (ratioColumn ? v > 1000 : v >= 1000) {
            v /= 1000;
            unit = "kV";
        }
    } else {
        unit = "  ";
    }
    return v;
}

// Amplitude per count of a channel on a page; calibrated with the ratio of the recorder's own
// magnification, "WavePrintA" and (recorder format only) the peak factor of type 0x11.
double AmplitudeFactor(const OscChannelRecord& ch, const ViewerSettings& s, double wavePrintA,
                       bool recorderFormat) {
    // Without the calibrated-value or Ondra-adjust flag, every channel uses the fixed 12.5/256
    // units per count.
    if (s.Flag_Kouseichi != 1 && s.Flag_Ondra_Adjust != 1) return 12.5 / 256;
    const double conv = Conv(ch);
    // A zero or non-finite Conv or WavePrintA yields 0. DrawTraces then draws that channel flat on
    // its baseline instead of dividing by it.
    if (conv == 0 || wavePrintA == 0 || !std::isfinite(conv) || !std::isfinite(wavePrintA))
        return 0;
    // Dummy[0] is read as a signed byte, and anything below 1 counts as 1. Example: m = 2, Conv =
    // 10, WavePrintA = 1 gives 2 × 12.5 × 1024 / 256 / 10 / 1 = 10 units per count.
    const int m = std::max(1, static_cast<int>(static_cast<int8_t>(ch.Dummy[0])));
    double a = m * 12.5 * 1024 / 256 / conv / wavePrintA;
    // Only recorder-format pages apply the factor, and only when the type's low byte is 0x11.
    if (recorderFormat && (ch.type & 0xFF) == 0x11) a *= 2 * kSqrt2;
    return a;
}

// The trigger's instant of the record, as the title shows it.
TriggerInstant TriggerOf(const RecordStore& st) {
    // Takes the header, its sample rate and the start's fractional nanoseconds, so the printed
    // instant matches the title's.
    return TriggerInstantOf(st.Header, st.Header.Sample, comtrade::StartFractionNanoseconds(st));
}

// The header strip's date and time: the trigger's.
std::string DateTimeText(const RecordStore& st) {
    const TriggerInstant at = TriggerOf(st);
    // The header is copied so that the trigger's seven date bytes can replace Date without
    // touching the store.
    OscFileHeader h = st.Header;
    std::copy(at.date, at.date + 7, h.Date);
    // The pre-trigger part and the fraction are suppressed, then four digits of tenths of
    // milliseconds are appended. Example: tenthsOfMs 123 gives ".0123".
    return FormatSampleTime(h, 0, kNoPreTrigger | kNoFraction) + Format(".%04d", at.tenthsOfMs);
}

// The traces of one block at x: digital strokes, then the analog lines through samples 0 to n,
// each clipped to its channel's row (from the row's top to the next row's), so that a trace
// larger than its row never crosses into another row or the header.
struct RowGeometry {
    // The zero line of each analog channel, as a distance down the page.
    double analogBase[16];
    // The baseline of each digital stroke row. Two rows belong to each analog row, and the page
    // builders place them below that analog row's zero line.
    double digitalBase[32];
    // Where each analog row starts. Together with rowHeight it is the vertical extent of the clip
    // for that channel.
    double rowTop[16];
    // The clip's height, equal to the row pitch, so each clip ends where the next row begins.
    double rowHeight;
};

// Block `block` covers 0.1 s from the print start: n = f/10 samples starting at s0 = (start +
// block) × f / 10. Example: f = 1920 and start 5 give n = 192, and block 0 begins at sample 960.
void DrawTraces(Page& pg, const PrintInput& in, const RowGeometry& g, int block, double x,
                double blockWidth, int f, bool recorderFormat) {
    const RecordStore& st = *in.st;
    const int n = f / 10;
    const int64_t s0 = static_cast<int64_t>(in.start + block) * f / 10;
    const int cl = st.CommonLength;
    // Only the value 32 shows all 32 digital channels; any other setting draws 30.
    const int dcShown = st.Disp.DcChannelsShown == 32 ? 32 : 30;
    for (int d = 0; d < dcShown; ++d) {
        // The channel's start index is added to each sample number before the digital bit is read.
        const int startIdx = st.StartIndex[16 + d];
        const double base = g.digitalBase[d];
        const double dir = d % 2 == 0 ? 1 : -1;  // downward for even channels
        for (int i = 0; i < n; ++i) {
            const int64_t s = s0 + i;
            // Samples at or past CommonLength end the row early, which is how the last block stops
            // short.
            if (s >= cl) break;
            // Sample offsets are truncated across the column. Example: f = 1920 with a 2400-wide
            // block steps 12.5 per sample, so sample 1 sits at +12.
            const double xi = x + static_cast<int>(i * blockWidth * 10.0 / f);
            // A set bit draws two black strokes 10 apart, giving a thicker mark. A clear bit
            // paints a white stroke over anything an earlier block's clip or trace left there.
            if (GetDigital(d, static_cast<int>(startIdx + s))) {
                pg.Pen(20);
                pg.Line(xi, base, xi, base + 30 * dir);
                pg.Line(xi + 10, base, xi + 10, base + 30 * dir);
            } else {
                pg.Pen(20, pic::kWhite);
                pg.Line(xi, base, xi, base + 30 * dir);
            }
        }
    }
    // The analog pen is 20 wide on recorder pages and 10 wide on time-expanded pages.
    pg.Pen(recorderFormat ? 20 : 10);
    for (int k = 0; k < kAnalogChannels; ++k) {
        const OscChannelRecord& ch = st.Channels[k];
        const double amp = AmplitudeFactor(ch, st.Setting, in.wavePrintA, recorderFormat);
        std::vector<pic::Point> pts;
        pts.reserve(n + 1);
        // i runs to n inclusive, so each block's line reaches the first sample of the next block
        // and adjacent blocks join without a gap.
        for (int i = 0; i <= n; ++i) {
            const int64_t s = s0 + i;
            if (s >= cl) break;
            const int16_t* v = in.host.Sample(k, static_cast<int32_t>(s));
            // A null sample from the host ends the line there, like the record's end does.
            if (v == nullptr) break;
            // Unlike the digital strokes, the analog x is rounded, not truncated.
            const double xi = x + static_cast<int>(i * blockWidth * 10.0 / f + 0.5);
            // The count times amp is truncated and subtracted from the baseline. Since distances
            // grow downward, positive samples rise above the zero line.
            pts.push_back({xi, pg.Y(g.analogBase[k] - static_cast<int>(*v * amp))});
        }
        // A block with fewer than two points has no segment to draw.
        if (pts.size() < 2) continue;
        // The clip spans one block to the left through two to the right, so the joining segment is
        // kept. Vertically it spans exactly the channel's row.
        pg.Pic().Clip(x - blockWidth, pg.Y(g.rowTop[k]), x + 2 * blockWidth,
                      pg.Y(g.rowTop[k] + g.rowHeight));
        pg.Pic().Polyline(std::move(pts));
        pg.Pic().NoClip();
    }
}

// The filled fraction of a column: t is the column's end in seconds.
double FilledFraction(double t, int commonLength, int f) {
    // Example: CommonLength 2000 at f = 1920 ends at about 1.0417 s. The column ending at t = 1.1
    // is then filled (1.0417 − 1.0) / 0.1 ≈ 0.42. Columns wholly before the end give 1, and those
    // after it are clamped to 0.
    const double end = static_cast<double>(commonLength) / f;
    return std::clamp((std::min(t, end) - (t - 0.1)) / 0.1, 0.0, 1.0);
}

// Splits the stamp text at commas into at most three names, each cut to six characters. "abcdefgh"
// gives "abcdef". "A," gives "A" and "" because pos may equal the size. An empty text gives one
// empty name.
std::vector<std::string> StampNames(const std::string& stamp) {
    std::vector<std::string> names;
    size_t pos = 0;
    while (names.size() < 3 && pos <= stamp.size()) {
        size_t comma = stamp.find(',', pos);
        if (comma == std::string::npos) comma = stamp.size();
        names.push_back(stamp.substr(pos, std::min<size_t>(6, comma - pos)));
        pos = comma + 1;
    }
    return names;
}

// Draws the stamp box of the calibrated layout. Only the first page gets its inner rules, texts
// and amplitude ruler; later pages get just the outer rectangle.
void StampBox(Page& pg, const PrintInput& in, bool firstPage, double L, double R, double frameR,
              double frameB, int language) {
    const RecordStore& st = *in.st;
    const ViewerSettings& s = st.Setting;
    const OscFileHeader& h = st.Header;
    const bool v1 = s.Flag_StampVersion == 1;
    // kCalibratedShift is subtracted because Page adds it back. The box therefore stays at 550
    // (stamp version 1) or 350 on the page whatever the shift is.
    const double top = (v1 ? 550 : 350) - kCalibratedShift;  // distances from the shifted origin
    const double bottom = 1000 - 60;
    auto D = [top](double d) { return top + d; };
    pg.Pen(20);
    pg.Rect(L, top, R, bottom);
    if (!firstPage) return;
    // An L-shaped rule hanging off the frame's right-bottom corner.
    pg.Line(frameR - 1200, frameB, frameR - 1200, frameB + 240);
    pg.Line(frameR - 1200, frameB + 240, frameR - 2700, frameB + 240);
    for (double v : {5400.0, 10000.0, 13500.0, 7200.0}) pg.Line(L + v, top, L + v, bottom);
    pg.Line(L, D(1590), L + 5400, D(1590));
    pg.Line(L + 1800, D(1590), L + 1800, bottom);
    pg.Line(L + 3600, D(1590), L + 3600, bottom);
    pg.Line(L + 5400, D(1290), L + 10000, D(1290));
    pg.Line(L + 5400, D(2490), L + 10000, D(2490));
    pg.Pen(10);
    pg.Line(L, D(2190), L + 5400, D(2190));

    pg.Font(PageFont(language, 280));
    const std::string company = platform::FixedStr(s.Flag_Company);
    if (v1) {
        // Stamp version 1 puts the company name above the box and the ATC name in the first cell.
        // Otherwise the company takes the first cell.
        pg.Cell(L, L + 4500, D(-620), D(-20), company, pic::Align::Left);
        pg.Cell(L, L + 5400, D(0), D(600), platform::FixedStr(h.ATCName), pic::Align::Left);
    } else {
        pg.Cell(L, L + 5400, D(0), D(600), company, pic::Align::Left);
    }
    const PageNames shown(in.host);
    pg.NameCell(L, L + 5400, D(450), D(1050), shown.station);
    pg.NameCell(L, L + 5400, D(900), D(1500), shown.device);
    // The default three signer captions. Stamp version 1 replaces them with up to three names from
    // Flag_Stamp.
    std::vector<std::string> names = {"Manager", "Assistant", "Engineer"};
    if (v1) names = StampNames(platform::FixedStr(s.Flag_Stamp));
    for (size_t i = 0; i < names.size(); ++i)
        pg.Cell(L + 1800 * i, L + 1800 * (i + 1), D(1590), D(2190), names[i], pic::Align::Center);
    pg.Cell(L + 5400, L + 7200, D(0), D(600), "Ref.#   ", pic::Align::Center);
    pg.Cell(L + 5400, L + 7200, D(1290), D(1890), "Event   ", pic::Align::Center);
    pg.Cell(L + 5400, L + 7200, D(2490), D(3090), "Weather ", pic::Align::Center);
    const TriggerInstant at = TriggerOf(st);
    const uint8_t* d = at.date;
    // DateFormat 0 prints bytes 3/2/0 then 1. Any other value prints bytes 0 and 1, then 2 and 3.
    // Each byte shows its two hex digits, so a byte of 0x25 prints "25".
    const std::string date = st.DateFormat == 0
                                 ? Format("%02X/%02X/%02X%02X", d[3], d[2], d[0], d[1])
                                 : Format("%02X%02X/%02X/%02X", d[0], d[1], d[2], d[3]);
    const std::string time = Format("%02X:%02X:%02X.%04d", d[4], d[5], d[6], at.tenthsOfMs);
    pg.Cell(L + 7200, L + 10000, D(1290), D(1890), date, pic::Align::Right);
    pg.Cell(L + 7200, L + 10000, D(1890), D(2490), time, pic::Align::Right);
    pg.Cell(L + 10000, L + 13500, D(0), D(600), "Fault name", pic::Align::Left);
    pg.Cell(L + 13500, R, D(0), D(600), "Outline of fault", pic::Align::Left);

    // The amplitude ruler: 1 mm a tick, upward from 250 above the box's bottom.
    pg.Pen(10);
    pg.Font(PageFont(language, 200, 100));
    const double lowest = bottom - 250;
    for (int i = 0; i <= 20; ++i) {
        // The tick pitch is 12.5 × 1024 / 128 = 100 units. The 21 ticks therefore span 2000 upward
        // from `lowest`.
        const double d = lowest - 12.5 * 1024 / 128 * i;
        // Ticks 0, 10 and 20 are the longest, and ticks 5 and 15 are mid-length. Only the ticks at
        // multiples of 10 get a label, printed "%2d" as " 0", "10" and "20".
        pg.Line(i % 10 == 0 ? R - 250 : R - 200, d, i % 5 == 0 ? R - 100 : R - 150, d);
        if (i % 10 == 0)
            pg.Cell(R - 500, R - 300, d - 100, d + 100, Format("%2d", i), pic::Align::Right);
    }
    pg.Line(R - 200, lowest, R - 200, lowest - 2000);
    pg.Cell(R - 500, R - 300, lowest - 2200 - 100, lowest - 2200 + 100, "mm", pic::Align::Right);
}

}  // namespace

// A non-positive sample rate falls back to 1920, so the block arithmetic never divides by zero.
int PrintFrequency(const OscFileHeader& header) { return header.Sample > 0 ? header.Sample : 1920; }

// A frequency below 1 gives no blocks at all.
int PrintBlocks(int commonLength, int f) { return f < 1 ? 0 : viewer::RecordBlocks(commonLength, f); }

// Columns are 2400 wide, with 300 kept at the right. The first page's columns start right of the
// frame, at 12200 + k + 250, where k is the extra width of the calibrated ratio column. Example:
// width 29700 and k = 0 give 7 columns on the first page and 11 on later ones.
int RecorderColumns(int pageWidth, int k, bool firstPage) {
    const int start = firstPage ? 12200 + k + 250 : 1000;
    return std::max(0, (pageWidth - start - 300) / 2400);
}

// The do-while always makes at least one page, even for count 0, and page 1 may hold no column. A
// later page with no room returns an empty list, signalling that the blocks cannot be placed.
// Example: 20 blocks with 7 then 11 columns give pages {0,7}, {7,11}, {18,2}.
std::vector<PageBlocks> PaginateRecorder(int pageWidth, int k, int count) {
    std::vector<PageBlocks> pages;
    int done = 0;
    do {
        const int cols = RecorderColumns(pageWidth, k, pages.empty());
        if (!pages.empty() && cols == 0) return {};
        const int take = std::max(0, std::min(count - done, cols));
        pages.push_back({done, take});
        done += take;
    } while (done < count);
    return pages;
}

// The first page's columns start after its wide table, and later pages' columns after the narrower
// name frame.
int TimeExpandedMargin(bool firstPage) { return firstPage ? 20650 : 8650; }

std::vector<PageBlocks> PaginateTimeExpanded(int landscapeWidth, int count) {
    std::vector<PageBlocks> pages;
    int done = 0;
    do {
        const bool first = pages.empty();
        // Time-expanded columns are 4600 wide, with 300 kept at the right.
        const int cols = std::max(0, (landscapeWidth - TimeExpandedMargin(first) - 300) / 4600);
        if (!first && cols == 0) return {};
        const int take = std::max(0, std::min(count - done, cols));
        pages.push_back({done, take});
        done += take;
    } while (done < count);
    const PageBlocks& last = pages.back();
    const int left =
        landscapeWidth - TimeExpandedMargin(pages.size() == 1) - 300 - 4600 * last.count;
    // The MAX/MIN table sits right of the last column on the last page and needs 5050. Without
    // that room an extra page {-1, 0} is added to carry only the table.
    if (left < 5050) pages.push_back({-1, 0});
    return pages;
}

ReportPaging PaginateReport(int pageHeight, int lineHeight, int lines) {
    ReportPaging r;
    if (lineHeight <= 0) return r;
    // Four line heights are reserved per page, and at least one line always fits. Example: height
    // 27000 with lines of 400 gives (27000 − 1600) / 400 = 63 lines.
    r.linesPerPage = std::max(1, (pageHeight - 4 * lineHeight) / lineHeight);
    // At least one page is returned even with no lines. With 63 lines per page, 130 lines need 3
    // pages.
    r.pages = std::max(1, (std::max(0, lines) + r.linesPerPage - 1) / r.linesPerPage);
    return r;
}

pic::Font PageFont(int language, double height, double gdiWidth) {
    pic::Font f;
    // The face name comes from the language's text 216.
    f.face = GetLangText(language, 216);
    f.height = height;
    f.fixedPitch = true;
    // A fixed-pitch face's natural advance is about 0.6 of its height.
    if (gdiWidth > 0)
        f.widthPercent = static_cast<int>(std::lround(100 * gdiWidth / (0.6 * height)));
    return f;
}

std::string RatioText(const OscChannelRecord& ch, int ratioMode, const ViewerSettings& s) {
    // A unit code above 143, or a Conv that is not above 0 (NaN included), prints a dash field of
    // the same width.
    if (ch.Unit > 143 || !(Conv(ch) > 0)) return " --------------";
    // The value per millimetre is Calib scaled by the unit's factor and divided by the ratio
    // factor chosen by ratioMode. UnitValue then picks the prefix, so 1500 with code 1 prints
    // "1500.00" as "1.50kA/mm".
    double v =
        Calib(ch) * GetUnitFactor(ch.Unit) / GetRatioFactor(ratioMode, ch.RatioOsc, ch.RatioRy);
    std::string unit;
    v = UnitValue(ch.Unit, v, true, s, unit);
    return Format(" %9.2f%2s/mm", v, unit.c_str());
}

std::string RmsText(const plugin::HostView& host, int channel, int32_t cursor1) {
    const OscChannelRecord* ch = host.Channel(channel);
    // A missing channel, or a negative RMS from measure::PhysicalRms at cursor 1, prints dashes.
    // The unit is therefore only read when the channel exists.
    double v = ch != nullptr ? measure::PhysicalRms(host, channel, cursor1) : -1.0;
    if (v < 0) return " -----------";
    std::string unit;
    v = UnitValue(ch->Unit, v, false, *host.Setting(), unit);
    return Format(" %9.2f%-2s", v, unit.c_str());
}

std::string MaxMinText(double value, const OscChannelRecord& ch, int ratioDigit,
                       const std::string& unit) {
    // Example: 2500 with unit "V" and a ratio factor of 1 gives "    2.5kV". Values below 1000,
    // negatives included, keep a space in place of the prefix.
    double v = value / GetRatioFactor(ratioDigit, ch.RatioOsc, ch.RatioRy);
    const char* k = " ";
    if (v >= 1000) {
        v /= 1000;
        k = "k";
    }
    return Format("%7.1f%s%s", v, k, unit.c_str());
}

// ---- recorder-format page ---------------------------------------------------------------------

double RecorderFrameBottom(const RecordStore& st) {
    const bool dc32 = st.Disp.DcChannelsShown == 32;
    // With 32 digital channels the frame is longer: 25300 when calibrated values are on, otherwise
    // 25700. With 30 it ends at 25200.
    return dc32 ? (st.Setting.Flag_Kouseichi == 1 ? 25300 : 25700) : 25200;
}

double RecorderPageScale(const RecordStore& st, int pageHeight) {
    const bool cal = st.Setting.Flag_Kouseichi == 1;
    // The calibrated layout's information line lies below its frame, down to 25700.
    const double lowest = std::max(RecorderFrameBottom(st) + kRecorderBelowFrame, cal ? 25700.0 : 0);
    const double needed = lowest + (cal ? kCalibratedShift : 0);
    // An unknown (non-positive) page height, or one tall enough, keeps scale 1. Otherwise the
    // layout is squeezed to fit: a needed 28000 on a 21000 page gives 0.75.
    if (pageHeight <= 0 || pageHeight >= needed) return 1;
    return pageHeight / needed;
}

pic::Picture RecorderPage(const PrintInput& in, const std::vector<PageBlocks>& pages, int page,
                          int total, int W, const pic::TextMeasure& measure, int pageHeight) {
    const RecordStore& st = *in.st;
    const ViewerSettings& s = st.Setting;
    const OscFileHeader& h = st.Header;
    const int language = s.Flag_Language;
    const bool cal = s.Flag_Kouseichi == 1;
    // K is the width of the ratio column that only the calibrated layout adds to the table. It
    // moves every column to its right, the frame's right edge included.
    const int K = cal ? 3000 : 0;
    const int f = PrintFrequency(h);
    Page pg(measure, cal ? kCalibratedShift : 0, RecorderPageScale(st, pageHeight));
    // A page number outside the pagination returns an empty picture.
    if (page < 1 || page > static_cast<int>(pages.size())) return pg.Pic();
    const PageBlocks& pb = pages[page - 1];
    const bool first = page == 1;
    const bool dc32 = st.Disp.DcChannelsShown == 32;
    const double fl = 1000, ft = 1000, fr = 12200 + K;
    const double fb = RecorderFrameBottom(st);
    const int pairs = (dc32 ? 32 : 30) / 2;
    RowGeometry g{};
    g.rowHeight = 1490;
    for (int i = 0; i < 16; ++i) {
        // Rows are 1490 apart from 1000 down. Row 0 has its analog zero at 1880 and its two
        // digital baselines at 2550 and 2710, below the next row's top.
        const double row = 1000 + 1490.0 * i;
        g.rowTop[i] = row;
        g.analogBase[i] = row + 880;
        g.digitalBase[2 * i] = row + 1550;
        g.digitalBase[2 * i + 1] = row + 1710;
    }
    // The first page's columns start right of the channel table; later pages start at 1000.
    const double colStart = first ? fr + 250 : 1000;

    if (first) {
        pg.Pen(20);
        pg.Rect(fl, ft, fr, fb);
        pg.Line(fl, ft + 580, fr, ft + 580);
        const double xName = fl + K, xElem = xName + 6000, xRms = xElem + 2600;
        for (double x : {xName, xElem, xRms})
            if (x > fl) pg.Line(x, ft, x, fb);
        // Short ticks at the frame's right edge mark each baseline where the traces begin.
        for (int i = 0; i < 16; ++i) pg.Line(fr - 300, g.analogBase[i], fr, g.analogBase[i]);
        for (int d = 0; d < 2 * pairs; ++d)
            pg.Line(fr - 300, g.digitalBase[d], fr, g.digitalBase[d]);
        pg.Font(PageFont(language, 280));
        if (cal) pg.Cell(fl, xName, ft, ft + 580, "Ratio(PT/CT)", pic::Align::Center);
        pg.Cell(xName, xElem, ft, ft + 580, "Line name", pic::Align::Center);
        pg.Cell(xElem, xRms, ft, ft + 580, "Element", pic::Align::Center);
        pg.Cell(xRms, fr, ft, ft + 580, "RMS value", pic::Align::Center);
        int32_t cursor1 = -1;
        in.host.CursorPos(1, cursor1);
        for (int i = 0; i < 16; ++i) {
            const double row = 1000 + 1490.0 * i;
            const OscChannelRecord& ch = st.Channels[i];
            pg.NameCell(xName, xElem, row + 430, row + 1350, in.host.ChannelName(i));
            pg.NameCell(xElem, xRms, row + 430, row + 1350, in.host.CircuitName(i));
            if (cal)
                pg.Cell(fl, xName, row + 430, row + 1350, RatioText(ch, s.HenseiType, s),
                        pic::Align::Left);
            pg.Cell(xRms, fr - 300, row + 430, row + 1350, RmsText(in.host, i, cursor1),
                    pic::Align::Right);
            // Digital names are printed only for shown pairs, 15 or 16 of them. Each pair sits
            // under its analog row.
            if (i < pairs) {
                const int a = 16 + 2 * i, b = a + 1;
                pg.NameCell(xName, xElem, row + 1160, row + 1650, in.host.ChannelName(a));
                pg.NameCell(xElem, xRms, row + 1160, row + 1650, in.host.CircuitName(a));
                pg.NameCell(xName, xElem, row + 1460, row + 2050, in.host.ChannelName(b));
                pg.NameCell(xElem, xRms, row + 1460, row + 2050, in.host.CircuitName(b));
            }
        }
        // The information line: cursor 0 to 2, and cursor 1 from the record's start.
        int32_t c0 = 0, c2 = 0, c1 = 0;
        in.host.CursorPos(0, c0);
        in.host.CursorPos(2, c2);
        in.host.CursorPos(1, c1);
        // Intervals between two cursors, in tenths of a millisecond at f, shown as milliseconds.
        auto ms = [f](int32_t a, int32_t b) {
            return MsecTenths(static_cast<double>(b) - a, f) / 10.0;
        };
        auto cyc = [&h](int32_t a, int32_t b) {
            // A cycle count of 1 or less shows 0.0 cycles.
            if (h.Cyc <= 1) return 0.0;
            return CycleTenths(static_cast<double>(b) - a, h.Cyc) / 10.0;
        };
        pg.Font(PageFont(language, 280, 130));
        // Calibrated pages move the information line to 25200 below the top, below the frame.
        // Otherwise it sits at 500 above the table.
        const double infoTop = cal ? 500 + 24700 : 500;
        pg.Cell(fl, fr, infoTop, infoTop + 500,
                Format("%s : %7.1fms , %6.1fcycle    %s : %7.1fms , %6.1fcycle",
                       platform::FixedStr(s.Flag_Print_JikoTime).c_str(), ms(c0, c2), cyc(c0, c2),
                       platform::FixedStr(s.Flag_Print_MinVoltage).c_str(), ms(0, c1), cyc(0, c1)),
                pic::Align::Left);
    }

    // The header strip of every page.
    pg.Font(PageFont(language, 280, 130));
    // Calibrated pages put the header strip 3200 above the layout's origin.
    const double hTop = cal ? -3200 : 0;
    pg.Cell(1000, W - 1000, hTop, hTop + 500, Format("Page No. %d/%d", page, total),
            pic::Align::Right);
    const std::string when = DateTimeText(st);
    const PageNames shown(in.host);
    // Uncalibrated pages show the title on every page. Calibrated ones show it only from page 2,
    // since page 1 carries the stamp box.
    if (!cal) {
        pg.NameCell(1000, W - 1000, hTop, hTop + 500,
                    Format("%s %s %s %s", when.c_str(),
                           platform::Cp932ToUtf8(platform::FixedStr(h.ATCName)).c_str(),
                           shown.station.c_str(), shown.device.c_str()));
    } else if (!first) {
        pg.NameCell(1000, W - 1000, hTop, hTop + 500,
                    Format("%s %s %s", when.c_str(), shown.station.c_str(), shown.device.c_str()));
    }
    // On page 1 the box spans from the frame's left edge; on later pages it starts where the
    // columns start. It always ends after the page's last column.
    if (cal)
        StampBox(pg, in, first, first ? fl : colStart, colStart + 2400.0 * pb.count, fr, fb,
                 language);

    for (int c = 0; c < pb.count; ++c) {
        const double x = colStart + 2400.0 * c;
        const int b = pb.first + c;
        DrawTraces(pg, in, g, b, x, 2400, f, true);
        // t is the end of block b in seconds. Example: start 5 (tenths) and b = 2 give 0.5 + 0.3 =
        // 0.8.
        const double t = in.start / 10.0 + (b + 1) * 0.1;
        const double fill = FilledFraction(t, st.CommonLength, f);
        // The dotted analog zero lines are drawn only with GridCenterLine 1. The digital baselines
        // are drawn regardless.
        if (st.Disp.GridCenterLine == 1) {
            pg.Pen(1, pic::kBlack, pic::PenStyle::Dot);
            for (int k = 0; k < 16; ++k)
                pg.Line(x, g.analogBase[k], x + 2400 * fill, g.analogBase[k]);
        }
        pg.Pen(10);
        for (int d = 0; d < 2 * pairs; ++d)
            pg.Line(x, g.digitalBase[d], x + 2400 * fill, g.digitalBase[d]);
        // Both the frame's bottom (50 above it) and its top get a 2400 long scale with ten ticks
        // 240 apart. The first tick is 200 long, the rest 100.
        for (double sd : {fb - 50, ft}) {
            const double dir = sd == ft ? 1 : -1;  // ticks point into the frame
            pg.Line(x, sd, x + 2400, sd);
            for (int i = 0; i < 10; ++i)
                pg.Line(x + 240 * i, sd, x + 240 * i, sd + dir * (i == 0 ? 200 : 100));
        }
        pg.Font(PageFont(language, 200, 100));
        // Only the page's first column draws its left edge and the time at its start. Each column
        // then labels its own end.
        if (c == 0) {
            pg.Line(x, ft, x, fb);
            pg.Cell(x - 200, x + 800, fb - 50, fb + 250, Format("%1.1lfsec", t - 0.1),
                    pic::Align::Left);
        }
        pg.Line(x + 2400, ft, x + 2400, fb);
        pg.Cell(x + 1900, x + 2900, fb - 50, fb + 250, Format("%1.1lfsec", t), pic::Align::Center);
    }
    return pg.Pic();
}

// ---- time-expanded page -----------------------------------------------------------------------

pic::Picture TimeExpandedPage(const PrintInput& in, const ReportTables& report,
                              const std::vector<PageBlocks>& pages, int page,
                              const pic::TextMeasure& measure) {
    const RecordStore& st = *in.st;
    const ViewerSettings& s = st.Setting;
    const OscFileHeader& h = st.Header;
    const int language = s.Flag_Language;
    const int f = PrintFrequency(h);
    const int P = static_cast<int>(pages.size());
    Page pg(measure, 0);
    if (page < 1 || page > P) return pg.Pic();
    const PageBlocks& pb = pages[page - 1];
    const bool first = page == 1;
    const double top = 100, bottom = 19980;
    // 16 pairs are shown for 32 digital channels, otherwise 15.
    const int pairs = (st.Disp.DcChannelsShown == 32 ? 32 : 30) / 2;
    RowGeometry g{};
    g.rowHeight = 1180;
    for (int k = 0; k < 16; ++k) {
        // Rows here are 1180 apart from 100. Row 0 has its analog zero at 1090 and its digital
        // baselines at 1580 and 1780.
        const double row = 100 + 1180.0 * k;
        g.rowTop[k] = row;
        g.analogBase[k] = row + 990;
        g.digitalBase[2 * k] = row + 1480;
        g.digitalBase[2 * k + 1] = row + 1680;
    }
    auto row = [](int k) { return 100 + 1180.0 * k; };
    std::string when = DateTimeText(st);
    // Drops the last character, which is the last digit of the four-digit fraction. ".0123"
    // becomes ".012".
    if (!when.empty()) when.pop_back();
    const PageNames shown(in.host);

    pg.Pen(10);
    if (first) {
        // The first page draws the full table: station, the four labelled fields, the signature
        // grid at the bottom, the range column and the element names.
        pg.Rect(1000, top, 20400, bottom);
        pg.Line(1000, top + 500, 20400, top + 500);
        pg.Line(9000, top, 9000, bottom);
        pg.Line(13000, top, 13000, bottom);
        for (double d : {1600.0, 2600.0, 3600.0, 4600.0}) pg.Line(1000, d, 9000, d);
        pg.Line(3500, 600, 3500, 4600);
        pg.Line(1000, bottom - 3000, 9000, bottom - 3000);
        pg.Line(1000, bottom - 2000, 9000, bottom - 2000);
        for (double x : {3000.0, 5000.0, 7000.0}) pg.Line(x, bottom - 3000, x, bottom);
        for (int k = 0; k < 16; ++k) {
            pg.Line(19400, g.analogBase[k], 20400, g.analogBase[k]);
            pg.Line(14000, row(k) + 1580, 20400, row(k) + 1580);
        }
        pg.Font(PageFont(language, 320));
        pg.NameCell(1000, 9000, 100, 600, shown.station);
        const std::string labels[4] = {"F/R No.", "Grp. Name", "Date/Time", "Trigger"};
        // The GMENo bytes print as hex, element 1 before element 0.
        const std::string values[4] = {Format("%02X%02X", h.GMENo[1], h.GMENo[0]), shown.device,
                                       when, report.basic.triggerFactor};
        for (int r = 0; r < 4; ++r) {
            pg.Cell(1000, 3500, 600 + 1000 * r, 1600 + 1000 * r, labels[r], pic::Align::Left);
            // Only the second value, the device name, is UTF-8; the other values are passed as
            // CP932.
            pg.Cell(3500, 9000, 600 + 1000 * r, 1600 + 1000 * r, values[r], pic::Align::Left,
                    r == 1);
        }
        pg.Cell(9000, 13000, 100, 600, "RANGE", pic::Align::Center);
        pg.Cell(13000, 20400, 100, 600, "ELEMENT NAME", pic::Align::Center);
        for (int k = 0; k < 16; ++k) {
            const OscChannelRecord& ch = st.Channels[k];
            pg.Cell(9000, 13000, row(k) + 800, row(k) + 1200, RatioText(ch, in.ratioDigit, s),
                    pic::Align::Right);
            pg.NameCell(13000, 20400, row(k) + 800, row(k) + 1200, in.host.ChannelName(k));
            if (k < pairs) {
                pg.NameCell(14000, 20400, row(k) + 1180, row(k) + 1580,
                            in.host.ChannelName(16 + 2 * k));
                pg.NameCell(14000, 20400, row(k) + 1580, row(k) + 1980,
                            in.host.ChannelName(17 + 2 * k));
            }
        }
    } else {
        // Later pages keep only a narrower element-name frame from 1000 to 8400.
        pg.Rect(1000, top, 8400, bottom);
        pg.Line(1000, top + 500, 8400, top + 500);
        for (int k = 0; k < 16; ++k) {
            pg.Line(7400, g.analogBase[k], 8400, g.analogBase[k]);
            pg.Line(2000, row(k) + 1580, 8400, row(k) + 1580);
        }
        pg.Font(PageFont(language, 320));
        pg.Cell(1000, 8400, 100, 600, "ELEMENT NAME", pic::Align::Center);
        for (int k = 0; k < 16; ++k) {
            pg.NameCell(1000, 8400, row(k) + 800, row(k) + 1200, in.host.ChannelName(k));
            if (k < pairs) {
                pg.NameCell(2000, 8400, row(k) + 1180, row(k) + 1580,
                            in.host.ChannelName(16 + 2 * k));
                pg.NameCell(2000, 8400, row(k) + 1580, row(k) + 1980,
                            in.host.ChannelName(17 + 2 * k));
            }
        }
    }

    // The page-number strip, its texts reading upwards: the page number ends 200 below the top,
    // the record's line starts 100 above the bottom.
    pg.Font(PageFont(language, 280, 130));
    const std::string no = Format("Page No. %d/%d", page, P);
    // Centres the line height within the 500 wide strip from 500. A text 300 high gives sx = 600.
    const double sx = 500 + std::max(0.0, (500 - pg.Height()) / 2);
    // The anchor is placed so the upward page number ends 200 below the top. It is clamped at the
    // frame's bottom when the text is very long.
    pg.UpwardText(sx, std::min(19980.0, 200 + pg.Width(no)), no);
    pg.UpwardText(sx, bottom - 100,
                  Format("%s  %s  %s", when.c_str(), shown.station.c_str(), shown.device.c_str()),
                  true);

    const double margin = TimeExpandedMargin(first);
    // The extra table-only page carries first = -1 and draws no blocks.
    if (pb.first >= 0) {
        for (int r = 0; r < pb.count; ++r) {
            const double x = margin + 4600.0 * r;
            const int b = pb.first + r;
            DrawTraces(pg, in, g, b, x, 4600, f, false);
            const double t = in.start / 10.0 + (b + 1) * 0.1;
            const double fill = FilledFraction(t, st.CommonLength, f);
            pg.Pen(10);
            for (int k = 0; k < 16; ++k)
                pg.Line(x, g.analogBase[k], x + 4600 * fill, g.analogBase[k]);
            for (int d = 0; d < 2 * pairs; ++d)
                pg.Line(x, g.digitalBase[d], x + 4600 * fill, g.digitalBase[d]);
            pg.Line(x, bottom - 200, x + 4600, bottom - 200);
            pg.Line(x, top, x + 4600, top);
            // Labels count from the trigger: the start minus PreTime, both in tenths. Start 5 with
            // PreTime 3 labels block 0 from 0.2 sec.
            const double rel = in.start / 10.0 - h.PreTime / 10.0;
            pg.Font(PageFont(language, 200, 100));
            if (r == 0) {
                pg.Line(x, top, x, bottom - 200);
                pg.Cell(x - 200, x + 800, bottom - 200, bottom, Format("%1.1lfsec", rel + b * 0.1),
                        pic::Align::Left);
            }
            // Only the record's final printed block closes the frame with a right edge.
            if (b == in.count - 1) pg.Line(x + 4600, top, x + 4600, bottom - 200);
            pg.Cell(x + 4100, x + 5100, bottom - 200, bottom,
                    Format("%1.1lfsec", rel + (b + 1) * 0.1), pic::Align::Center);
        }
    }
    // The MAX/MIN table goes only on the last page, 1000 right of its last column.
    if (page == P) {
        const double x = margin + 4600.0 * pb.count + 1000;
        pg.Font(PageFont(language, 320));
        pg.Cell(x, x + 2500, 100, 600, "MAX  ", pic::Align::Right);
        pg.Cell(x + 2500, x + 5000, 100, 600, "MIN  ", pic::Align::Right);
        for (int k = 0; k < 16; ++k) {
            const ReportAcElement2& e = report.acElement2[k];
            const OscChannelRecord& ch = st.Channels[k];
            pg.Cell(x, x + 2500, row(k) + 800, row(k) + 1200,
                    MaxMinText(e.maximum, ch, in.ratioDigit, e.maximumText), pic::Align::Right);
            pg.Cell(x + 2500, x + 5000, row(k) + 800, row(k) + 1200,
                    MaxMinText(e.minimum, ch, in.ratioDigit, e.minimumText), pic::Align::Right);
        }
    }
    return pg.Pic();
}

// ---- report -----------------------------------------------------------------------------------

namespace {
// Parses the leading number of the text. Within ±100 it shows two decimals, within ±1000 one
// decimal. Anything else, or text without a number, prints dashes. "12.5" with "km" gives "
// 12.50km" and 250 gives " 250.0km".
std::string Distance(const std::string& text, const std::string& unit) {
    if (!text.empty()) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && std::isfinite(v)) {
            if (v > -100 && v < 100) return Format("%6.2f%-2s", v, unit.c_str());
            if (v > -1000 && v < 1000) return Format("%6.1f%-2s", v, unit.c_str());
        }
    }
    return Format("------%-2s", unit.c_str());
}
// An empty status prints "---". The pointer returned lives as long as s, so it is used only inside
// the same expression.
const char* OrDashes(const std::string& s) { return s.empty() ? "---" : s.c_str(); }
}  // namespace

// Builds the report as fixed-width lines in this order: banner, basic data, AC and DC channel
// tables, state changes, and fault locations. ReportPage then pages them.
std::vector<std::string> BuildReportLines(const ReportTables& r, const RecordStore& st,
                                          int ratioDigit) {
    std::vector<std::string> L;
    // The banner is 69 wide: a full row of stars, and rows of one star, 67 spaces and one star.
    const std::string stars(69, '*');
    const std::string blank = "*" + std::string(67, ' ') + "*";
    L = {stars, blank, "*          Transient Fault Analysis Report on Trigger Data          *",
         blank, stars, ""};
    const ReportBasicElement& b = r.basic;
    L.push_back(Format(" Installed place    : %s", b.installedPlace.c_str()));
    L.push_back(Format(" Device No.         : %s", b.deviceNumber.c_str()));
    L.push_back(Format(" Trig. time         : %s", b.triggerTime.c_str()));
    L.push_back(Format(" Number of channels : %s", b.channelCount.c_str()));
    L.push_back(Format(" Sampling frequency : %u[Hz]", static_cast<unsigned>(b.samplingFrequency)));
    L.push_back(Format(" Pre.Fault Time     : %4.1f[sec]", b.preFaultTime));
    L.push_back(Format(" Offdelay Time      : %4.1f[sec]", b.offDelayTime));
    L.push_back(Format(" Trig. factor       : %s", b.triggerFactor.c_str()));
    L.push_back("");
    const std::string rule = "         ====================================================";
    L.insert(L.end(),
             {rule, "                        Channel Identification", rule, "", " AC Element",
              " CH ElementName                            Trigger  Cnt PT/CT Direction"});
    for (int k = 0; k < kReportAcElement1Entries; ++k) {
        const ReportAcElement1& e = r.acElement1[k];
        const OscChannelRecord& ch = st.Channels[k];
        // Rows whose count is -1 leave out the trigger value and count. Padding keeps their
        // tolerance under the other rows' tolerance.
        if (e.count == -1)
            L.push_back(Format(" %02d %-32.32s         %5.1f%s     %5d %s", e.channel,
                               Name(ch).c_str(), e.tolerance, e.unit.c_str(), ch.RatioOsc,
                               e.direction.c_str()));
        else
            L.push_back(Format(" %02d %-32.32s %5.1f+/-%5.1f%s %3d %5d %s", e.channel,
                               Name(ch).c_str(), e.triggerValue, e.tolerance, e.unit.c_str(),
                               e.count, ch.RatioOsc, e.direction.c_str()));
    }
    L.insert(L.end(), {"", " AC Element",
                       " CH ElementName                          Max       Min   Fault Time"});
    for (int k = 0; k < kReportAcElement2Entries; ++k) {
        const ReportAcElement2& e = r.acElement2[k];
        const OscChannelRecord& ch = st.Channels[k];
        // The second AC table takes its channel numbers from the first table's entries at the same
        // index.
        L.push_back(Format(" %02d %-32.32s %s %s %s", r.acElement1[k].channel, Name(ch).c_str(),
                           MaxMinText(e.maximum, ch, ratioDigit, e.maximumText).c_str(),
                           MaxMinText(e.minimum, ch, ratioDigit, e.minimumText).c_str(),
                           Format("%7.1f%s", e.faultTime, e.text.c_str()).c_str()));
    }
    L.insert(L.end(),
             {"", " DC Element", " CH ElementName                      Trigger Direction Status"});
    for (int d = 0; d < kReportDcElement1Entries; ++d) {
        const ReportDcElement1& e = r.dcElement1[d];
        L.push_back(Format(" %02d %-32.32s %-7s %-6s     %-3s", e.channel,
                           Name(st.Channels[16 + d]).c_str(), e.trigger.c_str(),
                           e.direction.c_str(), OrDashes(e.status)));
    }
    L.insert(L.end(), {"", "", rule, "               Change of State During Trigger Condition",
                       rule, "", " AC Element", "              After",
                       " Time         Trigger   ElementName                      CH     RMS"});
    // The count is capped at the vector's size, and a negative count reads as 0.
    const size_t ac =
        std::min<size_t>(r.acElements.size(), static_cast<size_t>(std::max(0, r.acElementCount)));
    for (size_t i = 0; i < ac; ++i) {
        const ReportAcElement& e = r.acElements[i];
        // Channels are 1-based. Entries outside 1 to 16 are skipped rather than indexing outside
        // the analog records.
        if (e.channel < 1 || e.channel > 16) continue;
        const OscChannelRecord& ch = st.Channels[e.channel - 1];
        L.push_back(Format(" %12s %7.1f%s %-32.32s %02d %s", e.time.c_str(), e.triggerValue,
                           e.unit.c_str(), Name(ch).c_str(), e.channel,
                           MaxMinText(e.rmsValue, ch, ratioDigit, e.text).c_str()));
    }
    L.insert(L.end(), {"", " DC Element", "              After",
                       " Time         Trigger   ElementName                      CH Status"});
    const size_t dc =
        std::min<size_t>(r.dcElements.size(), static_cast<size_t>(std::max(0, r.dcElementCount)));
    for (size_t i = 0; i < dc; ++i) {
        const ReportDcElement& e = r.dcElements[i];
        // Digital channels 1 to 32 map to records 16 to 47. Others are skipped.
        if (e.channel < 1 || e.channel > 32) continue;
        L.push_back(Format(" %12s %7.1f%s %-32.32s %02d  %-3s", e.time.c_str(), e.triggerValue,
                           e.text.c_str(), Name(st.Channels[16 + e.channel - 1]).c_str(), e.channel,
                           OrDashes(e.status)));
    }
    L.insert(L.end(), {"", rule, "                       Result of Fault Location", rule});
    const size_t fl = std::min<size_t>(r.faultLocations.size(),
                                       static_cast<size_t>(std::max(0, r.faultLocationCount)));
    for (size_t i = 0; i < fl; ++i) {
        const ReportFaultLocation& e = r.faultLocations[i];
        L.push_back("");
        L.push_back(Format(" %s", e.name.c_str()));
        // Only values from 1 to 16 add a line naming that analog channel.
        for (int v : e.value)
            if (v >= 1 && v <= 16) L.push_back(Format(" %s", Name(st.Channels[v - 1]).c_str()));
        L.push_back(" Phase  Distance    Phase  Distance         Parameter");
        // Each result row holds seven texts. Positions 1–2 and 4–5 are each a distance with its
        // unit, formatted by Distance.
        for (const auto& row : e.result)
            L.push_back(Format("  %-1s     %-8s     %-2s    %-8s    %s", row[0].c_str(),
                               Distance(row[1], row[2]).c_str(), row[3].c_str(),
                               Distance(row[4], row[5]).c_str(), row[6].c_str()));
    }
    return L;
}

pic::Picture ReportPage(const std::vector<std::string>& lines, int reportPage,
                        const ReportPaging& paging, int lineHeight, const pic::Font& font,
                        double shift) {
    pic::Picture p(pic::Space::Page001mm);
    p.SetFont(font);
    p.SetPen(pic::kBlack);
    const int64_t first = static_cast<int64_t>(reportPage - 1) * paging.linesPerPage;
    // A page number below 1 returns the empty picture with only its font and pen set.
    if (reportPage < 1) return p;
    const int64_t last =
        std::min<int64_t>(static_cast<int64_t>(lines.size()) - 1, first + paging.linesPerPage - 1);
    for (int64_t i = first; i <= last; ++i)
        if (!lines[i].empty())
            p.Text(150, -(static_cast<double>((i - first + 2) * lineHeight) + shift), lines[i]);
    return p;
}

// ---- hard copy --------------------------------------------------------------------------------

CaptureRect ClampCapture(int left, int top, int right, int bottom, int displayW, int displayH) {
    CaptureRect r;
    r.x = std::max(0, left);
    r.y = std::max(0, top);
    // The rectangle is cut to the display. Example: left -10 and right 500 on a 400 wide display
    // give x 0 and w 400.
    r.w = std::min(right, displayW) - r.x;
    r.h = std::min(bottom, displayH) - r.y;
    return r;
}

const std::vector<uint32_t>& DrawingColours() {
    // The fixed list of colours that ReduceToGreys turns black. It is built once on first use and
    // returned by reference.
    static const std::vector<uint32_t> c = {
        0x000000, 0x0000BF, 0x0000FF, 0x00BF00, 0x00BFBF, 0x00FF00, 0x00FFFF, 0x404040,
        0x4040FF, 0x40FF40, 0x40FFFF, 0x808080, 0xBF0000, 0xBF00BF, 0xBFBF00, 0xBFBFBF,
        0xFF0000, 0xFF00FF, 0xFF4040, 0xFF40FF, 0xFFFF00, 0xFFFF40, 0xFFFFFF};
    return c;
}

namespace {
// Background colours as a sorted set (a style's shaded bars add many).
std::vector<uint32_t> ColourSet(std::vector<uint32_t> colours) {
    // The top byte is dropped, and the list is sorted and deduplicated so InSet can use a binary
    // search.
    for (uint32_t& c : colours) c &= 0xFFFFFF;
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
}
bool InSet(const std::vector<uint32_t>& set, uint32_t c) {
    return std::binary_search(set.begin(), set.end(), c);
}
}  // namespace

void ReduceToBlackAndWhite(uint32_t* px, size_t n, const std::vector<uint32_t>& background) {
    const std::vector<uint32_t> set = ColourSet(background);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = px[i] & 0xFFFFFF;
        // White and any background colour become white; every other colour becomes black. The top
        // byte of each pixel is ignored and cleared.
        px[i] = c == 0xFFFFFF || InSet(set, c) ? 0xFFFFFF : 0x000000;
    }
}

void ReduceToGreys(uint32_t* px, size_t n, std::vector<uint32_t> background, uint32_t key) {
    const std::vector<uint32_t>& drawing = DrawingColours();
    auto isDrawing = [&drawing](uint32_t c) {
        return std::find(drawing.begin(), drawing.end(), c) != drawing.end();
    };
    // A background colour that is also a drawing colour is replaced by white. Pixels of that
    // colour are then drawn black rather than treated as background.
    for (uint32_t& b : background)
        if (isDrawing(b & 0xFFFFFF)) b = 0xFFFFFF;
    const std::vector<uint32_t> set = ColourSet(std::move(background));
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = px[i] & 0xFFFFFF;
        // White, the key colour and background colours become white. Drawing colours are checked
        // next and become black.
        if (c == 0xFFFFFF || c == key || InSet(set, c)) {
            px[i] = 0xFFFFFF;
        } else if (isDrawing(c)) {
            px[i] = 0x000000;
        } else {
            // Other colours become a grey weighted 77 red, 150 green and 29 blue out of 256. A
            // colour whose three parts are all 100 stays at grey 100.
            const uint32_t g =
                (pic::GreenOf(c) * 150u + pic::BlueOf(c) * 29u + pic::RedOf(c) * 77u) >> 8;
            px[i] = g | (g << 8) | (g << 16);
        }
    }
}

bool FitHardCopy(int W, int H, int Rx, int Ry, int w, int h, FitRect& out) {
    // Fails on any non-positive size, or when the margins Rx and Ry leave no room on W × H.
    if (w <= 0 || h <= 0 || Rx <= 0 || Ry <= 0 || W <= Rx || H <= Ry) return false;
    out.x = Rx / 2;
    out.y = Ry / 2;
    const double aw = W - Rx, ah = H - Ry;
    // Compares the two aspect ratios to decide whether height or width limits the fit. Example: W
    // 1000, H 800, Rx = Ry = 100, and a 400 × 200 capture compare 1800 with 2800. The width
    // limits, giving 900 × 450 at offset (50, 50).
    if (aw * h / Rx > ah * w / Ry) {
        out.h = static_cast<int>(ah);
        out.w = static_cast<int>(ah * w / (static_cast<double>(h) * Ry) * Rx);
    } else {
        out.w = static_cast<int>(aw);
        out.h = static_cast<int>(aw * h / (static_cast<double>(Rx) * w) * Ry);
    }
    return true;
}

}  // namespace printing

namespace printing {

namespace {
bool ReadWhole(const std::string& text, long long& v) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Empty text or text of only spaces is rejected.
    if (i == text.size()) return false;
    char* end = nullptr;
    v = std::strtoll(text.c_str() + i, &end, 10);
    if (end == text.c_str() + i) return false;
    while (*end == ' ') ++end;
    // Only spaces may follow the number. " 12 " reads 12, but "12a" fails.
    return *end == '\0';
}
}  // namespace

RangeCheck CheckPrintRange(const std::string& start, const std::string& count, int T) {
    RangeCheck r;
    long long s = 0, c = 0;
    // The numbers are read as long long so that huge typed values fail the range test instead of
    // overflowing. The start must lie in 0 to T − 1.
    if (!ReadWhole(start, s) || s < 0 || s >= T) {
        r.message = Format("Enter a number from 0 among %d\n at Start time", T - 1);
        return r;
    }
    // The count must be at least 1 and must not run past T. With T = 20 and start 15 it may be 1
    // to 5, and the message says "from 1 among 5".
    if (!ReadWhole(count, c) || c < 1 || c > T - s) {
        r.message =
            Format("Enter a number from 1 among %d\n at Print time", static_cast<int>(T - s));
        return r;
    }
    r.ok = true;
    r.start = static_cast<int>(s);
    r.count = static_cast<int>(c);
    return r;
}

}  // namespace printing
