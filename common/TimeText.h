// Time texts, cursor captions and small display helpers. The callers pass the record values the
// texts depend on (sampling frequency, cursor positions, modes), so nothing here reaches into the
// record store. Returned texts are CP932 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "common/OscLayout.h"

// Text textId followed by the ratio-side text: 1 "(Primary)  " for side 0, 2 for side 1, 3 for
// side 2, text 0 for any other side.
std::string FormatRatioSideCaption(int language, int textId, int side);

// "Top" when timeMode is not 1, else "Cursor" followed by the cursor number.
std::string FormatCursorLabel(int language, int timeMode, int cursor);

// " <origin>- cursor<active>:", the origin being "Top" when timeMode is not 1, else "Cursor0".
std::string FormatCursorRangeCaption(int language, int timeMode, int activeCursor);

// A time worked out from sample positions, in tenths of a millisecond: `samples` sample periods
// (a position, or the distance between two positions) at samplingFrequency Hz, samples x 10000 /
// samplingFrequency rounded to the nearest whole number, halves away from zero. Every window and
// page shows such a time through this rounding (or the cycle one below), whatever its format, so
// that one interval or one instant reads the same everywhere; an interval is rounded once, as a
// whole, never position by position. No positive divisor (or a count that is not finite) gives 0.
double MsecTenths(double samples, double samplingFrequency);
// The same in tenths of a cycle: samples x 10 / samplesPerCycle, rounded in the same way.
double CycleTenths(double samples, double samplesPerCycle);

// The time of a cursor in tenths of a millisecond (MsecTenths) when secondCycle is 0, else in
// tenths of a cycle (CycleTenths); with timeMode 1 counted from cursor 0 (the distance from it
// rounded as a whole).
double CursorTimeTenths(int pos, int cursor0Pos, int timeMode, int secondCycle,
                        double samplingFrequency, double samplesPerCycle);

// The time of the active cursor: in msec (text 10) when secondCycle is 0, else in cycles
// (text 11), with one decimal. With timeMode 1 the time counts from cursor 0. A zero sampling
// frequency (or zero samples per cycle) shows 0.0.
std::string FormatActiveCursorTime(int language, int activeCursorPos, int cursor0Pos, int timeMode,
                                   int secondCycle, double samplingFrequency,
                                   double samplesPerCycle);

// The sample a count of samples falls in: its whole part (towards zero), where a count a hair
// below a whole number (a product like t x fs / 1000 of a sample's own time landing on
// n.99999...) counts as that whole number. Not a number gives 0.
int64_t WholeSamples(double samples);

// The sample a time in msec falls in at samplingFrequency Hz: WholeSamples(ms x fs / 1000), so
// the time of any sample maps back to that sample. A zero frequency gives 0.
int64_t SampleAtTime(double ms, double samplingFrequency);

// Flags of FormatSampleTime.
constexpr unsigned kTimeOnly = 1;             // "%H:%M:%S"
constexpr unsigned kNoPreTrigger = 2;         // no pre-trigger correction
constexpr unsigned kNoFraction = 4;           // no ".%04d" fraction
constexpr unsigned kDateHyphens = 8;          // "%Y-%m-%d %H:%M:%S" (else slashes)
constexpr unsigned kOffsetInSamples = 16;     // the offset counts samples, not seconds
constexpr unsigned kEvenWithoutPreTime = 64;  // format even when PreTime is 0

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12), and the UTC date and time
// of a count of seconds since 1970.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d);
struct Civil {
    int64_t year;
    int month, day, hour, minute, second;
};
Civil CivilFromSeconds(int64_t t);

// The absolute time of a point of the record: the header's BCD date and time moved by the
// trigger position, the offset and the pre-trigger time. Calendar arithmetic is in UTC, so the
// result does not depend on the machine's time zone. Empty when the pre-trigger correction is
// asked for and the header's PreTime is 0 (unless kEvenWithoutPreTime).
std::string FormatSampleTime(const OscFileHeader& header, double offset, unsigned flags);

// The trigger's instant as the title, the property dialog and the printed pages show it: the
// header's date and time (the start's whole second) moved on by the trigger's offset from that
// second, startNanoseconds (how far after it the record starts: 0 for a record that starts on a
// whole second) plus DataSample / samplingFrequency. The offset's whole seconds are carried into
// the seconds, minutes, hours and date through the calendar (a header whose offset carries none
// keeps its own date bytes as they are); what is left is the fraction in 0.1 ms, truncated, so
// that the time shown is the trigger's true time to its last digit. Without a sampling frequency
// the samples move nothing. The instant stays within the years 0 to 9999.
struct TriggerInstant {
    uint8_t date[7];  // BCD as the header's: century, year, month, day, hour, minute, second
    int32_t tenthsOfMs;  // of the second, 0-9999
};
TriggerInstant TriggerInstantOf(const OscFileHeader& header, double samplingFrequency,
                                int64_t startNanoseconds);

// Keeps the display origin time within 0..length - visibleSamples (never negative) and returns
// length - visibleSamples.
int ClampScrollOrigin(int& time, int length, int visibleSamples);

// The print loops ask this once per page or row; always 1.
int PrintLoopContinue();
