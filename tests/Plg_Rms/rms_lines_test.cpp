// The RMS and phase table as the window draws it, read back as text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Plg_Rms/RmsLines.h"
#include "plugin/ValueRules.h"
#include "tests/plugin/SineRecord.h"

namespace {

// Rows 0 to 6 hold the voltage group and rows 8 to 14 the current group; row 7 stays blank, and
// Pattern marks that gap with '|'.
const int kDrawnRows[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};

// Each accessor rebuilds the picture from the fixture's own sine record, so any change made
// through st() shows up in the next Row, At or Pattern call.
class RmsLines : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }
    pic::Picture Lines() { return rms::BuildPicture(Host()); }
    // The text drawn at the top y; empty when nothing is drawn there.
    std::string At(int y) {
        // Returns the first text item whose top y matches, and also requires it to start at x 8;
        // an empty result means no text was drawn at that height.
        const pic::Picture picture = Lines();
        for (const pic::Primitive& l : picture.items())
            if (l.kind == pic::Kind::Text && l.pts[0].y == y) {
                EXPECT_EQ(l.pts[0].x, 8);
                return l.text;
            }
        return {};
    }
    // Rows start at y 24 and are 20 pixels apart, so row 16, the time line, lies at 24 + 20 * 16 =
    // 344.
    std::string Row(int r) { return At(24 + 20 * r); }
    // One letter per drawn row: D dash line, V value without angle, A value and angle.
    std::string Pattern() {
        // The dash test needs both the value and the angle dashed, so a row with a value but a
        // dashed angle falls through to V; on the balanced record Vo and Io are V, giving
        // "AAAVAAA|AAAVAAA".
        std::string p;
        for (int r : kDrawnRows) {
            const std::string t = Row(r);
            if (t.find(": ----------     ----------") != std::string::npos)
                p += 'D';
            else if (t.size() > 4 && t.compare(t.size() - 4, 4, "deg.") == 0)
                p += 'A';
            else
                p += 'V';
            if (r == 6) p += '|';
        }
        return p;
    }
};

TEST_F(RmsLines, BalancedSetAgainstVa) {
    // The header is drawn above the rows at y 4, outside the Row grid.
    EXPECT_EQ(At(4), "Elem. RMS(Primary)   Lag angle ");
    EXPECT_EQ(Row(0), "*Va :   100.00V        0.00deg.");
    EXPECT_EQ(Row(1), " Vb :   100.00V      120.00deg.");
    EXPECT_EQ(Row(2), " Vc :   100.00V      240.00deg.");
    EXPECT_EQ(Row(3), " Vo :     0.00V      ----------");
    // Line-to-line: sqrt(3) times the phase value, Vab at 330 in the lag convention.
    EXPECT_EQ(Row(4), " Vab:   173.21V      330.00deg.");
    EXPECT_EQ(Row(8), " Ia :     5.00A       30.00deg.");
    EXPECT_EQ(At(344), " Top - cursor1:   100.0msec");
    // Nothing is drawn in the gap row 7 or in row 15, between the last current row and the time
    // line.
    EXPECT_EQ(At(24 + 20 * 7), "");
    EXPECT_EQ(At(24 + 20 * 15), "");

    const rms::Table t = rms::ComputeTable(Host());
    EXPECT_NEAR(t.rows[4].magnitude, std::sqrt(3.0) * t.rows[0].magnitude, 1e-3);
    EXPECT_NEAR(t.rows[4].angle, 330.0, 0.01);
    // The reference row is compared exactly, not within a tolerance, because its angle must come
    // out as exactly 0.
    EXPECT_EQ(t.rows[0].angle, 0.0);  // the reference itself: exactly 0
}

TEST_F(RmsLines, LeadConventionKeepsZeroAndMirrorsTheRest) {
    st().Setting.IsouMode = 0;
    EXPECT_EQ(At(4), "Elem. RMS(Primary)   Lead angle");
    EXPECT_EQ(Row(0), "*Va :   100.00V        0.00deg.");
    EXPECT_EQ(Row(1), " Vb :   100.00V      240.00deg.");
    EXPECT_EQ(Row(2), " Vc :   100.00V      120.00deg.");
    // From the displayed (lead) angles: Vab = Va - Vb leads by 30.
    EXPECT_EQ(Row(4), " Vab:   173.21V       30.00deg.");
}

