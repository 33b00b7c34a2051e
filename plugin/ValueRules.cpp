/*
 * Shared helpers for the analysis plug-ins: printf-style formatting, sample times that read back
 * as the same sample, channel scale factors read from record fields, and signal checks passed on
 * to the calc library. It also covers phasor subtraction, captions and labels chosen by language
 * text ids, cursor time lines, the menu-name copy and a zero-crossing frequency estimate. Each
 * function reads only its arguments and the HostView it is given.
 */
#include "plugin/ValueRules.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "common/TimeText.h"
#include "common/Units.h"

namespace plugin {

// vsnprintf consumes the va_list it is given, so the first try uses a copy and the original is
// kept for a second, exactly sized pass. Output under 256 bytes needs no heap buffer; a negative
// result yields an empty string.
std::string FormatV(const char* fmt, va_list ap) {
    char small[256];
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = FormatV(fmt, ap);
    va_end(ap);
    return s;
}

std::string FormatText(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = FormatV(fmt, ap);
    va_end(ap);
    return s;
}

namespace {

// Reads Calib and Conv as doubles from the record's bytes at their field offsets. The scale is
// Calib·√2·unitFactor / Conv / ratio factor; ChannelUsable is the check for a positive Conv.
double ScaleWithFactor(const OscChannelRecord& ch, int henseiType, double unitFactor) {
    const double calib =
        LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Calib));
    const double conv =
        LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Conv));
    return calib * kCalcSqrt2 * unitFactor / conv /
           GetRatioFactor(henseiType, ch.RatioOsc, ch.RatioRy);
}

}  // namespace

// to_chars with no precision writes the shortest digits that read back as the same double.
std::string ShortestNumber(double v) {
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Returns text for sample·1000/fs milliseconds whose parsed value, times fs/1000 and truncated,
// gives the sample back. Example: fs 1000, sample 3: ms is 3 and "3" lands, so first is 0 and no
// rounding is shorter, giving "3".
std::string SampleTimeText(int32_t sample, double fs) {
    const double ms = fs > 0.0 ? static_cast<double>(sample) * 1000.0 / fs : 0.0;
    // A non-positive or NaN rate gives the time 0.
    if (!(fs > 0.0)) return ShortestNumber(ms);
    auto lands = [&](const std::string& t) {
        return std::trunc(std::strtod(t.c_str(), nullptr) * fs / 1000.0) ==
               static_cast<double>(sample);
    };
    // Where the time's own double falls a hair below its sample, the next doubles above it.
    std::string exact;
    double v = ms;
    // Tries at most 64 successive doubles upward and keeps the first one whose text lands.
    for (int k = 0; k < 64 && exact.empty(); ++k, v = std::nextafter(v, HUGE_VAL)) {
        std::string t = ShortestNumber(v);
        if (lands(t)) exact = std::move(t);
    }
    // The time rounded to the fewest decimals that still lands in the sample, when that is
    // shorter than the round-trip digits; never coarser than one sample, so that neighbouring
    // samples show different times.
    int first = 0;
    // Finds the fewest decimals whose step is no larger than one sample period. Example: at 4800
    // Hz the period is about 0.208 ms, so first is 1.
    for (double unit = 1.0; unit > 1000.0 / fs && first < 17; unit /= 10.0) ++first;
    auto decimals = [](int d, double v) {
        std::string t = Format("%.*f", d, v);
        if (t.find('.') != std::string::npos) {
            while (t.back() == '0') t.pop_back();
            if (t.back() == '.') t.pop_back();
        }
        return t;
    };
    // A rounding counts when it is more than two digits shorter than the round-trip digits (a
    // short exact time stays as it is).
    auto shorter = [&](const std::string& t) {
        return exact.empty() || t.size() + 2 < exact.size();
    };
    for (int d = first; d <= 17; ++d) {
        std::string t = decimals(d, ms);
        if (!shorter(t)) break;
        if (lands(t)) return t;
    }
    // Where every rounding to the nearest falls short of the sample (a time such as 2083.333...
    // ms, sample 10000 at 4800 Hz), the fewest decimals rounded up that land in it.
    for (int d = first; d <= 15; ++d) {
        const double scale = std::pow(10.0, d);
        // Example from the comment above: 2083.3 × 4.8 = 9999.84 truncates to 9999 and fails,
        // while 2083.4 gives 10000.32 and lands.
        std::string t = decimals(d, std::ceil(ms * scale) / scale);
        if (!shorter(t)) break;
        if (lands(t)) return t;
    }
    // With nothing landing, this falls back to the plain shortest digits of the time.
    return exact.empty() ? ShortestNumber(ms) : exact;
}

double ChannelScale(const OscChannelRecord& ch, int henseiType) {
    return ScaleWithFactor(ch, henseiType, GetUnitFactor(ch.Unit));
}

// Differs from ChannelScale only in the true flag passed to GetUnitFactor.
double ChannelScaleMilli65(const OscChannelRecord& ch, int henseiType) {
    return ScaleWithFactor(ch, henseiType, GetUnitFactor(ch.Unit, true));
}

// A positive Conv is required because ScaleWithFactor divides by it.
bool ChannelUsable(const OscChannelRecord& ch) {
    const double conv =
        LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Conv));
    return conv > 0.0;
}

