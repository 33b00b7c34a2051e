#include "RecImport/Convert.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Crc.h"
#include "common/MessageSink.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"

namespace recimport {
namespace {

// Double-byte forms of 0x21-0x7E. '"' and '\'' become the closing quotation marks, '\\' the
// full-width yen sign and '~' the full-width overline, as code page 932 text shows those bytes.
constexpr uint16_t kWideAscii[0x7F - 0x21] = {
    0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143,
    0x817C, 0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257,
    0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263,
    0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F,
    0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D, 0x818F,
    0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288,
    0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294,
    0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150};

// Double-byte forms of the half-width katakana 0xA1-0xDF (voicing marks stay separate).
constexpr uint16_t kWideKana[0xE0 - 0xA1] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348,
    0x8383, 0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A,
    0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360,
    0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374,
    0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B};

// First matching input among the set bits of the mask words (word 0 first, bit 0 first), as a
// channel number + 1; lowestOnly tries only the lowest set bit of each word.
template <size_t Words, size_t Channels>
uint8_t FirstTriggeredChannel(const std::array<uint32_t, Words>& masks,
                              const std::array<uint8_t, Channels>& inputs, bool lowestOnly) {
    for (size_t w = 0; w < Words; ++w) {
        for (int bit = 0; bit < 32; ++bit) {
            if (!(masks[w] >> bit & 1u)) continue;
            const uint32_t input = static_cast<uint32_t>(32 * w) + static_cast<uint32_t>(bit);
            for (size_t c = 0; c < Channels; ++c)
                if (inputs[c] == input) return static_cast<uint8_t>(c + 1);
            if (lowestOnly) break;
        }
    }
    return 0;
}

// One block of up to 16 big-endian state words (sample j at src + 2 j): out[b] gets bit b of
// sample j at bit 15 - j.
void TransposeBlock(const uint8_t* src, size_t count, uint16_t out[16]) {
#if defined(__SSE2__)
    // Bytes in reverse sample order, so the byte-sign mask holds sample j at bit 15 - j.
    alignas(16) uint8_t hi[16] = {}, lo[16] = {};
    for (size_t j = 0; j < count; ++j) {
        hi[15 - j] = src[2 * j];
        lo[15 - j] = src[2 * j + 1];
    }
    __m128i h = _mm_load_si128(reinterpret_cast<const __m128i*>(hi));
    __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(lo));
    for (int b = 7; b >= 0; --b) {
        out[8 + b] = static_cast<uint16_t>(_mm_movemask_epi8(h));
        out[b] = static_cast<uint16_t>(_mm_movemask_epi8(l));
        h = _mm_add_epi8(h, h);
        l = _mm_add_epi8(l, l);
    }
#else
    uint16_t block[16] = {};
    for (size_t j = 0; j < count; ++j)
        block[j] = static_cast<uint16_t>((src[2 * j] << 8) | src[2 * j + 1]);
    for (int bit = 0; bit < 16; ++bit) {
        uint32_t word = 0;
        for (int j = 0; j < 16; ++j) word |= ((block[j] >> bit) & 1u) << (15 - j);
        out[bit] = static_cast<uint16_t>(word);
    }
#endif
}

// The length of the longest start of text that has at most maxBytes bytes and no half of a
// double-byte character (a lead byte at the very end counts as half of one).
size_t Cp932CutLength(std::string_view text, size_t maxBytes) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t len = platform::IsCp932LeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
        if (pos + len > maxBytes || pos + len > text.size()) break;
        pos += len;
    }
    return pos;
}

// The text of a fixed field, up to its first NUL.
std::string_view FieldText(const char* field, size_t size) {
    return std::string_view(field, platform::FixedLen(field, size));
}

// The names of the 48 records of every file are copied here: each goes field to field, with no
// text made on the way.
void CopyName(char* dst, size_t dstSize, const char* src, size_t srcSize, size_t maxBytes) {
    const std::string_view text = FieldText(src, srcSize);
    platform::FixedStrCopy(dst, dstSize, text.substr(0, Cp932CutLength(text, maxBytes)));
}

