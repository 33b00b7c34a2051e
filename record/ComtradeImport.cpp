// A COMTRADE record mapped onto the record store: the channel choice, one sampling rate with whole
// samples per cycle, the store's length, 16-bit counts, ratios, units, skew, phase sets, names and
// time. Every choice that changes what the file holds is written into the import notes.
#include "record/ComtradeImport.h"

#include <soxr.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>

#include "calc/Calc.h"
#include "common/Crc.h"
#include "common/MessageSink.h"
#include "common/TimeText.h"
#include "common/Units.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "record/ComputedChannels.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"

namespace comtrade {
namespace {

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Code pages
// ---------------------------------------------------------------------------------------------

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::vector<char32_t> CodePointsOf(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k <= n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

enum Script { kOther, kAsciiLetter, kLatin, kCyrillic, kKana, kHan, kHalfKana, kSymbol, kBad };

Script ScriptOf(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return kAsciiLetter;
    if (c < 0x80) return kOther;
    if (c == 0xFFFD || (c >= 0x80 && c < 0xA0)) return kBad;
    if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)) return kLatin;
    if ((c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451) return kCyrillic;
    if (c >= 0x3040 && c <= 0x30FF) return kKana;
    if (c >= 0x4E00 && c <= 0x9FFF) return kHan;
    if (c >= 0xFF61 && c <= 0xFF9F) return kHalfKana;
    if (c >= 0xE000 && c <= 0xF8FF) return kBad;  // private use: no text has them
    return kSymbol;
}

bool IsLowerLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) ||
           (c >= 0x430 && c <= 0x44F) || c == 0x451;
}
bool IsUpperLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
           (c >= 0x410 && c <= 0x42F) || c == 0x401;
}

// How much a decoded text looks like words of one script: letters of the script count for it,
// symbols, stray controls and letters that mix with the wrong neighbours against it. Accented
// Latin letters belong among plain ones (a word of accented letters only is another script read
// as Latin); a Cyrillic or Han character beside a plain letter is a wrong guess.
double Plausibility(const std::string& utf8) {
    const std::vector<char32_t> cps = CodePointsOf(utf8);
    double score = 0.0;
    size_t wordStart = 0;
    while (wordStart < cps.size()) {
        // One word: a run of letters (any script) and digits, or one other character.
        size_t end = wordStart;
        int ascii = 0, latin = 0;
        while (end < cps.size()) {
            const Script s = ScriptOf(cps[end]);
            if (s == kAsciiLetter)
                ++ascii;
            else if (s == kLatin)
                ++latin;
            else if (!(s == kCyrillic || s == kKana || s == kHan || s == kHalfKana ||
                       (cps[end] >= '0' && cps[end] <= '9')))
                break;
            ++end;
        }
        if (end == wordStart) {
            const Script s = ScriptOf(cps[end]);
            score += s == kBad ? -10.0 : s == kSymbol ? -1.5 : 0.0;
            ++end;
        }
        for (size_t i = wordStart; i < end; ++i) {
            const char32_t c = cps[i];
            switch (ScriptOf(c)) {
                case kLatin: score += ascii >= latin ? 2.0 : -0.5; break;
                case kCyrillic: score += ascii > 0 ? -0.5 : 1.5; break;
                case kKana: score += 5.0; break;  // two bytes each, as a Han character
                case kHan: score += ascii > 0 ? -2.0 : 2.0; break;
                case kHalfKana: score += 0.3; break;
                default: break;
            }
            // An upper-case letter right after a lower-case one is rare in any script.
            if (i > wordStart && IsUpperLetter(c) && IsLowerLetter(cps[i - 1]) &&
                !(c >= 'A' && c <= 'Z'))
                score -= 1.0;
        }
        wordStart = end;
    }
    return score;
}

// The double-byte code pages share most byte pairs; what tells them apart is which pairs are
// their common characters: the GB2312 hanzi (lead B0-F7, trail A1-FE) in GB18030, the JIS level 1
// kanji and the kana (lead 82, 83, 88-9F) in CP932. Each such pair counts 2 for its code page.
double CommonCharacters(const std::string& bytes, const std::string& cp) {
    const bool gb = cp == "GB18030", sjis = cp == "CP932";
    if (!gb && !sjis) return 0.0;
    double score = 0.0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const unsigned char trail = static_cast<unsigned char>(bytes[i + 1]);
        if (lead < 0x80) continue;
        if (gb) {
            if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) score += 2.0;
            if (lead >= 0x81 && lead <= 0xFE) ++i;
        } else {
            if (((lead >= 0x88 && lead <= 0x9F) || lead == 0x82 || lead == 0x83) && trail >= 0x40 &&
                trail <= 0xFC && trail != 0x7F)
                score += 2.0;
            if (platform::IsCp932LeadByte(lead)) ++i;
        }
    }
    return score;
}

// iconv names of the code pages.
const char* IconvName(const std::string& cp) {
    if (cp == "CP1252/Latin-1") return "CP1252";
    return cp.c_str();
}

// ---------------------------------------------------------------------------------------------
// Units and phases
// ---------------------------------------------------------------------------------------------

enum Quantity { kNoQuantity = 0, kVoltage = 1, kCurrent = 2 };
enum Phase { kNoPhase = 0, kPhA, kPhB, kPhC, kPhN, kPhAB, kPhBC, kPhCA };

struct UnitCode {
    bool known = false;
    uint16_t code = 0;
    Quantity quantity = kNoQuantity;
};

UnitCode UnitOf(const std::string& text) {
    const std::string u = Lower(Trim(text));
    struct Row {
        const char* name;
        uint16_t code;
        Quantity q;
    };
    static const Row kRows[] = {
        {"v", 0, kVoltage},        {"volt", 0, kVoltage},       {"volts", 0, kVoltage},
        {"kv", 128, kVoltage},     {"kilovolt", 128, kVoltage}, {"kilovolts", 128, kVoltage},
        {"a", 1, kCurrent},        {"amp", 1, kCurrent},        {"amps", 1, kCurrent},
        {"ampere", 1, kCurrent},   {"amperes", 1, kCurrent},    {"ka", 129, kCurrent},
        {"kiloampere", 129, kCurrent}, {"kiloamperes", 129, kCurrent}, {"ma", 65, kCurrent},
        {"milliampere", 65, kCurrent}, {"milliamperes", 65, kCurrent},
    };
    for (const Row& r : kRows)
        if (u == r.name) return {true, r.code, r.q};
    return {};
}

// A phase designator on its own: A B C N, R S T, L1 L2 L3, 1 2 3, the residual as N E G 0 (and
// this system's own "o"), and the pairs AB BC CA, RS ST TR, L1L2 L2L3 L3L1, 12 23 31.
Phase DesignatorPhase(const std::string& upper) {
    static const std::pair<const char*, Phase> kRows[] = {
        {"A", kPhA},      {"B", kPhB},      {"C", kPhC},      {"N", kPhN},      {"R", kPhA},
        {"S", kPhB},      {"T", kPhC},      {"L1", kPhA},     {"L2", kPhB},     {"L3", kPhC},
        {"1", kPhA},      {"2", kPhB},      {"3", kPhC},      {"E", kPhN},      {"G", kPhN},
        {"0", kPhN},      {"O", kPhN},      {"AB", kPhAB},    {"BC", kPhBC},    {"CA", kPhCA},
        {"RS", kPhAB},    {"ST", kPhBC},    {"TR", kPhCA},    {"L1L2", kPhAB},  {"L2L3", kPhBC},
        {"L3L1", kPhCA},  {"12", kPhAB},    {"23", kPhBC},    {"31", kPhCA},    {"RES", kPhN},
    };
    for (const auto& r : kRows)
        if (upper == r.first) return r.second;
    return kNoPhase;
}

// The phase a token names: a designator after a quantity letter (Va, IL1, U0, 3I0, IN), or with
// bareAllowed a designator alone (the ph field; in names only L1 L2 L3 stand alone).
Phase TokenPhase(const std::string& token, bool bareAllowed) {
    std::string t = Upper(token);
    if (t.empty()) return kNoPhase;
    if (bareAllowed) {
        if (const Phase p = DesignatorPhase(t); p != kNoPhase) return p;
    } else if (t == "L1" || t == "L2" || t == "L3") {
        return DesignatorPhase(t);
    }
    if (t.size() >= 3 && t[0] == '3' && (t[1] == 'I' || t[1] == 'V' || t[1] == 'U') &&
        (t.substr(2) == "0" || t.substr(2) == "O"))
        return kPhN;
    if (t.size() >= 2 && (t[0] == 'V' || t[0] == 'U' || t[0] == 'I'))
        return DesignatorPhase(t.substr(1));
    return kNoPhase;
}

