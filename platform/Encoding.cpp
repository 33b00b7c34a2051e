#include "platform/Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// The converter from one encoding to another, opened once per thread and kept: opening one
// loads the code page's tables (on glibc a shared object it unloads again at the last close),
// which costs many times the conversion of a name or a line. (iconv_t)-1 when there is none.
iconv_t ConverterFor(const char* to, const char* from) {
    struct Open {
        std::string to, from;
        iconv_t cd;
    };
    struct Kept {
        std::vector<Open> open;
        ~Kept() {
            for (const Open& o : open) iconv_close(o.cd);
        }
    };
    thread_local Kept kept;
    for (const Open& o : kept.open)
        if (o.to == to && o.from == from) return o.cd;
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) kept.open.push_back({to, from, cd});
    return cd;
}

// One conversion through iconv; bytes it refuses are replaced and skipped, so the conversion never
// stops early. The input goes to iconv in pieces of a few hundred bytes: where a conversion runs in
// steps (UTF-8 to CP932 goes through UCS-4), a character the last step refuses makes iconv redo
// the first step up to it over all the input it was given, so that the time with whole input
// would grow with its length times the number of refused characters.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad,
                    size_t badSkipLeadPair) {
    constexpr size_t kPiece = 256;  // far longer than any character
    std::string out;
    if (in.empty()) return out;
    iconv_t cd = ConverterFor(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial state, as a new converter has
    out.reserve(in.size() * 3 / 2 + 8);
    char* const base = const_cast<char*>(in.data());
    char* src = base;
    char buf[1024];
    while (src < base + in.size()) {
        const size_t end = std::min(in.size(), static_cast<size_t>(src - base) + kPiece);
        const bool last = end == in.size();
        size_t left = static_cast<size_t>(base + end - src);
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            size_t r = iconv(cd, &src, &left, &dst, &room);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // A character cut by the piece's end: the next piece starts with it.
            if (errno == EINVAL && !last) break;
            // EILSEQ or EINVAL (a truncated sequence at the end): replace and step over it.
            const unsigned char c = static_cast<unsigned char>(*src);
            size_t skip = 1;
            if (badSkipLeadPair == 1) {
                // CP932: an undecodable double-byte pair counts as one character when its second
                // byte is a valid trail byte.
                if (IsCp932LeadByte(c) && left == 1 && !last) break;  // judged in the next piece
                if (IsCp932LeadByte(c) && left >= 2) {
                    unsigned char t = static_cast<unsigned char>(src[1]);
                    if (t >= 0x40 && t <= 0xFC && t != 0x7F) skip = 2;
                }
            } else if (badSkipLeadPair == 3) {
                if (left == 1 && !last) break;
                skip = 2;  // UTF-16 input: one code unit
            } else if (badSkipLeadPair == 2) {
                // UTF-8 input: skip the whole (well-formed) character that has no CP932 form.
                size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (n > left && !last) break;  // judged whole in the next piece
                size_t i = 1;
                while (i < n && i < left && (static_cast<unsigned char>(src[i]) & 0xC0) == 0x80)
                    ++i;
                skip = i;
            }
            out.append(bad);
            if (skip > left) skip = left;
            src += skip;
            left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Flush any shift state.
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return out;
}

}  // namespace

// Both code pages write the 128 ASCII characters as the same single bytes: such a text needs
// no conversion (nor the converter's set-up, which costs many times the text's own bytes).
bool AllAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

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

std::string DecodeToUtf8(std::string_view bytes, const char* codePage) {
    if (AllAscii(bytes)) return std::string(bytes);
    return Convert("UTF-8", codePage, bytes, "\xEF\xBF\xBD", std::string_view(codePage) == "CP932");
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    return Convert("UTF-8", "UTF-16LE", bytes.substr(0, bytes.size() & ~size_t{1}), "\xEF\xBF\xBD",
                   3);
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
    return Convert("UTF-16LE", "UTF-8", utf8, std::string_view("?\0", 2), 2);
}

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The bytes of UTF-16 text with each code unit's two bytes swapped (an odd last byte is dropped).
std::string SwappedPairs(std::string_view bytes) {
    std::string out(bytes.substr(0, bytes.size() & ~size_t{1}));
    for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
}
}  // namespace

TextFileEncoding TextFileEncodingOf(std::string_view fileBytes) {
    if (fileBytes.starts_with(kUtf8Mark)) return TextFileEncoding::Utf8;
    if (fileBytes.starts_with(kUtf16LeMark)) return TextFileEncoding::Utf16Le;
    if (fileBytes.starts_with(kUtf16BeMark)) return TextFileEncoding::Utf16Be;
    return TextFileEncoding::Plain;
}

std::string TextFileText(std::string_view fileBytes, TextFileEncoding encoding) {
    switch (encoding) {
        case TextFileEncoding::Plain: return std::string(fileBytes);
        case TextFileEncoding::Utf8: return std::string(fileBytes.substr(kUtf8Mark.size()));
        case TextFileEncoding::Utf16Le: return Utf16LeToUtf8(fileBytes.substr(kUtf16LeMark.size()));
        case TextFileEncoding::Utf16Be:
            return Utf16LeToUtf8(SwappedPairs(fileBytes.substr(kUtf16BeMark.size())));
    }
    return std::string(fileBytes);
}

std::string TextFileBytes(std::string_view text, TextFileEncoding encoding) {
    switch (encoding) {
        case TextFileEncoding::Plain: return std::string(text);
        case TextFileEncoding::Utf8: return std::string(kUtf8Mark) + std::string(text);
        case TextFileEncoding::Utf16Le: return std::string(kUtf16LeMark) + Utf8ToUtf16Le(text);
        case TextFileEncoding::Utf16Be:
            return std::string(kUtf16BeMark) + SwappedPairs(Utf8ToUtf16Le(text));
    }
    return std::string(text);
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

// Compares as FoldCaseCp932(a) == FoldCaseCp932(b) does, in place: lookups compare a name with
// every key or line they pass. A lead byte folds to itself and no other byte folds to it, so
// where one text has a character of two bytes the other has the same two bytes or differs.
bool SameIgnoringCaseCp932(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(a[i]);
        if (fold(c) != fold(static_cast<unsigned char>(b[i]))) return false;
        if (IsCp932LeadByte(c) && i + 1 < a.size()) {
            ++i;
            if (a[i] != b[i]) return false;
        }
    }
    return true;
}

bool IsSingleByteCp932(char32_t c) { return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F); }

}  // namespace platform
