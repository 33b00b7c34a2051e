// Byte layouts shared by every deliverable: the waveform data file header and directory, the
// channel record, the relay element record and the line-constant head. These bytes travel in
// files, through the clipboard and between the viewer and the settings library, so every field
// offset is pinned below. Multi-byte values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the record layouts are little-endian");

constexpr int kAnalogChannels = 16;
constexpr int kDigitalChannels = 32;
constexpr int kStoredChannels = kAnalogChannels + kDigitalChannels;  // 48
constexpr int kComputedChannels = 8;
constexpr int kAllChannels = kStoredChannels + kComputedChannels;  // 56
constexpr int kMaxSamples = 132096;                                // 129 x 1024
constexpr int kDigitalWords = kMaxSamples / 16;                    // 8256
constexpr int kPhaseSets = 10;
constexpr int kCursors = 9;
constexpr int kRelayRegistrations = 4;
constexpr int kRelaysPerRegistration = 8;
constexpr int kRelayRecords = kRelayRegistrations * kRelaysPerRegistration;  // 32
constexpr int kRegistrationNameSize = 32;
constexpr int kDirectoryEntries = 16;
constexpr uint32_t kBlockAbsent = 0xFFFFFFFFu;
constexpr uint16_t kDist = 0x7341;
constexpr uint16_t kVersion = 0x0400;

#pragma pack(push, 1)

struct OscFileHeader {
    uint16_t Dist;     // 0x7341
    uint16_t Version;  // 0x0400
    char Comment[41];
    uint8_t Date[7];     // BCD: century, year, month, day, hour, minute, second
    int32_t DataSample;  // trigger sample index
    uint8_t GMENo[4];
    char ATCName[33];
    char SSName[33];
    char GroupName[33];
    uint8_t Dumy;
    int32_t Length;     // samples per channel
    int32_t Sample;     // sampling frequency in Hz
    int16_t Cyc;        // samples per cycle
    uint8_t Factor[4];  // trigger factor
    uint16_t ACch;
    uint16_t DCch;
    uint8_t GroupNo;
    uint8_t Pri;
    uint8_t PreTime;
    uint8_t GouseiFlag;
    int32_t PreSample;
    uint8_t Dumy2[6];
};

struct OscDirectory {
    uint32_t Offset[kDirectoryEntries];  // absolute; kBlockAbsent = block absent
};

struct OscChannelRecord {
    uint16_t type;
    uint8_t GPSSync;
    uint8_t Date[7];
    int32_t DataSample;
    char Name[33];
    char Element[13];
    uint16_t Elem;
    uint16_t Line;
    uint16_t Unit;
    double Width;  // unaligned
    double Calib;  // unaligned
    uint16_t RatioOsc;
    double Hosei;  // unaligned
    int32_t Sample;
    int16_t Cyc;
    uint16_t RatioRy;
    int32_t Length;
    int32_t DispOffset;
    uint8_t color;
    uint8_t Pole;
    double Conv;  // unaligned
    uint16_t Crc;
    float Offset;
    uint8_t Dummy[4];  // byte 0 signed: display magnification, used as max(1, b0)
};

struct RelayElementRecord {
    int8_t type;       // catalogue index; negative (0xFF) = empty slot
    uint8_t color;     // 0-6
    double value[10];  // unaligned
};

struct LineConstHeader {
    uint32_t total;  // head plus records, in bytes
    uint8_t carried[6];
    uint16_t recordSize;
};

#pragma pack(pop)

