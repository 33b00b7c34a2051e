// A fresh folder under the test area that ctest names (ONDRA_TEST_TMP), one per call.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string FreshTestDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  const char* root = std::getenv("ONDRA_TEST_TMP");
  std::filesystem::path base = (root && *root) ? root : std::filesystem::temp_directory_path();
  std::filesystem::path dir = base / ("viewer_" + tag + "_" + std::to_string(getpid()) + "_" +
                                      std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}