TEST_F(RmsLines, CursorWithinFirstCycleGivesDashesEverywhere) {
    // One sample short of a full cycle, no row can be computed, so every row shows dashes in both
    // columns.
    st().Disp.NewLine[1] = testrec::kN - 1;
    for (int r : kDrawnRows) {
        std::string expect =
            std::string(" ") + plugin::PhaseLabel(1, 0, r) + ": ----------     ----------";
        if (r == 0) expect[0] = '*';
        EXPECT_EQ(Row(r), expect) << "row " << r;
    }
    st().Disp.NewLine[1] = testrec::kN;  // the first full cycle
    EXPECT_EQ(Pattern(), "AAAVAAA|AAAVAAA");
}

TEST_F(RmsLines, ReferenceSlotMarksItsRow) {
    // Slot 5 is Ib, list row 9. Angles become relative to Ib, so Ia shows 240 and Vb 330 instead
    // of 30 and 120.
    st().Disp.Kijun_ch2 = 5;  // Ib
    EXPECT_EQ(Row(0).substr(0, 5), " Va :");
    EXPECT_EQ(Row(9), "*Ib :     5.00A        0.00deg.");
    EXPECT_EQ(Row(8), " Ia :     5.00A      240.00deg.");
    EXPECT_EQ(Row(1), " Vb :   100.00V      330.00deg.");
}

TEST_F(RmsLines, LabelSchemes) {
    st().Setting.Flag_SouName = 2;
    EXPECT_EQ(Row(0).substr(0, 5), "*Vb :");
    EXPECT_EQ(Row(4).substr(0, 5), " Vbw:");
    EXPECT_EQ(Row(10).substr(0, 5), " Ir :");
    st().Setting.Flag_SouName = 1;
    EXPECT_EQ(Row(0).substr(0, 5), "*Vr :");
    // A scheme outside 0-2 reads as scheme 0.
    for (int scheme : {3, -1, 1000}) {
        st().Setting.Flag_SouName = scheme;
        EXPECT_EQ(Row(0).substr(0, 5), "*Va :") << scheme;
        EXPECT_EQ(Row(14).substr(0, 5), " Ica:") << scheme;
    }
}

// Values that come from a file (or a bad channel) never reach past a buffer: they show dashes,
// and rows that depend on them lose their values or angles.
TEST_F(RmsLines, OutOfRangeStateAndUnusableChannels) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        const char* pattern;
    };
    // A fault on one channel spreads to the rows built from it. For example, with Vb unusable, Vb,
    // Vab and Vbc lose everything ("ADAVDDA"). Without a usable reference, every value stays but
    // all angles turn to dashes ("VVVVDDD").
    const Case cases[] = {
        {"as loaded", [](RecordStore&) {}, "AAAVAAA|AAAVAAA"},
        {"unit code 2 on Vb", [](RecordStore& s) { s.Channels[1].Unit = 2; }, "ADAVDDA|AAAVAAA"},
        {"unit code 64 on Ia", [](RecordStore& s) { s.Channels[4].Unit = 64; }, "AAAVAAA|DAAVDAD"},
        {"Conv 0 on Vc",
         [](RecordStore& s) {
             StoreF64(reinterpret_cast<char*>(&s.Channels[2]) + offsetof(OscChannelRecord, Conv),
                      0.0);
         },
         "AADVADD|AAAVAAA"},
        {"active cursor 9", [](RecordStore& s) { s.Disp.Active = 9; }, "DDDDDDD|DDDDDDD"},
        {"active cursor -1", [](RecordStore& s) { s.Disp.Active = -1; }, "DDDDDDD|DDDDDDD"},
        {"cursor at the common length", [](RecordStore& s) { s.Disp.NewLine[1] = s.CommonLength; },
         "DDDDDDD|DDDDDDD"},
        {"cursor far out", [](RecordStore& s) { s.Disp.NewLine[1] = 1 << 30; }, "DDDDDDD|DDDDDDD"},
        {"cursor negative", [](RecordStore& s) { s.Disp.NewLine[1] = -5000; }, "DDDDDDD|DDDDDDD"},
        {"samples per cycle 0", [](RecordStore& s) { s.SamplesPerCycle = 0; }, "DDDDDDD|DDDDDDD"},
        {"samples per cycle negative", [](RecordStore& s) { s.SamplesPerCycle = -64; },
         "DDDDDDD|DDDDDDD"},
        {"common length beyond the buffers",
         [](RecordStore& s) {
             // The cursor is kept within the claimed common length but past the real buffers, so
             // only the buffer bound can reject it.
             s.CommonLength = 1 << 30;
             s.Disp.NewLine[1] = kMaxSamples + 10;
         },
         "DDDDDDD|DDDDDDD"},
        {"voltage set 10", [](RecordStore& s) { s.Disp.SouIndex[0] = 10; }, "DDDDDDD|VVVVDDD"},
        {"current set -3", [](RecordStore& s) { s.Disp.SouIndex[1] = -3; }, "AAAVAAA|DDDDDDD"},
        {"Vb channel 16", [](RecordStore& s) { s.Disp.SouDat[0][1] = 16; }, "ADAVDDA|AAAVAAA"},
        {"Vb channel 9999", [](RecordStore& s) { s.Disp.SouDat[0][1] = 9999; }, "ADAVDDA|AAAVAAA"},
        {"Va window past the buffer end",
         [](RecordStore& s) { s.StartIndex[0] = kMaxSamples - 320; }, "DVVVDDD|VVVVDDD"},
        {"Va start negative", [](RecordStore& s) { s.StartIndex[0] = -1000; }, "DVVVDDD|VVVVDDD"},
        {"reference slot 8", [](RecordStore& s) { s.Disp.Kijun_ch2 = 8; }, "VVVVDDD|VVVVDDD"},
        {"reference slot -1", [](RecordStore& s) { s.Disp.Kijun_ch2 = -1; }, "VVVVDDD|VVVVDDD"},
        {"reference Vo (no signal)", [](RecordStore& s) { s.Disp.Kijun_ch2 = 3; },
         "VVVVDDD|VVVVDDD"},
        // A DC channel (kind low byte 0x11, the converter's 0x211) and a recorder unit take no
        // part in phase work, as in the viewer's own windows; other high bytes do.
        {"Vb a DC channel", [](RecordStore& s) { s.Channels[1].type = 0x211; }, "ADAVDDA|AAAVAAA"},
        {"Ib kind 0x11", [](RecordStore& s) { s.Channels[5].type = 0x11; }, "AAAVAAA|ADAVDDA"},
        {"Vc a recorder unit", [](RecordStore& s) { s.Channels[2].Unit = 150; }, "AADVADD|AAAVAAA"},
        {"Vb kind 0x210", [](RecordStore& s) { s.Channels[1].type = 0x210; }, "AAAVAAA|AAAVAAA"},
    };
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        c.change(st());
        EXPECT_EQ(Pattern(), c.pattern) << c.name;
        // However bad the state, the picture always holds 16 items: the header, 14 rows and the
        // time line.
        EXPECT_EQ(Lines().size(), 16u) << c.name;  // header, 14 rows, time line
    }
}

