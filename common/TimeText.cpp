/*
 * Converts between sample counts, milliseconds, cycles and calendar time, and builds the display
 * texts for cursors and record instants. Each text goes through Format, an snprintf wrapper whose
 * format texts come from GetLangText. Calendar work uses int64 days and seconds since 1970 in UTC.
 * HeaderSeconds turns the header's BCD date into seconds with DaysFromCivil, and CivilFromSeconds
 * turns a moved count back into fields. Time roundings share RoundedQuotient, and sample lookups
 * share WholeSamples.
 */
#include "common/TimeText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/LangText.h"

namespace {

// printf over a format text from the language table.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    // Most texts fit here. snprintf returns the full length it needed, so a longer result is
    // detected from n and formatted a second time.
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    // The extra byte holds the terminator that snprintf writes, and resize then drops it, leaving
    // exactly n characters.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Two decimal digits packed in one byte: 0x59 gives 5 x 10 + 9 = 59. A nibble above 9 is not
// rejected and simply adds in, so 0x1A gives 20.
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// Seconds since 1970 of the header's BCD date and time, read as UTC. Fields out of their range
// carry over as the C library's calendar functions do (month 13 is January of the next year).
int64_t HeaderSeconds(const OscFileHeader& h) {
    int64_t year = FromBcd(h.Date[0]) * 100 + FromBcd(h.Date[1]);
    int64_t month0 = FromBcd(h.Date[2]) - 1;
    // Puts the month into 0..11 and carries whole years, flooring for negatives. A month byte of 0
    // gives month0 -1, which lowers the year by one ((-1 - 11) / 12 = -1) and makes month0 11.
    // Month 13 moves up one year to January.
    year += month0 >= 0 ? month0 / 12 : (month0 - 11) / 12;
    month0 = ((month0 % 12) + 12) % 12;
    // Day and time fields are added as plain counts, not checked against their ranges. Day 0 lands
    // on the last day of the month before, and hour 25 rolls into the next day.
    const int64_t days = DaysFromCivil(year, month0 + 1, 1) + FromBcd(h.Date[3]) - 1;
    return days * 86400 + FromBcd(h.Date[4]) * 3600 + FromBcd(h.Date[5]) * 60 + FromBcd(h.Date[6]);
}

}  // namespace

Civil CivilFromSeconds(int64_t t) {
    // Division truncates toward zero, so a negative t needs its remainder moved into 0..86399 and
    // its day lowered. t = -1 gives day -1 and rem 86399, which is 23:59:59 of the day before the
    // epoch.
    int64_t days = t / 86400;
    int64_t rem = t % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // Counts days from 0000-03-01, so each leap day falls at the end of a computed year. 146097 is
    // the number of days in a 400-year Gregorian cycle.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month from March (0 = March, 11 = February) by the 153-days-per-five-months pattern. doy 30
    // gives 152 / 153 = 0, and doy 31 gives 157 / 153 = 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year, because the computed year starts in
    // March.
    const int64_t y = yoe + era * 400 + (m <= 2);
    return {y,
            m,
            d,
            static_cast<int>(rem / 3600),
            static_cast<int>(rem / 60 % 60),
            static_cast<int>(rem % 60)};
}

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Uses the same March-based year, so DaysFromCivil(1970, 1, 1) works on 1969. Trace: era 4,
    // yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t WholeSamples(double samples) {
    // NaN and infinities give sample 0, and the clamp keeps the int64 casts below in range.
    if (!std::isfinite(samples)) return 0;
    const double v = std::clamp(samples, -1e15, 1e15);
    // A product or quotient of a few doubles (a sample's time by the rate, a pixel by the scale)
    // is off by a few units in the last place; within eight of them the count is taken as whole.
    const double nearest = std::nearbyint(v);
    // The tolerance scales with the magnitude. For v = 1000 it is about 1.8e-12, so
    // 999.9999999999995 counts as 1000, while 999.9999 truncates to 999.
    const double ulps = 8.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(v));
    if (std::fabs(v - nearest) <= ulps) return static_cast<int64_t>(nearest);
    return static_cast<int64_t>(std::trunc(v));
}

int64_t SampleAtTime(double ms, double samplingFrequency) {
    // Example: 2.5 ms at 4000 Hz is 10.0 samples, so sample 10.
    return WholeSamples(ms * samplingFrequency / 1000.0);
}

