// The reader's text helpers that messages and the sections share.
#include <algorithm>

#include "record/comtrade/Reader.h"

namespace comtrade::reader {

namespace {

// Appends `s` to `q`. `limit` counts only the bytes added here, so a caller's prefix such as the
// opening quote is not counted. The limit is checked before each character, so a multibyte
// character is never split, and the output may run up to 3 bytes past it. "..." is added only
// while input remains.
void AppendPrintable(std::string& q, SV s, size_t limit) {
    const size_t start = q.size();
    size_t i = 0;
    while (i < s.size()) {
        if (q.size() - start >= limit) {
            q += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3 and 11110xxx gives 4. A stray continuation byte or a byte of 0xF8 and above
        // gives 0 and becomes '?'.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // Rejects overlong forms (C0 and C1 leads, E0 below A0, F0 below 90), surrogates (ED A0
        // and above), and code points past U+10FFFF (F4 90 and above, F5 and up).
        if (ok && n == 2) ok = c >= 0xC2;
        if (ok && n == 3) {
            const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && n == 4) {
            const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        // A bad sequence costs one '?' per byte; its continuation bytes then fail on their own.
        if (!ok) {
            q += '?';
            ++i;
        } else if (n == 1) {
            q += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
            ++i;
        } else {
            q.append(s.substr(i, n));
            i += n;
        }
    }
}

}  // namespace

std::string Printable(SV s, size_t limit) {
    std::string q;
    // The extra 3 bytes are for "...".
    q.reserve(std::min(s.size(), limit) + 3);
    AppendPrintable(q, s, limit);
    return q;
}

std::string Quoted(SV s) {
    std::string q;
    // The extra 5 bytes are for the two quotes and "...".
    q.reserve(std::min(s.size(), kQuotedBytes) + 5);
    q += '"';
    AppendPrintable(q, s, kQuotedBytes);
    q += '"';
    return q;
}

std::string FileName(const std::string& name) { return Printable(name, 4096); }

const char* FormatName(DataFormat f) {
    switch (f) {
        case DataFormat::Ascii: return "ASCII";
        case DataFormat::Binary: return "BINARY";
        case DataFormat::Binary32: return "BINARY32";
        case DataFormat::Float32: return "FLOAT32";
    }
    return "";
}

bool FormatOf(SV s, DataFormat& f) {
    for (DataFormat k : {DataFormat::Ascii, DataFormat::Binary, DataFormat::Binary32,
                         DataFormat::Float32})
        if (EqualNoCase(s, FormatName(k))) {
            f = k;
            return true;
        }
    return false;
}

std::string TrimmedText(const uint8_t* b, size_t n) {
    // Unlike DataTextSize, this cuts at the first 0x1A anywhere, then drops the blank tail.
    n = TextSize(b, n);
    while (n > 0 && (b[n - 1] == '\n' || b[n - 1] == '\r' || IsBlank(static_cast<char>(b[n - 1]))))
        --n;
    return std::string(reinterpret_cast<const char*>(b), n);
}

}  // namespace comtrade::reader
