// The line-constant dialog's window-free rules: the record bytes, the numbers typed, the sets
// offered by their channels' names, the refusals of OK, and the records in the store through a
// save and a load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/MessageSink.h"
#include "record/LineConstants.h"
#include "record/OscFile.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/LineConstRules.h"

using namespace viewer::lc;

namespace {

// Builds a record for the given CT and PT sets with R0 0.20, X0 1.20, R1 0.06 and X1 0.40. The
// other set, ratio flag, Rm and Xm stay as LineConstRecord leaves them, which the list texts below
// read as 0.
LineConstRecord Demo(uint16_t ct = 1, uint16_t pt = 1) {
    LineConstRecord r;
    r.ctSet = ct;
    r.ptSet = pt;
    r.r0 = 0.20f;
    r.x0 = 1.20f;
    r.r1 = 0.06f;
    r.x1 = 0.40f;
    return r;
}

// The synthetic record: sets 1 and 2, each with Va Vb Vc Vo and Ia Ib Ic Io ("Line1 Va" ...).
class LineConstRules : public ::testing::Test {
protected:
    // Fills the synthetic store, then empties its line-constant list, so each test starts with no
    // stored records. RefusedEntriesNameTheirField calls this again before every case to undo the
    // channel changes a case made.
    void SetUp() override {
        SyntheticRecordOptions o;
        FillSyntheticRecord(o);
        ReplaceLineConstants(Store(), {});
    }
    RecordStore& st() { return Store(); }
};

}  // namespace

// Shows the 32-byte layout that EncodeLineConstRecord and DecodeLineConstRecord share. Four 16-bit
// fields come first, low byte first, and six floats follow in host byte order.
TEST(LineConstRecordBytes, FieldsAtTheirOffsetsAndBackBitForBit) {
    LineConstRecord r;
    r.ctSet = 0x0102;
    r.otherCtSet = 0x0304;
    r.ptSet = 0x0506;
    r.ratioFlag = 0x0708;
    r.r0 = 1.0f;
    r.x0 = 2.0f;
    r.r1 = 3.0f;
    r.x1 = -4.0f;
    r.rm = 0.5f;
    r.xm = std::numeric_limits<float>::quiet_NaN();
    uint8_t b[kLineConstRecordSize];
    // With every byte preset to 0xAA, the comparisons below match only where the encoder itself
    // wrote the expected bytes.
    std::memset(b, 0xAA, sizeof b);
    EncodeLineConstRecord(r, b);
    // 0x0102 comes out as 02 01. The 16-bit fields therefore sit low byte first in bytes 0 to 7,
    // in the order ctSet, otherCtSet, ptSet, ratioFlag.
    const uint8_t head[8] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
    EXPECT_EQ(std::memcmp(b, head, 8), 0);
    const float want[5] = {1.0f, 2.0f, 3.0f, -4.0f, 0.5f};
    // r0, x0, r1, x1 and rm take bytes 8 to 27, four each, which leaves xm at bytes 28 to 31.
    EXPECT_EQ(std::memcmp(b + 8, want, sizeof want), 0);
    // A NaN with a payload of its own comes back with it.
    const uint8_t nan[4] = {0x01, 0x00, 0xC0, 0x7F};
    // Overwriting xm's four bytes means the decode-and-encode round trip must carry those exact
    // bits, not just any NaN.
    std::memcpy(b + 28, nan, 4);
    const LineConstRecord back = DecodeLineConstRecord(b);
    uint8_t again[kLineConstRecordSize];
    EncodeLineConstRecord(back, again);
    EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
    EXPECT_EQ(back.ptSet, 0x0506);
    EXPECT_EQ(back.x1, -4.0f);
    // This holds for a record whose xm is a NaN, so the comparison does not use float == on the
    // fields.
    EXPECT_TRUE(SameLineConstBytes(back, back));
    LineConstRecord other = back;
    // Changing rm alone, from 0.5 to 0, is enough for the bytes to differ.
    other.rm = 0.0f;
    EXPECT_FALSE(SameLineConstBytes(back, other));
}

