/*
 * Derives the phase sets the line-constant dialog offers, and their labels, from the store's
 * SouDat table, reads and writes the six constants as text, and checks an edited Entry before it
 * becomes a LineConstRecord. Set N indexes SouDat[N-1], and it exists when any of the role's four
 * entries holds an analog channel. NewEntry or EntryOf fill the editor, CheckEntry validates it
 * field by field, and RowTexts renders a stored record for the list.
 */
#include "viewer/core/LineConstRules.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/FixedStr.h"
#include "record/ShownNames.h"

namespace viewer::lc {

namespace {

// The first SouDat entry of a role's four (three phases, then the residual one).
int FirstEntry(SetRole role) {
    switch (role) {
        case SetRole::Current: return kSouIa;
        case SetRole::OtherCurrent: return kSouIaOther;
        case SetRole::Voltage: return kSouVa;
    }
    return kSouVa;
}
int ResidualEntry(SetRole role) {
    switch (role) {
        case SetRole::Current: return kSouI0;
        case SetRole::OtherCurrent: return kSouI0Other;
        case SetRole::Voltage: return kSouV0;
    }
    return kSouV0;
}

// The analog channel of an entry of set 1-10, or -1.
int EntryChannel(const RecordStore& s, int set, int entry) {
    // Set 0 (the other-feeder none) and sets above kPhaseSets give -1, so SetExists is false for
    // them; a stored value outside 0 to kAnalogChannels-1 also counts as no channel.
    if (set < 1 || set > kPhaseSets) return -1;
    const int32_t c = s.Disp.SouDat[set - 1][entry];
    return c >= 0 && c < kAnalogChannels ? static_cast<int>(c) : -1;
}

// Trailing blanks and tabs and leading spaces are cut from the shown name; a name left empty
// becomes CH plus the one-based number, so channel 3 is labeled CH4.
std::string ChannelName(const RecordStore& s, int c) {
    const OscChannelRecord& r = s.Channels[c];
    std::string name = names::Shown(names::Field::Channel, c, r.Name, sizeof r.Name);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    size_t b = 0;
    while (b < name.size() && name[b] == ' ') ++b;
    name.erase(0, b);
    if (name.empty()) name = "CH" + std::to_string(c + 1);
    return name;
}

std::string Format(const char* f, int a, int b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

}  // namespace

// The residual entry is tried first, so a set with only I0 (or V0) assigned still exists.
bool SetExists(const RecordStore& s, SetRole role, int set) {
    if (EntryChannel(s, set, ResidualEntry(role)) >= 0) return true;
    for (int k = 0; k < 3; ++k)
        if (EntryChannel(s, set, FirstEntry(role) + k) >= 0) return true;
    return false;
}

// Only the other-feeder list starts with 0; the other roles never offer 0, so their list is empty
// when the record has no such set.
std::vector<int> OfferedSets(const RecordStore& s, SetRole role) {
    std::vector<int> out;
    if (role == SetRole::OtherCurrent) out.push_back(0);
    for (int set = 1; set <= kPhaseSets; ++set)
        if (SetExists(s, role, set)) out.push_back(set);
    return out;
}

std::string SetLabel(const RecordStore& s, SetRole role, int set) {
    if (role == SetRole::OtherCurrent && set == 0) return "none";
    if (!SetExists(s, role, set)) return Format("set %d (no channels)", set);
    std::string names;
    for (int k = 0; k < 3; ++k) {
        const int c = EntryChannel(s, set, FirstEntry(role) + k);
        if (c < 0) continue;
        if (!names.empty()) names += '/';
        names += ChannelName(s, c);
    }
    // SetExists held while no phase entry holds a channel, so the residual entry must hold one,
    // and its name stands alone.
    if (names.empty()) names = ChannelName(s, EntryChannel(s, set, ResidualEntry(role)));
    return names + Format(" of set %d", set);
}

// Traces: '+1e50' overflows float, reads as 1e50 in double, above the float maximum, so NotFinite;
// '1e-50' underflows float but reads in double and is narrowed to a value at or near zero, so
// Number; 'inf' and 'nan' parse but fail isfinite, so NotFinite; '+-3' keeps its plus and fails to
// parse. out is written only on Number.
Parsed ParseConstant(std::string_view text, float& out) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars takes a minus sign but not a plus sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty()) return Parsed::NotANumber;
    const char* end = text.data() + text.size();
    float f = 0.0f;
    const auto r = std::from_chars(text.data(), end, f, std::chars_format::general);
    if (r.ptr != end) return Parsed::NotANumber;
    // On result_out_of_range from_chars leaves f unchanged, so the text is read again as a double
    // to tell overflow from underflow.
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the float range, or so small that it reads as (nearly) zero.
        double d = 0.0;
        const auto rd = std::from_chars(text.data(), end, d, std::chars_format::general);
        if (rd.ptr != end || rd.ec != std::errc() ||
            std::fabs(d) > std::numeric_limits<float>::max())
            return Parsed::NotFinite;
        f = static_cast<float>(d);
    } else if (r.ec != std::errc()) {
        return Parsed::NotANumber;
    }
    if (!std::isfinite(f)) return Parsed::NotFinite;
    out = f;
    return Parsed::Number;
}

