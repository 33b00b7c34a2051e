// Layout, colours and mouse rules of the three waveform panes, without windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/RecordStore.h"
#include "record/SampleEnvelope.h"

namespace viewer {

// Vertical layout in pixels (layout units x Y, truncated).
int AnalogCentre(int k, double y);             // (k+1) x 256 units
int DigitalPairLine(int j, double y);          // j x 256 + 384 units
int DigitalPairsShown(int dcChannelsShown);    // 16 for 32, else 15
int WaveDocHeight(double y);                   // (int)(4400 x Y)
int WaveDocWidth(int commonLength, double x);  // (int)(CommonLength x X)

// Colours are 0x00BBGGRR.
uint32_t AnalogColour(int code);
uint32_t NumberBoxColour(int code);
uint32_t DigitalColour(int code);
uint32_t CursorColour(int cursor);
inline constexpr uint32_t kSelectBand = 0x00FFFF;
uint32_t GridColour(int gridColorFlag);  // 0xFFFFFF for 0, else 0xBFBFBF

// The samples [first, last) that a pane showing document columns [left, right) draws.
struct SampleSpan {
    int first = 0;
    int last = 0;
};
SampleSpan VisibleSamples(int left, int right, double x, int commonLength);

// One analog trace: sample s at column (int)(s x X) - scrollX and row centre - (int)(v x scale),
// joined sample to sample. Where more than two samples fall on one column, the polyline keeps
// only that column's first and last points, and the column gets one vertical span from its
// highest to its lowest point; together they light the same pixels as the polyline through every
// sample. With env (levels built from buf), a column of many samples takes its highest and lowest
// from the levels and the few samples at its ends: the trace is the same, its cost follows the
// number of columns instead of the number of samples.
struct Pt {
    int x, y;
};
struct ColumnSpan {
    int x, top, bottom;
};
void BuildTrace(const int16_t* buf, int bufStart, SampleSpan span, double x, int scrollX,
                int centre, double scale, std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans,
                const SampleEnvelope* env = nullptr);
// The same from the columns of the samples, worked out once for every trace of one span and
// scale: run r holds the samples [first, end) that fall on document column col.
struct ColumnRun {
    int col, first, end;
};
void TraceColumns(SampleSpan span, double x, std::vector<ColumnRun>& runs);
void BuildTrace(const int16_t* buf, int bufStart, const std::vector<ColumnRun>& runs, int scrollX,
                int centre, double scale, std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans,
                const SampleEnvelope* env = nullptr);
// The shortest column that is worth reading from the levels instead of its samples (below it a
// pass over the column's samples costs less, and the levels need not be built at all).
inline constexpr int kEnvelopeColumn = 128;
// The shortest column for which the pane keeps the columns of the store's channels (StoreTrace).
inline constexpr int kKeptColumn = 32;
// What a trace takes from the samples of one column: its document column, how many samples it
// holds, its first and last sample and (for more than two) its lowest and highest. The trace
// drawn from the columns of runs is the BuildTrace of runs.
struct ColumnSamples {
    int col, count;
    int16_t first, last, lo, hi;
};
void SummariseColumns(const int16_t* buf, int bufStart, const std::vector<ColumnRun>& runs,
                      std::vector<ColumnSamples>& columns, const SampleEnvelope* env = nullptr);
void TraceFromColumns(const std::vector<ColumnSamples>& columns, int scrollX, int centre,
                      double scale, std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans);
// Bytes [at, end) to be set to 0xFF (the white of a 32-bit image) by a pass over samples as it
// goes: the pass sets some of them from at on, its writes overlapping its reads, and moves at past
// them; the rest is its caller's to set.
struct WhiteFill {
    uint8_t* at = nullptr;
    uint8_t* end = nullptr;
};
// Sets the bytes of fill that are left, as such a pass does (at moves to end).
void FinishWhiteFill(WhiteFill& fill);
// SummariseColumns of runs (read from their samples) and TraceFromColumns of what it gives, in
// one pass, which may set bytes of fill (nullptr: none).
void SummariseAndTrace(const int16_t* buf, int bufStart, const std::vector<ColumnRun>& runs,
                       std::vector<ColumnSamples>& columns, int scrollX, int centre, double scale,
                       std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans,
                       WhiteFill* fill = nullptr);
// The trace of the store's analog channel k (0-15) over runs, the columns of span at scale x,
// read through the channel's levels where its columns are long enough for them. The columns are kept per channel and used again while the
// channel's samples, its start index, the span and the scale stay the same: a repaint that
// scrolls vertically or changes the amplitude, a colour or the selection reads no samples. The
// trace worked out from them is kept too: a repaint at the same amplitude takes it as it is,
// moved by the change of the scroll position and centre (a trace's columns and rows are those
// offsets minus what the samples give). The trace returned holds until the next call for k.
struct Trace {
    std::vector<Pt> polyline;
    std::vector<ColumnSpan> spans;
    int dx = 0, dy = 0;  // the trace lies dx columns to the right and dy rows below its points
};
// Where the columns are worked out from the samples, that pass may set bytes of fill.
const Trace& StoreTrace(int k, SampleSpan span, double x, const std::vector<ColumnRun>& runs,
                        int scrollX, int centre, double scale, WhiteFill* fill = nullptr);

// The samples of [first, last) (from sample 1 on) that start a new tenth of a second at f
// samples a second (f >= 1): those where (s x 10) / f differs from ((s - 1) x 10) / f, in
// ascending order, worked out a line at a time instead of a sample at a time.
std::vector<int> TimeGridSamples(int first, int last, int64_t f);

// The vertical scale of an analog channel (pixels per sample value): Y / 256, or with the
// calibrated amplitude option the record's factor (0 when Conv is not above 0).
double AnalogScale(const OscChannelRecord& rec, double y, int ondraAdjust);
// Half height of the amplitude grid of a channel in pixels.
double GridHalfHeight(const OscChannelRecord& rec, double y, double gridPosition, int ondraAdjust);

// Picks the cursor nearest to a press at pane x pressX (scroll position scrollX): within +-5
// pixels, hidden cursors included, ties to the lower number. -1 when none.
int PickCursor(int pressX, int scrollX, double x, const int32_t (&cursors)[kCursors]);

// A position for a cursor from a document x, clamped to [0, commonLength - 1].
int CursorAtDocX(double docX, double x, int commonLength);

// The change-time label of a digital change at sample s.
std::string ChangeTimeLabel(int s, int secondCycle, int samplesPerCycle, double samplingFrequency,
                            int timeMode, int cursor0);

// The first sample at which digital channel d differs from its state at sample 0 (-1: never).
int FirstChange(const RecordStore& st, int d);
// FirstChange of the store's digital channel d (0-31; -1 for another d), kept from one call to
// the next while the channel's samples (DigitalSamplesVersion), its start and the record's
// length stay the same: the panes ask for it at every repaint.
int KeptFirstChange(int d);

// Name-pane selection by a press at document y. anchor is updated.
void SelectByName(ViewerState& d, int& anchor, int docY, bool shift, double y, int dcChannelsShown);

// Selects the analog channels with the same Line and Unit as channel k; digital flags stay.
void SelectElementGroup(RecordStore& st, int k);

// Select All: all of the first 16 + shown digital channels selected -> clear them, else set.
void ToggleSelectAll(ViewerState& d, int dcChannelsShown);

// Zoom by a rubber band of device size w x h in a client of cw x ch.
struct ZoomResult {
    double x, y;
    int hScroll, vScroll;
};
ZoomResult ZoomToRect(double oldX, double oldY, int clientW, int clientH, int rectW, int rectH,
                      int pressDocX, int pressDocY);

}  // namespace viewer
