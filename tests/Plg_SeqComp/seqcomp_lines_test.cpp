// The symmetrical-component table as the window draws it, read back as text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Plg_SeqComp/SeqCompLines.h"
#include "plugin/ValueRules.h"
#include "tests/Plg_SeqComp/PictureRows.h"
#include "tests/plugin/SineRecord.h"
#include "tools/recordgen/RecordGen.h"

namespace {

// Each test gets its own record store through rec, and the helpers read rows back as text. Row, At
// and Pattern rebuild the whole picture on every call, so a change made to st() between two calls
// shows up in the next one.
class SeqCompLines : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }
    std::string Row(int r) {
        return rows::TextAt(seqcomp::BuildPicture(Host()), 8, seqcomp::kRowY[r]);
    }
    // Row reads the table rows at seqcomp::kRowY, while At reads any line at x = 8, such as the
    // header at y = 4 or the time line.
    std::string At(int y) { return rows::TextAt(seqcomp::BuildPicture(Host()), 8, y); }
    // One letter per row: D dashes, V value without angle, A value and angle.
    std::string Pattern() {
        // Pattern returns one letter per row, with a '|' after the third row to split the voltage
        // group from the current group. For example, "AVV|DDD" means the positive voltage row has
        // an angle, the other two voltage rows have only a value, and all three current rows are
        // dashes.
        std::string p;
        for (int r = 0; r < seqcomp::kRows; ++r) {
            const std::string t = Row(r);
            // Only a row whose value and angle are both dashes counts as D. A row such as "0.00V
            // ----------" ends in dashes rather than "deg.", so it falls through to V.
            if (t.find(": ----------  ----------") != std::string::npos)
                p += 'D';
            else if (t.size() > 4 && t.compare(t.size() - 4, 4, "deg.") == 0)
                p += 'A';
            else
                p += 'V';
            if (r == 2) p += '|';
        }
        return p;
    }
};

// The balanced sine record shows only positive sequence: 100 V at the reference, and 5 A lagging
// it by 30 degrees. The picture holds 8 texts: the header, the six rows and the time line.
TEST_F(SeqCompLines, BalancedSetHasOnlyPositiveSequence) {
    EXPECT_EQ(At(4), "                   (Primary)    Lag angle ");
    EXPECT_EQ(Row(0), "Posi. phase volt. :   100.00V     0.00deg.");
    EXPECT_EQ(Row(1), "Nega. phase volt. :     0.00V   ----------");
    EXPECT_EQ(Row(2), " Zero phase volt. :     0.00V   ----------");
    EXPECT_EQ(Row(3), "Posi. phase curr. :     5.00A    30.00deg.");
    EXPECT_EQ(Row(4), "Nega. phase curr. :     0.00A   ----------");
    EXPECT_EQ(Row(5), " Zero phase curr. :     0.00A   ----------");
    EXPECT_EQ(At(seqcomp::kTimeLineY), " Top - cursor1:   100.0msec");
    EXPECT_EQ(rows::TextCount(seqcomp::BuildPicture(Host())), 8);

    // The magnitude and angle indices follow the row order: 0 to 2 are the positive, negative and
    // zero voltages, and 3 to 5 the same for current. Negative and zero stay below 0.01, which is
    // why their rows show no angle.
    const seqcomp::Table t = seqcomp::ComputeTable(Host());
    EXPECT_NEAR(t.magnitude[0], 100.0, 0.01);
    EXPECT_LT(t.magnitude[1], 0.01);
    EXPECT_LT(t.magnitude[2], 0.01);
    EXPECT_NEAR(t.magnitude[3], 5.0, 0.001);
    EXPECT_NEAR(t.angle[3], 30.0, 0.01);
}

TEST_F(SeqCompLines, SwappedPhasesGiveNegativeSequence) {
    // Swapping phases b and c reverses the rotation. The 100 V and 5 A therefore move from the
    // positive rows to the negative rows, with the same angles.
    std::swap(st().Disp.SouDat[0][1], st().Disp.SouDat[0][2]);  // Vb <-> Vc
    std::swap(st().Disp.SouDat[0][5], st().Disp.SouDat[0][6]);  // Ib <-> Ic
    EXPECT_EQ(Row(0), "Posi. phase volt. :     0.00V   ----------");
    EXPECT_EQ(Row(1), "Nega. phase volt. :   100.00V     0.00deg.");
    EXPECT_EQ(Row(3), "Posi. phase curr. :     0.00A   ----------");
    EXPECT_EQ(Row(4), "Nega. phase curr. :     5.00A    30.00deg.");
}

