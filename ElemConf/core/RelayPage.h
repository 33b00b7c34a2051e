// The window-free operations of the relay settings page on its data: adding, deleting,
// renaming and recolouring relays of the shown registration, the parameter list's rows, the
// parameter editor's positions and checks, and Add Relay's rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ElemConf/core/SheetData.h"

namespace elemconf {

constexpr int kRegistrationNameMax = kRegistrationNameSize - 1;  // 31 bytes

// Relays of a registration: the slots before the first negative type.
int RelayCount(const RelayElementRecord (&slots)[kRelaysPerRegistration]);
inline int ShownRelayCount(const RyPageData& d) { return RelayCount(d.relays[d.registration]); }

// A registration's name, read bounded (a name from a file may fill all 32 bytes).
std::string RegistrationName(const RyPageData& d, int registration);
// "Setting %d" with the registration's number 1..4.
std::string DefaultRegistrationName(int registration);
// Stores a new name; false (nothing stored) when it is longer than 31 bytes.
bool RenameRegistration(RyPageData& d, std::string_view cp932);

// Add: the first empty slot of the shown registration gets a new relay of the type and becomes
// the selected slot. False when all eight are used (or the type is unknown); nothing changes then.
bool AddRelay(RyPageData& d, int type);
// Delete of the selected relay (the page asks first): the slots after it move down, the last
// slot is emptied; an emptied selection moves to the slot before it; a registration left
// without relays gets its default name and slot 0.
void DeleteSelectedRelay(RyPageData& d);
// Delete All: every slot emptied, slot 0 selected, the default name.
void DeleteAllRelays(RyPageData& d);

// The colour dialog's preselection for a colour byte: 0..6, or -1 (no selection) for another.
int ColourChoiceIndex(int colour);
// Stores the chosen colour index into the selected slot (also an empty one); a choice outside
// 0..6 (no selection) keeps the slot's colour.
void SetSelectedColour(RyPageData& d, int index);

// The shown registration's relay list: the display names of its used slots.
std::vector<std::string> RelayListNames(const RyPageData& d);

// One row of the parameter list.
struct ParameterRow {
    std::string name, range, step, value;
};
// The rows of the selected slot; none for an empty slot or a type the catalogue does not have.
std::vector<ParameterRow> ParameterRows(const RyPageData& d);

// The parameter editor for the selected slot and parameter row, or nothing for an empty slot.
struct ParamEditor {
    double value = 0, minimum = 0, maximum = 0, step = 0;
    std::string relayName, parameterName;
    int lower = 0, upper = 0, position = 0;  // the up-down control's range and position
    std::string rangeText, stepText, valueText;
};
std::optional<ParamEditor> OpenParamEditor(const RyPageData& d);
// trunc(v / step + 0.01) in the up-down control's 16 bits.
int UpDownPosition(double v, double step);
// "%4.2f" of position x step.
std::string PositionText(int position, double step);
// The leading decimal number of an edit text; empty when there is none.
std::optional<double> LeadingNumber(std::string_view text);

enum class ParamCheck { Ok, NotNumber, Below, Above };
struct ParamCheckResult {
    ParamCheck result = ParamCheck::Ok;
    double value = 0;  // the value snapped for the check
};
// OK of the parameter dialog: the whole text must be one number (blanks around it allowed).
ParamCheckResult CheckParamEntry(const ParamEditor& e, std::string_view text);
// After OK: the slot's position gets trunc(value / step + 0.5) x step.
void StoreParameter(RyPageData& d, double checkedValue);

// Add Relay's rows for the variant: the trimmed display names of its offer list (the trimmed
// names are written back into the page's catalogue copy).
std::vector<std::string> AddRelayRows(RelayCatalogue& catalogue, int variant);
// The type a row stands for, or -1 when no row is chosen or its entry is not available.
int AddRelayChoice(int variant, int row);

}  // namespace elemconf
