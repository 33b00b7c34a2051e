/*
 * Tests of the reader for CSV waveform records. MakeCsv builds a text of 53 fixed lines followed
 * by one line per sample, and Read passes its bytes to OscFileReader::Load together with a
 * CollectingSink. The checks then read the global Store(), so every load is preceded by
 * ResetStoreForTest. The field and line readers that the load is built on are also tested on their
 * own. A refused load leaves exactly one message in sink.texts and keeps the store as it was
 * before the call.
 */
#include <functional>
#include <string>
#include <vector>

#include "Fixture.h"
#include "common/Crc.h"
#include "tools/recordgen/RecordGen.h"
#include "record/Csv.h"
#include "record/OscFile.h"
#include "record/Report.h"
#include "record/RichMemo.h"

namespace {

// The four lines a case may replace. The default line2 gives station SS1, 3200 Hz, 17 samples, the
// date 2016/08/24 and a DataSample of 5, and the "header, records and checksum" case reads each of
// these back.
struct CsvInput {
    std::string line2 = "SS1,3200,17,2016/08/24,5,1,";
    std::string group = "G1,";
    std::string analog0 = "Line1 Va,Va,1.5,1,kV,250,";
    std::vector<std::string> samples;  // lines after line 53
};

std::string MakeCsv(const CsvInput& c) {
    std::string t = "\x95\xcf\x93\x64,header\r\n";
    t += c.line2 + "\r\n";
    t += "line3,\r\n";
    t += c.group + "\r\n";
    t += "line5,\r\n";
    t += c.analog0 + "\r\n";
    // The 16 analog lines come before the 30 digital ones, so DI4 lands in store channel 16 + 4 =
    // 20, as the first table case checks.
    for (int i = 1; i < 16; ++i) t += "Ch" + std::to_string(i) + ",Ia,1.0,2,A,0,\r\n";
    for (int i = 0; i < 30; ++i) t += "DI" + std::to_string(i) + ",trip,\r\n";
    t += "l52,\r\nl53,\r\n";
    for (const std::string& s : c.samples) t += s + "\r\n";
    return t;
}

// A sample line: two ignored fields, 16 analog values (v0 for channel 0, 0 elsewhere), b0-b3.
std::string Sample(int v0, int b0, int b1, int b2, int b3, bool trailingComma = true) {
    // Twenty-two fields in all. The byte fields b0-b3 follow the sixteenth analog value directly.
    std::string t = "0,0," + std::to_string(v0) + ",";
    for (int i = 1; i < 16; ++i) t += "0,";
    t += std::to_string(b0) + "," + std::to_string(b1) + "," + std::to_string(b2) + "," +
         std::to_string(b3);
    if (trailingComma) t += ",";
    return t;
}

// The result is Load's own. Any message goes to the caller's sink, which each test inspects.
bool Read(const std::string& text, CollectingSink& sink) {
    return OscFileReader(sink).Load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

TEST(CsvRecord, FieldsAndLinesFollowTheTextRules) {
    // A field counts only when a comma ends it. After "b" the reader returns empty and stays where
    // it is, so later calls keep returning empty. A 300-character field comes back cut to 255, and
    // the next call still finds "y", so the rest of the long field is skipped.
    CsvFieldReader f("a,,b");
    EXPECT_EQ("a", f.Next());
    EXPECT_EQ("", f.Next());
    EXPECT_EQ("", f.Next());  // no comma follows "b": empty, and the line stays
    EXPECT_EQ("", f.Next());
    const std::string longLine = std::string(300, 'x') + ",y,";
    CsvFieldReader g(longLine);
    EXPECT_EQ(255u, g.Next().size());
    EXPECT_EQ("y", g.Next());

    // Both CRLF and a lone LF end a line, and so does the end of the data. Once nothing is left,
    // ReadLine returns false and empties the line.
    const std::string text = "one\r\ntwo\nthree";
    CsvLineReader lines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::string line;
    ASSERT_TRUE(lines.ReadLine(line));
    EXPECT_EQ("one", line);
    ASSERT_TRUE(lines.ReadLine(line));
    EXPECT_EQ("two", line);
    ASSERT_TRUE(lines.ReadLine(line));
    EXPECT_EQ("three", line);
    EXPECT_FALSE(lines.ReadLine(line));
    EXPECT_EQ("", line);
    const std::string huge(2000, 'z');
    CsvLineReader pieces(reinterpret_cast<const uint8_t*>(huge.data()), huge.size());
    ASSERT_TRUE(pieces.ReadLine(line));
    EXPECT_EQ(1023u, line.size());

    // Pieces end at 1023 characters whether or not the line feed comes right after them; empty
    // lines and NUL bytes are lines like any other.
    const std::string edges = std::string(1023, 'a') + "\n" + std::string(1024, 'b') + "\n\n" +
                              std::string("c\0d\r\n", 5) + "e";
    CsvLineReader edgeLines(reinterpret_cast<const uint8_t*>(edges.data()), edges.size());
    std::vector<std::string> got;
    while (edgeLines.ReadLine(line)) got.push_back(line);
    // Trace: the 1024 b's give a 1023-byte piece and then "b", which its own line feed ends. The
    // second line feed gives "". The NUL stays inside "c\0d".
    EXPECT_EQ(got, (std::vector<std::string>{std::string(1023, 'a'), std::string(1023, 'b'), "b",
                                             "", std::string("c\0d", 3), "e"}));
}

// Integers as the C library's atoi reads them, saturated to 32 bits.
TEST(CsvRecord, IntegersReadLikeAtoiAndSaturate) {
    struct Case {
        const char* text;
        int32_t want;
    } cases[] = {
        {"", 0},
        {"42", 42},
        {" \t\n\v\f\r-7x", -7},
        {"+15", 15},
        {"+", 0},
        {"-", 0},
        {"- 5", 0},
        {"12 34", 12},
        {"0x1F", 0},
        {"\b5", 0},  // a control character that is not a blank
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999", INT32_MIN},
        {"/5", 0},
        {":5", 0},
        {"007", 7},
    };
    // Each text gets a trailing comma because, as the first test shows, a field without one reads
    // as empty rather than as its digits.
    for (const Case& c : cases) {
        const std::string line = std::string(c.text) + ",";
        CsvFieldReader f(line);
        EXPECT_EQ(f.NextInt(), c.want) << c.text;
    }
}

// Each case edits the default input, loads it into a freshly reset store, and then runs its check.
// The checks capture the store reference s, so they see the state this loop's load left behind.
TEST(CsvRecord, TableOfCases) {
    RecordStore& s = Store();
    struct Case {
        const char* what;
        CsvInput input;
        std::function<void()> check;
    };
    // Seventeen samples match the length 17 in the default line2. The change runs afterwards, so a
    // case may replace line2 and the samples together, as the 33-sample case does.
    auto input = [](auto change) {
        CsvInput c;
        c.samples.assign(17, Sample(0, 0, 0, 0, 0));
        change(c);
        return c;
    };
    const Case cases[] = {
        {"3200 Hz: Va gets Conv 1270 and samples as written",
         input([](CsvInput& c) { c.samples[0] = Sample(1234, 0, 0, 0, 0); }),
         [&] {
             // Va's Conv, its sample and the header's cycle value at 3200 Hz. The 1600 Hz case
             // below gives 32 samples per cycle, half the 64 seen here.
             EXPECT_EQ(1270.0, static_cast<double>(s.Channels[0].Conv));
             EXPECT_EQ(1234, s.Analog[0][0]);
             EXPECT_EQ(64, s.Header.Cyc);
             EXPECT_EQ(3200.0, s.SamplingFrequency);
             EXPECT_EQ(1, s.Channels[0].Elem);
             EXPECT_EQ(10, s.Channels[0].color);
             EXPECT_EQ(1.5, static_cast<double>(s.Channels[0].Calib));
             EXPECT_EQ(2.5, static_cast<double>(s.Channels[0].Hosei));
             EXPECT_EQ(1, s.Channels[0].Line);
             EXPECT_EQ(1, s.Disp.SrcLine[0]);
             EXPECT_EQ(160.0, static_cast<double>(s.Channels[1].Conv));
             EXPECT_EQ(14, s.Channels[20].color);
             EXPECT_STREQ("DI4", s.Channels[20].Name);
         }},
        {"1600 Hz: Conv 1024 and samples times 256", input([](CsvInput& c) {
             c.line2 = "SS1,1600,17,2016/08/24,5,1,";
             c.samples[0] = Sample(-3, 0, 0, 0, 0);
         }),
         [&] {
             EXPECT_EQ(1024.0, static_cast<double>(s.Channels[0].Conv));
             EXPECT_EQ(-768, s.Analog[0][0]);
             EXPECT_EQ(32, s.SamplesPerCycle);
         }},
        {"values outside the 16-bit range after the multiplier saturate", input([](CsvInput& c) {
             c.line2 = "SS1,1600,17,2016/08/24,5,1,";
             c.samples[0] = Sample(128, 0, 0, 0, 0);
             c.samples[1] = Sample(-129, 0, 0, 0, 0);
             c.samples[2] = Sample(127, 0, 0, 0, 0);
         }),
         [&] {
             EXPECT_EQ(32767, s.Analog[0][0]);
             EXPECT_EQ(-32768, s.Analog[0][1]);
             EXPECT_EQ(127 * 256, s.Analog[0][2]);
         }},
        {"b0 = 128 sets digital channel 0 only, b3 = 1 channel 31 only", input([](CsvInput& c) {
             c.samples[0] = Sample(0, 128, 0, 0, 0);
             c.samples[1] = Sample(0, 0, 0, 0, 1);
         }),
         [&] {
             for (int d = 0; d < 32; ++d) {
                 EXPECT_EQ(d == 0, GetDigital(d, 0)) << d;
                 EXPECT_EQ(d == 31, GetDigital(d, 1)) << d;
             }
         }},
        {"each bit of b0-b3 sets its own channel: bit 7 of b0 channel 0, bit 0 of b3 channel 31",
         input([](CsvInput& c) {
             c.line2 = "SS1,3200,33,2016/08/24,5,1,";
             c.samples.assign(33, Sample(0, 0, 0, 0, 0));
             for (int n = 0; n < 32; ++n) {
                 int b[4] = {0, 0, 0, 0};
                 b[n / 8] = 1 << (n % 8);  // sample n: bit n of the 32-bit value
                 c.samples[n] = Sample(0, b[0], b[1], b[2], b[3]);
             }
             c.samples[32] = Sample(0, 255, 255, 255, 255);
         }),
         [&] {
             // Sample n sets bit n % 8 of byte n / 8, which is channel 8 × (n / 8) + 7 − n % 8.
             // Example: n = 9 sets b1 = 2 (bit 1), so channel 8 + 7 − 1 = 14. Sample 32 sets all
             // 32 channels.
             for (int n = 0; n < 32; ++n)
                 for (int d = 0; d < 32; ++d)
                     EXPECT_EQ(d == 8 * (n / 8) + 7 - n % 8, GetDigital(d, n)) << n << " " << d;
             for (int d = 0; d < 32; ++d) EXPECT_TRUE(GetDigital(d, 32)) << d;
         }},
        {"17 samples: sample 0 in bit 15 of word 0, sample 16 in bit 15 of word 1",
         input([](CsvInput& c) {
             c.samples[0] = Sample(0, 128, 0, 0, 0);
             c.samples[16] = Sample(0, 128, 0, 0, 0);
         }),
         [&] {
             EXPECT_EQ(0x8000, s.Digital[0][0]);
             EXPECT_EQ(0x8000, s.Digital[0][1]);
         }},
        {"a last field without a trailing comma reads as 0",
         input([](CsvInput& c) { c.samples[0] = Sample(0, 0, 0, 0, 1, false); }),
         [&] { EXPECT_FALSE(GetDigital(31, 0)); }},
        {"a group name longer than 32 bytes is cut",
         input([](CsvInput& c) { c.group = std::string(40, 'g') + ","; }),
         [&] { EXPECT_EQ(std::string(32, 'g'), std::string(s.Header.GroupName)); }},
        {"a short date field reads its missing digits as 0",
         input([](CsvInput& c) { c.line2 = "SS1,3200,17,2016/8,5,1,"; }),
         [&] {
             // Date bytes hold two decimal digits each, so 2016 becomes 0x20 0x16. The month "8"
             // is read with its missing second digit as 0, giving 0x80, and the absent day gives
             // 0x00.
             EXPECT_EQ(0x20, s.Header.Date[0]);
             EXPECT_EQ(0x16, s.Header.Date[1]);
             EXPECT_EQ(0x80, s.Header.Date[2]);
             EXPECT_EQ(0x00, s.Header.Date[3]);
         }},
        {"header, records and checksum", input([](CsvInput&) {}),
         [&] {
             // With the default input the day 24 gives 0x24. The 30 DI lines give DCch 30. The
             // header CRC is stored in channel 9's Crc field. The load also clears the modified
             // flag and marks a file as present.
             EXPECT_EQ(0x24, s.Header.Date[3]);
             EXPECT_EQ(0, s.Header.Date[4]);
             EXPECT_EQ(5, s.Header.DataSample);
             EXPECT_EQ(0, std::memcmp(s.Header.GMENo, "1234", 4));
             EXPECT_EQ(30, s.Header.DCch);
             EXPECT_STREQ("SS1", s.Header.SSName);
             EXPECT_EQ(1, s.Channels[7].GPSSync);
             EXPECT_EQ(17, s.Channels[47].Length);
             EXPECT_EQ(CalcHeaderCrc(s.Header), s.Channels[9].Crc);
             EXPECT_EQ(0, s.Setting.bModified);
             EXPECT_EQ(1, s.Disp.FileExist);
             EXPECT_EQ(17, s.CommonLength);
             // Phase sets: channel 0 Va of line 1, channels 1-15 Ia of line 2.
             EXPECT_EQ(0, s.Disp.SouDat[0][kSouVa]);
             EXPECT_EQ(15, s.Disp.SouDat[1][kSouIa]);
             EXPECT_EQ(0xFFFF, s.Disp.ZeroSeqChannelTable[0][0]);  // derived, not zero
             for (int k = 0; k < kComputedChannels; ++k)
                 EXPECT_EQ(0, s.Channels[kStoredChannels + k].Length);
         }},
    };
    // Resetting before every case keeps one case's store from leaking into the next. An empty
    // sink.texts means the load raised no message.
    for (const Case& c : cases) {
        ResetStoreForTest();
        CollectingSink sink;
        ASSERT_TRUE(Read(MakeCsv(c.input), sink)) << c.what;
        EXPECT_TRUE(sink.texts.empty()) << c.what;
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// The before value shows what a unit letter leaves alone. "V" keeps 0 and "mA" keeps the 129
// already held, while "kV" and "K" both give 128 and "A" gives 1.
TEST(CsvRecord, UnitLetters) {
    RecordStore& s = Store();
    struct Case {
        const char* unit;
        uint16_t before;
        uint16_t after;
    };
    const Case cases[] = {
        {"kV", 0, 128}, {"K", 0, 128}, {"V", 0, 0}, {"A", 0, 1}, {"mA", 129, 129}};
    for (const Case& c : cases) {
        ResetStoreForTest();
        s.Channels[0].Unit = c.before;
        CsvInput input;
        input.analog0 = std::string("Line1 Va,Va,1.0,1,") + c.unit + ",0,";
        CollectingSink sink;
        ASSERT_TRUE(Read(MakeCsv(input), sink));
        EXPECT_EQ(c.after, s.Channels[0].Unit) << c.unit;
    }
}

// Each refusal is checked against a seeded store: a length of 77, sample 99 and the station
// "held". Whatever the cause, all three survive and FileExist stays 0.
TEST(CsvRecord, RefusedRecordsKeepWhatWasHeld) {
    RecordStore& s = Store();
    struct Case {
        const char* line2;
        const char* message;
    };
    // 132097 is one past the 132096 samples the other tests use as the buffer size. 99999999999
    // saturates to INT32_MAX as atoi-style reading does, and is still refused.
    const Case cases[] = {
        {"SS1,1000,17,2016/08/24,5,1,", "Irregular sample freq."},
        {"SS1,3200,0,2016/08/24,5,1,", "Irregular data length"},
        {"SS1,3200,-5,2016/08/24,5,1,", "Irregular data length"},
        {"SS1,3200,132097,2016/08/24,5,1,", "Irregular data length"},
        {"SS1,3200,99999999999,2016/08/24,5,1,", "Irregular data length"},
    };
    for (const Case& c : cases) {
        ResetStoreForTest();
        s.Header.Length = 77;
        s.Analog[0][10] = 99;
        std::snprintf(s.Header.SSName, sizeof s.Header.SSName, "held");
        CsvInput input;
        input.line2 = c.line2;
        CollectingSink sink;
        EXPECT_FALSE(Read(MakeCsv(input), sink)) << c.line2;
        ASSERT_EQ(1u, sink.texts.size());
        EXPECT_EQ(c.message, sink.texts[0]);
        EXPECT_EQ(77, s.Header.Length);
        EXPECT_EQ(99, s.Analog[0][10]);
        EXPECT_STREQ("held", s.Header.SSName);
        EXPECT_EQ(0, s.Disp.FileExist);
    }
}

// A report, a rich memo and a report table set before the load must all be empty after it, so a
// CSV load does not carry over the previous record's blocks.
TEST(CsvRecord, ACsvLoadDropsThePreviousRecordsBlocks) {
    ResetStoreForTest();
    RecordStore& s = Store();
    s.Report = {'@', 'x'};
    GetRichMemo().SetMemo(1, 2, 3, 4, {'r'});
    GetReportTables().basic.installedPlace = "old";
    CsvInput input;
    input.samples.assign(17, Sample(5, 0, 0, 0, 0));
    CollectingSink sink;
    ASSERT_TRUE(Read(MakeCsv(input), sink));
    EXPECT_TRUE(s.Report.empty());
    EXPECT_FALSE(GetRichMemo().HasMemo());
    EXPECT_TRUE(GetReportTables().basic.installedPlace.empty());
}

// The generator's model functions, called with the same options, give the expected analog and
// digital values at the chosen channels and samples.
TEST(CsvRecord, SyntheticFullRecordMatchesTheModel) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 2000;
    const std::string text = MakeSyntheticCsv(o);
    CollectingSink sink;
    ASSERT_TRUE(Read(text, sink));
    for (int c : {0, 4, 7, 12})
        for (int n : {0, 799, 800, 1500}) EXPECT_EQ(SyntheticAnalog(o, c, n), Store().Analog[c][n]);
    EXPECT_EQ(SyntheticDigital(o, 0, 900), GetDigital(0, 900));
    EXPECT_EQ(SyntheticDigital(o, 1, 1200), GetDigital(1, 1200));
}

// n runs up to text.size() inclusive, so both the empty text and the whole text are tried. Each
// prefix either loads silently with a length within kMaxSamples, or is refused with exactly one of
// the three messages.
TEST(CsvRecord, EveryPrefixLoadsOrIsRefusedWithItsMessage) {
    CsvInput input;
    input.samples.assign(17, Sample(12, 1, 2, 3, 4));
    const std::string text = MakeCsv(input);
    for (size_t n = 0; n <= text.size(); ++n) {
        ResetStoreForTest();
        CollectingSink sink;
        const bool loaded = Read(text.substr(0, n), sink);
        if (!loaded) {
            ASSERT_EQ(1u, sink.texts.size()) << n;
            const std::string& m = sink.texts[0];
            ASSERT_TRUE(m == "Irregular file" || m == "Irregular sample freq." ||
                        m == "Irregular data length")
                << n << ": " << m;
        } else {
            ASSERT_TRUE(sink.texts.empty()) << n;
            ASSERT_LE(Store().Header.Length, kMaxSamples);
        }
    }
}
