// Turns a fuzzer input into a damaged copy of a valid input, so the fuzzer reaches the parts of
// a well-formed file without a seed corpus: the first byte picks raw bytes or a generated
// record, the next two its length, the rest are (offset, byte) patches. The report and memo
// targets patch texts and blocks of their own making the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

// PatchedRecord for the waveform data file targets, without a copy of the whole record per
// input: the patches go into one copy kept for each base record, exactly its size (so a read
// past its end still meets AddressSanitizer's redzone), and are undone when the input is done. A
// patched record that was cut short is copied into a buffer of its cut size. The bytes handed
// to the reader are those of PatchedRecord(data, size, false).
class PatchedOscRecord {
public:
    PatchedOscRecord(const uint8_t* data, size_t size) {
        if (size < 3) {
            m_cut.assign(data, data + size);
            m_data = m_cut.data();
            m_size = m_cut.size();
            return;
        }
        const int32_t length = 1 + (data[1] | data[2] << 8) % 64;
        const int kind = (data[0] & 2) ? 1 : 2;
        Kept& kept = KeptCopy(length, kind);
        m_kept = &kept;
        size_t held = kept.size;
        for (size_t i = 3; i + 4 <= size; i += 4) {
            const size_t at = data[i] | data[i + 1] << 8 | (data[i + 2] & 0x7F) << 16;
            if (at < held) {
                Undo().push_back({at, kept.bytes[at]});
                kept.bytes[at] = data[i + 3];
            } else if (data[i + 2] & 0x80) {
                held = at % (held + 1);
            }
        }
        if (held < kept.size) {
            m_cut.assign(kept.bytes.get(), kept.bytes.get() + held);
            m_data = m_cut.data();
            m_size = held;
        } else {
            m_data = kept.bytes.get();
            m_size = kept.size;
        }
    }

    ~PatchedOscRecord() {
        if (m_kept == nullptr) return;
        std::vector<Patch>& undo = Undo();
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) m_kept->bytes[it->at] = it->was;
        undo.clear();
    }

    PatchedOscRecord(const PatchedOscRecord&) = delete;
    PatchedOscRecord& operator=(const PatchedOscRecord&) = delete;

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    struct Kept {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
    };
    struct Patch {
        size_t at;
        uint8_t was;
    };

    static Kept& KeptCopy(int32_t length, int kind) {
        static Kept kept[2][64];
        Kept& k = kept[kind - 1][length - 1];
        if (!k.bytes) {
            const std::vector<uint8_t>& base = BaseRecord(length, kind);
            k.size = base.size();
            k.bytes.reset(new uint8_t[k.size ? k.size : 1]);
            std::memcpy(k.bytes.get(), base.data(), base.size());
        }
        return k;
    }
    static std::vector<Patch>& Undo() {
        static std::vector<Patch> undo;
        return undo;
    }

    Kept* m_kept = nullptr;
    std::vector<uint8_t> m_cut;  // a record cut short, or an input too short to say which
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