TEST_F(RmsLines, NoReferenceMarkForAnInvalidSlot) {
    st().Disp.Kijun_ch2 = 8;
    // With an invalid reference slot, no row carries the '*' mark, including row 0.
    for (int r : kDrawnRows) EXPECT_NE(Row(r)[0], '*') << r;
}

TEST_F(RmsLines, HeaderAndTimeLine) {
    // Only the part in parentheses changes, and the header keeps its width: "(2ndary:FR)" takes
    // the place of "(Primary)   ".
    st().Setting.HenseiType = 1;
    EXPECT_EQ(At(4), "Elem. RMS(2ndary:FR) Lag angle ");
    st().Setting.HenseiType = 2;
    EXPECT_EQ(At(4), "Elem. RMS(2ndary:RY) Lag angle ");

    st().Disp.TimeMode = 1;
    st().Disp.NewLine[0] = 64;
    // Cursor 0 at sample 64 and cursor 1 at 320 are 80 ms apart on this record.
    EXPECT_EQ(At(344), " Cursor0 - cursor1:    80.0msec");
    st().Setting.SecondCycle = 1;
    // In cycle mode the 80 ms reads as 4.0 cycles, one cycle being 20 ms here; below, the 100 ms
    // from the top reads as 5.0.
    EXPECT_EQ(At(344), " Cursor0 - cursor1:   4.0cycle");
    st().Disp.TimeMode = 0;
    EXPECT_EQ(At(344), " Top - cursor1:   5.0cycle");
    st().SamplesPerCycle = 0;
    // Without a cycle length, or in the next check without a sampling frequency, the time shows 0
    // and not an error.
    EXPECT_EQ(At(344), " Top - cursor1:   0.0cycle");
    st().Setting.SecondCycle = 0;
    st().SamplingFrequency = 0.0;
    EXPECT_EQ(At(344), " Top - cursor1:     0.0msec");
}

TEST_F(RmsLines, RatioSideScalesValues) {
    st().Setting.HenseiType = 1;
    // On the secondary side, a ratio of 100 turns the 100 V primary value into 1.00 V.
    st().Channels[0].RatioOsc = 100;  // secondary side: value / 100
    EXPECT_EQ(Row(0), "*Va :     1.00V        0.00deg.");
}

}  // namespace
