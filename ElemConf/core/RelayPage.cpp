/*
 * Implements the relay page's operations on RyPageData without any window. Most functions act on
 * the shown registration and the selected slot, read through Reg and Slot, which fall back to 0
 * when the stored index is out of range. A registration's relays are the slots before the first
 * negative type. Adding fills slot RelayCount, and deleting shifts later slots down, so the used
 * slots stay contiguous. Parameter editing runs OpenParamEditor, then CheckParamEntry on the typed
 * text, then StoreParameter with the checked value.
 */
#include "ElemConf/core/RelayPage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/NumberField.h"
#include "platform/FixedStr.h"

namespace elemconf {

namespace {

// Formats into a 160-byte buffer; snprintf cuts longer output to 159 bytes plus the terminator.
std::string Format(const char* fmt, auto... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// An out-of-range stored index selects registration 0 (and Slot below selects slot 0), so the
// arrays are never indexed outside their bounds here.
int Reg(const RyPageData& d) {
    return d.registration >= 0 && d.registration < kRelayRegistrations ? d.registration : 0;
}

int Slot(const RyPageData& d) {
    return d.selectedSlot >= 0 && d.selectedSlot < kRelaysPerRegistration ? d.selectedSlot : 0;
}

void SetDefaultName(RyPageData& d, int reg) {
    platform::FixedStrCopy(d.names[reg], DefaultRegistrationName(reg));
}

}  // namespace

// Counting stops at the first negative type, so a used slot after an empty one is not counted.
// Eight used slots give 8.
int RelayCount(const RelayElementRecord (&slots)[kRelaysPerRegistration]) {
    int n = 0;
    while (n < kRelaysPerRegistration && slots[n].type >= 0) ++n;
    return n;
}

std::string RegistrationName(const RyPageData& d, int registration) {
    if (registration < 0 || registration >= kRelayRegistrations) return {};
    return platform::FixedStr(d.names[registration]);
}

std::string DefaultRegistrationName(int registration) {
    return Format("Setting %d", registration + 1);
}

bool RenameRegistration(RyPageData& d, std::string_view cp932) {
    // The limit leaves room for the terminator: a 31-byte name is stored, and a 32-byte one is
    // refused with nothing changed.
    if (cp932.size() > static_cast<size_t>(kRegistrationNameMax)) return false;
    platform::FixedStrCopy(d.names[Reg(d)], cp932);
    return true;
}

bool AddRelay(RyPageData& d, int type) {
    auto& slots = d.relays[Reg(d)];
    const int n = RelayCount(slots);
    if (n >= kRelaysPerRegistration) return false;
    // The new relay goes into slot n, the first empty one. The selection moves only when
    // MakeNewRelay succeeded.
    if (!MakeNewRelay(d.catalogue, type, slots[n])) return false;
    d.selectedSlot = n;
    return true;
}

void DeleteSelectedRelay(RyPageData& d) {
    const int reg = Reg(d);
    auto& slots = d.relays[reg];
    int sel = Slot(d);
    // Example with relays in slots 0..2 and slot 2 selected: the empty slot 3 moves into slot 2
    // and slot 7 is cleared. Slot 2 is now empty, so the selection becomes slot 1. Deleting the
    // only relay in slot 0 keeps the selection at 0 and falls into the default-name branch.
    for (int i = sel; i + 1 < kRelaysPerRegistration; ++i) slots[i] = slots[i + 1];
    ClearRelaySlot(slots[kRelaysPerRegistration - 1]);
    if (slots[sel].type < 0 && sel >= 1) --sel;
    d.selectedSlot = sel;
    if (RelayCount(slots) == 0) {
        d.selectedSlot = 0;
        SetDefaultName(d, reg);
    }
}

void DeleteAllRelays(RyPageData& d) {
    const int reg = Reg(d);
    for (auto& s : d.relays[reg]) ClearRelaySlot(s);
    d.selectedSlot = 0;
    SetDefaultName(d, reg);
}

int ColourChoiceIndex(int colour) {
    return colour >= 0 && colour < kRelayColourCount ? colour : -1;
}

void SetSelectedColour(RyPageData& d, int index) {
    if (index < 0 || index >= kRelayColourCount) return;
    d.relays[Reg(d)][Slot(d)].color = static_cast<uint8_t>(index);
}

std::vector<std::string> RelayListNames(const RyPageData& d) {
    std::vector<std::string> names;
    const auto& slots = d.relays[Reg(d)];
    for (int i = 0; i < RelayCount(slots); ++i)
        names.push_back(RelayTypeName(d.catalogue, slots[i].type));
    return names;
}

std::vector<ParameterRow> ParameterRows(const RyPageData& d) {
    std::vector<ParameterRow> rows;
    const RelayElementRecord& slot = d.relays[Reg(d)][Slot(d)];
    // A negative type marks an empty slot and is not looked up in the catalogue.
    const RelayType* type = slot.type >= 0 ? FindRelayType(d.catalogue, slot.type) : nullptr;
    if (!type) return rows;
    const int n = UsedParameterCount(*type);
    for (int i = 0; i < n; ++i) {
        const RelayParameter& p = type->params[i];
        const char* unit = UnitText(p.unit);
        rows.push_back(
            {platform::FixedStr(p.name), Format("%7.2f - %7.2f%2s", p.minimum, p.maximum, unit),
             Format("%7.2f%2s", p.step, unit), Format("%7.2f%2s", LoadF64(&slot.value[i]), unit)});
    }
    return rows;
}

int UpDownPosition(double v, double step) {
    // A step of zero or NaN, or a NaN value, gives position 0 instead of a division result.
    if (!(step != 0) || std::isnan(v)) return 0;
    // The 0.01 absorbs division error. 0.3 / 0.1 comes out slightly below 3, and adding 0.01
    // before trunc still gives 3. 1.49 / 0.5 gives 2.99, so the position is 2.
    const double q = std::trunc(v / step + 0.01);
    // The control holds 16 bits.
    if (!(q >= -32768.0)) return -32768;
    if (q > 32767.0) return 32767;
    return static_cast<int>(q);
}

std::string PositionText(int position, double step) { return Format("%4.2f", position * step); }

std::optional<double> LeadingNumber(std::string_view text) {
    // The text is copied so strtod sees a terminated string. strtod skips leading blanks and stops
    // at the first character that does not continue the number, so "70abc" gives 70.
    const std::string s(text);
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // No digits, or a result of NaN or infinity (for example the text "inf"), gives no number.
    if (end == begin || std::isnan(v) || std::isinf(v)) return std::nullopt;
    return v;
}

std::optional<ParamEditor> OpenParamEditor(const RyPageData& d) {
    const RelayElementRecord& slot = d.relays[Reg(d)][Slot(d)];
    if (slot.type < 0) return std::nullopt;
    const RelayType* type = FindRelayType(d.catalogue, slot.type);
    if (!type) return std::nullopt;
    // The row is held to 0..kRelayParamCount-1, with 0 used for any row outside that range.
    const int row = d.selectedRow >= 0 && d.selectedRow < kRelayParamCount ? d.selectedRow : 0;
    const RelayParameter& p = type->params[row];
    ParamEditor e;
    e.value = LoadF64(&slot.value[row]);
    e.minimum = p.minimum;
    e.maximum = p.maximum;
    e.step = p.step;
    e.relayName = platform::FixedStr(type->name);
    e.parameterName = platform::FixedStr(p.name);
    e.lower = UpDownPosition(p.minimum, p.step);
    e.upper = UpDownPosition(p.maximum, p.step);
    e.position = UpDownPosition(e.value, p.step);
    e.rangeText = Format("%4.2f - %4.2f", p.minimum, p.maximum);
    e.stepText = Format("%4.2f", p.step);
    e.valueText = Format("%4.2f", e.value);
    return e;
}

ParamCheckResult CheckParamEntry(const ParamEditor& e, std::string_view text) {
    // OK takes the whole text as one number; "70abc" is not 70.
    double v = 0;
    if (!ParseFieldDouble(std::string(text), v)) return {ParamCheck::NotNumber, 0};
    // Only minimum, maximum and step are filled; the rest of this temporary parameter stays
    // value-initialised for CheckParameterRange.
    RelayParameter p{};
    p.minimum = e.minimum;
    p.maximum = e.maximum;
    p.step = e.step;
    // The snapped value is what gets checked and returned, even when it is out of range.
    const double snapped = SnapForCheck(v, e.step);
    switch (CheckParameterRange(p, snapped)) {
        case RangeResult::Below: return {ParamCheck::Below, snapped};
        case RangeResult::Above: return {ParamCheck::Above, snapped};
        case RangeResult::Inside: break;
    }
    return {ParamCheck::Ok, snapped};
}

void StoreParameter(RyPageData& d, double checkedValue) {
    RelayElementRecord& slot = d.relays[Reg(d)][Slot(d)];
    const RelayType* type = slot.type >= 0 ? FindRelayType(d.catalogue, slot.type) : nullptr;
    if (!type) return;
    const int row = d.selectedRow >= 0 && d.selectedRow < kRelayParamCount ? d.selectedRow : 0;
    // Snapping uses the catalogue's step for the row, not the editor's copy of it.
    StoreF64(&slot.value[row], SnapForStore(checkedValue, type->params[row].step));
}

std::vector<std::string> AddRelayRows(RelayCatalogue& catalogue, int variant) {
    std::vector<std::string> rows;
    for (const OfferEntry& e : OfferList(variant)) {
        // A negative type ends the offer list. A type beyond the catalogue is skipped and gets no
        // row.
        if (e.type < 0) break;
        if (e.type >= kRelayTypeCount) continue;
        // The name is trimmed in the catalogue copy itself, so later reads of that name see the
        // trimmed text.
        TrimNameInPlace(catalogue[e.type]);
        rows.push_back(platform::FixedStr(catalogue[e.type].name));
    }
    return rows;
}

int AddRelayChoice(int variant, int row) {
    // A row outside the offer count, including -1 for no choice, gives -1.
    if (row < 0 || row >= OfferCount(variant)) return -1;
    const OfferEntry& e = OfferList(variant)[row];
    return e.available ? e.type : -1;
}

}  // namespace elemconf
