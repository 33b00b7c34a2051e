#include "platform/Ini.h"

#include "platform/Encoding.h"

#include "TestTmp.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        file_ = TestTmpDir("ini") + "t" + std::to_string(++n) + ".ini";
        unlink(file_.c_str());
    }
    std::string file_;
};

}  // namespace

// Every read, of the file and of the same bytes held in memory.
TEST_F(IniTest, ReadSemanticsTable) {
    const std::string bytes =
        "\xEF\xBB\xBF"
        "; comment\r\n"
        "top=outside any section\r\n"
        "[Setting]\r\n"
        "Name = Ondra  \r\n"
        "name=second\r\n"
        "Quoted=\"  padded  \"\r\n"
        "Half=\"open\r\n"
        "Single='x'\r\n"
        "Empty=\r\n"
        "Num= 42abc\r\n"
        "Neg=-7\r\n"
        "Word=abc\r\n"
        "Hex=0x10\r\n"
        "Eq=a=b\r\n"
        "  [ Other ]  \r\n"
        "Name=other\r\n"
        "[setting]\r\n"
        "Late=from the second section of that name\r\n";
    WriteFileBytes(file_, bytes);
    const IniText text(bytes);
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Setting", "Name", "Ondra"},         // trimmed
        {"SETTING", "NAME", "Ondra"},         // case-insensitive, first match wins
        {"Setting", "Quoted", "  padded  "},  // matching quotes removed, inside kept
        {"Setting", "Half", "\"open"},        // a lone quote stays
        {"Setting", "Single", "x"},
        {"Setting", "Empty", ""},  // present but empty is not the default
        {"Setting", "Eq", "a=b"},
        {"Other", "Name", "other"},  // blanks around the brackets
        {"Setting", "Late", "DEF"},  // only the first section of a name is read
        {"Setting", "Missing", "DEF"},
        {"Nowhere", "Name", "DEF"},
        {"Setting", "top", "DEF"},
        {" Setting\t", "\tName ", "Ondra"},  // the names asked for are trimmed too
        {" Other ", "name", "other"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IniGetString(file_, c.section, c.key, "DEF"), c.want)
            << c.section << "/" << c.key;
        EXPECT_EQ(text.GetString(c.section, c.key, "DEF"), c.want) << c.section << "/" << c.key;
    }

    struct IntCase {
        const char* key;
        int want;
    } ints[] = {{"Num", 42}, {"Neg", -7}, {"Word", 0}, {"Hex", 0}, {"Empty", 99}, {"Missing", 99}};
    for (const auto& c : ints) {
        EXPECT_EQ(IniGetInt(file_, "Setting", c.key, 99), c.want) << c.key;
        EXPECT_EQ(text.GetInt("Setting", c.key, 99), c.want) << c.key;
    }

    EXPECT_EQ(IniGetString(file_ + ".missing", "Setting", "Name", "DEF"), "DEF");
    EXPECT_EQ(IniGetInt(file_ + ".missing", "Setting", "Num", 3), 3);
    EXPECT_EQ(IniSectionNames(file_), (std::vector<std::string>{"Setting", "Other", "setting"}));
    EXPECT_EQ(text.SectionNames(), IniSectionNames(file_));
    EXPECT_EQ(IniKeyNames(file_, "other"), (std::vector<std::string>{"Name"}));
    for (const char* section : {"Setting", "Other", "Nowhere"})
        EXPECT_EQ(text.KeyNames(section), IniKeyNames(file_, section)) << section;
    EXPECT_TRUE(IniText("").SectionNames().empty());
    EXPECT_EQ(IniText("[A]\nk=v").GetString("a", "K", ""), "v");  // no final line end
}

TEST_F(IniTest, WriteKeepsOtherLinesAndCreatesWhatIsMissing) {
    const std::string original =
        "; settings\r\n[A]\r\nKey=1\r\n; keep me\r\nOther=2\r\n\r\n[B]\r\nX=y\r\n";
    WriteFileBytes(file_, original);
    ASSERT_TRUE(IniWriteString(file_, "a", "KEY", "10"));
    ASSERT_TRUE(IniWriteString(file_, "A", "New", "n"));
    ASSERT_TRUE(IniWriteString(file_, "C", "Z", "z"));
    EXPECT_EQ(ReadFileBytes(file_),
              "; settings\r\n[A]\r\nKey=10\r\n; keep me\r\nOther=2\r\nNew=n\r\n\r\n[B]\r\nX=y\r\n"
              "\r\n[C]\r\nZ=z\r\n");
    EXPECT_EQ(IniGetString(file_, "C", "Z", ""), "z");

    std::string fresh = file_ + ".new";
    unlink(fresh.c_str());
    ASSERT_TRUE(IniWriteString(fresh, "Path", "DataPath", "C:\\OscData\\"));
    EXPECT_EQ(IniGetString(fresh, "path", "datapath", ""), "C:\\OscData\\");
    EXPECT_EQ(ReadFileBytes(fresh), "[Path]\nDataPath=C:\\OscData\\\n");

    EXPECT_FALSE(IniWriteString(TestTmpDir("ini") + "no/such/folder/x.ini", "A", "B", "C"));
    // Nothing can smuggle lines of its own into the file.
    EXPECT_FALSE(IniWriteString(fresh, "Path", "DataPath", "x\n[Evil]\nk=v"));
    EXPECT_FALSE(IniWriteString(fresh, "Path", "a=b", "v"));
    EXPECT_EQ(IniSectionNames(fresh), (std::vector<std::string>{"Path"}));
}

