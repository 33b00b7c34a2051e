// The viewer's own measurement windows at the cursor, as pictures built without Qt: instantaneous
// value, one-cycle RMS, phase, frequency, harmonics, times between cursors, difference voltage
// and the RMS list. Every value is read through the bounded host view the plug-ins use, so a
// cursor, channel or reference restored from a file that lies outside the record shows its dash
// form instead of reaching past a buffer. Nothing is cached: each call recomputes.
#pragma once

#include <cstdint>
#include <string>

#include "common/Picture.h"
#include "plugin/HostView.h"
#include "plugin/ValueRules.h"

namespace measure {

constexpr int kRows = 16;

// Template ids of the windows (the id each window reports when it asks to be closed).
constexpr int kInstantTemplate = 140;
constexpr int kRmsTemplate = 185;
constexpr int kPhaseTemplate = 141;
constexpr int kFrequencyTemplate = 131;
constexpr int kHarmonicsTemplate = 132;
constexpr int kCursorTimeTemplate = 172;
constexpr int kDiffVoltTemplate = 199;
constexpr int kRmsListTemplate = 163;
constexpr int kFaultStartTemplate = 194;

// The cursor position the windows measure at; false when the active cursor is not 0-8.
bool MeasurePos(const plugin::HostView& host, int32_t& p);

// Physical scale of a channel: Calib x sqrt2 x unit factor / Conv / ratio factor of the ratio
// mode.
double PhysicalScale(const OscChannelRecord& ch, int henseiType);

// One-cycle RMS of analog channel c ending at p with the physical scale; -1 when the channel is
// not usable, its Conv is not positive, or the cycle is not inside the record.
double PhysicalRms(const plugin::HostView& host, int c, int32_t p);

// The zero-crossing frequency (shared with the plug-ins).
using plugin::CalcFrequencyZeroCross;
using plugin::InterpolateZeroCross;

// The sixteen channel rows of each window (row n - 1 for channel n), CP932.
std::string InstantRow(const plugin::HostView& host, int c, int32_t p);
std::string RmsRow(const plugin::HostView& host, int c, int32_t p);
std::string PhaseRow(const plugin::HostView& host, int c, int32_t p);
std::string FrequencyRow(const plugin::HostView& host, int c, int32_t p);
std::string HarmonicsRow(const plugin::HostView& host, int c, int32_t p);

// The Phase window's caption (CP932): the lead or lag caption, or, where the reference channel's
// cycle at the cursor holds no signal (so that no row has an angle), which channel it is and
// that it has none.
std::string PhaseCaption(const plugin::HostView& host);

// The windows' pictures (window pixels). The result windows share the common frame: caption at
// (8, 4), channel rows at (8, 24 + 20 (n - 1)), the range caption at (8, 364) and the active
// cursor's time at (28, 384).
pic::Picture BuildInstantPicture(const plugin::HostView& host);
pic::Picture BuildRmsPicture(const plugin::HostView& host);
pic::Picture BuildPhasePicture(const plugin::HostView& host);
pic::Picture BuildFrequencyPicture(const plugin::HostView& host);
pic::Picture BuildHarmonicsPicture(const plugin::HostView& host);
pic::Picture BuildCursorTimePicture(const plugin::HostView& host);
pic::Picture BuildDiffVoltPicture(const plugin::HostView& host);
// The picture of the window with that template id (an empty picture for another id).
pic::Picture BuildMeasurePicture(int templateId, const plugin::HostView& host);

// Time from cursor a to cursor b in msec (cycles when cycles is set), the interval rounded to
// tenths as a whole (MsecTenths, CycleTenths); 0 without a divisor.
double CursorInterval(const plugin::HostView& host, int a, int b, bool cycles);

// The difference-voltage value text of row i (0-3): "%8.2f %s" of set 2 - set 1, or "---".
std::string DiffVoltValue(const plugin::HostView& host, int row, int32_t p);

// The RMS list at scale s: s = 1 on screen (window pixels, y down); a negative s prints it in
// 0.1 mm page units (y up), 40 units lower, the value column placed from the width of "A"
// (widthA, in the same units). The header's sampling frequency and samples per cycle time it.
pic::Picture DrawRmsList(const plugin::HostView& host, const OscFileHeader& header, double s,
                         double widthA, const pic::Font& font);
// The reference time of the list: trunc(header sampling frequency x Flag_TimeOfRefVal), for a
// record read from COMTRADE no later than one cycle before its trigger (as the fault search's).
int32_t RmsListReferenceSample(const plugin::HostView& host, const OscFileHeader& header);

// A channel's list row head in UTF-8: its number ("%2d    "), then its name and its line as
// people read them, in columns of 32 and 12 cells (cut to them, padded with blanks).
std::string PaddedNameRow(const plugin::HostView& host, int c);

// The common look of the measurement windows: the face of language text 4, height 13.
pic::Font MeasureFont(int language, double height = 13);

}  // namespace measure