TEST_F(SeqCompLines, LeadConventionAndZeroSequence) {
    // With IsouMode 0 the header switches to the lead convention, and the current's 30 degrees lag
    // is shown as 360 - 30 = 330.
    st().Setting.IsouMode = 0;
    EXPECT_EQ(At(4), "                   (Primary)    Lead angle");
    EXPECT_EQ(Row(3), "Posi. phase curr. :     5.00A   330.00deg.");
    // The same 30 V in all three phases: only zero sequence, lagging Va by 90.
    testrec::FillSineRecord(st());
    for (int c = 0; c < 3; ++c) rows::SetSine(st(), c, 3000.0, 0.0);
    // The angle reference moves from channel 0 to channel 4, so the zero-sequence angle is
    // measured against that channel.
    st().Disp.Kijun_ch = 4;  // Ia, itself lagging by 30
    EXPECT_EQ(Row(0), "Posi. phase volt. :     0.00V   ----------");
    EXPECT_EQ(Row(2), " Zero phase volt. :    30.00V   330.00deg.");
}

// A single-phase fault of a generated record: negative and zero sequence appear in both groups
// once the cursor is a cycle past the inception; before it the set is balanced.
TEST_F(SeqCompLines, GeneratedFaultRecord) {
    // FillSyntheticRecord writes into the global Store() rather than the fixture's store. The host
    // data is therefore built from that store, and the cursor and angle settings are set on it
    // afterwards.
    SyntheticRecordOptions o;
    o.trigger = 800;
    FillSyntheticRecord(o);
    RecordStore& g = Store();
    uint8_t* lc = nullptr;
    DlgHostData data{};
    plugin::FillHostDataFrom(g, data, &lc);
    g.Disp.Active = 0;
    g.Disp.Kijun_ch = 0;
    g.Setting.IsouMode = 1;
    g.Setting.Flag_Language = 1;
    const plugin::HostView host(&data);

    // The cursor at 700 is before the trigger at 800. The set is still balanced there, so negative
    // and zero sequence stay under a thousandth of the positive sequence.
    g.Disp.NewLine[0] = 700;
    seqcomp::Table t = seqcomp::ComputeTable(host);
    ASSERT_TRUE(t.voltages && t.currents);
    const double v1 = t.magnitude[0];
    EXPECT_GT(v1, 1.0);
    EXPECT_LT(t.magnitude[1], v1 * 1e-3);
    EXPECT_LT(t.magnitude[2], v1 * 1e-3);
    EXPECT_LT(t.magnitude[4], t.magnitude[3] * 1e-3);

    // This puts the cursor at 928, 128 samples after the trigger, where the fault is in the data.
    g.Disp.NewLine[0] = 800 + 2 * 64;
    t = seqcomp::ComputeTable(host);
    EXPECT_GT(t.magnitude[1], v1 * 0.1);  // the sag of Va: V2 = V0 = (8000 - 2400) / 8000 x V1 / 3
    // Negative and zero sequence voltage must agree within 1% of each other, and negative and zero
    // sequence current within 10%.
    EXPECT_NEAR(t.magnitude[1], t.magnitude[2], t.magnitude[1] * 0.01);
    EXPECT_GT(t.magnitude[4], t.magnitude[3] * 0.5);  // a large Ia alone: I1 = I2 = I0
    EXPECT_NEAR(t.magnitude[4], t.magnitude[5], t.magnitude[4] * 0.1);
    // The negative-sequence current is now large enough to earn an angle, so its row ends in
    // "deg.".
    const std::string row = rows::TextAt(seqcomp::BuildPicture(host), 8, seqcomp::kRowY[4]);
    EXPECT_NE(row.find("deg."), std::string::npos) << row;
}