static_assert(sizeof(OscFileHeader) == 192);
static_assert(offsetof(OscFileHeader, Comment) == 0x04);
static_assert(offsetof(OscFileHeader, Date) == 0x2D);
static_assert(offsetof(OscFileHeader, DataSample) == 0x34);
static_assert(offsetof(OscFileHeader, GMENo) == 0x38);
static_assert(offsetof(OscFileHeader, ATCName) == 0x3C);
static_assert(offsetof(OscFileHeader, SSName) == 0x5D);
static_assert(offsetof(OscFileHeader, GroupName) == 0x7E);
static_assert(offsetof(OscFileHeader, Dumy) == 0x9F);
static_assert(offsetof(OscFileHeader, Length) == 0xA0);
static_assert(offsetof(OscFileHeader, Sample) == 0xA4);
static_assert(offsetof(OscFileHeader, Cyc) == 0xA8);
static_assert(offsetof(OscFileHeader, Factor) == 0xAA);
static_assert(offsetof(OscFileHeader, ACch) == 0xAE);
static_assert(offsetof(OscFileHeader, DCch) == 0xB0);
static_assert(offsetof(OscFileHeader, GroupNo) == 0xB2);
static_assert(offsetof(OscFileHeader, Pri) == 0xB3);
static_assert(offsetof(OscFileHeader, PreTime) == 0xB4);
static_assert(offsetof(OscFileHeader, GouseiFlag) == 0xB5);
static_assert(offsetof(OscFileHeader, PreSample) == 0xB6);
static_assert(offsetof(OscFileHeader, Dumy2) == 0xBA);

static_assert(sizeof(OscDirectory) == 64);

static_assert(sizeof(OscChannelRecord) == 128);
static_assert(offsetof(OscChannelRecord, GPSSync) == 0x02);
static_assert(offsetof(OscChannelRecord, Date) == 0x03);
static_assert(offsetof(OscChannelRecord, DataSample) == 0x0A);
static_assert(offsetof(OscChannelRecord, Name) == 0x0E);
static_assert(offsetof(OscChannelRecord, Element) == 0x2F);
static_assert(offsetof(OscChannelRecord, Elem) == 0x3C);
static_assert(offsetof(OscChannelRecord, Line) == 0x3E);
static_assert(offsetof(OscChannelRecord, Unit) == 0x40);
static_assert(offsetof(OscChannelRecord, Width) == 0x42);
static_assert(offsetof(OscChannelRecord, Calib) == 0x4A);
static_assert(offsetof(OscChannelRecord, RatioOsc) == 0x52);
static_assert(offsetof(OscChannelRecord, Hosei) == 0x54);
static_assert(offsetof(OscChannelRecord, Sample) == 0x5C);
static_assert(offsetof(OscChannelRecord, Cyc) == 0x60);
static_assert(offsetof(OscChannelRecord, RatioRy) == 0x62);
static_assert(offsetof(OscChannelRecord, Length) == 0x64);
static_assert(offsetof(OscChannelRecord, DispOffset) == 0x68);
static_assert(offsetof(OscChannelRecord, color) == 0x6C);
static_assert(offsetof(OscChannelRecord, Pole) == 0x6D);
static_assert(offsetof(OscChannelRecord, Conv) == 0x6E);
static_assert(offsetof(OscChannelRecord, Crc) == 0x76);
static_assert(offsetof(OscChannelRecord, Offset) == 0x78);
static_assert(offsetof(OscChannelRecord, Dummy) == 0x7C);

static_assert(sizeof(RelayElementRecord) == 82);
static_assert(offsetof(RelayElementRecord, color) == 1);
static_assert(offsetof(RelayElementRecord, value) == 2);

static_assert(sizeof(LineConstHeader) == 12);
static_assert(offsetof(LineConstHeader, carried) == 4);
static_assert(offsetof(LineConstHeader, recordSize) == 10);

constexpr int kLineConstRecordSize = 32;
constexpr int kRelayBlockSize =
    kRelayRecords * 82 + kRelayRegistrations * kRegistrationNameSize;  // 2752
static_assert(kRelayBlockSize == 2752);

// Packed f64 members are unaligned: read and write them by value only, never through a
// reference or pointer to the member. These helpers spell that out where a copy is wanted.
inline double LoadF64(const void* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreF64(void* p, double v) { std::memcpy(p, &v, sizeof v); }

// Digital samples: sample n is bit (15 - n % 16) of word n / 16.
inline bool GetDigitalSample(const uint16_t* words, int n) {
    return (words[n / 16] >> (15 - n % 16)) & 1u;
}
inline void SetDigitalSample(uint16_t* words, int n, bool on) {
    const uint16_t bit = static_cast<uint16_t>(1u << (15 - n % 16));
    if (on)
        words[n / 16] |= bit;
    else
        words[n / 16] &= static_cast<uint16_t>(~bit);
}
