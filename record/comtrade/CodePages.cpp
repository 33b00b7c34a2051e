// Code pages of a record's names: the guess from the bytes, the decoding into UTF-8, and the
// names put into the store's own encoding.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "record/ComtradeImport.h"
#include "record/comtrade/CodePages.h"

namespace comtrade {
namespace mapping {

std::string Printf(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string NumberText(double v) { return Printf("%.10g", v); }

bool StoreText(char* field, size_t size, const std::string& utf8) {
    const std::string cp932 = platform::Cp932Truncate(platform::Utf8ToCp932(utf8), size - 1);
    platform::FixedStrCopy(field, size, cp932);
    return platform::Cp932ToUtf8(cp932) == utf8;
}

namespace {

bool IsFieldEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

// Whether s is UTF-8. With cutAtFieldEnds also where a character is cut short by the end of its
// field (a comma, a line end or the end of the text), as a recorder that cuts its fields by bytes
// leaves them; kept, when given, then receives the text without those pieces, and whole, the
// count of the whole characters beyond ASCII.
bool IsValidUtf8(std::string_view s, bool cutAtFieldEnds = false, std::string* kept = nullptr,
                 size_t* whole = nullptr) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            if (kept) *kept += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        size_t cut = 0;  // where a cut character's piece ends
        for (size_t k = 1; k <= n && cut == 0; ++k) {
            if (i + k >= s.size() || (cutAtFieldEnds && IsFieldEnd(s[i + k]))) {
                if (!cutAtFieldEnds) return false;
                cut = i + k;
                break;
            }
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cut != 0) {
            i = cut;
            continue;
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (kept) kept->append(s.substr(i, n + 1));
        if (whole) ++*whole;
        i += n + 1;
    }
    return true;
}

enum Script { kOther, kAsciiLetter, kLatin, kCyrillic, kKana, kHan, kHalfKana, kSymbol, kBad };

Script ScriptOf(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return kAsciiLetter;
    if (c < 0x80) return kOther;
    if (c == 0xFFFD || (c >= 0x80 && c < 0xA0)) return kBad;
    if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)) return kLatin;
    if ((c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451) return kCyrillic;
    if (c >= 0x3040 && c <= 0x30FF) return kKana;
    if (c >= 0x4E00 && c <= 0x9FFF) return kHan;
    if (c >= 0xFF61 && c <= 0xFF9F) return kHalfKana;
    if (c >= 0xE000 && c <= 0xF8FF) return kBad;  // private use: no text has them
    return kSymbol;
}

bool IsLowerLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) ||
           (c >= 0x430 && c <= 0x44F) || c == 0x451;
}
bool IsUpperLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
           (c >= 0x410 && c <= 0x42F) || c == 0x401;
}

// What the scoring asks of a character, in one byte: its script (the low four bits) and flags.
constexpr uint8_t kLower = 0x10, kUpper = 0x20, kDigit = 0x40, kAsciiUpper = 0x80;
uint8_t ClassOf(char32_t c) {
    return static_cast<uint8_t>(ScriptOf(c) | (IsLowerLetter(c) ? kLower : 0) |
                                (IsUpperLetter(c) ? kUpper : 0) |
                                (c >= '0' && c <= '9' ? kDigit : 0) |
                                (c >= 'A' && c <= 'Z' ? kAsciiUpper : 0));
}
// Every character up to the Cyrillic block from a table (a code page guess scores each
// character of every candidate decoding, most of them in this range).
uint8_t ClassOfFast(char32_t c) {
    constexpr char32_t kTable = 0x500;
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(kTable);
        for (char32_t k = 0; k < kTable; ++k) t[k] = ClassOf(k);
        return t;
    }();
    return c < kTable ? table[c] : ClassOf(c);
}
Script ScriptIn(uint8_t cls) { return static_cast<Script>(cls & 0x0F); }

// The classes of the characters of a UTF-8 text, into `out`.
void ClassesOfText(std::string_view s, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k <= n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(ClassOfFast(cp));
        i += n + 1;
    }
}

// How much a decoded text looks like words of one script: letters of the script count for it,
// symbols, stray controls and letters that mix with the wrong neighbours against it. Accented
// Latin letters belong among plain ones (a word of accented letters only is another script read
// as Latin); a Cyrillic or Han character beside a plain letter is a wrong guess.
double Plausibility(const std::vector<uint8_t>& cls) {
    double score = 0.0;
    size_t wordStart = 0;
    while (wordStart < cls.size()) {
        // One word: a run of letters (any script) and digits, or one other character.
        size_t end = wordStart;
        int ascii = 0, latin = 0;
        while (end < cls.size()) {
            const Script s = ScriptIn(cls[end]);
            if (s == kAsciiLetter)
                ++ascii;
            else if (s == kLatin)
                ++latin;
            else if (!(s == kCyrillic || s == kKana || s == kHan || s == kHalfKana ||
                       (cls[end] & kDigit)))
                break;
            ++end;
        }
        if (end == wordStart) {
            const Script s = ScriptIn(cls[end]);
            score += s == kBad ? -10.0 : s == kSymbol ? -1.5 : 0.0;
            ++end;
        }
        for (size_t i = wordStart; i < end; ++i) {
            switch (ScriptIn(cls[i])) {
                case kLatin: score += ascii >= latin ? 2.0 : -0.5; break;
                case kCyrillic: score += ascii > 0 ? -0.5 : 1.5; break;
                case kKana: score += 5.0; break;  // two bytes each, as a Han character
                case kHan: score += ascii > 0 ? -2.0 : 2.0; break;
                case kHalfKana: score += 0.3; break;
                default: break;
            }
            // An upper-case letter right after a lower-case one is rare in any script.
            if (i > wordStart && (cls[i] & kUpper) && (cls[i - 1] & kLower) &&
                !(cls[i] & kAsciiUpper))
                score -= 1.0;
        }
        wordStart = end;
    }
    return score;
}

