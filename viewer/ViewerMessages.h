// Window messages of the viewer's frame (wParam and lParam as each handler documents).
#pragma once

#include <cstdint>

#include "platform/qt/WindowMessage.h"

namespace viewer {
inline constexpr uint32_t WM_PLUGIN_CLOSED = platform::WM_USER + 0x05;        // 0x405
inline constexpr uint32_t WM_CURSOR_CHANGED = platform::WM_USER + 0x06;       // 0x406
inline constexpr uint32_t WM_RESCALE_WAVE = platform::WM_USER + 0x08;         // 0x408
inline constexpr uint32_t WM_PRINT_PARAMETERS = platform::WM_USER + 0x0A;     // 0x40A
inline constexpr uint32_t WM_FIND_FAULT_TIME = platform::WM_USER + 0x0B;      // 0x40B
inline constexpr uint32_t WM_REFRESH_CURSORS = platform::WM_USER + 0x0C;      // 0x40C
inline constexpr uint32_t WM_SCROLL_TO_ORIGIN = platform::WM_USER + 0x0D;     // 0x40D
inline constexpr uint32_t WM_PRINT_CURSOR_RANGE = platform::WM_USER + 0x0E;   // 0x40E
inline constexpr uint32_t WM_UPDATE_STATUS = platform::WM_USER + 0x0F;        // 0x40F
inline constexpr uint32_t WM_EDIT_RELAY_ELEMENTS = platform::WM_USER + 0x11;  // 0x411
inline constexpr uint32_t WM_AUTO_PRINT_NUMERIC = platform::WM_USER + 0x13;   // 0x413
inline constexpr uint32_t WM_AUTO_PRINT_WAVE = platform::WM_USER + 0x14;      // 0x414
}  // namespace viewer
