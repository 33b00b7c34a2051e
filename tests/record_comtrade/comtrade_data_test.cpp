// The data reader: ASCII rows as real files write them, the three binary formats with their
// missing values and digital words, and the refusals of rows that cannot be read.
#include <functional>
#include <memory>

#include "ComtradeFixture.h"
#include "platform/FileIo.h"

namespace {

using namespace ctfix;
using comtrade::Config;
using comtrade::Data;
using comtrade::DataFormat;
using comtrade::kNoStamp;

// Wraps the test text as a byte buffer with its length, and passes error before notes, which is
// the order comtrade::ParseData takes them in.
bool ParseWith(const Config& c, const std::string& bytes, Data& d, Notes& notes,
               std::string& error) {
    return comtrade::ParseData(c, Bytes(bytes), bytes.size(), d, error, notes);
}

// One ASCII parse case. The config always declares 2 analog channels and 1 digital channel, and
// each case runs the common checks of the loop below before its own check.
struct AsciiCase {
    const char* name;
    std::string text;  // rows of n, stamp, two analog values, one digital
    // Rows the parse must yield. It is also the row count the config declares, except in the two
    // "rows than declared" cases, which declare 3.
    int64_t rows;
    // Extra expectations for the case, given the parsed data and the notes it raised.
    std::function<void(const Data&, const Notes&)> check;
};

// Rows 1,0,10,20,1 and 2,1000,-11,21,0, the way a tidy writer puts them.
void ExpectTwoRows(const Data& d, const Notes& n) {
    EXPECT_EQ(d.SampleNumber(0), 1);
    EXPECT_EQ(d.SampleNumber(1), 2);
    EXPECT_EQ(d.StampOf(0), 0);
    EXPECT_EQ(d.StampOf(1), 1000);
    // ValueAt takes the channel before the row: channel 1 of row 0 is 20, and channel 0 of row 1
    // is -11.
    EXPECT_EQ(ValueAt(d, 0, 0), 10);
    EXPECT_EQ(ValueAt(d, 1, 0), 20);
    EXPECT_EQ(ValueAt(d, 0, 1), -11);
    EXPECT_EQ(BitAt(d, 0, 0), 1);
    EXPECT_EQ(BitAt(d, 0, 1), 0);
    // Every analog value here is an integer that fits in 16 bits, so the data report 16-bit
    // counts.
    EXPECT_TRUE(d.Counts16());
    // The row count matches the declared 2 and nothing is odd, so the parse raises no notes.
    EXPECT_TRUE(n.empty()) << Joined(n);
}

TEST(ComtradeData, ReadsAsciiRowsAsRealFilesWriteThem) {
    const AsciiCase cases[] = {
        {"LF", "1,0,10,20,1\n2,1000,-11,21,0\n", 2, ExpectTwoRows},
        {"CR LF", "1,0,10,20,1\r\n2,1000,-11,21,0\r\n", 2, ExpectTwoRows},
        {"no line end after the last row", "1,0,10,20,1\n2,1000,-11,21,0", 2, ExpectTwoRows},
        {"blank lines between rows", "\n1,0,10,20,1\n\n  \n2,1000,-11,21,0\n\n", 2, ExpectTwoRows},
        {"0x1A after the last row", "1,0,10,20,1\r\n2,1000,-11,21,0\r\n\x1A\x1A\x1A", 2,
         ExpectTwoRows},
        {"0x1A right after the last value", "1,0,10,20,1\n2,1000,-11,21,0\x1A", 2, ExpectTwoRows},
        {"0x1A with bytes after it", "1,0,10,20,1\n2,1000,-11,21,0\n\x1A\x1A\x00\x13xyz\n", 2,
         ExpectTwoRows},
        {"fields padded with blanks", " 1 , 0 ,  10,20 ,1\n\t2,1000 , -11 , 21 , 0 \n", 2,
         ExpectTwoRows},
        {"a sign before a value", "1,0,+10,20,1\n2,1000,-11,+21,0\n", 2, ExpectTwoRows},
        {"missing values, empty and 99999", "1,0,,99999,1\n2,1000,-11,21,0\n", 2,
         [](const Data& d, const Notes&) {
             // An empty field and the value 99999 both read as missing, which is NaN.
             EXPECT_TRUE(std::isnan(ValueAt(d, 0, 0)));
             EXPECT_TRUE(std::isnan(ValueAt(d, 1, 0)));
             EXPECT_EQ(ValueAt(d, 0, 1), -11);
             // Missing values do not stop the data from being held as 16-bit counts.
             EXPECT_TRUE(d.Counts16());
             int32_t counts[2];
             // AnalogCounts(channel, first row, count, out) gives kMissingCount where a value is
             // missing and the plain count elsewhere.
             d.AnalogCounts(0, 0, 2, counts);
             EXPECT_EQ(counts[0], comtrade::kMissingCount);
             EXPECT_EQ(counts[1], -11);
         }},
        {"missing time stamps", "1,,10,20,1\n2, ,-11,21,0\n", 2,
         [](const Data& d, const Notes&) {
             // A stamp field that is empty or only blanks reads as kNoStamp.
             EXPECT_EQ(d.StampOf(0), kNoStamp);
             EXPECT_EQ(d.StampOf(1), kNoStamp);
         }},
        {"sample numbers from 0", "0,0,10,20,1\n1,1000,-11,21,0\n", 2,
         [](const Data& d, const Notes&) {
             EXPECT_EQ(d.SampleNumber(0), 0);
             EXPECT_EQ(d.SampleNumber(1), 1);
         }},
        {"empty sample numbers count on", ",0,10,20,1\n,1000,-11,21,0\n", 2,
         [](const Data& d, const Notes&) { EXPECT_EQ(d.SampleNumber(1), 2); }},
        {"a negative time stamp", "1,-41663,10,20,1\n2,-41533,-11,21,0\n", 2,
         [](const Data& d, const Notes&) { EXPECT_EQ(d.StampOf(0), -41663); }},
        {"reals", "1,0,1.5,-2e3,1\n2,1000,0.125,21,0\n", 2,
         [](const Data& d, const Notes&) {
             // -2e3 reads as -2000, so exponent notation is accepted.
             EXPECT_EQ(ValueAt(d, 0, 0), 1.5);
             EXPECT_EQ(ValueAt(d, 1, 0), -2000);
             // One non-integer value in the data is enough to turn Counts16 off.
             EXPECT_FALSE(d.Counts16());
         }},
        {"counts, then a real further on", "1,0,10,,1\n2,1000,-11,21,0\n3,2000,0.5,-7,1\n", 3,
         [](const Data& d, const Notes&) {
             // Values read as counts before the first real one still read back exactly once a
             // later row holds 0.5.
             EXPECT_EQ(ValueAt(d, 0, 0), 10);
             EXPECT_TRUE(std::isnan(ValueAt(d, 1, 0)));
             EXPECT_EQ(ValueAt(d, 1, 1), 21);
             EXPECT_EQ(BitAt(d, 0, 1), 0);
             EXPECT_EQ(d.StampOf(1), 1000);
             EXPECT_EQ(ValueAt(d, 0, 2), 0.5);
             EXPECT_EQ(ValueAt(d, 1, 2), -7);
             EXPECT_EQ(BitAt(d, 0, 2), 1);
             // The 0.5 in row 2 makes the whole data non-count.
             EXPECT_FALSE(d.Counts16());
         }},
        {"-32768 is a count, not a missing value", "1,0,-32768,32767,1\n", 1,
         [](const Data& d, const Notes&) {
             // In ASCII, -32768 is an ordinary count, unlike the 0x8000 word that marks a missing
             // value in BINARY.
             EXPECT_EQ(ValueAt(d, 0, 0), -32768);
             EXPECT_TRUE(d.Counts16());
             int32_t counts[1];
             d.AnalogCounts(0, 0, 1, counts);
             EXPECT_EQ(counts[0], -32768);
             d.AnalogCounts(1, 0, 1, counts);
             EXPECT_EQ(counts[0], 32767);
         }},
        {"counts wider than 16 bits", "1,0,67707,20,1\n", 1,
         [](const Data& d, const Notes&) {
             // 67707 is beyond the int16 range, so the data cannot be held as 16-bit counts.
             EXPECT_EQ(ValueAt(d, 0, 0), 67707);
             EXPECT_FALSE(d.Counts16());
         }},
        {"more rows than declared", "1,0,1,2,0\n2,0,1,2,0\n3,0,1,2,0\n4,0,1,2,0\n", 4,
         [](const Data&, const Notes& n) {
             // All 4 rows are kept even though the config declares 3; the mismatch only raises a
             // note.
             EXPECT_TRUE(HasNote(n, "the data file holds 4 rows, the configuration declares 3"))
                 << Joined(n);
         }},
        {"fewer rows than declared", "1,0,1,2,0\n", 1,
         [](const Data&, const Notes& n) {
             EXPECT_TRUE(HasNote(n, "the data file holds 1 rows, the configuration declares 3"))
                 << Joined(n);
         }},
        {"a last row cut short", "1,0,10,20,1\n2,1000,-11,21,0\n3,2000,4", 2,
         [](const Data&, const Notes& n) {
             // The unfinished third row "3,2000,4" is dropped with a note naming its line, and
             // Rows stays 2.
             EXPECT_TRUE(HasNote(n, "last data row (line 3)")) << Joined(n);
         }},
        {"more values than declared", "1,0,10,20,1,7\n2,1000,-11,21,0,\n", 2,
         [](const Data& d, const Notes& n) {
             // A value beyond the five declared ones is ignored, so the digital channel is still
             // read from the fifth field.
             EXPECT_EQ(BitAt(d, 0, 0), 1);
             // The extra value is reported in a note rather than refused.
             EXPECT_TRUE(HasNote(n, "data line 1 holds 6 values")) << Joined(n);
         }},
        {"digital values as reals or empty", "1,0,10,20,1.0\n2,1000,-11,21,\n", 2,
         [](const Data& d, const Notes&) {
             // "1.0" reads as bit 1 and an empty field as bit 0.
             EXPECT_EQ(BitAt(d, 0, 0), 1);
             EXPECT_EQ(BitAt(d, 0, 1), 0);
         }},
        {"no rows", "\n\n", 0, [](const Data&, const Notes&) {}},
    };
    for (const AsciiCase& a : cases) {
        SCOPED_TRACE(a.name);
        // Matches the two case names containing "rows than declared" so that only those cases
        // declare 3 rows instead of exactly a.rows.
        const bool countCase = std::string(a.name).find("rows than declared") != std::string::npos;
        const Config c = MakeConfig(2, 1, DataFormat::Ascii, countCase ? 3 : a.rows);
        Data d;
        Notes notes;
        std::string error;
        // ASSERT leaves the whole test on failure, so the cases after a failing one are not run.
        ASSERT_TRUE(ParseWith(c, a.text, d, notes, error)) << error;
        EXPECT_EQ(d.Rows(), a.rows);
        EXPECT_EQ(d.AnalogCount(), 2);
        EXPECT_EQ(d.DigitalCount(), 1);
        a.check(d, notes);
        // Outside the data: missing, and 0 for digital channels.
        EXPECT_TRUE(std::isnan(ValueAt(d, 2, 0)));
        // Row index a.rows is one past the last row.
        EXPECT_TRUE(std::isnan(ValueAt(d, 0, a.rows)));
        // Digital channel 1 does not exist when only one digital channel is declared.
        EXPECT_EQ(BitAt(d, 1, 0), 0);
    }
}

// Digital channels of appended rows (as ASCII rows are held), read channel by channel and as
// the words a binary file would hold: each channel's bits as appended, channels and rows past
// the data as 0.
TEST(ComtradeData, AppendedRowsGiveTheirDigitalChannelsAndWords) {
    // The counts sit on either side of the 16-channel word boundary: 16 fills one word exactly,
    // and 17 and 33 spill into a second and a third word.
    for (const int nD : {1, 5, 16, 17, 33}) {
        SCOPED_TRACE(std::to_string(nD) + " digital channels");
        const int rows = 21;
        // Fixed bit pattern per channel k and row j. For example, k=0, j=0 gives 0%5=0<2, so 1;
        // k=1, j=0 gives 7%5=2, so 0.
        auto bit = [](int k, int j) { return static_cast<uint8_t>((k * 7 + j * 3) % 5 < 2); };
        Data d;
        // One analog channel and nD digital channels, held the way ASCII rows are held.
        d.Reset(DataFormat::Ascii, 1, nD);
        for (int j = 0; j < rows; ++j) {
            std::vector<uint8_t> bits(static_cast<size_t>(nD));
            for (int k = 0; k < nD; ++k) bits[static_cast<size_t>(k)] = bit(k, j);
            const int16_t count = static_cast<int16_t>(j);
            // Sample numbers start at 1. The single analog count is the row index.
            d.AppendCounts(j + 1, 0, &count, bits.data());
        }
        // Channels -1 and nD lie outside the data on each side and must read as all zero.
        for (int k = -1; k <= nD; ++k) {
            // The buffer is prefilled with 9, so an entry Digital fails to write can never pass as
            // 0 or 1.
            std::vector<uint8_t> got(rows + 2, 9);
            // The request starts at row -1 and spans rows+2 entries, so both ends fall outside the
            // data; row j lands in got[j+1].
            d.Digital(k, -1, rows + 2, got.data());
            for (int j = -1; j <= rows; ++j) {
                const bool inside = k >= 0 && k < nD && j >= 0 && j < rows;
                EXPECT_EQ(got[static_cast<size_t>(j + 1)], inside ? bit(k, j) : 0)
                    << "channel " << k << " row " << j;
            }
        }
        // The loop includes one word past the last real one. For nD=17, (17+15)/16=2, so words 0
        // and 1 hold channels and word 2 must be all zero.
        for (int w = 0; w <= (nD + 15) / 16; ++w) {
            // The ranges are: all rows, a middle run, one starting before row 0, and one running
            // past the last row.
            for (const auto& [first, count] : {std::pair<int, int>{0, rows}, {3, 5}, {-1, 3},
                                               {rows - 2, 4}}) {
                // The buffer is prefilled with 0xBEEF so that unwritten words show up.
                std::vector<uint16_t> words(static_cast<size_t>(count), 0xBEEF);
                d.DigitalWords(w, first, count, words.data());
                for (int i = 0; i < count; ++i) {
                    uint16_t expected = 0;
                    const int j = first + i;
                    // Bit b of word w is channel 16*w+b, and it is set only for a real channel on
                    // a real row.
                    for (int b = 0; b < 16; ++b) {
                        const int k = 16 * w + b;
                        if (k < nD && j >= 0 && j < rows && bit(k, j))
                            expected = static_cast<uint16_t>(expected | (1u << b));
                    }
                    EXPECT_EQ(words[static_cast<size_t>(i)], expected)
                        << "word " << w << " row " << j;
                }
            }
        }
    }
}

// An ASCII text the parse must refuse, with the substrings its error message must contain.
struct DataErrorCase {
    const char* name;
    std::string text;
    std::vector<std::string> parts;
};

TEST(ComtradeData, RefusesAsciiRowsThatCannotBeRead) {
    const DataErrorCase cases[] = {
        {"a value that is no number", "1,0,10,20,1\n2,0,abc,20,1\n",
         {"data line 2:", "analog channel 1", "\"abc\""}},
        {"the line counts blank lines", "\n\n1,0,10,2x0,1\n",
         {"data line 3:", "analog channel 2", "\"2x0\""}},
        {"a short row inside the data", "1,0,10\n2,0,10,20,1\n",
         {"data line 1:", "holds 3 values", "declares 5"}},
        {"a digital value that is no number", "1,0,10,20,on\n",
         {"data line 1:", "digital channel 1", "\"on\""}},
        {"a time stamp that is no number", "1,12:00,10,20,1\n",
         {"data line 1:", "time stamp", "\"12:00\""}},
        {"a sample number that is no number", "#1,0,10,20,1\n",
         {"data line 1:", "sample number", "\"#1\""}},
        {"a value in another code page", "1,0,\xC3\x28,20,1\n", {"data line 1:", "\"?(\""}},
    };
    for (const DataErrorCase& e : cases) {
        SCOPED_TRACE(e.name);
        // The config declares 2 rows, but each text fails before that count matters.
        const Config c = MakeConfig(2, 1, DataFormat::Ascii, 2);
        Data d;
        // The data already hold one row (one analog channel, sample number 7) so the test can show
        // that a refused parse leaves it unchanged.
        d.Reset(DataFormat::Ascii, 1, 0);
        const double kept = 42;
        // AppendRow(sample number, stamp, analog values, digital bits). The bits pointer is null
        // because there are no digital channels.
        d.AppendRow(7, 0, &kept, nullptr);
        Notes notes;
        std::string error;
        ASSERT_FALSE(ParseWith(c, e.text, d, notes, error));
        ExpectParts(error, e.parts);
        // The error must be UTF-8 even when the input is not; the code-page case expects the bad
        // byte shown as '?'.
        EXPECT_TRUE(IsUtf8(error)) << error;
        EXPECT_EQ(d.Rows(), 1);  // what was held stays
        EXPECT_EQ(d.SampleNumber(0), 7);
        // A refused parse raises no notes, only the error.
        EXPECT_TRUE(notes.empty());
    }
}

// One binary row: n, stamp, the analog values in the format's width, the digital words.
std::string BinaryRow(DataFormat f, uint32_t n, uint32_t stamp, const std::vector<double>& analog,
                      const std::vector<uint16_t>& words) {
    // Row layout: a 4-byte sample number, a 4-byte stamp, each analog value in the format's width,
    // then one 2-byte word per 16 digital channels. For 2 analog channels and 1 digital, BINARY
    // gives 4+4+2*2+2 = 14 bytes.
    std::string b;
    PutU32(b, n);
    PutU32(b, stamp);
    for (double v : analog) {
        // Only the three binary formats write analog values. Any other format gets rows with no
        // analog bytes.
        if (f == DataFormat::Binary) PutI16(b, static_cast<int16_t>(v));
        if (f == DataFormat::Binary32) PutI32(b, static_cast<int32_t>(v));
        if (f == DataFormat::Float32) PutF32(b, static_cast<float>(v));
    }
    for (uint16_t w : words) PutU16(b, w);
    return b;
}

TEST(ComtradeData, ReadsTheBinaryFormats) {
    // BINARY with 17 digital channels: channel k is bit k % 16 of word k / 16.
    {
        // With 17 digital channels each row carries two words.
        const Config c = MakeConfig(2, 17, DataFormat::Binary, 2);
        // Row 0 has the missing-stamp value 0xFFFFFFFF and a -32768 (0x8000) value. Row 1 has a
        // sample number above the int32 range.
        const std::string bytes =
            BinaryRow(DataFormat::Binary, 1, 0xFFFFFFFFu, {-32768, 32767}, {0x0009, 0x0001}) +
            BinaryRow(DataFormat::Binary, 0xFFFFFFFEu, 250, {-5, 7}, {0x8000, 0x0000});
        Data d;
        Notes notes;
        std::string error;
        ASSERT_TRUE(ParseWith(c, bytes, d, notes, error)) << error;
        ASSERT_EQ(d.Rows(), 2);
        EXPECT_TRUE(notes.empty()) << Joined(notes);
        EXPECT_EQ(d.StampOf(0), kNoStamp);  // 0xFFFFFFFF
        EXPECT_EQ(d.StampOf(1), 250);
        EXPECT_EQ(d.SampleNumber(1), 4294967294LL);  // n is unsigned
        EXPECT_TRUE(std::isnan(ValueAt(d, 0, 0)));   // 0x8000
        EXPECT_EQ(ValueAt(d, 1, 0), 32767);
        EXPECT_EQ(ValueAt(d, 0, 1), -5);
        EXPECT_TRUE(d.Counts16());
        // Word 0 is 0x0009, which sets channels 0 and 3. Word 1 is 0x0001, which sets channel 16.
        const int expected0[17] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        for (int k = 0; k < 17; ++k) EXPECT_EQ(BitAt(d, k, 0), expected0[k]) << "channel " << k;
        // In row 1, word 0 is 0x8000, which is channel 15.
        EXPECT_EQ(BitAt(d, 15, 1), 1);
        EXPECT_EQ(BitAt(d, 16, 1), 0);
        int32_t counts[2];
        // Channel 1 across both rows gives 32767 and 7.
        d.AnalogCounts(1, 0, 2, counts);
        EXPECT_EQ(counts[0], 32767);
        EXPECT_EQ(counts[1], 7);
    }
    // BINARY32: 32-bit counts, 0x80000000 missing.
    {
        const Config c = MakeConfig(2, 1, DataFormat::Binary32, 1);
        // -2147483648.0 is written as 0x80000000, the BINARY32 missing value.
        const std::string bytes =
            BinaryRow(DataFormat::Binary32, 1, 0, {100000, -2147483648.0}, {0x0001});
        Data d;
        Notes notes;
        std::string error;
        ASSERT_TRUE(ParseWith(c, bytes, d, notes, error)) << error;
        EXPECT_EQ(ValueAt(d, 0, 0), 100000);
        EXPECT_TRUE(std::isnan(ValueAt(d, 1, 0)));
        EXPECT_EQ(BitAt(d, 0, 0), 1);
        // BINARY32 counts are 32-bit, so Counts16 is off.
        EXPECT_FALSE(d.Counts16());
    }
    // FLOAT32: the file's floats, a NaN missing.
    {
        const Config c = MakeConfig(2, 0, DataFormat::Float32, 1);
        // NAN becomes a float NaN in the file and reads back as missing. There are no digital
        // channels, so there are no words.
        const std::string bytes = BinaryRow(DataFormat::Float32, 1, 10, {1.25, NAN}, {});
        Data d;
        Notes notes;
        std::string error;
        ASSERT_TRUE(ParseWith(c, bytes, d, notes, error)) << error;
        EXPECT_EQ(ValueAt(d, 0, 0), 1.25);
        EXPECT_TRUE(std::isnan(ValueAt(d, 1, 0)));
        EXPECT_FALSE(d.Counts16());
    }
}

// Rows kept as the file's bytes (from an offset within them) read as rows copied from them, in
// every accessor and out of range too; copies of the data share the bytes and outlive the
// original, and an offset or size past the bytes is cut to them.
TEST(ComtradeData, BinaryRowsKeptAsTheFilesBytesReadAsCopiedRows) {
    // The 37 rows are 18 bytes each (4+4+3*2+2*2). Row 3 has a missing stamp, row 5 has a missing
    // channel 0, and channel 2 of row j is 7*j.
    std::string rows;
    for (int j = 0; j < 37; ++j)
        rows += BinaryRow(DataFormat::Binary, static_cast<uint32_t>(j + 1),
                          j == 3 ? 0xFFFFFFFFu : static_cast<uint32_t>(j * 250),
                          {j == 5 ? -32768.0 : -3.0 * j, 100.0 + j, 7.0 * j},
                          {static_cast<uint16_t>(j * 37), static_cast<uint16_t>(j & 1)});
    // The prefix makes the rows start at a nonzero offset within the buffer.
    const std::string head = "--- DAT BINARY: ---\n";
    auto file = std::make_shared<platform::ByteBuffer>(head.size() + rows.size());
    std::memcpy(file->data(), head.data(), head.size());
    std::memcpy(file->data() + head.size(), rows.data(), rows.size());

    Data copied;
    copied.Reset(DataFormat::Binary, 3, 17);
    // The reference data, built from the row bytes alone.
    copied.SetBinary(Bytes(rows), rows.size());
    Data kept;
    kept.Reset(DataFormat::Binary, 3, 17);
    // The size runs 1000 bytes past the buffer's end and must be cut to the 37 whole rows.
    kept.SetBinary(file, head.size(), rows.size() + 1000);  // cut to the bytes held
    // The copy is taken, then the source data and the test's own handle on the buffer are both
    // dropped, so the copy must still reach the bytes.
    Data copy = kept;
    kept = Data();
    file.reset();

    ASSERT_EQ(copied.Rows(), 37);
    ASSERT_EQ(copy.Rows(), 37);
    // Rows -2, -1 and 37 to 39 lie outside the data and must agree too.
    for (int64_t j = -2; j < 40; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(copy.SampleNumber(j), copied.SampleNumber(j));
        EXPECT_EQ(copy.StampOf(j), copied.StampOf(j));
        for (int k = -1; k <= 3; ++k) {
            const double a = ValueAt(copy, k, j), b = ValueAt(copied, k, j);
            // NaN never equals itself, so two missing values count as a match.
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << k;
        }
        for (int k = -1; k <= 17; ++k) EXPECT_EQ(BitAt(copy, k, j), BitAt(copied, k, j)) << k;
    }
    int32_t a[37], b[37];
    int64_t sa[37], sb[37];
    uint16_t wa[37], wb[37];
    for (int k = 0; k < 3; ++k) {
        copy.AnalogCounts(k, 0, 37, a);
        copied.AnalogCounts(k, 0, 37, b);
        EXPECT_TRUE(std::equal(a, a + 37, b)) << k;
    }
    // Stamps(first row, count, out).
    copy.Stamps(0, 37, sa);
    copied.Stamps(0, 37, sb);
    EXPECT_TRUE(std::equal(sa, sa + 37, sb));
    // Row 3 was written with 0xFFFFFFFF.
    EXPECT_EQ(sa[3], kNoStamp);
    for (int w = 0; w < 2; ++w) {
        copy.DigitalWords(w, 0, 37, wa);
        copied.DigitalWords(w, 0, 37, wb);
        EXPECT_TRUE(std::equal(wa, wa + 37, wb)) << w;
    }
    size_t stride = 0;
    // The call returns a pointer to channel 2 of row 1 and sets stride to the bytes between rows,
    // so at+stride is channel 2 of row 2, which is 7*2 = 14.
    const uint8_t* at = copy.CountsInPlace(2, 1, 36, stride);
    ASSERT_NE(at, nullptr);
    int16_t x;
    // The value is read through memcpy because the pointer into the file bytes need not be aligned
    // for int16_t.
    std::memcpy(&x, at + stride, 2);
    EXPECT_EQ(x, 14);  // channel 2 of row 2
    // Rows 1 to 37 would need a row 37, but the last row is 36.
    EXPECT_EQ(copy.CountsInPlace(2, 1, 37, stride), nullptr);  // past the last row
    EXPECT_EQ(copy.CountsInPlace(3, 0, 1, stride), nullptr);   // no such channel

    Data past;
    past.Reset(DataFormat::Binary, 3, 17);
    // Offset 50 is past the 10-byte buffer, so the data are cut to nothing and hold 0 rows.
    past.SetBinary(std::make_shared<platform::ByteBuffer>(10), 50, 20);
    EXPECT_EQ(past.Rows(), 0);
    EXPECT_TRUE(std::isnan(ValueAt(past, 0, 0)));
}

struct BinaryCountCase {
    const char* name;
    // Whole rows written to the file.
    int rows;          // whole rows in the file
    // Bytes of a partial row added after the whole rows.
    int extraBytes;    // of a row cut off at the end
    // Row count the configuration declares.
    int64_t declared;
    // Substrings the notes must contain; when empty, no notes may be raised.
    std::vector<std::string> notes;
};

// Rows read in place hold what the reads one at a time give: the stamp, the counts and the
// digital channels of every row, however the data hold them; rows that are not such rows (wider
// appended values) or lie past the data are not offered.
TEST(ComtradeData, RowsInPlaceHoldWhatTheReadsGive) {
    struct Case {
        const char* what;
        DataFormat format;
        // The fields are: rows built by AppendRow instead of binary bytes, one non-integer value,
        // what RowsInPlace must return, and the counts16 it must report.
        bool appended, wide, offered, counts16;
    };
    const Case cases[] = {
        {"BINARY", DataFormat::Binary, false, false, true, true},
        {"BINARY32", DataFormat::Binary32, false, false, true, false},
        {"appended counts", DataFormat::Ascii, true, false, true, true},
        {"appended wider values", DataFormat::Ascii, true, true, false, false},
    };
    constexpr int kA = 3, kD = 17, kRows = 37;
    // Channel 1 of row 4 is missing; every other value is an integer.
    auto value = [](int k, int64_t j) { return j == 4 && k == 1 ? NAN : -3.0 * j + 100.0 * k; };
    auto on = [](int k, int64_t j) { return ((j * 7 + k) % 5) == 0; };
    // Row 3 has no stamp.
    auto stamp = [](int64_t j) { return j == 3 ? kNoStamp : j * 250; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Data d;
        d.Reset(c.format, kA, kD);
        if (c.appended) {
            for (int64_t j = 0; j < kRows; ++j) {
                double a[kA];
                uint8_t b[kD];
                // In the wide case, 0.5 at row 9, channel 0, keeps the appended values from being
                // held as counts, so RowsInPlace must refuse.
                for (int k = 0; k < kA; ++k) a[k] = c.wide && j == 9 && k == 0 ? 0.5 : value(k, j);
                for (int k = 0; k < kD; ++k) b[k] = on(k, j) ? 1 : 0;
                d.AppendRow(j + 1, stamp(j), a, b);
            }
        } else {
            std::string rows;
            // The format's missing-value count, written where value() gives NaN.
            const double gone = c.format == DataFormat::Binary ? -32768.0 : -2147483648.0;
            for (int64_t j = 0; j < kRows; ++j) {
                std::vector<double> a;
                for (int k = 0; k < kA; ++k)
                    a.push_back(std::isnan(value(k, j)) ? gone : value(k, j));
                std::vector<uint16_t> w(2, 0);
                for (int k = 0; k < kD; ++k)
                    if (on(k, j)) w[k / 16] = static_cast<uint16_t>(w[k / 16] | (1u << (k % 16)));
                const int64_t t = stamp(j);
                rows += BinaryRow(c.format, static_cast<uint32_t>(j + 1),
                                  t == kNoStamp ? 0xFFFFFFFFu : static_cast<uint32_t>(t), a, w);
            }
            d.SetBinary(Bytes(rows), rows.size());
        }
        ASSERT_EQ(d.Rows(), kRows);
        Data::InPlaceRows in;
        // Asks for rows 1 to 36 and checks that it returns the expected offer.
        ASSERT_EQ(d.RowsInPlace(1, kRows - 1, in), c.offered);
        EXPECT_FALSE(d.RowsInPlace(1, kRows, in));  // past the last row
        if (!c.offered) continue;
        EXPECT_EQ(in.counts16, c.counts16);
        for (int64_t j = 1; j < kRows; ++j) {
            SCOPED_TRACE(j);
            // The first row asked for was 1, so row j sits j-1 strides from in.row.
            const uint8_t* row = in.row + in.stride * static_cast<size_t>(j - 1);
            int64_t t;
            // Stamps are held either as 8 bytes or as the file's 4 bytes, where 0xFFFFFFFF means
            // kNoStamp.
            if (in.wideStamp) {
                std::memcpy(&t, row + in.stampAt, 8);
            } else {
                uint32_t u;
                std::memcpy(&u, row + in.stampAt, 4);
                t = u == 0xFFFFFFFFu ? kNoStamp : u;
            }
            EXPECT_EQ(t, d.StampOf(j));
            // The counts are compared only when they are 16-bit, so the BINARY32 case checks only
            // stamps and bits.
            for (int k = 0; k < kA && in.counts16; ++k) {
                int16_t x;
                std::memcpy(&x, row + in.countAt + 2 * k, 2);
                int32_t expected;
                d.AnalogCounts(k, j, 1, &expected);
                // INT16_MIN in the row stands for the missing count that AnalogCounts reports.
                EXPECT_EQ(x == INT16_MIN ? comtrade::kMissingCount : x, expected) << k;
            }
            for (int k = 0; k < kD; ++k) {
                int bit = 0;
                // Digital channels are held either as one byte each or packed in 16-bit words.
                if (in.digitalBytes) {
                    bit = row[in.digitalAt + k];
                } else {
                    uint16_t w;
                    std::memcpy(&w, row + in.digitalAt + 2 * (k / 16), 2);
                    bit = (w >> (k % 16)) & 1;
                }
                EXPECT_EQ(bit, BitAt(d, k, j)) << k;
            }
        }
    }
}

TEST(ComtradeData, TellsWhereBinaryRowsDoNotMatchTheConfiguration) {
    // A BINARY row here is 14 bytes, so 5 extra bytes form a partial row that the data file note
    // reports.
    const BinaryCountCase cases[] = {
        {"as declared", 3, 0, 3, {}},
        {"one row more", 4, 0, 3, {"the data file holds 4 rows, the configuration declares 3"}},
        {"fewer rows", 2, 0, 3, {"the data file holds 2 rows, the configuration declares 3"}},
        {"a partial row", 3, 5, 3, {"ends inside a row: its last 5 bytes (a row is 14)"}},
        {"nothing but a partial row", 0, 13, 3, {"last 13 bytes", "holds 0 rows"}},
        {"an empty file", 0, 0, 3, {"holds 0 rows"}},
    };
    for (const BinaryCountCase& b : cases) {
        SCOPED_TRACE(b.name);
        const Config c = MakeConfig(2, 1, DataFormat::Binary, b.declared);
        std::string bytes;
        for (int r = 0; r < b.rows; ++r)
            bytes += BinaryRow(DataFormat::Binary, static_cast<uint32_t>(r + 1), 0, {1.0 * r, 2},
                               {1});
        // The 0x7F bytes only fill out the partial row; they never form a whole row.
        bytes += std::string(static_cast<size_t>(b.extraBytes), '\x7F');
        Data d;
        Notes notes;
        std::string error;
        // Count mismatches and partial rows only raise notes, never a refusal.
        ASSERT_TRUE(ParseWith(c, bytes, d, notes, error)) << error;
        EXPECT_EQ(d.Rows(), b.rows);
        // This demands no notes when none are expected; when some are, only their parts are
        // checked below.
        EXPECT_EQ(notes.size(), b.notes.empty() ? 0u : notes.size());
        for (const std::string& part : b.notes) EXPECT_TRUE(HasNote(notes, part)) << Joined(notes);
        if (b.rows > 0) {
            // Channel 0 of row r is r, so the last whole row reads rows-1; a trailing partial row
            // must not shift it.
            EXPECT_EQ(ValueAt(d, 0, b.rows - 1), b.rows - 1);
        }
    }
}

}  // namespace
