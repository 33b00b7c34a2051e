// The demo's record as the converter writes it (the recorder file of scripts/demo: the fault at
// 350 ms, 18 km out, the parallel feeder's currents), for tests that link the record generator
// and the converter.
#pragma once

#include <filesystem>
#include <string>

#include "RecImport/Convert.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace testsupport {

// Writes the recorder file of a network model (n samples at fs Hz) into dir under `name` and
// converts it below dir/vyldata: true with the waveform data file's path in converted, false with
// the converter's message in msg.
inline bool ConvertNetworkRecord(const std::filesystem::path& dir, const recgen::NetworkModel& model,
                                 uint32_t n, uint16_t fs, const std::string& name,
                                 std::string& converted, std::string& msg) {
    const std::filesystem::path src = dir / name;
    if (!recgen::WriteFileBytes(src.string(),
                                recgen::BuildRecorderFile(recgen::NetworkSpec(model, n, fs)))) {
        msg = "cannot write " + src.string();
        return false;
    }
    return recimport::ConvertRecorderFile(src.string(), (dir / "vyldata").string(), converted,
                                          msg, 0, {}, {}) == 1;
}

// The demo's record, written and converted so.
inline bool ConvertDemoRecord(const std::filesystem::path& dir, std::string& converted,
                              std::string& msg) {
    recgen::NetworkModel model;
    model.faultSeconds = 0.35;
    model.distanceKm = 18.0;
    model.secondFeeder = true;
    return ConvertNetworkRecord(dir, model, 132096, 4800, "fault.rec", converted, msg);
}

}  // namespace testsupport
