// The converter program's steps with a temporary INI file, a temporary registry, a fake clock
// and a fake (or a real, recording) viewer.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

#include "RecImport/RecImportApp.h"
#include "common/MessageSink.h"
#include "common/Units.h"
#include "platform/Paths.h"
#include "plugin/ValueRules.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "tests/RecImport/TestDir.h"
#include "tools/recgen/RecorderFileBuilder.h"

using namespace recimport;
namespace fs = std::filesystem;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testdir::Make("prog");
        driveRoot = dir / "drive";
        fs::create_directories(driveRoot);
        setenv("ONDRA_DRIVE_ROOT", driveRoot.c_str(), 1);
        setenv("ONDRA_REGISTRY", (dir / "registry.reg").c_str(), 1);
        ini = (dir / "RecImport.INI").string();
        src = (dir / "in.bin").string();
        root = dir / "data";
        recgen::RecorderSpec layout = recgen::DefaultSpec();
        layout.n = 64;
        recgen::Synthesize(layout, recgen::FaultModel{});
        ASSERT_TRUE(recgen::WriteFileBytes(src, recgen::BuildRecorderFile(layout)));
        expectedOut = (root / "DEV01" / "osc" / "20160824100946FF_G1.osc").string();
    }
    void TearDown() override {
        unsetenv("ONDRA_DRIVE_ROOT");
        unsetenv("ONDRA_REGISTRY");
    }

    void WriteIni(const std::string& extra) {
        testdir::WriteText(ini,
                           "[Set]\r\nVylDataDir=" + root.string() +
                               "\r\nPreSleep=250\r\nSleep=300\r\nAppFullPath=/opt/viewer/Ondra\r\n"
                               "AppDir=/opt/viewer\r\n" +
                               extra);
    }

    // A fake environment that writes what happens into events.
    RecImportEnv Env() {
        RecImportEnv env;
        env.iniPath = ini;
        env.sleepMs = [this](int ms) {
            events.push_back("sleep " + std::to_string(ms) +
                             (fs::exists(expectedOut) ? " after" : " before"));
        };
        env.message = [this](const std::string& t) { events.push_back("message " + t); };
        env.spawn = [this](const std::string& p, const std::vector<std::string>& a,
                           const std::string& d) {
            events.push_back(testdir::SpawnEvent(p, a, d));
            return spawnOk;
        };
        env.setHdListNew = [this] {
            events.push_back("HdListNew");
            return platform::RegSetString(kViewerSettingsKey, "HdListNew", "1");
        };
        return env;
    }

    std::string HdListNew() {
        std::string v;
        return platform::RegQueryString(kViewerSettingsKey, "HdListNew", v) ? v : "<none>";
    }

    fs::path dir, driveRoot, root;
    std::string ini, src, expectedOut;
    std::vector<std::string> events;
    bool spawnOk = true;
};

}  // namespace

TEST_F(ProgramTest, StepsInOrderAndTheViewerStarted) {
    WriteIni("");
    EXPECT_EQ(RunRecImport({"RecImport", src}, Env()), 0);
    const std::vector<std::string> expected = {
        "sleep 250 before", "sleep 300 after", "HdListNew",
        "spawn /opt/viewer/Ondra [" + expectedOut + "] in /opt/viewer"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(HdListNew(), "1");
    EXPECT_TRUE(fs::is_regular_file(expectedOut));
    EXPECT_TRUE(fs::exists(src));
}

TEST_F(ProgramTest, MissingIniGivesAllDefaults) {
    EXPECT_EQ(RunRecImport({"RecImport", src}, Env()), 0);
    const std::string out =
        (driveRoot / "talvor/vyldata/DEV01/osc/20160824100946FF_G1.osc").string();
    EXPECT_TRUE(fs::is_regular_file(out));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], "sleep 1000 before");
    EXPECT_EQ(events[1].rfind("sleep 1000", 0), 0u);
    EXPECT_EQ(events[3], "spawn " + (driveRoot / "Quenara/Ondra").string() + " [" + out + "] in " +
                             (driveRoot / "Quenara").string());
}

TEST_F(ProgramTest, NegativeSleepsWaitZero) {
    testdir::WriteText(ini,
                       "[Set]\nVylDataDir=" + root.string() + "\nPreSleep=-1\nSleep=-4000000\n");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/NoDisp"}, Env()), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"sleep 0 before", "sleep 0 after", "HdListNew"}));
}

