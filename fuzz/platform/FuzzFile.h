// Writes each fuzz input to one scratch file that the reader under test opens by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline const std::string& FuzzScratchFile(const char* suffix) {
    static const std::string path = [suffix] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/ondra-fuzz-" + std::to_string(getpid()) + suffix;
    }();
    return path;
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}
