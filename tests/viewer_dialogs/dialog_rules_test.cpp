// The settings and property dialogs' window-free rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/DialogRules.h"

using namespace viewer::dlg;

TEST(PhaseLabels, SchemesAndOutOfRangeFlags) {
    std::string s1;
    for (int k = 0; k < kSouDatEntries; ++k) s1 += std::string(PhaseLabel(1, k)) + " ";
    EXPECT_EQ(s1, "Vr Vs Vt Vo Ir Is It Io Io Ir Is It ");
    EXPECT_STREQ(PhaseLabel(2, 11), "Ir");
    // A flag read as a digit from 'A' (17) or '-' (-3) selects scheme 0, never a row past the table.
    for (int32_t flag : {17, -3, 3, INT32_MIN})
        for (int k = 0; k < kSouDatEntries; ++k)
            EXPECT_STREQ(PhaseLabel(flag, k), PhaseLabel(0, k));
    EXPECT_STREQ(PhaseLabel(0, 12), "");
    EXPECT_STREQ(PhaseLabel(0, -1), "");
}

TEST(RefPhase, MasksAndRestoredValues) {
    struct Case {
        int32_t ch, ch2;
        int mask;
        int wantCh, wantCh2;
        bool chOn, seqOn;
    };
    const Case cases[] = {
        {3, 5, 3, 3, 5, true, true},
        {3, 5, 2, 3, 5, false, true},  // only a plug-in window: the channel list is off
        {3, 5, 1, 3, 5, true, false},  // only the phase window: the sequence list is off
        {16, 8, 3, 0, 0, true, true},  // out of range: the first item
        {-1, -7, 3, 0, 0, true, true},
        {15, 7, 3, 15, 7, true, true},
    };
    for (const Case& c : cases) {
        const RefPhaseState s = RefPhaseInitial(c.ch, c.ch2, c.mask);
        EXPECT_EQ(s.channelIndex, c.wantCh) << c.ch;
        EXPECT_EQ(s.sequenceIndex, c.wantCh2) << c.ch2;
        EXPECT_EQ(s.channelEnabled, c.chOn) << c.mask;
        EXPECT_EQ(s.sequenceEnabled, c.seqOn) << c.mask;
    }
    int32_t ch = 4, ch2 = 2;
    RefPhaseWriteBack(-1, 6, ch, ch2);
    EXPECT_EQ(ch, 4);  // no selection keeps the value
    EXPECT_EQ(ch2, 6);
}

TEST(Options, RadiosOfRestoredValues) {
    EXPECT_EQ(RadioOf(1, 2), 1);
    EXPECT_EQ(RadioOf(2, 2), -1);
    EXPECT_EQ(RadioOf(-1, 3), -1);
    EXPECT_EQ(RadioWriteBack(-1, 7), 7);
    EXPECT_EQ(RadioWriteBack(0, 7), 0);
}

TEST(TimeAxis, ButtonsMoveSelectedChannelsAndMarkModified) {
    SyntheticRecordOptions o;
    FillSyntheticRecord(o);
    RecordStore& s = Store();
    const int spc = s.SamplesPerCycle;
    ASSERT_GT(spc, 1);
    for (int c = 0; c < kStoredChannels; ++c) s.Disp.Select[c] = 0;
    s.Disp.Select[0] = 1;
    s.Disp.Select[40] = 1;  // a digital channel moves as well
    s.Channels[0].DispOffset = 0;
    s.Channels[40].DispOffset = 0;
    s.Channels[1].DispOffset = 0;
    s.Setting.bModified = 0;
    EXPECT_EQ(TimeAxisShift(1135, spc), spc);
    EXPECT_EQ(TimeAxisShift(1136, spc), 1);
    EXPECT_EQ(TimeAxisShift(1138, spc), -1);
    EXPECT_EQ(TimeAxisShift(1137, spc), -spc);
    EXPECT_EQ(TimeAxisShift(1, spc), 0);
    EXPECT_EQ(TimeAxisShift(1135, 0), 1);  // a record without cycles moves by one sample

    EXPECT_EQ(ShiftSelectedChannels(s, TimeAxisShift(1135, spc)), 2);
    EXPECT_EQ(s.Channels[0].DispOffset, spc);
    EXPECT_EQ(s.Channels[40].DispOffset, spc);
    EXPECT_EQ(s.Channels[1].DispOffset, 0);
    EXPECT_EQ(s.Setting.bModified, 1);
    EXPECT_EQ(s.StartIndex[0], spc);  // re-aligned on the common axis
    EXPECT_EQ(s.CommonLength, o.length - spc);

    // Unbounded presses never overflow the offset, and the common axis never goes negative.
    s.Channels[0].DispOffset = INT32_MAX - 1;
    ShiftSelectedChannels(s, 100);
    EXPECT_EQ(s.Channels[0].DispOffset, INT32_MAX);
    EXPECT_GE(s.CommonLength, 0);
}

