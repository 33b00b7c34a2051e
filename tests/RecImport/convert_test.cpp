// Conversion of generated recorder files: header and record mappings, the single mapping rules
// as tables, naming, damaged and hostile input, and the samples read back.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "RecImport/Convert.h"
#include "RecImport/RecImportApp.h"
#include "common/Crc.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "platform/Registry.h"
#include "tests/RecImport/OutputView.h"
#include "tests/RecImport/TestDir.h"
#include "tests/support/PermissionBits.h"
#include "tools/recgen/RecorderFileBuilder.h"

using namespace recimport;
namespace fs = std::filesystem;

namespace {

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int c : v) s += static_cast<char>(c);
    return s;
}

// A lookup over a fixed table, recording the texts it was asked for.
struct TableLookup {
    std::map<std::string, uint32_t> codes;
    std::vector<std::string> asked;
    UnitCodeLookup Fn() {
        return [this](const std::string& text, uint32_t& code) {
            asked.push_back(text);
            auto it = codes.find(text);
            if (it == codes.end()) return false;
            code = it->second;
            return true;
        };
    }
};

// Each test gets its own fresh folder. Root is only a path here and is not created, so the failure
// tests can check that nothing appeared below it.
class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testdir::Make("conv");
        root = dir / "root";
        src = dir / "source.bin";
    }

    // Converts layout; on success returns the output bytes.
    std::vector<uint8_t> Convert(const recgen::RecorderSpec& layout, const ConvOptions& opt = {},
                                 UnitCodeLookup lookup = {}) {
        // The generated source replaces src on each call, so a test may convert several layouts in
        // turn.
        EXPECT_TRUE(recgen::WriteFileBytes(src.string(), recgen::BuildRecorderFile(layout)));
        // These are cleared first, so a message or path from an earlier call cannot satisfy a
        // later check.
        msg.clear();
        outPath.clear();
        // The 0 keeps the source after success; DeleteSourceOnlyAfterSuccess shows 1 removing it.
        result = ConvertRecorderFile(src.string(), root.string(), outPath, msg, 0, opt, lookup);
        // Any result but 1 gives an empty vector, which is why the tests assert result before
        // looking at the bytes.
        if (result != 1) return {};
        return testdir::ReadBytes(outPath);
    }

    fs::path dir, root, src;
    std::string outPath, msg;
    int result = -1;
};

// n is set before Synthesize, which fills the sample arrays for that count; the generator test
// checks 64 samples per channel for n = 64.
recgen::RecorderSpec SmallSpec(uint32_t n = 96) {
    recgen::FaultModel model;
    model.faultSeconds = 0.005;
    recgen::RecorderSpec s = recgen::DefaultSpec(model);
    s.n = n;
    recgen::Synthesize(s, model);
    return s;
}

}  // namespace

TEST_F(ConvertTest, HeaderDirectoryAndRelayBlock) {
    recgen::RecorderSpec layout = SmallSpec();
    // With the unread areas filled, the exact byte checks below also show that those areas do not
    // reach the output.
    layout.fillUnread = true;
    const auto out = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    // For n = 96 the file is the 3008-byte head, then 16 analog channels of 128 + 192 bytes, then
    // 32 digital channels of 128 + 12 bytes (6 words). That gives 3008 + 5120 + 4480 = 12608.
    ASSERT_EQ(out.size(), 3008u + 16 * (128 + 2 * 96) + 32 * (128 + 2 * 6));
    EXPECT_EQ(out.size(), OutputFileSize(96));
    OutputView v(out);
    const OscFileHeader h = v.Header();
    EXPECT_EQ(+h.Dist, 0x7341);
    EXPECT_EQ(+h.Version, 0x0400);
    EXPECT_EQ(std::string(h.Comment, 41), std::string(41, '\0'));
    // Seven BCD bytes: century first, then year, month, day, hour, minute and second, as
    // DateIsBcdWithCentury checks.
    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46};
    EXPECT_EQ(0, std::memcmp(h.Date, date, 7));
    EXPECT_EQ(+h.DataSample, layout.triggerSample);
    EXPECT_EQ(+h.PreSample, static_cast<int32_t>(layout.preSample));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.GMENo), 4), std::string(4, '\0'));
    EXPECT_EQ(std::string(h.ATCName, 33), std::string(33, '\0'));
    EXPECT_STREQ(h.SSName, "Minato SS");
    EXPECT_STREQ(h.GroupName, "G1");
    EXPECT_EQ(+h.Dumy, 0xFF);
    EXPECT_EQ(+h.Length, 96);
    EXPECT_EQ(+h.Sample, 4800);
    EXPECT_EQ(+h.Cyc, 96);
    // Kind 7, the residual current's input in the analog mask, "Trip A" in the digital mask.
    EXPECT_EQ(h.Factor[0], 10);
    EXPECT_EQ(h.Factor[1], 8);
    EXPECT_EQ(h.Factor[2], 0);
    EXPECT_EQ(h.Factor[3], 1);
    EXPECT_EQ(+h.ACch, 16);
    EXPECT_EQ(+h.DCch, 32);
    EXPECT_EQ(+h.GroupNo, 0xFF);
    EXPECT_EQ(+h.Pri, 1);
    EXPECT_EQ(+h.PreTime, 0);
    EXPECT_EQ(+h.GouseiFlag, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.Dumy2), 6), std::string(6, '\0'));

    const OscDirectory d = v.Directory();
    // Entry 0 points at the channel block and entry 1 at the relay block at 0x100. Every other
    // entry is 0xFFFFFFFF.
    EXPECT_EQ(+d.Offset[0], 3008u);
    EXPECT_EQ(+d.Offset[1], 256u);
    for (int e = 2; e < 16; ++e) EXPECT_EQ(+d.Offset[e], 0xFFFFFFFFu) << e;

    // The relay block is 32 records of 82 bytes from offset 256, each 0xFF followed by zeros. 32 ×
    // 82 = 2624, so four 32-byte names follow at 2880 and end at 3008, where the channel block
    // starts.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(out[256 + 82 * i], 0xFF);
        for (int j = 1; j < 82; ++j) ASSERT_EQ(out[256 + 82 * i + j], 0) << i << "," << j;
    }
    for (int i = 0; i < 4; ++i) {
        const std::string name(reinterpret_cast<const char*>(&out[256 + 2624 + 32 * i]), 32);
        // Each name is the same four bytes plus the digit '0' + i, padded with NULs to 32 bytes.
        EXPECT_EQ(name, Bytes({0x90, 0xDD, 0x92, 0xE8, '0' + i}) + std::string(27, '\0'));
    }
}

TEST_F(ConvertTest, DeviceAndGroupNumbersWithTheOption) {
    recgen::RecorderSpec layout = SmallSpec();
    layout.deviceNo = 0xBEEF;
    layout.groupNo = 0x1C5;
    ConvOptions opt;
    opt.useSoutiNo = 1;
    const OscFileHeader h = OutputView(Convert(layout, opt)).Header();
    ASSERT_EQ(result, 1) << msg;
    // With the option, the device number is stored little-endian in four bytes: 0xBEEF becomes EF
    // BE 00 00.
    EXPECT_EQ(h.GMENo[0], 0xEF);
    EXPECT_EQ(h.GMENo[1], 0xBE);
    EXPECT_EQ(h.GMENo[2], 0);
    EXPECT_EQ(h.GMENo[3], 0);
    // The group number keeps its low six bits with 0x80 set: 0x1C5 & 0x3F = 0x05, giving 0x85.
    EXPECT_EQ(+h.GroupNo, (0x1C5 & 0x3F) | 0x80);
}

