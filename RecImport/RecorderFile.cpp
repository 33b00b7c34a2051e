/*
 * Decodes the recorder's fixed-layout record file into a RecorderFile, reading each header field
 * at a fixed big-endian byte offset. DecodeRecorderFile checks three things in order: the header
 * length, the sample count, and the total size that count needs. It fills out only after all three
 * pass. The sample area is referenced rather than copied.
 */
#include "RecImport/RecorderFile.h"

#include <bit>
#include <cstring>

namespace recimport {
namespace {

// The reader does no bounds checks of its own. Every offset read below ends before
// kRecorderHeaderSize, which the first size check guarantees is present.
class BigEndianReader {
public:
    explicit BigEndianReader(std::span<const uint8_t> b) : b_(b) {}
    uint8_t U8(size_t off) const { return b_[off]; }
    // High byte first, so the bytes 0x12 0x34 give 0x1234.
    uint16_t U16(size_t off) const { return static_cast<uint16_t>((b_[off] << 8) | b_[off + 1]); }
    uint32_t U32(size_t off) const {
        return (static_cast<uint32_t>(b_[off]) << 24) | (static_cast<uint32_t>(b_[off + 1]) << 16) |
               (static_cast<uint32_t>(b_[off + 2]) << 8) | static_cast<uint32_t>(b_[off + 3]);
    }
    // The bits are assembled in file order before the reinterpretation, so a little-endian host
    // gets the value the file holds.
    float F32(size_t off) const { return std::bit_cast<float>(U32(off)); }
    void Bytes(size_t off, void* dst, size_t size) const {
        std::memcpy(dst, b_.data() + off, size);
    }

private:
    std::span<const uint8_t> b_;
};

}  // namespace

DecodeResult DecodeRecorderFile(std::span<const uint8_t> bytes, RecorderFile& out) {
    if (bytes.size() < kRecorderHeaderSize) return DecodeResult::TooShort;
    const BigEndianReader r(bytes);
    const uint32_t n = r.U32(24);
    if (n > kRecorderMaxSamples) return DecodeResult::TooManySamples;
    // Widened so the comparison cannot wrap. At the 132096 limit the file needs 4624 + 36 × 132096
    // = 4760080 bytes.
    if (static_cast<uint64_t>(bytes.size()) < RecorderFileSizeFor(n)) return DecodeResult::TooShort;

    RecorderFile f;
    f.deviceNo = r.U16(6);
    f.year = r.U16(8);
    f.month = r.U8(10);
    f.day = r.U8(11);
    f.hour = r.U8(12);
    f.minute = r.U8(13);
    f.second = r.U8(14);
    f.triggerSample = r.U16(16);
    f.priority = r.U32(20);
    f.n = n;
    for (int w = 0; w < 2; ++w) f.analogMask[w] = r.U32(28 + 4 * w);
    for (int w = 0; w < 4; ++w) f.digitalMask[w] = r.U32(36 + 4 * w);
    for (int w = 0; w < 2; ++w) f.analogMask2[w] = r.U32(52 + 4 * w);
    for (int w = 0; w < 4; ++w) f.digitalMask2[w] = r.U32(60 + 4 * w);
    f.triggerKind = r.U16(76);
    f.fs = r.U16(80);
    f.preSample = r.U32(88);
    // Stored unsigned and read back signed, so 0xFFFE becomes -2.
    for (int c = 0; c < 16; ++c) f.phaseCorr[c] = static_cast<int16_t>(r.U16(96 + 2 * c));
    for (int g = 0; g < 4; ++g) {
        // Each group spans 9 bytes: a 2-byte id, then four input bytes. Group 1 reads its id at
        // 139 and its inputs at 141 to 144.
        f.lines[g].id = r.U16(130 + 9 * g);
        for (int j = 0; j < 4; ++j) f.lines[g].input[j] = r.U8(130 + 9 * g + 2 + j);
    }
    r.Bytes(166, f.analogName, sizeof f.analogName);
    r.Bytes(678, f.digitalName, sizeof f.digitalName);
    r.Bytes(2470, f.analogElement, sizeof f.analogElement);
    r.Bytes(2726, f.digitalElement, sizeof f.digitalElement);
    for (int c = 0; c < 16; ++c) {
        f.elemCode[c] = r.U8(3238 + c);
        f.fullScale[c] = r.F32(3254 + 4 * c);
        f.zeroOffset[c] = r.F32(3318 + 4 * c);
        f.analogColor[c] = r.U8(3798 + c);
        f.ratio[c] = r.U32(3846 + 4 * c);
        f.secondary[c] = r.U16(3974 + 2 * c);
        f.analogInput[c] = r.U8(4182 + c);
    }
    r.Bytes(3446, f.unit, sizeof f.unit);
    for (int k = 0; k < 32; ++k) {
        f.digitalColor[k] = r.U8(3814 + k);
        f.digitalInput[k] = r.U8(4198 + k);
    }
    r.Bytes(4232, f.groupName, sizeof f.groupName);
    r.Bytes(4266, f.ssName, sizeof f.ssName);
    f.groupNo = r.U16(4300);
    r.Bytes(4302, f.deviceName, sizeof f.deviceName);
    f.analogTypeMask = r.U16(4312);
    // Points just past the header into the caller's bytes, so Analog and DigitalWord read that
    // buffer directly.
    f.samples = bytes.data() + kRecorderHeaderSize;
    out = f;
    return DecodeResult::Ok;
}

}  // namespace recimport