std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char c : text) {
        const bool word = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
        if (word) {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// What a channel measures, its phase and the circuit it belongs to (lower case).
struct ChannelClass {
    Quantity quantity = kNoQuantity;
    Phase phase = kNoPhase;
    std::string circuit;
};

ChannelClass Classify(const AnalogChannel& ch) {
    ChannelClass c;
    const UnitCode unit = UnitOf(ch.unit);
    c.quantity = unit.quantity;
    const std::string circuit = Trim(ch.circuit);
    const bool circuitIsPhase = !circuit.empty() && TokenPhase(circuit, true) != kNoPhase;
    c.phase = TokenPhase(Trim(ch.phase), true);
    if (c.phase == kNoPhase && circuitIsPhase) c.phase = TokenPhase(circuit, true);
    std::vector<std::string> tokens = Tokens(ch.name);
    int nameToken = -1;
    for (int i = static_cast<int>(tokens.size()) - 1; i >= 0 && nameToken < 0; --i)
        if (TokenPhase(tokens[i], false) != kNoPhase) nameToken = i;
    if (c.phase == kNoPhase && nameToken >= 0) c.phase = TokenPhase(tokens[nameToken], false);
    // The circuit: the ccbm field unless it only names a phase, else what the name holds
    // besides its phase (a record of no named circuits is one circuit).
    if (!circuit.empty() && !circuitIsPhase) {
        c.circuit = Lower(circuit);
    } else if (nameToken >= 0) {
        for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
            if (i == nameToken) continue;
            if (!c.circuit.empty()) c.circuit += ' ';
            c.circuit += Lower(tokens[i]);
        }
    }
    if (c.quantity == kNoQuantity) c.phase = kNoPhase;  // only V and A channels form sets
    return c;
}

uint16_t ElemOf(const ChannelClass& c) {
    static const uint16_t kV[8] = {0, 1, 2, 3, 13, 7, 8, 9};
    static const uint16_t kI[8] = {0, 4, 5, 6, 14, 10, 11, 12};
    if (c.quantity == kVoltage) return kV[c.phase];
    if (c.quantity == kCurrent) return kI[c.phase];
    return 0;
}

// Circuits numbered in order of appearance among the given channels: a channel with a phase
// joins the first circuit of its key that has no channel of its quantity and phase yet (so six
// channels IA IB IC IA IB IC of no named circuit are two circuits). -1 for a channel without a
// phase.
std::vector<int> CircuitNumbers(const std::vector<ChannelClass>& classes,
                                const std::vector<int>& channels) {
    struct Circuit {
        std::string key;
        uint32_t used = 0;
    };
    std::vector<Circuit> circuits;
    std::vector<int> out;
    for (const int k : channels) {
        const ChannelClass& c = classes[static_cast<size_t>(k)];
        if (c.phase == kNoPhase) {
            out.push_back(-1);
            continue;
        }
        const uint32_t bit = 1u << (8 * (c.quantity - 1) + c.phase);
        int found = -1;
        for (size_t i = 0; i < circuits.size() && found < 0; ++i)
            if (circuits[i].key == c.circuit && (circuits[i].used & bit) == 0)
                found = static_cast<int>(i);
        if (found < 0) {
            circuits.push_back({c.circuit, 0});
            found = static_cast<int>(circuits.size()) - 1;
        }
        circuits[static_cast<size_t>(found)].used |= bit;
        out.push_back(found);
    }
    return out;
}

std::vector<ChannelClass> ClassesOf(const Record& r) {
    std::vector<ChannelClass> out;
    out.reserve(r.cfg.analog.size());
    for (const AnalogChannel& ch : r.cfg.analog) out.push_back(Classify(ch));
    return out;
}

bool DigitalChanges(const Data& d, int k) {
    constexpr int64_t kChunk = 4096;
    uint8_t buf[kChunk];
    uint8_t first = 0;
    for (int64_t at = 0; at < d.Rows(); at += kChunk) {
        const int64_t n = std::min(kChunk, d.Rows() - at);
        d.Digital(k, at, n, buf);
        if (at == 0) first = buf[0];
        for (int64_t i = 0; i < n; ++i)
            if (buf[i] != first) return true;
    }
    return false;
}

std::string NumberText(double v) { return Printf("%.10g", v); }

// ---------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------

// Nanoseconds since 1970 of a stamp (valid stamps only).
int64_t StampNs(const Stamp& s) {
    const int64_t days = DaysFromCivil(s.year, s.month, s.day);
    return ((days * 24 + s.hour) * 60 + s.minute) * 60 * 1000000000LL +
           s.second * 1000000000LL + s.nanoseconds;
}

uint8_t Bcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

// ---------------------------------------------------------------------------------------------
// The plan: which rows at which rate become which stored samples
// ---------------------------------------------------------------------------------------------

struct Segment {
    int64_t first = 0, end = 0;  // rows
    double rate = 0.0;
};

struct Plan {
    int64_t r0 = 0, r1 = 0;       // the source rows loaded
    double r0Seconds = 0.0;       // row r0's time from the first row
    double rate = 0.0;            // their rate
    double lineHz = 50.0;
    int spc = 0;                  // samples per cycle stored
    int32_t storedRate = 0;       // Hz
    bool resample = false;
    int64_t outRows = 0;          // samples after resampling (r1 - r0 without it)
    int64_t w0 = 0, n = 0;        // the window of those samples that is stored
    int64_t trigger = 0;          // trigger sample within the window
};

int64_t RowAtTime(const std::vector<Segment>& segs, double t, int64_t rows) {
    double at = 0.0;
    for (const Segment& s : segs) {
        const double len = static_cast<double>(s.end - s.first) / s.rate;
        if (t < at + len) {
            const int64_t j = s.first + std::llround((t - at) * s.rate);
            return std::clamp<int64_t>(j, 0, std::max<int64_t>(rows - 1, 0));
        }
        at += len;
    }
    return std::max<int64_t>(rows - 1, 0);
}

// The rows' time stamps in microseconds (NaN where missing), read from the data a block of rows
// at a time (the passes over them go forward row by row), or from a table of every row's raw
// stamp that a pass over the rows took before.
class StampTimes {
public:
    // table: the raw stamp of each of the record's rows, or nullptr.
    StampTimes(const Record& r, const int64_t* table)
        : m_data(r.data),
          m_rows(r.data.Rows()),
          m_mult(r.cfg.timeMult > 0.0 ? r.cfg.timeMult : 1.0),
          m_table(table) {}
    // Inline: the plan's passes ask for every row.
    __attribute__((always_inline)) double operator()(int64_t row) {
        if (row < 0 || row >= m_rows) return NAN;
        if (!m_table && (row < m_first || row >= m_end)) Read(row);
        const int64_t s = m_table ? m_table[row] : m_block[row - m_first];
        return s == kNoStamp ? static_cast<double>(NAN) : static_cast<double>(s) * m_mult;
    }

private:
    __attribute__((noinline)) void Read(int64_t row) {
        m_first = row;
        m_end = std::min(m_rows, row + kBlock);
        m_data.Stamps(m_first, m_end - m_first, m_block);
    }
    static constexpr int64_t kBlock = 4096;
    const Data& m_data;
    const int64_t m_rows;
    const double m_mult;
    const int64_t* const m_table;
    int64_t m_block[kBlock];
    int64_t m_first = 0, m_end = 0;
};

// No rate: nrates 0, or (as some recorders write it) rates that are all 0.
bool NoRate(const Config& cfg) {
    return std::all_of(cfg.rates.begin(), cfg.rates.end(),
                       [](const RateSegment& x) { return x.rate == 0.0; });
}

// The rows of each rate segment that has rows and a rate (the last one runs to the end).
std::vector<Segment> RateSegments(const Config& cfg, int64_t rows) {
    std::vector<Segment> segs;
    int64_t first = 0;
    for (size_t i = 0; i < cfg.rates.size() && first < rows; ++i) {
        const bool last = i + 1 == cfg.rates.size();
        const int64_t end = last ? rows : std::min(rows, cfg.rates[i].endSample);
        if (end > first && cfg.rates[i].rate > 0.0) segs.push_back({first, end, cfg.rates[i].rate});
        first = std::max(first, end);
    }
    return segs;
}

bool PlanRows(const Record& r, StampTimes& stampUs, Plan& p, std::string& error,
              std::vector<std::string>& notes) {
    const Config& cfg = r.cfg;
    const Data& d = r.data;
    const int64_t rows = d.Rows();
    double triggerOffset = 0.0;  // seconds from the first sample
    const bool timed = cfg.start.valid && cfg.trigger.valid;
    if (timed) triggerOffset = static_cast<double>(StampNs(cfg.trigger) - StampNs(cfg.start)) * 1e-9;

    std::vector<Segment> segs;
    const bool noRate = NoRate(cfg);
    const char* const why = cfg.rates.empty() ? "nrates is 0" : "the sampling rate is 0";
    if (noRate) {
        // The rate from the time stamps, when every step is within 0.1 % of the median.
        if (rows < 2) {
            error = Printf("no steady sampling rate: %s and the data have fewer than two rows", why);
            return false;
        }
        std::vector<double> steps;
        steps.reserve(static_cast<size_t>(rows - 1));
        for (int64_t j = 1; j < rows; ++j) {
            const double a = stampUs(j - 1), b = stampUs(j);
            if (std::isnan(a) || std::isnan(b)) {
                error = Printf("no steady sampling rate: %s and row %lld has no time stamp", why,
                               static_cast<long long>(std::isnan(a) ? j : j + 1));
                return false;
            }
            steps.push_back(b - a);
        }
        std::vector<double> sorted = steps;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        if (!(median > 0.0)) {
            error = Printf("no steady sampling rate: %s and the time stamps do not advance", why);
            return false;
        }
        for (size_t j = 0; j < steps.size(); ++j) {
            if (std::fabs(steps[j] - median) > 0.001 * median) {
                error = Printf(
                    "no steady sampling rate: %s and the time step between rows %zu and "
                    "%zu is %.9g us against a median of %.9g us",
                    why, j + 1, j + 2, steps[j], median);
                return false;
            }
        }
        const double span = stampUs(rows - 1) - stampUs(0);
        const double rate = 1e6 * static_cast<double>(rows - 1) / span;
        segs.push_back({0, rows, rate});
        notes.push_back(Printf("%s: the rate %.9g Hz is taken from the time stamps", why, rate));
    } else {
        segs = RateSegments(cfg, rows);
        if (segs.empty()) {
            error = "no usable sampling rate: every rate segment is empty or its rate is 0";
            return false;
        }
    }
    // The trigger's row: by the time stamps where every row has one and they advance (they
    // count across gaps between segments), else by the segments' rates.
    int64_t triggerRow = 0;
    bool stamped = rows > 1 && stampUs(rows - 1) > stampUs(0);
    double prev = 0.0;
    for (int64_t j = 0; j < rows && stamped; ++j) {
        const double now = stampUs(j);
        stamped = !std::isnan(now) && (j == 0 || now >= prev);
        prev = now;
    }
    if (timed) {
        if (stamped) {
            const double t = triggerOffset * 1e6 + stampUs(0);
            double best = INFINITY;
            for (int64_t j = 0; j < rows; ++j) {
                const double at = stampUs(j);
                const double dist = std::fabs(at - t);
                if (dist < best) {
                    best = dist;
                    triggerRow = j;
                }
                if (at > t) break;
            }
        } else {
            triggerRow = RowAtTime(segs, triggerOffset, rows);
        }
    }
    if (!timed) notes.push_back("the start or trigger time is missing: the trigger is sample 0");
    if (timed) {
        // A trigger time outside the data is moved to their first or last row: say so.
        const double period = 1.0 / segs.back().rate;
        double span = stamped ? (stampUs(rows - 1) - stampUs(0)) * 1e-6 : -period;
        if (!stamped)
            for (const Segment& s : segs) span += static_cast<double>(s.end - s.first) / s.rate;
        if (triggerOffset < -0.5 * period || triggerOffset > span + 0.5 * period)
            notes.push_back(Printf("the trigger time lies %s the data: the trigger is row %lld",
                                   triggerOffset < 0.0 ? "before" : "after",
                                   static_cast<long long>(triggerRow + 1)));
    }

    // Gaps between segments: a step of the stamps over a boundary longer than 1.5 periods.
    std::vector<bool> gapBefore(segs.size(), false);
    for (size_t i = 1; i < segs.size(); ++i) {
        const double a = stampUs(segs[i].first - 1), b = stampUs(segs[i].first);
        const double period = 1e6 / std::min(segs[i - 1].rate, segs[i].rate);
        if (!std::isnan(a) && !std::isnan(b) && (a != 0.0 || b != 0.0) && b - a > 1.5 * period)
            gapBefore[i] = true;
    }
    double top = 0.0;
    for (const Segment& s : segs) top = std::max(top, s.rate);
    // Runs of top-rate segments (within 1 % of the top rate) without a gap.
    struct Run {
        size_t a, b;  // segments a .. b - 1
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < segs.size(); ++i) {
        const bool fast = segs[i].rate >= 0.99 * top;
        if (!fast) continue;
        if (!runs.empty() && runs.back().b == i && !gapBefore[i])
            runs.back().b = i + 1;
        else
            runs.push_back({i, i + 1});
    }
    size_t pick = 0;
    int64_t best = INT64_MAX;
    for (size_t k = 0; k < runs.size(); ++k) {
        const int64_t a = segs[runs[k].a].first, b = segs[runs[k].b - 1].end;
        const int64_t dist = triggerRow < a ? a - triggerRow : triggerRow >= b ? triggerRow - b + 1 : 0;
        if (dist < best) {
            best = dist;
            pick = k;
        }
    }
    const Run run = runs[pick];
    p.r0 = segs[run.a].first;
    p.r1 = segs[run.b - 1].end;
    // The run's rate: its longest segment's.
    size_t longest = run.a;
    for (size_t i = run.a; i < run.b; ++i)
        if (segs[i].end - segs[i].first > segs[longest].end - segs[longest].first) longest = i;
    p.rate = segs[longest].rate;
    // When the run starts: by the stamps as the trigger, else after the segments before it.
    p.r0Seconds = 0.0;
    if (stamped) {
        p.r0Seconds = (stampUs(p.r0) - stampUs(0)) * 1e-6;
    } else {
        for (size_t i = 0; i < run.a; ++i)
            p.r0Seconds += static_cast<double>(segs[i].end - segs[i].first) / segs[i].rate;
    }
    if (segs.size() > 1) {
        std::string list;
        for (const Segment& s : segs)
            list += Printf("%s%.9g Hz x %lld", list.empty() ? "" : ", ", s.rate,
                           static_cast<long long>(s.end - s.first));
        if (run.a == 0 && run.b == segs.size()) {
            notes.push_back(Printf("%zu rate segments (%s) within 1 %% of each other and without "
                                   "gaps: every sample is kept at the one rate %.9g Hz",
                                   segs.size(), list.c_str(), p.rate));
        } else {
            notes.push_back(Printf("%zu rate segments (%s): rows %lld to %lld at %.9g Hz are "
                                   "loaded (the top-rate run %s the trigger); the other rows are "
                                   "left out",
                                   segs.size(), list.c_str(), static_cast<long long>(p.r0 + 1),
                                   static_cast<long long>(p.r1), p.rate,
                                   best == 0 ? "that holds" : "nearest to"));
        }
    }
    p.trigger = std::clamp<int64_t>(triggerRow, p.r0, p.r1 - 1) - p.r0;
    return true;
}

bool PlanRate(const Record& r, Plan& p, std::string& error, std::vector<std::string>& notes) {
    double lf = r.cfg.lineFrequency;
    if (!(lf > 0.0) || !std::isfinite(lf)) {
        auto off = [&](double hz) {
            const double spc = p.rate / hz;
            return std::fabs(spc - std::round(spc)) / std::max(1.0, std::round(spc));
        };
        lf = off(60.0) < off(50.0) ? 60.0 : 50.0;
        if (p.rate / lf < 8.0 && p.rate >= 8.0) {
            // A slow record that names no line frequency records no power-frequency wave: its
            // samples are kept as they are, a cycle counted as 8 of them.
            lf = p.rate / 8.0;
            notes.push_back(Printf("no line frequency, and %.9g Hz has fewer than 8 samples per "
                                   "50 Hz cycle: a cycle is taken as 8 samples (%.9g Hz)",
                                   p.rate, lf));
        } else {
            notes.push_back(Printf("no line frequency: %g Hz is assumed", lf));
        }
    }
    p.lineHz = lf;
    const double spc = p.rate / lf;
    const double whole = std::round(spc);
    if (spc < 8.0 && whole < 8.0) {
        error = Printf("too few samples per cycle: %.9g Hz at %.9g Hz is %.4g samples per cycle "
                       "(8 at least)",
                       p.rate, lf, spc);
        return false;
    }
    const bool fits = std::fabs(spc - whole) <= 0.005 * whole;
    p.spc = static_cast<int>(std::min(whole, 32767.0));
    const double target = p.spc * lf;
    p.storedRate = static_cast<int32_t>(std::lround(target));
    p.outRows = p.r1 - p.r0;
    if (fits) {
        if (p.storedRate != p.rate)
            notes.push_back(Printf("the rate %.9g Hz is kept as %d Hz (%d samples per cycle of "
                                   "%.9g Hz); times are off by %.3g %%",
                                   p.rate, p.storedRate, p.spc, lf,
                                   100.0 * (p.rate - p.storedRate) / p.rate));
    } else {
        p.resample = true;
        p.outRows = std::llround(static_cast<double>(p.r1 - p.r0) * target / p.rate);
        p.trigger = std::llround(static_cast<double>(p.trigger) * target / p.rate);
        p.trigger = std::clamp<int64_t>(p.trigger, 0, std::max<int64_t>(p.outRows - 1, 0));
        notes.push_back(Printf("the rate %.9g Hz has %.6g samples per cycle of %.9g Hz: resampled "
                               "to %d Hz (%d samples per cycle)",
                               p.rate, spc, lf, p.storedRate, p.spc));
    }
    if (target != p.storedRate)
        notes.push_back(Printf("%d samples per cycle of %.9g Hz are %.9g Hz: the store keeps %d Hz",
                               p.spc, lf, target, p.storedRate));
    return true;
}

void PlanWindow(Plan& p, std::vector<std::string>& notes) {
    p.w0 = 0;
    p.n = p.outRows;
    if (p.outRows > kMaxSamples) {
        p.n = kMaxSamples;
        p.w0 = std::max<int64_t>(0, p.trigger - (kMaxSamples - 1));
        notes.push_back(Printf("%lld samples are more than the store's %d: samples %lld to %lld "
                               "(holding the trigger) are loaded",
                               static_cast<long long>(p.outRows), kMaxSamples,
                               static_cast<long long>(p.w0 + 1),
                               static_cast<long long>(p.w0 + p.n)));
    }
    p.trigger -= p.w0;
}

// True when the plan loads every row as it is and cannot refuse the record, whatever the rows'
// time stamps say: one rate segment over every row, whole samples per cycle, no more rows than
// the store holds. The rows can then be read before the plan, and the plan reads the stamps that
// pass took.
bool LoadsEveryRow(const Record& r) {
    const int64_t rows = r.data.Rows();
    if (rows <= 0 || rows > kMaxSamples || NoRate(r.cfg)) return false;
    const std::vector<Segment> segs = RateSegments(r.cfg, rows);
    if (segs.size() != 1 || segs[0].first != 0 || segs[0].end != rows) return false;
    // PlanRows then takes this one segment; the rest of the plan follows from its rate.
    Plan p;
    p.r1 = rows;
    p.rate = segs[0].rate;
    std::string error;
    std::vector<std::string> notes;
    return PlanRate(r, p, error, notes) && !p.resample && p.outRows == rows;
}

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------

// A channel's values resampled from rate `from` to `to`.
std::vector<double> Resampled(const std::vector<double>& in, double from, double to, size_t outLen) {
    std::vector<double> out(outLen, 0.0);
    if (in.empty() || outLen == 0) return out;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    size_t done = 0;
    soxr_oneshot(from, to, 1, in.data(), in.size(), nullptr, out.data(), outLen, &done, &io, &q,
                 nullptr);
    return out;
}

// Sixteen samples to a word, the first in the highest bit; the words of n samples are written
// whole (a last word's unused bits 0).
void PackBits(const uint8_t* bits, int32_t n, uint16_t* words) {
    for (int32_t w = 0; w * 16 < n; ++w) {
        uint16_t v = 0;
        const int32_t end = std::min(n - w * 16, 16);
        for (int32_t b = 0; b < end; ++b)
            if (bits[w * 16 + b]) v = static_cast<uint16_t>(v | (1u << (15 - b)));
        words[w] = v;
    }
}

// A 16 x 16 bit matrix transposed in place: afterwards bit 15 - r of a[15 - c] is what bit c of
// a[r] was. Sixteen rows of a file's digital word (channel c in bit c) so become each channel's
// stored word (the first row in the highest bit) in a[15 - c].
void TransposeBits16(uint16_t a[16]) {
    uint16_t m = 0x00FF;
    for (int j = 8; j != 0; j >>= 1, m = static_cast<uint16_t>(m ^ (m << j))) {
        for (int k = 0; k < 16; k = (k + j + 1) & ~j) {
            const uint16_t t = static_cast<uint16_t>((a[k] ^ (a[k + j] >> j)) & m);
            a[k] = static_cast<uint16_t>(a[k] ^ t);
            a[k + j] = static_cast<uint16_t>(a[k + j] ^ (t << j));
        }
    }
}

// A channel whose 16-bit counts are stored as they are: its offset a whole number of counts (or
// kept as a recorder unit's offset), no resampling.
struct CountCopy {
    bool shiftable = false;  // the offset is whole counts or the unit's own, no resampling
    bool eligible = false, copied = false;  // shiftable 16-bit counts; copied as they are
    bool taken = false;                     // by the pass over rows held in place
    int32_t shift = 0;
    double scale = 1.0;
    float offset = 0.0f;
    bool fits = true;  // every shifted count is within 16 bits
    int64_t missing = 0;
};

// recorderUnit: the unit is none of the known ones, so that it is kept as a recorder unit.
CountCopy CountCopyOf(const Record& r, int k, bool recorderUnit, const Plan& p) {
    const AnalogChannel& ch = r.cfg.analog[static_cast<size_t>(k)];
    CountCopy c;
    const double a = ch.a, b = std::isfinite(ch.b) ? ch.b : 0.0;
    if (!std::isfinite(a) || a == 0.0) return c;
    if (recorderUnit && static_cast<double>(static_cast<float>(b)) == b) {
        c.offset = static_cast<float>(b);
    } else {
        const double s = b / a;
        if (!(std::isfinite(s) && std::fabs(s) < 65536.0 &&
              std::fabs(s - std::round(s)) <= 1e-9 * std::max(1.0, std::fabs(s))))
            return c;
        c.shift = static_cast<int32_t>(std::round(s));
    }
    c.shiftable = !p.resample;
    c.eligible = c.shiftable && r.data.Counts16();
    c.scale = a;
    return c;
}

uint16_t U16At(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// One pass over n rows held in place, from `in`'s first row on: every row's raw stamp into
// `stamps` (when given), the counts of every eligible analog channel into its buffer, shifted
// by its whole-count offset (a missing count stored as 0), and the stored words of the digital
// channels. The rows go a run at a time over all of it, so that each row passes through the
// cache once. Sets `taken` of the channels whose counts it copied; a digital channel past the
// data's is 0.
void TakeRows(const Data& d, const Data::InPlaceRows& in, int64_t n, const std::vector<int>& analog,
              std::vector<CountCopy>& copies, const std::vector<int>& digital, RecordStore& s,
              int64_t* stamps) {
    const int analogCount = d.AnalogCount();
    // Eight channels side by side in a row are read as one 16-byte piece for eight rows and
    // turned into eight runs of eight rows; a piece starts at the first channel it is wanted for,
    // or as late as the row's counts allow.
    struct Piece {
        int first = 0;         // the file channel of lane 0
        int slot[8];           // the selected channel of each lane, or -1
        bool shifted = false;  // a lane's channel has a shift
    };
    std::vector<Piece> pieces;
    std::vector<size_t> single;  // selected channels read one count at a time
    {
        std::vector<std::pair<int, size_t>> byChannel;  // (file channel, selected channel)
        for (size_t i = 0; i < analog.size(); ++i) {
            CountCopy& c = copies[i];
            if (!c.eligible || !in.counts16 || analog[i] >= analogCount) continue;
            c.taken = true;
#if defined(__SSE2__)
            const bool lanes = c.shift >= INT16_MIN && c.shift <= INT16_MAX && analogCount >= 8;
#else
            const bool lanes = false;
#endif
            if (lanes)
                byChannel.emplace_back(analog[i], i);
            else
                single.push_back(i);
        }
        std::sort(byChannel.begin(), byChannel.end());
        for (const auto& [k, i] : byChannel) {
            if (pieces.empty() || k >= pieces.back().first + 8) {
                Piece p;
                p.first = std::min(k, analogCount - 8);
                std::fill(std::begin(p.slot), std::end(p.slot), -1);
                pieces.push_back(p);
            }
            pieces.back().slot[k - pieces.back().first] = static_cast<int>(i);
            pieces.back().shifted = pieces.back().shifted || copies[i].shift != 0;
        }
    }
    // A count read on its own (a channel of single, or a row past the last run of eight).
    auto one = [&](size_t i, const uint8_t* row, int64_t j) {
        CountCopy& c = copies[i];
        int16_t x;
        std::memcpy(&x, row + in.countAt + 2 * static_cast<size_t>(analog[i]), 2);
        const bool gone = x == INT16_MIN;
        const int32_t y = gone ? 0 : x + c.shift;
        c.fits = c.fits && y >= INT16_MIN && y <= INT16_MAX;
        c.missing += gone;
        s.Analog[i][j] = static_cast<int16_t>(y);
    };
#if defined(__SSE2__)
    // Per selected channel (at most the store's channels): its shift in each lane, the lanes
    // where a shifted count left 16 bits, and minus the missing counts of each lane (one a
    // lane at most in eight rows: a store's length keeps within 16 bits).
    __m128i shift[kAnalogChannels], outside[kAnalogChannels], gones[kAnalogChannels];
    for (size_t i = 0; i < analog.size(); ++i) {
        shift[i] = _mm_set1_epi16(static_cast<int16_t>(copies[i].shift));
        outside[i] = gones[i] = _mm_setzero_si128();
    }
    const __m128i missing = _mm_set1_epi16(INT16_MIN);
    // The whole runs of eight rows of a piece, from row j0 on: its counts turned into eight
    // channels of eight rows, each shifted (when `shifted`; a missing count stored as 0) into
    // its channel's buffer.
    auto pieceRows = [&](const Piece& piece, int64_t j0, const uint8_t* run, int64_t whole,
                         auto shifted) {
        const uint8_t* const first = run + in.countAt + 2 * static_cast<size_t>(piece.first);
        int slot[8];
        int16_t* to[8];
        for (int l = 0; l < 8; ++l) {
            slot[l] = piece.slot[l];
            to[l] = slot[l] >= 0 ? s.Analog[slot[l]] + j0 : nullptr;
        }
        for (int64_t j = 0; j < whole; j += 8) {
            const uint8_t* const r = first + in.stride * static_cast<size_t>(j);
            auto load = [&](size_t t) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + in.stride * t));
            };
            const __m128i r0 = load(0), r1 = load(1), r2 = load(2), r3 = load(3);
            const __m128i r4 = load(4), r5 = load(5), r6 = load(6), r7 = load(7);
            const __m128i a0 = _mm_unpacklo_epi16(r0, r1), a1 = _mm_unpackhi_epi16(r0, r1);
            const __m128i a2 = _mm_unpacklo_epi16(r2, r3), a3 = _mm_unpackhi_epi16(r2, r3);
            const __m128i a4 = _mm_unpacklo_epi16(r4, r5), a5 = _mm_unpackhi_epi16(r4, r5);
            const __m128i a6 = _mm_unpacklo_epi16(r6, r7), a7 = _mm_unpackhi_epi16(r6, r7);
            const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
            const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
            const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
            const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
            auto put = [&](int l, const __m128i x) {
                if (slot[l] < 0) return;
                const int i = slot[l];
                const __m128i gone = _mm_cmpeq_epi16(x, missing);
                gones[i] = _mm_add_epi16(gones[i], gone);
                __m128i y = x;
                if constexpr (decltype(shifted)::value) {
                    y = _mm_add_epi16(x, shift[i]);
                    // A shifted count past 16 bits wraps where the saturated one stops.
                    outside[i] = _mm_or_si128(
                        outside[i],
                        _mm_andnot_si128(gone, _mm_xor_si128(y, _mm_adds_epi16(x, shift[i]))));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to[l] + j), _mm_andnot_si128(gone, y));
            };
            put(0, _mm_unpacklo_epi64(b0, b4));
            put(1, _mm_unpackhi_epi64(b0, b4));
            put(2, _mm_unpacklo_epi64(b1, b5));
            put(3, _mm_unpackhi_epi64(b1, b5));
            put(4, _mm_unpacklo_epi64(b2, b6));
            put(5, _mm_unpackhi_epi64(b2, b6));
            put(6, _mm_unpacklo_epi64(b3, b7));
            put(7, _mm_unpackhi_epi64(b3, b7));
        }
    };