// ToFullWidth into out, which holds at least twice text's bytes; the length written.
size_t ToFullWidthInto(std::string_view text, char* out) {
    size_t o = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint16_t wide = 0;
        if (c >= 0x21 && c <= 0x7E)
            wide = kWideAscii[c - 0x21];
        else if (c >= 0xA1 && c <= 0xDF)
            wide = kWideKana[c - 0xA1];
        if (wide) {
            out[o++] = static_cast<char>(wide >> 8);
            out[o++] = static_cast<char>(wide & 0xFF);
        } else if (platform::IsCp932LeadByte(c) && i + 1 < text.size()) {
            out[o++] = text[i];
            out[o++] = text[++i];
        } else {
            out[o++] = text[i];
        }
    }
    return o;
}

// A field's text in full width, cut to maxBytes, back into the field.
template <size_t N>
void FieldToFullWidth(char (&field)[N], size_t maxBytes) {
    char wide[2 * N];
    const std::string_view text(wide, ToFullWidthInto(FieldText(field, N), wide));
    platform::FixedStrCopy(field, text.substr(0, Cp932CutLength(text, maxBytes)));
}

void ConvertNamesToFullWidth(OscChannelRecord& r) {
    FieldToFullWidth(r.Name, 32);
    FieldToFullWidth(r.Element, 12);
}

// headerCrc is CalcHeaderCrc(h), worked out once for the file's 48 records.
void CommonRecordFields(OscChannelRecord& r, const OscFileHeader& h, uint16_t headerCrc) {
    std::memcpy(r.Date, h.Date, sizeof r.Date);
    r.DataSample = h.DataSample;
    r.Sample = h.Sample;
    r.Cyc = h.Cyc;
    r.Length = h.Length;
    r.Crc = headerCrc;
}

std::string Hex2(unsigned v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[(v >> 4) & 0xFu], kDigits[v & 0xFu]};
}

// A name field of the record as one path component: read bounded, cut on a character boundary,
// decoded, made safe.
std::string SafeName(const char* field, size_t size) {
    const std::string_view text = FieldText(field, size);
    return SafePathComponent(platform::Cp932ToUtf8(text.substr(0, Cp932CutLength(text, size))));
}

}  // namespace

uint8_t ToBcd(unsigned value) { return static_cast<uint8_t>(value % 10 + (value / 10) * 16); }

uint8_t TriggerKindFactor(uint16_t kind) {
    switch (kind & 0x7F) {
        case 1: return 5;
        case 2:
        case 3:
        case 4: return 6;
        case 5: return 8;
        case 6: return 18;
        case 7: return 10;
        case 8: return 11;
        case 9: return 19;
        case 10: return 20;
        case 11: return 13;
        case 121: return 21;
        case 122: return 22;
        case 123: return 3;
        case 124:
        case 125: return 4;
        case 126: return 1;
        case 127: return 2;
        default: return 0;
    }
}

uint8_t PriorityClass(uint32_t bits) {
    bits &= 0xFFFFFFu;
    if (bits == 0) return 0;
    const int b = 31 - std::countl_zero(bits);
    if (b == 0) return 0;
    if (b <= 8) return 1;
    if (b <= 16) return 2;
    return 3;
}

int16_t CyclesFor(uint16_t fs) { return static_cast<int16_t>(fs % 1920 == 0 ? fs / 60 : fs / 50); }

double FoldHosei(int16_t correction) {
    double h = correction * 0.05 * -1;
    while (h > 180.0) h -= 360.0;
    while (h <= -180.0) h += 360.0;
    return h;
}

uint16_t MapElemCode(uint8_t c) {
    if (c < 15) return c;
    switch (c) {
        case 15:
        case 16: return 14;
        case 17: return 18;
        case 18: return 19;
        case 19: return 0;
        default: return c;
    }
}