TEST_F(ConvertTest, AnalogAndDigitalRecords) {
    recgen::RecorderSpec layout = SmallSpec();
    layout.phaseCorr[4] = 3700;
    layout.zeroOffset[4] = -1.5f;
    layout.ratio[4] = 2500;
    layout.analogColor[4] = 9;
    layout.digitalColor[3] = 5;
    const auto out = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    OutputView v(out);
    const OscFileHeader h = v.Header();
    // Every channel record carries the CRC computed over the header; the loops below check all 48
    // records.
    const uint16_t crc = CalcHeaderCrc(h);

    const OscChannelRecord ia = v.Analog(4);
    EXPECT_EQ(+ia.type, 0x210);
    EXPECT_EQ(+ia.GPSSync, 0);
    EXPECT_EQ(0, std::memcmp(ia.Date, h.Date, 7));
    EXPECT_EQ(+ia.DataSample, +h.DataSample);
    EXPECT_EQ(+ia.Sample, 4800);
    EXPECT_EQ(+ia.Cyc, 96);
    EXPECT_EQ(+ia.Length, 96);
    EXPECT_STREQ(ia.Name, "Ia");
    EXPECT_STREQ(ia.Element, "Ia");
    EXPECT_EQ(+ia.Elem, 4);
    EXPECT_EQ(+ia.Line, 1);
    EXPECT_EQ(+ia.Unit, 1);
    EXPECT_EQ(LoadF64(&ia.Width), 0.0);
    // The ratio 2500 set above arrives as Calib 2.5. The phaseCorr 3700 arrives as Hosei 175,
    // folded as in PhaseCorrectionFolding.
    EXPECT_DOUBLE_EQ(LoadF64(&ia.Calib), 2.5);
    EXPECT_DOUBLE_EQ(LoadF64(&ia.Hosei), 175.0);
    EXPECT_EQ(+ia.RatioOsc, 40);
    EXPECT_EQ(+ia.RatioRy, 40);
    EXPECT_EQ(+ia.DispOffset, 0);
    EXPECT_EQ(+ia.color, 9);
    EXPECT_EQ(+ia.Pole, 0);
    // This follows ConvFactor's rule, calib × 1.414213562 × unit factor / (sec × fs), with unit
    // factor 1 for "A" and a divisor of 40 × 0.5.
    EXPECT_NEAR(LoadF64(&ia.Conv), 2.5 * 1.414213562 / (40 * 0.5), 1e-12);
    EXPECT_EQ(+ia.Crc, crc);
    // The zero offset of -1.5 is carried into the float Offset field.
    EXPECT_FLOAT_EQ(+ia.Offset, -1.5f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ia.Dummy), 4), std::string(4, '\0'));

    EXPECT_EQ(+v.Analog(0).Line, 0);       // voltages are in no line group
    EXPECT_EQ(+v.Analog(12).type, 0x211);  // the DC channel is masked
    EXPECT_EQ(+v.Analog(0).Unit, 0);       // "V" without a registry code

    const OscChannelRecord pickup = v.Digital(3);
    EXPECT_EQ(+pickup.type, 0x220);
    EXPECT_STREQ(pickup.Name, "Pickup");
    EXPECT_STREQ(pickup.Element, "Pickup");
    EXPECT_EQ(+pickup.RatioOsc, 1);
    EXPECT_EQ(+pickup.RatioRy, 0);
    EXPECT_EQ(+pickup.color, 0);  // "DcColor" default
    EXPECT_EQ(LoadF64(&pickup.Calib), 0.0);
    EXPECT_EQ(LoadF64(&pickup.Conv), 0.0);
    EXPECT_EQ(+pickup.Length, 96);
    EXPECT_EQ(+pickup.Crc, crc);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(+v.Digital(k).Crc, crc) << k;
    for (int c = 0; c < 16; ++c) EXPECT_EQ(+v.Analog(c).Crc, crc) << c;

    // Without useDcColor, every digital record takes the option's dcColor (4). With it, the
    // channel's own color from the layout (5) is used.
    ConvOptions dc;
    dc.dcColor = 4;
    EXPECT_EQ(OutputView(Convert(layout, dc)).Digital(3).color, 4);
    dc.useDcColor = 1;
    EXPECT_EQ(OutputView(Convert(layout, dc)).Digital(3).color, 5);
}

// Only the second conversion's result is asserted; had the first failed, its empty output would
// fail the equality.
TEST_F(ConvertTest, UnreadAreasAreIgnored) {
    recgen::RecorderSpec layout = SmallSpec();
    const auto plain = Convert(layout);
    layout.fillUnread = true;
    const auto filled = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    EXPECT_EQ(plain, filled);
}

TEST_F(ConvertTest, SamplesAreSwappedAndDigitalBitsPacked) {
    // Both word arrays, across a word boundary; n = 18 puts sample 17 into the second word.
    recgen::RecorderSpec layout = SmallSpec(18);
    // Every digital word is cleared first, so only the bits set below are present. In the source,
    // array 0 holds channels 0-15 and array 1 holds channels 16-31, one bit per channel.
    for (auto& d : layout.digitalWords) d.assign(18, 0);
    layout.digitalWords[0][0] |= 1u << 5;
    layout.digitalWords[0][17] |= 1u << 5;
    layout.digitalWords[1][15] |= 1u << 5;  // channel 21
    layout.digitalWords[1][16] |= 1u << 5;
    layout.digitalWords[1][3] |= 1u << 15;  // channel 31
    layout.digitalWords[0][3] |= 1u << 15;  // channel 15
    layout.analog[2][0] = 0x1234;
    layout.analog[2][17] = -2;
    layout.analog[15][5] = -32768;
    const auto out = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    OutputView v(out);
    ASSERT_EQ(v.Words(), 2u);
    // Output words run per channel over the samples, highest bit first. Channel 5's samples 0 and
    // 17 give 0x8000 in word 0 and bit 14 (0x4000) in word 1.
    EXPECT_EQ(v.DigitalWord(5, 0), 0x8000);
    EXPECT_EQ(v.DigitalWord(5, 1), 0x4000);
    // Channel 21's samples 15 and 16 straddle the word boundary: they land on bit 0 of word 0 and
    // bit 15 of word 1.
    EXPECT_EQ(v.DigitalWord(21, 0), 0x0001);
    EXPECT_EQ(v.DigitalWord(21, 1), 0x8000);
    // Sample 3 lands on bit 12 (0x1000), for channel 31 as for channel 15.
    EXPECT_EQ(v.DigitalWord(31, 0), 0x1000);
    EXPECT_EQ(v.DigitalWord(15, 0), 0x1000);
    EXPECT_EQ(v.DigitalWord(4, 0), 0);
    // Channel 21 is clear at sample 0 though channel 5 is set there, so the two source arrays are
    // kept apart.
    EXPECT_EQ(v.DigitalWord(16 + 5, 0) & 0x8000, 0);
    // Little-endian bytes in the file.
    EXPECT_EQ(out[v.AnalogOffset(2) + 128], 0x34);
    // 0x1234 is written as 34 12, low byte first.
    EXPECT_EQ(out[v.AnalogOffset(2) + 129], 0x12);
    EXPECT_EQ(v.AnalogSample(2, 17), -2);
    EXPECT_EQ(v.AnalogSample(15, 5), -32768);
    // Every analog sample comes back unchanged, including -32768.
    for (int c = 0; c < 16; ++c)
        for (uint32_t m = 0; m < 18; ++m)
            ASSERT_EQ(v.AnalogSample(c, m), layout.analog[c][m]) << c << "," << m;
}

