/*
 * Builds the measurement windows' pictures and the RMS list from what a HostView exposes: channel
 * records, sample windows, cursor positions and settings. Each row function formats one channel at
 * a sample position and falls back to a dash or no-value text when the channel, its Conv or its
 * samples are missing; CommonFrame places a caption, the rows and a cursor footer around any of
 * them. The phase rows share one PhaseReference measured per picture, and BuildMeasurePicture
 * picks a builder by template id. DrawRmsList lays out RMS values in pixels or page units chosen
 * by the sign of its scale.
 */
#include "viewer/core/Measure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "common/TimeText.h"
#include "common/Units.h"
#include "platform/Encoding.h"
#include "plugin/ValueRules.h"
#include "viewer/core/FaultTime.h"

namespace measure {

using plugin::Format;
using plugin::FormatText;
using plugin::HostView;

namespace {

// Calib and Conv are read through LoadF64 from the record's bytes at the field offsets rather than
// by member access.
double Calib(const OscChannelRecord& ch) {
    return LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Calib));
}
double Conv(const OscChannelRecord& ch) {
    return LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Conv));
}
bool Usable(const OscChannelRecord& ch) { return IsPhaseUsableChannel(ch); }

// Secondary-side scale without unit factor or ratio (the phase window's RMS); 0 for Conv 0.
double SecondaryScale(const OscChannelRecord& ch) {
    // Example: Calib 1 and Conv 2 give sqrt2/2, about 0.707; a Conv of 0 yields 0 instead of a
    // division by zero.
    const double conv = Conv(ch);
    return conv == 0.0 ? 0.0 : Calib(ch) * kCalcSqrt2 / conv;
}

const char* Text(const HostView& host, int id) { return GetLangText(host.Language(), id); }

// Caption, sixteen rows and the common two-line footer.
template <class Row>
pic::Picture CommonFrame(const HostView& host, const std::string& caption, const Row& row) {
    pic::Picture pic(pic::Space::Pixels);
    pic.SetFont(MeasureFont(host.Language()));
    pic.SetPen(pic::kBlack);
    pic.Text(8, 4, caption);
    // Without an active position every row gets -1 and the footer's time uses 0; a negative active
    // cursor is captioned as cursor 0.
    int32_t p = -1;
    const bool hasPos = MeasurePos(host, p);
    for (int c = 0; c < kRows; ++c) pic.Text(8, 24 + 20 * c, row(host, c, hasPos ? p : -1));
    const int lang = host.Language();
    const int active = host.ActiveCursor();
    pic.Text(8, 364, FormatCursorRangeCaption(lang, host.TimeMode(), active < 0 ? 0 : active));
    int32_t p0 = 0;
    host.CursorPos(0, p0);
    pic.Text(28, 384,
             FormatActiveCursorTime(lang, hasPos ? p : 0, p0, host.TimeMode(), host.SecondCycle(),
                                    host.Fs(), host.N()));
    return pic;
}

}  // namespace

// A fixed-pitch face keeps the width-padded row formats aligned in columns; the language's text 4
// names the face, with Courier New when that text is empty.
pic::Font MeasureFont(int language, double height) {
    pic::Font f;
    f.face = GetLangText(language, 4);
    if (f.face.empty()) f.face = "Courier New";
    f.height = height;
    f.fixedPitch = true;
    return f;
}

bool MeasurePos(const HostView& host, int32_t& p) { return host.ActivePos(p); }

double PhysicalScale(const OscChannelRecord& ch, int henseiType) {
    return plugin::ChannelScale(ch, henseiType);
}

double PhysicalRms(const HostView& host, int c, int32_t p) {
    const OscChannelRecord* ch = host.Channel(c);
    // -1 marks no value: a missing or non-analog channel, an unusable one, a Conv not above 0 (NaN
    // included) or no window at p; callers test for a negative result.
    if (ch == nullptr || c >= kAnalogChannels || !Usable(*ch) || !(Conv(*ch) > 0.0)) return -1.0;
    const int16_t* w = host.Window(c, p);
    if (w == nullptr) return -1.0;
    return CalcRms(w, host.N(), PhysicalScale(*ch, host.HenseiType()));
}

// ---------------------------------------------------------------------------------------------
// Frequency

// ---------------------------------------------------------------------------------------------
// Rows

