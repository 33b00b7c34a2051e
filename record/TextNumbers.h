// Numbers read from record texts (CSV text records, report lines). Both readers behave like the
// C library's atoi/atof on well-formed text, but never overflow: an integer outside the i32 range
// saturates, and a fraction that is not finite is given back as written for the caller to judge.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace record_text {

// Leading blanks, an optional sign and decimal digits; anything after the digits is ignored.
// No digits gives 0. Saturates to [INT32_MIN, INT32_MAX].
inline int32_t ToInt32(std::string_view s) {
    // One test per character where it can be: a CSV record reads some twenty numbers a line.
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end && (*p == ' ' || static_cast<unsigned char>(*p - '\t') <= '\r' - '\t')) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p - '0')) <= 9; ++p) {
        v = v * 10 + digit;
        if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;  // stays saturated
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A decimal fraction as strtod reads it ("C" numeric locale); no number gives 0.0.
inline double ToDouble(std::string_view s) {
    std::string text(s);  // NUL-terminated copy
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace record_text