TEST_F(SeqCompLines, UnitTexts) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        int row;
        const char* text;
    };
    // Each case changes the unit code, the calibration or the mA switches of one group, then
    // checks the positive-sequence row of that group. The "4 mA with only the flag" case shows
    // that Flag_Disp_mA alone leaves the value in amperes, where it rounds to 0.00 and loses its
    // angle.
    const Case cases[] = {
        {"voltage unit code 1: unscaled, no unit", [](RecordStore& s) { s.Channels[0].Unit = 1; },
         0, "Posi. phase volt. :   100.00      0.00deg."},
        {"10 kV",
         [](RecordStore& s) {
             for (int c = 0; c < 3; ++c) rows::SetCalib(s, c, 1.0);
         },
         0, "Posi. phase volt. :    10.00kV    0.00deg."},
        {"kV unit code 128: 100 kV",
         [](RecordStore& s) {
             for (int c = 0; c < 3; ++c) s.Channels[c].Unit = 128;
         },
         0, "Posi. phase volt. :   100.00kV    0.00deg."},
        {"4 mA with both switches",
         [](RecordStore& s) {
             for (int c = 4; c < 7; ++c) rows::SetCalib(s, c, 0.0000008);
             s.Setting.Flag_Disp_mA = 1;
             s.Setting.Disp_mA = 1;
         },
         3, "Posi. phase curr. :     4.00mA   30.00deg."},
        {"4 mA with only the flag",
         [](RecordStore& s) {
             for (int c = 4; c < 7; ++c) rows::SetCalib(s, c, 0.0000008);
             s.Setting.Flag_Disp_mA = 1;
         },
         3, "Posi. phase curr. :     0.00A   ----------"},
        {"unit code 113 below 1: mA",
         [](RecordStore& s) {
             for (int c = 4; c < 7; ++c) s.Channels[c].Unit = 113;
         },
         3, "Posi. phase curr. :     5.00mA   30.00deg."},
        {"unit code 113 at 5 A",
         [](RecordStore& s) {
             for (int c = 4; c < 7; ++c) {
                 s.Channels[c].Unit = 113;
                 rows::SetCalib(s, c, 1.0);
             }
         },
         3, "Posi. phase curr. :     5.00A    30.00deg."},
        {"unit code 65 is shown as it is", [](RecordStore& s) { s.Channels[4].Unit = 65; }, 3,
         "Posi. phase curr. :     5.00     30.00deg."},
        {"kA unit code 129",
         [](RecordStore& s) {
             for (int c = 4; c < 7; ++c) {
                 s.Channels[c].Unit = 129;
                 rows::SetCalib(s, c, 0.000001);
             }
         },
         3, "Posi. phase curr. :     5.00A    30.00deg."},
        // The angle is chosen by the value before rounding: 0.006 A rounds to 0.01 but has none.
        {"below 0.01 before rounding",
         [](RecordStore& s) {
             for (int c = 4; c < 7; ++c) rows::SetCalib(s, c, 0.0000012);
         },
         3, "Posi. phase curr. :     0.01A   ----------"},
    };
    // The record is refilled before each case, so a change made by one case does not carry into
    // the next.
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        c.change(st());
        EXPECT_EQ(Row(c.row), c.text) << c.name;
    }
}

// Missing, unusable or out-of-range inputs never reach past a buffer: the group (or both) shows
// dashes while the other group keeps its values.
TEST_F(SeqCompLines, AbsentGroups) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        const char* pattern;
    };
    // A fault on the voltage side (Conv 0, a bad set index, or Vc's window past the buffer) dashes
    // only the voltage group, and a fault on the current side dashes only the current group. A bad
    // cursor, active cursor, cycle length or reference channel dashes both groups. The cursor at N
    // - 1 fails where N passes, so the cursor must be at least N for the table to show values.
    const Case cases[] = {
        {"as loaded", [](RecordStore&) {}, "AVV|AVV"},
        {"Ic unassigned", [](RecordStore& s) { s.Disp.SouDat[0][6] = -1; }, "AVV|DDD"},
        {"Vb Conv 0", [](RecordStore& s) { rows::SetConv(s, 1, 0.0); }, "DDD|AVV"},
        {"Ia Conv negative", [](RecordStore& s) { rows::SetConv(s, 4, -1.0); }, "AVV|DDD"},
        {"cursor at N - 1", [](RecordStore& s) { s.Disp.NewLine[1] = testrec::kN - 1; }, "DDD|DDD"},
        {"cursor at N", [](RecordStore& s) { s.Disp.NewLine[1] = testrec::kN; }, "AVV|AVV"},
        {"cursor negative", [](RecordStore& s) { s.Disp.NewLine[1] = -2000000000; }, "DDD|DDD"},
        {"cursor at the common length", [](RecordStore& s) { s.Disp.NewLine[1] = s.CommonLength; },
         "DDD|DDD"},
        {"active cursor 9", [](RecordStore& s) { s.Disp.Active = 9; }, "DDD|DDD"},
        {"samples per cycle 0", [](RecordStore& s) { s.SamplesPerCycle = 0; }, "DDD|DDD"},
        {"reference -1", [](RecordStore& s) { s.Disp.Kijun_ch = -1; }, "DDD|DDD"},
        {"reference 16", [](RecordStore& s) { s.Disp.Kijun_ch = 16; }, "DDD|DDD"},
        {"reference 99999", [](RecordStore& s) { s.Disp.Kijun_ch = 99999; }, "DDD|DDD"},
        {"reference window past the buffer",
         [](RecordStore& s) { s.StartIndex[0] = kMaxSamples - 100; }, "DDD|DDD"},
        {"Vc window past the buffer", [](RecordStore& s) { s.StartIndex[2] = kMaxSamples - 100; },
         "DDD|AVV"},
        {"voltage set 10", [](RecordStore& s) { s.Disp.SouIndex[0] = 10; }, "DDD|AVV"},
        {"current set -1", [](RecordStore& s) { s.Disp.SouIndex[1] = -1; }, "AVV|DDD"},
        {"Ib channel 40", [](RecordStore& s) { s.Disp.SouDat[0][5] = 40; }, "AVV|DDD"},
    };
    // Besides the pattern, every case must still draw 8 texts. Absent values are therefore
    // replaced by dashes, and no row is ever dropped.
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        c.change(st());
        EXPECT_EQ(Pattern(), c.pattern) << c.name;
        EXPECT_EQ(rows::TextCount(seqcomp::BuildPicture(Host())), 8) << c.name;
    }
}

}  // namespace
