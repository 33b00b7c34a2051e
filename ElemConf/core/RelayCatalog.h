// The relay type catalogue: the 68 kinds of protective relay element the settings library knows,
// each with its display name and up to ten parameters (name, unit, range, step, default), the
// lists of types that Add Relay offers for each utility variant, unit texts, the colour table and
// the range check of the parameter editor. Plain data and functions, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/OscLayout.h"

namespace elemconf {

constexpr int kRelayTypeCount = 68;
constexpr int kRelayParamCount = 10;
constexpr int kRelayNameWidth = 44;  // display names are stored padded with spaces to this width

struct RelayParameter {
    char name[8];  // up to 7 characters; "\\" marks an unused position
    uint8_t unit;  // unit code, see UnitText
    double minimum;
    double maximum;
    double step;
    double defaultValue;
};

struct RelayType {
    uint32_t defaultColour;  // colour index given to a new relay of this type
    char name[64];           // display name, space-padded to 44 characters
    RelayParameter params[kRelayParamCount];
};

using RelayCatalogue = std::array<RelayType, kRelayTypeCount>;

// The built-in table. A page that needs its own editable copy copies it.
const RelayCatalogue& BuiltInCatalogue();

// The type with index t, or nullptr when t is not a catalogue index (an empty slot's negative
// type, or a byte 68..127 from a file).
const RelayType* FindRelayType(const RelayCatalogue& cat, int t);
inline const RelayType* FindRelayType(int t) { return FindRelayType(BuiltInCatalogue(), t); }

// Positions before the first unused position (name starting with a backslash).
int UsedParameterCount(const RelayType& type);

// The position of the parameter with this name among the used ones, or -1.
int ParameterIndex(const RelayType& type, std::string_view name);

// The display name of type t as stored (padded), or a placeholder for an unknown type.
std::string RelayTypeName(const RelayCatalogue& cat, int t);
// Leading and trailing spaces removed.
std::string TrimmedName(std::string_view name);
// Writes the trimmed name back into the catalogue entry (Add Relay does this on its copy).
void TrimNameInPlace(RelayType& type);

// Unit texts of the parameter list ("  ", "ohm", "deg.", "A ", "% ", "V", "", ""); the print uses
// its own texts, which differ for codes 5 ("V ") and 6 ("S"). Unknown codes give "".
const char* UnitText(int code);
const char* PrintUnitText(int code);

// Colours of relay characteristics by colour index 0..6; any other index is white.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb RelayColour(int index);
// "Black", "Red", ... for 0..6; "" otherwise.
const char* RelayColourName(int index);
constexpr int kRelayColourCount = 7;

// Add Relay's offer lists. Each entry pairs a type index with its availability mark; the list
// ends with the entry whose type is -1 (the span includes it).
struct OfferEntry {
    int type;
    bool available;
};
std::span<const OfferEntry> OfferList(int variant);
// The entries before the terminator.
int OfferCount(int variant);

// The utility variant of a "Flag_Denryoku" value: its first character minus '0'; anything
// outside 0..11 (an empty value, a non-digit) is 0.
int ParseUtilityVariant(std::string_view value);
// Reads "Flag_Denryoku" from the registry (at most 10 bytes); a missing value gives 0.
int ReadUtilityVariantFromRegistry();
// The registry key of the feature flags.
extern const char* const kFlagKey;

// A relay of type t added to a slot: colour := the type's default colour, values := the
// defaults of all ten positions (-1 in the unused ones). False (slot untouched) for an unknown
// type.
bool MakeNewRelay(const RelayCatalogue& cat, int t, RelayElementRecord& slot);
// An emptied slot: type -1, colour 0, ten zero values.
void ClearRelaySlot(RelayElementRecord& slot);

// Snapping of the parameter editor: the check on OK uses trunc(v / step + 0.05) * step, the
// stored value trunc(v / step + 0.5) * step. A step that is not positive leaves v as it is.
double SnapForCheck(double v, double step);
double SnapForStore(double v, double step);

enum class RangeResult { Inside, Below, Above };
// Compares a snapped value with the parameter's limits in whole step positions, so a value that
// is the limit up to the rounding of the multiplication (0.7 as 7 x 0.1) is inside.
RangeResult CheckParameterRange(const RelayParameter& p, double snapped);

}  // namespace elemconf
