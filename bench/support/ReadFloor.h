// The floor a load is measured against: a file's bytes read into fresh memory and copied once
// into a buffer that, like the record store, lives across loads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

// Reads the file and copies its bytes to copy[at...] (grown as needed); the bytes copied, or
// -1 when the file cannot be opened.
inline long ReadAndCopyOnce(const std::string& path, std::vector<uint8_t>& copy, size_t at = 0) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const size_t size = static_cast<size_t>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    const size_t got = std::fread(bytes.get(), 1, size, f);
    std::fclose(f);
    if (copy.size() < at + got) copy.resize(at + got);
    std::memcpy(copy.data() + at, bytes.get(), got);
    return static_cast<long>(got);
}

}  // namespace benchsupport