std::string InstantRow(const HostView& host, int c, int32_t p) {
    const OscChannelRecord* ch = host.Channel(c);
    const int16_t* s = host.Sample(c, p);
    if (ch == nullptr || c >= kAnalogChannels || Conv(*ch) == 0.0 || s == nullptr)
        return Format(" %2d : -----------", c + 1);
    std::string unitText;
    double v =
        plugin::ValueWithUnit(host, ch->Unit, *s * PhysicalScale(*ch, host.HenseiType()), unitText);
    // Units 144 to 255 take their name from the unit code instead of ValueWithUnit's text and add
    // the channel's Offset after scaling.
    if (ch->Unit >= 144 && ch->Unit <= 255) {
        unitText = GetUnitNameByCode(ch->Unit);
        v += ch->Offset;
    }
    return Format(" %2d : %9.2f%2s", c + 1, RoundToDigits(v, 2), unitText.c_str());
}

std::string RmsRow(const HostView& host, int c, int32_t p) {
    double v = PhysicalRms(host, c, p);
    std::string unitText;
    // A non-negative RMS means the channel was found, so ch is not null here; the value is tested
    // again after ValueWithUnit.
    if (v >= 0.0) {
        const OscChannelRecord* ch = host.Channel(c);
        v = plugin::ValueWithUnit(host, ch->Unit, v, unitText);
    }
    if (v >= 0.0) return Format("  %2d : %8.2f%2s", c + 1, v, unitText.c_str());
    return Format("  %2d : %s", c + 1, Text(host, 16));
}

namespace {

// The reference window of the phase rows at p, measured once for all rows.
struct PhaseReference {
    int channel = -1;
    const OscChannelRecord* record = nullptr;
    const int16_t* window = nullptr;
    CalcWindowMeasures measures;
    double rms = -1.0;
    bool signal = false;  // above the noise floor
};

// BuildPhasePicture calls this once so all its rows reuse the reference window's analysis; the
// signal test takes the RMS at scale 1, in raw sample units.
PhaseReference MeasurePhaseReference(const HostView& host, int32_t p) {
    PhaseReference r;
    r.channel = host.ReferenceChannel();
    r.record = host.Channel(r.channel);
    r.window = host.Window(r.channel, p);
    if (r.record != nullptr && r.window != nullptr) {
        r.measures = CalcMeasureWindow(r.window, host.N());
        r.rms = CalcRmsMeasured(r.measures, host.N(), SecondaryScale(*r.record));
        r.signal = plugin::WindowHoldsSignalAtRms(r.window, host.N(),
                                                  CalcRmsMeasured(r.measures, host.N(), 1.0));
    }
    return r;
}

// The phase row of channel c against the measured reference: the lag and both RMS values from
// the windows' measures, which give CalcRms and CalcPhaseAngle's very values. A window below
// the noise floor, the channel's or the reference's, has no phase.
std::string PhaseRowAgainst(const HostView& host, const PhaseReference& ref, int c, int32_t p) {
    const OscChannelRecord* ch = host.Channel(c);
    const int16_t* win = host.Window(c, p);
    std::string row;
    if (ref.window != nullptr && ch != nullptr && win != nullptr && Usable(*ch)) {
        const int32_t n = host.N();
        const CalcWindowMeasures m = CalcMeasureWindow(win, n);
        const double rms = CalcRmsMeasured(m, n, SecondaryScale(*ch));
        // Both RMS values must reach 0.01 on the secondary scale and both windows must hold
        // signal; otherwise the row falls back to text 16.
        if (rms >= 0.01 && ref.rms >= 0.01 && ref.signal &&
            plugin::WindowHoldsSignalAtRms(win, n, CalcRmsMeasured(m, n, 1.0))) {
            const double lag =
                CalcPhaseAngleMeasured(ref.measures, m, win == ref.window,
                                       plugin::ChannelHosei(*ref.record), plugin::ChannelHosei(*ch));
            row = Format(" %2d : %6.2f%s", c + 1, plugin::DisplayAngle(lag, host.IsouMode()),
                         Text(host, 17));
        }
    }
    if (row.empty()) row = Format(" %2d : %s", c + 1, Text(host, 16));
    // The reference channel's row replaces its leading blank with an asterisk, so '  3 : ' becomes
    // '* 3 : '.
    if (c == ref.channel && !row.empty()) row[0] = '*';
    return row;
}

}  // namespace

// Measures the reference anew on each call; BuildPhasePicture shares one measurement across its
// rows instead.
std::string PhaseRow(const HostView& host, int c, int32_t p) {
    return PhaseRowAgainst(host, MeasurePhaseReference(host, p), c, p);
}

