// Every record in the shared COMTRADE samples written by other tools, read through the reader
// and checked for what each exercises against the file's own fields (the samples are inputs,
// not oracles: every expected value below is written in the file itself or follows from the
// standard's layout of it).
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "ComtradeFixture.h"

namespace {

using namespace ctfix;
using comtrade::DataFormat;
using comtrade::Record;
namespace fs = std::filesystem;

// The ONDRA_COMTRADE_SAMPLES environment variable, when set and not empty, overrides the samples
// folder built into the test through the macro of the same name.
fs::path SamplesDir() {
    const char* env = std::getenv("ONDRA_COMTRADE_SAMPLES");
    return env && *env ? fs::path(env) : fs::path(ONDRA_COMTRADE_SAMPLES);
}

// A record read from its configuration and a data file of another name (as some samples pair
// them), or through ReadRecord when `dat` is empty.
// The record of a configuration, with the data file beside it or the one given (as a user who
// chooses it reads it).
bool Load(const fs::path& dir, const std::string& cfg, const std::string& dat, Record& r,
          std::string& error) {
    // An empty `dat` passes an empty path, which leaves ReadRecord to find the data file beside
    // the configuration; otherwise the given file is joined to the samples folder.
    return comtrade::ReadRecord((dir / cfg).string(), r, error, comtrade::kAsciiChunkBytes,
                                dat.empty() ? std::string() : (dir / dat).string());
}

// One sample: its configuration, an optional data file, both relative to the samples folder, and
// the checks run on the record read from them.
struct SampleCase {
    const char* cfg;
    const char* dat;  // "" : the data file beside the configuration
    // Takes the samples folder as well, for checks that size the data file or read it again
    // themselves.
    std::function<void(const Record&, const fs::path&)> check;
};

// The sample_ascii configuration that several samples share: 2013, 4 analog, 4 digital, PS "s"
// with primary 933, b = a / 2, time code -5h30, tmq B, leap second 3, 40 rows at 1200 Hz.
void ExpectSmartStation(const Record& r) {
    const auto& c = r.cfg;
    EXPECT_EQ(c.revision, 2013);
    ASSERT_EQ(c.analog.size(), 4u);
    ASSERT_EQ(c.digital.size(), 4u);
    EXPECT_EQ(c.analog[0].name, "IA");
    EXPECT_EQ(c.analog[3].name, "3I0");
    EXPECT_EQ(c.analog[0].unit, "A");
    EXPECT_EQ(c.analog[0].circuit, "Line123");
    EXPECT_EQ(c.analog[0].ps, 'S');
    EXPECT_DOUBLE_EQ(c.analog[0].primary, 933);
    // Compared with the channel's own a rather than a literal, so the check holds whatever exact
    // value the file writes for a.
    EXPECT_DOUBLE_EQ(c.analog[0].b, c.analog[0].a / 2);
    EXPECT_EQ(c.digital[3].name, "51N");
    EXPECT_DOUBLE_EQ(c.lineFrequency, 60);
    ASSERT_EQ(c.rates.size(), 1u);
    EXPECT_DOUBLE_EQ(c.rates[0].rate, 1200);
    // The endsamp of the single rate, and the same 40 rows that ExpectSmartStationRows checks.
    EXPECT_EQ(c.declaredSamples, 40);
    EXPECT_EQ(c.timeCode, "-5h30");
    EXPECT_EQ(c.localCode, "-5h30");
    EXPECT_EQ(c.tmqCode, "B");
    EXPECT_EQ(c.leapSecond, 3);
    EXPECT_EQ(c.start.year, 2011);
    EXPECT_EQ(c.start.month, 1);
    EXPECT_EQ(c.start.day, 12);
    EXPECT_EQ(c.start.nanoseconds, 75011000);
    EXPECT_EQ(c.format, DataFormat::Ascii);
}

// sample_ascii.dat's rows: the first is "1,72500,-83,68,7,-8,0,0,0,0", the eleventh
// "11,80833,178,100,-19,260,0,0,0,1", the last "40,105000,-169,41,18,-110,1,1,0,1".
void ExpectSmartStationRows(const Record& r, bool missing) {
    const auto& d = r.data;
    // ASSERT stops here if the count differs, before rows 10 and 39 are indexed.
    ASSERT_EQ(d.Rows(), 40);
    EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
    // Rows are zero-based while the file's sample numbers start at 1: row 0 is sample 1 and row 39
    // is sample 40.
    EXPECT_EQ(d.SampleNumber(0), 1);
    EXPECT_EQ(d.StampOf(0), 72500);
    // ValueAt and BitAt take the channel, then the row: analog 0 of the first row is its third
    // field, -83.
    EXPECT_EQ(ValueAt(d, 0, 0), -83);
    EXPECT_EQ(ValueAt(d, 3, 0), -8);
    EXPECT_EQ(ValueAt(d, 0, 10), 178);
    EXPECT_EQ(BitAt(d, 3, 10), 1);
    EXPECT_EQ(BitAt(d, 0, 10), 0);
    EXPECT_EQ(d.SampleNumber(39), 40);
    EXPECT_EQ(d.StampOf(39), 105000);
    EXPECT_EQ(ValueAt(d, 3, 39), -110);
    EXPECT_EQ(BitAt(d, 1, 39), 1);
    // Holds for both the plain and the missing-value data, so the 99999 entries do not count
    // against it.
    EXPECT_TRUE(d.Counts16());
    // In ASCII data, 99999 marks a missing value, which the reader turns into NaN rather than a
    // count.
    if (missing) {  // "2,73333,99999,5,..." and "3,74167,55,99999,..."
        EXPECT_TRUE(std::isnan(ValueAt(d, 0, 1)));
        EXPECT_TRUE(std::isnan(ValueAt(d, 1, 2)));
    } else {
        EXPECT_EQ(ValueAt(d, 0, 1), -15);
        EXPECT_EQ(ValueAt(d, 1, 2), -53);
    }
}

// Rows of a binary file of the record's format and channel counts.
int64_t WholeRows(const Record& r, const fs::path& dat) {
    // For BINARY data each row is a 4-byte sample number, a 4-byte stamp, one value per analog
    // channel and a 2-byte word per 16 digital channels. For example, sample_bin's 4 analog and 16
    // digital channels give 4 + 4 + 8 + 2 = 18 bytes.
    const size_t rowBytes = comtrade::Data::BinaryRowBytes(
        r.cfg.format, static_cast<int>(r.cfg.analog.size()), static_cast<int>(r.cfg.digital.size()));
    // Integer division drops any trailing partial row, so the result is the whole rows the file
    // holds, whatever endsamp declares.
    return static_cast<int64_t>(fs::file_size(dat) / rowBytes);
}

TEST(ComtradeSamples, ReadsEveryRecordOtherToolsWrote) {
    const fs::path dir = SamplesDir();
    // A build without the samples skips the test instead of failing it.
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no COMTRADE samples at " << dir;
    const SampleCase cases[] = {
        {"python-comtrade/sample_ascii.cfg", "",
         [](const Record& r, const fs::path&) {
             ExpectSmartStation(r);
             ExpectSmartStationRows(r, false);
             // cfgBytes keeps the raw configuration bytes, so the absence of CR shows that this
             // sample's lines end in LF alone.
             EXPECT_EQ(r.cfgBytes.find('\r'), std::string::npos);  // LF-only lines
         }},
        {"python-comtrade/sample_ascii.cff", "",
         [](const Record& r, const fs::path&) {
             ExpectSmartStation(r);
             ExpectSmartStationRows(r, false);
             // The single-file form carries header and information sections; both are empty in
             // this sample.
             EXPECT_EQ(r.header, "");
             EXPECT_EQ(r.information, "");
         }},
        {"python-comtrade/sample_ascii.cfg", "python-comtrade/sample_ascii_missing.dat",
         [](const Record& r, const fs::path&) { ExpectSmartStationRows(r, true); }},
        {"python-comtrade/sample_ascii_utf-8.cfg", "python-comtrade/sample_ascii.dat",
         [](const Record& r, const fs::path& dir) {
             ExpectSmartStation(r);
             ExpectSmartStationRows(r, false);
             // rfind from position 0 is a prefix test.
             EXPECT_EQ(r.cfg.station.rfind("SMARTSTATION testing text encoding: ", 0), 0u);
             EXPECT_TRUE(IsUtf8(r.cfg.station));
             EXPECT_NE(r.cfg.station.find("hgvcj\xED\x84\xB0"), std::string::npos);  // Hangul, as bytes
             // Its data file has another base name: the reader does not go looking for it, but
             // names the data files the folder holds.
             const std::string cfg = (dir / "python-comtrade/sample_ascii_utf-8.cfg").string();
             // A plain configuration, unlike a single-file record, needs a data file to be a whole
             // record.
             EXPECT_TRUE(comtrade::NeedsDataFile(cfg));
             Record alone;
             std::string error;
             // Read without naming a data file, this configuration has no data file of its own
             // base name beside it, so the read fails.
             EXPECT_FALSE(comtrade::ReadRecord(cfg, alone, error));
             // The second part ends in a comma and space because other data file names follow it
             // in the listing.
             ExpectParts(error, {"data file sample_ascii_utf-8.dat not found beside "
                                 "sample_ascii_utf-8.cfg; the folder holds these: ",
                                 "sample_ascii.dat, "});
         }},
        {"python-comtrade/sample_sub_char.cfg", "python-comtrade/sample_ascii.dat",
         [](const Record& r, const fs::path&) {
             // This sample has CRLF line ends and an ASCII SUB byte in its configuration, and must
             // still read to the same fields and rows.
             EXPECT_NE(r.cfgBytes.find("\r\n"), std::string::npos);
             EXPECT_NE(r.cfgBytes.find('\x1A'), std::string::npos);
             ExpectSmartStation(r);
             ExpectSmartStationRows(r, false);
         }},
        {"python-comtrade/sample_bin.cfg", "",
         [](const Record& r, const fs::path& dir) {
             const auto& c = r.cfg;
             EXPECT_EQ(c.revision, 1999);
             EXPECT_EQ(c.format, DataFormat::Binary);
             ASSERT_EQ(c.analog.size(), 4u);
             ASSERT_EQ(c.digital.size(), 16u);
             EXPECT_DOUBLE_EQ(c.lineFrequency, 60);
             EXPECT_DOUBLE_EQ(c.rates[0].rate, 15360);
             EXPECT_EQ(c.analog[3].name, "VN");
             EXPECT_DOUBLE_EQ(c.analog[0].primary, 120);
             // The row count matches both the whole rows in the .dat file and endsamp.
             EXPECT_EQ(r.data.Rows(), WholeRows(r, dir / "python-comtrade/sample_bin.dat"));
             EXPECT_EQ(r.data.Rows(), c.declaredSamples);
             // Every stamp in this file is 0, and the reader keeps them as written.
             for (int64_t i = 0; i < r.data.Rows(); ++i) EXPECT_EQ(r.data.StampOf(i), 0);
             // The first analog value is read little-endian as a signed 16-bit count, so 0x9E6D
             // comes out negative.
             EXPECT_EQ(ValueAt(r.data, 0, 0), static_cast<int16_t>(0x9E6D));  // bytes 6D 9E
             EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
         }},
        {"python-comtrade/sample_bin.cfg", "python-comtrade/sample_bin_missing.dat",
         [](const Record& r, const fs::path&) {
             // Row i holds 0x8000 in analog channel i for the first four rows.
             for (int i = 0; i < 4; ++i) {
                 // The missing file marks one value per row along the diagonal: only channel i of
                 // row i is NaN, and its neighbour (i + 1) % 4 keeps a value.
                 EXPECT_TRUE(std::isnan(ValueAt(r.data, i, i))) << i;
                 EXPECT_FALSE(std::isnan(ValueAt(r.data, (i + 1) % 4, i))) << i;
             }
             // From row 4 onward, channel 0 has no missing value.
             EXPECT_FALSE(std::isnan(ValueAt(r.data, 0, 4)));
         }},
        {"python-comtrade/sample_float32.cff", "",
         [](const Record& r, const fs::path&) {
             const auto& c = r.cfg;
             EXPECT_EQ(c.revision, 2013);
             EXPECT_EQ(c.format, DataFormat::Float32);  // "float32"
             // A line frequency of 0 in the file is read as 0, not replaced.
             EXPECT_DOUBLE_EQ(c.lineFrequency, 0);
             ASSERT_EQ(c.analog.size(), 1u);
             EXPECT_EQ(c.analog[0].unit, "none");
             EXPECT_EQ(c.start.nanoseconds, 422969065);
             EXPECT_EQ(c.trigger.nanoseconds, 922969065);
             // "--- file type: DAT FLOAT32: 4214 ---": 301 rows of 14 bytes.
             EXPECT_EQ(r.data.Rows(), 301);
             EXPECT_EQ(r.data.Rows(), c.declaredSamples);
             // Row 1's stamp is read raw, 10, in the file's own time units.
             EXPECT_EQ(r.data.StampOf(1), 10);
             // Float32 values are not 16-bit counts.
             EXPECT_FALSE(r.data.Counts16());
             EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
         }},
        {"python-comtrade/sample_iso8859-1.cfg", "",
         [](const Record& r, const fs::path&) {
             EXPECT_EQ(r.cfg.station, "Esta\xE7\xE3o de Medi\xE7\xE3o");
             EXPECT_EQ(r.cfg.device, "Oscil\xF3grafo");
             EXPECT_FALSE(IsUtf8(r.cfg.station));
             ExpectSmartStationRows(r, false);
         }},
        {"python-comtrade/sample_iso8859-1_bin.cfg", "",
         [](const Record& r, const fs::path& dir) {
             EXPECT_EQ(r.cfg.device, "Oscil\xF3grafo");
             EXPECT_EQ(r.cfg.format, DataFormat::Binary);
             // The time multiplier is read with its full double precision.
             EXPECT_DOUBLE_EQ(r.cfg.timeMult, 0.00756699591875076);
             EXPECT_EQ(r.data.Rows(), WholeRows(r, dir / "python-comtrade/sample_iso8859-1_bin.dat"));
             EXPECT_EQ(r.data.Rows(), r.cfg.declaredSamples);
         }},
        {"go-comtrade/test1.cfg", "",
         [](const Record& r, const fs::path& dir) {
             const auto& c = r.cfg;
             EXPECT_EQ(c.revisionText, "2001");
             // revisionText keeps the year exactly as written, while revision is the layout the
             // reader parses by, here 1999.
             EXPECT_EQ(c.revision, 1999);
             EXPECT_EQ(c.analog.size(), 20u);
             EXPECT_EQ(c.digital.size(), 84u);
             EXPECT_EQ(c.analog[12].unit, "one");
             EXPECT_DOUBLE_EQ(c.rates[0].rate, 1000);
             EXPECT_EQ(r.data.Rows(), WholeRows(r, dir / "go-comtrade/test1.dat"));
             EXPECT_EQ(r.data.Rows(), c.declaredSamples);
             // 11 s: the last row's stamp, in microseconds.
             EXPECT_EQ(r.data.StampOf(r.data.Rows() - 1) - r.data.StampOf(0), 11000000);
             EXPECT_EQ(c.digital[83].name, "Dist Rec Made");
             EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
         }},
        {"COMTRADE.jl/1999-ascii-pq.cfg", "",
         [](const Record& r, const fs::path&) {
             const auto& c = r.cfg;
             EXPECT_EQ(c.revision, 1999);
             EXPECT_DOUBLE_EQ(c.rates[0].rate, 7678.4833984375);
             EXPECT_EQ(c.analog.size(), 6u);
             EXPECT_TRUE(c.digital.empty());
             // A negative offset with a long fraction is kept to double precision.
             EXPECT_DOUBLE_EQ(c.analog[0].b, -317.518127441406);
             EXPECT_EQ(r.data.Rows(), 3584);
             EXPECT_EQ(r.data.Rows(), c.declaredSamples);
             // "1,-41663,67707,12085,65964,57756,4179,76689"
             EXPECT_EQ(r.data.StampOf(0), -41663);
             EXPECT_EQ(ValueAt(r.data, 0, 0), 67707);
             EXPECT_EQ(ValueAt(r.data, 5, 0), 76689);
             EXPECT_EQ(r.data.SampleNumber(3583), 3584);
             // Values such as 67707 lie outside 16 bits, so the data are not 16-bit counts.
             EXPECT_FALSE(r.data.Counts16());
             EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
         }},
        {"Wisp.Comtrade/4.CFG", "",
         [](const Record& r, const fs::path& dir) {
             const auto& c = r.cfg;
             EXPECT_EQ(c.revisionText, "1997");
             // A 1997 revision text is read by the 1999 layout.
             EXPECT_EQ(c.revision, 1999);
             EXPECT_EQ(c.analog.size(), 6u);
             EXPECT_EQ(c.digital.size(), 16u);
             EXPECT_DOUBLE_EQ(c.rates[0].rate, 600);
             // 600 Hz over a 50 Hz line is 12 samples per cycle.
             EXPECT_DOUBLE_EQ(c.rates[0].rate / c.lineFrequency, 12);
             const int64_t rows = WholeRows(r, dir / "Wisp.Comtrade/4.DAT");
             EXPECT_EQ(r.data.Rows(), rows);
             // The reader keeps every row the file holds, even one past endsamp, and notes the
             // difference.
             EXPECT_EQ(rows, c.declaredSamples + 1);  // one row more than endsamp
             // Unlike sample_bin, whose stamps read as 0, every row here reads as kNoStamp.
             for (int64_t i = 0; i < rows; ++i) EXPECT_EQ(r.data.StampOf(i), comtrade::kNoStamp);
             // The note is built from the counts actually found, here rows and rows - 1.
             EXPECT_TRUE(HasNote(r.notes, "the data file holds " + std::to_string(rows) +
                                              " rows, the configuration declares " +
                                              std::to_string(c.declaredSamples)))
                 << Joined(r.notes);
         }},
    };
    for (const SampleCase& s : cases) {
        // Labels every failure below with the case's configuration and data file.
        SCOPED_TRACE(std::string(s.cfg) + " " + s.dat);
        Record r;
        std::string error;
        // A sample that fails to load stops the whole test here, so the cases after it are not
        // checked.
        ASSERT_TRUE(Load(dir, s.cfg, s.dat, r, error)) << error;
        s.check(r, dir);
    }
}

}  // namespace