#endif
    // The file words the selection takes digital channels from.
    std::vector<int> words;
    for (const int k : digital)
        if (k < d.DigitalCount() && std::find(words.begin(), words.end(), k / 16) == words.end())
            words.push_back(k / 16);
    for (size_t i = 0; i < digital.size(); ++i)
        if (digital[i] >= d.DigitalCount()) std::fill_n(s.Digital[i], (n + 15) / 16, uint16_t{0});

    constexpr int64_t kRun = 64;  // rows; a multiple of 16
    for (int64_t j0 = 0; j0 < n; j0 += kRun) {
        const int64_t len = std::min(kRun, n - j0);
        const uint8_t* const run = in.row + in.stride * static_cast<size_t>(j0);
        auto rowAt = [&](int64_t j) { return run + in.stride * static_cast<size_t>(j); };
        // The rows two runs on are asked for now, so that they are in the cache when their turn
        // comes (a hint only: an address past the data is never read).
        if (j0 + 3 * kRun <= n) {
            const uint8_t* ahead = rowAt(2 * kRun);
            for (size_t b = 0; b < in.stride * kRun; b += 64) __builtin_prefetch(ahead + b);
        }
        if (stamps) {
            int64_t* const out = stamps + j0;
            for (int64_t j = 0; j < len; ++j) {
                const uint8_t* p = rowAt(j) + in.stampAt;
                if (in.wideStamp) {
                    std::memcpy(&out[j], p, 8);
                } else {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    out[j] = v == 0xFFFFFFFFu ? kNoStamp : static_cast<int64_t>(v);
                }
            }
        }
        int64_t whole = 0;  // rows of this run read eight at a time
#if defined(__SSE2__)
        whole = len / 8 * 8;
        for (const Piece& piece : pieces) {
            if (piece.shifted)
                pieceRows(piece, j0, run, whole, std::true_type{});
            else
                pieceRows(piece, j0, run, whole, std::false_type{});
        }
        for (const Piece& piece : pieces)
            for (const int slot : piece.slot)
                for (int64_t j = whole; j < len && slot >= 0; ++j)
                    one(static_cast<size_t>(slot), rowAt(j), j0 + j);
#endif
        for (const size_t i : single)
            for (int64_t j = 0; j < len; ++j) one(i, rowAt(j), j0 + j);
        // Sixteen rows of a file word are sixteen stored words, one for each of its channels; a
        // last word's rows past the data are 0.
        for (int64_t j = 0; j < len; j += 16) {
            const int64_t rows16 = std::min<int64_t>(16, len - j);
            const int32_t word = static_cast<int32_t>((j0 + j) / 16);
            if (in.digitalBytes) {
                for (size_t i = 0; i < digital.size(); ++i) {
                    if (digital[i] >= d.DigitalCount()) continue;
                    const size_t at = in.digitalAt + static_cast<size_t>(digital[i]);
                    uint16_t v = 0;
                    for (int64_t b = 0; b < rows16; ++b)
                        if (rowAt(j + b)[at]) v = static_cast<uint16_t>(v | (0x8000u >> b));
                    s.Digital[i][word] = v;
                }
                continue;
            }
            for (const int g : words) {
                const size_t at = in.digitalAt + 2 * static_cast<size_t>(g);
#if defined(__SSE2__)
                // The rows last to first, split into the words' low and high bytes: a channel's
                // bit of each row, moved to the top of its byte, is its stored word in one mask
                // of the bytes' top bits.
                auto word16 = [&](int b) {
                    return b < rows16 ? static_cast<int16_t>(U16At(rowAt(j + b) + at)) : int16_t{0};
                };
                const __m128i late = _mm_set_epi16(word16(8), word16(9), word16(10), word16(11),
                                                   word16(12), word16(13), word16(14), word16(15));
                const __m128i early = _mm_set_epi16(word16(0), word16(1), word16(2), word16(3),
                                                    word16(4), word16(5), word16(6), word16(7));
                const __m128i low = _mm_set1_epi16(0xFF);
                const __m128i bytes[2] = {
                    _mm_packus_epi16(_mm_and_si128(late, low), _mm_and_si128(early, low)),
                    _mm_packus_epi16(_mm_srli_epi16(late, 8), _mm_srli_epi16(early, 8))};
                for (size_t i = 0; i < digital.size(); ++i) {
                    if (digital[i] / 16 != g || digital[i] >= d.DigitalCount()) continue;
                    const int bit = digital[i] % 16;
                    const __m128i up =
                        _mm_sll_epi16(bytes[bit / 8], _mm_cvtsi32_si128(7 - bit % 8));
                    s.Digital[i][word] = static_cast<uint16_t>(_mm_movemask_epi8(up));
                }
#else
                uint16_t t[16] = {};
                for (int64_t b = 0; b < rows16; ++b) t[b] = U16At(rowAt(j + b) + at);
                TransposeBits16(t);
                for (size_t i = 0; i < digital.size(); ++i)
                    if (digital[i] / 16 == g && digital[i] < d.DigitalCount())
                        s.Digital[i][word] = t[15 - digital[i] % 16];
#endif
            }
        }
    }
