// A scratch folder per test, with the registry store and the drive root pointed into it, so no
// test touches the user's own files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchDir.h"

class ScratchEnv : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = testsupport::FreshDir(std::string("common_") + info->test_suite_name() + "." +
                                    info->name());
        std::filesystem::create_directories(dir / "drive");
        registry = (dir / "registry.reg").string();
        drive = (dir / "drive").string();
        setenv("ONDRA_REGISTRY", registry.c_str(), 1);
        setenv("ONDRA_DRIVE_ROOT", drive.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ONDRA_REGISTRY");
        unsetenv("ONDRA_DRIVE_ROOT");
    }

    static std::string ReadFile(const std::string& path) { return testsupport::ReadFile(path); }

    std::filesystem::path dir;
    std::string registry;
    std::string drive;
};
