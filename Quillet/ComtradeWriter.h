// The COMTRADE files of a record (IEEE C37.111-1999, binary data), built without Qt from the
// record store. The library loads the record into its own store (the library carries its own
// copy of the record model), so a viewer that calls it keeps its open record untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Quillet/Quillet.h"

struct RecordStore;

namespace quillet {

// Results of an export; 0 is success.
enum ExportResult : int {
    kExported = 0,
    kBadArguments = 1,
    kInputUnreadable = 2,  // missing, unreadable or refused by the reader
    kInputCutOff = 3,      // the file ends before all of its data
    kNothingToExport = 4,  // no sampling frequency or no samples
    kWriteFailed = 5,
};

struct ComtradeFiles {
    std::string cfg;                 // configuration file, CR LF lines
    std::unique_ptr<uint8_t[]> dat;  // binary data file, datSize bytes
    size_t datSize = 0;
};

// The binary value that marks missing data; a count of that value is written one above it.
constexpr int16_t kMissingValue = -32768;

// Builds both files of the record in s; henseiType picks the ratio side of every value (0
// primary, 1 the first ratio's secondary, 2 the second ratio's secondary). The files hold the
// samples of the record's common time axis (CommonLength of them, each channel from its
// StartIndex on), the samples the viewer shows. False when the record has no sampling frequency
// or no samples. texts, when given, replace the record's texts and stamps it names.
bool BuildComtrade(const RecordStore& s, int henseiType, ComtradeFiles& out,
                   const QL_FullTexts* texts = nullptr);

// The viewer's ratio side as it keeps it in the registry ("HenseiType"), 0 when unset.
int ViewerRatioSide();

// Loads a waveform data file held in memory into the library's own record store and builds its
// files: kExported, or why not (kInputUnreadable, kInputCutOff, kNothingToExport).
int BuildComtradeOfFile(const uint8_t* data, size_t size, int henseiType, ComtradeFiles& out,
                        const QL_FullTexts* texts = nullptr);

// Reads the waveform data file into the library's own record store and writes
// <outputFolder><base name>.cfg and .dat.
int ExportComtrade(const std::string& dataFilePath, const std::string& outputFolder,
                   const QL_FullTexts* texts = nullptr);

}  // namespace quillet
