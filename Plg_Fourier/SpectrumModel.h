// The frequency spectrum window without Qt: the range settings, their checks, the waterfall of up
// to sixteen sixteen-cycle spectra of one analog channel (bins of 1/16 of the power frequency up
// to the 12th harmonic, in percent of the fundamental) and its picture at a client size.
//
// The traces are kept in the drawing's own 768 x 448 coordinates between paints; they are
// recomputed only while the viewer's recompute request (Disp.SpectorFirst) is 1. The picture maps
// those coordinates onto the whole client area (stretched in x and y independently).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Picture.h"
#include "plugin/HostView.h"

namespace spectrum {

constexpr int kMaxSpectra = 16;
constexpr int kBins = 193;  // points 0-192 of a trace: bins 1-191 between its two base points
constexpr double kLogicalWidth = 768.0;
constexpr double kLogicalHeight = 448.0;

// The window's range settings (sample positions on the common time axis).
struct Settings {
    int32_t start = 0;
    int32_t end = 0;
    int32_t step = 1;
    int channel = 0;    // analog channel 0-15
    int rangeMode = 0;  // 0 between two cursors, 1 given times
    int firstCursor = 0;
    int secondCursor = 1;
};

// One spectrum: its position and its closed polygon of 193 points.
struct Trace {
    int32_t position = 0;
    std::array<pic::Point, kBins> pts{};
};

// The settings a newly created window starts with: from cursor 0 to the active cursor (cursor 1
// when the active one is 0), the channel of Disp.Kijun_ch (channel 0 when it names none).
Settings InitialSettings(const plugin::HostView& host);

// The first failed check of the range as its message, or empty when the spectra can be drawn.
std::string CheckSettings(const Settings& s, const plugin::HostView& host);

// The spectrum positions, newest first: start + step x ((end - start) / step), then step by step
// down to the first one not below start. The settings must have passed CheckSettings.
std::vector<int32_t> Positions(const Settings& s);

// The sixteen-cycle cosine and sine tables of M = 16 x n entries.
void BuildTables(int32_t n, std::vector<double>& cosTable, std::vector<double>& sinTable);

// Trace number k (0 = newest) of channel c at position t. A channel without a usable scale,
// without signal or whose window leaves the buffer lies on its base line.
Trace ComputeTrace(const plugin::HostView& host, int channel, int32_t position, int k,
                   const std::vector<double>& cosTable, const std::vector<double>& sinTable);

// Milliseconds of a position and back (truncated, bounded to what the checks can compare).
double SamplesToMs(int32_t samples, double fs);
int32_t MsToSamples(double ms, double fs);

// What the settings dialog edits: times in milliseconds and the channel counted from 1. Each
// time is its position's shortest time text (plugin::SampleTimeText), so that the dialog, which
// shows it with its round-trip digits, gives the same positions back on an unchanged OK.
struct SettingsEntry {
    double startMs = 0;
    double endMs = 0;
    double stepMs = 0;
    int channel = 1;
    int rangeMode = 0;
    int latestCursor = 1;
    int previousCursor = 0;
};
SettingsEntry ToEntry(const Settings& s, const plugin::HostView& host);
// The message that refuses the entry (a channel outside 1-16), or empty.
std::string CheckEntry(const SettingsEntry& e);
// The settings an accepted entry gives (in range mode 0 the positions of the two cursors).
Settings FromEntry(const SettingsEntry& e, const plugin::HostView& host);
// Choosing cursor c keeps two cursors chosen: the latest and the one before it.
void SelectCursorPair(SettingsEntry& e, int c);

// The window's state between paints.
class SpectrumModel {
public:
    // A new window: fresh settings, no traces, no error.
    void Reset(const plugin::HostView& host);

    // One paint: checks the range and recomputes the traces when the viewer asks. Returns true
    // when the waterfall is drawn. When the check fails while a recompute was asked, the error
    // becomes pending (ErrorToShow) and the caller shows it once after the paint.
    bool Paint(const plugin::HostView& host);

    // The settings dialog's OK: new settings and a recompute request.
    void Apply(const Settings& s, const plugin::HostView& host);

    const Settings& settings() const { return settings_; }
    const std::vector<Trace>& traces() const { return traces_; }
    bool ErrorPending() const { return errorPending_; }
    const std::string& ErrorText() const { return errorText_; }
    // The box has been shown (or the window closed): painting resumes.
    void ClearError() { errorPending_ = false; }
    // True once after a paint that made an error pending.
    bool TakeErrorToShow();
    int Recomputes() const { return recomputes_; }

    // The waterfall on a client area of the given size (in pixels), for the sampling frequency
    // fs of the time labels. Empty when the last paint drew nothing.
    pic::Picture Picture(double width, double height, double fs) const;

private:
    Settings settings_;
    std::vector<Trace> traces_;
    bool drawn_ = false;
    bool errorPending_ = false;
    bool errorDue_ = false;
    std::string errorText_;
    int recomputes_ = 0;
};

// The waterfall of given traces (newest first) on a client area of the given size.
pic::Picture WaterfallPicture(const std::vector<Trace>& traces, double width, double height,
                              double fs);

}  // namespace spectrum