TEST_F(ConvertTest, SeventeenSamplesUseTwoWords) {
    // 17 samples need two words per digital channel, so each digital record is 128 + 4 bytes.
    recgen::RecorderSpec layout = SmallSpec(17);
    for (auto& d : layout.digitalWords) d.assign(17, 0xFFFF);
    const auto out = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    OutputView v(out);
    EXPECT_EQ(out.size(), OutputFileSize(17));
    EXPECT_EQ(v.DigitalOffset(1) - v.DigitalOffset(0), 128u + 4);
    EXPECT_EQ(v.DigitalWord(0, 0), 0xFFFF);
    // All source bits are set, yet word 1 is 0x8000. Only sample 16 falls in that word, and the 15
    // padding bits stay zero.
    EXPECT_EQ(v.DigitalWord(31, 1), 0x8000);  // only sample 16 in the second word
}

// 4800, 6000 and 1000 are divided by 50 (96, 120, 20). 3840, 5760 and 1920 are divided by 60 (64,
// 96, 32). A rate of 0 gives 0.
TEST(ConvertRules, SamplesPerCycle) {
    const std::pair<uint16_t, int16_t> cases[] = {{4800, 96},  {3840, 64}, {5760, 96}, {1920, 32},
                                                  {6000, 120}, {0, 0},     {1000, 20}};
    for (auto [fs, cyc] : cases) EXPECT_EQ(CyclesFor(fs), cyc) << fs;
}

TEST(ConvertRules, DateIsBcdWithCentury) {
    struct Case {
        uint16_t year;
        uint8_t century, bcd;
    };
    // The century byte is year / 100 in BCD and the next byte is year % 100: 1999 gives 0x19 0x99,
    // and 2000 gives 0x20 0x00.
    const Case cases[] = {{1999, 0x19, 0x99},
                          {2016, 0x20, 0x16},
                          {1980, 0x19, 0x80},
                          {2079, 0x20, 0x79},
                          {2000, 0x20, 0x00}};
    for (const Case& c : cases) {
        RecorderFile f;
        f.year = c.year;
        f.month = 12;
        f.day = 31;
        f.hour = 23;
        f.minute = 59;
        f.second = 58;
        const OscFileHeader h = BuildHeader(f, {});
        EXPECT_EQ(h.Date[0], c.century) << c.year;
        EXPECT_EQ(h.Date[1], c.bcd) << c.year;
        // The other five fields are plain BCD: 12, 31, 23, 59, 58 become 0x12 0x31 0x23 0x59 0x58.
        const uint8_t rest[5] = {0x12, 0x31, 0x23, 0x59, 0x58};
        EXPECT_EQ(0, std::memcmp(h.Date + 2, rest, 5));
    }
}

TEST(ConvertRules, TriggerKindTable) {
    const std::map<int, int> table = {{1, 5},    {2, 6},   {3, 6},   {4, 6},   {5, 8},   {6, 18},
                                      {7, 10},   {8, 11},  {9, 19},  {10, 20}, {11, 13}, {121, 21},
                                      {122, 22}, {123, 3}, {124, 4}, {125, 4}, {126, 1}, {127, 2}};
    // Every kind from 0 to 127 is checked; kinds missing from the table give 0.
    for (int kind = 0; kind < 128; ++kind) {
        const auto it = table.find(kind);
        const int expected = it == table.end() ? 0 : it->second;
        EXPECT_EQ(TriggerKindFactor(static_cast<uint16_t>(kind)), expected) << kind;
        // Setting bits 7-15 changes nothing, so only the low seven bits of the kind choose the
        // factor.
        EXPECT_EQ(TriggerKindFactor(static_cast<uint16_t>(kind | 0xFF80)), expected) << kind;
    }
}

// Factor[0] is the kind's factor. Factor[1] is the channel number plus one of the first analog
// mask bit whose input has a channel, and Factor[3] is the same for digital. Factor[2] is 0 in
// every case. Bit 9 of analog word 0 is input 9, channel 7, so it gives 8.
TEST(ConvertRules, TriggerFactorsFromMasks) {
    // Analog inputs are channel + 2 (channel 15 moved to input 33), digital inputs channel + 40.
    struct Case {
        const char* what;
        uint16_t kind;
        std::array<uint32_t, 2> a, a2;
        std::array<uint32_t, 4> d, d2;
        std::array<uint8_t, 4> factor;
    };
    // Mask bits count across words, 32 per word: bit 1 of analog word 1 is input 33, channel 15,
    // giving 16. Bits whose input has no channel are passed over, so bits 1, 5 and 9 together give
    // 4, from bit 5.
    const Case cases[] = {
        {"no bits", 7, {}, {}, {}, {}, {10, 0, 0, 0}},
        {"residual current", 7, {1u << 9, 0}, {}, {}, {}, {10, 8, 0, 0}},
        {"first matching bit wins",
         7,
         {(1u << 1) | (1u << 5) | (1u << 9), 0},
         {},
         {},
         {},
         {10, 4, 0, 0}},
        {"second word", 7, {0, 1u << 1}, {}, {}, {}, {10, 16, 0, 0}},
        {"no channel on the input", 7, {1u << 0, 1u << 5}, {}, {}, {}, {10, 0, 0, 0}},
        {"digital word 1", 7, {}, {}, {0, (1u << 9) | (1u << 8), 0, 0}, {}, {10, 0, 0, 1}},
        {"last digital channel", 7, {}, {}, {0, 0, 1u << 7, 0}, {}, {10, 0, 0, 32}},
        {"kind 1: second digital masks",
         1,
         {1u << 9, 0},
         {},
         {0, 1u << 8, 0, 0},
         {0, (1u << 9) | (1u << 10), 0, 0},
         {5, 8, 0, 2}},
        {"kind 1: only the lowest bit of each word",
         1,
         {},
         {},
         {0, 1u << 8, 0, 0},
         {0, 1u | (1u << 9), 0, 0},
         {5, 0, 0, 0}},
        {"kind 1: next word", 1, {}, {}, {}, {1u << 3, 0, 1u << 4, 0}, {5, 0, 0, 29}},
        {"kind 2: second analog masks", 2, {1u << 9, 0}, {1u << 6, 0}, {}, {}, {6, 5, 0, 0}},
        {"kind 4: lowest bit only", 4, {}, {(1u << 1) | (1u << 6), 1u << 1}, {}, {}, {6, 16, 0, 0}},
        {"kind 5: second analog masks",
         5,
         {1u << 9, 0},
         {1u << 2, 0},
         {0, 1u << 8, 0, 0},
         {},
         {8, 1, 0, 1}},
        {"kind 6: first masks", 6, {1u << 9, 0}, {1u << 2, 0}, {}, {}, {18, 8, 0, 0}},
        {"kind 8: first masks", 8, {1u << 9, 0}, {1u << 2, 0}, {}, {}, {11, 8, 0, 0}},
        {"kind 121", 121, {1u << 9, 0}, {}, {}, {}, {21, 8, 0, 0}},
        {"kind 126", 126, {}, {}, {0, 1u << 8, 0, 0}, {}, {1, 0, 0, 1}},
        {"undefined kind", 50, {1u << 9, 0}, {}, {}, {}, {0, 8, 0, 0}},
    };
    recgen::RecorderSpec layout = recgen::DefaultSpec();
    RecorderFile f;
    // The inputs come from the default spec: channel + 2 for analog and channel + 40 for digital.
    // Channel 15 is moved to input 33, so the second analog word has a channel.
    for (int c = 0; c < 16; ++c) f.analogInput[c] = layout.analogInput[c];
    f.analogInput[15] = 33;
    for (int k = 0; k < 32; ++k) f.digitalInput[k] = layout.digitalInput[k];
    // Kind 1 reads the second digital masks; kinds 2, 4 and 5 read the second analog masks; the
    // others read the first. With the second masks, only each word's lowest set bit is tried, and
    // a word whose lowest bit has no channel moves on to the next word. In "kind 1: next word"
    // this gives input 68, channel 28, factor 29.
    for (const Case& c : cases) {
        f.triggerKind = c.kind;
        f.analogMask = c.a;
        f.analogMask2 = c.a2;
        f.digitalMask = c.d;
        f.digitalMask2 = c.d2;
        const OscFileHeader h = BuildHeader(f, {});
        EXPECT_EQ(std::vector<int>(h.Factor, h.Factor + 4),
                  std::vector<int>(c.factor.begin(), c.factor.end()))
            << c.what;
    }
}