std::string FrequencyRow(const HostView& host, int c, int32_t p) {
    const OscChannelRecord* ch = host.Channel(c);
    // An absent or unusable channel skips the zero-cross count and shows text 16, as does any
    // frequency at or below 0.
    const double f = (ch != nullptr && Usable(*ch)) ? CalcFrequencyZeroCross(host, c, p) : -1.0;
    if (f <= 0.0) return Format(" %2d : %s", c + 1, Text(host, 16));
    return Format(" %2d : %6.2f%s", c + 1, f, Text(host, 21));
}

std::string HarmonicsRow(const HostView& host, int c, int32_t p) {
    const auto dashes = [&] { return Format(" %2d :%s", c + 1, Text(host, 23)); };
    const OscChannelRecord* ch = host.Channel(c);
    const int16_t* w = host.Window(c, p);
    const int32_t n = host.N();
    // A Conv of 0 would divide every value by zero: the dash row. Noise alone has no
    // harmonics to speak of: the dash row too.
    if (ch == nullptr || w == nullptr || !Usable(*ch) || Conv(*ch) == 0.0 ||
        !plugin::WindowHoldsSignal(w, n))
        return dashes();
    const double scale = PhysicalScale(*ch, host.HenseiType());
    // h[1] to h[11] hold the RMS of orders 1 to 11 and pct[k] holds order k as a percentage of the
    // fundamental; index 0 stays unused.
    double h[12] = {};
    double pct[12] = {};
    CalcHarmonicRmsSeries(w, n, scale, 11, &h[1]);
    double v = h[1];
    // Example: h[1] 100 and h[3] 5 give pct[3] 5.0.
    if (std::fabs(h[1]) >= 1e-5) {
        for (int k = 2; k <= 11; ++k) pct[k] = h[k] / h[1] * 100.0;
    } else {
        // No fundamental: the row shows dashes, and the higher orders are not measured.
        for (int k = 2; k <= 11; ++k) h[k] = 0.0;
        v = -1.0;
    }
    const double distortion = CalcDistortionRatio(&h[1], 11) * 100.0;
    // Voltage units 0 and 128 use the voltage limit and current units 1, 129 and 113 the current
    // limit; any other unit, or no settings, leaves the limit at 0. The RMS compared with it uses
    // ratio type 1, not the host's HenseiType.
    if (v >= 0.0) {
        const ViewerSettings* s = host.Setting();
        double limit = 0.0;
        if (s != nullptr) {
            if (ch->Unit == 0 || ch->Unit == 128)
                limit = s->Flag_V_Ham_Limit;
            else if (ch->Unit == 1 || ch->Unit == 129 || ch->Unit == 113)
                limit = s->Flag_A_Ham_Limit;
        }
        const double secondary = Calib(*ch) * kCalcSqrt2 * GetUnitFactor(ch->Unit) / Conv(*ch) /
                                 GetRatioFactor(1, ch->RatioOsc, ch->RatioRy);
        if (CalcRms(w, n, secondary) < limit) v = -1.0;
    }
    if (v < 0.0) return dashes();
    std::string unitText;
    v = plugin::ValueWithUnit(host, ch->Unit, v, unitText);
    if (v < 0.0) return dashes();
    // Each percent sign is passed as a %c argument; the row ends with pct[2] to pct[11] and then
    // the distortion ratio.
    return Format(
        " %2d : %8.2f%2s   %6.1f%c %6.1f%c %6.1f%c %6.1f%c %6.1f%c %6.1f%c %6.1f%c "
        "%6.1f%c %6.1f%c %6.1f%c %6.1f%c",
        c + 1, v, unitText.c_str(), pct[2], '%', pct[3], '%', pct[4], '%', pct[5], '%', pct[6], '%',
        pct[7], '%', pct[8], '%', pct[9], '%', pct[10], '%', pct[11], '%', distortion, '%');
}

// ---------------------------------------------------------------------------------------------
// Windows

pic::Picture BuildInstantPicture(const HostView& host) {
    return CommonFrame(host, FormatRatioSideCaption(host.Language(), 0, host.HenseiType()),
                       &InstantRow);
}

pic::Picture BuildRmsPicture(const HostView& host) {
    return CommonFrame(host, FormatRatioSideCaption(host.Language(), 15, host.HenseiType()),
                       &RmsRow);
}

