// The impedance table: the seven measuring loops of a distance protection at the active cursor
// (three phase-to-earth loops with residual-current compensation, the zero-sequence loop and the
// three phase-to-phase loops), each with impedance magnitude and angle, voltage and current;
// with "Flag_FL2" 1 also the fault distance of each loop by the reactance method, from the line
// constants stored in the record. Built without Qt from the host table; the window draws the
// picture as it is. Also the rules of the compensation dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "common/Picture.h"
#include "plugin/HostView.h"

namespace ohm {

// The window's compensation values in percent (as the library takes them: it divides by 300).
struct Compensation {
    int32_t mainRe = 0;
    int32_t mainIm = 0;
    int32_t otherRe = 0;
    int32_t otherIm = 0;
};

constexpr int kLoops = 7;  // Za Zb Zc Zo Zab Zbc Zca
constexpr int kTimeLineY = 204;
constexpr int kTimeLineYFaultLocator = 359;

struct Loop {
    bool values = false;
    double impedance = 0.0;  // ohm
    double angle = 0.0;      // displayed angle
    double voltage = 0.0;
    double current = 0.0;
    bool milli = false;  // a current below 1 is shown in milli units
};

struct Table {
    Loop loops[kLoops];
};

// "Flag_FL2" is 1: the fault-locator caption, layout and distances.
bool FaultLocator(const plugin::HostView& host);
// The menu text: "&Impedance,FL" with "Flag_FL2" 1, else language text 66.
std::string MenuText(const plugin::HostView& host);

// Loop label of row 0-7 in a label scheme 0-2 (any other scheme is 0).
const char* LoopLabel(int scheme, int row);
// Fault-locator label of loop 0-5 (a, b, c, ab, bc, ca) in a label scheme.
const char* FaultLocatorLabel(int scheme, int loop);

// The seven loops at the active cursor. A loop has no values when the cursor is within the
// first cycle or outside the record, when the reference channel is not an analog channel with a
// window at the cursor, or when one of its voltages or currents is missing, unusable (Conv <= 0)
// or has no window at the cursor. Every current takes the milli factor for unit codes 65 and
// 113. An absent residual current of an earth loop is left out of the compensation.
Table ComputeTable(const plugin::HostView& host, const Compensation& comp);

// Index of the first line-constant record whose CT set is SouIndex[1] + 1 and whose PT set is
// SouIndex[0] + 1, or -1.
int FindLineConstant(const plugin::HostView& host);
// Line 0: " (Setting CT:%d-%d PT:%d)"; lines 1-3: "Z0  ", "Z1  ", "Zom " = R + jX (R - jX for a
// negative X; a value of 10000 or more, or not finite, in the short "%g" form so the text stays
// in the window). Empty without a matching record.
std::string FormatLineConstant(const plugin::HostView& host, int line);

enum class LoopKind { Earth, PhaseToPhase };
// Samples from the first of a position's two windows (the cycle ending a quarter cycle before
// it) to the position itself: N + N/4.
int32_t DistanceSpan(int32_t n);
// Fault distance of earth loop j or phase-to-phase loop j (0-2) in km at the active cursor,
// "------km" when the cursor is less than 1 1/4 cycles into the record, the result is out of
// range or the record's constants are ones no line has (LineConstantProblem), empty without a
// matching line-constant record, " 回線番号" for an earth loop whose parallel line is needed but
// not given, " CH未設定" when a channel is missing or unusable (CP932 bytes). An earth loop
// whose set has no usable residual-current channel takes Ia + Ib + Ic for it.
std::string FormatFaultDistance(const plugin::HostView& host, LoopKind kind, int j);
// The selected line's CT set has no usable residual-current channel: its earth loops take
// Ia + Ib + Ic, and the window's earth-loop heading says so.
bool ResidualFromPhases(const plugin::HostView& host);
constexpr const char* kEarthHeadingFromPhases = "ground, I0=Ia+Ib+Ic";

// The fault on the selected line's currents (the CT set of its line-constant record), found
// where the network changes: the superimposed currents (each sample against the one a cycle
// earlier) are still while the network stays as it is, but for a decaying offset, and move at
// every change (the inception, a pole opening at either end, a change of the fault's kind).
// A fault is the first of the steady stretches between the changes in which a current goes
// beyond twice its peak in the record's first cycle (the healthy state) and 24 counts and beyond
// a quarter of its peak in the whole record, or, for a fault current smaller than that, the
// stretch that follows the line under load without a fault when its superimposed current is a
// lasting wave and no phase's current fell into the noise. [start, end) runs from where the
// fault was seen (at or just after the inception) to where the first change after it begins (a
// little before it), so a window inside holds the fault's samples of one state only. Of several
// faults, the one nearest to position `near`. The last record's faults are kept: a cursor step
// searches the same samples again.
struct FaultStretch {
    int32_t start = -1;
    int32_t end = -1;
    bool Found() const { return start >= 0; }
};
FaultStretch FindFaultStretch(const plugin::HostView& host, const plugin::LineConstant& lc,
                              int32_t near);
// Samples a reading needs after the inception: the first half cycle, whose currents step from
// the load to the fault, and a position's two windows: N / 2 + N + N / 4.
int32_t SteadySpan(int32_t n);

// How the fault-locator rows are read; every reading lies at positions whose windows lie after
// the inception's first half cycle and before the first change after it. Fault (the window's
// start): the distance of the fault nearest the cursor from its steady stretch, the median of
// the readings at the positions of its last cycle (the decaying offset of the first cycles has
// died down most by then), or of its fewer positions when the stretch is shorter. Cursor: the
// reading at the active cursor, or, when the cursor's windows reach outside, at the nearest
// position whose windows lie wholly within it.
enum class ReadingMode { Fault, Cursor };
struct Reading {
    bool value = false;  // distances are read, at positions [from, to]
    int32_t from = 0, to = 0;
    std::string problem;  // when no distance is read: why (the rows show dashes)
    std::string note;     // the line that says where the distances were read, or why not
};
Reading PlanReading(const plugin::HostView& host, ReadingMode mode);
// The note of a record on whose line no fault is found.
constexpr const char* kNoFaultFound = "no fault found on this record";
// The distance text of a loop for a reading: at its one position, or the median over its
// positions; "------km" when the reading gives none.
std::string FormatReadDistance(const plugin::HostView& host, const Reading& r, LoopKind kind,
                               int j);
// The line under the time line that says how the distances were read.
constexpr int kReadingNoteY = 379;
// The fault-locator rows when no record matches the window's sets: line 0 names the sets whose
// constants are missing, line 1 the viewer's command that adds them.
constexpr int kMissingConstantLines = 2;
std::string MissingConstantsText(const plugin::HostView& host, int line);
// The two fixed Japanese texts as CP932 bytes.
const std::string& ParallelLineMissingText();
const std::string& ChannelMissingText();

// Everything the window draws: ratio caption at (8, 4), the column header at (8, 24), the loops
// at y = 44 + 20 x row, the fault-locator block with "Flag_FL2" 1 (a separator at y 260 from
// x 40 to windowWidth - 40, the distances and the line constants, or without a matching record
// the missing-constants rows) and the time line.
pic::Picture BuildPicture(const plugin::HostView& host, const Compensation& comp, int windowWidth,
                          ReadingMode mode = ReadingMode::Fault);

// Compensation dialogs. Entries are integers (optional sign, digits, surrounding blanks; within
// the range of int32); a check fails on the first entry outside 0-1000, in the order given.
bool ParseEntry(const std::string& text, int32_t& value);
constexpr const char* kNotAnInteger = "Please enter an integer.";
// Index of the first of `count` values outside 0-1000, or -1.
int FirstOutOfRange(const int32_t* values, int count);
// Messages of the four-value dialog (fields 1001-1004) and of the utility variant (main, other).
const char* PropertyRangeMessage(int index);
const char* SelmarRangeMessage(int index);
// The utility variant shows one percentage per feeder (the stored real part / 3) and stores
// 3 x the entry as both the real and the imaginary part.
int32_t SelmarShown(int32_t storedRe);
void SelmarStore(int32_t mainEntry, int32_t otherEntry, Compensation& comp);

}  // namespace ohm
