// A waveform data file as an independent reader takes it: the header words, then the blocks the
// directory names, each with the size its own head or its fixed layout gives. Written from the
// file layout alone (offsets and sizes as numbers, no structure of the writer), so that it catches
// a writer whose heads disagree with what it wrote.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace blockcheck {

struct Block {
    int entry;
    uint64_t begin;
    uint64_t end;
};

inline uint32_t U32(const std::vector<uint8_t>& f, uint64_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | f[at + static_cast<uint64_t>(i)];
    return v;
}

// What a reader would complain of, empty when it takes the file. A file as this system writes it
// also has its blocks directly one after another from 0x100 to the end of the file, the unused
// entries absent, and no block but the report running to the end.
inline std::vector<std::string> Check(const std::vector<uint8_t>& f,
                                      std::vector<Block>* found = nullptr) {
    std::vector<std::string> bad;
    const uint64_t size = f.size();
    if (size < 0x100) return {"shorter than header and directory"};
    if (f[0] != 0x41 || f[1] != 0x73 || f[2] != 0x00 || f[3] != 0x04)
        bad.push_back("identification words");
    const int64_t length = static_cast<int32_t>(U32(f, 0xA0));
    if (length < 0 || length > 132096) bad.push_back("header length " + std::to_string(length));
    std::vector<Block> blocks;
    for (int e = 0; e < 16; ++e) {
        const uint32_t at = U32(f, 0xC0 + 4u * static_cast<uint32_t>(e));
        if (at == 0xFFFFFFFFu) continue;
        const std::string name = "entry " + std::to_string(e);
        if (e == 3 || e == 4 || e >= 11) bad.push_back(name + " is not written by this system");
        if (at < 0x100 || at >= size) {
            bad.push_back(name + " at " + std::to_string(at) + " outside the blocks");
            continue;
        }
        uint64_t bytes = 0;
        auto head = [&](uint64_t offset) -> uint64_t {
            if (at + offset + 4 > size) {
                bad.push_back(name + ": head past the end of the file");
                return 0;
            }
            return U32(f, at + offset);
        };
        switch (e) {
            case 0:
                bytes = 16 * (128 + 2 * static_cast<uint64_t>(std::max<int64_t>(length, 0))) +
                        32 * (128 + 2 * ((static_cast<uint64_t>(std::max<int64_t>(length, 0)) + 15) / 16));
                break;
            case 1: bytes = 2752; break;
            case 2:
                bytes = head(0);
                if (bytes < 4) bad.push_back(name + ": parameter length below its own 4 bytes");
                break;
            case 3: bytes = 1568; break;
            case 5: bytes = 280; break;
            case 6: bytes = 8528; break;
            case 7:
                // The head's total counts the head itself: less than 12 would make the records
                // start inside the head and the next block overlap it.
                bytes = head(0);
                if (bytes < 12) bad.push_back(name + ": line-constant total " +
                                              std::to_string(bytes) + " below its 12-byte head");
                break;
            case 8: bytes = size - at; break;
            case 9: bytes = 1472; break;
            case 10: bytes = 26 + head(22); break;
            default: break;
        }
        if (at + bytes > size) bad.push_back(name + " runs past the end of the file");
        blocks.push_back({e, at, at + bytes});
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const Block& a, const Block& b) { return a.begin < b.begin; });
    uint64_t next = 0x100;
    for (const Block& b : blocks) {
        if (b.begin < next)
            bad.push_back("entry " + std::to_string(b.entry) + " overlaps the block before it");
        else if (b.begin > next)
            bad.push_back("a gap of " + std::to_string(b.begin - next) + " bytes before entry " +
                          std::to_string(b.entry));
        next = std::max(next, b.end);
    }
    if (next != size) bad.push_back("the blocks end at " + std::to_string(next) + " of " +
                                    std::to_string(size) + " bytes");
    if (found != nullptr) *found = blocks;
    return bad;
}

inline std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "; ";
    return s;
}

}  // namespace blockcheck
