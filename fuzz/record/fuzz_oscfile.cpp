// The waveform data file reader (and the CSV branch it dispatches to), then, for one input in
// four (last byte 1 modulo 4), the writer over whatever was loaded and a read of what it wrote.
// Every input pays for its own load; the writer always writes the whole parameter block and the
// record, a cost of its own that the round trip need not pay on every input. A patched record is
// patched in place in a kept copy of its base record (PatchedOscRecord), not copied whole for
// each input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "FuzzInput.h"
#include "common/MessageSink.h"
#include "record/OscFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilentSink sink;
    std::optional<PatchedOscRecord> patched;
    if (size > 0 && (data[0] & 1)) patched.emplace(data, size);
    const uint8_t* file = patched ? patched->data() : data;
    const size_t fileSize = patched ? patched->size() : size;
    const bool roundTrip = size > 0 && data[size - 1] % 4 == 1;
    if (OscFileReader(sink).Load(file, fileSize) && roundTrip) {
        std::vector<uint8_t> out;
        OscFileWriter::Build(out);
        OscFileReader(sink).Load(out.data(), out.size());
    }
    return 0;
}
