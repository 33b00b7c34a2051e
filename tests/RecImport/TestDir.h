// A fresh scratch folder per test (the shared test support's, named after the test), small file
// helpers, and the program starts shared by the converter and launcher tests.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

}  // namespace testdir
