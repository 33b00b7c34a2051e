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
        if (at < bytes.size())
            bytes[at] = data[i + 3];
        else if (data[i + 2] & 0x80)
            bytes.resize(at % (bytes.size() + 1));
    }
}

// The well-formed records the patches start from: 1 to 64 samples, as a CSV text record, a
// converter-style file or a waveform data file. Each is made once, the first time it is asked
// for, so an input pays for its patches and its load, not for building the record (the waveform
// data file goes through the whole record store and the writer).
inline const std::vector<uint8_t>& BaseRecord(int32_t length, int kind) {
    static std::vector<uint8_t> made[3][64];
    static bool done[3][64] = {};
    std::vector<uint8_t>& file = made[kind][length - 1];
    if (!done[kind][length - 1]) {
        SyntheticRecordOptions o;
        o.length = length;
        o.trigger = o.length / 2;
        if (kind == 0) {
            const std::string text = MakeSyntheticCsv(o);
            file.assign(text.begin(), text.end());
        } else if (kind == 1) {
            file = MakeConverterStyleFile(o);
        } else {
            file = MakeSyntheticOscFile(o);
        }
        done[kind][length - 1] = true;
    }
    return file;
}

inline std::vector<uint8_t> PatchedRecord(const uint8_t* data, size_t size, bool csv) {
    if (size < 3) return std::vector<uint8_t>(data, data + size);
    const int32_t length = 1 + (data[1] | data[2] << 8) % 64;
    std::vector<uint8_t> file = BaseRecord(length, csv ? 0 : (data[0] & 2) ? 1 : 2);
    ApplyPatches(file, data, size, 3);
    return file;
}
