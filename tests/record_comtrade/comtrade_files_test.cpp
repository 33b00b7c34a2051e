// A record's files: the data file beside the configuration in either letter case, the header
// and information texts, the single-file record with its sections, and the messages that name
// the file and the reason.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "ComtradeFixture.h"
#include "platform/FileIo.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace ctfix;
using comtrade::DataFormat;
using comtrade::Record;
namespace fs = std::filesystem;

// Two ASCII rows of five values each: sample number, time stamp, two analog values and one
// digital. ValueAt takes channel then row, so ValueAt(data, 0, 1) reads row 2's first analog
// value, -11, which later checks use to tell these rows from others.
const std::string kRows = "1,0,10,20,1\n2,1000,-11,21,0\n";

// One lookup case: the entries to make in a fresh folder, the name handed to ReadRecord, whether
// that read must succeed, and the pieces its message must hold.
struct CaseFiles {
    const char* name;
    // A name holding '/' such as "x.dat/keep" makes only the folder "x.dat". The leaf and its
    // bytes are never written, so a folder can stand where a file of that name is looked for.
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    const char* open;
    bool ok;
    // Empty on success, since the success path checks the record against fixed values instead.
    std::vector<std::string> parts;  // of the message, or of the header when read
};

TEST(ComtradeFiles, FindsTheDataFileBesideTheConfigurationInEitherLetterCase) {
    const std::string cfg = Text(Base1999(), {{8, "1000,2"}});
    // In "the exact spelling first", a one-row x.DAT lies beside the two-row x.dat, so the two
    // rows checked below prove x.dat was chosen. Failing lookups name the folder's .dat files in
    // sorted order and leave out a.hdr and the folder c.dat. The base name they report takes the
    // configuration's letter case: X.CFG looks for X.DAT.
    const CaseFiles cases[] = {
        {"x.cfg with x.dat", {{"x.cfg", cfg}, {"x.dat", kRows}}, "x.cfg", true, {}},
        {"x.cfg with x.DAT", {{"x.cfg", cfg}, {"x.DAT", kRows}}, "x.cfg", true, {}},
        {"X.CFG with X.dat", {{"X.CFG", cfg}, {"X.dat", kRows}}, "X.CFG", true, {}},
        {"X.CFG with X.DAT", {{"X.CFG", cfg}, {"X.DAT", kRows}}, "X.CFG", true, {}},
        {"Rec.Cfg with rec.Dat", {{"Rec.Cfg", cfg}, {"rec.Dat", kRows}}, "Rec.Cfg", true, {}},
        {"the exact spelling first",
         {{"x.cfg", cfg}, {"x.DAT", "1,0,1,2,0\n"}, {"x.dat", kRows}}, "x.cfg", true, {}},
        {"another base name is not searched", {{"x.cfg", cfg}, {"y.dat", kRows}}, "x.cfg", false,
         {"data file x.dat not found beside x.cfg; the folder holds y.dat"}},
        {"the data files of the folder are named",
         {{"x.cfg", cfg}, {"b.DAT", kRows}, {"a.dat", kRows}, {"a.hdr", ""}, {"c.dat/keep", ""}},
         "x.cfg", false, {"data file x.dat not found beside x.cfg; the folder holds these: a.dat, b.DAT"}},
        {"no data file", {{"x.cfg", cfg}}, "x.cfg", false,
         {"data file x.dat not found beside x.cfg; the folder holds no data file (.dat)"}},
        {"the name looked for in the configuration's letter case", {{"X.CFG", cfg}}, "X.CFG",
         false, {"data file X.DAT not found beside X.CFG"}},
        {"a folder named like the data file", {{"x.cfg", cfg}, {"x.dat/keep", ""}}, "x.cfg", false,
         {"x.dat: cannot be read (it is a folder, not a file)"}},
        {"a folder named like the data file in capitals", {{"x.cfg", cfg}, {"X.DAT/keep", ""}},
         "x.cfg", false, {"X.DAT: cannot be read (it is a folder, not a file)"}},
        {"a data file beside a folder of its name", {{"x.cfg", cfg}, {"x.dat/keep", ""}, {"x.DAT", kRows}},
         "x.cfg", true, {}},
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
    // Every case runs in a new folder because both the lookup and the folder listing in the
    // message depend on everything in it.
    for (const CaseFiles& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testsupport::FreshDir("comtrade_files");
        for (const auto& [name, bytes] : c.files) {
            // Only the parent folder is made for such names, as CaseFiles.files describes.
            if (name.find('/') != std::string::npos) fs::create_directories(dir / fs::path(name).parent_path());
            else testsupport::WriteFile(dir / name, bytes);
        }
        Record r;
        // A value that no successful read of these files would give, so a failing read can be
        // shown to have left baseName untouched.
        r.baseName = "kept";
        std::string error;
        // With three arguments ReadRecord finds the data file itself. The piece size and the
        // chosen data file are given only in later tests.
        const bool ok = comtrade::ReadRecord((dir / c.open).string(), r, error);
        // The message is streamed so that an unexpected outcome shows why the read went that way.
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            ExpectParts(error, c.parts);
            // The message must stay UTF-8 even for the names built from raw bytes, which the
            // expected parts show with a '?'.
            EXPECT_TRUE(IsUtf8(error));
            EXPECT_EQ(r.baseName, "kept");
            continue;
        }
        // The base name is the opened name without its extension, in its own letter case:
        // "Rec.Cfg" gives "Rec".
        EXPECT_EQ(r.baseName, fs::path(c.open).stem().string());
        ASSERT_EQ(r.data.Rows(), 2);
        EXPECT_EQ(ValueAt(r.data, 0, 1), -11);
        // cfgBytes must hold the configuration's bytes exactly as they were written.
        EXPECT_EQ(r.cfgBytes, cfg);
        EXPECT_EQ(r.cfg.station, "Station");
        // No .hdr or .inf file is made in these cases, so header and information stay empty and no
        // note is expected.
        EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
        EXPECT_EQ(r.header, "");
        EXPECT_EQ(r.information, "");
    }
}

