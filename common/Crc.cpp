#include "common/Crc.h"

uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
    uint32_t c = crc;
    uint32_t b = byte;
    for (int i = 0; i < 8; ++i) {
        const bool top = (c & 0x8000u) != 0;
        c = ((c << 1) | ((b >> 7) & 1u)) & 0xFFFFu;
        b = (b << 1) & 0xFFu;
        if (top) c ^= 0x1021u;
    }
    return static_cast<uint16_t>(c);
}

namespace {

// The checksum a byte at the top of the register leaves, for every byte: the augmented form fed
// with two zero bytes at the end equals the direct form below, which takes a byte a step.
struct CrcTable {
    uint16_t step[256] = {};
    constexpr CrcTable() {
        for (int b = 0; b < 256; ++b) {
            uint32_t c = static_cast<uint32_t>(b) << 8;
            for (int i = 0; i < 8; ++i) c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
            step[b] = static_cast<uint16_t>(c);
        }
    }
};
constexpr CrcTable kCrcTable;

}  // namespace

uint16_t CalcHeaderCrc(const OscFileHeader& header) {
    // Every channel record of a file carries it, so it goes a byte a step.
    uint16_t crc = 0;
    auto feed = [&crc](const void* p, int n) {
        const auto* bytes = static_cast<const uint8_t*>(p);
        for (int i = 0; i < n; ++i)
            crc = static_cast<uint16_t>(crc << 8) ^ kCrcTable.step[(crc >> 8) ^ bytes[i]];
    };
    feed(header.ATCName, 32);
    feed(header.SSName, 32);
    feed(header.GroupName, 32);
    feed(header.Date, 7);
    return crc;
}
