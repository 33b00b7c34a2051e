#include "record/Parameter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#define ONDRA_KEY(name, field)                                                    \
    {                                                                             \
        name, static_cast<int32_t>(sizeof(field) / sizeof((field)[0])), &(field), \
            static_cast<int32_t>(sizeof((field)[0]))                              \
    }
#define ONDRA_KEY1(name, field) \
    { name, 1, &(field), static_cast<int32_t>(sizeof(field)) }

std::vector<ParameterKey> MakeParameterKeys(RecordStore& s) {
    ViewerState& d = s.Disp;
    ViewerSettings& g = s.Setting;
    LocusSettings& k = s.k_para;
    std::vector<ParameterKey> t = {
        ONDRA_KEY1("Disp.Time", d.Time),
        ONDRA_KEY("Disp.NewLine", d.NewLine),
        ONDRA_KEY1("Disp.Active", d.Active),
        ONDRA_KEY1("Disp.ZOOM", d.ZOOM),
        ONDRA_KEY1("Disp.X_Width", d.X_Width),
        ONDRA_KEY1("Disp.Y_Width", d.Y_Width),
        ONDRA_KEY1("Disp.KisekiFirst", d.KisekiFirst),
        ONDRA_KEY1("Disp.SpectorFirst", d.SpectorFirst),
        ONDRA_KEY1("Disp.JikoFirst", d.JikoFirst),
        ONDRA_KEY1("Disp.TimeMode", d.TimeMode),
        ONDRA_KEY1("Disp.RelayDisp", d.RelayDisp),
        ONDRA_KEY1("Disp.Kijun_ch", d.Kijun_ch),
        ONDRA_KEY1("Disp.Kijun_ch2", d.Kijun_ch2),
        ONDRA_KEY("Disp.SouDat", d.SouDat),
        ONDRA_KEY("Disp.SouNameV", d.SouNameV),
        ONDRA_KEY("Disp.SouNameI1", d.SouNameI1),
        ONDRA_KEY("Disp.SouNameI2", d.SouNameI2),
        ONDRA_KEY("Disp.SouIndex", d.SouIndex),
        ONDRA_KEY("Disp.Select", d.Select),
        ONDRA_KEY1("Disp.Selected", d.Selected),
        ONDRA_KEY1("Disp.FileExist", d.FileExist),
        ONDRA_KEY1("Disp.Start", d.Start),
        ONDRA_KEY1("Disp.End", d.End),
        ONDRA_KEY("Disp.SrcLine", d.SrcLine),
        ONDRA_KEY("Disp.CursorOnOff", d.CursorOnOff),
        ONDRA_KEY1("Setting.PrnMode", g.PrnMode),
        ONDRA_KEY1("Setting.IsouMode", g.IsouMode),
        ONDRA_KEY1("Setting.JikoTime", g.JikoTime),
        ONDRA_KEY1("Setting.SecondCycle", g.SecondCycle),
        ONDRA_KEY1("Setting.FD_DRIVE", g.FD_DRIVE),
        ONDRA_KEY1("Setting.HD_DRIVE", g.HD_DRIVE),
        ONDRA_KEY1("Setting.MO_DRIVE", g.MO_DRIVE),
        ONDRA_KEY1("Setting.Com_No", g.Com_No),
        ONDRA_KEY1("Setting.ModemMode", g.ModemMode),
        ONDRA_KEY1("Setting.ModemIni1", g.ModemIni1),
        ONDRA_KEY1("Setting.ModemIni2", g.ModemIni2),
        ONDRA_KEY1("Setting.AutoTrans", g.AutoTrans),
        ONDRA_KEY1("Setting.nAnalysis", g.nAnalysis),
        ONDRA_KEY1("Setting.bModified", g.bModified),
        ONDRA_KEY("Setting.Vn_ch", g.Vn_ch),
        ONDRA_KEY1("k_para.StartTime", k.StartTime),
        ONDRA_KEY1("k_para.EndTime", k.EndTime),
        ONDRA_KEY1("k_para.ScaleO", k.ScaleO),
        ONDRA_KEY1("k_para.ScaleV", k.ScaleV),
        ONDRA_KEY1("k_para.ScaleI", k.ScaleI),
        ONDRA_KEY1("k_para.ScaleT", k.ScaleT),
        ONDRA_KEY1("k_para.Step", k.Step),
        ONDRA_KEY1("k_para.Kiseki_YouSou", k.Kiseki_YouSou),
        ONDRA_KEY1("k_para.Keisan", k.Keisan),
        ONDRA_KEY1("k_para.TTime", k.TTime),
        ONDRA_KEY1("k_para.TStep", k.TStep),
        ONDRA_KEY1("k_para.TDist", k.TDist),
        ONDRA_KEY1("k_para.TRelay", k.TRelay),
        ONDRA_KEY1("k_para.VectPos", k.VectPos),
        ONDRA_KEY1("k_para.VectSample", k.VectSample),
        ONDRA_KEY1("k_para.Kdisp", k.Kdisp),
    };
    return t;
}

