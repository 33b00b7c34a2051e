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

enum Script {
    kOther,
    kAsciiLetter,
    kLatin,
    kCyrillic,
    kKana,
    kHan,        // a Han character outside the code page's common set
    kCommonHan,  // GB2312 level 1 in GB18030, JIS level 1 in CP932
    kHalfKana,
    kFullWidth,  // a full-width Latin letter or digit
    kSymbol,
    kBad
};

Script ScriptOf(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return kAsciiLetter;
    if (c < 0x80) return kOther;
    if (c == 0xFFFD || (c >= 0x80 && c < 0xA0)) return kBad;
    if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)) return kLatin;
    if ((c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451) return kCyrillic;
    if (c >= 0x3040 && c <= 0x30FF) return kKana;
    if (c >= 0x4E00 && c <= 0x9FFF) return kHan;
    if (c >= 0xFF61 && c <= 0xFF9F) return kHalfKana;
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return kFullWidth;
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
// The unit prefix marks the Cyrillic kilo and milli (к, м), which stand in lower case before an
// upper-case unit (кВ, мА, кВт).
constexpr uint8_t kLower = 0x10, kUpper = 0x20, kDigit = 0x40, kUnitPrefix = 0x80;
uint8_t ClassOf(char32_t c) {
    return static_cast<uint8_t>(ScriptOf(c) | (IsLowerLetter(c) ? kLower : 0) |
                                (IsUpperLetter(c) ? kUpper : 0) |
                                (c >= '0' && c <= '9' ? kDigit : 0) |
                                (c == 0x43A || c == 0x43C ? kUnitPrefix : 0));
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

// The code point of the UTF-8 character at s[i]; n receives its length.
char32_t CodePointAt(std::string_view s, size_t i, size_t& n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n && i + k < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// The classes of the characters of a UTF-8 text, appended to `out`.
void ClassesOfText(std::string_view s, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        out.push_back(ClassOfFast(CodePointAt(s, i, n)));
        i += n;
    }
}

// The class of one UTF-8 text that should be one character: a bad one when it is none or more.
uint8_t ClassOfOne(std::string_view utf8) {
    if (utf8.empty()) return ClassOf(0xFFFD);
    size_t n = 1;
    const char32_t cp = CodePointAt(utf8, 0, n);
    return n == utf8.size() ? ClassOfFast(cp) : ClassOf(0xFFFD);
}

// A double-byte code page as the guess reads it: which bytes lead a pair, which follow, and
// which pairs are the common Han characters of its texts.
struct DoubleByte {
    const char* page;
    bool (*lead)(unsigned char);
    bool (*trail)(unsigned char);
    bool (*common)(unsigned char lead, unsigned char trail);
    bool fourBytes;  // GB18030: lead, 30-39, 81-FE, 30-39 is one character
};

const DoubleByte kGb18030{
    "GB18030", [](unsigned char c) { return c >= 0x81 && c <= 0xFE; },
    [](unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; },
    [](unsigned char l, unsigned char t) { return l >= 0xB0 && l <= 0xD7 && t >= 0xA1; }, true};
const DoubleByte kCp932{
    "CP932", [](unsigned char c) { return platform::IsCp932LeadByte(c); },
    [](unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; },
    [](unsigned char l, unsigned char t) { return (l >= 0x88 && l <= 0x97) || (l == 0x98 && t <= 0x72); },
    false};

// The classes of every single byte and every pair of a double-byte code page, decoded once in
// one conversion: each pair, then a line feed (which no pair swallows).
struct PairTable {
    std::vector<uint8_t> single = std::vector<uint8_t>(256);
    std::vector<uint8_t> pair = std::vector<uint8_t>(65536);
};

const PairTable& PairTableOf(const DoubleByte& db) {
    const auto build = [](const DoubleByte& d) {
        PairTable t;
        std::string text;
        for (int b = 0; b < 256; ++b) {
            text += static_cast<char>(b == '\n' ? ' ' : b);
            text += '\n';
        }
        for (int l = 0; l < 256; ++l)
            for (int r = 0; r < 256; ++r)
                if (d.lead(static_cast<unsigned char>(l)) && d.trail(static_cast<unsigned char>(r))) {
                    text += static_cast<char>(l);
                    text += static_cast<char>(r);
                    text += '\n';
                }
        const std::string utf8 = DecodeText(text, d.page);
        size_t at = 0;
        const auto next = [&]() {
            const size_t lf = utf8.find('\n', at);
            const std::string_view one(utf8.data() + at, (lf == std::string::npos ? utf8.size() : lf) - at);
            at = lf == std::string::npos ? utf8.size() : lf + 1;
            return ClassOfOne(one);
        };
        for (int b = 0; b < 256; ++b) t.single[static_cast<size_t>(b)] = next();
        t.single['\n'] = ClassOf('\n');
        for (int l = 0; l < 256; ++l)
            for (int r = 0; r < 256; ++r) {
                const unsigned char lb = static_cast<unsigned char>(l), rb = static_cast<unsigned char>(r);
                if (!d.lead(lb) || !d.trail(rb)) continue;
                uint8_t c = next();
                if (ScriptIn(c) == kHan && d.common(lb, rb))
                    c = static_cast<uint8_t>((c & 0xF0) | kCommonHan);
                t.pair[static_cast<size_t>(l << 8 | r)] = c;
            }
        return t;
    };
    static const PairTable gb = build(kGb18030), sjis = build(kCp932);
    return &db == &kGb18030 ? gb : sjis;
}

// The classes of a text's characters in a double-byte code page, walking its bytes as the code
// page does: a lead byte and a trail byte are one character; a lead byte without one is bad.
void ClassesOfDoubleByte(const std::string& bytes, const DoubleByte& db, std::vector<uint8_t>& out) {
    const PairTable& t = PairTableOf(db);
    out.clear();
    out.reserve(bytes.size());
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = at(i);
        if (c < 0x80 || !db.lead(c)) {
            out.push_back(t.single[c]);
            ++i;
        } else if (i + 1 < bytes.size() && db.trail(at(i + 1))) {
            out.push_back(t.pair[static_cast<size_t>(c << 8 | at(i + 1))]);
            i += 2;
        } else if (db.fourBytes && i + 3 < bytes.size() && at(i + 1) >= 0x30 && at(i + 1) <= 0x39 &&
                   db.lead(at(i + 2)) && at(i + 3) >= 0x30 && at(i + 3) <= 0x39) {
            out.push_back(ClassOfOne(DecodeText(bytes.substr(i, 4), db.page)));
            i += 4;
        } else {
            out.push_back(ClassOf(0xFFFD));
            ++i;
        }
    }
}

// The classes of the characters of a text in a code page. A single-byte code page gives each
// byte its character whatever stands around it, so the classes come from a table of the 256
// bytes decoded once; a double-byte one from a table of its pairs.
const std::vector<uint8_t>& ClassesIn(const std::string& bytes, const std::string& cp) {
    thread_local std::vector<uint8_t> cls;
    if (cp == kGb18030.page || cp == kCp932.page) {
        ClassesOfDoubleByte(bytes, cp == kGb18030.page ? kGb18030 : kCp932, cls);
        return cls;
    }
    const auto tableOf = [](const char* page) {
        std::vector<uint8_t> t(256);
        for (int b = 0; b < 256; ++b)
            t[static_cast<size_t>(b)] = ClassOfOne(DecodeText(std::string(1, static_cast<char>(b)), page));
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
    cls.clear();
    if (!table) {
        ClassesOfText(DecodeText(bytes, cp), cls);
        return cls;
    }
    cls.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        cls[i] = (*table)[static_cast<unsigned char>(bytes[i])];
    return cls;
}

bool IsWordCharacter(uint8_t cls) {
    switch (ScriptIn(cls)) {
        case kAsciiLetter:
        case kLatin:
        case kCyrillic:
        case kKana:
        case kHan:
        case kCommonHan:
        case kHalfKana:
        case kFullWidth: return true;
        default: return (cls & kDigit) != 0;
    }
}

// Whether a run of Cyrillic letters has the case of a word: all upper case, all lower case or
// capitalised (a word of several capitalised ones, each of three letters or more, as names run
// words together), or a unit with its prefix (кВ, мА, кВт).
bool CyrillicWordShape(const uint8_t* c, size_t n) {
    const auto plain = [&](size_t a, size_t b) {
        bool upper = true, lower = true, capital = (c[a] & kUpper) != 0;
        for (size_t i = a; i < b; ++i) {
            upper = upper && (c[i] & kUpper);
            lower = lower && (c[i] & kLower);
            if (i > a) capital = capital && (c[i] & kLower);
        }
        return upper || lower || capital;
    };
    if (n >= 2 && (c[0] & kUnitPrefix) && (c[1] & kUpper) && plain(1, n)) return true;
    size_t from = 0;
    bool cut = false;
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && !((c[i - 1] & kLower) && (c[i] & kUpper))) continue;
        if (i < n || cut) {
            if (i - from < 3 || !plain(from, i)) return false;
            cut = true;
        }
        from = i;
    }
    return cut || plain(0, n);
}