TEST_F(ProgramTest, NoSourceShowsText1) {
    EXPECT_EQ(RunRecImport({"RecImport"}, Env()), 1);
    EXPECT_EQ(events, std::vector<std::string>{"message No file specified."});
    events.clear();
    WriteIni("[Message]\r\nText1=Give me a file\r\n");
    EXPECT_EQ(RunRecImport({"RecImport"}, Env()), 1);
    EXPECT_EQ(events, std::vector<std::string>{"message Give me a file"});
    EXPECT_EQ(HdListNew(), "<none>");
}

TEST_F(ProgramTest, ConversionFailureShowsItsMessage) {
    WriteIni("[Message]\r\nText2=Bad source\r\n");
    testdir::WriteText(src, "short");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/Del"}, Env()), 1);
    EXPECT_EQ(events,
              (std::vector<std::string>{"sleep 250 before",
                                        "message Bad source\n(" + src + ": the file is too short)"}));
    EXPECT_TRUE(fs::exists(src));  // "/Del" removes only a converted source
    EXPECT_EQ(HdListNew(), "<none>");
}

TEST_F(ProgramTest, DeleteSwitch) {
    WriteIni("");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/Del"}, Env()), 0);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_TRUE(fs::exists(expectedOut));

    // A source path that contains "/Del" is no switch.
    const fs::path delivered = dir / "Delivered";
    fs::create_directories(delivered);
    const std::string src2 = (delivered / "x.bin").string();
    recgen::RecorderSpec layout = recgen::DefaultSpec();
    layout.n = 16;
    recgen::Synthesize(layout, recgen::FaultModel{});
    ASSERT_TRUE(recgen::WriteFileBytes(src2, recgen::BuildRecorderFile(layout)));
    EXPECT_EQ(RunRecImport({"RecImport", src2}, Env()), 0);
    EXPECT_TRUE(fs::exists(src2));
    // Switches glued to other text still count.
    EXPECT_EQ(RunRecImport({"RecImport", src2, "/NoDisp/Del"}, Env()), 0);
    EXPECT_FALSE(fs::exists(src2));
}

TEST_F(ProgramTest, AutoPrintAndNoDispAppendAndStartNothing) {
    const fs::path list = dir / "com" / "autoprint.txt";  // its folder does not exist yet
    WriteIni("[RecvAfterManage]\r\nAutoPFile=" + list.string() + "\r\n");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/AutoPrint", "/NoDisp"}, Env()), 0);
    EXPECT_EQ(RunRecImport({"RecImport", src, "/AutoPrint"}, Env()), 0);
    EXPECT_EQ(testdir::ReadText(list), expectedOut + "\r\n" + expectedOut + "\r\n");
    for (const auto& e : events) EXPECT_EQ(e.rfind("spawn", 0), std::string::npos) << e;
    // HdListNew comes before the list is written.
    EXPECT_EQ(events[2], "HdListNew");
    EXPECT_EQ(HdListNew(), "1");
}

TEST_F(ProgramTest, PrintListGivesUpSilentlyAfter600Tries) {
    const fs::path blocker = dir / "blocker";
    testdir::WriteText(blocker, "a file, not a folder");
    WriteIni("[RecvAfterManage]\r\nAutoPFile=" + (blocker / "autoprint.txt").string() + "\r\n");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/AutoPrint"}, Env()), 1);
    int retries = 0;
    for (const auto& e : events) {
        EXPECT_EQ(e.rfind("message", 0), std::string::npos) << e;
        EXPECT_EQ(e.rfind("spawn", 0), std::string::npos) << e;
        if (e == "sleep 1000 after") ++retries;
    }
    EXPECT_EQ(retries, 599);  // 600 tries, one second apart
}

TEST(PrintList, AppendKeepsWhatIsThere) {
    const fs::path dir = testdir::Make("plist");
    const fs::path list = dir / "list.txt";
    testdir::WriteText(list, "first\r\n");
    ASSERT_TRUE(AppendPrintListLine(list.string(), "second"));
    EXPECT_EQ(testdir::ReadText(list), "first\r\nsecond\r\n");
    EXPECT_FALSE(AppendPrintListLine((dir / "list.txt" / "x").string(), "y"));
}

TEST_F(ProgramTest, NoDispAlone) {
    WriteIni("");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/NoDisp"}, Env()), 0);
    EXPECT_EQ(events.back(), "HdListNew");
}

