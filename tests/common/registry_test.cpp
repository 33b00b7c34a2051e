#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "common/RegAccess.h"
#include "common/TraceLog.h"
#include "common/Units.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "TestEnv.h"

namespace {
// The platform calls take full key paths that begin with the hive, while CRegAccess and the
// helpers take paths relative to the current user.
const std::string kHkcu = "HKEY_CURRENT_USER\\";
// GetDataFolderPath keeps both DataPath and ExePath under this one key.
const std::string kMerrow = "Software\\VB and VBA Program Settings\\Merrow\\Path";
}  // namespace

using RegAccessTest = ScratchEnv;

// "c:\\x\\" is five characters, so sizeof text is 6 with its NUL. SetValue returns that full
// count, and QueryValue returns the same count back.
TEST_F(RegAccessTest, StringValuesRoundTripTerminated) {
    CRegAccess reg;
    const char text[] = "c:\\x\\";
    EXPECT_EQ(reg.SetValue("Software\\T", "v", reinterpret_cast<const uint8_t*>(text), sizeof text),
              sizeof text);
    std::string stored;
    ASSERT_TRUE(platform::RegQueryString(kHkcu + "Software\\T", "v", stored));
    EXPECT_EQ(stored, "c:\\x\\");

    uint8_t buf[16];
    // Filling with 'Z' means the string comparison below passes only if QueryValue wrote the
    // terminator itself.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(reg.QueryValue("Software\\T", "v", buf, sizeof buf), sizeof text);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf), "c:\\x\\");
    // A buffer that cannot hold the value and its NUL gets nothing.
    EXPECT_EQ(reg.QueryValue("Software\\T", "v", buf, 5), kRegFailed);
    EXPECT_EQ(reg.QueryValue("Software\\T", "missing", buf, sizeof buf), kRegFailed);
    // Reading creates the key, as opening it with full access does.
    EXPECT_EQ(reg.QueryValue("Software\\New", "v", buf, sizeof buf), kRegFailed);
    // The failed read above still leaves this key behind.
    EXPECT_TRUE(platform::RegKeyExists(kHkcu + "Software\\New"));
}

TEST_F(RegAccessTest, BinaryValueWithoutNulReadsAsTerminatedText) {
    ASSERT_TRUE(platform::RegSetBinary(kHkcu + "Software\\T", "b", {'1', '2', '3', '4'}));
    CRegAccess reg;
    std::string text;
    // The limit counts a terminator. With a limit of 4, the four stored bytes come back as "123".
    // With 5 they come back whole, and with 3 the read is refused.
    ASSERT_TRUE(reg.QueryText("Software\\T", "b", 4, text));
    EXPECT_EQ(text, "123");
    ASSERT_TRUE(reg.QueryText("Software\\T", "b", 5, text));
    EXPECT_EQ(text, "1234");
    EXPECT_FALSE(reg.QueryText("Software\\T", "b", 3, text));

    // After switching the value type to DWORD, the bytes 1,0,0,0 read back as the number 1. A
    // two-byte buffer is refused.
    reg.SetRootKey(RegRoot::CurrentUser, platform::RegType::Dword);
    const uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(reg.SetValue("Software\\T", "d", one, 4), 4u);
    uint32_t d = 0;
    ASSERT_TRUE(platform::RegQueryDword(kHkcu + "Software\\T", "d", d));
    EXPECT_EQ(d, 1u);
    EXPECT_EQ(reg.SetValue("Software\\T", "d", one, 2), kRegFailed);
}

TEST_F(RegAccessTest, ReadRegistryDouble) {
    ASSERT_TRUE(platform::RegSetString(kHkcu + "Software\\T", "good", " 2.5e3"));
    ASSERT_TRUE(platform::RegSetString(kHkcu + "Software\\T", "bad", "abc"));
    double v = 0;
    // The leading space is accepted and " 2.5e3" parses to 2500. The return value is 1 only when
    // the text parses.
    EXPECT_EQ(ReadRegistryDouble(&v, "Software\\T", "good", 7.0), 1);
    EXPECT_EQ(v, 2500.0);
    // On failure the default replaces whatever v held before, so v becomes 7.0 here.
    EXPECT_EQ(ReadRegistryDouble(&v, "Software\\T", "bad", 7.0), 0);
    EXPECT_EQ(v, 7.0);
    v = 0;
    EXPECT_EQ(ReadRegistryDouble(&v, "Software\\T", "missing", -1.5), 0);
    EXPECT_EQ(v, -1.5);
}

// Names sit under UnitName as Unit0, Unit1 and so on. Each name's code is stored as hex text under
// UnitCode: "91" matches 0x91 and "A0" matches 0xA0.
TEST_F(RegAccessTest, UnitNameByCode) {
    const std::string names =
        kHkcu + "Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitName";
    const std::string codes =
        kHkcu + "Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitCode";
    // With neither key present, the lookup gives an empty name.
    EXPECT_EQ(GetUnitNameByCode(0x91), "");
    platform::RegSetString(names, "Unit0", "kW");
    platform::RegSetString(names, "Unit1", "NoCode");
    platform::RegSetString(names, "Unit2", "Hz");
    platform::RegSetString(names, "Unit4", "Unreached");
    platform::RegSetString(codes, "kW", "91");
    platform::RegSetString(codes, "Hz", "A0");
    platform::RegSetString(codes, "Unreached", "55");
    EXPECT_EQ(GetUnitNameByCode(0x91), "kW");
    EXPECT_EQ(GetUnitNameByCode(0xA0), "Hz");
    // Unit3 is absent, so Unit4 and its code 55 are never reached.
    EXPECT_EQ(GetUnitNameByCode(0x55), "");  // the list ends at the first missing name
    EXPECT_EQ(GetUnitNameByCode(0), "");
    // The whole list the same way: in order, without the name that has no code, up to the gap.
    const std::vector<RecorderUnit> list = RecorderUnitList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].code, 0x91);
    EXPECT_EQ(list[0].name, "kW");
    EXPECT_EQ(list[1].code, 0xA0);
    EXPECT_EQ(list[1].name, "Hz");
}