TEST(ConvertRules, PriorityFromHighestBit) {
    // The highest set bit among bits 1-23 decides: bits 1-8 give 1, bits 9-16 give 2, bits 17-23
    // give 3. Bit 0 and bits 24 and up count for nothing, so 1 << 24 gives 0 and adding bit 3
    // gives 1.
    const std::pair<uint32_t, int> cases[] = {{0, 0},          {1u << 0, 0},
                                              {1u << 1, 1},    {(1u << 8) | 1u, 1},
                                              {1u << 9, 2},    {1u << 16, 2},
                                              {1u << 17, 3},   {1u << 23, 3},
                                              {1u << 24, 0},   {(1u << 24) | (1u << 3), 1},
                                              {0xFFFFFFFFu, 3}};
    for (auto [bits, pri] : cases) EXPECT_EQ(PriorityClass(bits), pri) << std::hex << bits;
}

TEST(ConvertRules, PhaseCorrectionFolding) {
    // The value is negated, divided by 20 and folded by 360 into (-180, 180]. So 3700 → -185 →
    // 175, 32767 → -1638.35 → 161.65, and 3600 → -180 becomes 180.
    const std::pair<int16_t, double> cases[] = {{3700, 175.0},  {-3700, -175.0}, {3600, 180.0},
                                                {-3600, 180.0}, {7200, 0.0},     {20, -1.0},
                                                {-20, 1.0},     {32767, 161.65}, {-32768, -161.6}};
    for (auto [v, hosei] : cases) EXPECT_NEAR(FoldHosei(v), hosei, 1e-9) << v;
    // Negating 0 gives -0.0, so the sign bit is set.
    EXPECT_TRUE(std::signbit(FoldHosei(0)));  // the literal arithmetic gives -0.0
}

TEST(ConvertRules, ElementCodeRemapping) {
    // All 256 codes are checked. 15 and 16 become 14, 17 becomes 18, 18 becomes 19, 19 becomes 0,
    // and every other code stays as it is.
    for (int c = 0; c < 256; ++c) {
        int expected = c;
        if (c == 15 || c == 16) expected = 14;
        if (c == 17) expected = 18;
        if (c == 18) expected = 19;
        if (c == 19) expected = 0;
        EXPECT_EQ(MapElemCode(static_cast<uint8_t>(c)), expected) << c;
    }
}

TEST(ConvertRules, ConvAndItsFallback) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        double calib, factor;
        uint16_t sec;
        float fs;
        double conv;
    };
    // The factor is calib × 1.414213562 × factor / (sec × fs). It is 1.0 instead when sec or fs is
    // 0, when fs is NaN or infinite, or when the result's magnitude is below 1e-6 (0.001 × 1.414 ×
    // 0.001 / 1e6 ≈ 1.4e-12). A negative fs keeps its sign.
    const Case cases[] = {
        {1.0, 1.0, 100, 2.0f, 1.414213562 / 200},
        {2.5, 1000.0, 40, 0.5f, 2.5 * 1.414213562 * 1000 / 20},
        {1.0, 1.0, 0, 2.0f, 1.0},
        {1.0, 1.0, 100, 0.0f, 1.0},
        {0.0, 1.0, 100, 2.0f, 1.0},          // ratio 0
        {0.001, 0.001, 1000, 1000.0f, 1.0},  // below 1e-6
        {1.0, 1.0, 100, static_cast<float>(nan), 1.0},
        {1.0, 1.0, 100, static_cast<float>(inf), 1.0},
        {1.0, 1.0, 1, -2.0f, -1.414213562 / 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ConvFactor(c.calib, c.factor, c.sec, c.fs), c.conv, 1e-12);
}