TEST_F(ProgramTest, StartFailureShowsText3) {
    WriteIni("[Message]\r\nText3=Cannot start\r\n");
    spawnOk = false;
    EXPECT_EQ(RunRecImport({"RecImport", src}, Env()), 1);
    EXPECT_EQ(events.back(), "message Cannot start\n(/opt/viewer/Ondra " + expectedOut + ")");
}

TEST_F(ProgramTest, OptionsFromTheIni) {
    WriteIni("QuenaraDataName=2\r\nUseConvZen=1\r\n[Message]\r\nText4=No output\r\n");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/NoDisp"}, Env()), 0);
    const fs::path out = root / "DEV01" / "osc" / "20160824_100946_1000_devDEV01.osc";
    ASSERT_TRUE(fs::is_regular_file(out));
    const auto bytes = testdir::ReadBytes(out);
    EXPECT_EQ(bytes[3008 + 0x0E], 0x82);  // "Va" in full width
    EXPECT_EQ(bytes[3008 + 0x0F], 0x75);

    fs::remove_all(root);
    testdir::WriteText(root, "blocks the output folder");
    events.clear();
    EXPECT_EQ(RunRecImport({"RecImport", src}, Env()), 1);
    EXPECT_EQ(events.back().rfind("message No output\n(output file: ", 0), 0u) << events.back();
}

// The real process start: a recording stand-in for the viewer gets exactly [program, output].
TEST_F(ProgramTest, StartsTheViewerWithAnArgumentVector) {
    const fs::path appDir = dir / "app dir";
    fs::create_directories(appDir);
    const fs::path log = dir / "viewer.log";
    setenv("FAKE_VIEWER_LOG", log.c_str(), 1);
    testdir::WriteText(ini, "[Set]\nVylDataDir=" + (dir / "data with blank").string() +
                                "\nPreSleep=0\nSleep=0\nAppFullPath=" FAKE_VIEWER_PATH "\nAppDir=" +
                                appDir.string() + "\n");
    RecImportEnv env = PlatformRecImportEnv(ini);
    std::vector<std::string> messages;
    env.message = [&](const std::string& t) { messages.push_back(t); };
    EXPECT_EQ(RunRecImport({"RecImport", src}, env), 0);
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(testdir::WaitForFile(log));
    const std::string out = (dir / "data with blank/DEV01/osc/20160824100946FF_G1.osc").string();
    EXPECT_EQ(testdir::ReadText(log),
              "cwd=" + appDir.string() + "\nargv=" FAKE_VIEWER_PATH "\nargv=" + out + "\n");
    EXPECT_EQ(HdListNew(), "1");
    unsetenv("FAKE_VIEWER_LOG");
}

