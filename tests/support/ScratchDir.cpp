/*
 * Places every scratch path under TestArea. FreshDir gives a new emptied folder on each call,
 * while ProcessDir hands back one kept folder per process. ReadFile and WriteFile handle whole
 * files as raw bytes.
 */
#include "tests/support/ScratchDir.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testsupport {

std::filesystem::path TestArea() {
    const char* base = std::getenv("ONDRA_TEST_TMP");
    // An empty variable counts as unset.
    if (base != nullptr && *base != '\0') return base;
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    // Falls back to /tmp when the system cannot name a temporary folder.
    return ec ? std::filesystem::path("/tmp") : tmp;
}

std::filesystem::path FreshDir(const std::string& tag) {
    // The atomic counter gives distinct numbers even to threads calling at once.
    static std::atomic<int> counter{0};
    std::string name = tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // Slashes in the tag become underscores, so "a/b" yields one folder "a_b_<pid>_<n>" rather
    // than a nested one.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path dir = TestArea() / name;
    std::error_code ec;
    // Errors are ignored. A same-named folder left by an earlier process with the same pid is
    // emptied first.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::filesystem::path ProcessDir(const std::string& tag) {
    const std::filesystem::path dir = TestArea() / (tag + "-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unopenable file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