// Line is the 1-based index of the first group in use that lists the channel's input in any of its
// four slots, or 0 if none does. Ids 0 and 0xFF mark a group as unused but 0xFFFF does not, so
// groups with ids 0, 3 and 4 that all list input 7 give 2. Input 63 can match; input 64 never
// does.
TEST_F(ConvertTest, LineGroups) {
    // Analog input numbers are channel + 2; channel 5 (Ib) has input 7.
    struct Case {
        const char* what;
        std::array<recgen::LineGroup, 4> lines;
        uint8_t input;
        int line;
    };
    // Builds a group from an id and its four input slots; none keeps the group's defaults.
    auto L = [](uint16_t id, std::array<uint8_t, 4> in) {
        recgen::LineGroup g;
        g.id = id;
        g.input = in;
        return g;
    };
    const recgen::LineGroup none;
    const Case cases[] = {
        {"listed in group 0", {L(1, {6, 7, 8, 9}), none, none, none}, 7, 1},
        {"zero-sequence position", {L(1, {1, 1, 1, 7}), none, none, none}, 7, 1},
        {"first group in use wins",
         {L(0, {7, 0, 0, 0}), L(3, {7, 0, 0, 0}), L(4, {7, 0, 0, 0}), none},
         7,
         2},
        {"0xFF is unused", {L(0xFF, {7, 0, 0, 0}), none, none, L(9, {7, 0, 0, 0})}, 7, 4},
        {"0xFFFF counts as in use", {L(0xFFFF, {7, 0, 0, 0}), none, none, none}, 7, 1},
        {"not listed", {L(1, {6, 8, 9, 10}), none, none, none}, 7, 0},
        {"input 63", {L(1, {63, 0, 0, 0}), none, none, none}, 63, 1},
        {"input 64 is never assigned", {L(1, {64, 0, 0, 0}), none, none, none}, 64, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh 16-sample spec, since the layout is changed below.
        recgen::RecorderSpec layout = SmallSpec(16);
        layout.lines = c.lines;
        layout.analogInput[5] = c.input;
        const auto out = Convert(layout);
        ASSERT_EQ(result, 1) << msg;
        EXPECT_EQ(+OutputView(out).Analog(5).Line, c.line) << c.what;
    }
}

TEST_F(ConvertTest, UnitsThroughTheRegistry) {
    const fs::path reg = dir / "registry.reg";
    // Points the platform registry at a file in this test's folder; it is unset again at the end.
    ASSERT_EQ(setenv("ONDRA_REGISTRY", reg.c_str(), 1), 0);
    const std::string key = kUnitCodeKey;
    // Registry codes are hexadecimal, with or without 0x and in either case, and only the low byte
    // is kept: 0x1C3 gives 0xC3.
    ASSERT_TRUE(platform::RegSetString(key, "mV", "90"));
    ASSERT_TRUE(platform::RegSetString(key, "kW", "0x1C3"));
    ASSERT_TRUE(platform::RegSetString(key, "MW", "A0"));
    ASSERT_TRUE(platform::RegSetString(key, "GW", "a1"));
    ASSERT_TRUE(platform::RegSetString(key, "m", "10"));
    // This mA entry has no effect: mA still maps to 113, so the built-in units win over the
    // registry.
    ASSERT_TRUE(platform::RegSetString(key, "mA", "55"));
    ASSERT_TRUE(platform::RegSetString(key, "ABCDEFGH", "22"));
    ASSERT_TRUE(platform::RegSetString(key, Bytes({0x83, 0x41}), "33"));  // a CP932 unit text
    const UnitCodeLookup registry = PlatformRecImportEnv("").unitCode;

    struct Case {
        std::string text;
        int unit;
        double factor;
    };
    // k, m, M and G give the factors 1000, 0.001, 1e6 and 1e9, as in kW, mV, MW and GW, but "m" on
    // its own keeps 1. Texts found nowhere, such as "Hz" or " kV" with its leading space, give
    // unit 0 and factor 1.
    const Case cases[] = {
        {"V", 0, 1.0},        {"A", 1, 1.0},           {"kA", 129, 1000.0},
        {"kV", 128, 1000.0},  {"mA", 113, 0.001},      {"mV", 0x90, 0.001},
        {"kW", 0xC3, 1000.0}, {"MW", 0xA0, 1e6},       {"GW", 0xA1, 1e9},
        {"m", 0x10, 1.0},     {"Hz", 0, 1.0},          {" kV", 0, 1.0},
        {"", 0, 1.0},         {"ABCDEFGH", 0x22, 1.0}, {Bytes({0x83, 0x41}), 0x33, 1.0},
    };
    for (const Case& c : cases) {
        const UnitMapping u = MapUnit(c.text, registry);
        EXPECT_EQ(u.unit, c.unit) << c.text;
        EXPECT_DOUBLE_EQ(u.factor, c.factor) << c.text;
    }

    // Through the conversion: an 8-byte unit field without NUL, and the factor in Conv.
    recgen::RecorderSpec layout = SmallSpec(16);
    // Ten bytes go into an eight-byte field, so only "ABCDEFGH" is read, which the registry maps
    // to 0x22.
    layout.unit[0] = "ABCDEFGHIJ";
    layout.unit[1] = "mV";
    layout.unit[2] = "kV";
    const auto out = Convert(layout, {}, registry);
    ASSERT_EQ(result, 1) << msg;
    OutputView v(out);
    EXPECT_EQ(+v.Analog(0).Unit, 0x22);
    EXPECT_EQ(+v.Analog(1).Unit, 0x90);
    const OscChannelRecord a1 = v.Analog(1), a2 = v.Analog(2);
    // The unit factor multiplies into Conv: 0.001 for mV and 1000 for kV, over the same divisor.
    EXPECT_NEAR(LoadF64(&a1.Conv), 1.414213562 * 0.001 / 200, 1e-15);
    EXPECT_EQ(+v.Analog(2).Unit, 128);
    EXPECT_NEAR(LoadF64(&a2.Conv), 1.414213562 * 1000 / 200, 1e-9);
    unsetenv("ONDRA_REGISTRY");
}

TEST(ConvertRules, FullWidthConversion) {
    // ASCII letters, digits and punctuation become two-byte characters, while a space or tab stays
    // one byte. Double-byte characters pass through whole, so a trail byte equal to '\\' is not
    // converted.
    const std::pair<std::string, std::string> cases[] = {
        {"Va", Bytes({0x82, 0x75, 0x82, 0x81})},
        {"A B", Bytes({0x82, 0x60, ' ', 0x82, 0x61})},
        {"09", Bytes({0x82, 0x4F, 0x82, 0x58})},
        {"\"'\\~", Bytes({0x81, 0x68, 0x81, 0x66, 0x81, 0x8F, 0x81, 0x50})},
        {"!/_", Bytes({0x81, 0x49, 0x81, 0x5E, 0x81, 0x51})},
        {Bytes({0xB1, 0xDE}), Bytes({0x83, 0x41, 0x81, 0x4A})},       // half-width katakana
        {Bytes({0x90, 0xDD, 'x'}), Bytes({0x90, 0xDD, 0x82, 0x98})},  // double-byte kept
        {Bytes({0x81, 0x5C}), Bytes({0x81, 0x5C})},  // a trail byte that looks like '\\' stays
        {Bytes({'a', 0x09}), Bytes({0x82, 0x81, 0x09})},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ToFullWidth(in), out) << in;

    // Cp932Cut keeps at most the given number of bytes without splitting a double-byte character,
    // and drops a lead byte left alone at the end.
    EXPECT_EQ(Cp932Cut(Bytes({'A', 0x90, 0xDD, 'B'}), 2), "A");
    EXPECT_EQ(Cp932Cut(Bytes({'A', 0x90, 0xDD, 'B'}), 3), Bytes({'A', 0x90, 0xDD}));
    EXPECT_EQ(Cp932Cut(Bytes({'A', 0x90}), 8), "A");  // a lone lead byte at the end
}

// The element field reads 12 source bytes, so "abcdefghijkl" survives narrow. The second element's
// 12-byte cut would split its last character, so only 11 letters are kept.
TEST_F(ConvertTest, FullWidthNamesAreCutOnCharacters) {
    recgen::RecorderSpec layout = SmallSpec(16);
    layout.analogName[0] = "ABCDEFGHIJKLMNOPQRST";  // 40 bytes wide: 16 characters kept
    layout.analogElement[0] = "abcdefghijklmnop";   // 16 bytes, 12 read, 6 kept wide
    layout.analogElement[1] =
        "ABCDEFGHIJK" + Bytes({0x90, 0xDD});  // the cut falls inside a character
    layout.digitalName[0] = "Trip A";
    ConvOptions opt;
    const auto narrow = Convert(layout, opt);
    ASSERT_EQ(result, 1) << msg;
    EXPECT_STREQ(OutputView(narrow).Analog(0).Name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(OutputView(narrow).Analog(0).Element, "abcdefghijkl");
    EXPECT_STREQ(OutputView(narrow).Analog(1).Element, "ABCDEFGHIJK");
    // With useConvZen each character takes two bytes, so the name keeps 16 characters (32 bytes)
    // and each element keeps 6.
    opt.useConvZen = 1;
    const auto wide = Convert(layout, opt);
    ASSERT_EQ(result, 1) << msg;
    OutputView v(wide);
    EXPECT_EQ(platform::FixedStr(v.Analog(0).Name), ToFullWidth("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(platform::FixedStr(v.Analog(0).Element), ToFullWidth("abcdef"));
    EXPECT_EQ(platform::FixedStr(v.Analog(1).Element), ToFullWidth("ABCDEF"));
    // The space in "Trip A" stays one byte, as in the "A B" case.
    EXPECT_EQ(platform::FixedStr(v.Digital(0).Name),
              Bytes({0x82, 0x73, 0x82, 0x92, 0x82, 0x89, 0x82, 0x90, ' ', 0x82, 0x60}));
}

TEST_F(ConvertTest, NamesOfFullFieldSizeHaveNoTerminator) {
    recgen::RecorderSpec layout = SmallSpec(16);
    layout.groupName = std::string(33, 'g');
    layout.ssName = std::string(33, 's');
    layout.analogName[0] = std::string(32, 'n');
    layout.deviceName = "ABCDEFGH";
    const auto out = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    OutputView v(out);
    EXPECT_EQ(std::string(v.Header().GroupName, 33), std::string(33, 'g'));
    EXPECT_EQ(std::string(v.Header().SSName, 33), std::string(33, 's'));
    // A 33-byte group or station name fills its field with no NUL. Dumy, the byte after it, is
    // still 0xFF, and the output name uses all 33 characters.
    EXPECT_EQ(+v.Header().Dumy, 0xFF);
    EXPECT_STREQ(v.Analog(0).Name, std::string(32, 'n').c_str());
    // The device name forms the folder. The file name is the 14-digit time, the group number as
    // FF, an underscore and the group name.
    EXPECT_EQ(fs::path(outPath),
              root / "ABCDEFGH" / "osc" / ("20160824100946FF_" + std::string(33, 'g') + ".osc"));
}

TEST_F(ConvertTest, OutputNames) {
    struct Case {
        int mode;
        int souti;
        uint16_t fs;
        std::string name;
    };
    // Mode 0 ends in the group number and name. Mode 1 ends in the group number alone: FF, or 85
    // with useSoutiNo. Modes 2 and 7 both use the date, an underscore, the time, four digits and
    // "dev" plus the device name.
    const Case cases[] = {
        {0, 0, 4800, "20160824100946FF_G1.osc"},
        {1, 0, 4800, "20160824100946FFFF.osc"},
        {1, 1, 4800, "20160824100946FF85.osc"},
        {2, 0, 4800, "20160824_100946_1000_devDEV01.osc"},
        {7, 0, 3840, "20160824_100946_1250_devDEV01.osc"},
        {2, 0, 0, "20160824_100946_0000_devDEV01.osc"},
    };
    for (const Case& c : cases) {
        recgen::RecorderSpec layout = SmallSpec(16);
        layout.fs = c.fs;
        // The four digits come from triggerSample over fs: 480 / 4800 = 0.1 gives 1000, 480 / 3840
        // = 0.125 gives 1250, and a rate of 0 gives 0000.
        layout.triggerSample = 480;
        ConvOptions opt;
        opt.dataName = c.mode;
        opt.useSoutiNo = c.souti;
        Convert(layout, opt);
        ASSERT_EQ(result, 1) << msg;
        EXPECT_EQ(fs::path(outPath), root / "DEV01" / "osc" / c.name) << c.mode;
        EXPECT_TRUE(fs::is_regular_file(outPath)) << outPath;
    }
}

TEST_F(ConvertTest, HostileNamesStayInsideTheRoot) {
    struct Case {
        std::string group, device, folder, file;
    };
    // Separators, ':' and control bytes become '_', and a folder name of ".", ".." or "/" becomes
    // "_" as a whole. Double-byte names are written in UTF-8, and ".." left inside a file name is
    // kept.
    const Case cases[] = {
        {"../../evil", "..", "_", "20160824100946FF_.._.._evil.osc"},
        {"a/b\\c:d", "x/../y", "x_.._y", "20160824100946FF_a_b_c_d.osc"},
        {Bytes({'t', 0x01, 0x7F, 'u'}), ".", "_", "20160824100946FF_t__u.osc"},
        {Bytes({0x90, 0xDD, 0x92, 0xE8}), Bytes({0x83, 0x41}), "\xE3\x82\xA2",
         "20160824100946FF_\xE8\xA8\xAD\xE5\xAE\x9A.osc"},
        {"/abs", "/", "_", "20160824100946FF__abs.osc"},
    };
    for (const Case& c : cases) {
        // Root is removed each round, so the listing below holds only this case's file.
        fs::remove_all(root);
        recgen::RecorderSpec layout = SmallSpec(16);
        layout.groupName = c.group;
        layout.deviceName = c.device;
        Convert(layout);
        ASSERT_EQ(result, 1) << msg;
        EXPECT_EQ(fs::path(outPath), root / c.folder / "osc" / c.file) << c.group;
        EXPECT_EQ(testdir::FilesBelow(root),
                  std::vector<std::string>{(fs::path(c.folder) / "osc" / c.file).string()});
    }
    // Nothing beside the root and the source.
    std::vector<std::string> top;
    // Nothing appears beside root and the source, so no name reached outside the root.
    for (const auto& e : fs::directory_iterator(dir)) top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"root", "source.bin"}));
}

// A COMTRADE record's folder is its station's name as decoded from the record, in whatever code
// page it was written, made safe as a recorder file's names are.
TEST_F(ConvertTest, ComtradeStationFolderIsTheDecodedName) {
    struct Case {
        const char* what;
        std::string station, channel;  // bytes as in the file
        std::string folder;             // UTF-8
    };
    const Case cases[] = {
        {"Latin-1", "Esta\xe7\xe3o de Medi\xe7\xe3o", "Tens\xe3o A", "Estação de Medição"},
        {"GBK", "\xc4\xcf\xc8\xf0\xbc\xcc\xb1\xa3\xb1\xe4\xb5\xe7\xd5\xbe",
         "\xcf\xb5\xcd\xb3\x41\xcf\xe0\xb5\xe7\xd1\xb9", "南瑞继保变电站"},
        {"UTF-8 cut within a character", "\xd0\x9f\xd0\xbe\xd0\xb4\xd1\x81\xd1",
         "Напряжение A", "Подс"},
        {"UTF-8 longer than the store's field", "Подстанция Северная 220 кВ", "Ua",
         "Подстанция Северная 220 кВ"},
        {"UTF-8 with separators", "Nord/Süd: 1", "Ua", "Nord_Süd_ 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        // The configuration has one analog channel, one rate of 1000 samples per second for 40
        // samples, and ASCII data. The station name is the first field of the first line.
        std::string cfg = c.station + ",Relay7,1999\r\n1,1A,0D\r\n1," + c.channel +
                          ",A,,V,1,0,0,-32767,32767,1,1,P\r\n50\r\n1\r\n1000,40\r\n"
                          "01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.010000\r\n"
                          "ASCII\r\n1\r\n";
        std::string dat;
        // Each data line holds the sample number, the time in microseconds (1000 apart) and 8000 ×
        // sin(2πn/20), which is 20 samples per cycle.
        for (int n = 0; n < 40; ++n)
            dat += std::to_string(n + 1) + "," + std::to_string(n * 1000) + "," +
                   std::to_string(std::lround(8000 * std::sin(2 * M_PI * n / 20.0))) + "\r\n";
        const fs::path source = dir / "station.cfg";
        testdir::WriteText(source, cfg);
        testdir::WriteText(dir / "station.dat", dat);
        ASSERT_EQ(ConvertComtradeFile(source.string(), root.string(), outPath, msg, ConvOptions{}),
                  1)
            << msg;
        // The output file takes the configuration file's stem as its name.
        EXPECT_EQ(fs::path(outPath), root / c.folder / "osc" / "station.osc");
        EXPECT_EQ(testdir::FilesBelow(root),
                  std::vector<std::string>{(fs::path(c.folder) / "osc" / "station.osc").string()});
    }
}

TEST_F(ConvertTest, DamagedSourcesAreRefused) {
    const recgen::RecorderSpec layout = SmallSpec(17);
    const auto full = recgen::BuildRecorderFile(layout);
    // The source is 4624 bytes plus 36 per sample: 16 analog values and two digital words of two
    // bytes each. The sizes cover an empty file, cuts before and after the four count bytes at
    // offset 24, one byte short of the head, the head alone, the full file less one byte, and the
    // file without its digital words.
    const size_t sizes[] = {0, 1, 24, 28, 4623, 4624, 4624 + 36 * 17 - 1, 4624 + 32 * 17};
    for (size_t size : sizes) {
        fs::remove_all(root);
        ASSERT_TRUE(recgen::WriteFileBytes(
            src.string(), std::vector<uint8_t>(full.begin(), full.begin() + size)));
        // The 1 asks for the source to be deleted after success; here it must remain.
        const int r = ConvertRecorderFile(src.string(), root.string(), outPath, msg, 1, {}, {});
        EXPECT_EQ(r, 0) << size;
        EXPECT_EQ(msg, "Could not read the source file.\n(" + src.string() +
                           ": the file is too short)")
            << size;
        EXPECT_FALSE(fs::exists(root)) << size;
        EXPECT_TRUE(fs::exists(src)) << size;  // never deleted on failure
    }
    // A longer file is fine: the bytes after the samples are not read.
    std::vector<uint8_t> longer = full;
    // Bytes after the samples are not read, so 100 bytes of 0xEE change nothing.
    longer.resize(full.size() + 100, 0xEE);
    ASSERT_TRUE(recgen::WriteFileBytes(src.string(), longer));
    EXPECT_EQ(ConvertRecorderFile(src.string(), root.string(), outPath, msg, 0, {}, {}), 1) << msg;
}

TEST_F(ConvertTest, SampleCountLimits) {
    recgen::RecorderSpec layout = SmallSpec(0);
    auto out = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    // With no samples, each of the 48 records is just its 128 bytes after the 3008-byte head.
    EXPECT_EQ(out.size(), 3008u + 48 * 128);

    // 132096 is the largest count accepted; the last sample of channel 4 still reads back.
    layout = SmallSpec(132096);
    out = Convert(layout);
    ASSERT_EQ(result, 1) << msg;
    EXPECT_EQ(out.size(), OutputFileSize(132096));
    EXPECT_EQ(OutputView(out).AnalogSample(4, 132095), layout.analog[4][132095]);

    // One sample more, with a file large enough for it.
    layout = SmallSpec(132097);
    fs::remove_all(root);
    out = Convert(layout);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg, "Could not read the source file.\n(" + src.string() +
                       ": its header counts 132097 samples, more than 132096)");
    EXPECT_FALSE(fs::exists(root));

    // A huge count in a small file.
    std::vector<uint8_t> bytes = recgen::BuildRecorderFile(SmallSpec(16));
    // The count is big-endian at offset 24: 16 is 00 00 00 10, and setting the first two bytes
    // gives 0xFFFF0010 = 4294901776.
    bytes[24] = 0xFF;
    bytes[25] = 0xFF;
    ASSERT_TRUE(recgen::WriteFileBytes(src.string(), bytes));
    EXPECT_EQ(ConvertRecorderFile(src.string(), root.string(), outPath, msg, 0, {}, {}), 0);
    EXPECT_EQ(msg, "Could not read the source file.\n(" + src.string() +
                       ": its header counts 4294901776 samples, more than 132096)");
    RecorderFile f;
    // Decoding reports too many samples although the file is far too short for them, so the count
    // limit is checked before the size.
    EXPECT_EQ(DecodeRecorderFile(bytes, f), DecodeResult::TooManySamples);
}

TEST_F(ConvertTest, MissingSourceAndCustomText) {
    ConvOptions opt;
    // text2 replaces the first line of the message; the cause in brackets stays.
    opt.text2 = "Source?";
    const std::string missing = (dir / "nope.bin").string();
    EXPECT_EQ(ConvertRecorderFile(missing, root.string(), outPath, msg, 0, opt, {}), 0);
    EXPECT_EQ(msg, "Source?\n(" + missing + ": the file or its folder is missing)");
    EXPECT_EQ(ConvertRecorderFile(dir.string(), root.string(), outPath, msg, 0, {}, {}),
              0);  // a folder
    EXPECT_EQ(msg, "Could not read the source file.\n(" + dir.string() +
                       ": it is a folder, not a file)");
    // A source without read permission (where the permission bits hold: not for the superuser).
    recgen::RecorderSpec layout = SmallSpec(16);
    ASSERT_TRUE(recgen::WriteFileBytes(src.string(), recgen::BuildRecorderFile(layout)));
    ASSERT_EQ(::chmod(src.c_str(), 0), 0);
    // The check runs only where mode 0 really blocks reading, since the superuser can read
    // regardless. The mode is restored afterwards.
    if (::access(src.c_str(), R_OK) != 0) {
        EXPECT_EQ(ConvertRecorderFile(src.string(), root.string(), outPath, msg, 0, {}, {}), 0);
        EXPECT_EQ(msg, "Could not read the source file.\n(" + src.string() + ": no permission)");
    }
    ::chmod(src.c_str(), 0644);
}

TEST_F(ConvertTest, OutputThatCannotBeCreated) {
    // The root is a regular file, so no folder can be made below it.
    testdir::WriteText(root, "not a folder");
    recgen::RecorderSpec layout = SmallSpec(16);
    Convert(layout);
    EXPECT_EQ(result, 0);
    // outPath holds the intended output even though the conversion failed, and the file at root is
    // left as it was.
    const std::string expected = (root / "DEV01" / "osc" / "20160824100946FF_G1.osc").string();
    EXPECT_EQ(outPath, expected);
    EXPECT_EQ(msg, "Could not write the output file.\n(output file: " + expected +
                       ": a part of the path is not a folder)");
    EXPECT_EQ(testdir::ReadText(root), "not a folder");
}

TEST_F(ConvertTest, OutputFolderThatMayNotBeMade) {
    // The root's folder may not be written (its permission bits holding for the superuser too):
    // the cause is the permission, not a missing folder.
    fs::create_directories(root);
    // Read and search only, so root can be entered but nothing can be created in it. Full rights
    // return before the checks.
    fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
    recgen::RecorderSpec layout = SmallSpec(16);
    {
        testsupport::PermissionBitsHold bits;
        Convert(layout);
    }
    fs::permissions(root, fs::perms::owner_all);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg, "Could not write the output file.\n(output file: " + outPath +
                       ": no permission)");
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(ConvertTest, FailedWriteLeavesNoPartialFile) {
    // A file size limit makes the write fail part way.
    struct rlimit old {};
    // The old limit is saved so it can be put back right after the conversion.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    recgen::RecorderSpec layout = SmallSpec(4800);
    ASSERT_TRUE(recgen::WriteFileBytes(src.string(), recgen::BuildRecorderFile(layout)));
    // SIGXFSZ is ignored, so crossing the limit makes the write return an error instead of ending
    // the test process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100000;
    // 100000 bytes is below the 4800-sample output: 3008 + 16 × (128 + 9600) + 32 × (128 + 600) =
    // 181952.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int r = ConvertRecorderFile(src.string(), root.string(), outPath, msg, 1, {}, {});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(msg, "Could not write the output file.\n(output file: " + outPath +
                       ": the file is too large)");
    // No partial output remains, and the source stays although deletion was asked for.
    EXPECT_FALSE(fs::exists(outPath));
    EXPECT_TRUE(fs::exists(src));
}

