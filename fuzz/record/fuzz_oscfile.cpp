// The waveform data file reader (and the CSV branch it dispatches to), then the writer over
// whatever was loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "common/MessageSink.h"
#include "record/OscFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilentSink sink;
    std::vector<uint8_t> file = size > 0 && (data[0] & 1) ? PatchedRecord(data, size, false)
                                                          : std::vector<uint8_t>(data, data + size);
    if (OscFileReader(sink).Load(file.data(), file.size())) {
        std::vector<uint8_t> out;
        OscFileWriter::Build(out);
        OscFileReader(sink).Load(out.data(), out.size());
    }
    return 0;
}