// ParseConstant sorts a text into three kinds: a number, not a number, or a number outside the
// finite float range. Blanks around the text and a single sign are accepted; a decimal comma, hex,
// trailing units or a second point are not. 1e39 fits a double but overflows the float, so it
// counts as not finite, while 1e-50 underflows to 0 and still counts as a number.
TEST(LineConstValues, NumbersAsTypedAndTheirTexts) {
    struct Case {
        const char* text;
        Parsed want;
        float value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"0.06", Parsed::Number, 0.06f},
        {"  1.2\t", Parsed::Number, 1.2f},
        {"+3", Parsed::Number, 3.0f},
        {"-0.5", Parsed::Number, -0.5f},
        {"1e-3", Parsed::Number, 0.001f},
        {".25", Parsed::Number, 0.25f},
        {"7.", Parsed::Number, 7.0f},
        {"3.4e38", Parsed::Number, 3.4e38f},
        {"1e-50", Parsed::Number, 0.0f},  // below the float range: (nearly) zero, a number
        {"", Parsed::NotANumber, 0},
        {"   ", Parsed::NotANumber, 0},
        {"abc", Parsed::NotANumber, 0},
        {"0,06", Parsed::NotANumber, 0},  // a decimal comma
        {"1.2.3", Parsed::NotANumber, 0},
        {"0.4 ohm", Parsed::NotANumber, 0},
        {"0x10", Parsed::NotANumber, 0},
        {"++1", Parsed::NotANumber, 0},
        {"+-1", Parsed::NotANumber, 0},
        {"+", Parsed::NotANumber, 0},
        {"-", Parsed::NotANumber, 0},
        {"inf", Parsed::NotFinite, inf},
        {"-Infinity", Parsed::NotFinite, -inf},
        {"nan", Parsed::NotFinite, 0},
        {"1e39", Parsed::NotFinite, 0},  // a double, but beyond the float the record holds
        {"-1e39", Parsed::NotFinite, 0},
        {"1e999", Parsed::NotFinite, 0},
    };
    for (const Case& c : cases) {
        // The sentinel 12345 shows whether a refused text wrote to v; only Parsed::Number may
        // change it.
        float v = 12345.0f;
        EXPECT_EQ(ParseConstant(c.text, v), c.want) << '"' << c.text << '"';
        if (c.want == Parsed::Number)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, 12345.0f) << c.text << ": a refused text leaves the value";
    }
    // What a field shows reads back as the same float.
    for (float f : {0.06f, 0.4f, 1.2f, 1e-7f, 3.4028235e38f, -0.0f, 123456.79f, 0.1f + 0.2f}) {
        // ConstantText must give a text that parses back to the same float, including the largest
        // float, 1e-7 and 0.1f + 0.2f.
        float back = 0.0f;
        ASSERT_EQ(ParseConstant(ConstantText(f), back), Parsed::Number) << ConstantText(f);
        // memcmp rather than ==, so -0.0 has to come back with its sign bit.
        EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0) << ConstantText(f);
    }
    EXPECT_EQ(ConstantText(0.06f), "0.06");
    // A whole value shows without a decimal point or a trailing zero.
    EXPECT_EQ(ConstantText(40.0f), "40");
}

