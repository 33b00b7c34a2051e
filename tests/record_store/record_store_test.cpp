/*
 * Tests the shared record store: that Store() returns one object whose sample buffers keep their
 * addresses, and that a reset for a new document restores defaults while leaving some fields as
 * loaded. They also cover how per-record clear callbacks run, how the phase-set pair tables are
 * rebuilt from SouDat, the bit order of digital samples and length clamping. Most tests first call
 * FillAsLoadedRecord so every field a reset touches holds a non-default value, and then check
 * which fields changed. All tests share the one store, so a test that reads the store first writes
 * the fields it checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "record/RecordStore.h"

namespace {

// Reads a fixed-size char field as a string that ends at the first NUL, or at n when the field
// holds none; e.g. a 16-byte field starting "abc\0" gives "abc", and 16 non-NUL bytes give all 16.
std::string Text(const char* field, size_t n) {
    const void* nul = std::memchr(field, 0, n);
    return std::string(field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : n);
}

// Takes the length from the field's declared size N, so callers pass only the field.
template <size_t N>
std::string Text(const char (&field)[N]) {
    return Text(field, N);
}

// True when every one of the n bytes at p is zero; used for buffers and fields that are cleared as
// a whole.
bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

// Fills the store as a previously loaded record would have left it.
void FillAsLoadedRecord(RecordStore& s) {
    s.Header.Cyc = 80;
    s.Header.ACch = 12;
    s.Header.DCch = 30;
    s.Header.Sample = 4800;
    s.Header.Length = 9000;
    s.Header.GouseiFlag = 0;
    s.Header.DataSample = 1234;
    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46};
    std::memcpy(s.Header.Date, date, 7);
    s.SamplingFrequency = 4800.0;
    s.SamplesPerCycle = 80;
    s.CommonLength = 8990;
    for (int c = 0; c < kAllChannels; ++c) {
        OscChannelRecord& r = s.Channels[c];
        // Filling each channel record with 0x5A first leaves every field not set below non-zero,
        // so an AllZero check after the reset passes only if the reset cleared that field.
        std::memset(&r, 0x5A, sizeof r);
        std::memcpy(r.Name, "Line 1 Va", 10);
        r.type = 0x211;
        r.Calib = 66.0;
        r.Width = 0.0;
        r.Conv = 1234.5;
        r.RatioRy = 77;
        r.Pole = 3;
        r.Offset = 0.25f;
        r.GPSSync = 1;
        r.Dummy[0] = 4;
        r.Dummy[1] = 5;
        r.Dummy[2] = 6;
        r.Dummy[3] = 7;
        r.color = 9;
        // StartIndex has only kStoredChannels entries while Channels goes on past them (index 48
        // is checked later), so the index is bounded here.
        if (c < kStoredChannels) s.StartIndex[c] = c + 3;
    }
    // Each analog channel a gets one sample of 1000 at index a*100, e.g. channel 1 at sample 100,
    // which PerRecordClearAloneKeepsTheRecord reads back.
    for (int a = 0; a < kAnalogChannels; ++a) s.Analog[a][a * 100] = 1000;
    s.Analog[15][kMaxSamples - 1] = -1;
    s.Digital[31][kDigitalWords - 1] = 1;
    for (int t = 0; t < kPhaseSets; ++t)
        for (int e = 0; e < kSouDatEntries; ++e) s.Disp.SouDat[t][e] = e;
    for (uint16_t& v : s.Disp.SrcLine) v = 3;
    s.Disp.JikoFirst = 1;
    s.Disp.KisekiFirst = 0;
    s.Disp.FileExist = 1;
    s.Disp.X_Width = 4.0;
    s.Disp.Y_Width = 0.8;
    s.Disp.Time = 500;
    s.Disp.Start = 1;
    s.Disp.End = 8990;
    s.Setting.bModified = 1;
    s.Setting.LineConstCount = 2;
    // The total is 12 plus the 64 bytes put into LineConst; once LineConst is emptied the tests
    // expect the total back at 12.
    s.LineConstHead.total = 12 + 64;
    s.LineConstHead.recordSize = 32;
    s.LineConst.assign(64, 0x11);
    s.Report.assign({'@', 'B', 'A', 'S', 'I', 'C'});
    std::memset(s.ViewBlock, 0x33, sizeof s.ViewBlock);
    for (int i = 0; i < kRelayRecords; ++i) {
        s.Relay[i].type = static_cast<int8_t>(i);
        s.Relay[i].color = 2;
        StoreF64(&s.Relay[i].value[0], 1.5 * i);
    }
    for (int g = 0; g < kRelayRegistrations; ++g)
        std::memset(s.RelayName[g], 'R', kRegistrationNameSize);
}

// A reset must leave the store and its buffers in place, so pointers taken into Analog, Digital
// and Computed before the reset still point into the live buffers afterwards.
TEST(RecordStore, StoreIsOneObjectWithFixedBuffers) {
    RecordStore& a = Store();
    int16_t* analog = a.Analog[0];
    uint16_t* digital = a.Digital[0];
    int16_t* computed = a.Computed[7];
    FillAsLoadedRecord(a);
    ResetRecordForNewDocument();
    EXPECT_EQ(&Store(), &a);
    EXPECT_EQ(Store().Analog[0], analog);
    EXPECT_EQ(Store().Digital[0], digital);
    EXPECT_EQ(Store().Computed[7], computed);
}

TEST(RecordStore, ResetGivesEmptyNewDocument) {
    RecordStore& s = Store();
    FillAsLoadedRecord(s);
    ResetRecordForNewDocument();

    EXPECT_EQ(s.SamplingFrequency, 0.0);
    EXPECT_EQ(s.SamplesPerCycle, 0);
    EXPECT_EQ(s.Disp.FileExist, 0);
    EXPECT_EQ(s.Setting.bModified, 0);
    EXPECT_EQ(s.Disp.JikoFirst, 0);
    EXPECT_EQ(s.Disp.KisekiFirst, 1);
    EXPECT_EQ(s.Disp.X_Width, 1.0);
    EXPECT_EQ(s.Disp.Y_Width, 0.2);
    EXPECT_EQ(s.Disp.Time, 0);

    // The unary plus turns each field into an arithmetic value at least int wide, so gtest reports
    // a failing char-sized field as a number and not as a character.
    EXPECT_EQ(+s.Header.Cyc, 0);
    EXPECT_EQ(+s.Header.ACch, 16);
    EXPECT_EQ(+s.Header.DCch, 32);
    EXPECT_EQ(+s.Header.Sample, 0);
    EXPECT_EQ(+s.Header.Length, 0);
    EXPECT_EQ(+s.Header.GouseiFlag, 1);
    EXPECT_EQ(+s.Header.DataSample, 1234);  // not part of the reset

    EXPECT_TRUE(AllZero(s.Analog, sizeof s.Analog));
    EXPECT_TRUE(AllZero(s.Digital, sizeof s.Digital));
    EXPECT_TRUE(AllZero(s.Disp.SrcLine, sizeof s.Disp.SrcLine));

    // Common time axis of an empty record.
    EXPECT_EQ(s.CommonLength, 0);
    EXPECT_EQ(s.Disp.Start, 0);
    EXPECT_EQ(s.Disp.End, 0);
    for (int c = 0; c < kStoredChannels; ++c) EXPECT_EQ(s.StartIndex[c], 0) << c;

    for (int i = 0; i < kPhaseSets; ++i) {
        char expected[32];
        // The set number is padded to two places: set 0 gives "No entry 1" with a space and set 9
        // gives "No entry10", as the two checks after the loop pin down.
        std::snprintf(expected, sizeof expected, "No entry%2d", i + 1);
        EXPECT_EQ(Text(s.Disp.SouNameV[i]), expected);
        EXPECT_EQ(Text(s.Disp.SouNameI1[i]), expected);
        EXPECT_EQ(Text(s.Disp.SouNameI2[i]), expected);
        // Entries 0 through 8 of every set are expected at -1, even though FillAsLoadedRecord
        // wrote e into entry e.
        for (int e = 0; e <= 8; ++e) EXPECT_EQ(s.Disp.SouDat[i][e], -1) << i << "," << e;
        // I'a, I'b, I'c keep their values.
        EXPECT_EQ(s.Disp.SouDat[i][9], 9);
        EXPECT_EQ(s.Disp.SouDat[i][10], 10);
        EXPECT_EQ(s.Disp.SouDat[i][11], 11);
    }
    EXPECT_EQ(Text(s.Disp.SouNameV[0]), "No entry 1");
    EXPECT_EQ(Text(s.Disp.SouNameV[9]), "No entry10");

    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46};
    for (int c = 0; c < kStoredChannels; ++c) {
        SCOPED_TRACE(c);
        const OscChannelRecord& r = s.Channels[c];
        EXPECT_EQ(+r.type, 0x10);
        EXPECT_EQ(LoadF64(&r.Calib), 1.0);
        EXPECT_EQ(LoadF64(&r.Width), 1.0);
        EXPECT_EQ(LoadF64(&r.Hosei), 0.0);
        EXPECT_TRUE(AllZero(r.Name, sizeof r.Name));
        EXPECT_TRUE(AllZero(r.Element, sizeof r.Element));
        EXPECT_EQ(+r.Elem, 0);
        EXPECT_EQ(+r.Line, 0);
        EXPECT_EQ(+r.Unit, 0);
        EXPECT_EQ(+r.color, 0);
        EXPECT_EQ(+r.DispOffset, 0);
        EXPECT_EQ(+r.RatioOsc, 1);
        EXPECT_EQ(+r.Crc, 0);
        // Each stored channel's Date is expected to match the Date bytes written into the header,
        // and its DataSample the header's 1234.
        EXPECT_EQ(0, std::memcmp(r.Date, date, 7));
        EXPECT_EQ(+r.DataSample, 1234);
        EXPECT_EQ(+r.Sample, 0);
        EXPECT_EQ(+r.Cyc, 0);
        EXPECT_EQ(+r.Length, 0);
        // Values that survive the reset.
        EXPECT_EQ(LoadF64(&r.Conv), 1234.5);
        EXPECT_EQ(+r.RatioRy, 77);
        EXPECT_EQ(+r.Pole, 3);
        EXPECT_EQ(+r.Offset, 0.25f);
        EXPECT_EQ(+r.GPSSync, 1);
        EXPECT_EQ(+r.Dummy[0], 4);
        EXPECT_EQ(+r.Dummy[3], 7);
    }
    // Computed channel records are not part of the stored table's reset.
    EXPECT_EQ(+s.Channels[48].type, 0x211);

    // Registration names come back as "Setting 1", "Setting 2" and so on, while the Relay records
    // keep the values written into them.
    for (int g = 0; g < kRelayRegistrations; ++g)
        EXPECT_EQ(Text(s.RelayName[g]), "Setting " + std::to_string(g + 1));
    for (int i = 0; i < kRelayRecords; ++i) {
        EXPECT_EQ(s.Relay[i].type, i);
        EXPECT_EQ(LoadF64(&s.Relay[i].value[0]), 1.5 * i);
    }

    // The line constant header, count and data are expected back at a total of 12, a count of 0
    // and no bytes.
    EXPECT_EQ(s.LineConstHead.total, 12u);
    EXPECT_EQ(s.Setting.LineConstCount, 0);
    EXPECT_TRUE(s.LineConst.empty());
}

// The callback copies Report while it runs, so the test sees whether the report was already
// emptied at that point; once unregistered, a second reset must not call it again.
TEST(RecordStore, ResetDropsThePreviousRecordsBlocks) {
    RecordStore& s = Store();
    FillAsLoadedRecord(s);
    int cleared = 0;
    std::string seenReport = "unset";
    const int id = RegisterPerRecordClear([&] {
        ++cleared;
        seenReport.assign(Store().Report.begin(), Store().Report.end());
    });
    ResetRecordForNewDocument();
    EXPECT_EQ(s.ReportLength(), 0);
    EXPECT_TRUE(AllZero(s.ViewBlock, sizeof s.ViewBlock));
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(seenReport, "");  // the report is gone before the modules clear their tables

    UnregisterPerRecordClear(id);
    ResetRecordForNewDocument();
    EXPECT_EQ(cleared, 1);
}

// ClearPerRecordBlocks alone empties the report, the line constants and ViewBlock and runs the
// registered callbacks, while the header, the viewer flags and the samples stay as filled.
TEST(RecordStore, PerRecordClearAloneKeepsTheRecord) {
    RecordStore& s = Store();
    FillAsLoadedRecord(s);
    int cleared = 0;
    const int id = RegisterPerRecordClear([&] { ++cleared; });
    ClearPerRecordBlocks();
    UnregisterPerRecordClear(id);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(s.ReportLength(), 0);
    EXPECT_TRUE(s.LineConst.empty());
    EXPECT_EQ(s.Setting.LineConstCount, 0);  // no count left over for records that are gone
    EXPECT_EQ(s.LineConstHead.total, 12u);
    EXPECT_TRUE(AllZero(s.ViewBlock, sizeof s.ViewBlock));
    // The record itself is not reset.
    EXPECT_EQ(+s.Header.Length, 9000);
    EXPECT_EQ(s.Disp.FileExist, 1);
    EXPECT_EQ(s.Analog[1][100], 1000);
}

// One row of RebuildPhaseSetsTable: the four SouDat entries put into one side of set 4, and the
// expected pair and zero-sequence entries for that side.
struct PhaseCase {
    const char* name;
    int side;               // 0 voltage, 1 current
    int32_t a, b, c, zero;  // SouDat entries of the side
    // Passed to RebuildPhaseSets; when non-zero, the loaded ZeroSeqChannelTable entries are
    // expected to stay as loaded.
    int keepZeroSeq;
    uint16_t loadedZero;  // ZeroSeqChannelTable before the rebuild
    // Pair j runs from first[j] to second[j]: with phases a, b, c the pairs are a-b, b-c and c-a,
    // and a pair that lacks either end holds kNoChannel16 in both tables.
    uint16_t first[3], second[3];
    uint16_t expectedZero;
};

TEST(RecordStore, RebuildPhaseSetsTable) {
    // X marks an entry that holds no channel.
    constexpr uint16_t X = kNoChannel16;
    // With no zero-sequence channel and keepZeroSeq at 0, the expected entry follows the phases
    // present: 0 for channels 0 and 1, 2 for 0, 1 and 2, 1 for 1 and 2, and X for an empty set.
    const PhaseCase cases[] = {
        {"Va Vb V0, no Vc", 0, 0, 1, -1, 3, 0, 0x1234, {0, X, X}, {1, X, X}, 3},
        {"Va Vb, no Vc no V0", 0, 0, 1, -1, -1, 0, 0x1234, {0, X, X}, {1, X, X}, 0},
        {"three phases, no V0", 0, 0, 1, 2, -1, 0, 0x1234, {0, 1, 2}, {1, 2, 0}, 2},
        {"three phases and V0", 0, 5, 6, 7, 8, 0, 0x1234, {5, 6, 7}, {6, 7, 5}, 8},
        {"kept zero-sequence table", 0, 0, 1, -1, 3, 1, 0x1234, {0, X, X}, {1, X, X}, 0x1234},
        {"empty set", 0, -1, -1, -1, -1, 0, 0x1234, {X, X, X}, {X, X, X}, X},
        {"Vb Vc only", 0, -1, 1, 2, -1, 0, 0x1234, {X, 1, X}, {X, 2, X}, 1},
        {"current side with I0", 1, 4, 5, 6, 14, 0, 0x1234, {4, 5, 6}, {5, 6, 4}, 14},
        {"current side kept", 1, 4, 5, 6, -1, 1, 9, {4, 5, 6}, {5, 6, 4}, 9},
    };
    ViewerState& d = Store().Disp;
    for (const PhaseCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        // Every set is reset to -1 before each case so only set 4 holds channels, which the checks
        // on set 0 and on the other side rely on.
        for (auto& set : d.SouDat)
            for (int32_t& v : set) v = -1;
        const int t = 4;
        // A side's four entries start at 4*side, voltage at 0..3 and current at 4..7, in the order
        // a, b, c, zero.
        d.SouDat[t][4 * pc.side + 0] = pc.a;
        d.SouDat[t][4 * pc.side + 1] = pc.b;
        d.SouDat[t][4 * pc.side + 2] = pc.c;
        d.SouDat[t][4 * pc.side + 3] = pc.zero;
        // Both sides of every set are preloaded with loadedZero so kept entries can be told from
        // rebuilt ones.
        for (auto& set : d.ZeroSeqChannelTable) set[0] = set[1] = pc.loadedZero;
        RebuildPhaseSets(pc.keepZeroSeq);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(d.LinePairTables[0][t][pc.side][j], pc.first[j]) << "pair " << j;
            EXPECT_EQ(d.LinePairTables[1][t][pc.side][j], pc.second[j]) << "pair " << j;
        }
        EXPECT_EQ(d.ZeroSeqChannelTable[t][pc.side], pc.expectedZero);
        // The other side of the set and the other sets hold no channels.
        const int other = 1 - pc.side;
        // Entries without channels end as X unless keepZeroSeq leaves the loaded value.
        const uint16_t otherZero = pc.keepZeroSeq ? pc.loadedZero : X;
        EXPECT_EQ(d.ZeroSeqChannelTable[t][other], otherZero);
        EXPECT_EQ(d.ZeroSeqChannelTable[0][pc.side], otherZero);
        EXPECT_EQ(d.LinePairTables[0][t][other][0], X);
    }
}

// Samples are packed 16 to a word, first sample in the top bit: sample 17 is word 1, bit 15 - 17 %
// 16 = 14, sample 0 is 0x8000 in word 0, and sample kMaxSamples-1 is bit 0 of the last word.
TEST(RecordStore, DigitalSampleBitOrder) {
    RecordStore& s = Store();
    std::memset(s.Digital[3], 0, sizeof s.Digital[3]);
    SetDigital(3, 17, true);
    EXPECT_EQ(s.Digital[3][1], 1u << 14);
    EXPECT_TRUE(GetDigital(3, 17));
    EXPECT_FALSE(GetDigital(3, 16));
    SetDigital(3, 0, true);
    EXPECT_EQ(s.Digital[3][0], 0x8000u);
    SetDigital(3, 17, false);
    EXPECT_EQ(s.Digital[3][1], 0u);
    SetDigital(3, kMaxSamples - 1, true);
    EXPECT_EQ(s.Digital[3][kDigitalWords - 1], 1u);

    // Out of range: nothing read, nothing written.
    std::memset(s.Digital[31], 0, sizeof s.Digital[31]);
    // Channels 32 and -1 and samples kMaxSamples and -1 lie outside the buffers.
    SetDigital(32, 0, true);
    SetDigital(-1, 0, true);
    SetDigital(0, kMaxSamples, true);
    SetDigital(0, -1, true);
    EXPECT_FALSE(GetDigital(32, 0));
    EXPECT_FALSE(GetDigital(0, kMaxSamples));
    EXPECT_FALSE(GetDigital(0, -1));
    // Clears the last sample set above, so channel 3's last word ends at 0 again.
    SetDigital(3, kMaxSamples - 1, false);
}

// Lengths are bounded to 0..kMaxSamples: negatives down to INT32_MIN give 0, and anything above
// kMaxSamples gives kMaxSamples.
TEST(RecordStore, ClampLength) {
    EXPECT_EQ(ClampLength(-5), 0);
    EXPECT_EQ(ClampLength(0), 0);
    EXPECT_EQ(ClampLength(1000), 1000);
    EXPECT_EQ(ClampLength(kMaxSamples), kMaxSamples);
    EXPECT_EQ(ClampLength(kMaxSamples + 1), kMaxSamples);
    EXPECT_EQ(ClampLength(INT32_MAX), kMaxSamples);
    EXPECT_EQ(ClampLength(INT32_MIN), 0);
}

}  // namespace
