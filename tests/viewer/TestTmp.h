// A fresh folder under the test area that ctest names (ONDRA_TEST_TMP), one per call.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/ScratchDir.h"

inline std::string FreshTestDir(const std::string& tag) {
    return testsupport::FreshDir("viewer_" + tag).string() + "/";
}
