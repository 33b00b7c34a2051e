// The CSV text record reader: every input is read as a CSV text record. An odd first byte
// patches a generated record (PatchedRecord); an even one is followed by the record's text
// after its magic number.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "common/MessageSink.h"
#include "record/OscFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilentSink sink;
    std::vector<uint8_t> file;
    if (size > 0 && (data[0] & 1)) {
        file = PatchedRecord(data, size, true);
    } else {
        file = {0x95, 0xCF, 0x93, 0x64};
        if (size > 0) file.insert(file.end(), data + 1, data + size);
    }
    OscFileReader(sink).Load(file.data(), file.size());
    return 0;
}