// The classes of the characters of a text in a code page. A single-byte code page gives each
// byte its character whatever stands around it, so the classes come from a table of the 256
// bytes decoded once; a double-byte one is decoded whole.
const std::vector<uint8_t>& ClassesIn(const std::string& bytes, const std::string& cp) {
    thread_local std::vector<uint8_t> cls;
    const auto tableOf = [](const char* page) {
        std::vector<uint8_t> t(256);
        std::vector<uint8_t> one;
        for (int b = 0; b < 256; ++b) {
            ClassesOfText(DecodeText(std::string(1, static_cast<char>(b)), page), one);
            t[static_cast<size_t>(b)] = one.size() == 1 ? one[0] : ClassOf(0xFFFD);
        }
        return t;
    };
    static const char* const kSingleByte[] = {"CP1252/Latin-1", "CP1251", "CP866"};
    static const std::vector<std::vector<uint8_t>> tables = [&] {
        std::vector<std::vector<uint8_t>> t;
        for (const char* page : kSingleByte) t.push_back(tableOf(page));
        return t;
    }();
    const std::vector<uint8_t>* table = nullptr;
    for (size_t k = 0; k < std::size(kSingleByte); ++k)
        if (cp == kSingleByte[k]) table = &tables[k];
    if (!table) {
        ClassesOfText(DecodeText(bytes, cp), cls);
        return cls;
    }
    cls.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        cls[i] = (*table)[static_cast<unsigned char>(bytes[i])];
    return cls;
}

// The double-byte code pages share most byte pairs; what tells them apart is which pairs are
// their common characters: the GB2312 hanzi (lead B0-F7, trail A1-FE) in GB18030, the JIS level 1
// kanji and the kana (lead 82, 83, 88-9F) in CP932. Each such pair counts 2 for its code page.
double CommonCharacters(const std::string& bytes, const std::string& cp) {
    const bool gb = cp == "GB18030", sjis = cp == "CP932";
    if (!gb && !sjis) return 0.0;
    double score = 0.0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const unsigned char trail = static_cast<unsigned char>(bytes[i + 1]);
        if (lead < 0x80) continue;
        if (gb) {
            if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) score += 2.0;
            if (lead >= 0x81 && lead <= 0xFE) ++i;
        } else {
            if (((lead >= 0x88 && lead <= 0x9F) || lead == 0x82 || lead == 0x83) && trail >= 0x40 &&
                trail <= 0xFC && trail != 0x7F)
                score += 2.0;
            if (platform::IsCp932LeadByte(lead)) ++i;
        }
    }
    return score;
}

// iconv names of the code pages.
const char* IconvName(const std::string& cp) {
    if (cp == "CP1252/Latin-1") return "CP1252";
    return cp.c_str();
}

}  // namespace
}  // namespace mapping

using namespace mapping;

const std::vector<std::string>& CodePages() {
    static const std::vector<std::string> pages = {"UTF-8",   "CP1252/Latin-1", "CP1251",
                                                   "CP866",   "GB18030",        "CP932"};
    return pages;
}

std::string GuessCodePage(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return "UTF-8";
    // Characters cut short at a field's end, in a text whose other characters beyond ASCII are
    // whole UTF-8 (a lone byte of an 8-bit code page before a comma, such as a Latin-1 letter
    // ending a word, is not taken for a cut one).
    if (size_t whole = 0; IsValidUtf8(bytes, true, nullptr, &whole) && whole > 0) return "UTF-8";
    // Only the lines that hold a byte beyond ASCII are scored. A line feed is a character of its
    // own in every candidate code page (never part of a multi-byte character, never swallowed by a
    // refused one), so each line, its line feed included, decodes and scores on its own; a line of
    // ASCII only reads as itself in all of them and scores nothing.
    std::string marked;
    for (size_t at = 0; at < bytes.size();) {
        const size_t lf = bytes.find_first_of(",\n", at);
        const size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        for (size_t i = at; i < end; ++i) {
            if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
                marked.append(bytes, at, end - at);
                break;
            }
        }
        at = end;
    }
    std::string best = "CP1252/Latin-1";
    double bestScore = -1e300;
    for (size_t i = 1; i < CodePages().size(); ++i) {
        const double score = Plausibility(ClassesIn(marked, CodePages()[i])) +
                             CommonCharacters(marked, CodePages()[i]);
        if (score > bestScore) {
            bestScore = score;
            best = CodePages()[i];
        }
    }
    return best;
}

std::string DecodeText(const std::string& bytes, const std::string& codePage) {
    if (codePage == "UTF-8") {
        if (IsValidUtf8(bytes)) return bytes;
        // A character cut short at the end of a field is left out.
        if (std::string kept; IsValidUtf8(bytes, true, &kept)) return kept;
        return platform::DecodeToUtf8(bytes, "UTF-8");
    }
    return platform::DecodeToUtf8(bytes, IconvName(codePage));
}

}  // namespace comtrade
