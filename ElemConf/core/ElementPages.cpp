/*
 * Turns channel records into the texts of the AC and DC element lists and their editors, and turns
 * editor texts back into records. The lists build one row per channel with AcListRow or DcListRow,
 * naming phases by the scheme that ReadPhaseScheme reads from the registry, and size their columns
 * with ColumnWidth or ListWidthForNeeds. An editor is filled by AcEditorValues or DcEditorValues
 * and its combos by the colour and unit entry builders. On OK the matching Check function must
 * return empty before the Apply function writes the values into the record. ResetLineNumbers
 * renumbers the line field of a whole channel array in one pass.
 */
#include "ElemConf/core/ElementPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "common/Units.h"
#include "ElemConf/core/RelayCatalog.h"
#include "platform/FixedStr.h"
#include "platform/Registry.h"

namespace elemconf {

namespace {

// One row per naming scheme 0..2, the range PhaseName clamps to, indexed by phase code. Code 0 is
// "--" in every row, and codes 13, 14, 18 to 21 and 25 read the same in all three rows.
const char* const kPhaseNames[3][kPhaseCodes] = {
    {"--", "Va",  "Vb",  "Vc",  "Ia",  "Ib",  "Ic",  "Vab", "Vbc", "Vca", "Iab", "Ibc", "Ica",
     "Vo", "Io1", "Ial", "Ibl", "Icl", "Vnr", "Inr", "Io2", "Io3", "Val", "Vbl", "Vcl", "Eex"},
    {"--", "Vr",  "Vs",  "Vt",  "Ir",  "Is",  "It",  "Vrs", "Vst", "Vtr", "Irs", "Ist", "Itr",
     "Vo", "Io1", "Irl", "Isl", "Itl", "Vnr", "Inr", "Io2", "Io3", "Vrl", "Vsl", "Vtl", "Eex"},
    {"--", "Vb",  "Vw",  "Vr",  "Ib",  "Iw",  "Ir",  "Vbw", "Vwr", "Vrb", "Ibw", "Iwr", "Irb",
     "Vo", "Io1", "Ibl", "Iwl", "Irl", "Vnr", "Inr", "Io2", "Io3", "Vbl", "Vwl", "Vrl", "Eex"},
};

// Colour names of the lists for codes 0..15 (1..7 are not channel colours).
const char* const kListColours[16] = {"Black", "--",   "--",     "--",   "--",  "--",
                                      "--",    "--",   "Gray",   "Blue", "Red", "Purple",
                                      "Green", "Cyan", "Yellow", "Gray"};

// The codes the AC editor offers, position for position with kAcEditColours. Each names the same
// colour as kListColours does at that code; for example, position 1 is code 10, "Red".
constexpr uint8_t kAcColourCodes[8] = {0, 10, 12, 14, 9, 11, 13, 8};
// The codes the DC editor offers, paired with kDcEditColours in the same way: Black 0, Red 10,
// Cyan 13, Yellow 14.
constexpr uint8_t kDcColourCodes[4] = {0, 10, 13, 14};

// Formats into a 128-byte buffer, so snprintf cuts off any output beyond 127 bytes instead of
// writing past the buffer.
std::string Format(const char* fmt, auto... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

// The weights sum to 101 against kAcWeightDivisor 102, so the truncated column widths together
// always stay below the list width.
const ColumnSpec kAcColumns[11] = {
    {" Ch. ", 4, 1},        {"Line name", 28, 0}, {"Element name", 12, 0}, {"Phase", 6, 1},
    {"Ratio(PT/CT)", 9, 2}, {"Unit", 8, 1},       {"Line", 4, 1},          {"Color", 6, 1},
    {"Polarity", 8, 1},     {"Ratio(OSC)", 8, 1}, {"Ratio(Ry)", 8, 1},
};
// The weights sum to 50 against kDcWeightDivisor 71, which leaves roughly 30% of the DC list's
// width unassigned.
const ColumnSpec kDcColumns[4] = {
    {" Ch. ", 4, 1}, {"Line name", 28, 0}, {"Element", 12, 0}, {"Color", 6, 1}};

const char* const kAcEditColours[8] = {"Black", "Red",    "Green", "Yellow",
                                       "Blue",  "Purple", "Cyan",  "Gray"};
const char* const kDcEditColours[4] = {"Black", "Red", "Cyan", "Yellow"};

// Only the first byte counts: "1" and "1x" both give scheme 1, while "3", "-1" and empty text give
// 0.
int ParsePhaseScheme(std::string_view value) {
    if (value.empty()) return 0;
    const int v = static_cast<unsigned char>(value[0]) - '0';
    return v >= 0 && v <= 2 ? v : 0;
}

// When the registry query reports failure, the scheme is 0; otherwise the text goes through
// ParsePhaseScheme.
int ReadPhaseScheme() {
    std::string text;
    if (!platform::RegQueryStringBounded(kFlagKey, "Flag_SouName", 10, text)) return 0;
    return ParsePhaseScheme(text);
}

// A scheme out of range falls back to scheme 0 rather than failing, so a bad registry value still
// yields names.
const char* PhaseName(int scheme, int code) {
    if (scheme < 0 || scheme > 2) scheme = 0;
    if (code < 0 || code >= kPhaseCodes) return "--";
    return kPhaseNames[scheme][code];
}

// Codes 144..255 are looked up through GetUnitNameByCode on every call. Any other code without a
// case, such as 2 or 130, gives "--/mm".
std::string AcListUnitText(uint16_t unit) {
    switch (unit) {
        case 0: return " V/mm";
        case 1: return " A/mm";
        case 113: return "mA/mm";
        case 128: return "kV/mm";
        case 129: return "kA/mm";
        default: break;
    }
    if (unit >= 144 && unit <= 255) return GetUnitNameByCode(unit);
    return "--/mm";
}

const char* AcListColourName(int code) {
    return code >= 0 && code < 16 ? kListColours[code] : "--";
}

// Gives the same names as the AC list except for code 15, which the AC list shows as "Gray" and
// the DC list as "--".
const char* DcListColourName(int code) {
    if (code == 15) return "--";
    return AcListColourName(code);
}

// The product is taken in 64 bits before dividing, so a wide list cannot overflow. For example,
// 1000 x 28 / 102 = 274.5 truncates to 274. A divisor of 0 or below gives width 0.
int ColumnWidth(int listWidth, int weight, int divisor) {
    return divisor > 0 ? static_cast<int>(static_cast<long long>(listWidth) * weight / divisor) : 0;
}

// Inverts ColumnWidth. For each column it takes the ceiling of need x divisor / weight and keeps
// the largest, never below minimum. Columns with no weight or no need are skipped, and the result
// is capped at 2^20.
int ListWidthForNeeds(const int* need, const ColumnSpec* columns, int count, int divisor,
                      int minimum) {
    long long width = minimum;
    for (int i = 0; i < count; ++i) {
        if (columns[i].weight <= 0 || need[i] <= 0) continue;
        // The smallest width whose truncated share reaches the need.
        const long long w =
            (static_cast<long long>(need[i]) * divisor + columns[i].weight - 1) / columns[i].weight;
        // Example: a need of 40 at weight 6 over 102 gives (4080 + 5) / 6 = 680. ColumnWidth(680,
        // 6, 102) is exactly 40, while a width of 679 would give 39.
        width = std::max(width, w);
    }
    return static_cast<int>(std::min<long long>(width, 1 << 20));
}

std::vector<std::string> AcListRow(int channel, const OscChannelRecord& rec, int scheme) {
    std::vector<std::string> cells;
    // The channel is shown 1-based; index 0 becomes "  1 ".
    cells.push_back(Format(" %2d ", channel + 1));
    cells.push_back(platform::FixedStr(rec.Name));
    cells.push_back(platform::FixedStr(rec.Element));
    cells.push_back(rec.Elem >= 1 && rec.Elem <= 25 ? PhaseName(scheme, rec.Elem) : "--");
    cells.push_back(Format("%4.2f", LoadF64(&rec.Calib)));
    cells.push_back(AcListUnitText(rec.Unit));
    cells.push_back(rec.Line == 0 ? std::string("--") : Format("%2d", static_cast<int>(rec.Line)));
    cells.push_back(AcListColourName(rec.color));
    cells.push_back(rec.Pole == 1 ? "Negative" : "Positive");
    cells.push_back(Format("%d", static_cast<int>(rec.RatioOsc)));
    cells.push_back(Format("%d", static_cast<int>(rec.RatioRy)));
    return cells;
}

std::vector<std::string> DcListRow(int channel, const OscChannelRecord& rec) {
    return {Format(" %2d ", channel + 1), platform::FixedStr(rec.Name),
            platform::FixedStr(rec.Element), DcListColourName(rec.color)};
}

namespace {
// Builds a combo list from parallel code and name spans. Both spans are indexed with the same i,
// so they must be the same length. The record's colour is appended under recordName only when no
// offered code matches it. For example, AcColourEntries(15) gives the eight fixed entries followed
// by {15, "Gray"}, while DcColourEntries(15) ends with {15, "--"}.
std::vector<CodeEntry> ColourEntries(std::span<const uint8_t> codes,
                                     std::span<const char* const> names, uint8_t recordColour,
                                     const char* recordName) {
    std::vector<CodeEntry> entries;
    bool found = false;
    for (size_t i = 0; i < codes.size(); ++i) {
        entries.push_back({codes[i], names[i]});
        found = found || codes[i] == recordColour;
    }
    if (!found) entries.push_back({recordColour, recordName});
    return entries;
}
}  // namespace

std::vector<CodeEntry> AcColourEntries(uint8_t recordColour) {
    return ColourEntries(kAcColourCodes, kAcEditColours, recordColour,
                         AcListColourName(recordColour));
}

std::vector<CodeEntry> DcColourEntries(uint8_t recordColour) {
    return ColourEntries(kDcColourCodes, kDcEditColours, recordColour,
                         DcListColourName(recordColour));
}

// A linear search that returns the first match. The fallback 0 selects the first entry, which is
// Black in the colour combos and " A/mm" in the unit combo.
int CodeEntryIndex(const std::vector<CodeEntry>& entries, uint16_t code) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].code == code) return static_cast<int>(i);
    return 0;
}