TEST(SetPhase, ListItemsOfStoredChannels) {
    EXPECT_EQ(ChannelListItem(-1), 0);
    EXPECT_EQ(ChannelListItem(0), 1);
    EXPECT_EQ(ChannelListItem(15), 16);
    EXPECT_EQ(ChannelListItem(16), 0);  // outside -1..15: "-"
    EXPECT_EQ(ChannelListItem(-2), 0);
    EXPECT_EQ(ChannelOfItem(-1), -1);  // no selection counts as "-"
    EXPECT_EQ(ChannelOfItem(0), -1);
    EXPECT_EQ(ChannelOfItem(5), 4);
    EXPECT_EQ(ChannelOfItem(17), -1);
    EXPECT_EQ(SetIndexOf(9), 9);
    EXPECT_EQ(SetIndexOf(10), 0);
    EXPECT_EQ(SetIndexOf(-1), 0);
}

TEST(SetPhase, ColumnsOfEachGroupAndTheCheck) {
    SyntheticRecordOptions o;
    FillSyntheticRecord(o);
    RecordStore& s = Store();
    int32_t souDat[kPhaseSets][kSouDatEntries];
    for (auto& set : souDat)
        for (int32_t& v : set) v = -1;
    souDat[2][9] = 7;   // other feeder, phase a, of set 2
    souDat[1][0] = 99;  // restored out of range: shown as none
    SetSelection sel;
    sel.set[0] = 1;
    sel.set[2] = 2;
    int32_t shown[kSouDatEntries];
    ShownChannels(souDat, sel, kGroupAll, shown);
    EXPECT_EQ(shown[9], 7);
    EXPECT_EQ(shown[0], -1);

    std::string msg;
    s.Channels[3].Unit = 200;  // a recorder unit code: not usable as a phase
    shown[5] = 3;              // main feeder, phase b
    EXPECT_FALSE(CheckPhaseChannels(s, 1, shown, 0, msg));
    EXPECT_EQ(msg, "Cannot use the channel for main feeder Ib");
    EXPECT_TRUE(CheckPhaseChannels(s, 0, shown, 0, msg));  // the voltage group does not look at it
    shown[5] = -1;
    shown[8] = 3;
    EXPECT_FALSE(CheckPhaseChannels(s, kGroupAll, shown, 1, msg));
    EXPECT_EQ(msg, "Cannot use the channel for other feeder Io");
    shown[8] = -1;
    shown[4] = 3;
    s.Channels[3].Unit = 1;
    s.Channels[3].type = 17;
    EXPECT_FALSE(CheckPhaseChannels(s, 1, shown, 0, msg));
    EXPECT_EQ(msg, "Cannot use the channel for main feeder Ia");
    shown[4] = -1;
    shown[0] = 2;
    s.Channels[2].type = 17;
    EXPECT_FALSE(CheckPhaseChannels(s, 0, shown, 0, msg));
    EXPECT_EQ(msg, "Cannot use the channel for Va");

    int32_t edit[kSouDatEntries];
    for (int k = 0; k < kSouDatEntries; ++k) edit[k] = k;
    StorePhaseChannels(souDat, sel, 2, edit);
    EXPECT_EQ(souDat[2][8], 8);
    EXPECT_EQ(souDat[2][11], 11);
    EXPECT_EQ(souDat[0][4], -1);  // the main-feeder columns are not the group's
    EXPECT_EQ(souDat[1][0], 99);
}

