// Turns a fuzzer input into a damaged copy of a valid record, so the fuzzer reaches the blocks
// of a well-formed file without a seed corpus: the first byte picks raw bytes or a generated
// record, the next two its length, the rest are (offset, byte) patches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/recordgen/RecordGen.h"

inline std::vector<uint8_t> PatchedRecord(const uint8_t* data, size_t size, bool csv) {
    if (size < 3) return std::vector<uint8_t>(data, data + size);
    SyntheticRecordOptions o;
    o.length = 1 + (data[1] | data[2] << 8) % 64;
    o.trigger = o.length / 2;
    std::vector<uint8_t> file;
    if (csv) {
        const std::string text = MakeSyntheticCsv(o);
        file.assign(text.begin(), text.end());
    } else if (data[0] & 2) {
        file = MakeConverterStyleFile(o);
    } else {
        file = MakeSyntheticOscFile(o);
    }
    // Patches: 3-byte offset, 1 value byte. An offset past the end cuts the file there.
    for (size_t i = 3; i + 4 <= size; i += 4) {
        const size_t at = data[i] | data[i + 1] << 8 | (data[i + 2] & 0x7F) << 16;
        if (at < file.size()) file[at] = data[i + 3];
        else if (data[i + 2] & 0x80) file.resize(at % (file.size() + 1));
    }
    return file;
}
