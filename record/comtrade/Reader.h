// The reader's own pieces shared by its files: text helpers, the bounds on what a file may
// declare, and the parsers that the configuration file, the data file and the single-file
// record share. Nothing outside the reader includes it.
#pragma once

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "record/Comtrade.h"

namespace comtrade::reader {

using SV = std::string_view;

// Bounds on what a file may declare: no count, rate or size it states makes the reader allocate
// more than the file itself holds, and none of these is reached by a real record.
constexpr int64_t kMaxChannels = 100000;
constexpr int64_t kMaxRates = 10000;
constexpr double kMaxRate = 1e9;          // Hz
constexpr int64_t kMaxSampleNumber = int64_t{1} << 40;
constexpr size_t kMaxFileBytes = size_t{1} << 31;
constexpr size_t kQuotedBytes = 60;       // of a field's text quoted in a message

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline SV Trim(SV s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualNoCase(SV a, SV b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

inline bool EndsWithNoCase(SV s, SV tail) {
    return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// Text for a message: valid UTF-8 kept, every other byte and every control character shown as
// '?', cut after `limit` bytes at a character's end (with "..." after it).
std::string Printable(SV s, size_t limit);

// A field's text as a message quotes it.
std::string Quoted(SV s);

// A file's name as a message gives it (a name in another code page than UTF-8 keeps its ASCII).
std::string FileName(const std::string& name);

inline std::string Num(int64_t v) { return std::to_string(v); }

// The pieces of a message or a note in one string, allocated once.
inline std::string Joined(std::initializer_list<SV> parts) {
    size_t n = 0;
    for (const SV p : parts) n += p.size();
    std::string s;
    s.reserve(n);
    for (const SV p : parts) s.append(p);
    return s;
}

// A decimal number as the C locale writes it ("1.5", "-2e-3", "60.000000000"); a leading '+' is
// taken, "inf" and "nan" are not.
inline bool ParseReal(SV s, double& v) {
    s = Trim(s);
    if (s.empty()) return false;
    const char* b = s.data();
    const char* const e = b + s.size();
    if (*b == '+') {
        ++b;
        if (b == e || *b == '-' || *b == '+') return false;
    }
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// An integer where the file may write it as a real ("006000", "1000.0", "6.0E+03").
inline bool ParseWhole(SV s, int64_t& v, int64_t lo, int64_t hi) {
    double d;
    if (!ParseReal(s, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
        d > static_cast<double>(hi))
        return false;
    v = static_cast<int64_t>(d);
    return true;
}

// The fields of a line between its commas (blanks around each trimmed). Returns the number of
// fields; at most `max` are stored.
inline size_t SplitFields(SV line, SV* out, size_t max) {
    size_t n = 0;
    for (;;) {
        const size_t c = line.find(',');
        if (n < max) out[n] = Trim(line.substr(0, c));
        ++n;
        if (c == SV::npos) break;
        line.remove_prefix(c + 1);
    }
    return n;
}

// The text of a file up to its first 0x1A (the end-of-file mark some writers pad with).
inline size_t TextSize(const uint8_t* data, size_t size) {
    const void* sub = size ? std::memchr(data, 0x1A, size) : nullptr;
    return sub ? static_cast<size_t>(static_cast<const uint8_t*>(sub) - data) : size;
}

// The text of a data file: without the 0x1A bytes, line ends and blanks at its end (a 0x1A
// further up ends the rows where the row reader meets it).
inline size_t DataTextSize(const uint8_t* data, size_t size) {
    while (size > 0 && (data[size - 1] == 0x1A || data[size - 1] == '\n' ||
                        data[size - 1] == '\r' || IsBlank(static_cast<char>(data[size - 1]))))
        --size;
    return size;
}

// The line end of a text: LF (with or without CR before it), or CR alone where no LF occurs.
inline char LineEnd(const char* p, size_t n) {
    if (n == 0 || std::memchr(p, '\n', n)) return '\n';
    return std::memchr(p, '\r', n) ? '\r' : '\n';
}

class Lines {
public:
    Lines(const char* p, size_t n, int64_t firstLine)
        : m_p(p), m_end(p + n), m_eol(LineEnd(p, n)), m_line(firstLine - 1) {}
    bool Next(SV& line) {
        if (m_p >= m_end) return false;
        const void* q = std::memchr(m_p, m_eol, static_cast<size_t>(m_end - m_p));
        const char* le = q ? static_cast<const char*>(q) : m_end;
        line = SV(m_p, static_cast<size_t>(le - m_p));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_p = q ? le + 1 : m_end;
        ++m_line;
        return true;
    }
    int64_t Number() const { return m_line; }

private:
    const char* m_p;
    const char* m_end;
    char m_eol;
    int64_t m_line;
};

const char* FormatName(DataFormat f);
bool FormatOf(SV s, DataFormat& f);

// A text section or file (.hdr, .inf) without its end-of-file mark and its blank tail.
std::string TrimmedText(const uint8_t* b, size_t n);

// No bytes at all may come as a null pointer (an empty file's buffer): the readers get an
// address they may hand to memchr.
inline const uint8_t* NotNull(const uint8_t* data, size_t& size) {
    static const uint8_t none = 0;
    if (data) return data;
    size = 0;
    return &none;
}

// The configuration text of p[0, size), its first line numbered firstLine.
bool ParseConfigAt(const uint8_t* data, size_t size, int64_t firstLine, Config& out,
                   std::string& error, std::vector<std::string>& notes);

// The file's bytes, when `data` lies within them: a binary data part then keeps them instead of
// a copy of its rows.
using FileBytes = std::shared_ptr<const platform::ByteBuffer>;

// The channels a data row holds, as the configuration declares them.
void ChannelCounts(const Config& cfg, int& nA, int& nD);

// The data of a configuration's format in data[0, size), named `what` in notes ("data file",
// "data section"), its first line numbered firstLine. Binary data of wholeSize bytes (more than
// size where only the rows kept were read) are noted with the rows they hold.
bool ParseDataAt(const Config& cfg, const uint8_t* data, size_t size, int64_t firstLine,
                 const char* what, Data& out, std::string& error,
                 std::vector<std::string>& notes, const FileBytes& file = nullptr,
                 uint64_t wholeSize = 0);

// The bytes ReadAsciiData reads: their size, and up to n of them from an offset on (fewer only
// where they end, -1 with errno set when they cannot be read).
struct ByteSource {
    uint64_t size = 0;
    std::function<int64_t(uint64_t offset, void* to, size_t n)> readAt;
};

// An ASCII data file read through one buffer of `chunkBytes` (grown where a line is longer),
// giving what ParseDataAt gives for the same bytes held whole: the text ends before the file's
// blank tail, and its lines end at LF when the text has one anywhere, else at CR. False with the
// reason (a row that cannot be read, or the file).
bool ReadAsciiData(const Config& cfg, const ByteSource& file, size_t chunkBytes, Data& out,
                   std::string& error, std::vector<std::string>& notes);

// A single-file record's sections into r.
bool ParseCffInto(const uint8_t* data, size_t size, Record& r, std::string& error,
                  const FileBytes& file = nullptr);

}  // namespace comtrade::reader
