/*
 * Tests the viewer's startup helpers: command-line parsing, data-folder normalizing, feature-flag
 * and profile reading, record-file prechecks and plugin discovery. ReadFeatureFlags takes a query
 * callback. Tests either feed it a map through Read, or use RegistryFlagQuery, which reads the
 * settings file named by the ONDRA_REGISTRY environment variable; each such test points that
 * variable at a fresh test directory first. DiscoverPlugins takes a PluginLoader, so it runs once
 * with the system loader on copied fake libraries and once with a counting loader that loads
 * nothing. The last test ties the flag list to the README and the demo script, and borrows the
 * global RecordStore, restoring what it changes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "TestTmp.h"
#include "platform/Registry.h"
#include "record/RecordStore.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/StartupCore.h"

using namespace viewer;

// Each row gives the parsed fields for one command text. Only lowercase /p, /h and /r are options.
// The three digits after /r give ratio, layout and exit-after: "/r131" gives 1, 3, 1. Any other
// text after /r, as in "/r2x0", "/r5" or a bare "/r", still sets optR but leaves all three at 0.
TEST(CommandLine, Table) {
    struct Case {
        const char* text;
        int p, h, r, ratio, layout, exitAfter;
        const char* path;
    };
    // An uppercase "/P" is not an option, so the whole text becomes the path. Quotes and blanks
    // are kept in the path as written.
    const Case cases[] = {
        {"/r131 /data/a.osc", 0, 0, 1, 1, 3, 1, "/data/a.osc"},
        {"/r2x0 /data/a.osc", 0, 0, 1, 0, 0, 0, "/data/a.osc"},
        {"/r041 x.osc", 0, 0, 1, 0, 4, 1, "x.osc"},
        {"/r5", 0, 0, 1, 0, 0, 0, ""},
        {"/r", 0, 0, 1, 0, 0, 0, ""},
        {"/p /d/x.osc", 1, 0, 0, 0, 0, 0, "/d/x.osc"},
        {"/h /d/x.osc", 0, 1, 0, 0, 0, 0, "/d/x.osc"},
        {"/p", 1, 0, 0, 0, 0, 0, ""},
        {"/P /d/x.osc", 0, 0, 0, 0, 0, 0, "/P /d/x.osc"},
        {"\"/d/x.osc\"", 0, 0, 0, 0, 0, 0, "\"/d/x.osc\""},
        {"/d/with blank.osc", 0, 0, 0, 0, 0, 0, "/d/with blank.osc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CommandLine cl = ParseViewerCommandLine(c.text);
        EXPECT_FALSE(cl.empty);
        EXPECT_EQ(cl.optP, c.p);
        EXPECT_EQ(cl.optH, c.h);
        EXPECT_EQ(cl.optR, c.r);
        EXPECT_EQ(cl.ratio, c.ratio);
        EXPECT_EQ(cl.layout, c.layout);
        EXPECT_EQ(cl.exitAfter, c.exitAfter);
        EXPECT_EQ(cl.path, c.path);
    }
    // Only the empty text is reported as empty; every table row above expects empty to be false.
    EXPECT_TRUE(ParseViewerCommandLine("").empty);
}

// JoinArguments plus the parser must keep the program name out of the result and keep the blank
// inside the third argument, so the path comes back whole.
TEST(CommandLine, ArgumentVectorsRoundTrip) {
    char a0[] = "Ondra", a1[] = "/r131", a2[] = "/tmp/x y.osc";
    char* argv[] = {a0, a1, a2};
    CommandLine cl = ParseViewerCommandLine(JoinArguments(3, argv));
    EXPECT_EQ(cl.layout, 3);
    EXPECT_EQ(cl.path, "/tmp/x y.osc");
}

// NormalizeDataFolder adds one trailing backslash unless the text already ends in one; a bare "D"
// and the empty text are left alone. A 0x5C byte that is the second half of a double-byte
// character does not count as a backslash.
TEST(DataFolder, Table) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"D:\\Data", "D:\\Data\\"},           {"D:\\Data\\", "D:\\Data\\"}, {"D", "D"}, {"", ""},
        {"D:\\\x95\x5C", "D:\\\x95\x5C\\"},    // double-byte character ending in 0x5C
        {"D:\\\x95\x5C\\", "D:\\\x95\x5C\\"},  // a real backslash after it
        {"D:\\a\x5C", "D:\\a\x5C"},            // a plain backslash
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeDataFolder(c.in), c.out) << c.in;
}

namespace {
// Holds the three outputs ReadFeatureFlags writes. dateFormat starts at 1, the value the
// missing-flag test expects back.
struct Flags {
    ViewerSettings s{};
    ViewerState d{};
    int32_t dateFormat = 1;
};
// Runs ReadFeatureFlags with a query that reports a flag only if its name is in values. Returning
// false marks the flag as absent, so its default applies; returning true hands over the mapped
// text.
Flags Read(const std::map<std::string, std::string>& values) {
    Flags f;
    ReadFeatureFlags(
        [&](const std::string& name, std::string& out) {
            auto it = values.find(name);
            if (it == values.end()) return false;
            out = it->second;
            return true;
        },
        f.s, f.d, f.dateFormat);
    return f;
}
}  // namespace

// With every flag absent, each field keeps its default, and Flag_Company stays empty.
TEST(FeatureFlags, DefaultsWhenMissing) {
    Flags f = Read({});
    EXPECT_EQ(f.s.Flag_Language, 1);
    EXPECT_EQ(f.s.Flag_PrintSetup, 1);
    EXPECT_EQ(f.d.DcChannelsShown, 30);
    EXPECT_DOUBLE_EQ(f.d.GridPosition, 10.0);
    EXPECT_DOUBLE_EQ(f.s.Flag_TimeOfRefVal, 0.15);
    EXPECT_STREQ(f.s.Flag_Print_JikoTime, "Fault time");
    EXPECT_STREQ(f.s.Flag_Print_MinVoltage, "Minimum voltage point");
    EXPECT_STREQ(f.s.Flag_Company, "");
    EXPECT_EQ(f.dateFormat, 1);
    EXPECT_EQ(f.s.Flag_SouName, 0);
}

// Each row sets one flag and reads back one field. Every getter returns a double, so integer and
// floating fields share a table.
TEST(FeatureFlags, ParseKindsAndChecks) {
    struct Case {
        const char* name;
        const char* value;
        std::function<double(const Flags&)> get;
        double expected;
    };
    auto dc = [](const Flags& f) { return f.d.DcChannelsShown; };
    auto ref = [](const Flags& f) { return f.s.Flag_TimeOfRefVal; };
    auto grid = [](const Flags& f) { return f.d.GridPosition; };
    auto lang = [](const Flags& f) { return f.s.Flag_Language; };
    auto setup = [](const Flags& f) { return f.s.Flag_PrintSetup; };
    auto date = [](const Flags& f) { return f.dateFormat; };
    auto sou = [](const Flags& f) { return f.s.Flag_SouName; };
    auto ma = [](const Flags& f) { return f.s.Flag_Disp_mA; };
    auto color = [](const Flags& f) { return f.d.GridColor; };
    auto ham = [](const Flags& f) { return f.s.Flag_A_Ham_Limit; };
    auto fl = [](const Flags& f) { return f.s.Flag_Fl; };
    // Worked rules from the rows. For Flag_DCDispCH, "31" keeps the default 30, while "32" and
    // "32abc" give 32, because leading digits are read. Flag_TimeOfRefVal takes 0.05 and 0.025 but
    // keeps 0.15 for 0.2, 0.01, text, nan and inf. Flag_Grid_Position turns "-25" into 2.5 and
    // "55" into 5.5. Flag_DateFormat is 1 only for exactly "1". A present but unreadable integer
    // gives 0, not its default.
    const Case cases[] = {
        {"Flag_DCDispCH", "31", dc, 30},
        {"Flag_DCDispCH", "32", dc, 32},
        {"Flag_DCDispCH", "32abc", dc, 32},
        {"Flag_TimeOfRefVal", "0.2", ref, 0.15},
        {"Flag_TimeOfRefVal", "0.05", ref, 0.05},
        {"Flag_TimeOfRefVal", "0.01", ref, 0.15},
        {"Flag_TimeOfRefVal", "abc", ref, 0.15},
        {"Flag_TimeOfRefVal", "nan", ref, 0.15},
        {"Flag_TimeOfRefVal", "-nan", ref, 0.15},
        {"Flag_TimeOfRefVal", "inf", ref, 0.15},
        {"Flag_TimeOfRefVal", "-inf", ref, 0.15},
        {"Flag_TimeOfRefVal", "0.025", ref, 0.025},
        {"Flag_Grid_Position", "-25", grid, 2.5},
        {"Flag_Grid_Position", "55", grid, 5.5},
        {"Flag_Grid_Position", "x", grid, 0.0},
        {"Flag_Language", "word", lang, 0},  // present but garbage: 0, not the default 1
        {"Flag_Language", "0", lang, 0},
        {"Flag_PrintSetup", "word", setup, 0},
        {"Flag_DateFormat", "2", date, 0},
        {"Flag_DateFormat", "1", date, 1},
        {"Flag_DateFormat", "1x", date, 0},
        {"Flag_DateFormat", "", date, 0},
        {"Flag_SouName", "2", sou, 2},
        {"Flag_SouName", "", sou, -48},  // digit kind: first character minus '0'
        {"Flag_SouName", "A", sou, 17},
        {"Flag_Disp_mA", "2", ma, 0},
        {"Flag_Disp_mA", "1", ma, 1},
        {"Flag_Grid_Color", "-3", color, 0},
        {"Flag_Grid_Color", "4", color, 4},
        {"Flag_A_Ham_Limit", "2.5", ham, 2.5},
        {"Flag_A_Ham_Limit", "no", ham, 0.0},
        {"Flag_Fl", "2", fl, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        Flags f = Read({{c.name, c.value}});
        EXPECT_DOUBLE_EQ(c.get(f), c.expected);
    }
}

// PhaseNameScheme returns Flag_SouName only when it is 1 or 2, and 0 otherwise. "A" gives 17 and
// "" gives -48 in Flag_SouName, and both map to 0 here.
TEST(FeatureFlags, PhaseNameSchemeIsAnIndexOnly0To2) {
    for (auto [text, scheme] : std::vector<std::pair<const char*, int>>{
             {"1", 1}, {"2", 2}, {"3", 0}, {"", 0}, {"A", 0}, {"7", 0}}) {
        Flags f = Read({{"Flag_SouName", text}});
        EXPECT_EQ(PhaseNameScheme(f.s), scheme) << text;
    }
}

// Flag_Company holds at most 31 characters: 40 are cut to 31, leaving room for the terminator in
// its 32-byte field. An empty print caption takes its default text, and commas in Flag_Stamp are
// kept as plain text.
TEST(FeatureFlags, TextsAreCutAndEmptyPrintCaptionsFallBack) {
    Flags f = Read({{"Flag_Print_JikoTime", ""},
                    {"Flag_Company", std::string(40, 'c')},
                    {"Flag_Stamp", "A,B,C"}});
    EXPECT_STREQ(f.s.Flag_Print_JikoTime, "Fault time");
    EXPECT_EQ(std::string(f.s.Flag_Company), std::string(31, 'c'));
    EXPECT_STREQ(f.s.Flag_Stamp, "A,B,C");
}

// The real query reads flags through the registry store, cut to the 32-byte buffer.
TEST(FeatureFlags, RegistryQueryBoundsLongValues) {
    // Every later platform::Reg* call and RegistryFlagQuery uses this file, so the test writes and
    // reads only its own directory.
    std::string dir = FreshTestDir("flags");
    setenv("ONDRA_REGISTRY", (dir + "registry.reg").c_str(), 1);
    ASSERT_TRUE(platform::RegSetString(kFlagKey, "Flag_DCDispCH",
                                       "32" + std::string(40, '7')));  // a 42-digit number
    // HenseiType is written under kSettingsKey, not kFlagKey, and ReadFeatureFlags still picks it
    // up.
    ASSERT_TRUE(platform::RegSetString(kSettingsKey, "HenseiType", "2"));
    ASSERT_TRUE(platform::RegSetString(kFlagKey, "Flag_Language", "0"));
    ViewerSettings s{};
    ViewerState d{};
    int32_t date = 1;
    // The 42-digit value must come through the query without overrunning the 32-byte buffer.
    // Parsing it then overflows, so Flag_DCDispCH keeps its default.
    ReadFeatureFlags(RegistryFlagQuery(), s, d, date);
    EXPECT_EQ(s.HenseiType, 2);
    EXPECT_EQ(s.Flag_Language, 0);
    EXPECT_EQ(d.DcChannelsShown, 30);  // the number overflows %d: not 32
}

// The forms a flag takes in the settings file: a text is read as its text, dword: as its number;
// hex: bytes and a dword: the store cannot read keep the default and say so on standard error,
// once however often the file is read.
TEST(FeatureFlags, RegistryQueryReadsTheFileForms) {
    struct Case {
        const char* line;  // the value of "Flag_CTHosei" in the file
        int value;         // what the viewer reads
        const char* word;  // what standard error says, empty for nothing
    };
    // Every text and dword form with eight or fewer hex digits is read, in either letter case.
    // "ffffffff" gives -1, because the value is a signed 32-bit number. Hex bytes, a bad digit,
    // nine digits or no digits leave 0 and write one line to standard error.
    const Case cases[] = {
        {"\"1\"", 1, ""},
        {"\"7\"", 7, ""},
        {"dword:00000001", 1, ""},
        {"dword:00000007", 7, ""},
        {"dword:0000001e", 30, ""},
        {"DWORD:0000001E", 30, ""},
        {"dword:1", 1, ""},
        {"dword:ffffffff", -1, ""},
        {"hex:01,00,00,00", 0, "\"Flag_CTHosei\" is hex: bytes, not a number"},
        {"dword:0000001g", 0, "cannot read, which is ignored: \"Flag_CTHosei\"=dword:0000001g"},
        {"dword:000000001", 0, "cannot read, which is ignored: \"Flag_CTHosei\"=dword:000000001"},
        {"dword:", 0, "cannot read, which is ignored: \"Flag_CTHosei\"=dword:"},
    };
    std::string dir = FreshTestDir("flagforms");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = dir + "forms" + std::to_string(++n) + ".reg";
        // Each case gets its own file in the settings-file format, with CRLF line ends. "Flag_PF"
        // is written ahead of the tested value to show that one bad line does not stop the rest.
        std::ofstream(file, std::ios::binary)
            << "Windows Registry Editor Version 5.00\r\n\r\n[" << kFlagKey << "]\r\n"
            << "\"Flag_PF\"=\"1\"\r\n\"Flag_CTHosei\"=" << c.line << "\r\n";
        setenv("ONDRA_REGISTRY", file.c_str(), 1);
        testing::internal::CaptureStderr();
        Flags f;
        // Reads twice, with a write between the reads, so the store rewrites the file. Both the
        // once-only message and the kept line are then checked across a rewrite.
        for (int twice = 0; twice < 2; ++twice) {
            ReadFeatureFlags(RegistryFlagQuery(), f.s, f.d, f.dateFormat);
            ASSERT_TRUE(platform::RegSetString(kFlagKey, "Other", std::to_string(twice)));
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.s.Flag_CTHosei, c.value);
        EXPECT_EQ(f.s.Flag_PF, 1);  // the other values of the file are read as before
        if (*c.word == '\0') {
            EXPECT_EQ(err, "");
        } else {
            const size_t at = err.find(c.word);
            EXPECT_NE(at, std::string::npos) << err;
            // Searching again from one past the first match must find nothing, which shows the
            // message appeared exactly once over both reads.
            EXPECT_EQ(err.find(c.word, at + 1), std::string::npos) << "said once: " << err;
        }
        // A rewrite keeps the line as the user wrote it.
        std::ifstream in(file, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), {});
        // Only dword lines the store could not read are checked for surviving the rewrite word for
        // word; the hex case is not checked here.
        if (c.value == 0 && std::string(c.line).rfind("dword:", 0) == 0) {
            EXPECT_NE(kept.find(std::string("\"Flag_CTHosei\"=") + c.line), std::string::npos);
        }
    }
    // Clears the variable so later tests do not read this test's last file.
    unsetenv("ONDRA_REGISTRY");
}

// Isou=5 is out of range, so IsouMode takes 1 and writes 1 back to the profile. HCopy is absent,
// so PrnMode takes 0 and that 0 is written too. SecCyc=1 is in range and is kept.
TEST(ProfileOptions, OutOfRangeTakesDefaultAndIsWrittenBack) {
    std::string dir = FreshTestDir("profile");
    setenv("ONDRA_REGISTRY", (dir + "registry.reg").c_str(), 1);
    platform::SetProfileRoot("VB and VBA Program Settings", "Ondra");
    platform::WriteProfileInt("Settings", "Isou", 5);
    platform::WriteProfileInt("Settings", "SecCyc", 1);
    platform::WriteProfileInt("Settings", "Disp_mA", 1);
    ViewerSettings s{};
    ReadProfileOptions(s);
    EXPECT_EQ(s.PrnMode, 0);
    EXPECT_EQ(s.IsouMode, 1);
    EXPECT_EQ(s.JikoTime, 1);
    EXPECT_EQ(s.SecondCycle, 1);
    EXPECT_EQ(platform::GetProfileInt("Settings", "Isou", -1), 1);
    EXPECT_EQ(platform::GetProfileInt("Settings", "HCopy", -1), 0);
    // With Flag_Disp_mA off, SettleDispMa forces Disp_mA to 0 and writes it back, even though the
    // profile held 1.
    s.Flag_Disp_mA = 0;
    SettleDispMa(s);
    EXPECT_EQ(s.Disp_mA, 0);
    EXPECT_EQ(platform::GetProfileInt("Settings", "Disp_mA", -1), 0);
}

namespace {
// Returns the path so a call can create the file and pass its name to PrecheckRecordFile in one
// expression.
std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
}  // namespace

TEST(Precheck, ExtensionAndIdentification) {
    std::string dir = FreshTestDir("precheck");
    struct Case {
        std::string name;
        std::string bytes;
        RecordKind kind;
        std::string message;
    };
    // The identification message shows the first two 16-bit words with the low byte first. A short
    // file pads with zero bytes: a three-byte file gives word2 0001h, and an empty file gives
    // 0000h for both words.
    const std::string id = "Irregular file (Error: ID Information)\n\n";
    // Extensions match in any letter case, as "b.OSC" shows. A trailing quote after the extension,
    // a missing extension or any other extension is refused with kMsgBadExtension before the
    // contents are looked at.
    const Case cases[] = {
        {"a.osc", std::string("\x41\x73\x00\x04", 4) + "rest", RecordKind::Waveform, ""},
        {"b.OSC", std::string("\x41\x73\x00\x04", 4), RecordKind::Waveform, ""},
        {"c.csv", std::string("\x95\xCF\x93\x64", 4), RecordKind::CsvText, ""},
        {"d.osc", std::string("\x95\xCF\x00\x04", 4), RecordKind::Refused,
         id + "word1: CF95h, word2: 0400h"},
        {"e.osc", std::string("\x41\x73\x93\x64", 4), RecordKind::Refused,
         id + "word1: 7341h, word2: 6493h"},
        {"f.osc", std::string("\x41\x73\x01", 3), RecordKind::Refused,
         id + "word1: 7341h, word2: 0001h"},
        {"g.osc", "", RecordKind::Refused, id + "word1: 0000h, word2: 0000h"},
        {"h.txt", std::string("\x41\x73\x00\x04", 4), RecordKind::Refused, kMsgBadExtension},
        {"noext", std::string("\x41\x73\x00\x04", 4), RecordKind::Refused, kMsgBadExtension},
        {"q.osc\"", std::string("\x41\x73\x00\x04", 4), RecordKind::Refused, kMsgBadExtension},
        // A COMTRADE record is told by its extension alone; its reader checks the rest.
        {"r.cfg", "SS1,Relay,1999\r\n", RecordKind::Comtrade, ""},
        {"s.CFF", "", RecordKind::Comtrade, ""},
        {"t.dat", "1,0,0\r\n", RecordKind::Refused, kMsgBadExtension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrecheckResult r = PrecheckRecordFile(WriteFile(dir + c.name, c.bytes));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, c.message);
    }
    // A file that cannot be opened: the text, then the file and the cause.
    EXPECT_EQ(PrecheckRecordFile(dir + "missing.osc").message,
              std::string(kMsgCannotOpen) + "\n" + dir +
                  "missing.osc: the file or its folder is missing");
    const std::string locked = WriteFile(dir + "locked.osc", std::string("\x41\x73\x00\x04", 4));
    // Removes every permission to reach the no-permission cause, and restores 0644 afterwards so
    // the test directory can be cleaned.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // The check runs only when access() really denies reading. When it does not, as for the
    // superuser, the expectation is skipped rather than failed.
    if (::access(locked.c_str(), R_OK) != 0)  // the superuser reads it anyway
        EXPECT_EQ(PrecheckRecordFile(locked).message,
                  std::string(kMsgCannotOpen) + "\n" + locked + ": no permission");
    ::chmod(locked.c_str(), 0644);
    EXPECT_EQ(PrecheckRecordFile(dir + "missing.cfg").message,
              std::string(kMsgCannotOpen) + "\n" + dir +
                  "missing.cfg: the file or its folder is missing");
    // An empty path has no extension, so it gets the extension message, not the cannot-open one.
    EXPECT_EQ(PrecheckRecordFile("").message, kMsgBadExtension);
    // The file's name as it is, whatever code page 932 can spell.
    EXPECT_EQ(PrecheckRecordFile(dir + "南瑞继保/220kV线路.cfg").message,
              std::string(kMsgCannotOpen) + "\n" + dir +
                  "南瑞继保/220kV线路.cfg: the file or its folder is missing");
}

// Plg_00_two comes first by name but is dropped, so Plg_00_zfull takes slot 0. Plg_01_garbage
// cannot be loaded. Plg_100 to Plg_118 then fill slots 1 to 19, so Plg_119 and Plg_120 get no
// slot. Other.so lacks the Plg_ prefix and is never considered.
TEST(Discovery, SkipsLibrariesLackingAnExportAndStopsAtTwenty) {
    std::string dir = FreshTestDir("plugins");
    namespace fs = std::filesystem;
    fs::copy_file(FAKE_PLUGIN_TWO, dir + "Plg_00_two.so");
    fs::copy_file(FAKE_PLUGIN_FULL, dir + "Plg_00_zfull.so");
    WriteFile(dir + "Plg_01_garbage.so", "not a library");
    for (int i = 0; i < 21; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Plg_1%02d.so", i);
        fs::copy_file(FAKE_PLUGIN_FULL, dir + name);
    }
    fs::copy_file(FAKE_PLUGIN_FULL, dir + "Other.so");  // not a Plg_ file

    SystemPluginLoader loader;
    std::vector<PluginSlot> slots = DiscoverPlugins(dir, loader);
    ASSERT_EQ(slots.size(), 20u);
    EXPECT_EQ(fs::path(slots[0].path).filename(), "Plg_00_zfull.so");  // took the freed slot
    EXPECT_EQ(fs::path(slots[1].path).filename(), "Plg_100.so");
    EXPECT_EQ(fs::path(slots[19].path).filename(), "Plg_118.so");
    for (const PluginSlot& s : slots) {
        EXPECT_NE(s.handle, nullptr);
        EXPECT_NE(s.fnCommand, nullptr);
        EXPECT_NE(s.fnInitialize, nullptr);
        EXPECT_NE(s.fnMessage, nullptr);
    }
    // Discovery hands the loaded handles to its caller, so the test frees each one itself.
    for (const PluginSlot& s : slots) loader.Free(s.handle);
}

namespace {
// Counts loads and frees, to show what discovery releases and what it never loads.
class CountingLoader : public PluginLoader {
public:
    // Returned by List whatever folder is asked for, in this order.
    std::vector<std::string> files;
    // Maps a file name to its export count. Load returns a pointer to that count as the handle, so
    // the map must outlive the handles.
    std::map<std::string, int> exportsOf;
    int loads = 0, frees = 0;
    std::vector<std::string> List(const std::string&) override { return files; }
    void* Load(const std::string& path) override {
        ++loads;
        auto it = exportsOf.find(path);
        return it == exportsOf.end() ? nullptr : reinterpret_cast<void*>(&it->second);
    }
    // Only DlgMessage can fail, and only for a handle whose count is below 3. Every other lookup
    // returns the non-null handle itself.
    void* Find(void* h, const char* name) override {
        int n = *static_cast<int*>(h);
        if (std::string(name) == "DlgMessage" && n < 3) return nullptr;
        return h;
    }
    void Free(void*) override { ++frees; }
};
}  // namespace

// "unloadable" is not in exportsOf, so Load returns null for it and there is nothing to free. f103
// has a count of 2, so its DlgMessage lookup fails; it is loaded and then freed, which is the one
// free. f100 to f120 are loaded, and f121 to f124 never are once the twentieth slot is filled.
// With f103 skipped, slot 3 holds f104.
TEST(Discovery, ReleasesIncompleteLibrariesAndLoadsNothingPastTheLastSlot) {
    CountingLoader l;
    for (int i = 0; i < 25; ++i) {
        std::string f = "f" + std::to_string(100 + i);
        l.files.push_back(f);
        l.exportsOf[f] = i == 3 ? 2 : 3;
    }
    l.files.insert(l.files.begin(), "unloadable");
    std::vector<PluginSlot> slots = DiscoverPlugins("/x/", l);
    EXPECT_EQ(slots.size(), 20u);
    EXPECT_EQ(l.frees, 1);
    EXPECT_EQ(l.loads, 1 + 21);  // the unloadable one, 20 good ones and the incomplete one
    EXPECT_EQ(slots[3].path, "f104");
}

namespace {
// Returns the file's bytes, or an empty string if it cannot be opened, which the callers'
// ASSERT_FALSE checks catch.
std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(ONDRA_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// The README lists every flag the viewer reads, in the settings file's form; the flags keep
// their defaults out of the box; the demo's settings file (written by scripts/demo) turns on the
// relay road, the fault-locator layout and the COMTRADE export, as the README says; and the
// README's example value of "Flag_CTHosei" enables Adjust CT.
TEST(FeatureFlags, TheReadmeAndTheDemoSettings) {
    const std::string readme = SourceFile("README.md");
    const std::string demo = SourceFile("scripts/demo");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(demo.empty());
    std::vector<std::string> asked;
    ViewerSettings s{};
    ViewerState d{};
    int32_t date = 1;
    // The query records every name asked for and answers false to each, so all defaults apply and
    // the names give the full list of flags that are read.
    ReadFeatureFlags(
        [&](const std::string& name, std::string&) {
            asked.push_back(name);
            return false;
        },
        s, d, date);
    EXPECT_GE(asked.size(), 40u);
    for (const std::string& name : asked)
        EXPECT_NE(readme.find("`\"" + name + "\"=\""), std::string::npos) << name;
    EXPECT_EQ(s.Flag_Relay, 0);
    EXPECT_EQ(s.Flag_FL2, 0);
    EXPECT_EQ(s.Flag_Ondra_Comtrade, 0);
    EXPECT_EQ(s.Flag_CTHosei, 0);

    // The demo's settings file, as the script writes it.
    const std::string open = "cat > \"$ONDRA_REGISTRY\" <<'REG'\n";
    const size_t from = demo.find(open);
    ASSERT_NE(from, std::string::npos);
    // The heredoc body starts after the opening line and ends just before "\nREG\n". Using end + 1
    // keeps the body's last newline, so the final line is complete.
    const size_t body = from + open.size();
    const size_t end = demo.find("\nREG\n", body);
    ASSERT_NE(end, std::string::npos);
    const std::string dir = FreshTestDir("demo_flags");
    {
        std::ofstream out(dir + "registry.reg", std::ios::binary);
        out << demo.substr(body, end + 1 - body);
    }
    setenv("ONDRA_REGISTRY", (dir + "registry.reg").c_str(), 1);
    ViewerSettings demoSettings{};
    ReadFeatureFlags(RegistryFlagQuery(), demoSettings, d, date);
    EXPECT_EQ(demoSettings.Flag_Relay, 1);
    EXPECT_EQ(demoSettings.Flag_FL2, 1);
    EXPECT_EQ(demoSettings.Flag_Ondra_Comtrade, 1);
    for (const char* on : {"\"Flag_Relay\"=\"1\"", "\"Flag_FL2\"=\"1\"", "\"Flag_Ondra_Comtrade\"=\"1\""}) {
        EXPECT_NE(demo.find(on), std::string::npos) << on;
        EXPECT_NE(readme.find(on), std::string::npos) << on;
    }

    // The README's example of a text value.
    const std::string example = "(`\"Flag_CTHosei\"=\"";
    const size_t at = readme.find(example);
    ASSERT_NE(at, std::string::npos);
    // Takes the text between the example's opening quote and the next quote as the flag's value.
    const std::string value = readme.substr(at + example.size(), readme.find('"', at + example.size()) - at - example.size());
    ViewerSettings ct{};
    ReadFeatureFlags(
        [&](const std::string& name, std::string& v) {
            if (name != "Flag_CTHosei") return false;
            v = value;
            return true;
        },
        ct, d, date);
    // Store() is shared. Its settings and FileExist are saved here and set back after the check;
    // because EXPECT_EQ does not return on failure, the restore still runs. FileExist is set to 1
    // as if a record were open.
    RecordStore& st = Store();
    const ViewerSettings keep = st.Setting;
    const int32_t exists = st.Disp.FileExist;
    st.Setting = ct;
    st.Disp.FileExist = 1;
    EXPECT_EQ(CommandEnabled(cmd::AdjustCt, CommandContext{&st, false}), 1) << value;
    st.Setting = keep;
    st.Disp.FileExist = exists;
}