// The five fixed units come first in this order, followed by the named recorder units in code
// order. The names are fetched anew on every call.
std::vector<UnitEntry> AcUnitEntries(uint16_t recordUnit) {
    std::vector<UnitEntry> entries = {
        {1, " A/mm"}, {128, "kV/mm"}, {0, " V/mm"}, {129, "kA/mm"}, {113, "mA/mm"}};
    for (int code = 144; code <= 255; ++code) {
        std::string name = GetUnitNameByCode(static_cast<uint16_t>(code));
        if (!name.empty()) entries.push_back({static_cast<uint16_t>(code), std::move(name)});
    }
    // The record's unit is checked only after every named code is in the list, so a named recorder
    // unit is never added a second time at the end.
    bool found = false;
    for (const UnitEntry& e : entries) found = found || e.code == recordUnit;
    if (!found) entries.push_back({recordUnit, "--/mm"});
    return entries;
}

int UnitEntryIndex(const std::vector<UnitEntry>& entries, uint16_t code) {
    return CodeEntryIndex(entries, code);
}

// The combo's index is the stored code itself. This holds for the phase combo (index = phase code)
// and the line combo (index = line number). An index of -1 keeps the old value, so ComboValue(-1,
// 7) is 7.
uint16_t ComboValue(int index, uint16_t old) {
    return index >= 0 ? static_cast<uint16_t>(index) : old;
}