namespace {

std::string PhaseCaptionFor(const HostView& host, const PhaseReference& ref) {
    // Where the cursor's windows exist but the reference's holds no signal, no row has an
    // angle: the caption says why.
    const bool silent = ref.window != nullptr &&
                        (!Usable(*ref.record) || !ref.signal || !(ref.rms >= 0.01));
    // A missing reference window, as with no cursor position, does not count as silent and keeps
    // the normal caption.
    if (!silent) return Text(host, host.IsouMode() == 0 ? 18 : 19);
    if (host.Language() != 0) return Format(" Ref %d: no signal", ref.channel + 1);
    // Language 0 gets a text converted from UTF-8 to CP932 once and kept in statics; other
    // languages get the English text above.
    static const std::string reference = platform::Utf8ToCp932(" 基準");
    static const std::string none = platform::Utf8ToCp932("CH:信号なし");
    return reference + std::to_string(ref.channel + 1) + none;
}

}  // namespace

// Measures the reference the same way as BuildPhasePicture, so the caption agrees with that
// picture's rows.
std::string PhaseCaption(const HostView& host) {
    int32_t p = -1;
    return PhaseCaptionFor(host, MeasurePhaseReference(host, MeasurePos(host, p) ? p : -1));
}

pic::Picture BuildPhasePicture(const HostView& host) {
    int32_t p = -1;
    const PhaseReference ref = MeasurePhaseReference(host, MeasurePos(host, p) ? p : -1);
    // The lambda holds ref by reference, which lives until CommonFrame returns, so every row uses
    // the one reference measured above.
    return CommonFrame(host, PhaseCaptionFor(host, ref), [&ref](const HostView& h, int c, int32_t at) {
        return PhaseRowAgainst(h, ref, c, at);
    });
}

pic::Picture BuildFrequencyPicture(const HostView& host) {
    return CommonFrame(host, Format("%s", Text(host, 20)), &FrequencyRow);
}

pic::Picture BuildHarmonicsPicture(const HostView& host) {
    // Builds its own frame rather than CommonFrame: the caption passes the ratio caption through
    // text 22 and the footer is a single plugin::TimeLine line.
    pic::Picture pic(pic::Space::Pixels);
    pic.SetFont(MeasureFont(host.Language()));
    pic.SetPen(pic::kBlack);
    pic.Text(8, 4,
             FormatText(Text(host, 22), plugin::RatioCaption(host.Language(), host.HenseiType())));
    int32_t p = -1;
    if (!MeasurePos(host, p)) p = -1;
    for (int c = 0; c < kRows; ++c) pic.Text(8, 24 + 20 * c, HarmonicsRow(host, c, p));
    pic.Text(8, 364, plugin::TimeLine(host));
    return pic;
}

double CursorInterval(const HostView& host, int a, int b, bool cycles) {
    int32_t pa = 0, pb = 0;
    if (!host.CursorPos(a, pa) || !host.CursorPos(b, pb)) return 0.0;
    // The difference is taken in double so two far-apart int32 positions cannot overflow; a cursor
    // the host cannot place gives 0 for the whole interval.
    const double d = static_cast<double>(pb) - pa;
    return (cycles ? CycleTenths(d, host.N()) : MsecTenths(d, host.Fs())) / 10.0;
}

pic::Picture BuildCursorTimePicture(const HostView& host) {
    pic::Picture pic(pic::Space::Pixels);
    pic::Font font = MeasureFont(host.Language());
    // The face is Courier New whatever the language's font text says; the texts below are fixed
    // English.
    font.face = "Courier New";
    pic.SetFont(font);
    pic.SetPen(pic::kBlack);
    const bool cycles = host.SecondCycle() != 0;
    pic.Text(8, 24, "Time between Cursors");
    // The first block gives cursor i to i+1 for i 0 to 7; the second, from y 244, gives each of
    // cursors 1 to 8 measured from cursor 0.
    for (int i = 0; i < 8; ++i)
        pic.Text(8, 44 + 20 * i,
                 cycles ? Format("Between cursors %d-%d : %6.1fcycle", i, i + 1,
                                 CursorInterval(host, i, i + 1, true))
                        : Format("Between cursors %d-%d : %7.1fmsec", i, i + 1,
                                 CursorInterval(host, i, i + 1, false)));
    pic.Text(8, 224, "  Time from cursor0");
    for (int k = 1; k <= 8; ++k)
        pic.Text(8, 244 + 20 * (k - 1),
                 cycles ? Format("Cursor%d from Cursor0 : %6.1fcycle", k,
                                 CursorInterval(host, 0, k, true))
                        : Format("Cursor%d from Cursor0 : %7.1fmsec", k,
                                 CursorInterval(host, 0, k, false)));
    return pic;
}