// One case of an entry that exists but is no readable regular file, along with the exact message
// ReadRecord must give for it.
struct OddEntry {
    const char* name;
    // A fatal ASSERT inside this lambda returns only from the lambda, so the loop still goes on to
    // ReadRecord and reports that case's outcome.
    std::function<void(const fs::path& dir)> make;  // makes the odd entry in the folder
    const char* open;
    // Compared whole with EXPECT_EQ, not in parts, so the name's spelling and the cause text must
    // match exactly.
    std::string parts;  // of the message: the file as it is on disk and the reason
};

// What is no readable file gets the reason the waveform file reader gives for it, naming the
// entry as it is on disk; the data file is never "not found" when something of its name is there.
TEST(ComtradeFiles, RefusesWhatIsNoFileWithItsNameAndTheReason) {
    const std::string cfg = Text(Base1999(), {{8, "1000,2"}});
    // Captures cfg by reference. It is valid only within this test, where the case lambdas that
    // capture it are also run.
    auto writeCfg = [&cfg](const fs::path& dir) { testsupport::WriteFile(dir / "x.cfg", cfg); };
    // Every expected message is name, this text, the platform's wording for one errno, and a
    // closing parenthesis. Building it from FailureCause keeps it in step with the reader's
    // wording on each system.
    const std::string cannot = ": cannot be read (";
    // Folders expect the EISDIR cause, link loops ELOOP, and both the named pipe and the link to
    // /dev/zero EINVAL. The name in each message is the entry as it is spelled on disk.
    const OddEntry cases[] = {
        {"a data file that is a folder",
         [&](const fs::path& d) { writeCfg(d); fs::create_directory(d / "x.dat"); }, "x.cfg",
         "x.dat" + cannot + platform::FailureCause(EISDIR) + ")"},
        {"a data file that is a named pipe",
         [&](const fs::path& d) { writeCfg(d); ASSERT_EQ(::mkfifo((d / "x.DAT").c_str(), 0600), 0); },
         "x.cfg", "x.DAT" + cannot + platform::FailureCause(EINVAL) + ")"},
        {"a data file that links to /dev/zero",
         [&](const fs::path& d) { writeCfg(d); fs::create_symlink("/dev/zero", d / "x.dat"); },
         "x.cfg", "x.dat" + cannot + platform::FailureCause(EINVAL) + ")"},
        {"a data file that is a loop of links",
         [&](const fs::path& d) {
             // The two links point at each other and differ only in letter case, so each name
             // resolves into a loop. The expected message names x.dat, the exact spelling.
             writeCfg(d);
             fs::create_symlink("x.dat", d / "x.Dat");
             fs::create_symlink("x.Dat", d / "x.dat");
         },
         "x.cfg", "x.dat" + cannot + platform::FailureCause(ELOOP) + ")"},
        {"an ASCII data file that is a folder",
         [&](const fs::path& d) {
             testsupport::WriteFile(d / "x.cfg", Text(Base1999(), {{8, "1000,2"}}));
             // A lowercase configuration beside an uppercase folder: the lookup in either letter
             // case must find the folder and refuse it, not report the data file as not found.
             fs::create_directory(d / "X.DAT");
         },
         "x.cfg", "X.DAT" + cannot + platform::FailureCause(EISDIR) + ")"},
        {"a binary data file that is a folder",
         [&](const fs::path& d) {
             // The same folder case under a binary configuration, so the refusal does not depend
             // on the data format.
             testsupport::WriteFile(d / "x.cfg", Text(Base1999(), {{8, "1000,2"}, {11, "BINARY"}}));
             fs::create_directory(d / "X.DAT");
         },
         "x.cfg", "X.DAT" + cannot + platform::FailureCause(EISDIR) + ")"},
        {"a configuration that is a folder", [](const fs::path& d) { fs::create_directory(d / "r.CFG"); },
         "r.CFG", "r.CFG" + cannot + platform::FailureCause(EISDIR) + ")"},
        {"a configuration that is a loop of links",
         [](const fs::path& d) { fs::create_symlink("r.cfg", d / "r.cfg"); }, "r.cfg",
         "r.cfg" + cannot + platform::FailureCause(ELOOP) + ")"},
        {"a single-file record that is a named pipe",
         [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "r.cff").c_str(), 0600), 0); }, "r.cff",
         "r.cff" + cannot + platform::FailureCause(EINVAL) + ")"},
    };
    for (const OddEntry& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testsupport::FreshDir("comtrade_odd");
        // The case builds its entries in the new folder before any read.
        c.make(dir);
        // Something of the data file's name is there: no other data file is to be chosen.
        if (std::string(c.name).find("data file") != std::string::npos) {
            // NeedsDataFile must be false, so a caller never offers to choose some other .dat file
            // when one of the right name exists but cannot be read.
            EXPECT_FALSE(comtrade::NeedsDataFile((dir / c.open).string()));
        }
        Record r;
        r.baseName = "kept";
        std::string error;
        // Each odd entry must make the read fail, leaving the preset baseName as it was.
        ASSERT_FALSE(comtrade::ReadRecord((dir / c.open).string(), r, error));
        EXPECT_EQ(error, c.parts);
        EXPECT_EQ(r.baseName, "kept");
    }
}