#if defined(__SSE2__)
    for (size_t i = 0; i < analog.size(); ++i) {
        if (_mm_movemask_epi8(outside[i]) != 0) copies[i].fits = false;
        int16_t lanes[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), gones[i]);
        for (const int16_t l : lanes) copies[i].missing -= l;
    }
#endif
}

// The counts of every eligible channel that TakeRows did not take (appended as wider values)
// into its buffer, a block of rows at a time; a channel whose shifted counts leave 16 bits is
// left to the requantization (copied stays false).
void CopyCounts(const Record& r, const std::vector<int>& analog, const Plan& p,
                std::vector<CountCopy>& copies, int16_t (*buffers)[kMaxSamples]) {
    const int64_t first = p.r0 + p.w0;
    constexpr int64_t kBlock = 1024;
    int32_t x[kBlock];
    for (size_t i = 0; i < analog.size(); ++i) {
        CountCopy& c = copies[i];
        if (!c.eligible || c.taken) continue;
        for (int64_t b0 = 0; b0 < p.n; b0 += kBlock) {
            const int64_t len = std::min(kBlock, p.n - b0);
            r.data.AnalogCounts(analog[i], first + b0, len, x);
            int16_t* const dst = buffers[i] + b0;
            for (int64_t j = 0; j < len; ++j) {
                const bool gone = x[j] == kMissingCount;
                const int32_t y = gone ? 0 : x[j] + c.shift;
                c.fits = c.fits && y >= INT16_MIN && y <= INT16_MAX;
                c.missing += gone;
                dst[j] = static_cast<int16_t>(y);
            }
        }
    }
    for (CountCopy& c : copies) c.copied = c.eligible && c.fits;
}

