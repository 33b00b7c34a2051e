// Handing the record to outside programs, with fake programs (shell scripts written here) in
// place of the locator, the fault estimation and the load-characteristics programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/FakeProgram.h"
#include "TestTmp.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "record/ComputedChannels.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/OutsidePrograms.h"

using namespace outside;

namespace {

using testsupport::WriteScript;

// Ignores whether the read succeeded; callers compare the text itself, so a failed read shows up
// as a mismatch.
std::string ReadText(const std::string& path) {
    std::string s;
    platform::ReadWholeFile(path, s);
    return s;
}

// Adapts platform::RunProcessAndWait to the ProcessRun signature so the code under test starts
// real processes, here the fake shell scripts, with the given time limit.
ProcessRun RealRun() {
    return [](const Command& c, int timeoutMs) {
        return platform::RunProcessAndWait(c.program, c.args, "", timeoutMs);
    };
}

// Reads the j-th 16-bit sample of an estimation record: samples begin after the 58-byte header,
// and memcpy avoids an unaligned read.
int16_t Sample(const std::vector<uint8_t>& rec, int j) {
    int16_t v;
    std::memcpy(&v, rec.data() + 58 + 2 * j, 2);
    return v;
}

// Builds a 3840 Hz synthetic record in which channels 7 and 12 are the only element-14
// (residual-current) channels. The value c * 1000 + n % 997 tells apart both the channel and the
// position of every sample.
void MakeRecordWithIo(int length) {
    SyntheticRecordOptions o;
    o.length = length;
    o.frequency = 3840;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    for (int c = 0; c < kAnalogChannels; ++c) {
        // Clears element 14 from every channel first, so the two set below are the only ones and 7
        // is found first.
        if (st.Channels[c].Elem == 14) st.Channels[c].Elem = 0;
        for (int n = 0; n < kMaxSamples; ++n)
            st.Analog[c][n] = static_cast<int16_t>(c * 1000 + n % 997);
    }
    st.Channels[7].Elem = 14;
    st.Channels[12].Elem = 14;
    // Runs after the channel changes so it sees the final element assignments.
    AlignChannelStarts();
}

}  // namespace

TEST(OutsidePrograms, LocatorRequestAndCommand) {
    std::vector<uint8_t> req;
    // The request is 272 bytes: three int32 values (12 bytes), then a 260-byte zero-padded path
    // field.
    ASSERT_TRUE(BuildLocatorRequest(10, -2, 300, "/data/rec.osc", req));
    ASSERT_EQ(req.size(), 272u);
    int32_t c[3];
    std::memcpy(c, req.data(), 12);
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[1], -2);
    EXPECT_EQ(c[2], 300);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(req.data() + 12)), "/data/rec.osc");
    // The 13-character path ends at byte 25, so its terminator and everything after it must be
    // zero.
    for (size_t i = 12 + 13; i < 272; ++i) ASSERT_EQ(req[i], 0) << i;

    std::vector<uint8_t> kept = req;
    // 259 characters plus the terminator fill the 260-byte field exactly; one more does not fit.
    EXPECT_TRUE(BuildLocatorRequest(0, 0, 0, std::string(259, 'a'), req));
    EXPECT_FALSE(BuildLocatorRequest(0, 0, 0, std::string(260, 'a'), kept));
    // A refused path leaves the output vector at its earlier size.
    EXPECT_EQ(kept.size(), 272u);

    const Command cmd = LocatorCommand("/opt/fl/Kestrel", "/my data/rec 1.osc", 5, 6, 7);
    EXPECT_EQ(cmd.program, "/opt/fl/Kestrel");
    // A path with spaces stays one argument, and the three numbers become decimal strings.
    EXPECT_EQ(cmd.args, (std::vector<std::string>{"/my data/rec 1.osc", "5", "6", "7"}));
}

