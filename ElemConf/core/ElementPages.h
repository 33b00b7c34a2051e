// The window-free rules of the AC and DC element pages and their editors: phase names by naming
// scheme, unit and colour texts, the list rows, the editors' combo contents, the checks of OK and
// the line renumbering. Texts are code page 932 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/OscLayout.h"

namespace elemconf {

constexpr int kPhaseCodes = 26;  // 0 ("--") to 25
constexpr int kNameMax = 32;     // bytes of a channel's line name
constexpr int kElementMax = 12;  // bytes of a channel's element name
constexpr int kMaxLineNumber = 10;

// "Flag_SouName": its first character as a digit; anything outside 0..2 is scheme 0.
int ParsePhaseScheme(std::string_view value);
int ReadPhaseScheme();

// The phase name of a code in a scheme ("--" for 0); codes outside 0..25 give "--".
const char* PhaseName(int scheme, int code);

// The unit text of the AC list: " V/mm", " A/mm", "mA/mm", "kV/mm", "kA/mm", the recorder unit's
// name for 144..255 (empty when the registry has none), "--/mm" for any other code.
std::string AcListUnitText(uint16_t unit);

// Colour names of the lists by colour code.
const char* AcListColourName(int code);
const char* DcListColourName(int code);

// Column widths: trunc(listWidth x weight / divisor).
int ColumnWidth(int listWidth, int weight, int divisor);
struct ColumnSpec {
    const char* caption;
    int weight;
    int align;  // 0 left, 1 centre, 2 right
};
extern const ColumnSpec kAcColumns[11];
constexpr int kAcWeightDivisor = 102;
extern const ColumnSpec kDcColumns[4];
constexpr int kDcWeightDivisor = 71;

// The least list width at which every column, at its ColumnWidth, is at least as wide as its
// need (need[i] pixels for column i); at least minimum.
int ListWidthForNeeds(const int* need, const ColumnSpec* columns, int count, int divisor,
                      int minimum);

// The cells of one list row; channel is the 0-based index.
std::vector<std::string> AcListRow(int channel, const OscChannelRecord& rec, int scheme);
std::vector<std::string> DcListRow(int channel, const OscChannelRecord& rec);

// Colour combos of the editors: AC Black, Red, Green, Yellow, Blue, Purple, Cyan, Gray; DC
// Black, Red, Cyan, Yellow. A record code that no entry carries (a recorder's own colour code)
// gets an entry of its own at the end, under the name its list shows, so OK without touching
// the combo keeps the record's colour.
extern const char* const kAcEditColours[8];
extern const char* const kDcEditColours[4];
struct CodeEntry {
    uint16_t code;
    std::string text;
};
std::vector<CodeEntry> AcColourEntries(uint8_t recordColour);
std::vector<CodeEntry> DcColourEntries(uint8_t recordColour);
// The entry index of code; 0 when no entry carries it.
int CodeEntryIndex(const std::vector<CodeEntry>& entries, uint16_t code);

// The AC editor's unit combo: the five fixed units, then every recorder unit 144..255 that has
// a name. A record code that no entry carries gets an entry of its own at the end, so OK without
// touching the combo keeps the record's unit.
using UnitEntry = CodeEntry;
std::vector<UnitEntry> AcUnitEntries(uint16_t recordUnit);
// The entry index of code (always found in AcUnitEntries(code)).
int UnitEntryIndex(const std::vector<UnitEntry>& entries, uint16_t code);

// A combo's selected index back to a code; no selection (-1, a record value the combo does not
// offer) keeps the old value.
uint16_t ComboValue(int index, uint16_t old);

// Ratio(PT/CT): the first 15 bytes of the field; the first must be a digit and the value at most
// 100000. The value is truncated to two decimals on its text, so "0.29" stays 0.29 and "12.345"
// becomes 12.34. Empty when refused.
std::optional<double> ParseRatioPtCt(std::string_view field);
// Ratio(OSC) / Ratio(Ry): the leading integer of the text, accepted for 1..65535.
std::optional<uint16_t> ParseRatioWord(std::string_view field);

// What the AC editor shows and returns.
struct AcEditValues {
    int channel = 0;            // 0..15, the channel combo
    std::string name, element;  // CP932
    int elemIndex = 0;          // phase combo, -1 = none
    int lineIndex = 0;          // line combo ("--", "1".."10"), -1 = none
    bool negative = false;
    std::string ratioPtCt, ratioOsc, ratioRy;  // field texts
    uint8_t colour = 0;  // colour code
    uint16_t unit = 0;  // code of the selected unit entry
};
AcEditValues AcEditorValues(int channel, const OscChannelRecord& rec);
// Checks in the order of OK; the message of the first failure, or empty when all pass.
std::string CheckAcEdit(const AcEditValues& v);
// Writes the checked values into rec (the record of the chosen channel).
void ApplyAcEdit(const AcEditValues& v, OscChannelRecord& rec);

struct DcEditValues {
    int channel = 0;
    std::string name, element;
    uint8_t colour = 0;  // colour code
};
DcEditValues DcEditorValues(int channel, const OscChannelRecord& rec);
std::string CheckDcEdit(const DcEditValues& v);
void ApplyDcEdit(const DcEditValues& v, OscChannelRecord& rec);

// "Resetting Line#": channels of the same phase code get lines 1, 2, ... in channel order; a
// channel without a phase (code 0 or above 25) gets line 0.
void ResetLineNumbers(OscChannelRecord* channels, int count);

// The row after chosen, wrapping from the last to the first.
inline int NextRow(int chosen, int count) { return count > 0 ? (chosen + 1) % count : 0; }

}  // namespace elemconf