// A data file is read no further than the rows kept: those the configuration declares, or as
// many as the store holds when it declares fewer. A data file of 1.9 GB (sparse) behind a
// configuration of 2400 samples gives those rows without being read whole.
TEST(ComtradeFiles, ReadsADataFileOnlyAsFarAsTheRowsItKeeps) {
    constexpr int64_t kDeclared = 2400;
    // At 14 bytes per binary row (4 + 4 + 2 + 2 + 2), this file holds 1900000000 / 14 = 135714285
    // whole rows, far past what is kept.
    constexpr uint64_t kFileBytes = 1900000000ull;
    for (const char* ft : {"BINARY", "ASCII"}) {
        SCOPED_TRACE(ft);
        const bool binary = std::string(ft) == "BINARY";
        const fs::path dir = testsupport::FreshDir("comtrade_sparse");
        testsupport::WriteFile(dir / "big.cfg",
                               Text(Base1999(), {{8, "1000," + std::to_string(kDeclared)}, {11, ft}}));
        std::string rows;
        // Row j holds sample j+1, stamp j*1000, analog values j%1000 and -7, and digital j&1. For
        // j = 2399 that gives 2400, 2399000, 399, -7 and 1.
        for (int64_t j = 0; j < kDeclared; ++j) {
            if (binary) {
                // Binary layout per row: two 32-bit numbers, two 16-bit analog values and one
                // 16-bit word of digital bits.
                PutU32(rows, static_cast<uint32_t>(j + 1));
                PutU32(rows, static_cast<uint32_t>(j * 1000));
                PutI16(rows, static_cast<int16_t>(j % 1000));
                PutI16(rows, -7);
                PutU16(rows, static_cast<uint16_t>(j & 1));
            } else {
                rows += std::to_string(j + 1) + "," + std::to_string(j * 1000) + "," +
                        std::to_string(j % 1000) + ",-7," + std::to_string(j & 1) + "\n";
            }
        }
        testsupport::WriteFile(dir / "big.dat", rows);
        // Extending the file leaves a sparse tail of zero bytes past the written rows, so a reader
        // that scanned it all would read 1.9 GB.
        fs::resize_file(dir / "big.dat", kFileBytes);  // the rest reads as zero bytes
        Record r;
        std::string error;
        ASSERT_TRUE(comtrade::ReadRecord((dir / "big.cfg").string(), r, error)) << error;
        // In binary the zero tail parses as rows, so rows are kept up to kMinRowsKept. The note's
        // 132096 must be that value for both checks to hold. In ASCII the tail is one line of zero
        // bytes with no line end, too long to be a row, so the rows end at the declared 2400.
        ASSERT_EQ(r.data.Rows(), binary ? comtrade::kMinRowsKept : kDeclared);
        // The last declared row is kept in both formats: (2400 - 1) % 1000 = 399.
        EXPECT_EQ(ValueAt(r.data, 0, kDeclared - 1), (kDeclared - 1) % 1000);
        EXPECT_EQ(ValueAt(r.data, 1, kDeclared - 1), -7);
        if (binary) {
            // The note gives the file's row count worked out from its size, 135714285, not from
            // reading it.
            EXPECT_TRUE(HasNote(r.notes, "the data file holds " + std::to_string(kFileBytes / 14) +
                                             " rows, the configuration declares 2400: only the "
                                             "first 132096 are read"))
                << Joined(r.notes);
        } else {
            // The ASCII reader names the line after the last declared row as too long, which is
            // why the read stops there.
            EXPECT_TRUE(HasNote(r.notes, "data line 2401 is longer than")) << Joined(r.notes);
        }
    }
}

// A data file with rows past the ones kept, small enough to be written: they are left unread
// with a note, whatever the format; up to the store's length more rows than declared are kept.
TEST(ComtradeFiles, LeavesRowsPastTheOnesKeptUnread) {
    // The number of rows the store keeps at most when the configuration declares fewer.
    const int64_t kept = comtrade::kMinRowsKept;
    for (const char* ft : {"BINARY", "ASCII"}) {
        SCOPED_TRACE(ft);
        const bool binary = std::string(ft) == "BINARY";
        const fs::path dir = testsupport::FreshDir("comtrade_rows");
        // Declares only 10 rows while kept + 5 are written, so more than declared are kept, up to
        // the store's length.
        testsupport::WriteFile(dir / "r.cfg", Text(Base1999(), {{8, "1000,10"}, {11, ft}}));
        std::string rows;
        // Five rows past the kept limit, so the data file holds rows that go unread.
        for (int64_t j = 0; j < kept + 5; ++j) {
            if (binary) {
                PutU32(rows, static_cast<uint32_t>(j + 1));
                PutU32(rows, 0);
                PutI16(rows, 1);
                PutI16(rows, 2);
                PutU16(rows, 0);
            } else {
                rows += "1,0,1,2,0\n";
            }
        }
        testsupport::WriteFile(dir / "r.dat", rows);
        Record r;
        std::string error;
        ASSERT_TRUE(comtrade::ReadRecord((dir / "r.cfg").string(), r, error)) << error;
        // Exactly kMinRowsKept rows are kept, though the configuration declares 10.
        EXPECT_EQ(r.data.Rows(), kept);
        // The binary note can give the exact count, kept + 5, from the file size over the 14-byte
        // row. The ASCII reader stops reading and can only say "more than 132096".
        EXPECT_TRUE(HasNote(r.notes, std::string("the data file holds ") +
                                         (binary ? std::to_string(kept + 5) : "more than 132096") +
                                         " rows, the configuration declares 10: only the first "
                                         "132096 are read"))
            << Joined(r.notes);
    }
}