TEST(OutsidePrograms, LocatorModes) {
    const std::string dir = FreshTestDir("locator");
    const std::string out = dir + "args.txt";
    // The fake locator prints its arguments, one a line, and exits with the code it is told.
    auto locator = [&](const std::string& tail) {
        const std::string prog = dir + "Kestrel";
        // Brackets around each argument show that "/d/a b.osc" arrives as a single argument.
        WriteScript(prog, "for a; do printf '[%s]\\n' \"$a\"; done > '" + out + "'\n" + tail);
        // Mode 0 with a program path: the locator is started as a process.
        return LocatorSettings{0, prog};
    };
    int sends = 0;
    LocatorSend noServer = [&](const std::vector<uint8_t>&, int32_t&) {
        ++sends;
        return false;
    };

    // In mode 0 the result is 1 only for exit code 0. A failing exit, a run past the 200 ms limit
    // and a program that does not exist all give 0.
    EXPECT_EQ(PassFileToLocator(locator("exit 0"), "/d/a b.osc", 1, 2, 3, noServer, RealRun()), 1);
    EXPECT_EQ(ReadText(out), "[/d/a b.osc]\n[1]\n[2]\n[3]\n");
    EXPECT_EQ(PassFileToLocator(locator("exit 2"), "/d/x.osc", 1, 2, 3, noServer, RealRun()), 0);
    EXPECT_EQ(
        PassFileToLocator(locator("exec sleep 30"), "/d/x.osc", 1, 2, 3, noServer, RealRun(), 200),
        0)
        << "slower than its time";
    EXPECT_EQ(PassFileToLocator({0, dir + "missing"}, "/d/x.osc", 1, 2, 3, noServer, RealRun()), 0);
    // Mode 0 never uses the send callback, even when starting the program fails.
    EXPECT_EQ(sends, 0);

    // Mode 1: the request goes to the server, nothing is started.
    int runs = 0;
    // Counts starts, to show that mode 1 never launches a process.
    ProcessRun noRun = [&](const Command&, int) {
        ++runs;
        return 0;
    };
    std::vector<uint8_t> got;
    auto server = [&](int32_t answer) {
        return LocatorSend([&, answer](const std::vector<uint8_t>& r, int32_t& reply) {
            got = r;
            reply = answer;
            return true;
        });
    };
    // In mode 1 the result follows the server's reply (1 gives 1, 0 gives 0), and a failed send
    // gives 0.
    EXPECT_EQ(PassFileToLocator({1, ""}, "/d/x.osc", 4, 5, 6, server(1), noRun), 1);
    EXPECT_EQ(got.size(), 272u);
    EXPECT_EQ(PassFileToLocator({1, ""}, "/d/x.osc", 4, 5, 6, server(0), noRun), 0);
    EXPECT_EQ(PassFileToLocator({1, ""}, "/d/x.osc", 4, 5, 6, noServer, noRun), 0);
    got.clear();
    // A 300-character path cannot be encoded, so the call returns 0 before anything is sent.
    EXPECT_EQ(PassFileToLocator({1, ""}, std::string(300, 'p'), 4, 5, 6, server(1), noRun), 0);
    EXPECT_TRUE(got.empty()) << "a path that does not fit sends nothing";
    EXPECT_EQ(runs, 0);
}

