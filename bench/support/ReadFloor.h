// The floor a load is measured against: a file's bytes read and copied once, with memory that,
// like the record store's, lives across loads. Both the buffer the file is read into and the
// buffer it is copied to are kept and grown as needed, so that the floor is the reading and the
// copying themselves and not the system's cost of handing out fresh pages on every load.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace benchsupport {

// Reads the file into `bytes` (grown as needed, kept by the caller across calls) and copies
// them to copy[at...] (grown as needed); the bytes copied, or -1 when the file cannot be opened.
inline long ReadAndCopyOnce(const std::string& path, std::vector<uint8_t>& bytes,
                            std::vector<uint8_t>& copy, size_t at = 0) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const size_t size = static_cast<size_t>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    if (bytes.size() < size) bytes.resize(size);
    const size_t got = std::fread(bytes.data(), 1, size, f);
    std::fclose(f);
    if (copy.size() < at + got) copy.resize(at + got);
    std::memcpy(copy.data() + at, bytes.data(), got);
    return static_cast<long>(got);
}

}  // namespace benchsupport