// A line longer than any row (2 MB of one value) is no row: once the declared rows are read it
// ends the rows with a note, before them it refuses the data file with its line.
TEST(ComtradeFiles, TakesALineLongerThanAnyRowForTheEndOfTheRows) {
    // 2 << 20 is 2097152 sevens, twice the 1048576-byte limit the messages name. The line has the
    // shape of a row but is too long to be one.
    const std::string longLine = "3,2000," + std::string(2 << 20, '7') + ",1,0\n";
    const fs::path dir = testsupport::FreshDir("comtrade_long_line");
    testsupport::WriteFile(dir / "r.cfg", Text(Base1999(), {{8, "1000,2"}}));
    testsupport::WriteFile(dir / "r.dat", kRows + longLine + "4,3000,1,2,0\n");
    Record r;
    std::string error;
    // The fourth argument is the piece size. At 4096 bytes the long line spans many pieces before
    // its end is found.
    ASSERT_TRUE(comtrade::ReadRecord((dir / "r.cfg").string(), r, error, 4096)) << error;
    EXPECT_EQ(r.data.Rows(), 2);
    EXPECT_TRUE(HasNote(r.notes, "data line 3 is longer than 1048576 bytes and no row: it and what "
                                 "follows are not read"))
        << Joined(r.notes);

    testsupport::WriteFile(dir / "r.cfg", Text(Base1999(), {{8, "1000,3"}}));
    ASSERT_FALSE(comtrade::ReadRecord((dir / "r.cfg").string(), r, error, 4096));
    EXPECT_EQ(error, "r.dat: data line 3: the row is longer than 1048576 bytes");
}

// One lookup case: the folder's entries, the configuration to ask about, and the expected answers
// of DataFilesBeside and NeedsDataFile.
struct DataFileCase {
    const char* name;
    std::vector<std::string> files;  // names in the folder ("name/" a folder)
    const char* cfg;
    std::vector<std::string> beside;  // what DataFilesBeside gives
    bool needs;                       // what NeedsDataFile gives
};

// The data files a folder holds, and whether a configuration has none of its own name, for a
// caller that lets the user choose the data file; ReadRecord then reads the one chosen.
TEST(ComtradeFiles, TellsTheDataFilesBesideAndReadsTheOneChosen) {
    // DataFilesBeside lists every .dat file in any letter case, including the configuration's own,
    // sorted, and leaves out folders. NeedsDataFile is true only when nothing of the
    // configuration's own data-file name exists, even a folder. A .cff never needs one.
    const DataFileCase cases[] = {
        {"its own data file", {"x.cfg", "x.dat"}, "x.cfg", {"x.dat"}, false},
        {"its own in capitals", {"X.CFG", "X.DAT", "y.dat"}, "X.CFG", {"X.DAT", "y.dat"}, false},
        {"another base name only", {"sample.cfg", "sample_ascii.dat", "notes.txt"}, "sample.cfg",
         {"sample_ascii.dat"}, true},
        {"several, sorted", {"x.cfg", "c.dat", "A.DAT", "b.Dat"}, "x.cfg", {"A.DAT", "b.Dat", "c.dat"}, true},
        {"none at all", {"x.cfg", "x.hdr"}, "x.cfg", {}, true},
        {"a folder is no data file", {"x.cfg", "y.dat/"}, "x.cfg", {}, true},
        {"a folder of its own name is no reason to choose", {"x.cfg", "x.dat/"}, "x.cfg", {}, false},
        {"a single-file record needs none", {"x.cff", "y.dat"}, "x.cff", {"y.dat"}, false},
    };
    for (const DataFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testsupport::FreshDir("comtrade_beside");
        for (const std::string& f : c.files) {
            // A trailing '/' marks a folder, made under the name without it.
            if (f.back() == '/') fs::create_directory(dir / f.substr(0, f.size() - 1));
            else testsupport::WriteFile(dir / f, "");
        }
        EXPECT_EQ(comtrade::DataFilesBeside((dir / c.cfg).string()), c.beside);
        EXPECT_EQ(comtrade::NeedsDataFile((dir / c.cfg).string()), c.needs);
    }

    const fs::path dir = testsupport::FreshDir("comtrade_chosen");
    const std::string cfg = Text(Base1999(), {{8, "1000,2"}});
    testsupport::WriteFile(dir / "rec.cfg", cfg);
    testsupport::WriteFile(dir / "other rows.DAT", kRows);
    testsupport::WriteFile(dir / "rec.hdr", "header");
    Record r;
    std::string error;
    // Without a chosen file the read fails because there is no rec.dat. The message lists the one
    // .dat in the folder; rec.hdr does not count.
    ASSERT_FALSE(comtrade::ReadRecord((dir / "rec.cfg").string(), r, error));
    EXPECT_EQ(error, "data file rec.dat not found beside rec.cfg; the folder holds other rows.DAT");
    // kAsciiChunkBytes fills the piece-size argument so that the chosen data file can be given as
    // the fifth.
    ASSERT_TRUE(comtrade::ReadRecord((dir / "rec.cfg").string(), r, error, comtrade::kAsciiChunkBytes,
                                     (dir / "other rows.DAT").string()))
        << error;
    // The base name still comes from the configuration, and the header from rec.hdr beside it,
    // even though the data file has another name.
    EXPECT_EQ(r.baseName, "rec");
    EXPECT_EQ(r.header, "header");
    ASSERT_EQ(r.data.Rows(), 2);
    EXPECT_EQ(ValueAt(r.data, 0, 1), -11);
    // The one chosen is read even where a data file of the configuration's name lies beside.
    testsupport::WriteFile(dir / "rec.dat", "1,0,5,6,0\n");
    ASSERT_TRUE(comtrade::ReadRecord((dir / "rec.cfg").string(), r, error, comtrade::kAsciiChunkBytes,
                                     (dir / "other rows.DAT").string()));
    EXPECT_EQ(r.data.Rows(), 2);
    // A chosen file that does not exist fails with the ENOENT cause. The message names it by its
    // file name only, not its folder.
    ASSERT_FALSE(comtrade::ReadRecord((dir / "rec.cfg").string(), r, error, comtrade::kAsciiChunkBytes,
                                      (dir / "gone.dat").string()));
    EXPECT_EQ(error, "gone.dat: cannot be read (" + platform::FailureCause(ENOENT) + ")");
}