// Refuses empty text and text that does not start with a digit, so signs, leading spaces and a
// leading '.' all fail. Only the first 15 bytes are ever read.
std::optional<double> ParseRatioPtCt(std::string_view field) {
    const std::string text(field.substr(0, 15));
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    // strtod stops at the first byte it cannot use, so "12abc" is accepted as 12. The range check
    // below also refuses an infinite result such as the one from "1e999".
    const double v = std::max(0.0, std::strtod(text.c_str(), nullptr));
    if (!(v <= 100000.0)) return std::nullopt;
    // The plain decimal form is cut on its digits; only an exponent form goes through the
    // binary value (with a margin far below a hundredth).
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // end marks the plain decimal cut: the integer digits, then '.' and at most two fraction
    // digits.
    size_t end = i;
    if (i < text.size() && text[i] == '.') {
        end = i + 1;
        while (end < text.size() && end < i + 3 && text[end] >= '0' && text[end] <= '9') ++end;
    }
    // rest skips every fraction digit to find where an exponent would begin.
    size_t rest = i;
    if (rest < text.size() && text[rest] == '.') {
        ++rest;
        while (rest < text.size() && text[rest] >= '0' && text[rest] <= '9') ++rest;
    }
    // An exponent counts only when 'e' or 'E' is followed by a digit, or by a sign and then a
    // digit. Text such as "1e" or "1e+" stays plain and parses as 1.
    const bool exponent =
        rest + 1 < text.size() && (text[rest] == 'e' || text[rest] == 'E') &&
        ((text[rest + 1] >= '0' && text[rest + 1] <= '9') ||
         ((text[rest + 1] == '+' || text[rest + 1] == '-') && rest + 2 < text.size() &&
          text[rest + 2] >= '0' && text[rest + 2] <= '9'));
    // Example: "0.29e0" gives 0.29 x 100 = 28.999999999999996. The 1e-6 lifts this to just above
    // 29 before truncation, so the result stays 0.29.
    if (exponent) return std::trunc(v * 100.0 + 1e-6) / 100.0;
    // Example: "12.345" is cut to "12.34", and "7." parses as 7. The digits themselves are parsed,
    // so binary rounding cannot drop the last hundredth.
    return std::strtod(text.substr(0, end).c_str(), nullptr);
}

