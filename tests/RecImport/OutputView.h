// Reads a converter output file by its documented layout: header, directory, relay block at
// 0x100, channel block at 3008 (16 analog, then 32 digital channels).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/OscLayout.h"

// Reads fields straight out of a byte vector it holds by reference, so the vector must outlive the
// view. Each accessor copies from a computed offset, and the buffer must reach that far.
struct OutputView {
    const std::vector<uint8_t>& b;
    // This is the sample count per channel, taken from the header's Length. It stays 0 when the
    // buffer is shorter than a header, and every offset below depends on it.
    uint32_t n;

    explicit OutputView(const std::vector<uint8_t>& bytes) : b(bytes), n(0) {
        if (b.size() >= sizeof(OscFileHeader)) n = static_cast<uint32_t>(Header().Length);
    }
    OscFileHeader Header() const {
        OscFileHeader h;
        std::memcpy(&h, b.data(), sizeof h);
        return h;
    }
    OscDirectory Directory() const {
        OscDirectory d;
        std::memcpy(&d, b.data() + 0xC0, sizeof d);
        return d;
    }
    // Digital samples are packed 16 to a word, rounded up: n = 17 gives 2 words.
    size_t Words() const { return (n + 15) / 16; }
    // Each analog channel is a 128-byte record followed by n two-byte samples. With n = 96,
    // channel 1 starts at 3008 + 320 = 3328.
    size_t AnalogOffset(int c) const { return 3008 + static_cast<size_t>(c) * (128 + 2 * n); }
    size_t DigitalOffset(int k) const {
        return AnalogOffset(16) + static_cast<size_t>(k) * (128 + 2 * Words());
    }
    OscChannelRecord Record(size_t off) const {
        OscChannelRecord r;
        std::memcpy(&r, b.data() + off, sizeof r);
        return r;
    }
    OscChannelRecord Analog(int c) const { return Record(AnalogOffset(c)); }
    OscChannelRecord Digital(int k) const { return Record(DigitalOffset(k)); }
    int16_t AnalogSample(int c, uint32_t m) const {
        int16_t v;
        std::memcpy(&v, b.data() + AnalogOffset(c) + 128 + 2 * m, 2);
        return v;
    }
    uint16_t DigitalWord(int k, size_t w) const {
        uint16_t v;
        std::memcpy(&v, b.data() + DigitalOffset(k) + 128 + 2 * w, 2);
        return v;
    }
    bool DigitalSample(int k, uint32_t m) const {
        // Sample m is in word m / 16, highest bit first: m = 17 is bit 14 of word 1.
        return (DigitalWord(k, m / 16) >> (15 - m % 16)) & 1u;
    }
};
