#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// One conversion through iconv; bytes it refuses are replaced and skipped, so the conversion never
// stops early.
std::string Convert(const char* to, const char* from, std::string_view in, const char* bad,
                    size_t badSkipLeadPair) {
    std::string out;
    if (in.empty()) return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[1024];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): replace and step over it.
        out.append(bad);
        size_t skip = 1;
        if (badSkipLeadPair == 1) {
            // CP932: an undecodable double-byte pair counts as one character when its second byte
            // is a valid trail byte.
            unsigned char c = static_cast<unsigned char>(*src);
            if (IsCp932LeadByte(c) && left >= 2) {
                unsigned char t = static_cast<unsigned char>(src[1]);
                if (t >= 0x40 && t <= 0xFC && t != 0x7F) skip = 2;
            }
        } else if (badSkipLeadPair == 3) {
            skip = 2;  // UTF-16 input: one code unit
        } else if (badSkipLeadPair == 2) {
            // UTF-8 input: skip the whole (well-formed) character that has no CP932 form.
            unsigned char c = static_cast<unsigned char>(*src);
            size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            size_t i = 1;
            while (i < n && i < left && (static_cast<unsigned char>(src[i]) & 0xC0) == 0x80) ++i;
            skip = i;
        }
        if (skip > left) skip = left;
        src += skip;
        left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state.
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    iconv_close(cd);
    return out;
}

// Both code pages write the 128 ASCII characters as the same single bytes: such a text needs
// no conversion (nor the converter's set-up, which costs many times the text's own bytes).
bool AllAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    if (AllAscii(cp932)) return std::string(cp932);
    return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD", 1);
}

std::string Utf8ToCp932(std::string_view utf8) {
    if (AllAscii(utf8)) return std::string(utf8);
    return Convert("CP932", "UTF-8", utf8, "?", 2);
}

bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

size_t Cp932CharStart(std::string_view text, size_t i) {
    if (i >= text.size()) return text.size();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t len =
            IsCp932LeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
        if (i < pos + len) return pos;
        pos += len;
    }
    return text.size();
}

std::string Cp932Truncate(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t start = Cp932CharStart(text, maxBytes);
    // start is the beginning of the character holding byte maxBytes: everything before it fits.
    return std::string(text.substr(0, start));
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    return Convert("UTF-8", "UTF-16LE", bytes.substr(0, bytes.size() & ~size_t{1}), "\xEF\xBF\xBD",
                   3);
}

std::string FoldCaseCp932(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsCp932LeadByte(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
    return out;
}

bool SameIgnoringCaseCp932(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FoldCaseCp932(a) == FoldCaseCp932(b);
}

bool IsSingleByteCp932(char32_t c) { return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F); }

}  // namespace platform
