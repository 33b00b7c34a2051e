#include <cstring>

#include "Fixture.h"
#include "record/ComputedChannels.h"

namespace {

// An empty store whose header Length is L; no channel has data.
void EmptyRecord(int32_t length) {
    ResetStoreForTest();
    RecordStore& s = Store();
    s.Header.Length = length;
    for (int c = 0; c < kAllChannels; ++c) s.Channels[c].Length = 0;
}

void Channel(int c, uint16_t elem, uint16_t line, const char* name, int32_t length = 100) {
    OscChannelRecord& r = Store().Channels[c];
    r.Elem = elem;
    r.Line = line;
    r.Length = length;
    r.Conv = 1000.0;
    std::snprintf(r.Name, sizeof r.Name, "%s", name);
}

}  // namespace

TEST(ComputedChannels, AlignmentOfChannelStarts) {
    EmptyRecord(1000);
    RecordStore& s = Store();
    const int32_t offsets[3] = {10, 12, 15};
    for (int c = 0; c < 3; ++c) {
        s.Channels[c].Length = 1000;
        s.Channels[c].DispOffset = offsets[c];
    }
    s.Channels[5].Length = 0;  // no data: start 0, does not limit
    s.Channels[5].DispOffset = 500;
    EXPECT_EQ(10, AlignChannelStarts());
    EXPECT_EQ(0, s.StartIndex[0]);
    EXPECT_EQ(2, s.StartIndex[1]);
    EXPECT_EQ(5, s.StartIndex[2]);
    EXPECT_EQ(0, s.StartIndex[5]);
    EXPECT_EQ(995, s.CommonLength);
    EXPECT_EQ(0, s.Disp.Start);
    EXPECT_EQ(1000, s.Disp.End);

    EmptyRecord(700);
    EXPECT_EQ(0, AlignChannelStarts());
    EXPECT_EQ(700, s.CommonLength);
}

TEST(ComputedChannels, OffsetsFromAFileStayInsideTheBuffers) {
    struct Case {
        int32_t length;
        int32_t offset0;
        int32_t offset1;
    };
    const Case cases[] = {
        {1000, 0, 5000},               // start beyond the channel's samples
        {132096, 0, 132000},           // start near the end of the buffer
        {1000, INT32_MIN, INT32_MAX},  // extreme offsets
        {132096, -50, 0},
    };
    RecordStore& s = Store();
    for (const Case& c : cases) {
        EmptyRecord(c.length);
        s.Channels[0].Length = c.length;
        s.Channels[0].DispOffset = c.offset0;
        s.Channels[1].Length = c.length;
        s.Channels[1].DispOffset = c.offset1;
        AlignChannelStarts();
        EXPECT_GE(s.CommonLength, 0);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_GE(s.StartIndex[ch], 0);
            EXPECT_LE(int64_t{s.StartIndex[ch]} + s.CommonLength, kMaxSamples);
        }
    }
}

TEST(ComputedChannels, PhaseSetFiling) {
    EmptyRecord(100);
    RecordStore& s = Store();
    Channel(0, 1, 3, "first Va of line 3");
    Channel(1, 1, 3, "second Va of line 3");
    Channel(2, 14, 2, "Io of line 2");
    Channel(3, 4, 1, "Ia of line 1");
    Channel(4, 5, 4, "Ib of line 4");
    Channel(5, 2, 5, "recorder unit");
    s.Channels[5].Unit = 200;
    Channel(6, 3, 5, "kind 17");
    s.Channels[6].type = 0x211;
    Channel(7, 2, 11, "line 11");
    Channel(8, 8, 1, "line-to-line code");
    BuildPhaseSetsFromChannels();
    const ViewerState& d = s.Disp;
    EXPECT_EQ(1, d.SouDat[2][kSouVa]);  // the later channel replaces the earlier
    EXPECT_STREQ("first Va of line 3", d.SouNameV[2]);
    EXPECT_EQ(2, d.SouDat[1][kSouI0]);
    EXPECT_EQ(2, d.SouDat[1][kSouI0Other]);
    EXPECT_STREQ("Io of line 2", d.SouNameI1[1]);
    EXPECT_STREQ("Io of line 2", d.SouNameI2[1]);
    EXPECT_EQ(3, d.SouDat[0][kSouIa]);
    EXPECT_EQ(3, d.SouDat[0][kSouIaOther]);
    EXPECT_EQ(-1, d.SouDat[4][kSouVb]);  // unit 200 and kind 17 are never filed
    EXPECT_EQ(-1, d.SouDat[4][kSouVc]);
    EXPECT_EQ(-1, d.SouDat[0][kSouVb]);  // a line-to-line code is not filed
    char unfilled[kSetNameSize];
    std::snprintf(unfilled, sizeof unfilled, " No entry%2d", 10);
    EXPECT_STREQ(unfilled, d.SouNameV[9]);
    EXPECT_STREQ(" No entry 5", d.SouNameV[4]);
    EXPECT_EQ(2, d.SouIndex[0]);  // first voltage line
    EXPECT_EQ(1, d.SouIndex[1]);  // first current line: line 2 (channel 2)
    EXPECT_EQ(0, d.SouIndex[2]);  // first current line other than it: line 1
}