#undef ONDRA_KEY
#undef ONDRA_KEY1

std::span<const ParameterKey> ParameterKeys() {
    static const std::vector<ParameterKey> table = MakeParameterKeys(::Store());
    return table;
}

CParameter::CParameter() = default;

CParameter::~CParameter() = default;

namespace {

// Hex digits are coded four bytes at a time in one 64-bit word, eight characters in memory order
// (so the block's bytes are read as little-endian words), with no table look-up and no branch.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t EveryByte(uint8_t v) { return 0x0101010101010101ull * v; }

// The eight upper-case hex digits of four bytes, first byte first, high digit first.
uint64_t HexDigitsOf(uint32_t bytes) {
    uint64_t s = bytes;
    s = (s | s << 16) & 0x0000FFFF0000FFFFull;
    s = (s | s << 8) & 0x00FF00FF00FF00FFull;  // byte i in character i * 2
    const uint64_t nibbles = (s >> 4 & 0x000F000F000F000Full) | (s & 0x000F000F000F000Full) << 8;
    const uint64_t letters = (nibbles + EveryByte(6)) >> 4 & EveryByte(1);  // 1 where 10..15
    return nibbles + EveryByte('0') + letters * 7;
}

// The four bytes of eight characters read as hex digits: '0'-'9' and 'A'-'F'; every other
// character, lower-case letters included, counts as 0.
uint32_t BytesOfHexDigits(uint64_t text) {
    const uint64_t seven = text & EveryByte(0x7F);
    const uint64_t ascii = ~text & EveryByte(0x80);
    // Bit 7 of a character set where its low seven bits are at least / at most k.
    auto atLeast = [seven](uint8_t k) { return seven + EveryByte(static_cast<uint8_t>(0x80 - k)); };
    auto atMost = [seven](uint8_t k) { return EveryByte(static_cast<uint8_t>(0x80 + k)) - seven; };
    const uint64_t digit = ascii & atLeast('0') & atMost('9');
    const uint64_t letter = ascii & atLeast('A') & atMost('F');
    const uint64_t values = (text & EveryByte(0x0F) & ((digit | letter) >> 7) * 0x0F) +
                            (letter >> 7) * 9;  // 0..15 in every character
    uint64_t b = (values << 4 | values >> 8) & 0x00FF00FF00FF00FFull;  // byte i in character i * 2
    b = (b | b >> 8) & 0x0000FFFF0000FFFFull;
    return static_cast<uint32_t>(b | b >> 16);
}

// Writes the 2n hex digits of n bytes.
void EncodeHex(const uint8_t* bytes, size_t n, uint8_t* out) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        const uint64_t text = HexDigitsOf(word);
        std::memcpy(out + 2 * i, &text, 8);
    }
    if (i < n) {
        uint32_t word = 0;
        std::memcpy(&word, bytes + i, n - i);
        const uint64_t text = HexDigitsOf(word);
        std::memcpy(out + 2 * i, &text, 2 * (n - i));
    }
}

// Writes the n bytes of 2n hex digits.
void DecodeHex(const char* digits, size_t n, uint8_t* out) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t text;
        std::memcpy(&text, digits + 2 * i, 8);
        const uint32_t word = BytesOfHexDigits(text);
        std::memcpy(out + i, &word, 4);
    }
    if (i < n) {
        uint64_t text = 0;
        std::memcpy(&text, digits + 2 * i, 2 * (n - i));
        const uint32_t word = BytesOfHexDigits(text);
        std::memcpy(out + i, &word, n - i);
    }
}