std::string FormatRatioSideCaption(int language, int textId, int side) {
    // Sides 0..2 map to texts 1..3, and any other side, negative ones included, maps to text 0.
    const int sideText = side >= 0 && side <= 2 ? side + 1 : 0;
    return Format("%s%s", GetLangText(language, textId), GetLangText(language, sideText));
}

std::string FormatCursorLabel(int language, int timeMode, int cursor) {
    if (timeMode != 1) return GetLangText(language, 14);
    return Format("%s%d", GetLangText(language, 13), cursor);
}

std::string FormatCursorRangeCaption(int language, int timeMode, int activeCursor) {
    return Format(" %s%s%d:", FormatCursorLabel(language, timeMode, 0).c_str(),
                  GetLangText(language, 12), activeCursor);
}

namespace {
// numerator / divisor rounded to a whole number, halves away from zero. The quotient of two whole
// numbers that lies exactly on a half is exact in a double, so the tie is seen as a tie.
double RoundedQuotient(double numerator, double divisor) {
    // Written as a negated comparison, so a NaN divisor also gives 0.
    if (!(divisor > 0.0)) return 0.0;
    const double q = numerator / divisor;
    // std::round sends halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return std::isfinite(q) ? std::round(q) : 0.0;
}
}  // namespace

double MsecTenths(double samples, double samplingFrequency) {
    // Example: 125 samples at 5000 Hz give 1250000 / 5000 = 250 tenths, which is 25.0 ms.
    return RoundedQuotient(samples * 10000.0, samplingFrequency);
}

double CycleTenths(double samples, double samplesPerCycle) {
    return RoundedQuotient(samples * 10.0, samplesPerCycle);
}

double CursorTimeTenths(int pos, int cursor0Pos, int timeMode, int secondCycle,
                        double samplingFrequency, double samplesPerCycle) {
    // The distance is formed before any rounding. Positions 7 and 3 are rounded as 4 samples, not
    // as the difference of two rounded times.
    const double samples = static_cast<double>(pos) - (timeMode == 1 ? cursor0Pos : 0);
    return secondCycle == 0 ? MsecTenths(samples, samplingFrequency)
                            : CycleTenths(samples, samplesPerCycle);
}

std::string FormatActiveCursorTime(int language, int activeCursorPos, int cursor0Pos, int timeMode,
                                   int secondCycle, double samplingFrequency,
                                   double samplesPerCycle) {
    const double n = CursorTimeTenths(activeCursorPos, cursor0Pos, timeMode, secondCycle,
                                      samplingFrequency, samplesPerCycle);
    return Format(GetLangText(language, secondCycle == 0 ? 10 : 11), n / 10.0);
}

std::string FormatSampleTime(const OscFileHeader& header, double offset, unsigned flags) {
    int64_t T = HeaderSeconds(header);

    // A NaN offset counts as none, and the clamp keeps a huge offset out of the seconds
    // arithmetic.
    double s = std::isnan(offset) ? 0.0 : std::clamp(offset, -1000000.0, 1000000.0);
    const int32_t sample = header.Sample;
    const int32_t dataSample = header.DataSample;
    double t = 0.0;
    // t is DataSample / Sample seconds, and a zero Sample leaves t at 0. An offset in samples is
    // added before the division, and only when the pre-trigger correction is on.
    if (sample != 0) {
        if ((flags & kOffsetInSamples) && !(flags & kNoPreTrigger))
            t = (dataSample + s) / sample;
        else
            t = static_cast<double>(dataSample) / sample;
    }

    if (!(flags & kNoPreTrigger)) {
        if (header.PreTime == 0 && !(flags & kEvenWithoutPreTime)) return {};
        if (!(flags & kOffsetInSamples)) t += s;
        // PreTime is subtracted in tenths of a second, so PreTime 5 moves the time back 0.5 s.
        t -= header.PreTime / 10.0;
        if (t < 0.0) {
            // Borrow whole seconds until t is in [0, 1).
            const double borrow = std::ceil(-t);
            t += borrow;
            T -= static_cast<int64_t>(borrow);
            if (t < 0.0) {  // rounding of a huge borrow
                t += 1.0;
                T -= 1;
            }
        }
        T += static_cast<int64_t>(std::trunc(t));
    }

    std::string fraction;
    if (!(flags & kNoFraction)) {
        // The fraction is truncated, so t = 0.12349 gives ".1234". Without the pre-trigger
        // correction, t is never folded into T, and only its part below one second is printed.
        const int64_t ticks = static_cast<int64_t>(std::trunc(t * 10000.0));
        fraction = Format(".%04d", static_cast<int>(ticks % 10000));
    }

    const Civil c = CivilFromSeconds(T);
    std::string text;
    if (flags & kTimeOnly)
        text = Format("%02d:%02d:%02d", c.hour, c.minute, c.second);
    else
        text = Format((flags & kDateHyphens) ? "%04lld-%02d-%02d %02d:%02d:%02d"
                                             : "%04lld/%02d/%02d %02d:%02d:%02d",
                      static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second);
    return text + fraction;
}