using DataFolderTest = ScratchEnv;

// A missing DataPath is written as c:\OscData\. The returned path maps that folder onto drive and
// uses forward slashes.
TEST_F(DataFolderTest, MissingValueIsCreatedWithTheDefault) {
    EXPECT_EQ(GetDataFolderPath(6, "rec.osc"), drive + "/OscData/rec.osc");
    std::string stored;
    ASSERT_TRUE(platform::RegQueryString(kHkcu + kMerrow, "DataPath", stored));
    EXPECT_EQ(stored, "c:\\OscData\\");
    // The same key holds the program folder of kind 7 beside it.
    EXPECT_EQ(GetDataFolderPath(7, "x.exe"), drive + "/Quenara/x");
    ASSERT_TRUE(platform::RegQueryString(kHkcu + kMerrow, "ExePath", stored));
    EXPECT_EQ(stored, "c:\\Quenara\\");
    ASSERT_TRUE(platform::RegQueryString(kHkcu + kMerrow, "DataPath", stored));
    EXPECT_EQ(stored, "c:\\OscData\\");

    EXPECT_EQ(GetDataFolderPath(2, ""), drive + "/data/ry/");
    EXPECT_EQ(GetDataFolderText(5), "c:\\com\\");
}

TEST_F(DataFolderTest, StoredFolderWinsAndLongNamesFit) {
    platform::RegSetString(kHkcu + kMerrow, "DataPath", "d:\\records\\");
    const std::string longName(400, 'n');
    // A 400-character file name comes back whole after the stored folder.
    EXPECT_EQ(GetDataFolderPath(6, longName), drive + "/records/" + longName);
    platform::RegSetString(kHkcu + kMerrow, "DataPath", "/srv/osc/");
    // A stored folder that is already a POSIX path is used as it stands, with no mapping onto
    // drive.
    EXPECT_EQ(GetDataFolderPath(6, "a.osc"), "/srv/osc/a.osc");
}

TEST_F(DataFolderTest, UnusableValueIsNotOverwritten) {
    const std::string tooLong(300, 'x');
    platform::RegSetString(kHkcu + kMerrow, "DataPath", tooLong);
    // A 300-character stored value is not used. The default text comes back instead, and the
    // stored value is left as it was.
    EXPECT_EQ(GetDataFolderText(6), "c:\\OscData\\");
    std::string stored;
    ASSERT_TRUE(platform::RegQueryString(kHkcu + kMerrow, "DataPath", stored));
    EXPECT_EQ(stored, tooLong);
}

TEST_F(DataFolderTest, KindOutsideTheTableGivesTheDataFolderDefault) {
    EXPECT_EQ(GetDataFolderPath(8, "a.osc"), drive + "/OscData/a.osc");
    EXPECT_EQ(GetDataFolderPath(-1, "a.osc"), drive + "/OscData/a.osc");
    // Kinds outside the table fall back to the data folder's default without creating the key.
    EXPECT_FALSE(platform::RegKeyExists(kHkcu + kMerrow));
}

TEST(ProgramPath, FolderEndsWithSlash) {
    const std::string full = GetExeFullPath();
    const std::string dir = GetExeDir();
    ASSERT_FALSE(full.empty());
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(full.rfind(dir, 0), 0u);
    // The folder is a prefix of the full path, and the rest is the test binary's file name.
    EXPECT_EQ(full.substr(dir.size()), "common_tests");
}

using TraceLogTest = ScratchEnv;

// Each WriteLine appends the text plus CRLF, with the whole write capped at 1023 bytes. 1021
// characters plus CRLF fit exactly. 1022 characters keep only the CR. 5000 characters are cut to
// 1023 with no ending.
TEST_F(TraceLogTest, AppendsLinesWithCrLfCutAt1023) {
    CTraceLog log;
    EXPECT_EQ(log.Name(), "c:\\trace.log");
    const std::string file = drive + "/trace.log";
    log.WriteLine("first");
    log.WriteLine("");
    log.WriteLine("third line");
    EXPECT_EQ(ReadFile(file), "first\r\n\r\nthird line\r\n");

    // WriteLine appends, so the file is removed before each length case.
    std::filesystem::remove(file);
    const std::string fits(1021, 'a');
    log.WriteLine(fits);
    EXPECT_EQ(ReadFile(file), fits + "\r\n");
    std::filesystem::remove(file);
    log.WriteLine(std::string(1022, 'b'));
    EXPECT_EQ(ReadFile(file), std::string(1022, 'b') + "\r");
    std::filesystem::remove(file);
    log.WriteLine(std::string(5000, 'c'));
    EXPECT_EQ(ReadFile(file), std::string(1023, 'c'));
}

TEST_F(TraceLogTest, UnopenableFileIsIgnored) {
    CTraceLog log;
    // A path whose folder does not exist makes the write a silent no-op. The folder is not
    // created.
    log.SetName("c:\\no such folder\\trace.log");
    log.WriteLine("lost");
    EXPECT_FALSE(std::filesystem::exists(drive + "/no such folder"));
    // SetName can move the log to a new file after a failed write.
    log.SetName((dir / "own.log").string());
    log.WriteLine("kept");
    EXPECT_EQ(ReadFile((dir / "own.log").string()), "kept\r\n");
}