UnitMapping MapUnit(const std::string& unitText, const UnitCodeLookup& lookup) {
    UnitMapping u;
    uint32_t code = 0;
    if (lookup && lookup(unitText, code)) {
        u.unit = static_cast<uint16_t>(code & 0xFFu);
        if (unitText.size() >= 2) {
            switch (unitText[0]) {
                case 'G': u.factor = 1e9; break;
                case 'M': u.factor = 1e6; break;
                case 'k': u.factor = 1000.0; break;
                case 'm': u.factor = 0.001; break;
                default: break;
            }
        }
    } else if (unitText == "A") {
        u.unit = 1;
    } else if (unitText == "kA") {
        u.unit = 129;
        u.factor = 1000.0;
    } else if (unitText == "kV") {
        u.unit = 128;
        u.factor = 1000.0;
    }
    if (unitText == "mA") {
        u.unit = 113;
        u.factor = 0.001;
    }
    return u;
}

double ConvFactor(double calib, double factor, uint16_t secondary, float fullScale) {
    if (secondary == 0 || fullScale == 0.0f) return 1.0;
    const double conv = calib * 1.414213562 * factor / (secondary * static_cast<double>(fullScale));
    if (!std::isfinite(conv) || std::fabs(conv) < 0.000001) return 1.0;
    return conv;
}

std::string Cp932Cut(std::string_view text, size_t maxBytes) {
    return std::string(text.substr(0, Cp932CutLength(text, maxBytes)));
}

std::string ToFullWidth(std::string_view text) {
    std::string out(2 * text.size(), '\0');
    out.resize(ToFullWidthInto(text, out.data()));
    return out;
}

std::string Utf8Cut(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes) return std::string(utf8);
    size_t n = maxBytes;
    // Back over the continuation bytes of the character the cut would split.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    return std::string(utf8.substr(0, n));
}

std::string SafePathComponent(std::string_view utf8) {
    std::string out(utf8);
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) ch = '_';
    }
    if (out == "." || out == "..") out = "_";
    return out;
}

OscFileHeader BuildHeader(const RecorderFile& f, const ConvOptions& opt) {
    OscFileHeader h;
    std::memset(&h, 0, sizeof h);
    h.Dist = kDist;
    h.Version = kVersion;
    const uint8_t year = ToBcd(f.year % 100);
    h.Date[0] = year >= 0x80 ? 0x19 : 0x20;
    h.Date[1] = year;
    h.Date[2] = ToBcd(f.month);
    h.Date[3] = ToBcd(f.day);
    h.Date[4] = ToBcd(f.hour);
    h.Date[5] = ToBcd(f.minute);
    h.Date[6] = ToBcd(f.second);
    std::memcpy(h.SSName, f.ssName, sizeof h.SSName);
    std::memcpy(h.GroupName, f.groupName, sizeof h.GroupName);
    if (opt.useSoutiNo == 1) {
        const uint32_t no = f.deviceNo;
        for (int i = 0; i < 4; ++i) h.GMENo[i] = static_cast<uint8_t>(no >> (8 * i));
        h.GroupNo = static_cast<uint8_t>((f.groupNo & 0x3F) | 0x80);
    } else {
        h.GroupNo = 0xFF;
    }
    h.Dumy = 0xFF;
    h.Length = static_cast<int32_t>(f.n);
    h.Sample = f.fs;
    h.DataSample = f.triggerSample;
    h.PreSample = static_cast<int32_t>(f.preSample);
    h.Cyc = CyclesFor(f.fs);

    h.Factor[0] = TriggerKindFactor(f.triggerKind);
    h.Factor[1] = FirstTriggeredChannel(f.analogMask, f.analogInput, false);
    h.Factor[3] = FirstTriggeredChannel(f.digitalMask, f.digitalInput, false);
    if (h.Factor[0] == 5) {
        h.Factor[3] = FirstTriggeredChannel(f.digitalMask2, f.digitalInput, true);
    } else if (h.Factor[0] == 6) {
        h.Factor[1] = FirstTriggeredChannel(f.analogMask2, f.analogInput, true);
    } else if (h.Factor[0] == 8) {
        h.Factor[1] = FirstTriggeredChannel(f.analogMask2, f.analogInput, true);
        h.Factor[2] = 0;
    }
    h.Pri = PriorityClass(f.priority);
    h.PreTime = 0;
    h.GouseiFlag = 0;
    h.ACch = kAnalogChannels;
    h.DCch = kDigitalChannels;
    return h;
}