TEST(OutsidePrograms, EstimationRecord) {
    MakeRecordWithIo(2000);
    RecordStore& st = Store();
    EXPECT_EQ(FindResidualCurrentChannel(st), 7) << "the first residual-current channel";

    std::vector<uint8_t> rec = BuildEstimationRecord(st, 7, 320);
    // 16442 bytes is the 58-byte header plus 8192 two-byte sample slots.
    ASSERT_EQ(rec.size(), 16442u);
    EXPECT_EQ(rec[0] | rec[1] << 8, 32);
    EXPECT_EQ(rec[2] | rec[3] << 8, 3840);
    // The header holds 32, the sampling frequency 3840 and the 768 samples copied, each as a
    // little-endian 16-bit word.
    EXPECT_EQ(rec[4] | rec[5] << 8, 768);
    for (int b = 6; b < 58; ++b) ASSERT_EQ(rec[b], 0);
    // The window starts 320 samples before the cursor, clipped at 0, so cursor 320 starts at
    // sample 0.
    EXPECT_EQ(Sample(rec, 0), st.Analog[7][0]) << "cursor 320: from the first sample";
    EXPECT_EQ(Sample(rec, 767), st.Analog[7][767]);
    for (size_t b = 58 + 2 * 768; b < rec.size(); ++b) ASSERT_EQ(rec[b], 0);

    // Past the channel's data the samples are 0.
    rec = BuildEstimationRecord(st, 7, 1900);
    // Cursor 1900 starts at 1580; sample 419 is index 1999, the last of the 2000-sample channel,
    // and slot 420 is zero.
    EXPECT_EQ(Sample(rec, 419), st.Analog[7][1999]);
    EXPECT_EQ(Sample(rec, 420), 0);
    // The channel's start on the common axis counts.
    st.StartIndex[7] = 100;
    rec = BuildEstimationRecord(st, 7, 320);
    // The channel's StartIndex of 100 is added to the window start.
    EXPECT_EQ(Sample(rec, 0), st.Analog[7][100]);
    // Near the end of the buffers nothing is read past them.
    st.Channels[7].Length = kMaxSamples;
    st.StartIndex[7] = 0;
    rec = BuildEstimationRecord(st, 7, kMaxSamples - 10);
    // The window starts at kMaxSamples - 330, so slot 329 is the buffer's last sample and the
    // remaining slots are zero.
    EXPECT_EQ(Sample(rec, 329), st.Analog[7][kMaxSamples - 1]);
    EXPECT_EQ(Sample(rec, 330), 0);

    // Replies.
    std::vector<uint8_t> same(16442, 'x');
    // A reply buffer still the size of the record and not turned into text gives an empty cause.
    EXPECT_EQ(EstimationReply(same), "") << "a file left as it was";
    const std::string text = "Ground fault\r\nsecond line";
    // Only the first line of the reply is kept, cut at the CR LF.
    EXPECT_EQ(EstimationReply(std::vector<uint8_t>(text.begin(), text.end())), "Ground fault");
    std::vector<uint8_t> longLine(3000, 'y');
    // A single line is cut to 1023 characters.
    EXPECT_EQ(EstimationReply(longLine).size(), 1023u);
}

TEST(OutsidePrograms, EstimationRun) {
    const std::string dir = FreshTestDir("estimate");
    MakeRecordWithIo(2000);
    RecordStore& st = Store();
    st.Setting.SecondCycle = 0;
    st.Disp.TimeMode = 0;
    st.Disp.Active = 2;
    st.Disp.NewLine[2] = 319;
    EstimationOutcome r = EstimateFault(st, dir);
    EXPECT_EQ(r.kind, EstimationOutcome::TooEarly);
    EXPECT_EQ(r.text, kTooEarly);

    // The fake program checks its argument and folder and replaces the file with its answer.
    st.Disp.NewLine[2] = 384;
    // The fake program is OUTPUT in the given folder. It succeeds only when called with "a.txt" as
    // its argument and run in that folder, so the check proves both.
    WriteScript(dir + "OUTPUT",
                "[ \"$1\" = a.txt ] && [ -f a.txt ] && cp a.txt seen.bin && "
                "printf 'Tree contact\\r\\nmore\\n' > a.txt");
    r = EstimateFault(st, dir);
    ASSERT_EQ(r.kind, EstimationOutcome::Shown);
    EXPECT_EQ(r.text,
              "Estimation of : Ch.=\"8\" Location=\"    100.0msec\" Cause fault=\"Tree contact\"");
    std::vector<uint8_t> seen;
    ASSERT_TRUE(platform::ReadWholeFile(dir + "seen.bin", seen));
    // The file handed over is the estimation record for channel 7 at the active cursor.
    EXPECT_TRUE(seen == BuildEstimationRecord(st, 7, 384));

    // A program that leaves the file alone: an empty cause.
    WriteScript(dir + "OUTPUT", "exit 0");
    r = EstimateFault(st, dir);
    EXPECT_EQ(r.text, "Estimation of : Ch.=\"8\" Location=\"    100.0msec\" Cause fault=\"\"");

    // Cycles from cursor 0.
    st.Setting.SecondCycle = 1;
    st.Disp.TimeMode = 1;
    st.Disp.NewLine[0] = 0;
    // With SecondCycle and TimeMode set, 384 samples from cursor 0 at 0 print as 6.0 cycles.
    EXPECT_EQ(EstimationTimeText(st, 384), "   6.0cycle");

    // A program that cannot be started ends silently.
    unlink((dir + "OUTPUT").c_str());
    r = EstimateFault(st, dir);
    // When the program cannot be started, no text is shown and the outcome is Silent.
    EXPECT_EQ(r.kind, EstimationOutcome::Silent);

    for (int c = 0; c < kAnalogChannels; ++c) st.Channels[c].Elem = 0;
    r = EstimateFault(st, dir);
    // With no element-14 channel left, the estimation stops before running anything.
    EXPECT_EQ(r.kind, EstimationOutcome::NoIo);
    EXPECT_EQ(r.text, "No channels to be set as Io");
}

