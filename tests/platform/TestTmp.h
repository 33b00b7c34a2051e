// The platform tests' scratch folder (one per test program) and file helpers, from the shared
// test support.
#pragma once

#include "platform/Paths.h"

#include <unistd.h>

#include <cstdint>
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

// UTF-8 (BMP only) to UTF-16 with a byte-order mark, as Windows writes its export and INI files
// (little-endian) or another editor may (big-endian); made here, not by the code under test.
inline std::string Utf16File(const std::string& utf8, bool bigEndian = false) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if (c < 0xE0) {
            cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            i += 3;
        }
        const char lo = static_cast<char>(cp & 0xFF), hi = static_cast<char>(cp >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}
inline std::string Utf16LeFile(const std::string& utf8) { return Utf16File(utf8); }
