#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/Crc.h"

namespace {

// CRC-16/XMODEM in its direct (non-augmented) form, to check the augmented one against.
uint16_t Xmodem(const std::vector<uint8_t>& data) {
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

OscFileHeader ZeroHeader() {
    OscFileHeader h;
    std::memset(&h, 0, sizeof h);
    return h;
}

}  // namespace

TEST(HeaderCrc, CheckValue) {
    uint16_t crc = 0;
    for (const char* p = "123456789"; *p; ++p) crc = Crc16Update(crc, static_cast<uint8_t>(*p));
    crc = Crc16Update(crc, 0);
    crc = Crc16Update(crc, 0);
    EXPECT_EQ(crc, 0x31C3);
    EXPECT_EQ(CalcHeaderCrc(ZeroHeader()), 0);
}

TEST(HeaderCrc, CoversNamesAndDateOnly) {
    OscFileHeader h = ZeroHeader();
    std::memcpy(h.ATCName, "CENTRE", 6);
    std::memcpy(h.SSName, "SUBSTATION-NORTH", 16);
    std::memset(h.GroupName, 'G', 32);
    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46};
    std::memcpy(h.Date, date, 7);

    std::vector<uint8_t> fed;
    fed.insert(fed.end(), h.ATCName, h.ATCName + 32);
    fed.insert(fed.end(), h.SSName, h.SSName + 32);
    fed.insert(fed.end(), h.GroupName, h.GroupName + 32);
    fed.insert(fed.end(), h.Date, h.Date + 7);
    const uint16_t crc = CalcHeaderCrc(h);
    EXPECT_EQ(crc, Xmodem(fed));

    // The 33rd byte of each name and the fields around them are not part of it.
    OscFileHeader other = h;
    other.ATCName[32] = 'x';
    other.SSName[32] = 'y';
    other.GroupName[32] = 'z';
    std::memcpy(other.Comment, "comment", 7);
    other.Length = 1234;
    other.DataSample = 99;
    EXPECT_EQ(CalcHeaderCrc(other), crc);

    other = h;
    other.Date[6] = 0x47;
    EXPECT_NE(CalcHeaderCrc(other), crc);
    other = h;
    other.GroupName[31] = 'H';
    EXPECT_NE(CalcHeaderCrc(other), crc);
}

// Headers of every byte value in every covered field give the checksum of the fields' bytes.
TEST(HeaderCrc, EqualsTheDirectFormForAnyFields) {
    uint32_t seed = 1;
    for (int round = 0; round < 200; ++round) {
        OscFileHeader h = ZeroHeader();
        auto* bytes = reinterpret_cast<uint8_t*>(&h);
        for (size_t i = 0; i < sizeof h; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = static_cast<uint8_t>(seed >> 16);
        }
        std::vector<uint8_t> fed;
        fed.insert(fed.end(), h.ATCName, h.ATCName + 32);
        fed.insert(fed.end(), h.SSName, h.SSName + 32);
        fed.insert(fed.end(), h.GroupName, h.GroupName + 32);
        fed.insert(fed.end(), h.Date, h.Date + 7);
        // The augmented form, a bit at a time, as the producers compute it.
        uint16_t augmented = 0;
        for (uint8_t b : fed) augmented = Crc16Update(augmented, b);
        augmented = Crc16Update(Crc16Update(augmented, 0), 0);
        ASSERT_EQ(CalcHeaderCrc(h), Xmodem(fed)) << round;
        ASSERT_EQ(CalcHeaderCrc(h), augmented) << round;
    }
}
