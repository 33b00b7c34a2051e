// Turns a fuzzer input into a damaged copy of a valid input, so the fuzzer reaches the parts of
// a well-formed file without a seed corpus: the first byte picks raw bytes or a generated
// record, the next two its length, the rest are (offset, byte) patches. The report and memo
// targets patch texts and blocks of their own making the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/recordgen/RecordGen.h"

// Patches from data[first] on: 3-byte offset, 1 value byte. An offset past the end cuts the
// bytes there.
inline void ApplyPatches(std::vector<uint8_t>& bytes, const uint8_t* data, size_t size,
                         size_t first) {
    for (size_t i = first; i + 4 <= size; i += 4) {
        const size_t at = data[i] | data[i + 1] << 8 | (data[i + 2] & 0x7F) << 16;
        if (at < bytes.size()) bytes[at] = data[i + 3];
        else if (data[i + 2] & 0x80) bytes.resize(at % (bytes.size() + 1));
    }
}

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
    ApplyPatches(file, data, size, 3);
    return file;
}