// The time text rounds p x 10000 / F (or p x 10 / N) as computed, so a position at an exact
// half tenth goes up even where 10000 / F has no exact binary value; a time from cursor 0 is
// the distance rounded as a whole.
TEST(OutsidePrograms, EstimationTimeTextRoundsHalfTenthsUp) {
    RecordStore& st = Store();
    st.SamplingFrequency = 3840.0;
    st.SamplesPerCycle = 64;
    struct Case {
        int secondCycle, timeMode, cursor0, p;
        const char* text;
    } cases[] = {
        {0, 0, 0, 1560, "    406.3msec"},  // 4062.5 tenths
        {0, 0, 0, 1561, "    406.5msec"},  // 4065.1
        {0, 0, 0, 12, "      3.1msec"},    // 31.25
        {0, 0, 0, 0, "      0.0msec"},
        {0, 1, 1560, 3120, "    406.3msec"},  // 1560 samples from cursor 0: 4062.5
        {0, 1, 12, 0, "     -3.1msec"},
        {1, 0, 0, 32, "   0.5cycle"},     // 5 tenths
        {1, 0, 0, 1560, "  24.4cycle"},   // 243.75
        {1, 1, 32, 384, "   5.5cycle"},   // 60 - 5
    };
    for (const Case& c : cases) {
        st.Setting.SecondCycle = c.secondCycle;
        st.Disp.TimeMode = c.timeMode;
        // NewLine[0] is cursor 0, which time mode 1 measures from. For example, 3120 - 1560 = 1560
        // samples gives 406.3 msec.
        st.Disp.NewLine[0] = c.cursor0;
        EXPECT_EQ(EstimationTimeText(st, c.p), c.text) << c.p;
    }
    // Every position of a second at 3840 Hz against the formula in exact integers.
    st.Setting.SecondCycle = 0;
    st.Disp.TimeMode = 0;
    int halves = 0;
    for (int p = 0; p < 3840; ++p) {
        const long long tenths = (2LL * p * 10000 + 3840) / (2 * 3840);  // floor(x + 0.5)
        // Counts the positions whose exact value falls on a half tenth, such as p = 1560 giving
        // 4062.5. The check after the loop makes sure the loop actually tested rounding ties.
        if ((p * 10000LL * 2) % 3840 == 0 && (p * 10000LL) % 3840 != 0) ++halves;
        char want[32];
        std::snprintf(want, sizeof want, "  %7.1fmsec", static_cast<double>(tenths) / 10.0);
        ASSERT_EQ(EstimationTimeText(st, p), want) << p;
    }
    EXPECT_GT(halves, 0);
}

