#include "platform/ProgramEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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
