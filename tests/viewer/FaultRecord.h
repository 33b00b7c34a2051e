// The measurement tests' fault record (the synthetic phase-a fault at 4800 Hz, two seconds, the
// fault at 0.5 s) written as a waveform data file, shown at X_Width with the active cursor 1
// at sample 1000 and the others at 0, the automatic fault search on opening on or off.
#pragma once

#include <string>
#include <vector>

#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

namespace testsupport {

inline std::string WriteFaultRecord(const std::string& path, bool searchOnOpen,
                                    double xWidth = 1.0) {
    SyntheticRecordOptions o;
    o.frequency = 4800;
    o.length = 9600;
    o.trigger = 2400;
    FillSyntheticRecord(o);
    ViewerState& d = Store().Disp;
    d.Time = 0;
    d.Active = 1;
    d.JikoFirst = searchOnOpen ? 1 : 0;
    d.X_Width = xWidth;
    d.Y_Width = 0.2;
    for (int k = 0; k < kCursors; ++k) d.NewLine[k] = 0, d.CursorOnOff[k] = 0;
    d.NewLine[1] = 1000;
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    WriteFileAtomically(path, bytes.data(), bytes.size());
    return path;
}

}  // namespace testsupport
