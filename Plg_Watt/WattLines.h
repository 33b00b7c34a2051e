// The power table: three-phase active and reactive power of the selected voltage set and
// main-feeder current set at the active cursor and, with "Flag_PF" 1, the power factor and its
// angle. Built without Qt from the host table; the window draws the picture as it is.
#pragma once

#include "common/Picture.h"
#include "plugin/HostView.h"

namespace watt {

struct Table {
    bool values = false;  // P and Q exist
    double p = 0.0;       // W
    double q = 0.0;       // var, positive for a lagging current
};

// "Flag_PF" is 1.
bool ShowsPowerFactor(const plugin::HostView& host);

// P and Q at the active cursor. There are none when the cursor is within the first cycle or
// outside the record, when the reference channel is not an analog channel with a window at the
// cursor, when one of the six channels is missing, unusable (Conv <= 0) or has no window, or
// when the three voltages or the three currents are all below the noise floor.
Table ComputeTable(const plugin::HostView& host);

// Everything the window draws: the ratio caption at (8, 5), P at y 24, Q at 44, with "Flag_PF" 1
// the power factor at 64 and its angle at 84, and the time line at 84 (124 with "Flag_PF" 1).
// The power-factor rows show dashes when P and Q are both 0 (no defined factor).
pic::Picture BuildPicture(const plugin::HostView& host);
// The same picture for given values.
pic::Picture BuildPicture(const plugin::HostView& host, const Table& t);

}  // namespace watt