struct Mapped {
    double scale = 1.0;   // value per stored count on the file's side of the ratio
    float offset = 0.0f;  // a recorder unit's offset
    bool exact = false;
    double maxError = 0.0;
    int64_t missing = 0;
};

// The stored counts of analog channel k: dst gets p.n samples.
Mapped MapAnalog(const Record& r, int k, const CountCopy& c, const Plan& p, int16_t* dst) {
    const AnalogChannel& ch = r.cfg.analog[static_cast<size_t>(k)];
    const Data& d = r.data;
    Mapped m;
    const double a = std::isfinite(ch.a) ? ch.a : 0.0;
    const double b = std::isfinite(ch.b) ? ch.b : 0.0;
    const int64_t n = p.n;
    const double shift = c.shift;
    m.offset = c.offset;
    // Whole values of a file that is not all 16-bit counts (BINARY32, FLOAT32, ASCII reals)
    // that still fit once shifted are copied as they are. (16-bit counts went through
    // CopyCounts.)
    if (!d.Counts16() && !p.resample && c.shiftable) {
        const int64_t first = p.r0 + p.w0;
        bool fits = true;
        {
            std::unique_ptr<double[]> x(new double[static_cast<size_t>(n)]);
            std::unique_ptr<uint8_t[]> gone(new uint8_t[static_cast<size_t>(n)]);
            d.Analog(k, first, n, x.get(), gone.get());
            for (int64_t i = 0; i < n && fits; ++i) {
                const double v = x[i] + shift;
                fits = gone[i] || (v == std::trunc(v) && v >= INT16_MIN && v <= INT16_MAX);
            }
            if (fits) {
                for (int64_t i = 0; i < n; ++i) {
                    if (gone[i]) ++m.missing;
                    dst[i] = gone[i] ? int16_t{0} : static_cast<int16_t>(x[i] + shift);
                }
                m.scale = a;
                m.exact = true;
                return m;
            }
        }
    }
    // Requantized: the values a * x + b to 16 bits, symmetric about 0.
    std::vector<double> v;
    if (p.resample) {
        const int64_t count = p.r1 - p.r0;
        std::vector<double> x(static_cast<size_t>(count));
        std::vector<uint8_t> gone(static_cast<size_t>(count));
        d.Analog(k, p.r0, count, x.data(), gone.data());
        for (int64_t i = 0; i < count; ++i) {
            if (gone[static_cast<size_t>(i)]) ++m.missing;
            x[static_cast<size_t>(i)] =
                gone[static_cast<size_t>(i)] ? 0.0 : a * x[static_cast<size_t>(i)] + b;
        }
        std::vector<double> all = Resampled(x, p.rate, p.spc * p.lineHz,
                                            static_cast<size_t>(p.outRows));
        v.assign(all.begin() + p.w0, all.begin() + p.w0 + n);
    } else {
        v.resize(static_cast<size_t>(n));
        std::vector<uint8_t> gone(static_cast<size_t>(n));
        d.Analog(k, p.r0 + p.w0, n, v.data(), gone.data());
        for (int64_t i = 0; i < n; ++i) {
            if (gone[static_cast<size_t>(i)]) ++m.missing;
            v[static_cast<size_t>(i)] =
                gone[static_cast<size_t>(i)] ? 0.0 : a * v[static_cast<size_t>(i)] + b;
        }
    }
    double peak = 0.0;
    for (const double x : v) peak = std::max(peak, std::fabs(x));
    const double q = peak > 0.0 ? peak / 32767.0 : (a != 0.0 ? std::fabs(a) : 1.0);
    double err = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const double x = v[static_cast<size_t>(i)];
        const long c = std::clamp(std::lround(x / q), -32767L, 32767L);
        dst[i] = static_cast<int16_t>(c);
        err = std::max(err, std::fabs(static_cast<double>(c) * q - x));
    }
    m.scale = q;
    m.offset = 0.0f;
    m.maxError = err;
    return m;
}