TEST(Property, TriggerFactorTable) {
    struct Case {
        uint8_t f[4];
        int32_t denryoku;
        const char* want;
    };
    const Case cases[] = {
        {{8, 3, 4, 0}, 0, "Line trigger 3ch-4ch"},
        {{8, 3, 0, 0}, 0, "Line trigger"},
        {{9, 1, 2, 0}, 0, "Line frequency trigger 1ch-2ch"},
        {{5, 0, 0, 6}, 0, "DC trigger 6ch"},
        {{5, 2, 0, 0}, 0, "DC trigger"},
        {{6, 2, 0, 0}, 0, "Phase trigger 2ch"},
        {{7, 0, 0, 9}, 0, "Phase frequency trigger"},
        {{0, 0, 0, 0}, 0, "Other"},
        {{20, 0, 0, 0}, 0, "DC Voltage trigger"},
        {{21, 0, 0, 0}, 0, "----"},
        {{14, 0, 0, 0}, 0, "----"},
        {{15, 0, 0, 0}, 0, "----"},
        {{255, 0, 0, 0}, 0, "----"},
        {{8, 3, 4, 0}, 2, "----"},
        {{1, 0, 0, 0}, 1, "Test trigger"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TriggerFactorText(c.f, c.denryoku), c.want) << int(c.f[0]);
}

TEST(Property, TimesAndTitles) {
    OscFileHeader h{};
    const uint8_t date[7] = {0x20, 0x24, 0x03, 0x15, 0x10, 0x20, 0x30};
    std::memcpy(h.Date, date, 7);
    h.Sample = 4800;
    h.DataSample = 2400;
    h.Length = 9600;
    EXPECT_EQ(TriggerTimeText(h, 1), "2024/03/15 10:20:30.5000");
    EXPECT_EQ(TriggerTimeText(h, 0), "15/03/2024 10:20:30.5000");
    EXPECT_EQ(SamplingFrequencyText(h), "4800Hz");
    EXPECT_EQ(RecordingTimeText(h), "2.00sec");
    // An offset of more than a second is carried into the seconds and minutes.
    h.DataSample = 4800 * 61 + 1200;
    EXPECT_EQ(TriggerTimeText(h, 1), "2024/03/15 10:21:31.2500");
    h.DataSample = 2400;
    h.Sample = 0;
    EXPECT_EQ(TriggerTimeText(h, 1), "2024/03/15 10:20:30.0000");
    EXPECT_EQ(RecordingTimeText(h), "0.00sec");  // never "inf"

    // Names from a file without their terminator are read within their fields.
    std::memset(h.SSName, 'S', sizeof h.SSName);
    std::memset(h.GroupName, 'G', sizeof h.GroupName);
    const std::string t = ElementSheetTitle(h);
    EXPECT_EQ(t.size(), 16u + 33 + 15 + 33);  // each name read within its 33 bytes
    EXPECT_EQ(t.rfind("Substation name:SSS", 0), 0u);
    platform::FixedStrCopy(h.SSName, "East");
    platform::FixedStrCopy(h.GroupName, "G1");
    EXPECT_EQ(ElementSheetTitle(h), "Substation name:East    Group name:G1");
    EXPECT_EQ(RelaySheetTitle(h, 1), "Substation name:East  Group name:G1");
}

TEST(Property, CommentLengthAndSingleByteCharacters) {
    EXPECT_TRUE(CommentFits(std::string(40, 'x')));
    EXPECT_FALSE(CommentFits(std::string(41, 'x')));
    // Half-width katakana are one byte each, so forty of them fit.
    EXPECT_TRUE(CommentFits(std::string(40, '\xB1')));
    EXPECT_TRUE(platform::IsSingleByteCp932(U'a'));
    EXPECT_TRUE(platform::IsSingleByteCp932(U'\uFF71'));   // half-width katakana A
    EXPECT_FALSE(platform::IsSingleByteCp932(U'\u3042'));  // hiragana a: two bytes
    EXPECT_FALSE(platform::IsSingleByteCp932(U'\u00E9'));  // no CP932 form
    EXPECT_FALSE(platform::IsSingleByteCp932(U'\uFFA0'));
    EXPECT_TRUE(IsRegistration(3));
    EXPECT_FALSE(IsRegistration(4));
    EXPECT_FALSE(IsRegistration(static_cast<uintptr_t>(-1)));
}
