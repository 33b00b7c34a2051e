// A scratch folder for one test program: $ONDRA_TEST_TMP/<name>-<pid> (created), else /tmp.
#pragma once

#include "platform/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string TestTmpDir(const std::string& name) {
    const char* base = std::getenv("ONDRA_TEST_TMP");
    std::string dir = (base && *base ? std::string(base) : std::string("/tmp")) + "/" + name + "-" +
                      std::to_string(getpid());
    platform::EnsureDirectory(dir);
    return dir + "/";
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