namespace {

OscChannelRecord AnalogRecordOf(const RecorderFile& f, const OscFileHeader& h, uint16_t headerCrc,
                                int i, const ConvOptions& opt, const UnitCodeLookup& lookup) {
    OscChannelRecord r;
    std::memset(&r, 0, sizeof r);
    CommonRecordFields(r, h, headerCrc);
    r.type = static_cast<uint16_t>(0x210 + ((f.analogTypeMask >> i) & 1u));
    StoreF64(&r.Hosei, FoldHosei(f.phaseCorr[i]));
    CopyName(r.Name, sizeof r.Name, f.analogName[i], 32, 32);
    CopyName(r.Element, sizeof r.Element, f.analogElement[i], 16, 12);
    r.Elem = MapElemCode(f.elemCode[i]);
    const UnitMapping u = MapUnit(platform::FixedStr(f.unit[i], 8), lookup);
    r.Unit = u.unit;
    r.Offset = f.zeroOffset[i];
    r.color = f.analogColor[i];
    const double calib = f.ratio[i] / 1000.0;
    StoreF64(&r.Calib, calib);
    const uint8_t input = f.analogInput[i];
    if (input < 64) {
        for (int g = 0; g < 4; ++g) {
            const RecorderLineGroup& line = f.lines[g];
            if (line.id == 0 || line.id == 0xFF) continue;
            bool listed = false;
            for (uint8_t in : line.input) listed = listed || in == input;
            if (listed) {
                r.Line = static_cast<uint16_t>(g + 1);
                break;
            }
        }
    }
    StoreF64(&r.Conv, ConvFactor(calib, u.factor, f.secondary[i], f.fullScale[i]));
    r.RatioOsc = f.secondary[i];
    r.RatioRy = f.secondary[i];
    if (opt.useConvZen == 1) ConvertNamesToFullWidth(r);
    return r;
}

OscChannelRecord DigitalRecordOf(const RecorderFile& f, const OscFileHeader& h, uint16_t headerCrc,
                                 int k, const ConvOptions& opt) {
    OscChannelRecord r;
    std::memset(&r, 0, sizeof r);
    CommonRecordFields(r, h, headerCrc);
    r.type = 0x220;
    r.RatioOsc = 1;
    r.color = opt.useDcColor != 0 ? f.digitalColor[k] : static_cast<uint8_t>(opt.dcColor);
    CopyName(r.Name, sizeof r.Name, f.digitalName[k], 32, 32);
    CopyName(r.Element, sizeof r.Element, f.digitalElement[k], 16, 12);
    if (opt.useConvZen == 1) ConvertNamesToFullWidth(r);
    return r;
}

}  // namespace

OscChannelRecord BuildAnalogRecord(const RecorderFile& f, const OscFileHeader& h, int i,
                                   const ConvOptions& opt, const UnitCodeLookup& lookup) {
    return AnalogRecordOf(f, h, CalcHeaderCrc(h), i, opt, lookup);
}

OscChannelRecord BuildDigitalRecord(const RecorderFile& f, const OscFileHeader& h, int k,
                                    const ConvOptions& opt) {
    return DigitalRecordOf(f, h, CalcHeaderCrc(h), k, opt);
}

uint64_t OutputFileSize(uint32_t n) {
    const uint64_t words = (static_cast<uint64_t>(n) + 15) / 16;
    return 3008 + 16 * (128 + 2 * static_cast<uint64_t>(n)) + 32 * (128 + 2 * words);
}