bool PhasorUsable(const OscChannelRecord& ch) {
    return ChannelUsable(ch) && IsPhaseUsableChannel(ch);
}

// A null window never holds a signal; otherwise the RMS is taken on raw samples (factor 1.0).
bool WindowHoldsSignal(const int16_t* last, int32_t n) {
    return last != nullptr && WindowHoldsSignalAtRms(last, n, CalcRms(last, n, 1.0));
}

bool WindowHoldsSignalAtRms(const int16_t* last, int32_t n, double rawRms) {
    return CalcWindowHoldsSignalAtRms(last, n, rawRms);
}

bool SignalAboveFloor(double rawRms, double rawFundamentalRms) {
    return CalcSignalAboveFloor(rawRms, rawFundamentalRms);
}

// Stops at the first window with a signal; a count of 0 gives false.
bool AnyWindowHoldsSignal(const int16_t* const* windows, int count, int32_t n) {
    for (int k = 0; k < count; ++k)
        if (WindowHoldsSignal(windows[k], n)) return true;
    return false;
}

double ChannelHosei(const OscChannelRecord& ch) {
    return LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Hosei));
}

// Mode 0 mirrors the angle: 30 becomes 330. A lag of 0 stays 0 rather than becoming 360.
double DisplayAngle(double lagDeg, int isouMode) {
    if (isouMode == 0 && lagDeg != 0.0) return 360.0 - lagDeg;
    return lagDeg;
}

// Subtracts in rectangular form. x is clamped to ±1e-5 so atan never divides by zero (an exact 0
// becomes +1e-5). Example: 1∠0 − 1∠90 gives x 1, y −1, magnitude √2 and −45°, moved to 315.
void PhasorDifference(double magA, double degA, double magB, double degB, double& mag,
                      double& deg) {
    const double a1 = degA * kCalcPi / 180.0;
    const double a2 = degB * kCalcPi / 180.0;
    double x = magA * std::cos(a1) - magB * std::cos(a2);
    const double y = magA * std::sin(a1) - magB * std::sin(a2);
    mag = std::sqrt(x * x + y * y);
    if (std::fabs(x) < 1e-5) x = x < 0.0 ? -1e-5 : 1e-5;
    deg = std::atan(y / x) * 180.0 / kCalcPi;
    if (x < 0.0) deg += 180.0;
    if (deg < 0.0) deg += 360.0;
    if (deg >= 360.0) deg -= 360.0;
}

const char* AngleCaption(int language, int isouMode) {
    return GetLangText(language, isouMode == 0 ? 40 : 41);
}

const char* RatioCaption(int language, int henseiType) {
    // henseiType 1 and 2 pick their own captions; any other value picks the default.
    const int id = (henseiType == 1) ? 2 : (henseiType == 2) ? 3 : 1;
    return GetLangText(language, id);
}

namespace {
// Text ids of the sixteen rows per label scheme.
constexpr int kLabelIds[3][16] = {
    {73, 74, 75, 76, 81, 82, 83, 84, 77, 78, 79, 80, 85, 86, 87, 84},
    {89, 90, 91, 76, 95, 96, 97, 84, 92, 93, 94, 80, 98, 99, 100, 84},
    {74, 101, 89, 76, 103, 104, 105, 84, 78, 102, 92, 80, 106, 107, 108, 84},
};
}  // namespace