// Skips leading spaces and tabs, takes an optional sign and the digits that follow, and ignores
// any text after them; " 250 kV" gives 250.
std::optional<uint16_t> ParseRatioWord(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long long n = 0;
    bool any = false;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        // n stops growing once it reaches 1000000, so a long run of digits cannot overflow and
        // still lands above 65535, where it is refused.
        if (n < 1000000) n = n * 10 + (field[i] - '0');
        ++i;
        any = true;
    }
    // Refused: no digits, any minus sign (even "-0"), zero, and anything above 65535. "+5" is
    // accepted.
    if (!any || negative || n < 1 || n > 65535) return std::nullopt;
    return static_cast<uint16_t>(n);
}

// A phase code of 26 or more, or a line above kMaxLineNumber, becomes index -1, meaning no combo
// selection. ApplyAcEdit turns -1 back into the old value through ComboValue.
AcEditValues AcEditorValues(int channel, const OscChannelRecord& rec) {
    AcEditValues v;
    v.channel = channel;
    v.name = platform::FixedStr(rec.Name);
    v.element = platform::FixedStr(rec.Element);
    v.elemIndex = rec.Elem < kPhaseCodes ? rec.Elem : -1;
    v.lineIndex = rec.Line <= kMaxLineNumber ? rec.Line : -1;
    v.negative = rec.Pole != 0;
    // The field text uses the same %4.2f form as the list; 3 becomes "3.00", which ParseRatioPtCt
    // reads back as 3.
    v.ratioPtCt = Format("%4.2f", LoadF64(&rec.Calib));
    v.ratioOsc = Format("%d", static_cast<int>(rec.RatioOsc));
    v.ratioRy = Format("%d", static_cast<int>(rec.RatioRy));
    v.colour = rec.color;
    v.unit = rec.Unit;
    return v;
}

namespace {
const char kNameTooLong[] = "Line name can be entered by\n32 digit \n or few";
const char kElementTooLong[] = "Element name can be entered by\n12 digit \n or few";
}  // namespace

// Name and element lengths are counted in bytes, so a CP932 double-byte character counts twice.
std::string CheckAcEdit(const AcEditValues& v) {
    if (v.name.size() > kNameMax) return kNameTooLong;
    if (v.element.size() > kElementMax) return kElementTooLong;
    if (!ParseRatioPtCt(v.ratioPtCt)) return "Enter a number between 0 and 100000 at Ratio(PT/CT)";
    if (!ParseRatioWord(v.ratioOsc)) return "Enter a number between 1 and 65535 at Ratio(OSC)";
    if (!ParseRatioWord(v.ratioRy)) return "Enter a number between 1 and 65535 at Ratio(Ry)";
    return {};
}

// Expects values that passed CheckAcEdit. A ratio text that does not parse leaves that record
// field unchanged, and a -1 combo index keeps the record's phase or line.
void ApplyAcEdit(const AcEditValues& v, OscChannelRecord& rec) {
    rec.Pole = v.negative ? 1 : 0;
    platform::FixedStrCopy(rec.Name, v.name);
    platform::FixedStrCopy(rec.Element, v.element);
    rec.Unit = v.unit;
    rec.Elem = ComboValue(v.elemIndex, rec.Elem);
    rec.Line = ComboValue(v.lineIndex, rec.Line);
    if (auto osc = ParseRatioWord(v.ratioOsc)) rec.RatioOsc = *osc;
    if (auto ry = ParseRatioWord(v.ratioRy)) rec.RatioRy = *ry;
    if (auto calib = ParseRatioPtCt(v.ratioPtCt)) StoreF64(&rec.Calib, *calib);
    rec.color = v.colour;
}

DcEditValues DcEditorValues(int channel, const OscChannelRecord& rec) {
    return {channel, platform::FixedStr(rec.Name), platform::FixedStr(rec.Element),
            rec.color};
}

// The DC editor has no numeric fields, so only the two length checks apply.
std::string CheckDcEdit(const DcEditValues& v) {
    if (v.name.size() > kNameMax) return kNameTooLong;
    if (v.element.size() > kElementMax) return kElementTooLong;
    return {};
}

void ApplyDcEdit(const DcEditValues& v, OscChannelRecord& rec) {
    platform::FixedStrCopy(rec.Name, v.name);
    platform::FixedStrCopy(rec.Element, v.element);
    rec.color = v.colour;
}

void ResetLineNumbers(OscChannelRecord* channels, int count) {
    int counters[kPhaseCodes] = {};
    for (int c = 0; c < count; ++c) {
        const int code = channels[c].Elem;
        // The 1..25 bound also keeps the index inside the 26 counters.
        if (code >= 1 && code <= 25)
            channels[c].Line = static_cast<uint16_t>(++counters[code]);
        else
            channels[c].Line = 0;
    }
}

}  // namespace elemconf
