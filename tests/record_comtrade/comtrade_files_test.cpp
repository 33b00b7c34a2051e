// A record's files: the data file beside the configuration in either letter case, the header
// and information texts, the single-file record with its sections, and the messages that name
// the file and the reason.
#include <filesystem>

#include "ComtradeFixture.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace ctfix;
using comtrade::DataFormat;
using comtrade::Record;
namespace fs = std::filesystem;

const std::string kRows = "1,0,10,20,1\n2,1000,-11,21,0\n";

struct CaseFiles {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    const char* open;
    bool ok;
    std::vector<std::string> parts;  // of the message, or of the header when read
};

TEST(ComtradeFiles, FindsTheDataFileBesideTheConfigurationInEitherLetterCase) {
    const std::string cfg = Text(Base1999(), {{8, "1000,2"}});
    const CaseFiles cases[] = {
        {"x.cfg with x.dat", {{"x.cfg", cfg}, {"x.dat", kRows}}, "x.cfg", true, {}},
        {"x.cfg with x.DAT", {{"x.cfg", cfg}, {"x.DAT", kRows}}, "x.cfg", true, {}},
        {"X.CFG with X.dat", {{"X.CFG", cfg}, {"X.dat", kRows}}, "X.CFG", true, {}},
        {"X.CFG with X.DAT", {{"X.CFG", cfg}, {"X.DAT", kRows}}, "X.CFG", true, {}},
        {"Rec.Cfg with rec.Dat", {{"Rec.Cfg", cfg}, {"rec.Dat", kRows}}, "Rec.Cfg", true, {}},
        {"the exact spelling first",
         {{"x.cfg", cfg}, {"x.DAT", "1,0,1,2,0\n"}, {"x.dat", kRows}}, "x.cfg", true, {}},
        {"another base name is not searched", {{"x.cfg", cfg}, {"y.dat", kRows}}, "x.cfg", false,
         {"data file x.dat not found beside x.cfg"}},
        {"no data file", {{"x.cfg", cfg}}, "x.cfg", false, {"data file x.dat not found beside x.cfg"}},
        {"a folder named like the data file", {{"x.cfg", cfg}, {"x.dat/keep", ""}}, "x.cfg", false,
         {"not found"}},
        {"no configuration", {}, "x.cfg", false, {"x.cfg: cannot be read"}},
        {"a folder named like the configuration", {{"x.cfg/keep", ""}}, "x.cfg", false,
         {"x.cfg: cannot be read (it is a folder, not a file)"}},
        {"an empty configuration", {{"x.cfg", ""}, {"x.dat", kRows}}, "x.cfg", false,
         {"x.cfg: configuration line 1:", "the file ends"}},
        {"a configuration error names the configuration",
         {{"x.cfg", Text(Base1999(), {{11, "EBCDIC"}})}, {"x.dat", kRows}}, "x.cfg", false,
         {"x.cfg: configuration line 11:", "\"EBCDIC\""}},
        {"a data error names the data file",
         {{"x.cfg", cfg}, {"x.DAT", "1,0,1,zz,0\n"}}, "x.cfg", false,
         {"x.DAT: data line 1:", "analog channel 2", "\"zz\""}},
        {"a file name in another code page",
         {{"\x83\x65.cfg", Text(Base1999(), {{11, "EBCDIC"}})}}, "\x83\x65.cfg", false,
         {"?e.cfg: configuration line 11:"}},
        {"a data file missing beside a name in another code page", {{"\x83\x65.cfg", cfg}},
         "\x83\x65.cfg", false, {"data file ?e.dat not found beside ?e.cfg"}},
        {"neither .cfg nor .cff", {{"x.txt", cfg}}, "x.txt", false,
         {"x.txt: not a COMTRADE configuration"}},
        {"a single-file record without configuration", {{"x.cff", "--- file type: DAT ASCII ---\n" + kRows}},
         "x.cff", false, {"x.cff: no configuration section"}},
    };
    for (const CaseFiles& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testsupport::FreshDir("comtrade_files");
        for (const auto& [name, bytes] : c.files) {
            if (name.find('/') != std::string::npos) fs::create_directories(dir / fs::path(name).parent_path());
            else testsupport::WriteFile(dir / name, bytes);
        }
        Record r;
        r.baseName = "kept";
        std::string error;
        const bool ok = comtrade::ReadRecord((dir / c.open).string(), r, error);
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            ExpectParts(error, c.parts);
            EXPECT_TRUE(IsUtf8(error));
            EXPECT_EQ(r.baseName, "kept");
            continue;
        }
        EXPECT_EQ(r.baseName, fs::path(c.open).stem().string());
        ASSERT_EQ(r.data.Rows(), 2);
        EXPECT_EQ(ValueAt(r.data, 0, 1), -11);
        EXPECT_EQ(r.cfgBytes, cfg);
        EXPECT_EQ(r.cfg.station, "Station");
        EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
        EXPECT_EQ(r.header, "");
        EXPECT_EQ(r.information, "");
    }
}