int PhaseLabelTextId(int scheme, int row) {
    // An unknown scheme falls back to scheme 0. A row outside 0–15 gets id 84, the id every scheme
    // uses for rows 7 and 15.
    if (scheme < 0 || scheme > 2) scheme = 0;
    if (row < 0 || row > 15) return 84;
    return kLabelIds[scheme][row];
}

const char* PhaseLabel(int language, int scheme, int row) {
    return GetLangText(language, PhaseLabelTextId(scheme, row));
}

// Without settings, both mA flags are false.
double ValueWithUnit(const HostView& host, uint16_t unit, double x, std::string& unitText) {
    const ViewerSettings* s = host.Setting();
    const bool flagMa = s != nullptr && s->Flag_Disp_mA == 1;
    const bool settingMa = s != nullptr && s->Disp_mA == 1;
    return FormatValueWithUnit(unit, x, unitText, host.Language(), flagMa, settingMa);
}

double ValueWithUnitOfBase(const HostView& host, uint16_t unit, double x, std::string& unitText) {
    // Rescales x by the ratio of the two unit factors before the usual formatting.
    return ValueWithUnit(host, unit, x * GetUnitFactor(unit) / GetUnitFactor(unit, true), unitText);
}

// Only magnitudes strictly above 1000 or 1000000 are scaled. Example: 2500 gives 2.5 with text 59,
// while 1000 stays 1000.
double MetricPrefix(int language, double x, std::string& prefix) {
    if (x > 1000000.0 || x < -1000000.0) {
        prefix = GetLangText(language, 60);
        return x / 1000000.0;
    }
    if (x > 1000.0 || x < -1000.0) {
        prefix = GetLangText(language, 59);
        return x / 1000.0;
    }
    prefix = GetLangText(language, 61);
    return x;
}

namespace {

template <class Request>
bool FillReferenceAtCursor(const HostView& host, int32_t& p, Request& req) {
    const int32_t n = host.N();
    if (!host.ActivePos(p) || n < 1 || p < n) return false;
    // The reference must be an analog channel with a window at the cursor.
    const int ref = host.ReferenceChannel();
    const OscChannelRecord* refCh = host.Channel(ref);
    const int16_t* refWin = host.Window(ref, p);
    if (refCh == nullptr || refWin == nullptr) return false;
    req.reference = refWin;
    req.referenceCorrection = ChannelHosei(*refCh);
    req.n = n;
    return true;
}

}  // namespace

bool ReferenceRequestAtCursor(const HostView& host, int32_t& p, SeqCalcRequest& req) {
    return FillReferenceAtCursor(host, p, req);
}

bool ReferenceRequestAtCursor(const HostView& host, int32_t& p, CalcRequest& req) {
    return FillReferenceAtCursor(host, p, req);
}

// Without an active position, the time is 0. With time mode 1 and cursor 0 placed, time counts
// from cursor 0. CursorTimeTenths returns tenths, hence the division by 10.
std::string TimeLine(const HostView& host) {
    const int lang = host.Language();
    const int timeMode = host.TimeMode();
    const std::string origin = FormatCursorLabel(lang, timeMode, 0);
    const ViewerState* d = host.Disp();
    const int32_t active = d ? d->Active : 0;
    const bool cycles = host.SecondCycle() != 0;
    double t = 0.0;
    int32_t p = 0;
    if (host.ActivePos(p)) {
        int32_t p0 = 0;
        const bool fromCursor0 = timeMode == 1 && host.CursorPos(0, p0);
        t = CursorTimeTenths(p, p0, fromCursor0 ? 1 : 0, cycles ? 1 : 0, host.Fs(), host.N());
    }
    return FormatText(GetLangText(lang, cycles ? 25 : 24), origin.c_str(), static_cast<int>(active),
                      t / 10.0);
}

