/*
 * Checks the plug-in loader end to end. It lists the test plug-ins in the test program's folder by
 * prefix and suffix, in name order. It loads them by absolute path, then looks up exported entry
 * points and calls them. It also checks that a null handle, a missing file and a non-library file
 * each give null.
 */
#include "platform/DynLib.h"
#include "platform/Paths.h"

#include "TestTmp.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DynLib, FindsLoadsAndLooksUpPlugins) {
    std::string dir = ExeDir() + "platform_plugins";
    // The asserts expect exactly three matches, in name order; a trailing slash on the folder
    // gives the same paths.
    auto files = ListFiles(dir, "Plg_", ".so");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], dir + "/Plg_FakeA.so");
    EXPECT_EQ(files[1], dir + "/Plg_FakeB.so");
    EXPECT_EQ(files[2], dir + "/Plg_Partial.so");
    EXPECT_EQ(ListFiles(dir + "/", "Plg_Fake", ".so").size(), 2u);
    EXPECT_TRUE(ListFiles(dir, "Plg_", ".dll").empty());
    EXPECT_TRUE(ListFiles(dir + "/missing", "", "").empty());

    std::string err;
    void* a = LoadLibraryAbs(files[0], &err);
    ASSERT_NE(a, nullptr) << err;
    auto id = reinterpret_cast<int (*)()>(FindSymbol(a, "FakeId"));
    auto twice = reinterpret_cast<int (*)(int)>(FindSymbol(a, "FakeTwice"));
    ASSERT_NE(id, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(id(), 1);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(FindSymbol(a, "HiddenHelper"), nullptr) << "only exported names are visible";

    void* p = LoadLibraryAbs(files[2], &err);
    ASSERT_NE(p, nullptr) << err;
    // The third file exports only FakeId, and its FakeId returns 3.
    EXPECT_NE(FindSymbol(p, "FakeId"), nullptr);
    EXPECT_EQ(FindSymbol(p, "FakeTwice"), nullptr);
    // RTLD_LOCAL: each plug-in's names stay its own.
    EXPECT_EQ(reinterpret_cast<int (*)()>(FindSymbol(p, "FakeId"))(), 3);
    FreeLibrary(p);
    FreeLibrary(a);

    EXPECT_EQ(FindSymbol(nullptr, "FakeId"), nullptr);
    err.clear();
    // A missing file gives null and fills err.
    EXPECT_EQ(LoadLibraryAbs(dir + "/Plg_None.so", &err), nullptr);
    EXPECT_FALSE(err.empty());
    // A file that is not a library.
    std::string junk = TestTmpDir("dynlib") + "Plg_Junk.so";
    WriteFileBytes(junk, "not an ELF file");
    EXPECT_EQ(LoadLibraryAbs(junk, &err), nullptr);
    // A null error pointer is allowed and still gives null.
    EXPECT_EQ(LoadLibraryAbs(junk, nullptr), nullptr);
}
