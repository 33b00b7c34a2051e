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

uint16_t CalcHeaderCrc(const OscFileHeader& header) {
    uint16_t crc = 0;
    auto feed = [&crc](const void* p, int n) {
        const auto* bytes = static_cast<const uint8_t*>(p);
        for (int i = 0; i < n; ++i) crc = Crc16Update(crc, bytes[i]);
    };
    feed(header.ATCName, 32);
    feed(header.SSName, 32);
    feed(header.GroupName, 32);
    feed(header.Date, 7);
    const uint8_t zeros[2] = {0, 0};
    feed(zeros, 2);
    return crc;
}