TEST(ComtradeFiles, KeepsTheHeaderAndInformationBeside) {
    const fs::path dir = testsupport::FreshDir("comtrade_texts");
    testsupport::WriteFile(dir / "rec.cfg", Text(Base1999(), {{8, "1000,2"}}));
    testsupport::WriteFile(dir / "rec.dat", kRows);
    // An uppercase header file beside a lowercase configuration is still found. Its bytes end in
    // CR LF and two 0x1A bytes.
    testsupport::WriteFile(dir / "REC.HDR", "Fault on line 1\r\nPhase A to ground\r\n\x1A\x1A");
    testsupport::WriteFile(dir / "rec.inf", "[Public Record]\nkey=\xE9t\xE9\n");
    Record r;
    std::string error;
    ASSERT_TRUE(comtrade::ReadRecord((dir / "rec.cfg").string(), r, error)) << error;
    // The trailing line end and 0x1A bytes are cut, while the CR LF inside the text is kept.
    EXPECT_EQ(r.header, "Fault on line 1\r\nPhase A to ground");
    // Only the final LF is cut. Bytes above 0x7F are kept unchanged, with no conversion of their
    // encoding.
    EXPECT_EQ(r.information, "[Public Record]\nkey=\xE9t\xE9");  // bytes as they are
}

TEST(ComtradeFiles, ReadsBinaryDataBesideItsConfiguration) {
    const fs::path dir = testsupport::FreshDir("comtrade_binary");
    testsupport::WriteFile(dir / "b.cfg", Text(Base1999(), {{8, "1000,2"}, {11, "BINARY"}}));
    std::string rows;
    // Row r holds sample r+1, stamp r*1000, analog values 100+r and -200, and a digital word equal
    // to r.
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
    // Row 1's first analog value is 100 + 1 = 101, and row 0's second is -200.
    EXPECT_EQ(ValueAt(r.data, 0, 1), 101);
    EXPECT_EQ(ValueAt(r.data, 1, 0), -200);
    // Row 1's digital word is 1, so its first bit is set.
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
        // An empty data file is no failure in either format. The read succeeds with no rows.
        ASSERT_TRUE(comtrade::ReadRecord((dir / "e.cfg").string(), r, error)) << error;
        EXPECT_EQ(r.data.Rows(), 0);
        // The shortfall against the two declared rows is reported only as a note.
        EXPECT_TRUE(HasNote(r.notes, "the data file holds 0 rows, the configuration declares 2"))
            << Joined(r.notes);
    }
}

// Whether two data hold the same rows, bit for bit (a value's sign of zero as well).
void ExpectSameData(const comtrade::Data& a, const comtrade::Data& b) {
    // These are fatal, so the loops below never index rows or channels that one side lacks.
    ASSERT_EQ(a.Rows(), b.Rows());
    ASSERT_EQ(a.AnalogCount(), b.AnalogCount());
    ASSERT_EQ(a.DigitalCount(), b.DigitalCount());
    EXPECT_EQ(a.Counts16(), b.Counts16());
    for (int64_t j = 0; j < a.Rows(); ++j) {
        SCOPED_TRACE("row " + std::to_string(j));
        EXPECT_EQ(a.SampleNumber(j), b.SampleNumber(j));
        EXPECT_EQ(a.StampOf(j), b.StampOf(j));
        for (int k = 0; k < a.AnalogCount(); ++k) {
            double va, vb;
            uint8_t ma, mb;
            // Analog fills both the value and a byte beside it. The two bytes must match as well
            // as the values.
            a.Analog(k, j, 1, &va, &ma);
            b.Analog(k, j, 1, &vb, &mb);
            EXPECT_EQ(ma, mb) << "analog " << k;
            // memcmp compares the doubles' bits. It tells -0 from 0, which EXPECT_EQ treats as
            // equal, and it lets NaNs with equal bits match, which EXPECT_EQ would fail.
            EXPECT_EQ(std::memcmp(&va, &vb, sizeof va), 0) << "analog " << k << ": " << va
                                                          << " and " << vb;
        }
        for (int k = 0; k < a.DigitalCount(); ++k) EXPECT_EQ(BitAt(a, k, j), BitAt(b, k, j));
    }
}

// One piece-size case: the data bytes, a piece size that lands on the case's quirk, whether the
// read succeeds, and a check run at that size.
struct PieceCase {
    const char* name;
    std::string dat;  // rows of n, stamp, two analog values, one digital
    // Even when this size also turns up in the sweep below, the check runs at it.
    size_t piece;     // the piece size that puts the named spot at a piece's end
    bool ok;
    std::function<void(const Record&, const std::string&)> check;  // with the message
};