std::string DiffVoltValue(const HostView& host, int row, int32_t p) {
    const ViewerSettings* s = host.Setting();
    if (s == nullptr || row < 0 || row > 3) return "---";
    double value[2] = {};
    const int channels[2] = {s->Vn_ch[0][row], s->Vn_ch[1][row]};
    for (int k = 0; k < 2; ++k) {
        const OscChannelRecord* ch =
            channels[k] < kAnalogChannels ? host.Channel(channels[k]) : nullptr;
        // A channel outside the analog channels, a unit other than V or kV, a Conv of 0 or a
        // cursor outside the record give no value.
        if (ch == nullptr || (ch->Unit != 0 && ch->Unit != 128) || Conv(*ch) == 0.0) return "---";
        const int16_t* sample = host.Sample(channels[k], p);
        if (sample == nullptr) return "---";
        // Sample times Calib and sqrt2 over Conv and the ratio factor of the host's type, with kV
        // channels multiplied by 1000 so both values are in volts.
        value[k] = *sample * Calib(*ch) * kCalcSqrt2 * (ch->Unit == 128 ? 1000.0 : 1.0) /
                   Conv(*ch) / GetRatioFactor(host.HenseiType(), ch->RatioOsc, ch->RatioRy);
    }
    // The result is the second set minus the first; beyond 1000 either way it is divided by 1000
    // and labeled with text 9 instead of text 7, so 1500 shows as 1.50.
    double d = value[1] - value[0];
    int unit = 7;
    if (d > 1000.0 || d < -1000.0) {
        d /= 1000.0;
        unit = 9;
    }
    return Format("%8.2f %s", d, Text(host, unit));
}

pic::Picture BuildDiffVoltPicture(const HostView& host) {
    pic::Picture pic(pic::Space::Pixels);
    pic.SetFont(MeasureFont(host.Language()));
    pic.SetPen(pic::kBlack);
    pic.Text(8, 4, "Vx = Vx2 - Vx1");
    static const char* const kLabels[4] = {"Van", "Vbn", "Vcn", "Vo"};
    int32_t p = -1;
    if (!MeasurePos(host, p)) p = -1;
    for (int i = 0; i < 4; ++i) {
        pic.Text(8, 44 + 20 * i, kLabels[i]);
        pic.Text(80, 44 + 20 * i, DiffVoltValue(host, i, p));
    }
    return pic;
}

pic::Picture BuildMeasurePicture(int templateId, const HostView& host) {
    switch (templateId) {
        case kInstantTemplate: return BuildInstantPicture(host);
        case kRmsTemplate: return BuildRmsPicture(host);
        case kPhaseTemplate: return BuildPhasePicture(host);
        case kFrequencyTemplate: return BuildFrequencyPicture(host);
        case kHarmonicsTemplate: return BuildHarmonicsPicture(host);
        case kCursorTimeTemplate: return BuildCursorTimePicture(host);
        case kDiffVoltTemplate: return BuildDiffVoltPicture(host);
        // An unknown template id gives an empty picture.
        default: return pic::Picture();
    }
}

// ---------------------------------------------------------------------------------------------
// RMS list

int32_t RmsListReferenceSample(const HostView& host, const OscFileHeader& header) {
    const ViewerSettings* s = host.Setting();
    // Without settings the reference time defaults to 0.15; with header.Sample 4800 the product is
    // 720 samples. A non-finite, negative or above-kMaxSamples result returns sample 0 directly,
    // without ReferenceBeforeTrigger.
    const double t = s ? s->Flag_TimeOfRefVal : 0.15;
    const double q = static_cast<double>(WholeSamples(static_cast<double>(header.Sample) * t));
    if (!std::isfinite(q) || q < 0 || q > kMaxSamples) return 0;
    return static_cast<int32_t>(
        ReferenceBeforeTrigger(static_cast<int64_t>(q), header.DataSample, header.Cyc));
}

namespace {}  // namespace

namespace {

// A UTF-8 text in a column of `cells` character cells: cut before the first character that does
// not fit (never within one), then padded with blanks to the column's width.
std::string Utf8Column(std::string_view utf8, size_t cells) {
    std::string out;
    size_t used = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length (below 0xC0 one byte, which also steps over a
        // stray continuation byte), cut to the bytes left so a truncated sequence cannot read past
        // the end.
        size_t len = b < 0xC0 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        len = std::min(len, utf8.size() - i);
        const size_t w = pic::Utf8Cells(utf8.substr(i, len));
        // The column stops before a character that would overrun it, so used never exceeds cells
        // and the padding cannot underflow; a two-cell character with one cell left ends the text
        // and one blank fills the cell.
        if (used + w > cells) break;
        out.append(utf8.substr(i, len));
        used += w;
        i += len;
    }
    out.append(cells - used, ' ');
    return out;
}

}  // namespace

