#include "platform/Encoding.h"
#include "platform/Registry.h"

#include "TestTmp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

using namespace platform;

namespace {

const std::string kFlagKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra";

// Each test gets its own registry file through ONDRA_REGISTRY.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        dir_ = TestTmpDir("registry");
        file_ = dir_ + "reg" + std::to_string(++n) + ".reg";
        unlink(file_.c_str());
        setenv("ONDRA_REGISTRY", file_.c_str(), 1);
    }
    void TearDown() override { unsetenv("ONDRA_REGISTRY"); }
    std::string dir_, file_;
};

}  // namespace

TEST_F(RegistryTest, ValuesRoundTripThroughTheFileInExportSyntax) {
    EXPECT_EQ(RegistryFilePath(), file_);
    ASSERT_TRUE(RegSetString(kFlagKey, "Flag_Language", "1"));
    ASSERT_TRUE(RegSetDword(kFlagKey, "HCopy", 30));
    ASSERT_TRUE(RegSetBinary(kFlagKey, "Block", {0x01, 0x02, 0xFF}));
    ASSERT_TRUE(RegSetString(kFlagKey, "@", "default"));
    ASSERT_TRUE(RegSetString(kFlagKey, "Quote", "a\"b\\c"));

    std::string text = ReadFileBytes(file_);
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << text;
    EXPECT_NE(text.find("[" + kFlagKey + "]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Flag_Language\"=\"1\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"HCopy\"=dword:0000001e\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Block\"=hex:01,02,ff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Quote\"=\"a\\\"b\\\\c\"\n"), std::string::npos) << text;

    // Read back through a fresh parse: another file and back forces a re-read.
    setenv("ONDRA_REGISTRY", (dir_ + "other.reg").c_str(), 1);
    EXPECT_FALSE(RegKeyExists(kFlagKey));
    setenv("ONDRA_REGISTRY", file_.c_str(), 1);

    std::string s;
    uint32_t d = 0;
    RegType t;
    std::vector<uint8_t> data;
    EXPECT_TRUE(RegQueryString(kFlagKey, "Flag_Language", s));
    EXPECT_EQ(s, "1");
    EXPECT_TRUE(RegQueryDword(kFlagKey, "HCopy", d));
    EXPECT_EQ(d, 30u);
    ASSERT_TRUE(RegQueryValue(kFlagKey, "Block", t, data));
    EXPECT_EQ(t, RegType::Binary);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x01, 0x02, 0xFF}));
    ASSERT_TRUE(RegQueryValue(kFlagKey, "Flag_Language", t, data));
    EXPECT_EQ(t, RegType::String);
    EXPECT_EQ(data, (std::vector<uint8_t>{'1', 0})) << "string data carries its NUL";
    ASSERT_TRUE(RegQueryValue(kFlagKey, "HCopy", t, data));
    EXPECT_EQ(t, RegType::Dword);
    EXPECT_EQ(data, (std::vector<uint8_t>{30, 0, 0, 0}));
    EXPECT_TRUE(RegQueryString(kFlagKey, "", s));
    EXPECT_EQ(s, "default");
    EXPECT_TRUE(RegQueryString(kFlagKey, "Quote", s));
    EXPECT_EQ(s, "a\"b\\c");

    // Types are kept: a number is not a string, a string is not a number.
    EXPECT_FALSE(RegQueryString(kFlagKey, "HCopy", s));
    EXPECT_FALSE(RegQueryDword(kFlagKey, "Flag_Language", d));
    EXPECT_FALSE(RegQueryString(kFlagKey, "Missing", s));

    // Replacing a value changes its type; deleting removes it and only it.
    ASSERT_TRUE(RegSetString(kFlagKey, "HCopy", "thirty"));
    EXPECT_TRUE(RegQueryString(kFlagKey, "HCopy", s));
    EXPECT_EQ(s, "thirty");
    EXPECT_TRUE(RegDeleteValue(kFlagKey, "HCopy"));
    EXPECT_FALSE(RegDeleteValue(kFlagKey, "HCopy"));
    EXPECT_FALSE(RegQueryString(kFlagKey, "HCopy", s));
    EXPECT_TRUE(RegQueryString(kFlagKey, "Flag_Language", s));
}

