// Rules of the line-constant dialog that need no window: the phase sets it offers (by their
// channels' names), the texts of its list, the reading of the numbers typed and the checks OK
// makes before a record is taken. The records themselves are LineConstRecord (the 32 bytes of the
// record's line-constant block); record/LineConstants.h reads and replaces them in the store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/LineConstLimits.h"
#include "record/RecordStore.h"

namespace viewer::lc {

// The three set fields of a record: the line's currents (SouDat entries Ia Ib Ic I0), the
// parallel line's (I'0 I'a I'b I'c, of which the window reads I'0) and the line's voltages
// (Va Vb Vc V0).
enum class SetRole { Current, OtherCurrent, Voltage };

// Set 1-10 has a channel (0-15) in one of the role's four entries.
bool SetExists(const RecordStore& s, SetRole role, int set);
// The sets the role's list offers, ascending; the other-feeder list starts with 0 (none).
std::vector<int> OfferedSets(const RecordStore& s, SetRole role);
// How a list names a set, from its channels' names as people read them (UTF-8): "Ia/Ib/Ic of set 2" (the phase
// channels assigned; the residual one when no phase is), "none" for other-feeder set 0, and
// "set 7 (no channels)" for a set the record does not have.
std::string SetLabel(const RecordStore& s, SetRole role, int set);

// The six constants in the order of the record and of the dialog's fields.
inline constexpr int kValues = 6;
inline constexpr const auto& kValueNames = kLineConstNames;

// A number typed into a field: blanks around it, an optional sign, digits with an optional
// decimal point and exponent. Infinities, NaN and values beyond the float range are numbers that
// are not finite.
enum class Parsed { Number, NotANumber, NotFinite };
Parsed ParseConstant(std::string_view text, float& out);
// The shortest text that reads back as the same float (what the fields and the list show).
std::string ConstantText(float v);

// What the record editor holds: the three sets, the ratio flag and the six texts.
struct Entry {
    int ctSet = 0;
    int otherCtSet = 0;
    int ptSet = 0;
    uint16_t ratioFlag = 0;
    std::array<std::string, kValues> values;
};
// A new record: the sets the windows show now (when the record has them, else the first it
// offers), no parallel line, primary values, Rm and Xm 0 and the other constants to be typed.
Entry NewEntry(const RecordStore& s);
Entry EntryOf(const LineConstRecord& r);
// The ratio flag after the check box: a stored value other than 0 and 1 stays while the box
// shows what it showed.
uint16_t RatioFlagAfter(uint16_t before, bool checked);

// Field numbers of a check's answer: the three sets, then 3 + k for value k.
inline constexpr int kFieldCt = 0, kFieldOtherCt = 1, kFieldPt = 2, kFieldFirstValue = 3;
struct Check {
    bool ok = false;
    int field = -1;       // the field to fix when not ok
    std::string message;  // the box's text when not ok
};
// OK of the record editor. Checked in the order of the fields: each set must exist (the
// other-feeder set may be 0), each value must be a finite number a line can have
// (LineConstantProblem: R0 and R1 0 or more, X0 and X1 above 0, none beyond the bound); Rm and Xm
// other than 0 need an other-feeder set; the CT and PT sets may not repeat those of another
// record in `others` (the window takes the first match). On success `out` holds the record.
Check CheckEntry(const RecordStore& s, const Entry& e, const std::vector<LineConstRecord>& others,
                 LineConstRecord& out);

// Columns of the dialog's list and the texts of one record's row.
inline constexpr int kColumns = 10;
extern const std::array<const char*, kColumns> kColumnTitles;
std::array<std::string, kColumns> RowTexts(const RecordStore& s, const LineConstRecord& r);

}  // namespace viewer::lc