TEST(OutsidePrograms, LoadCharacteristicsAndNewProcess) {
    const std::string dir = FreshTestDir("vesk");
    // Points the registry and the drive root at the test folder so no real settings are read or
    // written.
    setenv("ONDRA_REGISTRY", (dir + "registry.reg").c_str(), 1);
    setenv("ONDRA_DRIVE_ROOT", dir.c_str(), 1);
    EXPECT_EQ(VeskFolder(), "") << "no App Paths entry";
    ASSERT_TRUE(platform::RegSetString(kVeskKey, "Path", "C:\\Prog"));
    // A trailing backslash is added to the stored path only when it is missing.
    EXPECT_EQ(VeskFolder(), "C:\\Prog\\");
    ASSERT_TRUE(platform::RegSetString(kVeskKey, "Path", "C:\\Prog\\"));
    EXPECT_EQ(VeskFolder(), "C:\\Prog\\");

    const Command c = LoadCharacteristicsCommand("C:\\Prog\\", "/rec/with blank.osc", 3);
    // The Windows-style folder maps under the drive root: the drive letter is dropped and
    // backslashes become slashes.
    EXPECT_EQ(c.program, dir + "Prog/Vesk");
    EXPECT_EQ(c.args, (std::vector<std::string>{"/rec/with blank.osc", "3"}));
    // Empty folder and file still give two arguments, the first one empty.
    EXPECT_EQ(LoadCharacteristicsCommand("", "", 1).args, (std::vector<std::string>{"", "1"}));

    struct Case {
        int error;
        const char* text;
    };
    const Case cases[] = {
        {ENOENT, "New file has been missed\nNot find the file name"},
        {ENOEXEC,
         "New file has been missed\nNo executable files, or not executable form of the files"},
        {ENOMEM, "New file has been missed\nOut of memory"},
        {EACCES, "New file has been missed\nFile is locked"},
        {EPERM, "New file has been missed\nFile is locked"},
        {EIO, "New file has been missed\nAn error has happened"},
    };
    // EACCES and EPERM share one text, and EIO falls to the general "An error has happened" text.
    for (const Case& k : cases) EXPECT_EQ(NewProcessFailureText(k.error), k.text) << k.error;
    // Clears the overrides so later tests see the real environment.
    unsetenv("ONDRA_REGISTRY");
    unsetenv("ONDRA_DRIVE_ROOT");
}

TEST(OutsidePrograms, ComtradeFolder) {
    const std::string dir = FreshTestDir("comtrade_folder");
    setenv("ONDRA_DRIVE_ROOT", dir.c_str(), 1);
    const std::string folder = dir + "Comtrade";
    struct stat st;

    // Missing: made, and passed on with a separator at its end.
    ComtradeFolder f = PrepareComtradeFolder();
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(f.created);
    // The returned path ends with "/" so file names can be appended directly.
    EXPECT_EQ(f.path, folder + "/");
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // There as a folder: used as it is, with what it holds.
    std::ofstream(folder + "/earlier.cfg") << "kept";
    f = PrepareComtradeFolder();
    EXPECT_TRUE(f.ok);
    EXPECT_FALSE(f.created) << "no new folder";
    EXPECT_EQ(f.path, folder + "/");
    // An existing folder is reused without clearing what it holds.
    EXPECT_EQ(ReadText(folder + "/earlier.cfg"), "kept");

    // A file of that name is neither replaced nor written into.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "a file";
    f = PrepareComtradeFolder();
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.created);
    // A plain file with the folder's name makes the call fail and stays untouched.
    EXPECT_EQ(ReadText(folder), "a file");

    // A drive root that cannot hold the folder: not ok, nothing made.
    setenv("ONDRA_DRIVE_ROOT", (folder + "/below").c_str(), 1);
    EXPECT_FALSE(PrepareComtradeFolder().ok);
    unsetenv("ONDRA_DRIVE_ROOT");
}
