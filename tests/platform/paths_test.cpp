/*
 * Checks the platform path helpers: NativePath's mapping of drive-letter paths onto
 * ONDRA_DRIVE_ROOT or the home folder, the running program's own path and folder, EnsureDirectory
 * on nested, file and empty paths, and the FixedStr helpers for fixed-size char fields.
 */
#include "platform/FixedStr.h"
#include "platform/Paths.h"

#include "TestTmp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

TEST(Paths, NativePathTable) {
    // Every drive letter maps to the same root; backslashes become slashes, a trailing .exe in any
    // case is dropped, and a path without a drive letter changes only its separators.
    setenv("ONDRA_DRIVE_ROOT", "/drive/root/", 1);
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"C:\\OscData\\x.osc", "/drive/root/OscData/x.osc"},
        {"c:\\OscData\\", "/drive/root/OscData/"},
        {"D:\\Data", "/drive/root/Data"},
        {"C:\\", "/drive/root/"},
        {"C:", "/drive/root/"},
        {"c:\\trace.log", "/drive/root/trace.log"},
        {"c:\\fl\\bin\\Kestrel.exe", "/drive/root/fl/bin/Kestrel"},
        {"C:\\Tools\\RUN.EXE", "/drive/root/Tools/RUN"},
        {"c:\\Quenara\\", "/drive/root/Quenara/"},
        {"/home/u/data/x.osc", "/home/u/data/x.osc"},
        {"relative/file.csv", "relative/file.csv"},
        {"sub\\file.csv", "sub/file.csv"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NativePath(c.in), c.want) << c.in;

    // An empty variable falls back to the home folder, just as an unset one does.
    setenv("ONDRA_DRIVE_ROOT", "", 1);
    EXPECT_EQ(NativePath("C:\\OscData\\"), HomeDir() + "/OscData/");
    unsetenv("ONDRA_DRIVE_ROOT");
    EXPECT_EQ(NativePath("C:\\OscData\\"), HomeDir() + "/OscData/");
}

TEST(Paths, ProgramFolderAndDirectories) {
    std::string exe = ExeFullPath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_EQ(FileNameOf(exe), "platform_tests");
    std::string dir = ExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir + "platform_tests", exe);

    std::string deep = TestTmpDir("paths") + "a/b/c";
    EXPECT_TRUE(EnsureDirectory(deep));
    EXPECT_TRUE(EnsureDirectory(deep + "/"));
    struct stat st;
    EXPECT_EQ(stat(deep.c_str(), &st), 0);
    WriteFileBytes(deep + "/file", "x");
    EXPECT_FALSE(EnsureDirectory(deep + "/file")) << "a file is not a folder";
    EXPECT_FALSE(EnsureDirectory(""));
    EXPECT_EQ(FileNameOf("c:\\data\\x.osc"), "x.osc");
}

TEST(FixedStrTest, BoundedFieldsWithAndWithoutNul) {
    // FixedStr stops at the first NUL or at the field's size, whichever comes first, so a full
    // field yields all four bytes and a length argument caps it further.
    char full[4] = {'a', 'b', 'c', 'd'};  // no NUL
    EXPECT_EQ(FixedStr(full), "abcd");
    char shortField[8] = {'x', 'y', 0, 'z', 'z', 'z', 'z', 'z'};
    EXPECT_EQ(FixedStr(shortField), "xy");
    EXPECT_EQ(FixedStr(shortField, 1), "x");
    EXPECT_EQ(FixedStr(nullptr, 5), "");
    EXPECT_EQ(std::string(full, 4), "abcd") << "reading leaves the bytes as they were";

    char dst[5];
    std::memset(dst, 'Q', sizeof dst);
    // FixedStrCopy keeps at most size minus one bytes and fills the rest with NUL: "hello world"
    // into five bytes leaves "hell\0", and "ab" clears every old Q byte.
    FixedStrCopy(dst, "hello world");
    EXPECT_EQ(std::string(dst, 5), std::string("hell\0", 5));
    FixedStrCopy(dst, "ab");
    EXPECT_EQ(std::string(dst, 5), std::string("ab\0\0\0", 5));
    FixedStrCopy(dst, "");
    EXPECT_EQ(std::string(dst, 5), std::string(5, '\0'));
}
