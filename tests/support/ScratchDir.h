// The one scratch-folder helper of the test suites. Every file a test writes lies under the test
// area that ctest names ($ONDRA_TEST_TMP), else under the system's temporary folder, so no test
// touches a user's own files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// $ONDRA_TEST_TMP, else the system's temporary folder.
std::filesystem::path TestArea();

// A fresh, empty folder <area>/<tag>_<pid>_<n>: a new one on every call.
std::filesystem::path FreshDir(const std::string& tag);

// <area>/<tag>-<pid>, created when missing and kept: one folder that the tests of one process
// share (each names its own files in it).
std::filesystem::path ProcessDir(const std::string& tag);

// Whole-file helpers for fixtures: the bytes ("" when unreadable), and a file of the given bytes.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace testsupport