// An ASCII data file is read in pieces through one buffer, and what it gives does not depend
// on where the pieces end: each file is read with pieces of every size from 1 byte up to past
// its length and gives, bit for bit, the rows, notes and message of the same bytes read whole.
// Each case also names a piece size that puts its quirk at a piece's end, checked on its own.
TEST(ComtradeFiles, ReadsAsciiDataInPiecesAsItReadsItWhole) {
    // The checks every well-formed case expects for the rows of kRows, with no notes.
    auto twoRows = [](const Record& r, const std::string&) {
        ASSERT_EQ(r.data.Rows(), 2);
        EXPECT_EQ(ValueAt(r.data, 0, 0), 10);
        EXPECT_EQ(ValueAt(r.data, 1, 1), 21);
        EXPECT_EQ(r.data.StampOf(1), 1000);
        EXPECT_EQ(BitAt(r.data, 0, 0), 1);
        EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
    };
    // Each case puts one quirk at a piece boundary: a split number, a split CR LF, 0x1A tails,
    // CR-only line ends, blank lines, missing values and short rows.
    const PieceCase cases[] = {
        {"a row and a number split at a piece's end", "1,0,12345,20,1\n2,1000,-11,21,0\n", 6,
         true,
         [](const Record& r, const std::string&) {
             ASSERT_EQ(r.data.Rows(), 2);
             // Row 0's first value, 12345, is split by the 6-byte piece ("1,0,12" then "345,...")
             // and must be read whole.
             EXPECT_EQ(ValueAt(r.data, 0, 0), 12345);
             EXPECT_EQ(ValueAt(r.data, 0, 1), -11);
         }},
        {"a CR LF split at a piece's end", "1,0,10,20,1\r\n2,1000,-11,21,0\r\n", 12, true, twoRows},
        {"the 0x1A tail in the last piece", "1,0,10,20,1\r\n2,1000,-11,21,0\r\n\x1A\x1A\x1A", 16,
         true, twoRows},
        {"0x1A right after the last value, in the last piece", "1,0,10,20,1\n2,1000,-11,21,0\x1A",
         27, true, twoRows},
        {"a short last row before the 0x1A tail",
         "1,0,10,20,1\n2,1000,-11,21,0\n3,2000\r\n\x1A\x1A", 34, true,
         [](const Record& r, const std::string&) {
             EXPECT_EQ(r.data.Rows(), 2);
             // A short last row before the 0x1A tail is dropped with a note, not refused.
             EXPECT_TRUE(HasNote(r.notes, "last data row (line 3)")) << Joined(r.notes);
         }},
        {"a blank and 0x1A tail longer than a piece",
         "1,0,10,20,1\r\n2,1000,-11,21,0\r\n" + std::string(300, ' ') + "\r\n" +
             std::string(700, '\x1A'),
         64, true, twoRows},
        {"a 0x1A mark with bytes after it at a piece's start",
         std::string("1,0,10,20,1\n2,1000,-11,21,0\n\x1A\x1A\x00\x13xyz\n", 37), 28, true,
         twoRows},
        {"CR alone, no LF in the first piece", "1,0,10,20,1\r2,1000,-11,21,0\r", 5, true, twoRows},
        {"an LF only after the first piece makes LF the line end",
         "1,0,10,20,1\r2,1000,-11,21,0\n3,2000,1,2,0\n", 8, false,
         [](const Record&, const std::string& error) {
             // After CR-only lines, an LF found only in a later piece makes LF the line end. The
             // first line then runs into the second and fails at its digital channel.
             ExpectParts(error, {"data line 1:", "digital channel 1"});
         }},
        {"a row longer than the piece", "1,0," + std::string(200, ' ') + "10,20,1\n2,1000,-11,21,0\n",
         16, true, twoRows},
        {"blank lines across pieces", "\n\n1,0,10,20,1\n\n  \n\n2,1000,-11,21,0\n\n\n", 3, true,
         twoRows},
        {"missing values and reals from a later piece on",
         "1,0,,99999,1\n2,1000,-0,7,0\n3,2000,0.5,-32768,1\n4,3000,-0,9,0\n", 30, true,
         [](const Record& r, const std::string&) {
             ASSERT_EQ(r.data.Rows(), 4);
             // An empty field and the value 99999 both read as missing, which is NaN.
             EXPECT_TRUE(std::isnan(ValueAt(r.data, 0, 0)));
             EXPECT_TRUE(std::isnan(ValueAt(r.data, 1, 0)));
             EXPECT_EQ(ValueAt(r.data, 0, 1), 0);
             // Row 3's "-0" keeps its sign because row 2 brought the real 0.5, while row 1's "-0"
             // only has to equal 0.
             EXPECT_TRUE(std::signbit(ValueAt(r.data, 0, 3)));  // once the rows hold reals
             EXPECT_EQ(ValueAt(r.data, 0, 2), 0.5);
             EXPECT_EQ(ValueAt(r.data, 1, 2), -32768);
             EXPECT_EQ(ValueAt(r.data, 1, 3), 9);
             // A real value in the rows means they no longer count as 16-bit counts.
             EXPECT_FALSE(r.data.Counts16());
         }},
        {"a short last row, blank lines after it in later pieces",
         "1,0,10,20,1\n2,1000,-11,21,0\n3,2000,4\n\n \n\n", 36, true,
         [](const Record& r, const std::string&) {
             EXPECT_EQ(r.data.Rows(), 2);
             // A short last row followed only by blank lines is still a last row: dropped with a
             // note.
             EXPECT_TRUE(HasNote(r.notes, "last data row (line 3) holds 3 of its 5 values"))
                 << Joined(r.notes);
         }},
        {"a short row with a row after it in a later piece",
         "1,0,10,20,1\n2,1000,-11\n\n \n3,2000,-11,21,0\n", 26, false,
         [](const Record&, const std::string& error) {
             // The same kind of short row with a real row after it is an error instead, and the
             // message quotes the line.
             ExpectParts(error, {"d.dat: data line 2:", "holds 3 values", "\"2,1000,-11\""});
         }},
        {"a value that is no number in a later piece", "1,0,10,20,1\n2,1000,-11,2x1,0\n", 20,
         false,
         [](const Record&, const std::string& error) {
             ExpectParts(error, {"d.dat: data line 2:", "analog channel 2", "\"2x1\""});
         }},
        {"numbers of more digits than a plain integer holds",
         "000000000000000000001,0,1234567890123456789012,20,1\n2,1000,-11,21,0\n", 40, true,
         [](const Record& r, const std::string&) {
             ASSERT_EQ(r.data.Rows(), 2);
             EXPECT_EQ(r.data.SampleNumber(0), 1);
             // 21 leading zeros still give sample number 1. A 22-digit value, beyond any 64-bit
             // integer, is read as a double.
             EXPECT_EQ(ValueAt(r.data, 0, 0), 1234567890123456789012.0);
             EXPECT_FALSE(r.data.Counts16());
         }},
        {"digital values other than 0 and 1", "1,0,10,20,2\n2,1000,-11,21,-1\n3,2000,1,2,0.5\n", 12,
         true,
         [](const Record& r, const std::string&) {
             ASSERT_EQ(r.data.Rows(), 3);
             // The digital values 2, -1 and 0.5 all read as 1.
             for (int j = 0; j < 3; ++j) EXPECT_EQ(BitAt(r.data, 0, j), 1);
             const Notes expected{"the data file holds 3 rows, the configuration declares 2",
                                  "3 digital values neither 0 nor 1 (the first on data line 1, "
                                  "digital channel 1: \"2\") read as 1"};
             // The notes must be exactly these two, in this order: the extra row, then one summary
             // for the three odd digital values.
             EXPECT_EQ(r.notes, expected);
         }},
        {"more values than declared, and more rows", "1,0,10,20,1,7\n2,1000,-11,21,0\n3,0,1,2,0\n",
         14, true,
         [](const Record& r, const std::string&) {
             EXPECT_EQ(r.data.Rows(), 3);
             // A row with a sixth value and a row past the declared two are both kept with notes.
             EXPECT_TRUE(HasNote(r.notes, "data line 1 holds 6 values")) << Joined(r.notes);
             EXPECT_TRUE(HasNote(r.notes, "holds 3 rows, the configuration declares 2"))
                 << Joined(r.notes);
         }},
    };
    const std::string cfg = Text(Base1999(), {{8, "1000,2"}});
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testsupport::FreshDir("comtrade_pieces");
        testsupport::WriteFile(dir / "d.cfg", cfg);
        testsupport::WriteFile(dir / "d.dat", c.dat);
        Record whole;
        std::string wholeError;
        // The reference result: the configuration and data parsed whole from memory, with no file
        // and no pieces.
        const bool wholeOk =
            comtrade::ParseConfig(Bytes(cfg), cfg.size(), whole.cfg, wholeError, whole.notes) &&
            comtrade::ParseData(whole.cfg, Bytes(c.dat), c.dat.size(), whole.data, wholeError,
                                whole.notes);
        ASSERT_EQ(wholeOk, c.ok) << wholeError;
        std::vector<size_t> pieces{c.piece, comtrade::kAsciiChunkBytes};
        // Sizes from 1 to 79 step by 1, then by 37, up to two bytes past the file. For a 28-byte
        // file that is 1 to 30, and for a 1035-byte file the sizes after 79 are 80, 117, 154 and
        // so on.
        for (size_t n = 1; n <= c.dat.size() + 2; n = n < 80 ? n + 1 : n + 37) pieces.push_back(n);
        for (size_t n : pieces) {
            SCOPED_TRACE("pieces of " + std::to_string(n) + " bytes");
            Record r;
            std::string error;
            // The fourth argument sets the piece size to n.
            ASSERT_EQ(comtrade::ReadRecord((dir / "d.cfg").string(), r, error, n), c.ok) << error;
            if (n == c.piece) c.check(r, error);
            if (!c.ok) {
                // ReadRecord puts the data file's name before the in-memory parser's message.
                EXPECT_EQ(error, "d.dat: " + wholeError);
                continue;
            }
            EXPECT_EQ(r.notes, whole.notes);
            // Rows and notes must match the whole read bit for bit at every size.
            ExpectSameData(r.data, whole.data);
        }
    }
}