namespace {
// Floor division for mixed signs. FloorDiv(-1, 10000) is -1 where plain / gives 0, so a tick
// before the second falls in the previous second with a positive remainder.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
uint8_t ToBcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }
}  // namespace

TriggerInstant TriggerInstantOf(const OscFileHeader& header, double samplingFrequency,
                                int64_t startNanoseconds) {
    // 0.1 ms ticks from the start's whole second, rounded down. A whole-number rate (every
    // record's) is worked in exact integers.
    constexpr int64_t kNsPerTick = 100000;
    constexpr long double kTickLimit = 1e16L;  // some 30000 years
    const int64_t startNs = std::clamp<int64_t>(startNanoseconds, 0, 999999999);
    const int64_t dataSample = header.DataSample;
    const double fs = samplingFrequency;
    int64_t ticks = 0;
    if (fs > 0 && fs <= 2147483647.0 && fs == std::floor(fs)) {
        const int64_t rate = static_cast<int64_t>(fs);
        // The exact form of startNs / 1e5 + DataSample x 10000 / rate. Example: rate 1000, startNs
        // 0 and DataSample 1500 give 1.5e12 / 1e8 = 15000 ticks, which is 1.5 s.
        ticks = FloorDiv(startNs * rate + dataSample * 1000000000LL, rate * kNsPerTick);
    } else if (fs > 0 && std::isfinite(fs)) {
        const long double t = static_cast<long double>(startNs) / kNsPerTick +
                              static_cast<long double>(dataSample) * 10000.0L / fs;
        ticks = static_cast<int64_t>(std::floor(std::clamp(t, -kTickLimit, kTickLimit)));
    } else {
        // With a zero, negative or non-finite rate, only the start's own fraction counts.
        ticks = startNs / kNsPerTick;
    }
    const int64_t seconds = FloorDiv(ticks, 10000);
    TriggerInstant out{};
    // The remainder after floor division, so 0..9999 even for negative ticks.
    out.tenthsOfMs = static_cast<int32_t>(ticks - seconds * 10000);
    std::copy(header.Date, header.Date + 7, out.date);
    // With no whole-second carry the header's date bytes are returned as they are, even
    // out-of-range BCD.
    if (seconds == 0) return out;
    const int64_t first = DaysFromCivil(0, 1, 1) * 86400;
    const int64_t last = DaysFromCivil(9999, 12, 31) * 86400 + 86399;
    // Clamped to year 0..9999, so the year splits into the century and year bytes.
    const Civil c = CivilFromSeconds(std::clamp(HeaderSeconds(header) + seconds, first, last));
    const int year = static_cast<int>(c.year);
    const int fields[7] = {year / 100, year % 100, c.month, c.day, c.hour, c.minute, c.second};
    for (int i = 0; i < 7; ++i) out.date[i] = ToBcd(fields[i]);
    return out;
}

int ClampScrollOrigin(int& time, int length, int visibleSamples) {
    const int64_t limit = static_cast<int64_t>(length) - visibleSamples;
    // When limit is negative (fewer samples than visible), max after min makes the origin 0.
    const int64_t clamped = std::max<int64_t>(0, std::min<int64_t>(time, limit));
    time = static_cast<int>(clamped);
    // The limit is returned saturated to int and may be negative.
    return static_cast<int>(std::clamp<int64_t>(limit, INT_MIN, INT_MAX));
}

int PrintLoopContinue() { return 1; }