namespace {

constexpr size_t kHeadBytes = 3008;  // header, directory and relay block; the channels follow

size_t DigitalWords(uint32_t n) { return (static_cast<size_t>(n) + 15) / 16; }
size_t AnalogChannelBytes(uint32_t n) {
    return sizeof(OscChannelRecord) + 2 * static_cast<size_t>(n);
}
size_t DigitalBlockBytes(uint32_t n) {
    return kDigitalChannels * (sizeof(OscChannelRecord) + 2 * DigitalWords(n));
}

// The head: every one of its kHeadBytes bytes is written.
void BuildHead(const OscFileHeader& h, uint8_t* p) {
    std::memset(p, 0, kHeadBytes);
    std::memcpy(p, &h, sizeof h);
    OscDirectory dir;
    for (uint32_t& e : dir.Offset) e = kBlockAbsent;
    dir.Offset[0] = kHeadBytes;
    dir.Offset[1] = 0x100;
    std::memcpy(p + 0xC0, &dir, sizeof dir);

    // Relay block: 32 empty slots, then the registration names "設定0".."設定3".
    for (int i = 0; i < kRelayRecords; ++i) p[0x100 + 82 * i] = 0xFF;
    for (int i = 0; i < kRelayRegistrations; ++i) {
        uint8_t* name = p + 0x100 + 82 * kRelayRecords + kRegistrationNameSize * i;
        const uint8_t text[5] = {0x90, 0xDD, 0x92, 0xE8, static_cast<uint8_t>('0' + i)};
        std::memcpy(name, text, sizeof text);
    }
}

// Analog channel c: its record and its samples (AnalogChannelBytes), every byte written.
void BuildAnalogChannel(const RecorderFile& f, const OscFileHeader& h, uint16_t headerCrc, int c,
                        const ConvOptions& opt, const UnitCodeLookup& lookup, uint8_t* p) {
    const uint32_t n = f.n;
    const OscChannelRecord r = AnalogRecordOf(f, h, headerCrc, c, opt, lookup);
    std::memcpy(p, &r, sizeof r);
    const uint8_t* s = f.samples + 2 * static_cast<size_t>(c) * n;
    uint8_t* d = p + sizeof r;
    for (size_t m = 0; m < n; ++m) {
        uint16_t v;
        std::memcpy(&v, s + 2 * m, 2);
        v = static_cast<uint16_t>((v >> 8) | (v << 8));
        std::memcpy(d + 2 * m, &v, 2);
    }
}

// The 32 digital channels, each its record and its words (DigitalBlockBytes), every byte
// written. Bit k % 16 of source word m of array k / 16 becomes bit 15 - m % 16 of output word
// m / 16. Each block of 16 source words is turned into 16 output words at once.
void BuildDigitalChannels(const RecorderFile& f, const OscFileHeader& h, uint16_t headerCrc,
                          const ConvOptions& opt, uint8_t* p) {
    const uint32_t n = f.n;
    const size_t words = DigitalWords(n);
    const size_t channelBytes = sizeof(OscChannelRecord) + 2 * words;
    for (int k = 0; k < kDigitalChannels; ++k) {
        const OscChannelRecord r = DigitalRecordOf(f, h, headerCrc, k, opt);
        std::memcpy(p + k * channelBytes, &r, sizeof r);
    }
    for (int half = 0; half < 2; ++half) {
        const uint8_t* s =
            f.samples + 32 * static_cast<size_t>(n) + 2 * static_cast<size_t>(half) * n;
        for (size_t w = 0; w < words; ++w) {
            const size_t first = w * 16;
            const size_t count = std::min<size_t>(16, n - first);
            uint16_t outWord[16];
            TransposeBlock(s + 2 * first, count, outWord);
            for (int bit = 0; bit < 16; ++bit) {
                uint8_t* d =
                    p + (16 * half + bit) * channelBytes + sizeof(OscChannelRecord) + 2 * w;
                d[0] = static_cast<uint8_t>(outWord[bit]);
                d[1] = static_cast<uint8_t>(outWord[bit] >> 8);
            }
        }
    }
}

// Writes the output file piece by piece through one atomic write: the head, one analog channel
// at a time through one channel-sized buffer, then the digital channels. No buffer of the whole
// output is made.
bool WriteWaveformFile(const std::string& path, const RecorderFile& f, const OscFileHeader& h,
                       const ConvOptions& opt, const UnitCodeLookup& lookup) {
    platform::AtomicFileWriter out(path);
    uint8_t head[kHeadBytes];
    BuildHead(h, head);
    out.Write(head, sizeof head);
    platform::ByteBuffer piece(std::max(AnalogChannelBytes(f.n), DigitalBlockBytes(f.n)));
    const uint16_t crc = CalcHeaderCrc(h);
    for (int c = 0; c < kAnalogChannels && out.error() == 0; ++c) {
        BuildAnalogChannel(f, h, crc, c, opt, lookup, piece.data());
        out.Write(piece.data(), AnalogChannelBytes(f.n));
    }
    if (out.error() == 0) {
        BuildDigitalChannels(f, h, crc, opt, piece.data());
        out.Write(piece.data(), DigitalBlockBytes(f.n));
    }
    return out.Commit();
}

}  // namespace