// An earlier output of the same name survives every way the new one's write can fail: a disk
// that fills up part way (a file size limit, a real failure even for the superuser), and a
// failure injected at each later step of the atomic write. A read-only earlier output is
// refused without being touched. Nothing is left beside it, and the source stays.
TEST_F(ConvertTest, FailedWriteLeavesAnEarlierOutputWhole) {
    // The 16-sample output is the earlier file. src then becomes a 4800-sample source whose
    // 181952-byte output exceeds the 100000-byte limit of the first case.
    const std::vector<uint8_t> small = Convert(SmallSpec(16));
    ASSERT_EQ(result, 1);
    const std::string earlier = outPath;
    ASSERT_TRUE(recgen::WriteFileBytes(src.string(), recgen::BuildRecorderFile(SmallSpec(4800))));
    const std::string text4 = "Could not write the output file.\n(output file: " + earlier + ": ";

    struct Case {
        const char* what;
        bool sizeLimit;
        platform::AtomicWriteStep step;
        mode_t mode;
        std::string cause;
    };
    const std::string io = std::strerror(EIO);
    const Case cases[] = {
        {"disk full", true, platform::AtomicWriteStep::Write, 0644, "the file is too large"},
        {"no temporary file", false, platform::AtomicWriteStep::CreateTemporary, 0644, io},
        {"sync fails", false, platform::AtomicWriteStep::Sync, 0644, io},
        {"rename fails", false, platform::AtomicWriteStep::Rename, 0644, io},
        {"read-only output", false, platform::AtomicWriteStep::Write, 0444, "no permission"},
    };
    for (const Case& c : cases) {
        // The mode is set each round. 0444 lacks S_IWUSR, so that case installs no fault and is
        // refused by its permission alone.
        ASSERT_EQ(::chmod(earlier.c_str(), c.mode), 0);
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            struct rlimit limit = old;
            limit.rlim_cur = 100000;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        } else if (c.mode & S_IWUSR) {
            // The hook fails only the chosen step, with EIO, and lets every other step pass.
            platform::SetAtomicWriteFault(
                [step = c.step](platform::AtomicWriteStep s, const std::string&) {
                    return s == step ? EIO : 0;
                });
        }
        const int r = ConvertRecorderFile(src.string(), root.string(), outPath, msg, 1, {}, {});
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        // The limit, the signal disposition and the hook are all undone before the checks, so a
        // failing check leaves none of them behind.
        platform::SetAtomicWriteFault({});

        EXPECT_EQ(r, 0) << c.what;
        EXPECT_EQ(outPath, earlier) << c.what;
        EXPECT_EQ(msg, text4 + c.cause + ")") << c.what;
        EXPECT_TRUE(testdir::ReadBytes(earlier) == small) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(earlier.c_str(), &st), 0);
        // The earlier file keeps its contents and its mode, and nothing else appears below root.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << c.what;
        EXPECT_EQ(testdir::FilesBelow(root),
                  std::vector<std::string>{"DEV01/osc/20160824100946FF_G1.osc"})
            << c.what;
        EXPECT_TRUE(fs::exists(src)) << c.what;
    }
}