// The program itself, copied with its library beside a temporary INI file.
TEST_F(ProgramTest, ProgramExitStatus) {
    const fs::path program = testdir::CopyProgram(dir, RECIMPORT_PATH, PLATFORM_LIB_PATH);
    const fs::path bin = program.parent_path();
    const fs::path log = dir / "viewer.log";
    testdir::WriteText(bin / "RecImport.INI",
                       "[Set]\nVylDataDir=" + root.string() +
                           "\nPreSleep=0\nSleep=0\nAppFullPath=" FAKE_VIEWER_PATH "\nAppDir=" +
                           dir.string() + "\n");
    setenv("FAKE_VIEWER_LOG", log.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto run = [&](const std::vector<std::string>& args) {
        return testdir::RunProgram(program, args);
    };
    EXPECT_EQ(run({src}), 0);
    ASSERT_TRUE(testdir::WaitForFile(log));
    EXPECT_EQ(testdir::ReadText(log),
              "cwd=" + dir.string() + "\nargv=" FAKE_VIEWER_PATH "\nargv=" + expectedOut + "\n");
    EXPECT_EQ(run({}), 1);                                // no source
    EXPECT_EQ(run({(dir / "missing.bin").string()}), 1);  // unreadable source
    unsetenv("FAKE_VIEWER_LOG");
}

namespace {

struct LimitedRun {
    int status = -1;  // exit status, 128 + signal when a signal ended it
    std::string err;
};

// Runs a program with an argument vector under a file-size limit of limitBytes, with SIGXFSZ at
// its default (so only the program's own handling can keep it alive); its standard error read
// through a pipe. A run that has not ended after 60 s is ended.
LimitedRun RunWithFileSizeLimit(const fs::path& program, const std::vector<std::string>& args,
                                rlim_t limitBytes) {
    const testdir::StderrRun run = testdir::RunReadingStderr(program, args, "", {}, 60000, [=] {
        ::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limitBytes < limit.rlim_max ? limitBytes : limit.rlim_max;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(120);
    });
    return {run.status, run.err};
}

}  // namespace

// An output the file-size limit stops is a failed write like any other: the message, exit status
// 1, the earlier output of the same name whole, no temporary file left, no viewer started.
TEST_F(ProgramTest, FileSizeLimitFailsTheConversion) {
    const fs::path program = testdir::CopyProgram(dir, RECIMPORT_PATH, PLATFORM_LIB_PATH);
    const fs::path log = dir / "viewer.log";
    testdir::WriteText(program.parent_path() / "RecImport.INI",
                       "[Set]\nVylDataDir=" + root.string() +
                           "\nPreSleep=0\nSleep=0\nAppFullPath=" FAKE_VIEWER_PATH "\nAppDir=" +
                           dir.string() + "\n");
    setenv("FAKE_VIEWER_LOG", log.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string earlier = "an earlier output of the same name";
    fs::create_directories(fs::path(expectedOut).parent_path());
    testdir::WriteText(expectedOut, earlier);

    const LimitedRun r = RunWithFileSizeLimit(program, {src}, 4096);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("RecImport: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Could not write the output file.\n(output file: " + expectedOut +
                         ": the file is too large)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(testdir::ReadText(expectedOut), earlier);
    EXPECT_EQ(testdir::FilesBelow(root), std::vector<std::string>{"DEV01/osc/20160824100946FF_G1.osc"});
    EXPECT_FALSE(fs::exists(log));

    // Without the limit the same run converts.
    const LimitedRun unlimited = RunWithFileSizeLimit(program, {src}, RLIM_INFINITY);
    EXPECT_EQ(unlimited.status, 0) << unlimited.err;
    EXPECT_GT(fs::file_size(expectedOut), 4096u);
    unsetenv("FAKE_VIEWER_LOG");
}

// A COMTRADE record converts as a recorder file does: the waveform data file under the station's
// folder, named after the record, then the viewer on it. It reads back with the viewer's reader
// with the record's rate, length and values (a x + b on the primary side).
TEST_F(ProgramTest, ComtradeRecordConvertsToo) {
    WriteIni("");
    std::string cfg =
        "SS1,Relay7,1999\r\n4,3A,1D\r\n"
        "1,Va,A,Line1,kV,0.01,0,0,-32767,32767,1000,1,P\r\n"
        "2,Vb,B,Line1,kV,0.01,0,0,-32767,32767,1000,1,P\r\n"
        "3,Vc,C,Line1,kV,0.01,0,0,-32767,32767,1000,1,P\r\n"
        "4,Trip,,,0\r\n50\r\n1\r\n1000,40\r\n"
        "01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.010000\r\nASCII\r\n1\r\n";
    std::string dat;
    auto x = [](int phase, int n) {
        return static_cast<int>(std::lround(8000 * std::sin(2 * M_PI * (n / 20.0 - phase / 3.0))));
    };
    for (int n = 0; n < 40; ++n)
        dat += std::to_string(n + 1) + "," + std::to_string(n * 1000) + "," +
               std::to_string(x(0, n)) + "," + std::to_string(x(1, n)) + "," +
               std::to_string(x(2, n)) + "," + (n >= 10 ? "1" : "0") + "\r\n";
    const std::string source = (dir / "rec.cfg").string();
    testdir::WriteText(source, cfg);
    testdir::WriteText((dir / "rec.dat").string(), dat);

    ASSERT_EQ(RunRecImport({"RecImport", source}, Env()), 0);
    ASSERT_EQ(events.size(), 4u);
    const std::string spawned = events[3];
    const std::string prefix = "spawn /opt/viewer/Ondra [";
    ASSERT_EQ(spawned.rfind(prefix, 0), 0u) << spawned;
    const std::string out = spawned.substr(prefix.size(), spawned.find(']') - prefix.size());
    EXPECT_EQ(fs::path(out).filename(), "rec.osc");
    EXPECT_EQ(fs::path(out).parent_path().filename(), "osc");
    EXPECT_EQ(out.rfind(root.string(), 0), 0u) << out;
    ASSERT_TRUE(fs::is_regular_file(out));

    SilentSink sink;
    OscFileReader reader(sink);
    ASSERT_TRUE(reader.LoadFile(out));
    const RecordStore& st = Store();
    EXPECT_EQ(st.Header.Sample, 1000);
    EXPECT_EQ(st.Header.Length, 40);
    for (int c = 0; c < 3; ++c) {
        const OscChannelRecord& ch = st.Channels[c];
        const double scale = plugin::ChannelScale(ch, 0) / GetUnitFactor(ch.Unit);
        for (int n = 0; n < 40; ++n)
            EXPECT_NEAR(st.Analog[c][n] * scale, 0.01 * x(c, n), 0.5 * std::fabs(scale) + 1e-9)
                << "channel " << c << " sample " << n;
    }
}

// The code page of a COMTRADE record's names comes from "CodePage" in [Set] of the INI file, and
// the switch /CodePage=NAME wins over it; the one used is written into the notes. The station's
// two bytes read as "Па" in code page 1251 and as "相" in GB18030, and the converted file lies in
// the folder of the name so read. A name that is no code page is said, and the code page guessed.
TEST_F(ProgramTest, ComtradeCodePageFromTheIniAndTheSwitch) {
    const std::string cfg =
        "\xCF\xE0,Relay7,1999\r\n3,3A,0D\r\n"
        "1,Va,,,kV,0.01,0,0,-32767,32767,1000,1,P\r\n"
        "2,Vb,,,kV,0.01,0,0,-32767,32767,1000,1,P\r\n"
        "3,Vc,,,kV,0.01,0,0,-32767,32767,1000,1,P\r\n"
        "50\r\n1\r\n1000,40\r\n01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.010000\r\n"
        "ASCII\r\n1\r\n";
    std::string dat;
    for (int n = 0; n < 40; ++n)
        dat += std::to_string(n + 1) + "," + std::to_string(n * 1000) + "," +
               std::to_string(std::lround(8000 * std::sin(2 * M_PI * n / 20.0))) + ",0,0\r\n";
    const std::string source = (dir / "rec.cfg").string();
    testdir::WriteText(source, cfg);
    testdir::WriteText((dir / "rec.dat").string(), dat);
    struct Case {
        const char* ini;     // the [Set] line, "" for none
        const char* option;  // "" for none
        const char* folder;  // UTF-8
        std::string said;    // part of standard error
    };
    const Case cases[] = {
        {"CodePage=GB18030", "", "相",
         "Import notes: code page of the names: GB18030 (CodePage in [Set] of " + ini + ")"},
        {"CodePage=gb18030", "/CodePage=CP1251", "Па",
         "Import notes: code page of the names: CP1251 (the switch /CodePage=CP1251)"},
        {"", "/CodePage=latin-1", "\xC3\x8F\xC3\xA0",
         "code page of the names: CP1252/Latin-1 (the switch /CodePage=latin-1)"},
        {"CodePage=EBCDIC", "", "",
         "CodePage in [Set] of " + ini + ": 'EBCDIC' is no code page the converter knows"},
        {"", "", "", "code page of the names: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + " " + c.option);
        fs::remove_all(root);
        WriteIni(std::string(c.ini) + "\r\n");
        std::vector<std::string> args = {"RecImport", source, "/NoDisp"};
        if (*c.option) args.push_back(c.option);
        testing::internal::CaptureStderr();
        const int status = RunRecImport(args, Env());
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, 0) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        const std::vector<std::string> files = testdir::FilesBelow(root);
        ASSERT_EQ(files.size(), 1u);
        if (*c.folder) {
            EXPECT_EQ(files[0], (fs::path(c.folder) / "osc" / "rec.osc").string());
        }
    }
}

// The converter copied into dir with an INI file beside it that writes below root and starts the
// fake viewer without waiting; without a screen.
static fs::path ProgramWritingBelow(const fs::path& dir, const fs::path& root) {
    const fs::path program = testdir::CopyProgram(dir, RECIMPORT_PATH, PLATFORM_LIB_PATH);
    testdir::WriteText(program.parent_path() / "RecImport.INI",
                       "[Set]\nVylDataDir=" + root.string() +
                           "\nPreSleep=0\nSleep=0\nAppFullPath=" FAKE_VIEWER_PATH "\nAppDir=" +
                           dir.string() + "\n");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return program;
}

// A COMTRADE record with more channels than the store holds converts with the default
// selection, and what was left out is said on standard error (the viewer opens the converted file,
// not the record, so it cannot say it).
TEST_F(ProgramTest, ComtradeNotesGoToStandardError) {
    const fs::path program = ProgramWritingBelow(dir, root);
    std::string cfg = "SS1,Relay7,1999\r\n17,17A,0D\r\n";
    for (int k = 1; k <= 17; ++k)
        cfg += std::to_string(k) + ",X" + std::to_string(k) + ",,,V,1,0,0,-32767,32767,1,1,P\r\n";
    cfg += "50\r\n1\r\n1000,40\r\n01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.010000\r\n"
           "ASCII\r\n1\r\n";
    std::string dat;
    for (int n = 0; n < 40; ++n) {
        dat += std::to_string(n + 1) + "," + std::to_string(n * 1000);
        for (int k = 0; k < 17; ++k) dat += "," + std::to_string(100 * k + n);
        dat += "\r\n";
    }
    const std::string source = (dir / "wide.cfg").string();
    testdir::WriteText(source, cfg);
    testdir::WriteText((dir / "wide.dat").string(), dat);
    const LimitedRun r = RunWithFileSizeLimit(program, {source}, RLIM_INFINITY);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Import notes: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("17 'X17'"), std::string::npos) << r.err;
}

// A source that is no regular file (a named pipe, which nothing writes to) is refused at once
// with its cause, not waited on.
TEST_F(ProgramTest, NamedPipeSourceIsRefusedAtOnce) {
    const fs::path program = ProgramWritingBelow(dir, root);
    const std::string pipe = (dir / "pipe.bin").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const LimitedRun r = RunWithFileSizeLimit(program, {pipe}, RLIM_INFINITY);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Could not read the source file.\n(" + pipe +
                         ": it is no regular file (a named pipe, a device or a socket))"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(testdir::FilesBelow(root).empty());
}

// Waits past the longest one (or too large for an int, which must not wrap into another wait)
// wait the longest one, before and after converting.
TEST_F(ProgramTest, OutOfRangeSleepsWaitTheLongestWait) {
    testdir::WriteText(
        ini, "[Set]\nVylDataDir=" + root.string() + "\nPreSleep=2147483647\nSleep=99999999999\n");
    EXPECT_EQ(RunRecImport({"RecImport", src, "/NoDisp"}, Env()), 0);
    EXPECT_EQ(events,
              (std::vector<std::string>{"sleep 60000 before", "sleep 60000 after", "HdListNew"}));
}

// The program itself says a bounded wait on standard error when it starts it, the bound with it
// (the run is not waited out).
TEST_F(ProgramTest, ProgramSaysABoundedWait) {
    const fs::path program = ProgramWritingBelow(dir, root);
    const fs::path programIni = program.parent_path() / "RecImport.INI";
    const std::pair<const char*, const char*> cases[] = {
        {"PreSleep=2147483647\nSleep=0", "PreSleep=2147483647"},
        {"PreSleep=0\nSleep=99999999999", "Sleep=99999999999"},
    };
    for (const auto& [lines, value] : cases) {
        testdir::WriteText(programIni, "[Set]\nVylDataDir=" + root.string() + "\n" + lines +
                                           "\nAppFullPath=" FAKE_VIEWER_PATH "\n");
        const std::string said = std::string(value) + " in [Set] of " + programIni.string() +
                                 " is outside 0 to 60000 milliseconds; waiting 60000 milliseconds";
        const testdir::StderrRun r =
            testdir::RunReadingStderr(program, {src, "/NoDisp"}, said, {}, 20000);
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    }
}

// An empty "VylDataDir" names no folder: the converter refuses with the reason and exit status
// 1, writes nothing (least of all into the folder it was started in) and keeps the source.
TEST_F(ProgramTest, EmptyDataFolderIsRefused) {
    const fs::path program = ProgramWritingBelow(dir, root);
    const fs::path programIni = program.parent_path() / "RecImport.INI";
    const fs::path work = dir / "work";
    fs::create_directories(work);
    for (const char* line : {"VylDataDir=", "VylDataDir=   ", "VylDataDir=\"\""}) {
        testdir::WriteText(programIni, std::string("[Set]\n") + line +
                                           "\nPreSleep=0\nSleep=0\nAppFullPath=" FAKE_VIEWER_PATH
                                           "\nAppDir=" +
                                           dir.string() + "\n");
        const testdir::StderrRun r = testdir::RunReadingStderr(program, {src, "/Del"}, "", work);
        EXPECT_TRUE(r.ended) << line;
        EXPECT_EQ(r.status, 1) << line << "\n" << r.err;
        EXPECT_NE(r.err.find("No output folder is set: VylDataDir in " + programIni.string() +
                             " is empty."),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(testdir::FilesBelow(work).empty()) << line;
        EXPECT_TRUE(fs::exists(src)) << line;
        EXPECT_EQ(HdListNew(), "<none>") << line;
    }
}
