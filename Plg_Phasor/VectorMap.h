// The vector map of one cursor without Qt: the phasors of the selected voltage and current set
// (three-phase with the line-to-line triangle, or the symmetrical components), their list, the
// scales, the picture at a client size, and the continuous view that steps a time position
// through a range.
#pragma once

#include <cstdint>
#include <string>

#include "common/Picture.h"
#include "plugin/HostView.h"

namespace vectormap {

constexpr int kEntries = 16;
constexpr double kSquare = 2200.0;  // the drawing's square in its own units
constexpr double kCentre = 1100.0;
constexpr double kRadius = 1000.0;  // full scale

// One phasor: its channel (-1 none), magnitude and lag against the reference (-1.0 = none).
struct Entry {
    int channel = -1;
    double magnitude = -1.0;
    double angle = -1.0;
};

// Entries 0-3 Va Vb Vc Vo, 4-7 Ia Ib Ic Io; three-phase mode: 8-10 and 12-14 the line-to-line
// quantities of the pairs ab, bc, ca (11 and 15 stay empty); symmetrical mode: 0-2 V1 V2 V0 and
// 4-6 I1 I2 I0. Magnitudes are in volts and amperes whatever the channels' units (currents
// recorded in mA too), so that the scales and the drawing do not depend on them.
struct Values {
    Entry entries[kEntries];
    int referenceSlot = -1;
    int32_t position = 0;
    bool usable = false;  // a cycle length, a sampling frequency and a position at least N in
};

struct Settings {
    bool showVoltage = true;
    bool showCurrent = true;
    bool autoScale = true;
    int voltageMode = 0;  // 0 phase, 1 phase + line-to-line triangle
    int currentMode = 0;
    int displayMode = 0;       // 0 three-phase, 1 symmetrical components
    double voltageFull = 1.0;  // value at the outer circle (10 divisions)
    double currentFull = 1.0;
};

// The continuous view: state -1 off, -2 stopped from the indicator, 0, 1, ... the next step.
struct Continuous {
    int state = -1;
    double start = 0.0;  // ms
    double end = 100.0;
    double step = 20.0;
    int32_t refresh = 1000;  // ms
};

// Cursor time in ms (0 without a sampling frequency).
double CursorTime(const plugin::HostView& host, int cursor);
// The position shown: the cursor's, or while the view runs the step's, never past the data.
int32_t Position(const plugin::HostView& host, int cursor, const Continuous& c);
Values ComputeValues(const plugin::HostView& host, const Settings& s, int32_t position);
// Full scales from the magnitudes (at least 1.0).
void AutoScale(Settings& s, const Values& v);

// The whole window on a client area of the given pixel size.
pic::Picture BuildPicture(const plugin::HostView& host, int cursor, const Settings& s,
                          const Values& v, double width, double height);

// The dialogs' checks. Scales per division: 0, or language text 210 (current) / 211 (voltage).
int CheckScales(double voltsPerDiv, double ampsPerDiv);

struct ContinuousEntry {
    double start = 0.0;
    double end = 0.0;
    double step = 0.0;
    int64_t refreshUnits = 0;  // of 100 ms
};
// 0, or the language text of the first failed check (67 start, 68 end, 69 order, 70 step,
// 71 refresh).
int CheckContinuous(const plugin::HostView& host, const ContinuousEntry& e);
// A start or end field's text for a time in ms: the shortest time that reads back to the same
// sample (plugin::SampleTimeText of the sample the time falls in), so that an unchanged OK keeps
// the position; a time as short as a typed one stays as it stands.
std::string TimeFieldText(const plugin::HostView& host, double ms);
// The range buttons' field texts, each the shortest time that reads back to its sample: cursor
// 0 to this cursor, and the whole record from one cycle in.
void BetweenCursors(const plugin::HostView& host, int cursor, std::string& start, std::string& end);
void AllArea(const plugin::HostView& host, std::string& start, std::string& end);

// One cursor's window state.
class VectorMap {
public:
    explicit VectorMap(int cursor) : cursor_(cursor) {}
    int Cursor() const { return cursor_; }

    // A new window: default modes and scales, the continuous range from the cursor time.
    void Reset(const plugin::HostView& host);

    // One paint: values at the shown position, the scales, the picture; then the continuous
    // view advances. `ended` is set when this paint ended the view (its message is due).
    pic::Picture Paint(const plugin::HostView& host, double width, double height, bool& ended);

    // Starts the view with a checked entry; false (and nothing runs) without a sampling
    // frequency or cycle length.
    bool Start(const plugin::HostView& host, const ContinuousEntry& e);
    // Ends it (-1 by the window, -2 by the indicator).
    void Stop(int state) { continuous_.state = state; }
    bool Running() const { return continuous_.state >= 0; }

    Settings& settings() { return settings_; }
    const Continuous& continuous() const { return continuous_; }
    const Values& values() const { return values_; }

private:
    int cursor_;
    Settings settings_;
    Continuous continuous_;
    Values values_;
};

}  // namespace vectormap
