// The symmetrical-component table: positive-, negative- and zero-sequence voltage of the selected
// voltage set and current of the selected main-feeder current set at the active cursor, with
// their angles against the reference channel. Built without Qt from the host table; the window
// draws the picture as it is.
#pragma once

#include "common/Picture.h"
#include "plugin/HostView.h"

namespace seqcomp {

constexpr int kRows = 6;  // V1 V2 V0 I1 I2 I0
constexpr int kTimeLineY = 204;
// Top of each row's text.
constexpr int kRowY[kRows] = {24, 44, 64, 104, 124, 144};

struct Table {
    bool voltages = false;  // the voltage group has values
    bool currents = false;  // the current group has values
    bool angles = false;    // the reference is above the noise floor: the angles are shown
    // Per row: magnitude in the channel's displayed unit and the displayed angle.
    double magnitude[kRows] = {};
    double angle[kRows] = {};
};

// The sequence values at the active cursor. A group is absent when the cursor is within the
// first cycle or outside the record, when the reference channel is not an analog channel with
// a window at the cursor, when one of its three channels is missing, unusable (Conv <= 0) or
// has no window at the cursor, or when all three are below the noise floor.
Table ComputeTable(const plugin::HostView& host);

// Everything the window draws: the header at (8, 4), the six rows and the time line at (8, 204).
pic::Picture BuildPicture(const plugin::HostView& host);

}  // namespace seqcomp