std::vector<uint8_t> BuildWaveformFile(const RecorderFile& f, const ConvOptions& opt,
                                       const UnitCodeLookup& lookup) {
    std::vector<uint8_t> out(OutputFileSize(f.n));
    BuildWaveformFileInto(f, opt, lookup, out.data());
    return out;
}

void BuildWaveformFileInto(const RecorderFile& f, const ConvOptions& opt,
                           const UnitCodeLookup& lookup, uint8_t* p) {
    const OscFileHeader h = BuildHeader(f, opt);
    BuildHead(h, p);
    const uint16_t crc = CalcHeaderCrc(h);
    size_t pos = kHeadBytes;
    for (int c = 0; c < kAnalogChannels; ++c) {
        BuildAnalogChannel(f, h, crc, c, opt, lookup, p + pos);
        pos += AnalogChannelBytes(f.n);
    }
    BuildDigitalChannels(f, h, crc, opt, p + pos);
}

std::string OutputPathFor(const std::string& root, const RecorderFile& f, const OscFileHeader& h,
                          int dataName) {
    namespace fs = std::filesystem;
    const std::string device = SafeName(f.deviceName, sizeof f.deviceName);
    fs::path folder = fs::path(root);
    if (!device.empty()) folder /= device;
    folder /= "osc";
    std::string date;
    for (uint8_t b : h.Date) date += Hex2(b);
    std::string name;
    if (dataName == 0) {
        name = date + Hex2(h.Dumy) + "_" + SafeName(h.GroupName, sizeof h.GroupName) + ".osc";
    } else if (dataName == 1) {
        name = date + Hex2(h.Dumy) + Hex2(h.GroupNo) + ".osc";
    } else {
        const int sub = h.Sample != 0 ? h.DataSample * 10000 / h.Sample : 0;
        char num[16];
        std::snprintf(num, sizeof num, "%04d", sub);
        name = date.substr(0, 8) + "_" + date.substr(8) + "_" + num + "_dev" + device + ".osc";
    }
    return (folder / name).string();
}

namespace {
// The cause for a header whose sample count is over what the converter takes, whatever the
// file's size.
std::string SampleCountOverLimit(uint32_t n) {
    return "its header counts " + std::to_string(n) + " samples, more than " +
           std::to_string(kRecorderMaxSamples);
}
}  // namespace

