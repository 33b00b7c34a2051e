// Channels and phase sets: units, phases and circuits read from the channels' fields, the rows
// of the selection dialog and the default selection.
#include <algorithm>
#include <utility>

#include "common/OscLayout.h"
#include "common/Units.h"
#include "platform/Encoding.h"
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

}  // namespace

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

}  // namespace comtrade
