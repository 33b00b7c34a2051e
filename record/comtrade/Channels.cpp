// Channels and phase sets: units, phases and circuits read from the channels' fields, the rows
// of the selection dialog and the default selection.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string_view>
#include <utility>

#include "common/OscLayout.h"
#include "record/ComtradeImport.h"
#include "record/comtrade/Channels.h"
#include "record/comtrade/CodePages.h"

namespace comtrade {
namespace mapping {
namespace {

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
    if (t.size() >= 2 && (t[0] == 'V' || t[0] == 'U' || t[0] == 'I')) {
        if (const Phase p = DesignatorPhase(t.substr(1)); p != kNoPhase) return p;
        // A phase letter after an L as the line's (ILA, ULB).
        if (t.size() == 3 && t[1] == 'L' && (t[2] == 'A' || t[2] == 'B' || t[2] == 'C'))
            return DesignatorPhase(t.substr(2));
    }
    return kNoPhase;
}

bool IsLineToLine(Phase p) { return p == kPhAB || p == kPhBC || p == kPhCA; }

// Whether a name's token holds two phase marks after its quantity letter, as a line-to-line
// quantity's does in either order (Uab, Vbc, U12, U21, UL1L2, IL3L1, Urs).
bool TwoPhaseMarks(const std::string& token) {
    const std::string t = Upper(token);
    if (t.size() < 3 || !(t[0] == 'V' || t[0] == 'U' || t[0] == 'I')) return false;
    const std::string_view marks = std::string_view(t).substr(1);
    if (marks.size() == 2) {
        for (const std::string_view family : {"ABC", "RST", "123"}) {
            const size_t a = family.find(marks[0]), b = family.find(marks[1]);
            if (a != std::string_view::npos && b != std::string_view::npos && a != b) return true;
        }
        return false;
    }
    return marks.size() == 4 && marks[0] == 'L' && marks[2] == 'L' && marks[1] != marks[3] &&
           marks[1] >= '1' && marks[1] <= '3' && marks[3] >= '1' && marks[3] <= '3';
}

// A phase letter A, B or C that ends a token of a name (HCSA, BUS2B, "Phase A"): a mark only
// where three names alike but for it form a set.
Phase TrailingPhaseLetter(const std::string& token) {
    if (token.empty()) return kNoPhase;
    const char c = static_cast<char>(token.back() & ~0x20);
    return c == 'A' ? kPhA : c == 'B' ? kPhB : c == 'C' ? kPhC : kNoPhase;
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

// A UTF-8 text with the two-byte letters of the table (code point, Latin letter) as those
// Latin letters.
std::string WithLatinTwins(const std::string& utf8,
                           std::initializer_list<std::pair<char32_t, char>> twins) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char latin = 0;
        if (c >= 0xC2 && c <= 0xDF && i + 1 < utf8.size()) {
            const char32_t cp =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            for (const auto& [from, to] : twins)
                if (cp == from) latin = to;
        }
        if (latin) {
            out += latin;
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// The Cyrillic letters that other makers' names write for Latin ones, as those: А В С (either
// case) for the phases A B C, І for the current's I.
std::string LatinTwins(const std::string& utf8) {
    return WithLatinTwins(utf8, {{0x410, 'A'},
                                 {0x430, 'A'},
                                 {0x412, 'B'},
                                 {0x432, 'B'},
                                 {0x421, 'C'},
                                 {0x441, 'C'},
                                 {0x406, 'I'},
                                 {0x456, 'I'}});
}

// A unit text with its Cyrillic letters as their Latin twins (В volt, А ampere, К kilo, М milli,
// µ and the Greek mu micro), in lower case.
std::string UnitLetters(const std::string& text) {
    return Lower(WithLatinTwins(text, {{0x412, 'v'},
                                       {0x432, 'v'},
                                       {0x410, 'a'},
                                       {0x430, 'a'},
                                       {0x41A, 'k'},
                                       {0x43A, 'k'},
                                       {0x41C, 'm'},
                                       {0x43C, 'm'},
                                       {0xB5, 'u'},
                                       {0x3BC, 'u'}}));
}

// The quantity a name's phase token names by its letter (I, U or V, also after a 3 as in 3I0),
// or for a bare L1 L2 L3 the token before it (UAC_L1); none when neither starts so.
Quantity NameQuantity(const std::vector<std::string>& tokens, int phaseToken) {
    auto of = [](const std::string& token) {
        size_t i = token.size() > 1 && token[0] == '3' ? 1 : 0;
        const char c = i < token.size() ? static_cast<char>(token[i] & ~0x20) : 0;
        return c == 'I' ? kCurrent : (c == 'U' || c == 'V') ? kVoltage : kNoQuantity;
    };
    if (phaseToken < 0) return kNoQuantity;
    const Quantity q = of(tokens[static_cast<size_t>(phaseToken)]);
    return q != kNoQuantity || phaseToken == 0 ? q
                                               : of(tokens[static_cast<size_t>(phaseToken - 1)]);
}

}  // namespace

UnitCode UnitOf(const std::string& utf8) {
    const std::string text = Trim(utf8);
    std::string t = text;
    if (t.size() >= 2 &&
        ((t.front() == '[' && t.back() == ']') || (t.front() == '(' && t.back() == ')')))
        t = Trim(t.substr(1, t.size() - 2));
    const std::string s = UnitLetters(t);
    static const std::pair<const char*, double> kPrefixes[] = {
        {"", 1.0},       {"k", 1e3},  {"kilo", 1e3},  {"m", 1e-3},
        {"milli", 1e-3}, {"u", 1e-6}, {"micro", 1e-6}};
    static const std::pair<const char*, Quantity> kBases[] = {
        {"v", kVoltage},   {"volt", kVoltage}, {"volts", kVoltage},  {"a", kCurrent},
        {"amp", kCurrent}, {"amps", kCurrent}, {"ampere", kCurrent}, {"amperes", kCurrent}};
    UnitCode u;
    for (const auto& [prefix, factor] : kPrefixes) {
        const size_t n = std::strlen(prefix);
        if (s.compare(0, n, prefix) != 0) continue;
        for (const auto& [base, quantity] : kBases) {
            if (s.compare(n, std::string::npos, base) != 0) continue;
            u.known = true;
            u.quantity = quantity;
            u.factor = factor;
        }
        if (u.known) break;
    }
    if (!u.known) return u;
    // The store's codes: V and kV, A, kA and mA; other prefixes scale into V or A.
    if (u.quantity == kVoltage) {
        u.code = u.factor == 1e3 ? 128 : 0;
        u.readAs = u.factor == 1e3 ? "kV" : "V";
    } else {
        u.code = u.factor == 1e3 ? 129 : u.factor == 1e-3 ? 65 : 1;
        u.readAs = u.factor == 1e3 ? "kA" : u.factor == 1e-3 ? "mA" : "A";
    }
    if (u.code != 0 && u.code != 1) u.factor = 1.0;  // the code carries it
    u.exact = text == u.readAs;
    return u;
}

uint16_t ElemOf(const ChannelClass& c) {
    static const uint16_t kV[8] = {0, 1, 2, 3, 13, 7, 8, 9};
    static const uint16_t kI[8] = {0, 4, 5, 6, 14, 10, 11, 12};
    if (c.quantity == kVoltage) return kV[c.phase];
    if (c.quantity == kCurrent) return kI[c.phase];
    return 0;
}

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

UnitCode UnitOnSide(const std::string& utf8, char ps) {
    const std::string text = Trim(utf8);
    const size_t slash = text.find('/');
    if (slash == std::string::npos || text.find('/', slash + 1) != std::string::npos)
        return UnitOf(text);
    const UnitCode secondary = UnitOf(text.substr(0, slash));
    const UnitCode primary = UnitOf(text.substr(slash + 1));
    if (!secondary.known || !primary.known || secondary.quantity != primary.quantity)
        return UnitOf(text);
    const bool onSecondary = ps == 'S' || ps == 's';
    UnitCode u = onSecondary ? secondary : primary;
    u.exact = false;
    u.compound = true;
    u.secondarySide = onSecondary;
    return u;
}

namespace {

// A ccbm field that says what a channel is rather than which circuit it belongs to: a phase
// ("a", "L1", "Va"), or a quantity's letter ("c", "v", "I", "U", as EMTP-type programs write).
bool NamesNoCircuit(const std::string& circuitUtf8) {
    const std::string t = Lower(Trim(circuitUtf8));
    return TokenPhase(LatinTwins(t), true) != kNoPhase || t == "c" || t == "v" || t == "i" ||
           t == "u";
}

// The mark of a phase in a name's token: its designator's letters at the token's end ("a" of
// Va, "L1" of IL1, "1" of U1), and the family of designators it is one of.
struct Mark {
    size_t length = 0;
    char family = 0;  // 'a' A B C, 'r' R S T, '1' 1 2 3, 'l' L1 L2 L3, 'n' the residual
};

Mark MarkOf(const std::string& token, Phase p) {
    const std::string t = Upper(token);
    Mark m;
    if (p == kPhN) {
        m.family = 'n';
        return m;
    }
    const size_t n = t.size();
    if (n >= 2 && t[n - 2] == 'L' && t[n - 1] >= '1' && t[n - 1] <= '3') {
        m.length = 2;
        m.family = 'l';
        return m;
    }
    m.length = 1;
    const char c = n > 0 ? t[n - 1] : 0;
    m.family = (c == 'R' || c == 'S' || c == 'T') ? 'r' : (c >= '1' && c <= '3') ? '1' : 'a';
    return m;
}

}  // namespace

std::vector<ChannelClass> ClassesOf(const Record& r, const std::string& codePage) {
    // What each channel's ph field and name say of its phase.
    struct Read {
        Phase field = kNoPhase;
        std::string fieldText;
        Phase name = kNoPhase;  // the phase its name's mark names
        std::string pattern;    // the name with the mark taken out, and the mark's family
        bool inSet = false;     // of a complete A/B/C triple of one pattern, quantity and unit
    };
    const size_t count = r.cfg.analog.size();
    std::vector<ChannelClass> out(count);
    std::vector<Read> read(count);
    for (size_t k = 0; k < count; ++k) {
        const AnalogChannel& ch = r.cfg.analog[k];
        ChannelClass& c = out[k];
        Read& rd = read[k];
        const std::string unitText = Trim(DecodeText(ch.unit, codePage));
        c.unit = UnitOnSide(unitText, ch.ps);
        rd.fieldText = Upper(Trim(LatinTwins(DecodeText(ch.phase, codePage))));
        rd.field = TokenPhase(rd.fieldText, true);
        const std::string circuit = Trim(DecodeText(ch.circuit, codePage));
        std::vector<std::string> tokens = Tokens(LatinTwins(DecodeText(ch.name, codePage)));
        // The name's mark: the last token that names a phase after a quantity's letter (or a
        // pair of them: a line-to-line quantity), else the last that ends in a phase letter,
        // with every other token ending in the same letter (HCSA-LINA).
        int nameToken = -1;
        std::vector<bool> marked(tokens.size(), false);
        for (int i = static_cast<int>(tokens.size()) - 1; i >= 0 && nameToken < 0; --i) {
            const std::string& t = tokens[static_cast<size_t>(i)];
            const Phase p = TokenPhase(t, false);
            if (TwoPhaseMarks(t) || IsLineToLine(p)) {
                c.lineToLine = true;
                nameToken = i;
            } else if (p != kNoPhase) {
                rd.name = p;
                nameToken = i;
            }
        }
        if (nameToken >= 0) {
            marked[static_cast<size_t>(nameToken)] = true;
        } else {
            for (int i = static_cast<int>(tokens.size()) - 1; i >= 0 && rd.name == kNoPhase; --i)
                rd.name = TrailingPhaseLetter(tokens[static_cast<size_t>(i)]);
            for (size_t i = 0; i < tokens.size() && rd.name != kNoPhase; ++i)
                marked[i] = TrailingPhaseLetter(tokens[i]) == rd.name;
        }
        // An empty unit: a voltage or current when the name says so.
        if (unitText.empty()) {
            const Quantity q = NameQuantity(tokens, nameToken);
            if (q != kNoQuantity) {
                c.unit.known = true;
                c.unit.quantity = q;
                c.unit.code = q == kVoltage ? 0 : 1;
                c.unit.readAs = q == kVoltage ? "V" : "A";
                c.unitFromName = true;
            }
        }
        c.quantity = c.unit.quantity;
        // The circuit: the ccbm field unless it says what the channel is, else what the name
        // holds besides its mark (a record of no named circuits is one circuit).
        const bool circuitNamed = !circuit.empty() && !NamesNoCircuit(circuit);
        if (circuitNamed) c.circuit = Lower(circuit);
        for (size_t i = 0; i < tokens.size(); ++i) {
            std::string t = Lower(tokens[i]);
            if (marked[i] && rd.name != kNoPhase) {
                const Mark m = MarkOf(tokens[i], rd.name);
                rd.pattern += t.substr(0, t.size() - m.length) + '#' + m.family + ' ';
                continue;
            }
            rd.pattern += t + ' ';
            // A name without a mark is no circuit of its own.
            if (marked[i] || circuitNamed || (nameToken < 0 && rd.name == kNoPhase)) continue;
            if (!c.circuit.empty()) c.circuit += ' ';
            c.circuit += t;
        }
    }
    // Names give phases only where three of them, alike but for their marks, name A, B and C of
    // one quantity in one unit within one circuit; the residual of a circuit's triple joins it.
    const auto setKey = [&](size_t k) {
        const ChannelClass& c = out[k];
        return c.circuit + '\n' + read[k].pattern + '\n' + std::to_string(c.quantity) + ' ' +
               c.unit.readAs + ' ' + NumberText(c.unit.factor);
    };
    const auto triple = [](Phase p) { return p == kPhA || p == kPhB || p == kPhC; };
    std::map<std::string, unsigned> phasesOf;
    for (size_t k = 0; k < count; ++k)
        if (out[k].quantity != kNoQuantity && triple(read[k].name))
            phasesOf[setKey(k)] |= 1u << read[k].name;
    std::map<std::string, bool> setIn;  // circuit and quantity: a complete triple
    constexpr unsigned kAbc = (1u << kPhA) | (1u << kPhB) | (1u << kPhC);
    for (size_t k = 0; k < count; ++k) {
        if (out[k].quantity == kNoQuantity || !triple(read[k].name)) continue;
        read[k].inSet = phasesOf[setKey(k)] == kAbc;
        if (read[k].inSet) setIn[out[k].circuit + '\n' + std::to_string(out[k].quantity)] = true;
    }
    for (size_t k = 0; k < count; ++k)
        if (out[k].quantity != kNoQuantity && read[k].name == kPhN)
            read[k].inSet = setIn[out[k].circuit + '\n' + std::to_string(out[k].quantity)];
    // The ph field of a line-to-line quantity counts only where it names a pair.
    for (size_t k = 0; k < count; ++k)
        if (out[k].lineToLine && !IsLineToLine(read[k].field)) read[k].field = kNoPhase;
    // The ph field wins where it tells the channels of a circuit apart, or where the channel is
    // of no three-phase set by its name (some recorders write "1" or "A" on every channel of
    // a circuit, whose names then tell; a simulator writes "A" on single-phase circuits).
    std::map<std::string, std::pair<int, std::string>> said;  // circuit: channels with ph, ph
    std::map<std::string, bool> differs;
    for (size_t k = 0; k < count; ++k) {
        if (out[k].quantity == kNoQuantity || read[k].field == kNoPhase) continue;
        auto& [n, text] = said[out[k].circuit];
        if (n++ == 0)
            text = read[k].fieldText;
        else if (text != read[k].fieldText)
            differs[out[k].circuit] = true;
    }
    for (size_t k = 0; k < count; ++k) {
        ChannelClass& c = out[k];
        const Read& rd = read[k];
        if (c.quantity == kNoQuantity) continue;  // only V and A channels form sets
        if (rd.field != kNoPhase && (differs[c.circuit] || !rd.inSet)) {
            c.phase = rd.field;
        } else if (rd.inSet) {
            c.phase = rd.name;
            c.phaseFromName = true;
        }
    }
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

}  // namespace mapping

using namespace mapping;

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

Selection DefaultSelection(const Record& r, const std::string& codePage) {
    Selection sel;
    sel.codePage = codePage.empty() ? GuessCodePage(r.cfgBytes) : codePage;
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
    const std::vector<ChannelClass> classes = ClassesOf(r, sel.codePage);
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

}  // namespace comtrade