int ConvertRecorderFile(const std::string& src, const std::string& root, std::string& outPath,
                        std::string& msg, int deleteSource, const ConvOptions& opt,
                        const UnitCodeLookup& lookup) {
    namespace fs = std::filesystem;
    // The text, then the source and the cause on the next line.
    auto readFailure = [&](const std::string& cause) {
        msg = opt.text2 + "\n(" + platform::Utf8ToCp932(platform::FileFailure(src, cause)) + ")";
        return 0;
    };

    // The source goes into storage that is not zero-filled (every byte is read over), at most as
    // much as the largest record the viewer holds; the header then says how much of it is used.
    platform::ByteBuffer bytes;
    if (!platform::ReadWholeFile(src, bytes, RecorderFileSizeFor(kRecorderMaxSamples)))
        return readFailure(platform::FailureCause(errno));
    if (bytes.size() < kRecorderHeaderSize) return readFailure(platform::kCauseTooShort);
    const uint8_t* b = bytes.data();
    const uint32_t n = (static_cast<uint32_t>(b[24]) << 24) | (static_cast<uint32_t>(b[25]) << 16) |
                       (static_cast<uint32_t>(b[26]) << 8) | b[27];
    if (n > kRecorderMaxSamples) return readFailure(SampleCountOverLimit(n));
    if (bytes.size() < RecorderFileSizeFor(n)) return readFailure(platform::kCauseTooShort);
    RecorderFile f;
    switch (DecodeRecorderFile(bytes.bytes().first(static_cast<size_t>(RecorderFileSizeFor(n))),
                               f)) {
        case DecodeResult::Ok: break;
        case DecodeResult::TooShort: return readFailure(platform::kCauseTooShort);
        case DecodeResult::TooManySamples: return readFailure(SampleCountOverLimit(n));
    }

    // The output is made piece by piece straight into the file that replaces an earlier output
    // of the same name only once it is whole on the disk: a failed write leaves that one as it was.
    const OscFileHeader h = BuildHeader(f, opt);
    outPath = OutputPathFor(root, f, h, opt.dataName);
    const fs::path target(outPath);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    bool ok = WriteWaveformFile(outPath, f, h, opt, lookup);
    int error = ok ? 0 : errno;
    if (!ok && error == ENOENT) {
        // The folder went away in between (another converter tidying up): once more.
        fs::create_directories(target.parent_path(), ec);
        ok = WriteWaveformFile(outPath, f, h, opt, lookup);
        error = ok ? 0 : errno;
    }
    // A folder that could not be made is why the file is missing: its cause is the one to tell.
    if (!ok && error == ENOENT && ec && ec.category() == std::generic_category())
        error = ec.value();
    if (!ok) {
        msg = opt.text4 + "\n(output file: " +
              platform::Utf8ToCp932(platform::FileFailure(outPath, platform::FailureCause(error))) +
              ")";
        return 0;
    }
    if (deleteSource != 0) fs::remove(src, ec);
    return 1;
}

int ConvertComtradeFile(const std::string& src, const std::string& root, std::string& outPath,
                        std::string& msg, const ConvOptions& opt) {
    namespace fs = std::filesystem;
    CollectingSink sink;
    comtrade::LoadChoices choices;
    choices.codePage = opt.codePage;
    if (!comtrade::LoadComtrade(src, sink, nullptr, choices)) {
        msg = opt.text2 + "\n(" +
              (sink.texts.empty() ? platform::Utf8ToCp932(src) : sink.texts.front()) + ")";
        return 0;
    }
    // What the mapping left out or changed would be lost with the converted file: the viewer
    // opens a waveform data file, not the COMTRADE record. The notes go to standard error, as a
    // viewer without a screen writes them.
    const comtrade::ImportInfo& info = comtrade::CurrentImport();
    if (info.textsInCodePage || !opt.codePage.empty())
        std::fprintf(stderr, "Import notes: code page of the names: %s (%s)\n",
                     info.selection.codePage.c_str(),
                     opt.codePage.empty() ? "guessed from the record" : opt.codePageFrom.c_str());
    for (const std::string& note : info.notes)
        std::fprintf(stderr, "Import notes: %s\n", note.c_str());
    fs::path folder = fs::path(root);
    // The station's name as decoded from the record (the store holds it in code page 932 only,
    // where many of its characters have no place).
    const std::string station = SafePathComponent(
        Utf8Cut(comtrade::CurrentImport().station.full, kStationFolderBytes));
    if (!station.empty()) folder /= station;
    folder /= "osc";
    outPath = (folder / (SafePathComponent(fs::path(src).stem().string()) + ".osc")).string();
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!platform::WriteFileAtomically(outPath, bytes.data(), bytes.size())) {
        msg = opt.text4 + "\n(output file: " +
              platform::Utf8ToCp932(platform::FileFailure(outPath, platform::FailureCause(errno))) +
              ")";
        return 0;
    }
    return 1;
}

}  // namespace recimport