// An output name that is a symbolic link stays a link; the file it names gets the new output and
// keeps its mode.
TEST_F(ConvertTest, OutputThroughALinkReplacesTheLinksTarget) {
    // A first conversion fixes the output path, which is then replaced by a relative link to a
    // 0640 file elsewhere.
    Convert(SmallSpec(16));
    ASSERT_EQ(result, 1);
    const fs::path link = outPath;
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / "kept.osc";
    testdir::WriteText(target, "earlier");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::remove(link);
    fs::create_symlink(fs::relative(target, link.parent_path()), link);

    const std::vector<uint8_t> bytes = Convert(SmallSpec(96));
    ASSERT_EQ(result, 1) << msg;
    // The link stays a link, its target holds the new bytes with mode 0640, and no other file
    // appears beside the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytes.size(), OutputFileSize(96));
    EXPECT_TRUE(testdir::ReadBytes(target) == bytes);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(testdir::FilesBelow(elsewhere), std::vector<std::string>{"kept.osc"});
}

// The output built in place writes every byte of its buffer: what was there before shows nowhere.
TEST(ConvertInPlace, EveryByteOfTheBufferIsWritten) {
    // The counts sit around the 16-sample word boundary, plus one large count. Each buffer is
    // prefilled with 0x00, 0xA5 or 0xFF and must equal the output built fresh, so every byte gets
    // written.
    for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 4800u}) {
        recgen::RecorderSpec layout = SmallSpec(n);
        const std::vector<uint8_t> file = recgen::BuildRecorderFile(layout);
        RecorderFile f;
        ASSERT_EQ(DecodeRecorderFile(file, f), DecodeResult::Ok) << n;
        const std::vector<uint8_t> expected = BuildWaveformFile(f, {}, {});
        for (uint8_t fill : {0x00, 0xA5, 0xFF}) {
            std::vector<uint8_t> buffer(OutputFileSize(n), fill);
            BuildWaveformFileInto(f, {}, {}, buffer.data());
            EXPECT_TRUE(buffer == expected) << n << " " << int(fill);
        }
    }
}

