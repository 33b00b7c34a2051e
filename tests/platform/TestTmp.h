// The platform tests' scratch folder (one per test program) and file helpers, from the shared
// test support.
#pragma once

#include "platform/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchDir.h"

// <test area>/<name>-<pid>/, created.
inline std::string TestTmpDir(const std::string& name) {
    return testsupport::ProcessDir(name).string() + "/";
}

inline std::string ReadFileBytes(const std::string& path) { return testsupport::ReadFile(path); }

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    testsupport::WriteFile(path, bytes);
}
