/*
 * Runs real child programs to check the process helpers. SpawnProcess starts a program with
 * literal arguments and an optional working folder. WaitProcess gives the exit code, -1 while the
 * child still runs or for no child, and 128 plus the signal number after a signal.
 * TerminateProcess and KillProcess end a child. RunProcessAndWait spawns and waits in one call,
 * giving -1 for a signal or a time-out, and ends a program that outlives it. SpawnDetached starts
 * a program that nobody waits for.
 */
#include "platform/Process.h"

#include "TestTmp.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>

using namespace platform;

TEST(Process, SpawnAndWaitForExitStatus) {
    SpawnResult r = SpawnProcess("/bin/true", {}, "");
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.pid, 0);
    // A time-out of -1 waits as long as the child runs.
    EXPECT_EQ(WaitProcess(r.pid, -1), 0);

    r = SpawnProcess("/bin/false", {}, "");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(WaitProcess(r.pid, 10000), 1);

    r = SpawnProcess("sh", {"-c", "exit 7"}, "");  // found through PATH
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(WaitProcess(r.pid, -1), 7);

    // A start that fails reports the errno in error; pid 0 is no child, so waiting on it gives -1.
    r = SpawnProcess("/no/such/program", {}, "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_EQ(WaitProcess(0, 0), -1);
}

TEST(Process, ArgumentsArePassedLiterallyNeverThroughAShell) {
    std::string dir = TestTmpDir("process");
    std::string out = dir + "args.txt";
    std::string marker = dir + "injected";
    unlink(marker.c_str());
    // Each argument carries shell syntax; were any of them run through a shell, the marker file
    // would appear or the printed lines would differ, and the empty argument must still arrive as
    // [].
    const std::vector<std::string> args = {"with space",
                                           "$(touch " + marker + ")",
                                           "; touch " + marker,
                                           "'quoted'",
                                           "\"dq\"",
                                           "*",
                                           ""};
    // printf prints each argument on its own line, exactly as received.
    std::vector<std::string> argv = {"-c", "for a; do printf '[%s]\\n' \"$a\"; done > \"$0\"", out};
    // sh -c script $0 $1...: $0 is the output file, the rest are the arguments.
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnResult r = SpawnProcess("/bin/sh", argv, "");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(WaitProcess(r.pid, -1), 0);
    std::string want;
    for (const auto& a : args) want += "[" + a + "]\n";
    EXPECT_EQ(ReadFileBytes(out), want);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "an argument was run by a shell";
}

TEST(Process, WorkingFolder) {
    std::string dir = TestTmpDir("process") + "work";
    EnsureDirectory(dir);
    // The relative here.txt lands in dir only if the child started there.
    SpawnResult r = SpawnProcess("/bin/sh", {"-c", "pwd > here.txt"}, dir);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(WaitProcess(r.pid, -1), 0);
    std::string pwd = ReadFileBytes(dir + "/here.txt");
    EXPECT_EQ(pwd, dir + "\n");

    r = SpawnProcess("/bin/true", {}, dir + "/missing");
    EXPECT_FALSE(r.ok) << "a working folder that does not exist fails the start";
}

TEST(Process, TimeOutLeavesTheChildRunningAndTerminateEndsIt) {
    SpawnResult r = SpawnProcess("/bin/sleep", {"30"}, "");
    ASSERT_TRUE(r.ok);
    // Time-outs of 0 and 50 ms return -1 without ending the sleeper, which TerminateProcess then
    // stops.
    EXPECT_EQ(WaitProcess(r.pid, 0), -1);
    EXPECT_EQ(WaitProcess(r.pid, 50), -1);
    EXPECT_TRUE(TerminateProcess(r.pid));
    // SIGTERM is 15, so the status is 143; SIGKILL below gives 128 + 9 = 137.
    EXPECT_EQ(WaitProcess(r.pid, -1), 128 + 15);
    EXPECT_FALSE(TerminateProcess(r.pid)) << "the child is gone";
    EXPECT_FALSE(TerminateProcess(0));

    r = SpawnProcess("/bin/sleep", {"30"}, "");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(KillProcess(r.pid));
    EXPECT_EQ(WaitProcess(r.pid, -1), 128 + 9);
}

TEST(Process, RunAndWaitGivesTheExitCodeOrMinusOne) {
    std::string dir = TestTmpDir("process");
    struct Case {
        const char* what;
        std::string script;
        int timeoutMs;
        int want;
    };
    // Unlike WaitProcess, a death by signal gives -1 here rather than 128 plus the signal.
    const Case cases[] = {
        {"success", "exit 0", 10000, 0},
        {"failure code", "exit 2", 10000, 2},
        {"no time-out", "exit 3", -1, 3},
        {"ended by a signal", "kill -TERM $$", 10000, -1},
        {"slower than the time-out", "exec sleep 30", 100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunProcessAndWait("/bin/sh", {"-c", c.script}, "", c.timeoutMs), c.want)
            << c.what;

    int error = 0;
    EXPECT_EQ(RunProcessAndWait(dir + "no-such-program", {}, "", 1000, &error), -1);
    EXPECT_EQ(error, ENOENT);

    // The program that outlived its time is gone when the call returns.
    const std::string pidFile = dir + "sleeper.pid";
    unlink(pidFile.c_str());
    // exec hands the shell's pid to sleep, so the pid in the file is the sleeper's; kill with
    // signal 0 failing afterwards shows that it was ended.
    EXPECT_EQ(
        RunProcessAndWait("/bin/sh", {"-c", "echo $$ > \"$0\"; exec sleep 30", pidFile}, "", 300),
        -1);
    const int pid = std::atoi(ReadFileBytes(pidFile).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_NE(kill(pid, 0), 0) << "the timed-out program still runs";
}

TEST(Process, DetachedProgramRunsOnItsOwn) {
    std::string dir = TestTmpDir("process");
    const std::string out = dir + "detached.txt";
    unlink(out.c_str());
    SpawnResult r = SpawnDetached("/bin/sh", {"-c", "echo ran > \"$0\"", out}, "");
    ASSERT_TRUE(r.ok);
    // Nothing waits on a detached child, so the file is polled up to 500 times at 10 ms, five
    // seconds in all.
    for (int i = 0; i < 500 && ReadFileBytes(out) != "ran\n"; ++i) usleep(10000);
    EXPECT_EQ(ReadFileBytes(out), "ran\n");
    EXPECT_FALSE(SpawnDetached(dir + "missing", {}, "").ok);
}