TEST(ComputedChannels, SelectedSetIndexes) {
    RecordStore& s = Store();
    EmptyRecord(100);
    Channel(0, 4, 1, "Ia 1");
    Channel(1, 4, 4, "Ia 4");
    BuildPhaseSetsFromChannels();
    EXPECT_EQ(0, s.Disp.SouIndex[1]);
    EXPECT_EQ(3, s.Disp.SouIndex[2]);
    EXPECT_EQ(0, s.Disp.SouIndex[0]);  // no voltage: the final correction gives 0

    EmptyRecord(100);
    Channel(0, 4, 1, "Ia 1");
    Channel(1, 6, 1, "Ic 1");
    BuildPhaseSetsFromChannels();
    EXPECT_EQ(0, s.Disp.SouIndex[2]);
}

TEST(ComputedChannels, LineToLineAndResidualChannels) {
    EmptyRecord(100);
    RecordStore& s = Store();
    Channel(0, 1, 1, "Va");
    Channel(1, 2, 1, "Vb");
    Channel(2, 3, 1, "Vc");
    Channel(4, 4, 1, "Ia");
    Channel(5, 5, 1, "Ib");
    Channel(6, 6, 1, "Ic");
    for (int n = 0; n < 100; ++n) {
        s.Analog[0][n] = 100;
        s.Analog[1][n] = 40;
        s.Analog[2][n] = 300;
        s.Analog[4][n] = 30000;
        s.Analog[5][n] = -30000;
        s.Analog[6][n] = 5;
    }
    s.Computed[6][0] = 1234;
    s.Channels[kStoredChannels + 6].Length = 77;
    AlignChannelStarts();
    BuildPhaseSetsFromChannels();
    BuildLineToLineChannels();
    BuildResidualChannel();
    const OscChannelRecord* computed = s.Channels + kStoredChannels;
    EXPECT_EQ(60, s.Computed[0][50]);
    EXPECT_EQ(7, computed[0].Elem);
    EXPECT_EQ(1000.0, static_cast<double>(computed[0].Conv));
    EXPECT_STREQ("Va", computed[0].Name);
    EXPECT_EQ(-260, s.Computed[1][0]);
    EXPECT_EQ(9, computed[2].Elem);
    // Iab leaves the 16-bit range: halved, Conv halved.
    EXPECT_EQ(30000, s.Computed[3][10]);
    EXPECT_EQ(500.0, static_cast<double>(computed[3].Conv));
    EXPECT_EQ(10, computed[3].Elem);
    EXPECT_EQ(12, computed[5].Elem);
    // The residual is the sum Va + Vb + Vc.
    EXPECT_EQ(440, s.Computed[7][99]);
    EXPECT_EQ(13, computed[7].Elem);
    EXPECT_EQ(1000.0, static_cast<double>(computed[7].Conv));
    // Slot 6 is never written.
    EXPECT_EQ(1234, s.Computed[6][0]);
    EXPECT_EQ(77, computed[6].Length);

    // A residual that overflows is stored at a third, Conv divided by 3.
    for (int n = 0; n < 100; ++n) {
        s.Analog[0][n] = 30000;
        s.Analog[1][n] = 30000;
        s.Analog[2][n] = 30000;
    }
    BuildResidualChannel();
    EXPECT_EQ(30000, s.Computed[7][0]);  // (90000 + 98304) / 3 + 0.5 - 32768, truncated
    EXPECT_NEAR(1000.0 / 3, static_cast<double>(computed[7].Conv), 1e-9);

    // Vc missing: slots 1, 2 and 7 are empty, slot 0 is still built.
    s.Channels[2].Elem = 0;
    BuildPhaseSetsFromChannels();
    BuildLineToLineChannels();
    BuildResidualChannel();
    EXPECT_EQ(100, computed[0].Length);
    EXPECT_EQ(0, computed[1].Length);
    EXPECT_EQ(0, computed[2].Length);
    EXPECT_EQ(0, computed[7].Length);
}

TEST(ComputedChannels, CountStopsAtTheEndOfTheSourceBuffers) {
    EmptyRecord(kMaxSamples);
    RecordStore& s = Store();
    Channel(0, 1, 1, "Va", kMaxSamples);
    Channel(1, 2, 1, "Vb", kMaxSamples);
    Channel(2, 3, 1, "Vc", kMaxSamples);
    s.Channels[1].DispOffset = kMaxSamples - 10;  // Vb starts 10 samples before its end
    s.Analog[1][kMaxSamples - 1] = 7;
    for (int n = 0; n < kMaxSamples; ++n) s.Computed[0][n] = -1;
    AlignChannelStarts();
    EXPECT_EQ(10, s.CommonLength);
    BuildPhaseSetsFromChannels();
    BuildLineToLineChannels();
    BuildResidualChannel();
    EXPECT_EQ(-7, s.Computed[0][9]);   // Va - Vb over the last ten samples of Vb
    EXPECT_EQ(-1, s.Computed[0][10]);  // nothing written past the count
}
