// One record of a record's line-constant block (32 bytes, little-endian), decoded: the phase sets
// a line uses and its constants per km. The viewer edits these records and the impedance window
// reads them; both go through the two functions here, so the bytes have one layout.
//   0 u16 CT set (1-10)         2 u16 other-feeder CT set (0 none)
//   4 u16 PT set (1-10)         6 u16 ratio flag (1: values divided by the channel's RatioOsc)
//   8 f32 R0, 12 X0, 16 R1, 20 X1, 24 Rm, 28 Xm (ohm per km)
#pragma once

#include <cstdint>
#include <cstring>

#include "common/OscLayout.h"

struct LineConstRecord {
    uint16_t ctSet = 0;          // phase set of the line's currents
    uint16_t otherCtSet = 0;     // phase set of the parallel line's residual current; 0 none
    uint16_t ptSet = 0;          // phase set of the line's voltages
    uint16_t ratioFlag = 0;      // 1: values are divided by the channel's RatioOsc
    float r0 = 0.0f, x0 = 0.0f;  // zero sequence
    float r1 = 0.0f, x1 = 0.0f;  // positive sequence
    float rm = 0.0f, xm = 0.0f;  // zero-sequence mutual
};

// Compared bit for bit: a record read back is the record written, NaN payloads included.
inline bool SameLineConstBytes(const LineConstRecord& a, const LineConstRecord& b);

inline LineConstRecord DecodeLineConstRecord(const uint8_t* r) {
    LineConstRecord out;
    std::memcpy(&out.ctSet, r + 0, 2);
    std::memcpy(&out.otherCtSet, r + 2, 2);
    std::memcpy(&out.ptSet, r + 4, 2);
    std::memcpy(&out.ratioFlag, r + 6, 2);
    float* const f[6] = {&out.r0, &out.x0, &out.r1, &out.x1, &out.rm, &out.xm};
    for (int k = 0; k < 6; ++k) std::memcpy(f[k], r + 8 + 4 * k, 4);
    return out;
}

inline void EncodeLineConstRecord(const LineConstRecord& in, uint8_t* r) {
    std::memcpy(r + 0, &in.ctSet, 2);
    std::memcpy(r + 2, &in.otherCtSet, 2);
    std::memcpy(r + 4, &in.ptSet, 2);
    std::memcpy(r + 6, &in.ratioFlag, 2);
    const float* const f[6] = {&in.r0, &in.x0, &in.r1, &in.x1, &in.rm, &in.xm};
    for (int k = 0; k < 6; ++k) std::memcpy(r + 8 + 4 * k, f[k], 4);
}

inline bool SameLineConstBytes(const LineConstRecord& a, const LineConstRecord& b) {
    uint8_t x[kLineConstRecordSize], y[kLineConstRecordSize];
    EncodeLineConstRecord(a, x);
    EncodeLineConstRecord(b, y);
    return std::memcmp(x, y, sizeof x) == 0;
}

// The viewer's command that edits the records, as its menu shows it and as the impedance window
// names it when the constants it needs are missing.
inline constexpr const char* kLineConstMenuText = "&Line Constants...";
inline constexpr const char* kLineConstCommandPath = "Settings > Line Constants...";
