// The launcher with a temporary INI file, a fake clock and a fake or a recording viewer.
#include <gtest/gtest.h>

#include "Launcher/LauncherApp.h"
#include "platform/Process.h"
#include "tests/RecImport/TestDir.h"

using namespace launcher;
namespace fs = std::filesystem;

namespace {

// Each test gets its own directory, with a drive root exported as ONDRA_DRIVE_ROOT, an INI path
// and a viewer log path in it. Env() turns every sleep, spawn and message into one string in
// `events`, so a test can compare the whole sequence of side effects at once.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testdir::Make("launch");
        driveRoot = dir / "drive";
        // The drive root is exported before any RunLauncher call because, with no INI file, the
        // launcher builds the default viewer path under it.
        setenv("ONDRA_DRIVE_ROOT", driveRoot.c_str(), 1);
        ini = (dir / "Launcher.INI").string();
        log = dir / "viewer.log";
    }
    // Both variables are removed so that a later test in the same process does not inherit a root
    // or log path from this one.
    void TearDown() override {
        unsetenv("ONDRA_DRIVE_ROOT");
        unsetenv("FAKE_VIEWER_LOG");
    }

    LauncherEnv Env() {
        LauncherEnv env;
        env.iniPath = ini;
        // These callbacks capture `this`, so the returned env must not be used after the fixture
        // is gone.
        env.sleepMs = [this](int ms) { events.push_back("sleep " + std::to_string(ms)); };
        env.spawn = [this](const std::string& p, const std::vector<std::string>& a,
                           const std::string& d) {
            events.push_back(testdir::SpawnEvent(p, a, d));
            // spawnOk is read when the spawn happens, not when Env() is called, so a test may set
            // it at any point before RunLauncher.
            return spawnOk;
        };
        env.message = [this](const std::string& t, const std::string& c) {
            events.push_back("message " + t + " / " + c);
        };
        return env;
    }

    // The program itself, copied with its library into dir/bin, where it reads its INI file;
    // the fake viewer it starts writes what it got into `log`; no screen.
    fs::path Program() {
        const fs::path program = testdir::CopyProgram(dir, LAUNCHER_PATH, PLATFORM_LIB_PATH);
        // The variables are set in this process so the copied program, and the viewer it starts,
        // inherit them.
        setenv("FAKE_VIEWER_LOG", log.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return program;
    }

    fs::path dir, driveRoot, log;
    std::string ini;
    std::vector<std::string> events;
    bool spawnOk = true;
};

}  // namespace

// With no INI file the wait is 1000 ms, and the viewer is Quenara/Ondra under the drive root,
// started in Quenara.
TEST_F(LauncherTest, MissingIniWaitsOneSecondAndStartsTheDefault) {
    EXPECT_EQ(RunLauncher({"Launcher"}, Env()), 0);
    const std::vector<std::string> expected = {
        "sleep 1000", "spawn " + (driveRoot / "Quenara/Ondra").string() + " in " +
                          (driveRoot / "Quenara").string()};
    EXPECT_EQ(events, expected);
}

TEST_F(LauncherTest, ArgumentsPassedOnUnchanged) {
    // The section and key names are lowercase and the lines end in CRLF, yet the test expects
    // Sleep 25 and these paths to be used.
    testdir::WriteText(ini, "[set]\r\nsleep=25\r\nAppDir=/opt/v\r\nAppFullPath=/opt/v/Ondra\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string spawned;
    };
    const Case cases[] = {
        {{"Launcher"}, "spawn /opt/v/Ondra in /opt/v"},
        {{"Launcher", "/p", "/data/a b.osc"}, "spawn /opt/v/Ondra [/p] [/data/a b.osc] in /opt/v"},
        {{"Launcher", "$HOME;rm -rf x", "\"q\""},
         "spawn /opt/v/Ondra [$HOME;rm -rf x] [\"q\"] in /opt/v"},
    };
    for (const Case& c : cases) {
        // `events` belongs to the fixture and keeps growing, so it is cleared before each case.
        events.clear();
        EXPECT_EQ(RunLauncher(c.args, Env()), 0);
        EXPECT_EQ(events, (std::vector<std::string>{"sleep 25", c.spawned}));
    }
}

TEST_F(LauncherTest, NegativeSleepWaitsZero) {
    testdir::WriteText(ini, "[Set]\nSleep=-5\n");
    EXPECT_EQ(RunLauncher({"Launcher"}, Env()), 0);
    EXPECT_EQ(events.front(), "sleep 0");
}

TEST_F(LauncherTest, FailureMessageInTheConfiguredLanguage) {
    // A failed spawn makes RunLauncher return 1 after three events: the sleep, the spawn and the
    // message. Only Language=1 gives English; a missing key, 0 or 2 gives Japanese.
    spawnOk = false;
    const std::pair<std::string, std::string> cases[] = {
        {"", "message 起動出来ませんでした / エラー"},
        {"Language=1\n", "message Could not start. / Error"},
        {"Language=0\n", "message 起動出来ませんでした / エラー"},
        {"Language=2\n", "message 起動出来ませんでした / エラー"},
    };
    for (const auto& [line, message] : cases) {
        testdir::WriteText(ini, "[Set]\nSleep=0\n" + line);
        events.clear();
        EXPECT_EQ(RunLauncher({"Launcher", "x.osc"}, Env()), 1);
        // ASSERT rather than EXPECT, so events[2] is never read out of range.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[2], message);
    }
}

