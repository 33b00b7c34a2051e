// The frame's command tables: the menu bar, the three toolbars and the accelerator keys. The
// frame builds its actions from them; every entry runs through the frame's one command route.
#pragma once

#include <QKeySequence>

#include <vector>

namespace viewer {

struct ToolbarButton {
    int id;  // 0 = gap
    const char* label;
};
struct ToolbarTable {
    const char* title;
    std::vector<ToolbarButton> buttons;
};
// The File, Cursor and Measure toolbars, in this order.
const std::vector<ToolbarTable>& Toolbars();

struct AcceleratorKey {
    int id;
    QKeySequence key;
};
// Keys of the frame. A key always reaches the command route, which checks the command's enable
// rule at that moment (the menu's state may be older).
const std::vector<AcceleratorKey>& Accelerators();

}  // namespace viewer
