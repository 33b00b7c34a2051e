// The fault recorder's own record file, decoded field by field from its big-endian bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace recimport {

constexpr size_t kRecorderHeaderSize = 4624;  // the samples start here
constexpr uint32_t kRecorderMaxSamples = 132096;

// The size a file with n samples per channel needs: header, 16 analog channels of n i16, two
// arrays of n digital state words.
constexpr uint64_t RecorderFileSizeFor(uint64_t n) { return kRecorderHeaderSize + 36 * n; }

struct RecorderLineGroup {
    uint16_t id = 0;                 // 0 and 0xFF: unused
    std::array<uint8_t, 4> input{};  // recorder inputs of phases a, b, c and zero sequence
};

// Every field the conversion uses. Text fields keep the file's bytes (code page 932) and are
// never assumed to be terminated.
struct RecorderFile {
    uint16_t deviceNo = 0;
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint16_t triggerSample = 0;
    uint32_t priority = 0;
    uint32_t n = 0;
    std::array<uint32_t, 2> analogMask{};
    std::array<uint32_t, 4> digitalMask{};
    std::array<uint32_t, 2> analogMask2{};
    std::array<uint32_t, 4> digitalMask2{};
    uint16_t triggerKind = 0;
    uint16_t fs = 0;
    uint32_t preSample = 0;
    std::array<int16_t, 16> phaseCorr{};
    std::array<RecorderLineGroup, 4> lines{};
    char analogName[16][32]{};
    char digitalName[32][32]{};
    char analogElement[16][16]{};
    char digitalElement[32][16]{};
    std::array<uint8_t, 16> elemCode{};
    std::array<float, 16> fullScale{};
    std::array<float, 16> zeroOffset{};
    char unit[16][8]{};
    std::array<uint8_t, 16> analogColor{};
    std::array<uint8_t, 32> digitalColor{};
    std::array<uint32_t, 16> ratio{};
    std::array<uint16_t, 16> secondary{};
    std::array<uint8_t, 16> analogInput{};
    std::array<uint8_t, 32> digitalInput{};
    char groupName[33]{};
    char ssName[33]{};
    uint16_t groupNo = 0;
    char deviceName[8]{};
    uint16_t analogTypeMask = 0;

    // The sample area of the decoded bytes (36 n bytes); valid while those bytes live.
    const uint8_t* samples = nullptr;

    // Sample m of analog channel c (0-15) and state word m of digital array h (0-1).
    int16_t Analog(int c, uint32_t m) const {
        const uint8_t* p = samples + 2 * (static_cast<size_t>(c) * n + m);
        return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
    }
    uint16_t DigitalWord(int h, uint32_t m) const {
        const uint8_t* p =
            samples + 32 * static_cast<size_t>(n) + 2 * (static_cast<size_t>(h) * n + m);
        return static_cast<uint16_t>((p[0] << 8) | p[1]);
    }
};

enum class DecodeResult { Ok, TooShort, TooManySamples };

// Decodes bytes into file. A file shorter than its header and sample area, or with more than
// 132096 samples per channel, is refused and file is left as it was.
DecodeResult DecodeRecorderFile(std::span<const uint8_t> bytes, RecorderFile& file);

}  // namespace recimport