// A text in the store's encoding, cut to the field; true when it reads back as the text.
bool StoreText(char* field, size_t size, const std::string& utf8) {
    const std::string cp932 = platform::Cp932Truncate(platform::Utf8ToCp932(utf8), size - 1);
    platform::FixedStrCopy(field, size, cp932);
    return platform::Cp932ToUtf8(cp932) == utf8;
}

// The recorder unit code of a unit name: the code the recorder's unit list gives the name, else
// a code of its own (144-255) added to that list, so that the viewer shows the name.
uint16_t RecorderUnitCode(const std::string& name, std::string& why) {
    for (int code = 144; code <= 255; ++code)
        if (platform::SameIgnoringCaseCp932(GetUnitNameByCode(static_cast<uint16_t>(code)), name))
            return static_cast<uint16_t>(code);
    for (int code = 144; code <= 255; ++code) {
        if (!GetUnitNameByCode(static_cast<uint16_t>(code)).empty()) continue;
        if (AddUnitName(static_cast<uint16_t>(code), name)) return static_cast<uint16_t>(code);
        break;
    }
    why = "the unit list has no room";
    return 144;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public
// ---------------------------------------------------------------------------------------------

const std::vector<std::string>& CodePages() {
    static const std::vector<std::string> pages = {"UTF-8",   "CP1252/Latin-1", "CP1251",
                                                   "CP866",   "GB18030",        "CP932"};
    return pages;
}

std::string GuessCodePage(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return "UTF-8";
    std::string best = "CP1252/Latin-1";
    double bestScore = -1e300;
    for (size_t i = 1; i < CodePages().size(); ++i) {
        const double score =
            Plausibility(DecodeText(bytes, CodePages()[i])) + CommonCharacters(bytes, CodePages()[i]);
        if (score > bestScore) {
            bestScore = score;
            best = CodePages()[i];
        }
    }
    return best;
}

std::string DecodeText(const std::string& bytes, const std::string& codePage) {
    if (codePage == "UTF-8") {
        if (IsValidUtf8(bytes)) return bytes;
        return platform::DecodeToUtf8(bytes, "UTF-8");
    }
    return platform::DecodeToUtf8(bytes, IconvName(codePage));
}

std::vector<ChannelRow> AnalogRows(const Record& r, const std::string& codePage) {
    std::vector<ChannelRow> rows;
    for (const AnalogChannel& ch : r.cfg.analog) {
        ChannelRow row;
        row.number = ch.number;
        row.name = DecodeText(ch.name, codePage);
        row.phase = DecodeText(ch.phase, codePage);
        row.circuit = DecodeText(ch.circuit, codePage);
        row.unit = DecodeText(ch.unit, codePage);
        row.range = NumberText(ch.min) + " .. " + NumberText(ch.max);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ChannelRow> DigitalRows(const Record& r, const std::string& codePage) {
    std::vector<ChannelRow> rows;
    for (size_t k = 0; k < r.cfg.digital.size(); ++k) {
        const DigitalChannel& ch = r.cfg.digital[k];
        ChannelRow row;
        row.number = ch.number;
        row.name = DecodeText(ch.name, codePage);
        row.phase = DecodeText(ch.phase, codePage);
        row.circuit = DecodeText(ch.circuit, codePage);
        row.changes = DigitalChanges(r.data, static_cast<int>(k));
        rows.push_back(std::move(row));
    }
    return rows;
}

Selection DefaultSelection(const Record& r) {
    Selection sel;
    sel.codePage = GuessCodePage(r.cfgBytes);
    const int digitalCount = static_cast<int>(r.cfg.digital.size());
    if (digitalCount <= kDigitalChannels) {
        for (int k = 0; k < digitalCount; ++k) sel.digital.push_back(k);
    } else {
        std::vector<int> changing, steady;
        for (int k = 0; k < digitalCount; ++k)
            (DigitalChanges(r.data, k) ? changing : steady).push_back(k);
        for (const int k : changing)
            if (sel.digital.size() < kDigitalChannels) sel.digital.push_back(k);
        for (const int k : steady)
            if (sel.digital.size() < kDigitalChannels) sel.digital.push_back(k);
        std::sort(sel.digital.begin(), sel.digital.end());
    }
    if (r.cfg.analog.size() <= kAnalogChannels) {
        for (size_t k = 0; k < r.cfg.analog.size(); ++k) sel.analog.push_back(static_cast<int>(k));
        return sel;
    }
    const std::vector<ChannelClass> classes = ClassesOf(r);
    const int analogCount = static_cast<int>(classes.size());
    std::vector<int> all(static_cast<size_t>(analogCount));
    for (int k = 0; k < analogCount; ++k) all[static_cast<size_t>(k)] = k;
    const std::vector<int> circuit = CircuitNumbers(classes, all);
    int circuits = 0;
    for (const int c : circuit) circuits = std::max(circuits, c + 1);
    std::vector<bool> taken(static_cast<size_t>(analogCount), false);
    std::vector<int> chosen;
    // Complete three-phase sets, circuit by circuit, the voltages before the currents.
    for (int c = 0; c < circuits; ++c) {
        for (const Quantity q : {kVoltage, kCurrent}) {
            std::vector<int> set;
            int phases = 0;
            for (int k = 0; k < analogCount; ++k) {
                const ChannelClass& cl = classes[static_cast<size_t>(k)];
                if (circuit[static_cast<size_t>(k)] != c || cl.quantity != q) continue;
                if (cl.phase >= kPhA && cl.phase <= kPhN) {
                    set.push_back(k);
                    if (cl.phase != kPhN) phases |= 1 << cl.phase;
                }
            }
            const bool complete = phases == ((1 << kPhA) | (1 << kPhB) | (1 << kPhC));
            if (!complete || chosen.size() + set.size() > kAnalogChannels) continue;
            for (const int k : set) {
                chosen.push_back(k);
                taken[static_cast<size_t>(k)] = true;
            }
        }
    }
    for (int k = 0; k < analogCount && chosen.size() < kAnalogChannels; ++k)
        if (!taken[static_cast<size_t>(k)]) chosen.push_back(k);
    std::sort(chosen.begin(), chosen.end());
    sel.analog = chosen;
    return sel;
}

bool NeedsSelection(const Record& r) {
    return r.cfg.analog.size() > kAnalogChannels || r.cfg.digital.size() > kDigitalChannels;
}

ImportInfo& CurrentImport() {
    static ImportInfo info;
    static const int registered = RegisterPerRecordClear([] { info = ImportInfo{}; });
    (void)registered;
    return info;
}

bool MapIntoStore(const Record& r, const Selection& selIn, std::string& error) {
    CurrentImport();  // its clear is registered before the load clears the previous record's
    const Config& cfg = r.cfg;
    std::vector<std::string> notes = r.notes;
    if (r.data.Rows() <= 0) {
        error = "the data file holds no samples";
        return false;
    }
    if (cfg.analog.empty() && cfg.digital.empty()) {
        error = "the record has no channels";
        return false;
    }
    // The selection: valid, distinct indices, at most what the store holds, in the given order.
    auto clean = [](const std::vector<int>& in, size_t count, size_t cap) {
        std::vector<int> out;
        std::vector<bool> seen(count, false);
        for (const int k : in) {
            if (k < 0 || static_cast<size_t>(k) >= count || seen[static_cast<size_t>(k)]) continue;
            if (out.size() >= cap) break;
            seen[static_cast<size_t>(k)] = true;
            out.push_back(k);
        }
        return out;
    };
    const std::vector<int> analog = clean(selIn.analog, cfg.analog.size(), kAnalogChannels);
    const std::vector<int> digital = clean(selIn.digital, cfg.digital.size(), kDigitalChannels);
    const std::string codePage =
        selIn.codePage.empty() ? GuessCodePage(r.cfgBytes) : selIn.codePage;

    // The plan, its notes right after the reader's. Rows held in place that the plan loads as
    // they are, whatever their stamps, are read first in one pass that takes the stamps too;
    // otherwise the plan reads the stamps, and then the one pass takes the rows it loads.
    Plan plan;
    std::vector<std::string> planNotes;
    Data::InPlaceRows inPlace;
    const bool rowsFirst = LoadsEveryRow(r) && r.data.RowsInPlace(0, r.data.Rows(), inPlace);
    auto makePlan = [&](const int64_t* stamps) {
        StampTimes times(r, stamps);
        if (!PlanRows(r, times, plan, error, planNotes) || !PlanRate(r, plan, error, planNotes))
            return false;
        PlanWindow(plan, planNotes);
        if (plan.n <= 0) {
            error = "no samples are left to load";
            return false;
        }
        return true;
    };
    if (rowsFirst) {
        plan.r1 = plan.outRows = plan.n = r.data.Rows();
    } else if (!makePlan(nullptr)) {
        return false;
    }

    // Left-out channels.
    auto leftOut = [&](const char* kind, size_t count, const std::vector<int>& kept, auto nameOf) {
        std::vector<bool> in(count, false);
        for (const int k : kept) in[static_cast<size_t>(k)] = true;
        std::string list;
        size_t n = 0;
        for (size_t k = 0; k < count; ++k) {
            if (in[k]) continue;
            ++n;
            list += Printf("%s%zu '", list.empty() ? "" : ", ", k + 1) + nameOf(k) + "'";
        }
        if (n > 0)
            notes.push_back(Printf("%zu %s channels left out: ", n, kind) + list);
    };
    leftOut("analog", cfg.analog.size(), analog,
            [&](size_t k) { return DecodeText(cfg.analog[k].name, codePage); });
    leftOut("digital", cfg.digital.size(), digital,
            [&](size_t k) { return DecodeText(cfg.digital[k].name, codePage); });

    // Everything that could refuse the record is behind; the store changes from here on.
    NoteRecordLengths();
    RecordStore& s = Store();
    const int32_t n = static_cast<int32_t>(plan.n);
    const int32_t words = (n + 15) / 16;
    // Each buffer is cleared past what this record writes into it; what it writes is written
    // whole.
    for (int c = 0; c < kStoredChannels; ++c) {
        const bool filled = c < kAnalogChannels ? static_cast<size_t>(c) < analog.size()
                                                : static_cast<size_t>(c - kAnalogChannels) < digital.size();
        ClearChannelBufferFrom(c, filled ? (c < kAnalogChannels ? n : words) : 0);
    }
    // The counts copied as they are, and what the pass over the rows takes.
    std::vector<CountCopy> copies(analog.size());
    for (size_t i = 0; i < analog.size(); ++i) {
        const AnalogChannel& src = cfg.analog[static_cast<size_t>(analog[i])];
        copies[i] = CountCopyOf(r, analog[i], !UnitOf(Trim(DecodeText(src.unit, codePage))).known,
                                plan);
    }
    const bool rowsTaken =
        !plan.resample && (rowsFirst || r.data.RowsInPlace(plan.r0 + plan.w0, n, inPlace));
    if (rowsFirst) {
        // Every row's stamp is written: the table is left as allocated.
        const std::unique_ptr<int64_t[]> stamps(new int64_t[static_cast<size_t>(n)]);
        TakeRows(r.data, inPlace, n, analog, copies, digital, s, stamps.get());
        // Nothing is refused past LoadsEveryRow: the plan is the one it foresaw, with the trigger.
        if (!makePlan(stamps.get())) return false;
    } else if (rowsTaken) {
        TakeRows(r.data, inPlace, n, analog, copies, digital, s, nullptr);
    }
    notes.insert(notes.begin() + static_cast<std::ptrdiff_t>(r.notes.size()), planNotes.begin(),
                 planNotes.end());

    OscFileHeader& h = s.Header;
    std::memset(&h, 0, sizeof h);
    h.Dist = kDist;
    h.Version = kVersion;
    bool changedText = false;
    const std::string station = DecodeText(cfg.station, codePage);
    const std::string device = DecodeText(cfg.device, codePage);
    if (!StoreText(h.SSName, sizeof h.SSName, station)) {
        notes.push_back("station name in full: " + station);
        changedText = true;
    }
    if (!StoreText(h.GroupName, sizeof h.GroupName, device)) {
        notes.push_back("device name in full: " + device);
        changedText = true;
    }
    // The start of the stored samples, to the second.
    if (cfg.start.valid) {
        const int64_t ns = StampNs(cfg.start) +
                           std::llround(1e9 * plan.r0Seconds +
                                        1e9 * static_cast<double>(plan.w0) / plan.storedRate);
        const int64_t secs = ns >= 0 ? ns / 1000000000LL : (ns - 999999999LL) / 1000000000LL;
        const Civil c = CivilFromSeconds(secs);
        const int year = static_cast<int>(std::clamp<int64_t>(c.year, 0, 9999));
        h.Date[0] = Bcd(year / 100);
        h.Date[1] = Bcd(year % 100);
        h.Date[2] = Bcd(c.month);
        h.Date[3] = Bcd(c.day);
        h.Date[4] = Bcd(c.hour);
        h.Date[5] = Bcd(c.minute);
        h.Date[6] = Bcd(c.second);
        if (ns % 1000000000LL != 0)
            notes.push_back("the start is kept to the second; the trigger sample is exact");
    } else {
        notes.push_back("the start time is missing");
    }
    h.DataSample = static_cast<int32_t>(plan.trigger);
    h.Length = n;
    h.Sample = plan.storedRate;
    h.Cyc = static_cast<int16_t>(plan.spc);
    h.ACch = static_cast<uint16_t>(analog.size());
    h.DCch = static_cast<uint16_t>(digital.size());
    const uint16_t crc = CalcHeaderCrc(h);

    for (int c = 0; c < kAllChannels; ++c) {
        OscChannelRecord& ch = s.Channels[c];
        std::memset(&ch, 0, sizeof ch);
        ch.type = 0x10;
        std::memcpy(ch.Date, h.Date, sizeof ch.Date);
        ch.DataSample = h.DataSample;
        ch.Width = 1.0;
        ch.Calib = 1.0;
        ch.RatioOsc = 1;
        ch.RatioRy = 1;
        ch.Sample = h.Sample;
        ch.Cyc = h.Cyc;
        ch.color = 11;
        ch.Crc = crc;
        ch.Dummy[0] = 1;
    }
    for (int c = 0; c < kAnalogChannels; ++c) s.Disp.SrcLine[c] = 0;

    // Analog channels (the counts of rows in place are copied already).
    std::vector<uint16_t> unitCodes(analog.size());
    for (size_t i = 0; i < analog.size(); ++i) {
        const std::string unitText =
            Trim(DecodeText(cfg.analog[static_cast<size_t>(analog[i])].unit, codePage));
        UnitCode unit = UnitOf(unitText);
        if (!unit.known) {
            std::string why;
            unit.code = RecorderUnitCode(platform::Utf8ToCp932(unitText), why);
            notes.push_back(Printf("analog %d '", cfg.analog[static_cast<size_t>(analog[i])].number) +
                            DecodeText(cfg.analog[static_cast<size_t>(analog[i])].name, codePage) +
                            "': unit '" + unitText + "' is kept as a recorder unit" +
                            (why.empty() ? "" : " (" + why + ")") + "; it enters no phase set");
        }
        unitCodes[i] = unit.code;
    }
    CopyCounts(r, analog, plan, copies, s.Analog);
    const std::vector<ChannelClass> classes = ClassesOf(r);
    const std::vector<int> circuit = CircuitNumbers(classes, analog);
    bool lineNote = false;
    for (size_t i = 0; i < analog.size(); ++i) {
        const int k = analog[i];
        const AnalogChannel& src = cfg.analog[static_cast<size_t>(k)];
        OscChannelRecord& ch = s.Channels[i];
        const std::string name = DecodeText(src.name, codePage);
        const std::string label = Printf("analog %d '", src.number) + name + "'";
        if (!StoreText(ch.Name, sizeof ch.Name, name)) {
            notes.push_back(label + ": the name is cut or changed in the store");
            changedText = true;
        }
        const std::string element = DecodeText(src.circuit, codePage);
        if (!StoreText(ch.Element, sizeof ch.Element, element)) {
            notes.push_back(label + ": circuit '" + element + "' is cut or changed in the store");
            changedText = true;
        }
        const std::string unitText = Trim(DecodeText(src.unit, codePage));
        ch.Unit = unitCodes[i];
        ChannelClass cl = classes[static_cast<size_t>(k)];
        ch.Elem = ElemOf(cl);
        const int circ = circuit[i];
        if (circ >= 0 && circ < kPhaseSets) {
            ch.Line = static_cast<uint16_t>(circ + 1);
        } else if (circ >= kPhaseSets && !lineNote) {
            notes.push_back("more than 10 circuits: channels of circuits past the tenth get no line");
            lineNote = true;
        }
        s.Disp.SrcLine[i] = ch.Line;
        static const uint8_t kColors[8] = {11, 10, 8, 0, 12, 11, 11, 11};
        ch.color = kColors[cl.phase];

        const CountCopy& cc = copies[i];
        Mapped m;
        if (cc.copied) {
            m.scale = cc.scale;
            m.offset = cc.offset;
            m.exact = true;
            m.missing = cc.missing;
        } else {
            m = MapAnalog(r, k, cc, plan, s.Analog[i]);
        }
        NoteChannelBufferWritten(static_cast<int>(i), n);
        // The ratio: primary / secondary as a whole number.
        double p = src.primary, q = src.secondary;
        if (!(p > 0.0) || !(q > 0.0) || !std::isfinite(p) || !std::isfinite(q)) {
            if (!(p == 1.0 && q == 1.0))
                notes.push_back(label + ": the ratio " + NumberText(p) + "/" + NumberText(q) +
                                " is no ratio: 1 is taken");
            p = q = 1.0;
        }
        const double ratio = p / q;
        const bool secondary = src.ps == 'S' || src.ps == 's';
        double primaryScale = m.scale * (secondary ? ratio : 1.0);
        float offset = secondary ? static_cast<float>(m.offset * ratio) : m.offset;
        long stored = std::clamp(std::lround(ratio), 1L, 65535L);
        if (static_cast<double>(stored) != ratio)
            notes.push_back(label + ": the ratio " + NumberText(p) + "/" + NumberText(q) +
                            " is no whole number: the primary values are as in the file, the "
                            "secondary values shown are the primary values / " +
                            std::to_string(stored));
        ch.RatioOsc = static_cast<uint16_t>(stored);
        ch.RatioRy = static_cast<uint16_t>(stored);
        ch.Conv = 1.0;
        ch.Calib = primaryScale / kCalcSqrt2;
        ch.Offset = offset;
        ch.Length = n;
        ch.Hosei = std::isfinite(src.skew) ? 360.0 * plan.lineHz * src.skew * 1e-6 : 0.0;
        if (ch.Hosei != 0.0)
            notes.push_back(label + ": the skew of " + NumberText(src.skew) +
                            " us is its phase correction, " + NumberText(ch.Hosei) + " degrees");
        if (m.missing > 0)
            notes.push_back(label + Printf(": %lld missing values are stored as 0",
                                           static_cast<long long>(m.missing)));
        if (!m.exact)
            notes.push_back(label + ": requantized to 16 bits, step " + NumberText(m.scale) +
                            " " + unitText + ", largest error " + NumberText(m.maxError) + " " +
                            unitText);
    }

    // Digital channels.
    std::vector<uint8_t> bits(static_cast<size_t>(n));
    for (size_t i = 0; i < digital.size(); ++i) {
        const int k = digital[i];
        const DigitalChannel& src = cfg.digital[static_cast<size_t>(k)];
        const int c = kAnalogChannels + static_cast<int>(i);
        OscChannelRecord& ch = s.Channels[c];
        const std::string name = DecodeText(src.name, codePage);
        if (!StoreText(ch.Name, sizeof ch.Name, name)) {
            notes.push_back(Printf("digital %d '", src.number) + name +
                            "': the name is cut or changed in the store");
            changedText = true;
        }
        StoreText(ch.Element, sizeof ch.Element, DecodeText(src.circuit, codePage));
        ch.Length = n;
        ch.Conv = 1.0;
        if (plan.resample) {
            const double step = plan.rate / (plan.spc * plan.lineHz);
            const int64_t count = plan.r1 - plan.r0;
            for (int32_t j = 0; j < n; ++j) {
                const int64_t row = std::min<int64_t>(
                    count - 1, std::llround(static_cast<double>(plan.w0 + j) * step));
                r.data.Digital(k, plan.r0 + row, 1, &bits[static_cast<size_t>(j)]);
            }
            PackBits(bits.data(), n, s.Digital[i]);
        }
        NoteChannelBufferWritten(c, words);
    }
    if (!plan.resample && !rowsTaken) {
        // Rows not held in place, block by block of rows over every channel: sixteen rows of a
        // file word are sixteen stored words, one for each of the word's channels.
        constexpr int32_t kBlock = 4096;
        std::vector<int> groups;  // the file words the selection takes channels from
        for (const int k : digital)
            if (std::find(groups.begin(), groups.end(), k / 16) == groups.end())
                groups.push_back(k / 16);
        std::vector<uint16_t> rowWords(kBlock);
        for (int32_t b0 = 0; b0 < n; b0 += kBlock) {
            const int32_t len = std::min(kBlock, n - b0);
            for (const int g : groups) {
                r.data.DigitalWords(g, plan.r0 + plan.w0 + b0, len, rowWords.data());
                // A last word's rows past the data are 0.
                std::fill(rowWords.begin() + len, rowWords.begin() + (len + 15) / 16 * 16, 0);
                for (int32_t j0 = 0; j0 < len; j0 += 16) {
                    uint16_t t[16];
                    std::memcpy(t, rowWords.data() + j0, sizeof t);
                    TransposeBits16(t);
                    for (size_t i = 0; i < digital.size(); ++i)
                        if (digital[i] / 16 == g)
                            s.Digital[i][(b0 + j0) / 16] = t[15 - digital[i] % 16];
                }
            }
        }
    }
    if (changedText) notes.push_back("names are stored in code page 932; their full texts are above");

    s.SamplingFrequency = plan.storedRate;
    s.SamplesPerCycle = plan.spc;
    FinishRecordFromText();

    ImportInfo& info = CurrentImport();
    info = ImportInfo{};
    info.fromComtrade = true;
    info.notes = std::move(notes);
    info.startStamp = cfg.start.text;
    info.triggerStamp = cfg.trigger.text;
    info.timeCode = cfg.timeCode;
    info.localCode = cfg.localCode;
    info.tmqCode = cfg.tmqCode;
    info.leapSecond = cfg.leapSecond;
    info.revision = cfg.revision;
    info.header = DecodeText(r.header, GuessCodePage(r.header));
    info.information = DecodeText(r.information, GuessCodePage(r.information));
    return true;
}

bool LoadComtrade(const std::string& path, MessageSink& sink, const SelectionChooser& choose) {
    Record r;
    std::string error;
    if (!ReadRecord(path, r, error)) {
        sink.Show(platform::Utf8ToCp932(error));
        return false;
    }
    Selection sel = DefaultSelection(r);
    if (NeedsSelection(r) && choose && !choose(r, sel)) return false;
    if (!MapIntoStore(r, sel, error)) {
        sink.Show(platform::Utf8ToCp932(path + ": " + error));
        return false;
    }
    CurrentImport().path = path;
    return true;
}

}  // namespace comtrade