// A set is offered for a role only if the store has channels for it. The other-feeder role also
// offers 0, which labels as "none". A label joins the phase names with "/" and adds "of set N"; a
// set with no channels reads "set N (no channels)".
TEST_F(LineConstRules, SetsOfferedByTheirChannelsNames) {
    EXPECT_EQ(OfferedSets(st(), SetRole::Current), (std::vector<int>{1, 2}));
    EXPECT_EQ(OfferedSets(st(), SetRole::Voltage), (std::vector<int>{1, 2}));
    EXPECT_EQ(OfferedSets(st(), SetRole::OtherCurrent), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SetLabel(st(), SetRole::Current, 2), "Line2 Ia/Line2 Ib/Line2 Ic of set 2");
    EXPECT_EQ(SetLabel(st(), SetRole::Voltage, 1), "Line1 Va/Line1 Vb/Line1 Vc of set 1");
    EXPECT_EQ(SetLabel(st(), SetRole::OtherCurrent, 2), "Line2 Ia/Line2 Ib/Line2 Ic of set 2");
    EXPECT_EQ(SetLabel(st(), SetRole::OtherCurrent, 0), "none");
    EXPECT_EQ(SetLabel(st(), SetRole::Current, 7), "set 7 (no channels)");
    EXPECT_EQ(SetLabel(st(), SetRole::Current, 0), "set 0 (no channels)");
    EXPECT_EQ(SetLabel(st(), SetRole::Voltage, 11), "set 11 (no channels)");

    // Names as the channels carry them: blanks trimmed, an empty name by its number, a missing
    // phase left out, a set with its residual channel alone by that one.
    ViewerState& d = st().Disp;
    // SouDat[0] is set 1 and maps each element to a channel index, with -1 meaning absent. Channel
    // 5's name is cleared so it shows as CH6, and channel 4 gets a padded name that the label
    // trims to "Ia".
    std::memset(st().Channels[5].Name, 0, sizeof st().Channels[5].Name);
    std::memcpy(st().Channels[4].Name, "  Ia  ", 6);
    // Clears the two bytes after the copied text, so the name ends at "  Ia  ".
    std::memset(st().Channels[4].Name + 6, 0, 2);
    d.SouDat[0][kSouIc] = -1;
    EXPECT_EQ(SetLabel(st(), SetRole::Current, 1), "Ia/CH6 of set 1");
    // With Va, Vb and Vc gone from set 2, the voltage label falls back to the residual channel
    // alone.
    for (int e : {kSouVa, kSouVb, kSouVc}) d.SouDat[1][e] = -1;
    EXPECT_EQ(SetLabel(st(), SetRole::Voltage, 2), "Line2 Vo of set 2");
    d.SouDat[1][kSouV0] = 16;  // not an analog channel: the set has no voltages
    // With no voltage channel left, set 2 is no longer a voltage set and drops out of the offered
    // list.
    EXPECT_FALSE(SetExists(st(), SetRole::Voltage, 2));
    EXPECT_EQ(OfferedSets(st(), SetRole::Voltage), (std::vector<int>{1}));
    // The other feeder's set needs its own entries (I'0 I'a I'b I'c).
    for (int e = kSouI0Other; e <= kSouIcOther; ++e) d.SouDat[1][e] = -1;
    // Set 2 keeps its own current channels, so it remains a CT set. It is no longer an
    // other-feeder set, because that role reads only the entries from kSouI0Other to kSouIcOther.
    EXPECT_TRUE(SetExists(st(), SetRole::Current, 2));
    EXPECT_FALSE(SetExists(st(), SetRole::OtherCurrent, 2));
}

// NewEntry takes its CT and PT sets from the viewer's selections in SouIndex. The other set and
// ratio flag start at 0. The four line constants start empty, so OK needs them typed, while Rm and
// Xm start at "0".
TEST_F(LineConstRules, NewAndStoredEntries) {
    ViewerState& d = st().Disp;
    d.SouIndex[0] = 1;
    d.SouIndex[1] = 0;
    Entry e = NewEntry(st());
    EXPECT_EQ(e.ctSet, 1);
    EXPECT_EQ(e.ptSet, 2);
    EXPECT_EQ(e.otherCtSet, 0);
    EXPECT_EQ(e.ratioFlag, 0);
    EXPECT_EQ(e.values, (std::array<std::string, kValues>{"", "", "", "", "0", "0"}));
    // A selection the record does not have (restored from a file) gives the first set offered.
    d.SouIndex[0] = 7;
    d.SouIndex[1] = -3;
    e = NewEntry(st());
    EXPECT_EQ(e.ctSet, 1);
    EXPECT_EQ(e.ptSet, 1);

    LineConstRecord r = Demo(2, 1);
    r.otherCtSet = 1;
    r.ratioFlag = 1;
    r.rm = 0.05f;
    // EntryOf turns each float into its ConstantText, so 0.05f shows as "0.05" and the untouched
    // xm as "0".
    e = EntryOf(r);
    EXPECT_EQ(e.ctSet, 2);
    EXPECT_EQ(e.otherCtSet, 1);
    EXPECT_EQ(e.ptSet, 1);
    EXPECT_EQ(e.values,
              (std::array<std::string, kValues>{"0.2", "1.2", "0.06", "0.4", "0.05", "0"}));
    // Taken back unchanged, the entry is the record bit for bit.
    LineConstRecord back;
    // Because the texts parse back to the same bits, checking an unchanged entry rebuilds r
    // exactly, down to its ratio flag and other set.
    ASSERT_TRUE(CheckEntry(st(), e, {}, back).ok);
    EXPECT_TRUE(SameLineConstBytes(back, r));

    // The ratio flag follows the box; a stored value other than 0 or 1 stays while the box is
    // left as it showed it.
    struct Ratio {
        uint16_t before;
        bool checked;
        uint16_t after;
    };
    // When the box is checked the flag becomes 1. When it is unchecked, a stored 0 or 1 becomes 0,
    // while 5 stays 5.
    for (const Ratio& c : {Ratio{0, false, 0}, Ratio{0, true, 1}, Ratio{1, true, 1},
                           Ratio{1, false, 0}, Ratio{5, false, 5}, Ratio{5, true, 1}})
        EXPECT_EQ(RatioFlagAfter(c.before, c.checked), c.after) << c.before << c.checked;
}

