// The viewer's measurement windows that open from a menu command: command, template, caption.
#pragma once

#include "viewer/core/FrameCore.h"

namespace testsupport {

struct MeasureCommand {
    int command, templateId;
    const char* caption;
};

inline constexpr MeasureCommand kMeasureCommands[] = {
    {viewer::cmd::Instantaneous, 140, "Instantaneous Value"},
    {viewer::cmd::Rms, 185, "RMS Value"},
    {viewer::cmd::Phase, 141, "Phase"},
    {viewer::cmd::Frequency, 131, "Frequency"},
    {viewer::cmd::Harmonics, 132, "Harmonics(%)"},
    {viewer::cmd::CursorTime, 172, "Time between Cursors"},
};

}  // namespace testsupport