// A single-file record: its configuration, information and header sections, then the data.
std::string Cff(const std::string& cfgSep, const std::string& cfg, const std::string& datSep,
                const std::string& dat) {
    // The sections come in this order: configuration, information, header, then data, each
    // separator followed by CR LF. The information text is "[x]" and the header "header text".
    return cfgSep + "\r\n" + cfg + "--- file type: INF ---\r\n[x]\r\n--- file type: HDR ---\r\n"
           "header text\r\n" + datSep + "\r\n" + dat;
}

std::string BinaryRows(int n) {
    std::string rows;
    for (int r = 0; r < n; ++r) {
        PutU32(rows, static_cast<uint32_t>(r + 1));
        PutU32(rows, static_cast<uint32_t>(r * 1000));
        // Row r's first analog value is 10 - 21r: 10 for row 0 and -11 for row 1, matching kRows.
        PutI16(rows, static_cast<int16_t>(10 - 21 * r));
        // Binary bytes equal to CR and LF must not end the data section early.
        PutI16(rows, 0x0A0D);  // bytes that look like a line end
        // The digital word is 1 for row 0 and 0 for row 1.
        PutU16(rows, static_cast<uint16_t>(1 - r));
    }
    return rows;
}

struct CffCase {
    const char* name;
    std::string bytes;
    bool ok;
    // On success these are looked for among the notes, and an empty list means no notes at all.
    std::vector<std::string> parts;  // of the message, or of the notes
};