// Same as TimeLine, but for a given cursor, position and origin text.
std::string TimeLineAt(const HostView& host, int cursor, int32_t p, const std::string& origin) {
    const int lang = host.Language();
    const bool cycles = host.SecondCycle() != 0;
    int32_t p0 = 0;
    const bool fromCursor0 = host.TimeMode() == 1 && host.CursorPos(0, p0);
    const double t =
        CursorTimeTenths(p, p0, fromCursor0 ? 1 : 0, cycles ? 1 : 0, host.Fs(), host.N());
    return FormatText(GetLangText(lang, cycles ? 25 : 24), origin.c_str(), cursor, t / 10.0);
}

namespace {
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
}  // namespace

// Zero-fills the buffer, then copies whole characters up to kPluginNameSize − 1 bytes, so the name
// is always terminated. A lead byte takes its trail byte along, or is dropped when that would
// overflow or run past the text's end.
void CopyMenuText(char* buffer, const std::string& text) {
    std::memset(buffer, 0, kPluginNameSize);
    size_t n = 0;
    while (n < text.size() && text[n] != '\0') {
        const size_t step = IsLeadByte(static_cast<unsigned char>(text[n])) ? 2 : 1;
        if (n + step > static_cast<size_t>(kPluginNameSize - 1) || n + step > text.size()) break;
        n += step;
    }
    std::memcpy(buffer, text.data(), n);
}

// ---------------------------------------------------------------------------------------------
// Frequency

double InterpolateZeroCross(double y0, double y1, double y2) {
    const double a = (y0 - 2.0 * y1 + y2) / 2.0;
    const double b = (4.0 * y1 - 3.0 * y0 - y2) / 2.0;
    if (a != 0.0) {
        // fabs keeps the square root real when the discriminant is slightly negative.
        const double d = std::fabs(b * b - 4.0 * a * y0);
        const double r1 = (std::sqrt(d) - b) / (2.0 * a);
        const double r2 = (-b - std::sqrt(d)) / (2.0 * a);
        // Prefers the root inside the step between y0 and y1.
        if (r1 >= 0.0 && r1 <= 1.0) return -r1;
        return -r2;
    }
    return b != 0.0 ? y0 / b : 0.0;
}

// −1 means no frequency; here there is no window at p.
double CalcFrequencyZeroCross(const HostView& host, int c, int32_t p) {
    const int16_t* cycle = host.Window(c, p);
    if (cycle == nullptr) return -1.0;
    return CalcFrequencyZeroCrossAtRms(host, c, p, CalcRms(cycle, host.N(), 1.0));
}

double CalcFrequencyZeroCrossAtRms(const HostView& host, int c, int32_t p, double rawRms) {
    const int32_t n = host.N();
    if (!WindowHoldsSignalAtRms(host.Window(c, p), n, rawRms)) return -1.0;
    // The walk stops above its lower bound; the bound is at least 1 so that the interpolation's
    // s[k - 2] never lies before the channel's first sample.
    const int64_t lowWide = static_cast<int64_t>(p) - 8LL * n + 2;
    const int32_t low = static_cast<int32_t>(lowWide < 1 ? 1 : lowWide);
    if (p <= low) return -1.0;
    const int16_t* last = host.Span(c, p, p - low + 2);
    if (last == nullptr) return -1.0;
    const int16_t* s = last - p;  // s[k] for low - 1 <= k <= p
    int found = 0;
    double pos1 = 0.0, pos3 = 0.0;
    for (int32_t k = p; k > low; --k) {
        const double y0 = s[k], y1 = s[k - 1];
        // A sign change, or a sample exactly at zero after a nonzero one, counts as a crossing.
        const bool crossing = (y0 == 0.0 && y1 != 0.0) || y1 * y0 < 0.0;
        if (!crossing) continue;
        ++found;
        const double pos = y0 == 0.0 ? k : k + InterpolateZeroCross(y0, y1, s[k - 2]);
        if (found == 1) pos1 = pos;
        if (found == 3) {
            pos3 = pos;
            break;
        }
    }
    if (found < 3) return -1.0;
    // The first and third crossings are one period apart. Example: at 1000 Hz, crossings every 10
    // samples give a difference of 20 and a frequency of 50.
    const double f = host.Fs() / (pos1 - pos3);
    return f < 0.0 ? 0.0 : f;
}

}  // namespace plugin
