#include "platform/Process.h"

#include "TestTmp.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

TEST(Process, SpawnAndWaitForExitStatus) {
    SpawnResult r = SpawnProcess("/bin/true", {}, "");
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.pid, 0);
    EXPECT_EQ(WaitProcess(r.pid, -1), 0);

    r = SpawnProcess("/bin/false", {}, "");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(WaitProcess(r.pid, 10000), 1);

    r = SpawnProcess("sh", {"-c", "exit 7"}, "");  // found through PATH
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(WaitProcess(r.pid, -1), 7);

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
    const std::vector<std::string> args = {
        "with space", "$(touch " + marker + ")", "; touch " + marker, "'quoted'", "\"dq\"", "*", ""};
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
    EXPECT_EQ(WaitProcess(r.pid, 0), -1);
    EXPECT_EQ(WaitProcess(r.pid, 50), -1);
    EXPECT_TRUE(TerminateProcess(r.pid));
    EXPECT_EQ(WaitProcess(r.pid, -1), 128 + 15);
    EXPECT_FALSE(TerminateProcess(r.pid)) << "the child is gone";
    EXPECT_FALSE(TerminateProcess(0));

    r = SpawnProcess("/bin/sleep", {"30"}, "");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(KillProcess(r.pid));
    EXPECT_EQ(WaitProcess(r.pid, -1), 128 + 9);
}
