// The mapping's text helpers: formatting, trimming and case of plain ASCII, and names put into
// the store's own encoding. Nothing outside the mapping includes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace comtrade::mapping {

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

inline std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

inline std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

inline std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// A number as the notes give it ("%.10g").
std::string NumberText(double v);

// A text in the store's encoding, cut to the field; true when it reads back as the text.
bool StoreText(char* field, size_t size, const std::string& utf8);

}  // namespace comtrade::mapping