// Each case makes one change to a valid entry and expects CheckEntry to refuse it, naming the
// field to focus and the message to show. Sets are checked before values, and a value's text
// before its range. R0 and R1 may be 0; X0 and X1 must be above 0. Rm and Xm must be 0 unless
// another feeder set is chosen. The bound is 10 ohm per km, or 100 when the ratio flag is 1, and
// for Xm it applies to the size.
TEST_F(LineConstRules, RefusedEntriesNameTheirField) {
    const Entry good = EntryOf(Demo());
    struct Case {
        const char* name;
        void (*change)(Entry&, RecordStore&);
        int field;
        const char* message;
    };
    const Case cases[] = {
        {"CT set the record lacks", [](Entry& e, RecordStore&) { e.ctSet = 7; }, kFieldCt,
         "Phase set 7 has no currents.\nChoose a CT set of this record."},
        {"CT set 0", [](Entry& e, RecordStore&) { e.ctSet = 0; }, kFieldCt,
         "Phase set 0 has no currents.\nChoose a CT set of this record."},
        {"CT set past 10", [](Entry& e, RecordStore&) { e.ctSet = 65535; }, kFieldCt,
         "Phase set 65535 has no currents.\nChoose a CT set of this record."},
        {"CT set whose channels went",
         [](Entry&, RecordStore& s) {
             // Removes set 1's current channels from the store, so the CT set the entry still
             // names has no currents.
             for (int k = kSouIa; k <= kSouI0; ++k) s.Disp.SouDat[0][k] = -1;
         },
         kFieldCt, "Phase set 1 has no currents.\nChoose a CT set of this record."},
        {"other-feeder set the record lacks", [](Entry& e, RecordStore&) { e.otherCtSet = 3; },
         kFieldOtherCt,
         "Phase set 3 has no currents of the other feeder.\nChoose another set, or none."},
        {"PT set the record lacks", [](Entry& e, RecordStore&) { e.ptSet = 10; }, kFieldPt,
         "Phase set 10 has no voltages.\nChoose a PT set of this record."},
        {"R0 empty", [](Entry& e, RecordStore&) { e.values[0] = ""; }, kFieldFirstValue + 0,
         "Enter a number for R0 (ohm per km)."},
        {"X0 not a number", [](Entry& e, RecordStore&) { e.values[1] = "1.2j"; },
         kFieldFirstValue + 1, "Enter a number for X0 (ohm per km)."},
        {"R1 infinite", [](Entry& e, RecordStore&) { e.values[2] = "inf"; }, kFieldFirstValue + 2,
         "R1 must be a finite number."},
        {"X1 zero", [](Entry& e, RecordStore&) { e.values[3] = "0"; }, kFieldFirstValue + 3,
         "X1 must be above 0."},
        {"X1 negative", [](Entry& e, RecordStore&) { e.values[3] = "-0.4"; }, kFieldFirstValue + 3,
         "X1 must be above 0."},
        {"X1 NaN", [](Entry& e, RecordStore&) { e.values[3] = "nan"; }, kFieldFirstValue + 3,
         "X1 must be a finite number."},
        {"Rm beyond float", [](Entry& e, RecordStore&) { e.values[4] = "1e40"; },
         kFieldFirstValue + 4, "Rm must be a finite number."},
        {"Xm text", [](Entry& e, RecordStore&) { e.values[5] = "zero"; }, kFieldFirstValue + 5,
         "Enter a number for Xm (ohm per km)."},
        // Constants no line has.
        {"R0 negative", [](Entry& e, RecordStore&) { e.values[0] = "-0.2"; }, kFieldFirstValue + 0,
         "R0 must be 0 or more."},
        {"X0 zero", [](Entry& e, RecordStore&) { e.values[1] = "0"; }, kFieldFirstValue + 1,
         "X0 must be above 0."},
        {"X0 negative", [](Entry& e, RecordStore&) { e.values[1] = "-1.2"; }, kFieldFirstValue + 1,
         "X0 must be above 0."},
        {"R1 negative", [](Entry& e, RecordStore&) { e.values[2] = "-0.06"; }, kFieldFirstValue + 2,
         "R1 must be 0 or more."},
        {"X0 beyond the bound", [](Entry& e, RecordStore&) { e.values[1] = "10.5"; },
         kFieldFirstValue + 1, "X0 must be at most 10 ohm per km."},
        {"X1 1e30", [](Entry& e, RecordStore&) { e.values[3] = "1e30"; }, kFieldFirstValue + 3,
         "X1 must be at most 10 ohm per km."},
        {"R1 beyond the bound", [](Entry& e, RecordStore&) { e.values[2] = "12"; },
         kFieldFirstValue + 2, "R1 must be at most 10 ohm per km."},
        {"Xm beyond the bound",
         [](Entry& e, RecordStore&) {
             // Choosing other set 2 satisfies the parallel-line rule, so the check reaches Xm's
             // bound: -11 exceeds 10 in size.
             e.otherCtSet = 2;
             e.values[5] = "-11";
         },
         kFieldFirstValue + 5, "Xm must be at most 10 ohm per km in size."},
        {"secondary values beyond their bound",
         [](Entry& e, RecordStore&) {
             // With the ratio flag at 1 the bound is 100, so 150 is still refused.
             e.ratioFlag = 1;
             e.values[1] = "150";
         },
         kFieldFirstValue + 1, "X0 must be at most 100 ohm per km."},
        {"Rm without a parallel line", [](Entry& e, RecordStore&) { e.values[4] = "0.05"; },
         kFieldOtherCt,
         "Rm and Xm need the other feeder's currents.\n"
         "Choose an other-feeder CT set, or enter 0 for both."},
        {"Xm without a parallel line", [](Entry& e, RecordStore&) { e.values[5] = "-0.3"; },
         kFieldOtherCt,
         "Rm and Xm need the other feeder's currents.\n"
         "Choose an other-feeder CT set, or enter 0 for both."},
        {"the first of two faults",
         [](Entry& e, RecordStore&) {
             // Xm's text and the PT set are both wrong, and the PT set's message wins, because
             // sets are checked before values.
             e.values[5] = "zero";
             e.ptSet = 4;
         },
         kFieldPt, "Phase set 4 has no voltages.\nChoose a PT set of this record."},
    };
    for (const Case& c : cases) {
        SetUp();
        Entry e = good;
        c.change(e, st());
        // out is preset to Demo(9, 9); a refused entry must leave it byte for byte as it was.
        LineConstRecord out = Demo(9, 9);
        const Check r = CheckEntry(st(), e, {}, out);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.field, c.field) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_TRUE(SameLineConstBytes(out, Demo(9, 9))) << c.name << ": nothing taken";
    }

    // Another record of the list for the same CT and PT sets; a different pair is taken.
    LineConstRecord out;
    // The list holds the other stored records. Demo(1, 1) has the same CT and PT pair as the
    // entry, so the entry is refused on the CT field.
    const Check twice = CheckEntry(st(), good, {Demo(2, 2), Demo(1, 1)}, out);
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.field, kFieldCt);
    EXPECT_EQ(twice.message,
              "The list has constants for CT set 1 and PT set 1 already.\n"
              "Edit that record instead.");
    // (2, 1) and (1, 2) each share one set with the entry but not both, so the entry is taken.
    EXPECT_TRUE(CheckEntry(st(), good, {Demo(2, 1), Demo(1, 2)}, out).ok);
    // Accepted: a parallel line, mutual constants, X1 just above 0.
    Entry e = good;
    e.otherCtSet = 2;
    // 1e-30 passes the "above 0" rule for X1. Rm -0.01 passes because only its size is bounded and
    // another feeder set is chosen.
    e.values[3] = "1e-30";
    e.values[4] = "-0.01";
    ASSERT_TRUE(CheckEntry(st(), e, {}, out).ok);
    EXPECT_EQ(out.otherCtSet, 2);
    EXPECT_EQ(out.x1, 1e-30f);
    EXPECT_EQ(out.rm, -0.01f);
    // At the bound, and secondary values beyond the primary bound.
    e.values[1] = "10";
    EXPECT_TRUE(CheckEntry(st(), e, {}, out).ok);
    // With the ratio flag at 1, X0 = 60 is beyond the 10 bound but within 100.
    e.ratioFlag = 1;
    e.values[1] = "60";
    ASSERT_TRUE(CheckEntry(st(), e, {}, out).ok);
    EXPECT_EQ(out.x0, 60.0f);
}