// A read-only INI file refuses the write and stays as it was; an INI file that is a link keeps
// the link and gets its target replaced, mode and all.
TEST_F(IniTest, ReadOnlyAndLinkedFiles) {
    WriteFileBytes(file_, "[Set]\nSleep=0\n");
    ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    EXPECT_FALSE(IniWriteString(file_, "Set", "Sleep", "5"));
    EXPECT_EQ(ReadFileBytes(file_), "[Set]\nSleep=0\n");
    ASSERT_EQ(chmod(file_.c_str(), 0664), 0);

    const std::string link = file_ + ".link";
    unlink(link.c_str());
    ASSERT_EQ(symlink(file_.c_str(), link.c_str()), 0);
    ASSERT_TRUE(IniWriteString(link, "Set", "Sleep", "5"));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(file_), "[Set]\nSleep=5\n");
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A program's INI file is found whatever the case of its name, for reads and writes; the name
// asked for wins when it is there, and of several spellings the first in byte order.
TEST_F(IniTest, FileNameMatchesIgnoringCase) {
    struct Case {
        std::vector<std::string> present;  // files in the folder, each with "[Set]\nName=<file>"
        std::string read;                  // the file whose value is read; "" = none (default)
    };
    const Case cases[] = {
        {{"RecImport.INI"}, "RecImport.INI"},
        {{"recimport.ini"}, "recimport.ini"},
        {{"RECIMPORT.ini", "recimport.INI"}, "RECIMPORT.ini"},
        {{"RecImport.INI", "recimport.ini"}, "RecImport.INI"},
        {{"RecImport.INI.bak", "RecImpor.INI"}, ""},
        {{}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = TestTmpDir("ini_case") + std::to_string(++n) + "/";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        for (const std::string& f : c.present) WriteFileBytes(dir + f, "[Set]\nName=" + f + "\n");
        const std::string asked = dir + "RecImport.INI";
        EXPECT_EQ(IniGetString(asked, "Set", "Name", ""), c.read) << n;
        EXPECT_EQ(IniFilePath(asked), c.read.empty() ? asked : dir + c.read) << n;
        ASSERT_TRUE(IniWriteString(asked, "Set", "Sleep", "0"));
        const std::string written = c.read.empty() ? asked : dir + c.read;
        EXPECT_NE(ReadFileBytes(written).find("Sleep=0"), std::string::npos) << n;
        EXPECT_EQ(IniGetInt(asked, "Set", "Sleep", 5), 0) << n;
    }
}

// A file with a byte order mark (UTF-8, UTF-16 either way round) reads as one without (CP932):
// names and values come back as CP932. A write keeps the file's encoding and every line it does
// not change as it was, a character CP932 cannot hold included.
TEST_F(IniTest, FilesWithAByteOrderMarkReadAndWriteInTheirEncoding) {
    const std::string text =
        "; \xE2\x98\x80 note\r\n[Set]\r\nSleep=0\r\nName=\xE5\xA4\x89\xE9\x9B\xBB\xE6\x89\x80\r\n"
        "[\xE6\x97\xA5\xE6\x9C\xAC]\r\n\xE9\x8D\xB5=\xE5\x80\xA4\r\n";  // ☀, 変電所, [日本] 鍵=値
    struct Case {
        const char* name;
        std::string bytes;
        std::function<std::string(const std::string&)> decode;  // the file back as UTF-8
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + text, [](const std::string& b) { return b.substr(3); }},
        {"UTF-16LE", Utf16File(text),
         [](const std::string& b) { return Utf16LeToUtf8(b.substr(2)); }},
        {"UTF-16BE", Utf16File(text, true),
         [](const std::string& b) {
             std::string le = b.substr(2);
             for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
             return Utf16LeToUtf8(le);
         }},
    };
    for (const Case& c : cases) {
        WriteFileBytes(file_, c.bytes);
        EXPECT_EQ(IniGetInt(file_, "Set", "Sleep", 1000), 0) << c.name;
        EXPECT_EQ(IniGetString(file_, "Set", "Name", ""), Utf8ToCp932("変電所")) << c.name;
        EXPECT_EQ(IniGetString(file_, Utf8ToCp932("日本"), Utf8ToCp932("鍵"), ""),
                  Utf8ToCp932("値"))
            << c.name;
        EXPECT_EQ(IniSectionNames(file_), (std::vector<std::string>{"Set", Utf8ToCp932("日本")}))
            << c.name;
        EXPECT_EQ(IniText(c.bytes).GetString("Set", "Name", ""), Utf8ToCp932("変電所")) << c.name;

        ASSERT_TRUE(IniWriteString(file_, "Set", "Name", Utf8ToCp932("変電所B"))) << c.name;
        const std::string written = ReadFileBytes(file_);
        EXPECT_EQ(written.substr(0, 2), c.bytes.substr(0, 2)) << c.name;
        EXPECT_EQ(c.decode(written),
                  "; \xE2\x98\x80 note\r\n[Set]\r\nSleep=0\r\nName=変電所B\r\n"
                  "[日本]\r\n鍵=値\r\n")
            << c.name;
        EXPECT_EQ(IniGetString(file_, "Set", "Name", ""), Utf8ToCp932("変電所B")) << c.name;
    }
}
