// Rules every result window applies to the values it shows: channel scale, angle convention,
// captions, phase labels, value and unit text and the time line. Texts are CP932 bytes (the
// language table's), decoded only where they are drawn, so printf widths count bytes.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "calc/Calc.h"
#include "plugin/HostView.h"

namespace plugin {

// printf into a std::string in the C locale's number format (the host sets LC_NUMERIC to "C").
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list ap);
// The same with a format taken from the language table (its arguments are the caller's own).
std::string FormatText(const char* fmt, ...);

// The shortest text that reads back (strtod, QString::toDouble) as exactly v.
std::string ShortestNumber(double v);
// The time in ms of a sample at fs Hz as an edit field shows it: the shortest text t that reads
// back to the same sample (trunc(t x fs / 1000) == sample), so that an unchanged OK keeps every
// position. That is the time rounded to the fewest decimals that still land in the sample (and
// no coarser than one sample period; trailing zeros dropped), else rounded up to the fewest
// decimals that land in it (a time whose every rounding to the nearest falls short), each only
// when it is more than two digits shorter than the time's round-trip digits; otherwise those
// digits (of the next double above where the time's own double falls a hair short of its
// sample). No sampling frequency gives "0".
std::string SampleTimeText(int32_t sample, double fs);

// Displayed unit per count of a channel: Calib x 1.41421356237 x unit factor / Conv / ratio
// factor of the ratio side. Conv is not tested here (a Conv of 0 gives inf or NaN).
double ChannelScale(const OscChannelRecord& ch, int henseiType);
// The same scale with unit code 65 also taken as milli-amperes, so that a current comes out in
// amperes whatever its channel's unit: the currents of the impedance, power and vector-map
// windows, so that a fault recorded in A and in mA shows the same values.
double ChannelScaleMilli65(const OscChannelRecord& ch, int henseiType);
// The usable-signal rules. A channel whose Conv is not greater than 0 gives no value.
bool ChannelUsable(const OscChannelRecord& ch);
// A channel the phasor windows measure (the RMS and phase, symmetrical component, power,
// impedance and vector-map windows, as the viewer's own phase work): it gives a value
// (ChannelUsable) and takes part in phase work (IsPhaseUsableChannel: not a DC channel, not a
// recorder unit).
bool PhasorUsable(const OscChannelRecord& ch);
// The noise floor of the calculation library (CalcWindowHoldsSignalAtRms): whatever is worked
// out from a wave's shape rather than its size takes it: the frequency, the phase angles, the
// harmonic ratios, the spectrum, the powers, the symmetrical components and the impedances; a
// window below it shows dashes there.
inline constexpr double kSignalFloorCounts = kCalcSignalFloorCounts;
inline constexpr double kSignalFundamentalShare = kCalcSignalFundamentalShare;
bool WindowHoldsSignal(const int16_t* last, int32_t n);
// The same where the window's raw RMS (CalcRms with scale 1) is already known.
bool WindowHoldsSignalAtRms(const int16_t* last, int32_t n, double rawRms);
// The floor itself, on a window of whole cycles whose raw RMS and raw fundamental RMS (in counts)
// are known.
bool SignalAboveFloor(double rawRms, double rawFundamentalRms);
// Whether any of the count windows holds a signal (a null window holds none): a set of phases of
// which one still carries a wave is measured as a set.
bool AnyWindowHoldsSignal(const int16_t* const* windows, int count, int32_t n);
// A channel's angle correction in degrees.
double ChannelHosei(const OscChannelRecord& ch);

// The angle as shown: the library gives lags; in the lead convention (isouMode 0) every angle
// other than exactly 0 is shown as 360 - angle.
double DisplayAngle(double lagDeg, int isouMode);
// The line-to-line phasor a - b of two phase phasors (magnitude, angle in degrees): its magnitude
// and its angle in [0, 360), the real part kept at least 1e-5 away from zero.
void PhasorDifference(double magA, double degA, double magB, double degB, double& mag, double& deg);
// Language text 40 "Lead angle" for isouMode 0, else 41 "Lag angle ".
const char* AngleCaption(int language, int isouMode);
// Language text 1, 2 or 3 for ratio side 0, 1, 2 (any other side is the primary side, as the
// ratio factor treats it).
const char* RatioCaption(int language, int henseiType);

// Phase label of a sixteen-row table (voltages 0-7, currents 8-15) in a label scheme 0-2 (any
// other scheme is 0): the language text id, and the text.
int PhaseLabelTextId(int scheme, int row);
const char* PhaseLabel(int language, int scheme, int row);

// Value and unit text of a magnitude x of a channel with unit code `unit`, by the viewer's mA
// options in the host's settings.
double ValueWithUnit(const HostView& host, uint16_t unit, double x, std::string& unitText);
// The same for a value scaled with ChannelScaleMilli65: a unit-65 channel's value is shown in the
// milli-amperes it was recorded in.
double ValueWithUnitOfBase(const HostView& host, uint16_t unit, double x, std::string& unitText);

// x with its metric prefix: above 1000000 in magnitude divided by 1000000 with language text 60
// ("M"), above 1000 divided by 1000 with text 59 ("k"), otherwise unchanged with text 61 (" ").
double MetricPrefix(int language, double x, std::string& prefix);

// The three-phase (or single) request at the active cursor p against the reference channel's
// one-cycle window (reference, its correction and n set); false when there is no cursor, no
// whole cycle before it, or no reference window.
bool ReferenceRequestAtCursor(const HostView& host, int32_t& p, SeqCalcRequest& req);
bool ReferenceRequestAtCursor(const HostView& host, int32_t& p, CalcRequest& req);

// The bottom line of the table windows: origin text, active cursor and its time in msec or
// cycles (counted from cursor 0 when Disp.TimeMode is 1).
std::string TimeLine(const HostView& host);
// The same line for a given cursor number and position (a window that follows its own cursor)
// with a given origin text; a zero sampling frequency or cycle length gives 0.
std::string TimeLineAt(const HostView& host, int cursor, int32_t p, const std::string& origin);

// Copies a menu text into a 32-byte name buffer: at most 31 bytes, never half of a double-byte
// character, zero-filled to the end.
void CopyMenuText(char* buffer, const std::string& textCp932);

// A fraction in samples (normally in [-1, 0]) where the parabola through (0, y0), (1, y1),
// (2, y2), x counted backwards, crosses zero.
double InterpolateZeroCross(double y0, double y1, double y2);
// Frequency in Hz of analog channel c from its last three zero crossings within eight cycles
// before p; -1 when there is no cycle before p, the cycle before p is below the noise floor
// (WindowHoldsSignal) or fewer than three crossings were found. Never reads before the
// channel's first buffer sample.
double CalcFrequencyZeroCross(const HostView& host, int c, int32_t p);
// The same where the raw RMS of channel c's cycle before p (CalcRms of its window with scale 1)
// is already known, as where the cell beside it shows that RMS: only the zero crossings are
// walked. The channel must have that window.
double CalcFrequencyZeroCrossAtRms(const HostView& host, int c, int32_t p, double rawRms);

}  // namespace plugin