TEST_F(RegistryTest, ReadsAHandWrittenUtf16ExportAndKeepsWhatItDoesNotUnderstand) {
    const std::string key =
        "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";
    std::string text =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; exported on the old machine\r\n"
        "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings]\r\n"
        "\"HenseiType\"=\"変電所A\"\r\n"
        "\"HCopy\"=dword:00000002\r\n"
        "\"Block\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "  16,17,18,19\r\n"
        "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
        "\"NoNul\"=hex(1):41,00,42,00\r\n"
        "\"Broken\"=dword:xyz\r\n"
        "\"a=b\"=hex:01,\\\r\n"
        "  02\r\n"
        "@=\"top\"\r\n"
        "\"Emoji\"=\"sun \xE2\x98\x80\xEF\xB8\x8F\"\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
        "Paths\\Kestrel.exe]\r\n"
        "@=\"c:\\\\fl\\\\bin\\\\Kestrel.exe\"\r\n"
        "\"Path\"=\"c:\\\\fl\\\\bin\"\r\n";
    WriteFileBytes(file_, Utf16LeFile(text));

    std::string s;
    uint32_t d = 0;
    RegType t;
    std::vector<uint8_t> data;
    ASSERT_TRUE(RegQueryString(key, "HenseiType", s));
    EXPECT_EQ(s, Utf8ToCp932("変電所A")) << "strings come back as CP932 bytes";
    EXPECT_EQ(s.size(), 7u);
    EXPECT_TRUE(RegQueryDword(key, "HCopy", d));
    EXPECT_EQ(d, 2u);
    ASSERT_TRUE(RegQueryValue(key, "Block", t, data));
    ASSERT_EQ(data.size(), 26u) << "the continued hex line is joined";
    EXPECT_EQ(data[25], 0x19);
    ASSERT_TRUE(RegQueryValue(key, "Expand", t, data));
    EXPECT_EQ(t, RegType::Binary) << "hex(2) reads as binary";
    EXPECT_EQ(data.size(), 8u);
    EXPECT_TRUE(RegQueryString(key, "Expand", s));
    EXPECT_EQ(s, "%A%");
    // A string stored without its terminator comes back terminated.
    ASSERT_TRUE(RegQueryValue(key, "NoNul", t, data));
    EXPECT_EQ(t, RegType::String);
    EXPECT_EQ(data, (std::vector<uint8_t>{'A', 'B', 0}));
    EXPECT_FALSE(RegQueryDword(key, "Broken", d));
    ASSERT_TRUE(RegQueryValue(key, "a=b", t, data));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(RegQueryString(key, "@", s));
    EXPECT_EQ(s, "top");
    EXPECT_TRUE(RegQueryString(
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrel.exe", "", s));
    EXPECT_EQ(s, "c:\\fl\\bin\\Kestrel.exe");

    // A write rewrites the file as UTF-8 and keeps every value, the comment and the line it could
    // not read, and the hex(2) kind.
    ASSERT_TRUE(RegSetDword(key, "HCopy", 3));
    std::string out = ReadFileBytes(file_);
    EXPECT_EQ(out.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(out.find("\"HenseiType\"=\"変電所A\""), std::string::npos) << out;
    EXPECT_NE(out.find("; exported on the old machine"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Broken\"=dword:xyz"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Expand\"=hex(2):25,00,41,00,25,00,00,00"), std::string::npos) << out;
    EXPECT_NE(out.find("\"HCopy\"=dword:00000003"), std::string::npos) << out;
    // A text CP932 cannot hold is read as '?' but written back untouched while nobody changes it.
    EXPECT_NE(out.find("\"Emoji\"=\"sun \xE2\x98\x80\xEF\xB8\x8F\""), std::string::npos) << out;
    EXPECT_TRUE(RegQueryString(key, "Emoji", s));
    EXPECT_EQ(s.substr(0, 4), "sun ");
    EXPECT_TRUE(RegQueryValue(key, "Block", t, data));
    EXPECT_EQ(data.size(), 26u);

    // The same export in big-endian UTF-16 reads the same.
    WriteFileBytes(file_, Utf16File(text, true));
    ASSERT_TRUE(RegQueryString(key, "HenseiType", s));
    EXPECT_EQ(s, Utf8ToCp932("変電所A"));
    EXPECT_TRUE(RegQueryDword(key, "HCopy", d));
    EXPECT_EQ(d, 2u);
}

TEST_F(RegistryTest, KeysAndNamesMatchIgnoringCaseAndRootSpelling) {
    ASSERT_TRUE(
        RegSetString("HKCU\\Software\\VB and VBA Program Settings\\Flag\\Ondra", "Flag_Fl", "2"));
    std::string s;
    EXPECT_TRUE(RegQueryString(
        "hkey_current_user\\SOFTWARE\\vb and vba program settings\\FLAG\\ondra", "FLAG_FL", s));
    EXPECT_EQ(s, "2");
    EXPECT_TRUE(RegQueryString(kFlagKey + "\\", "flag_fl", s)) << "a trailing separator is ignored";
    // Writing under another spelling replaces the same value rather than adding one.
    ASSERT_TRUE(RegSetString(
        "HKEY_CURRENT_USER\\software\\VB AND VBA Program Settings\\flag\\ONDRA", "flag_FL", "1"));
    EXPECT_EQ(RegValueNames(kFlagKey).size(), 1u);
    EXPECT_TRUE(RegQueryString(kFlagKey, "Flag_Fl", s));
    EXPECT_EQ(s, "1");
    // Parents of a stored key exist; unrelated keys and prefixes that are not whole names don't.
    EXPECT_TRUE(RegKeyExists("HKCU\\Software\\VB and VBA Program Settings"));
    EXPECT_FALSE(RegKeyExists("HKCU\\Software\\VB and VBA Program Set"));
    EXPECT_FALSE(RegKeyExists("HKLM\\Software\\VB and VBA Program Settings"));
    EXPECT_FALSE(RegSetString("NOROOT\\Software", "x", "y")) << "a key needs a known root";
    // Double-byte names whose trail byte is an ASCII capital are not folded.
    std::string a = Utf8ToCp932("Ａ");  // 82 60
    std::string b = Utf8ToCp932("ａ");  // 82 81
    ASSERT_TRUE(RegSetString(kFlagKey, a, "wide A"));
    EXPECT_FALSE(RegQueryString(kFlagKey, b, s));
    EXPECT_TRUE(RegQueryString(kFlagKey, a, s));
    EXPECT_EQ(s, "wide A");
}

// Every root under its short and long name in any case, separators collapsed; anything else is
// no root.
TEST_F(RegistryTest, RootSpellings) {
    struct Case {
        const char* written;
        const char* read;  // nullptr: the key is refused
    } cases[] = {
        {"hkcu\\A", "HKEY_CURRENT_USER\\A"},
        {"Hkey_Current_User\\B", "HKCU\\B"},
        {"HkLm\\C", "HKEY_LOCAL_MACHINE\\C"},
        {"hkey_classes_ROOT\\D", "HKCR\\D"},
        {"HKU\\E", "HKEY_USERS\\E"},
        {"hkcc\\F", "HKEY_CURRENT_CONFIG\\F"},
        {"\\\\HKCU\\\\G\\\\", "HKCU\\G"},
        {"HKCU", "HKEY_CURRENT_USER"},
        {"HKC\\X", nullptr},
        {"hkcu2\\X", nullptr},
        {"HKEY_CURRENT_USERS\\X", nullptr},
        {"Software\\HKCU", nullptr},
        {"\\\\", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegSetString(c.written, "v", c.written), c.read != nullptr) << c.written;
        std::string s;
        if (c.read) EXPECT_TRUE(RegQueryString(c.read, "v", s) && s == c.written) << c.written;
    }
}

TEST_F(RegistryTest, CreateKeyAndSubkeysAndDeleteKey) {
    const std::string base = "HKCU\\Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5";
    EXPECT_FALSE(RegKeyExists(base + "\\UnitName"));
    EXPECT_TRUE(RegCreateKey(base + "\\UnitName"));
    EXPECT_TRUE(RegKeyExists(base + "\\UnitName"));
    EXPECT_TRUE(RegValueNames(base + "\\UnitName").empty());
    EXPECT_TRUE(RegSetString(base + "\\UnitCode", "kV", "80"));
    auto subs = RegSubKeyNames(base);
    EXPECT_EQ(subs, (std::vector<std::string>{"UnitName", "UnitCode"}));
    EXPECT_TRUE(RegDeleteKey(base));
    EXPECT_FALSE(RegKeyExists(base + "\\UnitCode"));
    EXPECT_FALSE(RegDeleteKey(base));
}

// Key names are CP932: a double-byte character whose second byte is 0x5C (the separator's
// byte, as in the very common characters 表 and ソ) is one character, at the end of a key, before
// a separator or inside a subkey's name.
TEST_F(RegistryTest, KeyNamesWithDoubleByteCharactersEndingInTheSeparatorByte) {
    const std::string hyou = Utf8ToCp932("表");  // 95 5C
    const std::string so = Utf8ToCp932("ソ");    // 83 5C
    ASSERT_EQ(hyou, "\x95\x5C");
    ASSERT_EQ(so, "\x83\x5C");
    const std::string base = "HKCU\\Software\\Test";
    ASSERT_TRUE(RegSetString(base + "\\" + hyou, "v", "at the end"));
    ASSERT_TRUE(RegSetString(base + "\\" + so + "\\Sub\\", "v", "below"));
    ASSERT_TRUE(RegCreateKey(base + "\\" + hyou + so + "\\\\More"));
    std::string s;
    EXPECT_TRUE(RegQueryString(base + "\\" + hyou, "v", s) && s == "at the end");
    EXPECT_TRUE(RegQueryString(base + "\\" + so + "\\Sub", "v", s) && s == "below");
    EXPECT_EQ(RegSubKeyNames(base), (std::vector<std::string>{hyou, so, hyou + so}));
    EXPECT_EQ(RegSubKeyNames(base + "\\" + so), std::vector<std::string>{"Sub"});
    EXPECT_EQ(RegSubKeyNames(base + "\\" + hyou + so), std::vector<std::string>{"More"});
    EXPECT_FALSE(RegKeyExists(base + "\\" + so + "Sub")) << "the separator after ソ is kept";
    const std::string text = ReadFileBytes(file_);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Test\\表]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Test\\ソ\\Sub]\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Test\\表ソ\\More]\n"), std::string::npos);
    EXPECT_TRUE(RegDeleteKey(base + "\\" + so));
    EXPECT_TRUE(RegKeyExists(base + "\\" + hyou));
    EXPECT_EQ(RegSubKeyNames(base), (std::vector<std::string>{hyou, hyou + so}));
}

