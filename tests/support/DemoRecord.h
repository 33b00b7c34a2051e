// The demo's record as the converter writes it (the recorder file of scripts/demo: the fault at
// 350 ms, 18 km out, the parallel feeder's currents), for tests that link the record generator
// and the converter.
#pragma once

#include <filesystem>
#include <string>

#include "RecImport/Convert.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace testsupport {

// Writes the recorder file into dir and converts it below dir/vyldata: true with the waveform
// data file's path in converted, false with the converter's message in msg.
inline bool ConvertDemoRecord(const std::filesystem::path& dir, std::string& converted,
                              std::string& msg) {
    recgen::NetworkModel model;
    model.faultSeconds = 0.35;
    model.distanceKm = 18.0;
    model.secondFeeder = true;
    const std::filesystem::path src = dir / "fault.rec";
    if (!recgen::WriteFileBytes(
            src.string(), recgen::BuildRecorderFile(recgen::NetworkSpec(model, 132096, 4800)))) {
        msg = "cannot write " + src.string();
        return false;
    }
    return recimport::ConvertRecorderFile(src.string(), (dir / "vyldata").string(), converted,
                                          msg, 0, {}, {}) == 1;
}

}  // namespace testsupport
