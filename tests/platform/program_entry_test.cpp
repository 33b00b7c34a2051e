#include "platform/ProgramEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/ScratchDir.h"

// The INI file of the launcher and the converter sits beside the program.
TEST(ProgramEntry, IniBesideTheProgram) {
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/bin/Launcher", "/opt/bin/Launcher.INI"},
        {"/home/u/.local/bin/RecImport", "/home/u/.local/bin/RecImport.INI"},
        {"/opt/\xE3\x81\x82/\xE3\x81\x82.bin", "/opt/\xE3\x81\x82/\xE3\x81\x82.INI"},  // "あ.bin"
        {"/opt/bin/Launcher.exe", "/opt/bin/Launcher.INI"},
        {"/opt/bin/RecImport.exe", "/opt/bin/RecImport.INI"},
        {"/opt/v1.2/RecImport", "/opt/v1.2/RecImport.INI"},  // a dot in a folder is no extension
        {"RecImport", "RecImport.INI"},
    };
    for (const auto& [exe, ini] : cases) EXPECT_EQ(platform::IniPathForProgram(exe), ini) << exe;
}

// A wait read from the INI file is bounded: a value past the longest wait (one too large for an
// int too, which must not wrap into some other wait) gives the longest wait, a negative one none;
// both are said on standard error, naming the key and the file.
TEST(ProgramEntry, WaitsFromTheIniAreBounded) {
    const std::string ini = testsupport::ProcessDir("program_entry").string() + "/Waits.INI";
    struct Case {
        const char* line;  // the value line of [Set], or none
        int want;
        bool said;
    } cases[] = {
        {nullptr, 1000, false},
        {"Sleep=", 1000, false},
        {"Sleep=250", 250, false},
        {"Sleep= 60000 ms", 60000, false},
        {"Sleep=abc", 0, false},
        {"Sleep=60001", platform::kLongestWaitMs, true},
        {"Sleep=2147483647", platform::kLongestWaitMs, true},
        {"Sleep=99999999999", platform::kLongestWaitMs, true},
        {"Sleep=-4000000", 0, true},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(ini, std::string("[Set]\n") + (c.line ? c.line : "") + "\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::IniGetWaitMs(ini, "Set", "Sleep", 1000), c.want) << c.line;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.said) {
            EXPECT_NE(err.find(std::string(c.line) + " in [Set] of " + ini +
                               " is outside 0 to 60000 milliseconds; waiting " +
                               std::to_string(c.want) + " milliseconds"),
                      std::string::npos)
                << err;
        } else {
            EXPECT_EQ(err, "") << c.line;
        }
    }
}