TEST_F(RegistryTest, OverrideVariableSelectsTheFileAndChangesAreSeenWithoutRestart) {
    std::string second = dir_ + "second.reg";
    unlink(second.c_str());
    ASSERT_TRUE(RegSetString(kFlagKey, "Which", "first"));
    setenv("ONDRA_REGISTRY", second.c_str(), 1);
    EXPECT_EQ(RegistryFilePath(), second);
    std::string s;
    EXPECT_FALSE(RegQueryString(kFlagKey, "Which", s));
    ASSERT_TRUE(RegSetString(kFlagKey, "Which", "second"));
    setenv("ONDRA_REGISTRY", file_.c_str(), 1);
    EXPECT_TRUE(RegQueryString(kFlagKey, "Which", s));
    EXPECT_EQ(s, "first");

    // Another program replaces the file: the next read sees it.
    WriteFileBytes(file_ + ".new", "Windows Registry Editor Version 5.00\n\n[" + kFlagKey +
                                       "]\n\"Which\"=\"edited\"\n");
    ASSERT_EQ(rename((file_ + ".new").c_str(), file_.c_str()), 0);
    EXPECT_TRUE(RegQueryString(kFlagKey, "Which", s));
    EXPECT_EQ(s, "edited");

    // Without the variable the file lives in the configuration folder.
    unsetenv("ONDRA_REGISTRY");
    std::string oldXdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", (dir_ + "xdg").c_str(), 1);
    EXPECT_EQ(RegistryFilePath(), dir_ + "xdg/ondra/registry.reg");
    if (oldXdg.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
}

TEST_F(RegistryTest, BoundedReadsAndTextsWithLineBreaks) {
    std::string longValue(40, 'x');
    ASSERT_TRUE(RegSetString(kFlagKey, "Long", longValue));
    std::string s;
    ASSERT_TRUE(RegQueryStringBounded(kFlagKey, "Long", 32, s));
    EXPECT_EQ(s, std::string(31, 'x'));
    ASSERT_TRUE(RegQueryStringBounded(kFlagKey, "Long", 0, s));
    EXPECT_EQ(s, "");

    // A text with line breaks survives the file (it is stored as hex(1)).
    const std::string memo = "line 1\r\nline 2\n[not a key]\n\"x\"=\"y\"";
    ASSERT_TRUE(RegSetString(kFlagKey, "Memo", memo));
    setenv("ONDRA_REGISTRY", (dir_ + "none.reg").c_str(), 1);
    RegKeyExists(kFlagKey);
    setenv("ONDRA_REGISTRY", file_.c_str(), 1);
    ASSERT_TRUE(RegQueryString(kFlagKey, "Memo", s));
    EXPECT_EQ(s, memo);
    EXPECT_EQ(RegValueNames(kFlagKey).size(), 2u);
    EXPECT_FALSE(RegKeyExists("HKEY_CURRENT_USER\\not a key"));

    // An embedded NUL ends a string value.
    ASSERT_TRUE(RegSetString(kFlagKey, "Nul", std::string("ab\0cd", 5)));
    ASSERT_TRUE(RegQueryString(kFlagKey, "Nul", s));
    EXPECT_EQ(s, "ab");
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    const int perChild = 60;
    pid_t kids[2];
    for (int c = 0; c < 2; ++c) {
        kids[c] = fork();
        ASSERT_GE(kids[c], 0);
        if (kids[c] == 0) {
            bool ok = true;
            for (int i = 0; i < perChild; ++i)
                ok = RegSetDword(kFlagKey, "P" + std::to_string(c) + "_" + std::to_string(i),
                                 static_cast<uint32_t>(i)) &&
                     ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t k : kids) {
        int st = 0;
        ASSERT_EQ(waitpid(k, &st, 0), k);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    auto names = RegValueNames(kFlagKey);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(2 * perChild));
    uint32_t d = 0;
    EXPECT_TRUE(RegQueryDword(kFlagKey, "P1_59", d));
    EXPECT_EQ(d, 59u);
    // No temporary file is left behind.
    EXPECT_NE(access(file_.c_str(), F_OK), -1);
    for (pid_t k : kids) EXPECT_EQ(access((file_ + ".tmp." + std::to_string(k)).c_str(), F_OK), -1);
}

TEST_F(RegistryTest, ProfileFunctionsUseTheProgramsKey) {
    SetProfileRoot("VB and VBA Program Settings", "Ondra");
    const std::string key =
        "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";
    EXPECT_EQ(ProfileKey("Settings"), key);
    EXPECT_EQ(GetProfileInt("Settings", "HCopy", 5), 5);
    EXPECT_EQ(GetProfileString("Path", "DataPath", "C:\\OscData\\"), "C:\\OscData\\");
    ASSERT_TRUE(WriteProfileInt("Settings", "HCopy", -2));
    ASSERT_TRUE(WriteProfileString("Settings", "HenseiType", "7"));
    uint32_t d = 0;
    ASSERT_TRUE(RegQueryDword(key, "HCopy", d));
    EXPECT_EQ(d, 0xFFFFFFFEu);
    EXPECT_EQ(GetProfileInt("Settings", "HCopy", 5), -2);
    EXPECT_EQ(GetProfileString("Settings", "HenseiType", ""), "7");
    EXPECT_EQ(GetProfileInt("Settings", "HenseiType", 5), 7) << "a decimal text reads as a number";
    ASSERT_TRUE(WriteProfileString("Settings", "Garbage", "12x"));
    EXPECT_EQ(GetProfileInt("Settings", "Garbage", 5), 5);
    EXPECT_EQ(GetProfileString("Settings", "HCopy", "def"), "def") << "a number is not a string";

    std::vector<uint8_t> blob{0, 1, 2, 3, 0};
    ASSERT_TRUE(WriteProfileBinary("Settings", "WindowPos", blob));
    std::vector<uint8_t> back;
    ASSERT_TRUE(GetProfileBinary("Settings", "WindowPos", back));
    EXPECT_EQ(back, blob);
    EXPECT_FALSE(GetProfileBinary("Settings", "HenseiType", back));
}

// The store's file through a link: the link stays, the file it names is replaced and keeps its
// mode. A read-only store file is not rewritten.
TEST_F(RegistryTest, LinkedAndReadOnlyStoreFiles) {
    const std::string target = dir_ + "linked-target-" + std::to_string(getpid()) + ".reg";
    WriteFileBytes(target,
                   "Windows Registry Editor Version 5.00\n\n[" + kFlagKey + "]\n\"Old\"=\"1\"\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink(target.c_str(), file_.c_str()), 0);
    ASSERT_TRUE(RegSetString(kFlagKey, "New", "2"));
    struct stat st {};
    ASSERT_EQ(lstat(file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const std::string text = ReadFileBytes(target);
    EXPECT_NE(text.find("\"Old\"=\"1\""), std::string::npos);
    EXPECT_NE(text.find("\"New\"=\"2\""), std::string::npos);

    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    EXPECT_FALSE(RegSetString(kFlagKey, "Refused", "3"));
    EXPECT_EQ(ReadFileBytes(target), text);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    std::string s;
    EXPECT_FALSE(RegQueryString(kFlagKey, "Refused", s));
    unlink(file_.c_str());
    unlink(target.c_str());
}

// A store that cannot be written says so on standard error, once per run however many writes
// fail (the store's file a folder, then read-only); the settings are not written.
TEST_F(RegistryTest, AFailedWriteSaysSoOncePerRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing said before
    auto failingWrites = [this] {
        mkdir(file_.c_str(), 0755);
        bool any = RegSetString(kFlagKey, "A", "1");
        any = RegSetDword(kFlagKey, "B", 2) || any;
        rmdir(file_.c_str());
        WriteFileBytes(file_, "Windows Registry Editor Version 5.00\n");
        chmod(file_.c_str(), 0400);
        any = RegSetString(kFlagKey, "C", "3") || any;
        std::exit(any ? 1 : 0);
    };
    EXPECT_EXIT(
        failingWrites(), ::testing::ExitedWithCode(0),
        "^[^\n]*: the settings file [^\n]*reg[0-9]+\\.reg cannot be written \\(Is a directory\\)"
        "[^\n]*\n$");
}

// The text the store writes back reads back as the same text, so a file does not change at every
// write: lines it keeps as they are (also ones ending in stray carriage returns), keys and values.
TEST(RegistryText, WrittenTextReadsBackTheSame) {
    const char* const files[] = {
        "\t\t\r\x96" "A\x96\r\r",
        "Windows Registry Editor Version 5.00\r\n\r\nnot a key\r\r\n"
        "[HKEY_CURRENT_USER\\Software\\X]\r\r\n\"a\"=dword:00000001\r\r\n; note\r\r\r\n",
        "[HKEY_CURRENT_USER\\Software\\X]\n\"b\"=hex:01,02,\\\r\n  03\r\n\"c\"=\"t\"\r",
    };
    for (const char* file : files) {
        const std::string written = platform::RegistryTextAsWritten(file);
        EXPECT_EQ(platform::RegistryTextAsWritten(written), written) << file;
    }
}

// What the store writes for a file it read, byte for byte: the header line, lines before the first
// key, keys it cannot use kept as they were, headers as the file spelled them, later values of a
// name replacing earlier ones, deletions, continued hex lists joined, comments in place.
TEST(RegistryText, WritesWhatItReadAsTheFileHadIt) {
    struct Case {
        const char* file;
        const char* written;
    } cases[] = {
        {"", "Windows Registry Editor Version 5.00\n\n"},
        {"\xEF\xBB\xBF[HKCU\\S]\n\"a\"=\"b\"",
         "Windows Registry Editor Version 5.00\n\n[HKCU\\S]\n\"a\"=\"b\"\n\n"},
        {"REGEDIT4\r\n"
         "; top note\r\n"
         "[BADROOT\\X]\r\n"
         "\"k\"=\"v\"\r\n"
         "[hkcu\\Software\\\\A\\]\r\n"
         "\"Name\"=\"one\"\r\n"
         "\"name\"=\"two\"\r\n"
         "\"gone\"=dword:1\r\n"
         "\"gone\"=-\r\n"
         "  ; kept  \r\n"
         "\"bad\"=dword:xyz\r\n"
         "\"h\"=hex:01,02,\\\r\n"
         "   03,04\r\n"
         "@=\"default\"\r\n"
         "[HKEY_CURRENT_USER\\software\\a]\r\n"
         "\"Late\"=hex(7):41,00,00,00\r\n"
         "[HKCU\\Software\\A\\Sub]\r\n"
         "\"s\"=\"x\"\r\n"
         "[-HKEY_CURRENT_USER\\Software\\A\\sub]\r\n"
         "[HKLM\\日本]\r\n"
         "\"名前\"=\"値 \\\"q\\\"\"\r\n"
         "\"t\"=hex:0a,\\\n",
         "Windows Registry Editor Version 5.00\n"
         "\n"
         "; top note\n"
         "[BADROOT\\X]\n"
         "\"k\"=\"v\"\n"
         "\n"
         "[hkcu\\Software\\\\A\\]\n"
         "\"name\"=\"two\"\n"
         "  ; kept  \n"
         "\"bad\"=dword:xyz\n"
         "\"h\"=hex:01,02,03,04\n"
         "@=\"default\"\n"
         "\"Late\"=hex(7):41,00,00,00\n"
         "\n"
         "[HKLM\\日本]\n"
         "\"名前\"=\"値 \\\"q\\\"\"\n"
         "\"t\"=hex:0a,\n"
         "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::RegistryTextAsWritten(c.file), c.written) << c.file;
}