// Bytes of one line: the key, "[i]" for an array element, "=", two digits a byte, CR LF.
size_t LineLength(size_t keyLength, int index, int32_t size) {
    size_t n = keyLength + 1 + 2 * static_cast<size_t>(size) + 2;
    if (index >= 0) {
        n += 2;
        for (int v = index; ; v /= 10) {
            ++n;
            if (v < 10) break;
        }
    }
    return n;
}

// Writes one line at out (LineLength bytes); index -1 for a single value.
uint8_t* WriteLine(uint8_t* out, const char* key, size_t keyLength, int index,
                   const uint8_t* bytes, int32_t size) {
    std::memcpy(out, key, keyLength);
    out += keyLength;
    if (index >= 0) {
        *out++ = '[';
        uint8_t digits[10];  // the decimal digits, last first
        int n = 0;
        for (int v = index;; v /= 10) {
            digits[n++] = static_cast<uint8_t>('0' + v % 10);
            if (v < 10) break;
        }
        while (n > 0) *out++ = digits[--n];
        *out++ = ']';
    }
    *out++ = '=';
    EncodeHex(bytes, static_cast<size_t>(size), out);
    out += 2 * static_cast<size_t>(size);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// Decimal index text: digits only (a sign is not part of any valid index). Empty, non-numeric
// or absurdly long text gives -1, which no entry accepts.
int ParseIndex(const char* text, size_t n) {
    if (n == 0 || n > 9) return -1;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The n bytes of key equal the NUL-terminated name (a key holding a NUL byte equals no name).
bool KeyIs(const char* key, size_t n, const char* name) {
    return std::strlen(name) == n && std::memcmp(key, name, n) == 0;
}

// One line of n bytes (without its CR LF), taken apart with plain pointers: a block has a line
// for every element, and the line's own work should stay small beside its digits.
//
// `hint` is the table entry the previous line matched: a block lists its keys in table order,
// so the search starts there and goes round the table once (the keys of a table are distinct, so
// where the search starts does not change which entry matches).
void RestoreLine(const char* line, size_t n, std::span<const ParameterKey> table, size_t& hint) {
    const char* eq = static_cast<const char*>(std::memchr(line, '=', n));
    if (eq == nullptr) return;  // no value
    // Only a bracket before the "=" opens an index.
    const char* bracket = static_cast<const char*>(std::memchr(line, '[', eq - line));
    const size_t keyLength = static_cast<size_t>((bracket != nullptr ? bracket : eq) - line);
    static constexpr std::string_view kNeverRestored[] = {"Setting.nAnalysis", "Setting.bModified"};
    for (const std::string_view name : kNeverRestored)
        if (keyLength == name.size() && std::memcmp(line, name.data(), name.size()) == 0) return;

    const ParameterKey* keys = table.data();
    const size_t count = table.size();
    const ParameterKey* entry = nullptr;
    for (size_t k = 0, i = hint < count ? hint : 0; k < count; ++k) {
        const ParameterKey& e = keys[i];
        if (e.key != nullptr && KeyIs(line, keyLength, e.key)) {
            entry = &e;
            hint = i;
            break;
        }
        if (++i == count) i = 0;
    }
    if (entry == nullptr || entry->address == nullptr || entry->size <= 0) return;

    int index = 0;
    if (entry->count > 1) {
        if (bracket == nullptr) return;  // no index
        const char* idx = bracket + 1;
        const char* close = static_cast<const char*>(std::memchr(idx, ']', eq - idx));
        index = ParseIndex(idx, static_cast<size_t>((close != nullptr ? close : eq) - idx));
        if (index < 0 || index >= entry->count) return;
    }

    const char* value = eq + 1;
    const size_t valueLength = static_cast<size_t>(line + n - value);
    uint8_t* out = static_cast<uint8_t*>(entry->address) + static_cast<size_t>(entry->size) * index;
    // Bytes whose two digits are there, then a last half byte, then zeros for the rest.
    const size_t size = static_cast<size_t>(entry->size);
    const size_t whole = std::min(size, valueLength / 2);
    DecodeHex(value, whole, out);
    if (whole < size) {
        size_t b = whole;
        if (2 * whole < valueLength) {
            const char half[2] = {value[2 * whole], '0'};  // a high half byte
            DecodeHex(half, 1, out + b++);
        }
        std::memset(out + b, 0, size - b);
    }
}

}  // namespace

int CParameter::Store(std::span<const ParameterKey> table) {
    auto usable = [](const ParameterKey& e) {
        return e.key != nullptr && e.address != nullptr && e.size > 0 && e.count > 0;
    };
    // The length first, so that the lines go straight into a buffer of the block's size.
    size_t total = 4;
    for (const ParameterKey& e : table) {
        if (!usable(e)) continue;
        const size_t keyLength = std::strlen(e.key);
        if (e.count == 1)
            total += LineLength(keyLength, -1, e.size);
        else
            for (int i = 0; i < e.count; ++i) total += LineLength(keyLength, i, e.size);
    }
    m_buffer.resize(total);  // the buffer holds only what is written
    uint8_t* out = m_buffer.data() + 4;
    for (const ParameterKey& e : table) {
        if (!usable(e)) continue;
        const uint8_t* base = static_cast<const uint8_t*>(e.address);
        const size_t keyLength = std::strlen(e.key);
        if (e.count == 1) {
            out = WriteLine(out, e.key, keyLength, -1, base, e.size);
        } else {
            for (int i = 0; i < e.count; ++i)
                out = WriteLine(out, e.key, keyLength, i, base + static_cast<size_t>(e.size) * i,
                                e.size);
        }
    }
    const uint32_t length = static_cast<uint32_t>(total);
    std::memcpy(m_buffer.data(), &length, sizeof length);
    m_position = static_cast<int>(total);
    m_length = m_position;
    return m_length;
}

int CParameter::Restore(const uint8_t* block, size_t size, std::span<const ParameterKey> table) {
    if (block == nullptr || size < 4) return 1;
    uint32_t declared = 0;
    std::memcpy(&declared, block, sizeof declared);
    if (declared == 0) return 1;
    size_t length = declared;
    if (length > size) length = size;
    if (length > kParameterBufferSize) length = kParameterBufferSize;

    m_length = static_cast<int>(length);

    // Parsed where it lies: nothing past `length` is looked at.
    const char* text = reinterpret_cast<const char*>(block);
    size_t pos = 4;
    size_t hint = 0;
    while (pos < length) {
        // The line runs to the next CR LF (a CR alone stays in the line), or to the end.
        const char* start = text + pos;
        const char* end = text + length;
        const char* cr = start;
        while ((cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr))) != nullptr &&
               (cr + 1 == end || cr[1] != '\n'))
            ++cr;
        const char* lineEnd = cr != nullptr ? cr : end;
        RestoreLine(start, static_cast<size_t>(lineEnd - start), table, hint);
        pos = cr != nullptr ? static_cast<size_t>(cr + 2 - text) : length;
    }
    m_position = static_cast<int>(pos);
    return 1;
}