// How much a decoded text looks like the names of real records, weighed word by word (a word:
// a run of letters of any script and digits). Whole words of a script count for it: a Cyrillic
// word of two letters or more in the case of a word, a run of two or more Han characters (the
// common ones of the code page far more than the others), kana, full-width letters and digits,
// Latin letters with diacritics among plain ones. Names mix them with digits and Latin as real
// names do ("Ua_1СШ-110_ТН_110кВ", "220kV线路", "Iа"): a lone Cyrillic letter beside Latin ones
// counts a little, a longer Cyrillic run glued to Latin letters nothing; a lone Han character
// counts a little when common and against when not. Symbols, stray controls and letters out
// of case count against.
double Plausibility(const std::vector<uint8_t>& cls) {
    constexpr double kCyrillicLetter = 1.5, kLoneCyrillic = 0.5, kOutOfCase = -0.5;
    constexpr double kHanInRun = 3.0, kRareHanInRun = 0.5, kLoneHan = 1.0, kLoneRareHan = -1.0;
    constexpr double kKanaChar = 5.0, kFullWidthChar = 2.0, kHalfKanaChar = 0.3;
    constexpr double kSymbolChar = -1.5, kBadChar = -10.0;
    double score = 0.0;
    const size_t size = cls.size();
    for (size_t at = 0; at < size;) {
        if (!IsWordCharacter(cls[at])) {
            const Script s = ScriptIn(cls[at]);
            score += s == kBad ? kBadChar : s == kSymbol ? kSymbolChar : 0.0;
            ++at;
            continue;
        }
        size_t end = at;
        int ascii = 0, latin = 0;
        for (; end < size && IsWordCharacter(cls[end]); ++end) {
            ascii += ScriptIn(cls[end]) == kAsciiLetter;
            latin += ScriptIn(cls[end]) == kLatin;
        }
        // The word's runs of one script.
        for (size_t i = at; i < end;) {
            const Script s = ScriptIn(cls[i]);
            const bool han = s == kHan || s == kCommonHan;
            size_t j = i + 1;
            while (j < end && (ScriptIn(cls[j]) == s ||
                               (han && (ScriptIn(cls[j]) == kHan || ScriptIn(cls[j]) == kCommonHan))))
                ++j;
            const size_t n = j - i;
            const auto asciiAt = [&](size_t k) { return k >= at && k < end && ScriptIn(cls[k]) == kAsciiLetter; };
            switch (s) {
                case kLatin: score += static_cast<double>(n) * (ascii >= latin ? 2.0 : -0.5); break;
                case kCyrillic:
                    if (n == 1)
                        score += kLoneCyrillic;
                    else if (!CyrillicWordShape(&cls[i], n))
                        score += kOutOfCase * static_cast<double>(n);
                    else if (!(asciiAt(i - 1) || asciiAt(j)))
                        score += kCyrillicLetter * static_cast<double>(n);
                    break;
                case kHan:
                case kCommonHan:
                    if (n == 1) {
                        score += s == kCommonHan ? kLoneHan : kLoneRareHan;
                    } else {
                        for (size_t k = i; k < j; ++k)
                            score += ScriptIn(cls[k]) == kCommonHan ? kHanInRun : kRareHanInRun;
                    }
                    break;
                case kKana: score += kKanaChar * static_cast<double>(n); break;
                case kFullWidth: score += kFullWidthChar * static_cast<double>(n); break;
                case kHalfKana: score += kHalfKanaChar * static_cast<double>(n); break;
                default: break;
            }
            i = j;
        }
        at = end;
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

std::string CodePageNamed(const std::string& name) {
    const std::string wanted = Lower(Trim(name));
    if (wanted.empty()) return {};
    for (const std::string& page : CodePages()) {
        const std::string p = Lower(page);
        const size_t slash = p.find('/');
        if (wanted == p || (slash != std::string::npos &&
                            (wanted == p.substr(0, slash) || wanted == p.substr(slash + 1))))
            return page;
    }
    return {};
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
        const double score = Plausibility(ClassesIn(marked, CodePages()[i]));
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
