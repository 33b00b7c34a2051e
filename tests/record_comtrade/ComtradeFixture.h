// Small COMTRADE fixtures for the reader's tests: configuration texts edited line by line, binary
// rows built field by field, and checks on notes and messages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "record/Comtrade.h"

namespace ctfix {

using Notes = std::vector<std::string>;

// A 1999 configuration of two analog channels and one digital, ASCII, one rate: line k of the
// file is Base1999()[k - 1].
inline std::vector<std::string> Base1999() {
    return {
        "Station,Device,1999",
        "3,2A,1D",
        "1,IA,A,Line1,A,0.5,0.25,10,-32767,32767,100,1,P",
        "2,VA,A,Line1,kV,0.01,0,0,-32767,32767,110,0.11,S",
        "1,Trip,,Line1,0",
        "50",
        "1",
        "1000,20",
        "12/01/2011,05:55:30.075011",
        "12/01/2011,05:55:30.078261",
        "ASCII",
        "1",
    };
}

// Lines joined with LF after each; an edit {k, text} replaces line k (1-based) or, past the end,
// appends it; the text "<cut>" ends the file before line k.
using Edits = std::vector<std::pair<int, std::string>>;
inline std::string Text(std::vector<std::string> lines, const Edits& edits = {}) {
    size_t cut = SIZE_MAX;
    for (const auto& [k, text] : edits) {
        if (text == "<cut>") {
            cut = std::min(cut, static_cast<size_t>(k - 1));
            continue;
        }
        if (static_cast<size_t>(k) > lines.size()) lines.resize(static_cast<size_t>(k));
        lines[static_cast<size_t>(k - 1)] = text;
    }
    std::string t;
    for (size_t i = 0; i < lines.size() && i < cut; ++i) t += lines[i] + "\n";
    return t;
}

inline const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

inline bool HasNote(const Notes& notes, const std::string& part) {
    for (const std::string& n : notes)
        if (n.find(part) != std::string::npos) return true;
    return false;
}

inline std::string Joined(const Notes& notes) {
    std::string t;
    for (const std::string& n : notes) t += "[" + n + "] ";
    return t;
}

// Whether the text is valid UTF-8 (a message must be).
inline bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

inline void ExpectParts(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& p : parts)
        EXPECT_NE(text.find(p), std::string::npos) << "\"" << p << "\" not in: " << text;
}

// Little-endian fields of a binary row.
inline void PutU16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
inline void PutU32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutI16(std::string& b, int16_t v) { PutU16(b, static_cast<uint16_t>(v)); }
inline void PutI32(std::string& b, int32_t v) { PutU32(b, static_cast<uint32_t>(v)); }
inline void PutF32(std::string& b, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(b, u);
}

// A configuration of nA analog and nD digital channels (a = 1, b = 0), one rate of `declared`
// samples, in the format.
inline comtrade::Config MakeConfig(int nA, int nD, comtrade::DataFormat f, int64_t declared) {
    comtrade::Config c;
    c.revision = 1999;
    for (int k = 0; k < nA; ++k) {
        comtrade::AnalogChannel a;
        a.number = k + 1;
        a.name = "A" + std::to_string(k + 1);
        c.analog.push_back(a);
    }
    for (int k = 0; k < nD; ++k) {
        comtrade::DigitalChannel d;
        d.number = k + 1;
        d.name = "D" + std::to_string(k + 1);
        c.digital.push_back(d);
    }
    c.rates.push_back({1000.0, declared});
    c.declaredSamples = declared;
    c.format = f;
    return c;
}

// Value x of analog channel k in a row, NaN when missing.
inline double ValueAt(const comtrade::Data& d, int k, int64_t row) {
    double v;
    uint8_t missing;
    d.Analog(k, row, 1, &v, &missing);
    return missing ? NAN : v;
}

inline int BitAt(const comtrade::Data& d, int k, int64_t row) {
    uint8_t v;
    d.Digital(k, row, 1, &v);
    return v;
}

}  // namespace ctfix