// The real process start, with a recording stand-in for the viewer.
TEST_F(LauncherTest, RealStartGetsExactlyTheArguments) {
    setenv("FAKE_VIEWER_LOG", log.c_str(), 1);
    testdir::WriteText(
        ini, "[Set]\nSleep=0\nAppDir=" + dir.string() + "\nAppFullPath=" FAKE_VIEWER_PATH "\n");
    LauncherEnv env = PlatformLauncherEnv(ini);
    std::vector<std::string> messages;
    // The message callback replaces the platform's dialog, so a failure is only recorded in
    // `messages`.
    env.message = [&](const std::string& t, const std::string&) { messages.push_back(t); };

    EXPECT_EQ(RunLauncher({"Launcher"}, env), 0);
    ASSERT_TRUE(testdir::WaitForFile(log));
    // The fake viewer logs its working directory first, then one argv line per element, starting
    // with its own full path.
    EXPECT_EQ(testdir::ReadText(log), "cwd=" + dir.string() + "\nargv=" FAKE_VIEWER_PATH "\n");

    // The log is removed so that WaitForFile waits for the second run's log rather than finding
    // the first one.
    fs::remove(log);
    EXPECT_EQ(RunLauncher({"Launcher", "/r", "a b.osc"}, env), 0);
    ASSERT_TRUE(testdir::WaitForFile(log));
    EXPECT_EQ(testdir::ReadText(log),
              "cwd=" + dir.string() + "\nargv=" FAKE_VIEWER_PATH "\nargv=/r\nargv=a b.osc\n");
    EXPECT_TRUE(messages.empty());

    testdir::WriteText(
        ini, "[Set]\nSleep=0\nLanguage=1\nAppFullPath=" + (dir / "nothing").string() + "\n");
    EXPECT_EQ(RunLauncher({"Launcher"}, PlatformLauncherEnv(ini)), 1);
    unsetenv("FAKE_VIEWER_LOG");
}

// The program itself, copied with its library beside a temporary INI file.
TEST_F(LauncherTest, ProgramExitStatus) {
    const fs::path program = Program();
    const fs::path bin = program.parent_path();
    auto run = [&](const std::vector<std::string>& args) {
        return testdir::RunProgram(program, args);
    };
    // The INI file is written beside the copied program, because that is where it reads it.
    testdir::WriteText(bin / "Launcher.INI", "[Set]\nSleep=0\nAppDir=" + dir.string() +
                                                 "\nAppFullPath=" FAKE_VIEWER_PATH "\n");
    EXPECT_EQ(run({"x.osc"}), 0);
    ASSERT_TRUE(testdir::WaitForFile(log));
    EXPECT_EQ(testdir::ReadText(log),
              "cwd=" + dir.string() + "\nargv=" FAKE_VIEWER_PATH "\nargv=x.osc\n");
    testdir::WriteText(bin / "Launcher.INI",
                       "[Set]\nSleep=0\nAppFullPath=" + (dir / "nothing").string() + "\n");
    EXPECT_EQ(run({}), 1);
}

// A wait past the longest one (also one too large for an int, which must not wrap into another
// wait) waits the longest one.
TEST_F(LauncherTest, OutOfRangeSleepWaitsTheLongestWait) {
    // 99999999999 does not fit in an int, 2147483647 is INT_MAX and 60001 is one past the bound;
    // each one must give a 60000 ms wait.
    for (const char* value : {"99999999999", "2147483647", "60001"}) {
        testdir::WriteText(ini, std::string("[Set]\nSleep=") + value + "\n");
        events.clear();
        EXPECT_EQ(RunLauncher({"Launcher"}, Env()), 0);
        EXPECT_EQ(events.front(), "sleep 60000") << value;
    }
}

// The program itself: an INI file in UTF-16 (either byte order) or UTF-8 with a byte order mark
// is read as the plain one is, and a huge wait is said on standard error at once, its bound with
// it (the run is not waited out).
TEST_F(LauncherTest, ProgramReadsEveryIniEncodingAndBoundsItsWait) {
    const fs::path program = Program();
    const fs::path bin = program.parent_path();
    const std::string text =
        "[Set]\r\nSleep=0\r\nAppDir=" + dir.string() + "\r\nAppFullPath=" FAKE_VIEWER_PATH "\r\n";
    auto utf16 = [&](bool bigEndian) {
        // A byte order mark comes first: FE FF for big-endian, FF FE for little-endian. Each ASCII
        // byte then gets a zero byte on the high side; for example 'S' becomes 00 53 big-endian
        // and 53 00 little-endian.
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : text) {  // ASCII only
            out += bigEndian ? '\0' : c;
            out += bigEndian ? c : '\0';
        }
        return out;
    };
    const std::pair<const char*, std::string> files[] = {
        {"UTF-16LE", utf16(false)},
        {"UTF-16BE", utf16(true)},
        {"UTF-8", "\xEF\xBB\xBF" + text},
    };
    for (const auto& [name, bytes] : files) {
        // The log is removed for each encoding, so each check sees only that run's output.
        fs::remove(log);
        testdir::WriteText(bin / "Launcher.INI", bytes);
        EXPECT_EQ(testdir::RunProgram(program, {"x.osc"}), 0) << name;
        ASSERT_TRUE(testdir::WaitForFile(log)) << name;
        EXPECT_EQ(testdir::ReadText(log),
                  "cwd=" + dir.string() + "\nargv=" FAKE_VIEWER_PATH "\nargv=x.osc\n")
            << name;
    }

    testdir::WriteText(bin / "Launcher.INI",
                       "[Set]\nSleep=99999999999\nAppFullPath=" FAKE_VIEWER_PATH "\n");
    // The expected notice names the key, the value, the section and the INI path, followed by the
    // allowed range and the wait actually used.
    const std::string said = "Sleep=99999999999 in [Set] of " + (bin / "Launcher.INI").string() +
                             " is outside 0 to 60000 milliseconds; waiting 60000 milliseconds";
    const testdir::StderrRun r = testdir::RunReadingStderr(program, {}, said, {}, 20000);
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
}
