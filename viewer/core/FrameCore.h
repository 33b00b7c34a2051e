// Frame rules that need no window: cursor steps, status-bar times, print ranges, the fault-time
// origin, pole inversion, menu pruning, and the enable and check rule of every command.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "record/RecordStore.h"

namespace viewer {

// Scales and indexes restored from a file are not trusted where they divide or index.
double EffectiveX(const ViewerState& d);  // X_Width within [0.01, 10]; 1.0 when not a number
// Horizontal scroll position trunc(time x x) of an origin; an origin restored from a file may be
// any number, so the product is held within the int range (0 when it is not a number).
int ScrollPositionOf(int32_t time, double x);
// The sample at document x docX at x pixels per sample: WholeSamples(docX / x), so the pixel of
// a whole sample is that sample; held within the int32 range, 0 when x is not above 0.
int32_t SampleAtPixel(double docX, double x);
double EffectiveY(const ViewerState& d);  // Y_Width within [0.01, 1]; 0.2 when not a number

// The limits of the waveform pane's scales: X pixels per sample, Y pixels per layout unit.
struct ScaleLimits {
    double minX, maxX, minY, maxY;
};
inline constexpr ScaleLimits kScaleLimits{0.01, 10.0, 0.01, 1.0};
inline constexpr double kStandardX = 1.0, kStandardY = 0.2;
// False when zoom command id (Expand or Shorten Time Axis or Amplitude) is at its limit; true
// for every other id. The one rule for the View menu, the toolbar and the pane's context menu.
bool ZoomCommandPossible(int id, const ViewerState& d);
struct Scales {
    double x, y;
};
// The scales after zoom command id (Total View, Expand / Shorten Time Axis, Expand / Shorten
// Amplitude, Standard) for a pane paneWidth pixels wide; other ids keep the effective scales.
Scales ZoomedScales(int id, const ViewerState& d, int paneWidth, int commonLength);
// The time scale at which commonLength samples span paneWidth pixels (at least the lower limit);
// 0 when there are no samples.
double FitTimeScale(int paneWidth, int commonLength);
int EffectiveActive(const ViewerState& d);  // Active within 0-8, else 0

// Puts the current cursor back into [0, commonLength - 1]; true when it was already inside.
bool ClampCurrentCursor(ViewerState& d, int commonLength);

struct StepResult {
    bool scrolled = false;    // the origin moved (the pane scrolls to ScrollX)
    bool cursorOnly = false;  // the cursor stayed visible without scrolling
    int scrollX = 0;          // trunc(Time x X) after the step
};
// Moves the current cursor by step samples (negative = back), then moves the origin by whole
// cycles until the cursor is inside the pane of width paneWidth, keeping the origin within
// [Start, End - visible samples].
StepResult StepCursor(ViewerState& d, int commonLength, int samplesPerCycle, int paneWidth,
                      int step);

// Texts of status panes 1 to 10: the origin, then cursors 0 to 8 (1-8 relative to cursor 0).
std::array<std::string, 10> StatusTimeTexts(int secondCycle, double samplingFrequency,
                                            int samplesPerCycle, int origin,
                                            const int32_t (&cursors)[kCursors]);

// Blocks of 0.1 s that the record spans (0 when the frequency is not above 0 or the record is
// empty).
int RecordBlocks(int commonLength, double samplingFrequency);

struct PrintRange {
    int start = 0;
    int end = 0;
    int count() const { return end - start; }
};
// The pages around two cursors, in blocks of 0.1 s; the same position gives the whole record.
PrintRange CursorPrintRange(int cursor0, int cursor2, int commonLength, double samplingFrequency);
// The same for the record held, counted in the blocks its pages are laid out with (the print
// frequency: the header's sampling frequency, 1920 when that is not set), so that the range, the
// range dialog and the pages agree on a record without a sampling frequency.
int RecordPrintBlocks(const RecordStore& st);
PrintRange RecordPrintRange(const RecordStore& st, int cursor0, int cursor2);

struct FaultOrigin {
    int time = 0;
    int scrollX = 0;
};
// The origin that puts cursor 0 about half a cycle from the left edge, on a whole cycle.
FaultOrigin FaultTimeOrigin(int cursor0, int samplesPerCycle, double xWidth);

// Where a window goes beside a stretch of the record in the waveform pane (the fault, cursor 0 to
// cursor 2), so that it hides neither the stretch nor the main window's menu, tool bar and scroll
// bars. Everything is in screen pixels; the stretch's ends may lie outside the pane. The free area
// is the main window's part of the screen below its tool bar, left of the vertical scroll bar and
// above the horizontal one (the window may cover the number and name panes there). The window goes
// at the area's top, right of the stretch where it fits, else left of it. Where neither fits, the
// view moves by whole cycles (as few as possible, back before forward, the stretch staying whole
// on the pane) until one does. Where no move helps (a stretch longer than the room), the window
// keeps clear of the stretch's start: at the area's right edge with the stretch's first cycle left
// of it, or left of the start, the view moved as little as that takes. Else at the area's left.
// Kept in the area where it fits.
struct BesideRequest {
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;  // the free area
    int left = 0, right = 0;                         // the stretch (cursor 0 and 2)
    int paneLeft = 0, paneRight = 0;                 // the waveform pane's columns
    int w = 0, h = 0;                                // the window's outer size
    double cycle = 0;            // pixels of one cycle on the pane (0: the view does not move)
    int earlier = 0, later = 0;  // how many whole cycles the view may move back and forward
};
struct WindowSpot {
    int x = 0, y = 0;
    int cycles = 0;  // the view moves forward by this many cycles (back where negative)
};
WindowSpot PlaceBeside(const BesideRequest& r);
inline constexpr int kBesideGap = 8;  // pixels between the stretch and the window

// Negates length samples (clamped to the buffer); -32768 becomes 32767.
void InvertChannel(int16_t* samples, int32_t length);

// The fields of the 16 analog channel records that the record's property dialog can change,
// kept before it runs.
struct AnalogAssignment {
    uint8_t pole[kAnalogChannels];
    uint16_t elem[kAnalogChannels];
    uint16_t line[kAnalogChannels];
};
AnalogAssignment KeepAnalogAssignment(const RecordStore& s);
// After the dialog: every analog channel whose polarity changed has its samples negated (those
// channels alone count as changed: what is kept from the others' samples stays); a changed
// element or line rebuilds the phase sets; either change rebuilds the line-to-line and residual
// channels, which are computed from those samples and sets.
void ApplyAnalogAssignmentChanges(RecordStore& s, const AnalogAssignment& before);

// Menu items that the feature flags remove or grey.
struct MenuPlan {
    bool printSetup = true;
    bool comtrade = true;
    bool adjustCt = true;
    bool diffVolt = true;  // "Difference Voltage Value" (+ separator) and its setting
    bool loadCharacteristics = true;
    bool fl = true;  // "FL" and the separator before it
    bool flGreyed = false;
    bool faultEstimation = true;
    bool open = true;  // "&Open..." (every kind of record the viewer reads)
    bool printNumeric = true;
};
MenuPlan MakeMenuPlan(const ViewerSettings& s);

// What a command's rule reads besides the record store.
struct CommandContext {
    const RecordStore* store = nullptr;
    bool clipboardHasChannels = false;
};
// -1 when the id is not one of the frame's commands.
int CommandEnabled(int id, const CommandContext& c);
// 1 checked, 0 not, -1 not a checkable command.
int CommandChecked(int id, const CommandContext& c);

// Command ids.
namespace cmd {
inline constexpr int NewProcess = 32874, New = 57600, Open = 57601, SaveMenu = 32888, Save = 57603,
                     SaveAsMenu = 32889, SaveAs = 57604, Comtrade = 32899, Property = 32833,
                     PrintSetup = 57606, PrintPreview = 32869, HardCopy = 32839, PrintWave = 32840,
                     PrintNumeric = 32877, PrintRmsList = 32876, Exit = 57665, Cut = 32873,
                     Copy = 32872, CopyElements = 32878, Paste = 32871, SelectAll = 57642,
                     AdjustTime = 32836, AdjustCt = 32903, ExpandArea = 32809, TotalView = 32858,
                     ExpandTime = 32814, ShortenTime = 32813, ExpandAmp = 32816, ShortenAmp = 32815,
                     Standard = 32817, Toolbars = 32870, StatusBar = 59393, UnitMsec = 32831,
                     UnitCycle = 32832, RefPhase = 32824, PhaseSeq = 32818, DiffVoltSetting = 150,
                     SelectCursor = 32879, Options = 32851, Instantaneous = 32781, Rms = 32857,
                     Phase = 32780, Frequency = 32771, Harmonics = 32772, CursorTime = 32866,
                     TimeFromCursor0 = 32841, RelayTime = 32843, FaultTime = 32782, RmsList = 32838,
                     FaultEstimation = 32890, Fl = 32891, LoadChar1 = 32893, LoadChar6 = 32898,
                     DiffVoltValue = 32900, About = 57664, PluginFirst = 1104, PluginLast = 1123,
                     BackCycle = 32802, BackSample = 32803, ForwardSample = 32807,
                     ForwardCycle = 32808, PrintCmd = 57607, Preview = 57609;
inline constexpr int Cursor[kCursors] = {32852, 32804, 32805, 32806, 32884,
                                         32885, 32886, 32887, 32880};
// Settings > Line Constants...: the record's line-constant records.
inline constexpr int LineConstants = 32910;
}  // namespace cmd

// The cursor a cursor-select id stands for, or -1.
int CursorOfCommand(int id);

}  // namespace viewer
