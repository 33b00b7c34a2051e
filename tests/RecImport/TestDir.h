// A fresh scratch folder per test (the shared test support's, named after the test), small file
// helpers, and the program starts shared by the converter and launcher tests.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Process.h"
#include "tests/support/ScratchDir.h"

namespace testdir {

inline std::filesystem::path Make(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = tag;
    if (info) name += std::string("_") + info->test_suite_name() + "_" + info->name();
    return testsupport::FreshDir(name);
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const std::filesystem::path& p) { return testsupport::ReadFile(p); }

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    testsupport::WriteFile(p, text);
}

// Every regular file below dir, as paths relative to it.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            out.push_back(std::filesystem::relative(it->path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Waits for a file another process writes (it is renamed into place when complete).
inline bool WaitForFile(const std::filesystem::path& p) {
    for (int i = 0; i < 2000; ++i) {
        if (std::filesystem::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// How a fake environment writes down a program start: "spawn <program> [<arg>]... in <folder>".
inline std::string SpawnEvent(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder) {
    std::string e = "spawn " + program;
    for (const auto& a : args) e += " [" + a + "]";
    return e + " in " + folder;
}

// A copy of a program with the platform library beside it in <dir>/bin, where the program also
// looks for its INI file. Returns the copy's path.
inline std::filesystem::path CopyProgram(const std::filesystem::path& dir,
                                         const std::filesystem::path& program,
                                         const std::filesystem::path& platformLibrary) {
    const std::filesystem::path bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path copy = bin / program.filename();
    std::filesystem::copy_file(program, copy);
    std::filesystem::copy_file(platformLibrary, bin / platformLibrary.filename());
    return copy;
}

// Starts a program with an argument vector and waits for its exit code; -1 (and a failed test)
// when it does not start.
inline int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    const platform::SpawnResult r = platform::SpawnProcess(program.string(), args, "");
    EXPECT_TRUE(r.ok);
    return r.ok ? platform::WaitProcess(r.pid, -1) : -1;
}

// Runs a program with an argument vector in workDir (empty: this process's folder) and reads its
// standard error until it holds `wanted` (or, with an empty `wanted`, until the program ends); a
// program still running then is killed. At most timeoutMs in all. status gets the exit status
// (128 + signal number when a signal ended it, -1 when it could not be started). inChild, when
// given, runs in the child before the program starts (limits, signal dispositions).
struct StderrRun {
    int status = -1;
    bool ended = false;  // ended by itself, not killed
    std::string err;
};
inline StderrRun RunReadingStderr(const std::filesystem::path& program,
                                  const std::vector<std::string>& args, const std::string& wanted,
                                  const std::filesystem::path& workDir = {}, int timeoutMs = 60000,
                                  const std::function<void()>& inChild = {}) {
    StderrRun r;
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(122);
        if (inChild) inChild();
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return r;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    while (open && (wanted.empty() || r.err.find(wanted) == std::string::npos)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            open = false;
        else
            r.err.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        r.ended = true;
    } else if (!open && ::waitpid(pid, &status, 0) == pid) {
        r.ended = true;  // its standard error closed as it ended
    } else {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace testdir