TEST(ComtradeFiles, KeepsTheHeaderAndInformationBeside) {
    const fs::path dir = testsupport::FreshDir("comtrade_texts");
    testsupport::WriteFile(dir / "rec.cfg", Text(Base1999(), {{8, "1000,2"}}));
    testsupport::WriteFile(dir / "rec.dat", kRows);
    testsupport::WriteFile(dir / "REC.HDR", "Fault on line 1\r\nPhase A to ground\r\n\x1A\x1A");
    testsupport::WriteFile(dir / "rec.inf", "[Public Record]\nkey=\xE9t\xE9\n");
    Record r;
    std::string error;
    ASSERT_TRUE(comtrade::ReadRecord((dir / "rec.cfg").string(), r, error)) << error;
    EXPECT_EQ(r.header, "Fault on line 1\r\nPhase A to ground");
    EXPECT_EQ(r.information, "[Public Record]\nkey=\xE9t\xE9");  // bytes as they are
}

TEST(ComtradeFiles, ReadsBinaryDataBesideItsConfiguration) {
    const fs::path dir = testsupport::FreshDir("comtrade_binary");
    testsupport::WriteFile(dir / "b.cfg", Text(Base1999(), {{8, "1000,2"}, {11, "BINARY"}}));
    std::string rows;
    for (int r = 0; r < 2; ++r) {
        PutU32(rows, static_cast<uint32_t>(r + 1));
        PutU32(rows, static_cast<uint32_t>(r * 1000));
        PutI16(rows, static_cast<int16_t>(100 + r));
        PutI16(rows, -200);
        PutU16(rows, static_cast<uint16_t>(r));
    }
    testsupport::WriteFile(dir / "b.dat", rows);
    Record r;
    std::string error;
    ASSERT_TRUE(comtrade::ReadRecord((dir / "b.cfg").string(), r, error)) << error;
    ASSERT_EQ(r.data.Rows(), 2);
    EXPECT_EQ(r.data.Format(), DataFormat::Binary);
    EXPECT_EQ(ValueAt(r.data, 0, 1), 101);
    EXPECT_EQ(ValueAt(r.data, 1, 0), -200);
    EXPECT_EQ(BitAt(r.data, 0, 1), 1);
    EXPECT_EQ(r.data.StampOf(1), 1000);
}

TEST(ComtradeFiles, ReadsAnEmptyDataFileAsNoRows) {
    for (const char* ft : {"BINARY", "ASCII"}) {
        SCOPED_TRACE(ft);
        const fs::path dir = testsupport::FreshDir("comtrade_empty");
        testsupport::WriteFile(dir / "e.cfg", Text(Base1999(), {{8, "1000,2"}, {11, ft}}));
        testsupport::WriteFile(dir / "e.dat", "");
        Record r;
        std::string error;
        ASSERT_TRUE(comtrade::ReadRecord((dir / "e.cfg").string(), r, error)) << error;
        EXPECT_EQ(r.data.Rows(), 0);
        EXPECT_TRUE(HasNote(r.notes, "the data file holds 0 rows, the configuration declares 2"))
            << Joined(r.notes);
    }
}

// A single-file record: its configuration, information and header sections, then the data.
std::string Cff(const std::string& cfgSep, const std::string& cfg, const std::string& datSep,
                const std::string& dat) {
    return cfgSep + "\r\n" + cfg + "--- file type: INF ---\r\n[x]\r\n--- file type: HDR ---\r\n"
           "header text\r\n" + datSep + "\r\n" + dat;
}

std::string BinaryRows(int n) {
    std::string rows;
    for (int r = 0; r < n; ++r) {
        PutU32(rows, static_cast<uint32_t>(r + 1));
        PutU32(rows, static_cast<uint32_t>(r * 1000));
        PutI16(rows, static_cast<int16_t>(10 - 21 * r));
        PutI16(rows, 0x0A0D);  // bytes that look like a line end
        PutU16(rows, static_cast<uint16_t>(1 - r));
    }
    return rows;
}

struct CffCase {
    const char* name;
    std::string bytes;
    bool ok;
    std::vector<std::string> parts;  // of the message, or of the notes
};