std::string ConstantText(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// SouIndex holds 0-based set indexes, so index 2 becomes set 3; an index out of range becomes 0,
// which SetExists rejects, so the first offered set is taken, or 0 when there is none, which
// CheckEntry then refuses.
Entry NewEntry(const RecordStore& s) {
    auto pick = [&](SetRole role, int32_t index) {
        const int shown = index >= 0 && index < kPhaseSets ? static_cast<int>(index) + 1 : 0;
        if (SetExists(s, role, shown)) return shown;
        const std::vector<int> offered = OfferedSets(s, role);
        return offered.empty() ? 0 : offered.front();
    };
    Entry e;
    e.ctSet = pick(SetRole::Current, s.Disp.SouIndex[1]);
    e.ptSet = pick(SetRole::Voltage, s.Disp.SouIndex[0]);
    e.values[4] = "0";
    e.values[5] = "0";
    return e;
}

// Shortest round-trip texts mean an untouched entry parses back to the very floats it came from.
Entry EntryOf(const LineConstRecord& r) {
    Entry e;
    e.ctSet = r.ctSet;
    e.otherCtSet = r.otherCtSet;
    e.ptSet = r.ptSet;
    e.ratioFlag = r.ratioFlag;
    const float v[kValues] = {r.r0, r.x0, r.r1, r.x1, r.rm, r.xm};
    for (int k = 0; k < kValues; ++k) e.values[k] = ConstantText(v[k]);
    return e;
}

// Examples: before 2 with the box unchecked stays 2; before 2 with the box checked becomes 1;
// before 1 with the box unchecked becomes 0.
uint16_t RatioFlagAfter(uint16_t before, bool checked) {
    if (checked == (before == 1)) return before;
    return checked ? 1 : 0;
}

// Returns at the first failing field, so one message is shown at a time, and out is written only
// after every check has passed.
Check CheckEntry(const RecordStore& s, const Entry& e, const std::vector<LineConstRecord>& others,
                 LineConstRecord& out) {
    Check c;
    auto refuse = [&](int field, std::string message) {
        c.field = field;
        c.message = std::move(message);
        return c;
    };
    if (!SetExists(s, SetRole::Current, e.ctSet))
        return refuse(kFieldCt, Format("Phase set %d has no currents.\n"
                                       "Choose a CT set of this record.",
                                       e.ctSet));
    if (e.otherCtSet != 0 && !SetExists(s, SetRole::OtherCurrent, e.otherCtSet))
        return refuse(kFieldOtherCt, Format("Phase set %d has no currents of the other feeder.\n"
                                            "Choose another set, or none.",
                                            e.otherCtSet));
    if (!SetExists(s, SetRole::Voltage, e.ptSet))
        return refuse(kFieldPt, Format("Phase set %d has no voltages.\n"
                                       "Choose a PT set of this record.",
                                       e.ptSet));
    float v[kValues] = {};
    for (int k = 0; k < kValues; ++k) {
        const std::string name = kValueNames[k];
        switch (ParseConstant(e.values[k], v[k])) {
            case Parsed::Number: break;
            case Parsed::NotANumber:
                return refuse(kFieldFirstValue + k,
                              "Enter a number for " + name + " (ohm per km).");
            case Parsed::NotFinite:
                return refuse(kFieldFirstValue + k, name + " must be a finite number.");
        }
        const std::string problem = LineConstantProblem(k, v[k], e.ratioFlag);
        if (!problem.empty()) return refuse(kFieldFirstValue + k, problem);
    }
    // The mutual terms weigh the parallel line's residual current; without that line the window
    // can give the earth loops no distance.
    if (e.otherCtSet == 0 && (v[4] != 0.0f || v[5] != 0.0f))
        return refuse(kFieldOtherCt,
                      "Rm and Xm need the other feeder's currents.\n"
                      "Choose an other-feeder CT set, or enter 0 for both.");
    // Only CT and PT sets are compared, so records differing in the other-feeder set alone still
    // clash; every record in others is compared, so the record being edited must not be among them
    // or its unchanged sets would be refused.
    for (const LineConstRecord& o : others)
        if (o.ctSet == e.ctSet && o.ptSet == e.ptSet)
            return refuse(kFieldCt, Format("The list has constants for CT set %d and PT set %d "
                                           "already.\nEdit that record instead.",
                                           e.ctSet, e.ptSet));
    // The casts stay in range because each set passed SetExists or is the other-feeder 0.
    out = LineConstRecord{};
    out.ctSet = static_cast<uint16_t>(e.ctSet);
    out.otherCtSet = static_cast<uint16_t>(e.otherCtSet);
    out.ptSet = static_cast<uint16_t>(e.ptSet);
    out.ratioFlag = e.ratioFlag;
    out.r0 = v[0];
    out.x0 = v[1];
    out.r1 = v[2];
    out.x1 = v[3];
    out.rm = v[4];
    out.xm = v[5];
    c.ok = true;
    return c;
}

const std::array<const char*, kColumns> kColumnTitles = {
    "CT set", "Other-feeder CT set", "PT set", "Ratio", "R0", "X0", "R1", "X1", "Rm", "Xm"};

// The set columns go through SetLabel, so a set the record lacks reads set N (no channels); the
// ratio flag shows its stored number, e.g. 2 stays 2.
std::array<std::string, kColumns> RowTexts(const RecordStore& s, const LineConstRecord& r) {
    const float v[kValues] = {r.r0, r.x0, r.r1, r.x1, r.rm, r.xm};
    std::array<std::string, kColumns> t;
    t[0] = SetLabel(s, SetRole::Current, r.ctSet);
    t[1] = SetLabel(s, SetRole::OtherCurrent, r.otherCtSet);
    t[2] = SetLabel(s, SetRole::Voltage, r.ptSet);
    t[3] = std::to_string(r.ratioFlag);
    for (int k = 0; k < kValues; ++k) t[4 + k] = ConstantText(v[k]);
    return t;
}

}  // namespace viewer::lc
