// The RMS and phase table: for the selected voltage set and main-feeder current set, the one-cycle
// RMS value and phase angle of each phase quantity and of the three line-to-line quantities at
// the active cursor, against the reference slot chosen in the viewer. Built without Qt from the
// host table; the window draws the picture as it is.
#pragma once

#include "plugin/HostView.h"
#include "common/Picture.h"

namespace rms {

constexpr int kRows = 16;
constexpr int kTimeLineY = 344;

// Per row: the channel (-1 none), magnitude and displayed angle (-1.0 = no value).
struct RowValues {
    int channel = -1;
    double magnitude = -1.0;
    double angle = -1.0;
};

struct Table {
    RowValues rows[kRows];
    int referenceRow = -1;  // row of the reference slot, or -1
    double referenceRms = 0.0;
};

// The values of the sixteen rows at the active cursor.
Table ComputeTable(const plugin::HostView& host);

// Everything the window draws: the header at (8, 4), rows 0-6 and 8-14 at y = 24 + 20 x row
// (rows 7 and 15 stay empty), and the time line at (8, 344).
pic::Picture BuildPicture(const plugin::HostView& host);

}  // namespace rms