TEST(ComtradeFiles, ReadsTheSingleFileRecordForgivingItsSeparators) {
    const std::string ascii = Text(Base1999(), {{8, "1000,2"}});
    const std::string binary = Text(Base1999(), {{8, "1000,2"}, {11, "BINARY"}});
    const std::string sep = "--- file type: CFG ---";
    const std::string rows = BinaryRows(2);
    // Two 14-byte rows make 28, the byte count the binary separators give.
    const std::string count = std::to_string(rows.size());
    // Separators are accepted with any letter case, blanks, dash counts and with or without
    // colons. A bad or missing byte count is noted and the data run to the file's end, but a count
    // larger than what follows fails. Error line numbers count from the start of the whole file.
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
        {"separators as other tools write them, dashes and blanks of any number",
         Cff("--- file type  CFG ---", binary, "-- file type  DAT BINARY  " + count + " ---", rows),
         true, {}},
        {"separators with one dash each side and none after",
         Cff("- File Type: CFG -", binary, "-file type: dat binary: " + count, rows), true, {}},
        {"a data separator that names no format",
         Cff("--- file type  CFG ---", ascii, "-- file type  DAT ---", kRows), true,
         {"does not name the configuration's file type; read as ASCII"}},
        {"a byte count in place of the format",
         Cff(sep, binary, "--- file type: DAT: " + count + " ---", rows + "--- file type: XYZ ---\r\n"),
         true, {"does not name the configuration's file type; read as BINARY",
                "\"--- file type: XYZ ---\" is not one a record has"}},
        {"a negative byte count", Cff(sep, binary, "--- file type: DAT BINARY: -5 ---", rows), true,
         {"gives \"-5\" as its byte count, which is no count: the data are taken to run to the end "
          "of the file"}},
        {"a byte count that is no number", Cff(sep, binary, "--- file type: DAT BINARY: abc ---", rows),
         true, {"gives \"abc\" as its byte count"}},
        {"a byte count past 64 bits",
         Cff(sep, binary, "--- file type: DAT BINARY: 18446744073709551617 ---", rows), true,
         {"gives \"18446744073709551617\" as its byte count"}},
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
        // ParseCff reads the single-file record's bytes from memory with no path.
        const bool ok = comtrade::ParseCff(Bytes(c.bytes), c.bytes.size(), r, error);
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            ExpectParts(error, c.parts);
            EXPECT_EQ(r.baseName, "kept");
            continue;
        }
        // Each listed part must appear in some note.
        for (const std::string& part : c.parts) EXPECT_TRUE(HasNote(r.notes, part)) << Joined(r.notes);
        if (c.parts.empty()) {
            EXPECT_TRUE(r.notes.empty()) << Joined(r.notes);
        }
        EXPECT_EQ(r.cfg.station, "Station");
        // Only the first 20 bytes of cfgBytes are compared with the configuration text.
        EXPECT_EQ(r.cfgBytes.substr(0, 20), ascii.substr(0, 20));
        // Both texts lose their trailing CR LF, as in the files written beside a configuration.
        EXPECT_EQ(r.information, "[x]");
        EXPECT_EQ(r.header, "header text");
        ASSERT_EQ(r.data.Rows(), 2);
        EXPECT_EQ(ValueAt(r.data, 0, 1), -11);
        EXPECT_EQ(BitAt(r.data, 0, 0), 1);
        // Row 0's bit is 1 and row 1's is 0, from BinaryRows' 1 - r.
        EXPECT_EQ(BitAt(r.data, 0, 1), 0);
    }
}

TEST(ComtradeFiles, ReadsASingleFileRecordFromItsPath) {
    const fs::path dir = testsupport::FreshDir("comtrade_cff");
    const std::string rows = BinaryRows(2);
    // An uppercase .CFF extension is still read as a single-file record.
    testsupport::WriteFile(dir / "one.CFF",
                           Cff("--- file type: CFG ---", Text(Base1999(), {{8, "1000,2"}, {11, "BINARY"}}),
                               "--- file type: DAT BINARY: " + std::to_string(rows.size()) + " ---", rows));
    Record r;
    std::string error;
    ASSERT_TRUE(comtrade::ReadRecord((dir / "one.CFF").string(), r, error)) << error;
    // The base name is the file's stem, "one", as for a .cfg.
    EXPECT_EQ(r.baseName, "one");
    EXPECT_EQ(r.data.Rows(), 2);
    EXPECT_EQ(r.header, "header text");
}

TEST(ComtradeFiles, TellsACOMTRADEPathByItsExtension) {
    // Only a last path component ending in .cfg or .cff, in any letter case, counts. "cfg" has no
    // extension, "a.cfg.bak" ends otherwise, and in "dir.cfg/a" the extension belongs to a folder.
    const std::pair<const char*, bool> cases[] = {
        {"a.cfg", true},  {"a.CFG", true},      {"/x/y/a.Cff", true}, {"a.cff", true},
        {"a.dat", false}, {"a.osc", false},     {"cfg", false},       {"a.cfg.bak", false},
        {"", false},      {"dir.cfg/a", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(comtrade::IsComtradePath(path), expected) << path;
}

}  // namespace