TEST(ComtradeFiles, ReadsTheSingleFileRecordForgivingItsSeparators) {
    const std::string ascii = Text(Base1999(), {{8, "1000,2"}});
    const std::string binary = Text(Base1999(), {{8, "1000,2"}, {11, "BINARY"}});
    const std::string sep = "--- file type: CFG ---";
    const std::string rows = BinaryRows(2);
    const std::string count = std::to_string(rows.size());
    const CffCase cases[] = {
        {"ASCII data", Cff(sep, ascii, "--- file type: DAT ASCII ---", kRows), true, {}},
        {"ASCII data with 0x1A after it",
         Cff(sep, ascii, "--- file type: DAT ASCII ---", kRows + "\x1A\x1A"), true, {}},
        {"binary data after its byte count",
         Cff(sep, binary, "--- file type: DAT BINARY: " + count + " ---", rows), true, {}},
        {"binary data with a line end after it",
         Cff(sep, binary, "--- file type: DAT BINARY: " + count + " ---", rows + "\r\n"), true, {}},
        {"separators without their colons",
         Cff("--- file type CFG ---", binary, "--- file type DAT BINARY " + count + " ---", rows),
         true, {}},
        {"separators in another letter case with blanks",
         Cff("  ---  File Type :  cfg  ---  ", binary,
             "---FILE TYPE:DAT binary:" + count + "---", rows),
         true, {}},
        {"a data section that names another format",
         Cff(sep, binary, "--- file type: DAT FLOAT32: " + count + " ---", rows), true,
         {"does not name the configuration's file type; read as BINARY"}},
        {"a byte count larger than what follows",
         Cff(sep, binary, "--- file type: DAT BINARY: 100 ---", rows), false,
         {"declares 100 bytes, but only " + count + " follow"}},
        {"no configuration section",
         "--- file type: INF ---\n\n--- file type: DAT ASCII ---\n" + kRows, false,
         {"no configuration section"}},
        {"not a single-file record at all", ascii, false, {"no configuration section"}},
        {"no data section", sep + "\n" + ascii, false, {"no data section"}},
        {"a configuration error counts the file's lines",
         Cff(sep, Text(Base1999(), {{3, "1,IA,A,Line1,A,x,0,0,0,0,1,1,P"}}),
             "--- file type: DAT ASCII ---", kRows),
         false, {"configuration line 4:", "\"a\"", "\"x\""}},
        {"a data error counts the file's lines",
         Cff(sep, ascii, "--- file type: DAT ASCII ---", "1,0,10,20,1\n2,0,q,20,1\n"), false,
         {"data line 20:", "\"q\""}},
        {"an unknown section", Cff(sep, ascii, "--- file type: XYZ ---\r\n--- file type: DAT ASCII ---", kRows),
         true, {"\"--- file type: XYZ ---\" is not one a record has"}},
    };
    for (const CffCase& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        r.baseName = "kept";
        std::string error;
        const bool ok = comtrade::ParseCff(Bytes(c.bytes), c.bytes.size(), r, error);
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            ExpectParts(error, c.parts);
            EXPECT_EQ(r.baseName, "kept");
            continue;
        }
        for (const std::string& part : c.parts) EXPECT_TRUE(HasNote(r.notes, part)) << Joined(r.notes);
        if (c.parts.empty()) {
            EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
        }
        EXPECT_EQ(r.cfg.station, "Station");
        EXPECT_EQ(r.cfgBytes.substr(0, 20), ascii.substr(0, 20));
        EXPECT_EQ(r.information, "[x]");
        EXPECT_EQ(r.header, "header text");
        ASSERT_EQ(r.data.Rows(), 2);
        EXPECT_EQ(ValueAt(r.data, 0, 1), -11);
        EXPECT_EQ(BitAt(r.data, 0, 0), 1);
        EXPECT_EQ(BitAt(r.data, 0, 1), 0);
    }
}

TEST(ComtradeFiles, ReadsASingleFileRecordFromItsPath) {
    const fs::path dir = testsupport::FreshDir("comtrade_cff");
    const std::string rows = BinaryRows(2);
    testsupport::WriteFile(dir / "one.CFF",
                           Cff("--- file type: CFG ---", Text(Base1999(), {{8, "1000,2"}, {11, "BINARY"}}),
                               "--- file type: DAT BINARY: " + std::to_string(rows.size()) + " ---", rows));
    Record r;
    std::string error;
    ASSERT_TRUE(comtrade::ReadRecord((dir / "one.CFF").string(), r, error)) << error;
    EXPECT_EQ(r.baseName, "one");
    EXPECT_EQ(r.data.Rows(), 2);
    EXPECT_EQ(r.header, "header text");
}

TEST(ComtradeFiles, TellsACOMTRADEPathByItsExtension) {
    const std::pair<const char*, bool> cases[] = {
        {"a.cfg", true},  {"a.CFG", true},      {"/x/y/a.Cff", true}, {"a.cff", true},
        {"a.dat", false}, {"a.osc", false},     {"cfg", false},       {"a.cfg.bak", false},
        {"", false},      {"dir.cfg/a", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(comtrade::IsComtradePath(path), expected) << path;
}

}  // namespace