namespace {

bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

}  // namespace

void SanitizeRestoredState() {
    RecordStore& s = ::Store();
    ViewerState& d = s.Disp;
    const int length = ClampLength(s.Header.Length);

    for (int32_t& v : d.SouIndex) {
        if (v < 0 || v >= kPhaseSets) v = 0;
    }
    for (auto& set : d.SouDat) {
        for (int32_t& v : set) {
            if (v < -1 || v >= kAnalogChannels) v = -1;
        }
    }
    if (d.Active < 0 || d.Active >= kCursors) d.Active = 0;

    const int lastSample = length > 0 ? length - 1 : 0;
    for (int32_t& v : d.NewLine) {
        if (v < 0) v = 0;
        if (v > lastSample) v = lastSample;
    }
    if (d.Start < 0 || d.Start > length) d.Start = 0;
    if (d.End < 0 || d.End > length) d.End = length;

    if (d.Kijun_ch < 0 || d.Kijun_ch >= kAnalogChannels) d.Kijun_ch = 0;
    if (d.Kijun_ch2 < 0 || d.Kijun_ch2 > 7) d.Kijun_ch2 = 0;

    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < 4; ++i) {
            int8_t& v = s.Setting.Vn_ch[set][i];
            if (v < 0 || v >= kAnalogChannels) v = static_cast<int8_t>(4 * set + i);
        }
    }

    {
        const double x = d.X_Width;
        if (!InRange(x, 0.01, 10.0)) d.X_Width = 1.0;
        const double y = d.Y_Width;
        if (!InRange(y, 0.01, 1.0)) d.Y_Width = 0.2;
    }

    const int32_t kd = s.k_para.Kdisp;
    if (!(kd == -1 || (kd >= 1 && kd <= 7))) s.k_para.Kdisp = -1;
}