TEST_F(LineConstRules, RowsOfTheList) {
    LineConstRecord r = Demo(2, 1);
    r.otherCtSet = 1;
    // Columns 0 to 2 carry the same labels SetLabel gives for the CT, other CT and PT sets.
    // Columns 4 to 9 carry the six constants as ConstantText writes them.
    const auto t = RowTexts(st(), r);
    EXPECT_EQ(t[0], "Line2 Ia/Line2 Ib/Line2 Ic of set 2");
    EXPECT_EQ(t[1], "Line1 Ia/Line1 Ib/Line1 Ic of set 1");
    EXPECT_EQ(t[2], "Line1 Va/Line1 Vb/Line1 Vc of set 1");
    EXPECT_EQ(t[3], "0");
    EXPECT_EQ(t[4] + " " + t[5] + " " + t[6] + " " + t[7] + " " + t[8] + " " + t[9],
              "0.2 1.2 0.06 0.4 0 0");
}

TEST_F(LineConstRules, StoredRecordsThroughSaveAndLoad) {
    RecordStore& s = st();
    // The six carried bytes of the head belong to the file: kept through a replace.
    const uint8_t carried[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(s.LineConstHead.carried, carried, 6);
    // The flag is cleared first, so the check below shows that ReplaceLineConstants itself marks
    // the store modified.
    s.Setting.bModified = 0;
    LineConstRecord second = Demo(2, 2);
    second.otherCtSet = 1;
    second.ratioFlag = 1;
    second.xm = 0.125f;
    ReplaceLineConstants(s, {Demo(), second});
    EXPECT_EQ(s.Setting.bModified, 1);
    EXPECT_EQ(s.Setting.LineConstCount, 2);
    // A 12-byte head plus 32 bytes for each of the two records, 76 in all.
    EXPECT_EQ(s.LineConstHead.total, 12u + 64u);
    EXPECT_EQ(s.LineConstHead.recordSize, 32);
    EXPECT_EQ(std::memcmp(s.LineConstHead.carried, carried, 6), 0);
    const std::vector<uint8_t> bytes = s.LineConst;
    ASSERT_EQ(bytes.size(), 64u);

    std::vector<uint8_t> file;
    // Build writes the store into file bytes. Emptying the store next means the load has to bring
    // the records back from the file alone.
    OscFileWriter::Build(file);
    ReplaceLineConstants(s, {});
    EXPECT_EQ(StoredLineConstants(s).size(), 0u);
    SilentSink sink;
    // The reader loads into the same store the test reads through s, restoring the raw bytes, the
    // count and the head's carried bytes.
    ASSERT_TRUE(OscFileReader(sink).Load(file.data(), file.size()));
    EXPECT_EQ(s.LineConst, bytes);
    EXPECT_EQ(s.Setting.LineConstCount, 2);
    EXPECT_EQ(s.LineConstHead.total, 76u);
    EXPECT_EQ(std::memcmp(s.LineConstHead.carried, carried, 6), 0);
    const std::vector<LineConstRecord> back = StoredLineConstants(s);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(SameLineConstBytes(back[0], Demo()));
    EXPECT_TRUE(SameLineConstBytes(back[1], second));

    // Deleting every record leaves a head-only block, and so does the file.
    ReplaceLineConstants(s, {});
    // With no records left, only the 12-byte head remains.
    EXPECT_EQ(s.LineConstHead.total, 12u);
    OscFileWriter::Build(file);
    ASSERT_TRUE(OscFileReader(sink).Load(file.data(), file.size()));
    EXPECT_EQ(s.Setting.LineConstCount, 0);
    EXPECT_TRUE(s.LineConst.empty());

    // A count the bytes do not hold reads as far as they reach; a negative one as none.
    ReplaceLineConstants(s, {Demo()});
    // Only 32 bytes are stored, so a count of 5 yields the one record they hold, and -2 yields
    // none.
    s.Setting.LineConstCount = 5;
    EXPECT_EQ(StoredLineConstants(s).size(), 1u);
    s.Setting.LineConstCount = -2;
    EXPECT_EQ(StoredLineConstants(s).size(), 0u);
}
