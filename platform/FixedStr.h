// Bounded reading and writing of fixed char fields (record layouts, saved blocks) that may lack a
// terminating NUL. Reading never modifies the stored bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// The bytes up to the first NUL, or all n bytes when there is none.
inline std::string FixedStr(const char* field, size_t n) {
    if (field == nullptr) return {};
    const void* nul = std::memchr(field, 0, n);
    return std::string(field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : n);
}

template <size_t N>
std::string FixedStr(const char (&field)[N]) {
    return FixedStr(field, N);
}

// Length of the text in a fixed field (strnlen).
inline size_t FixedLen(const char* field, size_t n) {
    const void* nul = std::memchr(field, 0, n);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : n;
}

// Copies at most n - 1 bytes of src, terminates, and zero-fills the rest of the field.
inline void FixedStrCopy(char* dst, size_t n, std::string_view src) {
    if (n == 0) return;
    size_t len = src.size() < n - 1 ? src.size() : n - 1;
    if (len) std::memcpy(dst, src.data(), len);
    std::memset(dst + len, 0, n - len);
}

template <size_t N>
void FixedStrCopy(char (&dst)[N], std::string_view src) {
    FixedStrCopy(dst, N, src);
}

}  // namespace platform
