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
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' ||
                            s[i] == '\v' || s[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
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