// The channel's number, its name in a column of 32 cells and its line in one of 12 (UTF-8).
std::string PaddedNameRow(const HostView& host, int c) {
    return Format("%2d    ", c + 1) + Utf8Column(host.ChannelName(c), 32) + " " +
           Utf8Column(host.CircuitName(c), 12);
}

namespace {

// A list time column: position p from the record start in msec or cycles, as text 29 or 30.
std::string ListTime(const HostView& host, const OscFileHeader& header, int32_t p, bool withBlank) {
    const bool cycles = host.SecondCycle() != 0;
    const double t = (cycles ? CycleTenths(p, header.Cyc) : MsecTenths(p, header.Sample)) / 10.0;
    const std::string text = FormatText(Text(host, cycles ? 30 : 29), t);
    // Only the reference column asks for the blank, and only in cycle mode is one added.
    return (withBlank && cycles) ? " " + text : text;
}

}  // namespace

namespace {
std::string RmsListValue(const HostView& host, int c, int32_t p) {
    const double v = PhysicalRms(host, c, p);
    if (v < 0.0) return Text(host, 31);
    std::string unitText;
    const double shown = plugin::ValueWithUnit(host, host.Channel(c)->Unit, v, unitText);
    return Format(" %9.2f%2s", shown, unitText.c_str());
}
}  // namespace

pic::Picture DrawRmsList(const HostView& host, const OscFileHeader& header, double s, double widthA,
                         const pic::Font& font) {
    // A negative s selects Page01mm space, adds g of 40 to every line below the caption and places
    // the value column by widthA; in pixels the values start at x 344.
    pic::Picture pic(s < 0 ? pic::Space::Page01mm : pic::Space::Pixels);
    pic.SetFont(font);
    pic.SetPen(pic::kBlack);
    const double g = s < 0 ? 40 : 0;
    // y multiplies by s and truncates, so with a negative s every y is negative.
    auto y = [&](double units) { return std::trunc(units * s); };
    const double valueX = s >= 0 ? 344 : 8 + std::trunc((widthA + 4) * 40.75);
    const int lang = host.Language();

    pic.Text(8, y(s >= 0 ? 10 : 30),
             Format("%s%s", Text(host, 26), plugin::RatioCaption(lang, host.HenseiType())));

    // A cursor the host cannot place leaves its position at 0.
    int32_t c0 = 0, c1 = 0, c2 = 0;
    host.CursorPos(0, c0);
    host.CursorPos(1, c1);
    host.CursorPos(2, c2);
    const double ms = MsecTenths(static_cast<double>(c2) - c0, header.Sample) / 10.0;
    // Cycles are computed only when header.Cyc exceeds 1; otherwise 0 is shown.
    const double cyc =
        header.Cyc > 1 ? CycleTenths(static_cast<double>(c2) - c0, header.Cyc) / 10.0 : 0.0;
    pic.Text(8, y(g + 30), FormatText(Text(host, 27), ms, cyc, 0, 1, 2));

    // The header line lists the reference time followed by the three cursors' times, in the order
    // of each row's value columns.
    const int32_t q = RmsListReferenceSample(host, header);
    std::string head = Text(host, 28);
    head += ListTime(host, header, q, true);
    for (int32_t p : {c0, c1, c2}) head += ListTime(host, header, p, false);
    pic.Text(8, y(g + 50), head);

    for (int c = 0; c < kRows; ++c) {
        const double rowY = y(g + 70 + 20 * c);
        const OscChannelRecord* ch = host.Channel(c);
        // The name is drawn only for channels the host has, while every row gets its value
        // columns, with text 31 where there is no value.
        if (ch != nullptr) pic.Utf8Text(8, rowY, PaddedNameRow(host, c));
        // The reference time must leave a whole cycle before it.
        std::string values = q >= host.N() ? RmsListValue(host, c, q) : Text(host, 31);
        for (int32_t p : {c0, c1, c2}) values += RmsListValue(host, c, p);
        pic.Text(valueX, rowY, values);
    }
    return pic;
}

}  // namespace measure