TEST_F(ConvertTest, DeleteSourceOnlyAfterSuccess) {
    recgen::RecorderSpec layout = SmallSpec(16);
    ASSERT_TRUE(recgen::WriteFileBytes(src.string(), recgen::BuildRecorderFile(layout)));
    // The flag 0 keeps the source after success; the flag 1 deletes it, and the output remains.
    EXPECT_EQ(ConvertRecorderFile(src.string(), root.string(), outPath, msg, 0, {}, {}), 1);
    EXPECT_TRUE(fs::exists(src));
    EXPECT_EQ(ConvertRecorderFile(src.string(), root.string(), outPath, msg, 1, {}, {}), 1);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_TRUE(fs::exists(outPath));
}

// The generator is driven from the command line too: a frequency or amplitude that makes no
// sense still gives a file of in-range samples (never an overflow in the rounding).
TEST(Generator, NonsenseModelsStillGiveSamples) {
    // Zero, negative, huge, NaN and infinite frequencies are tried with an If of 1e300. Only the
    // sample counts and the file size are checked.
    for (double freq : {0.0, -50.0, 1e308, std::nan(""), double(INFINITY)}) {
        recgen::FaultModel model;
        model.frequency = freq;
        model.If = 1e300;
        recgen::RecorderSpec layout = recgen::DefaultSpec(model);
        layout.n = 64;
        recgen::Synthesize(layout, model);
        for (int c = 0; c < 16; ++c) EXPECT_EQ(layout.analog[c].size(), 64u) << freq;
        EXPECT_EQ(recgen::BuildRecorderFile(layout).size(), recgen::RecorderFileSize(64));
    }
}
