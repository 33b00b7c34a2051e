// Reading a COMTRADE record: the configuration of every revision, the data in its four formats,
// the single-file record with its sections, and the files of a record found beside each other.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "record/Comtrade.h"

#include "platform/FileIo.h"

namespace comtrade {
namespace {

using SV = std::string_view;

// Bounds on what a file may declare: no count, rate or size it states makes the reader allocate
// more than the file itself holds, and none of these is reached by a real record.
constexpr int64_t kMaxChannels = 100000;
constexpr int64_t kMaxRates = 10000;
constexpr double kMaxRate = 1e9;          // Hz
constexpr int64_t kMaxSampleNumber = int64_t{1} << 40;
constexpr size_t kMaxFileBytes = size_t{1} << 31;
constexpr size_t kQuotedBytes = 60;       // of a field's text quoted in a message

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

SV Trim(SV s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(SV a, SV b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool EndsWithNoCase(SV s, SV tail) {
    return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// Text for a message: valid UTF-8 kept, every other byte and every control character shown as
// '?', cut after `limit` bytes at a character's end (with "..." after it).
std::string Printable(SV s, size_t limit) {
    std::string q;
    size_t i = 0;
    while (i < s.size()) {
        if (q.size() >= limit) {
            q += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && n == 2) ok = c >= 0xC2;
        if (ok && n == 3) {
            const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && n == 4) {
            const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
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
    return q;
}

// A field's text as a message quotes it.
std::string Quoted(SV s) { return "\"" + Printable(s, kQuotedBytes) + "\""; }

// A file's name as a message gives it (a name in another code page than UTF-8 keeps its ASCII).
std::string FileName(const std::string& name) { return Printable(name, 4096); }

std::string Num(int64_t v) { return std::to_string(v); }

// A decimal number as the C locale writes it ("1.5", "-2e-3", "60.000000000"); a leading '+' is
// taken, "inf" and "nan" are not.
bool ParseReal(SV s, double& v) {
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
bool ParseWhole(SV s, int64_t& v, int64_t lo, int64_t hi) {
    double d;
    if (!ParseReal(s, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
        d > static_cast<double>(hi))
        return false;
    v = static_cast<int64_t>(d);
    return true;
}

// The fields of a line between its commas (blanks around each trimmed). Returns the number of
// fields; at most `max` are stored.
size_t SplitFields(SV line, SV* out, size_t max) {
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
size_t TextSize(const uint8_t* data, size_t size) {
    const void* sub = size ? std::memchr(data, 0x1A, size) : nullptr;
    return sub ? static_cast<size_t>(static_cast<const uint8_t*>(sub) - data) : size;
}

// The text of a data file: without the 0x1A bytes, line ends and blanks at its end (a 0x1A
// further up ends the rows where the row reader meets it).
size_t DataTextSize(const uint8_t* data, size_t size) {
    while (size > 0 && (data[size - 1] == 0x1A || data[size - 1] == '\n' ||
                        data[size - 1] == '\r' || IsBlank(static_cast<char>(data[size - 1]))))
        --size;
    return size;
}

// The line end of a text: LF (with or without CR before it), or CR alone where no LF occurs.
char LineEnd(const char* p, size_t n) {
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

// ---------------------------------------------------------------------------------------------
// Configuration

class ConfigParser {
public:
    ConfigParser(const char* p, size_t n, int64_t firstLine, std::vector<std::string>& notes)
        : m_lines(p, n, firstLine), m_notes(notes) {}

    bool Parse(Config& c);
    const std::string& Error() const { return m_error; }

private:
    // The next line; false with the error when the file ends before `what`.
    bool Line(SV& line, const std::string& what) {
        if (m_lines.Next(line)) return true;
        m_error = "configuration line " + Num(m_lines.Number() + 1) + ": the file ends where " +
                  what + " is expected";
        return false;
    }
    // The next line when there is one, else an empty line (optional lines at the end).
    SV OptionalLine() {
        SV line;
        if (!m_lines.Next(line)) return SV();
        return line;
    }
    bool Fail(const std::string& field, const std::string& reason, SV text) {
        m_error = "configuration line " + Num(m_lines.Number()) + ": " + field + " " + reason +
                  ": " + Quoted(text);
        return false;
    }
    bool Real(SV s, double& v, const std::string& field, double fallback, bool required) {
        if (s.empty() && !required) {
            v = fallback;
            return true;
        }
        if (!ParseReal(s, v)) return Fail(field, "is not a number", s);
        return true;
    }
    bool Stamp(SV line, const char* which, bool monthFirst, comtrade::Stamp& st);

    Lines m_lines;
    std::vector<std::string>& m_notes;
    std::string m_error;
};

int ReadDigits(SV s, size_t& i, size_t maxDigits, int64_t& v) {
    size_t n = 0;
    v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < maxDigits) {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    return static_cast<int>(n);
}

bool ParseDate(SV s, bool monthFirst, int& year, int& month, int& day, bool& twoDigitYear) {
    int64_t f[3];
    int digits[3];
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        digits[k] = ReadDigits(s, i, 4, f[k]);
        if (digits[k] == 0) return false;
        if (k < 2) {
            if (i >= s.size() || (s[i] != '/' && s[i] != '-' && s[i] != '.')) return false;
            ++i;
        }
    }
    if (i != s.size()) return false;
    int64_t y, m, d;
    if (digits[0] == 4) {  // year first, as ISO dates write it
        y = f[0], m = f[1], d = f[2];
    } else if (monthFirst) {
        m = f[0], d = f[1], y = f[2];
    } else {
        d = f[0], m = f[1], y = f[2];
    }
    if (m > 12 && d <= 12 && digits[0] != 4) std::swap(m, d);  // the other order after all
    twoDigitYear = digits[0] != 4 && digits[2] <= 2;
    if (twoDigitYear) y += y < 70 ? 2000 : 1900;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    year = static_cast<int>(y), month = static_cast<int>(m), day = static_cast<int>(d);
    return true;
}

bool ParseTime(SV s, int& hour, int& minute, int& second, int64_t& ns) {
    int64_t f[3] = {0, 0, 0};
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        if (ReadDigits(s, i, 2, f[k]) == 0) return false;
        if (k < 2) {
            if (i >= s.size() || s[i] != ':') return false;
            ++i;
        }
    }
    ns = 0;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        int64_t scale = 100000000;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ns += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
    }
    if (i != s.size() || f[0] > 23 || f[1] > 59 || f[2] > 60) return false;
    hour = static_cast<int>(f[0]), minute = static_cast<int>(f[1]), second = static_cast<int>(f[2]);
    return true;
}

std::string WithoutBlanks(SV s) {
    std::string out;
    for (char c : s)
        if (!IsBlank(c)) out += c;
    return out;
}

bool ConfigParser::Stamp(SV line, const char* which, bool monthFirst, comtrade::Stamp& st) {
    st = comtrade::Stamp();
    line = Trim(line);
    st.text = std::string(line);
    if (line.empty()) return true;
    SV date = line, time;
    const size_t comma = line.find(',');
    if (comma != SV::npos) {
        date = line.substr(0, comma), time = line.substr(comma + 1);
    } else {
        const size_t blank = line.find_first_of(" \t");
        if (blank != SV::npos) date = line.substr(0, blank), time = line.substr(blank + 1);
    }
    const std::string d = WithoutBlanks(date), t = WithoutBlanks(time);
    bool twoDigits = false;
    comtrade::Stamp s = st;
    if (ParseDate(d, monthFirst, s.year, s.month, s.day, twoDigits) &&
        (t.empty() || ParseTime(t, s.hour, s.minute, s.second, s.nanoseconds))) {
        s.valid = true;
        st = s;
        if (twoDigits)
            m_notes.push_back(std::string("the ") + which + " date " + Quoted(date) +
                              " has a two-digit year, read as " + Num(st.year));
    } else {
        m_notes.push_back(std::string("the ") + which + " time stamp " + Quoted(line) +
                          " (configuration line " + Num(m_lines.Number()) +
                          ") could not be read and is left out");
    }
    return true;
}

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

// "4A" or "16D": the count and its letter.
bool ChannelCount(SV s, char& letter, int64_t& n) {
    s = Trim(s);
    if (s.empty()) return false;
    letter = static_cast<char>(Lower(s.back()) == 'a' ? 'A' : Lower(s.back()) == 'd' ? 'D' : 0);
    if (!letter) return false;
    return ParseWhole(s.substr(0, s.size() - 1), n, 0, INT64_MAX / 4);
}

bool ConfigParser::Parse(Config& c) {
    SV line;
    SV f[16];

    // station_name,rec_dev_id,rev_year
    if (!Line(line, "the station name")) return false;
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
        line.remove_prefix(3);  // a byte order mark
    size_t n = SplitFields(line, f, 16);
    c.station = std::string(f[0]);
    c.device = n > 1 ? std::string(f[1]) : std::string();
    c.revision = 1991;
    if (n > 2 && !f[2].empty()) {
        c.revisionText = std::string(f[2]);
        int64_t year;
        if (!ParseWhole(f[2], year, 1900, 2999))
            return Fail("rev_year", "is not a revision year", f[2]);
        c.revision = year < 1997 ? 1991 : year < 2013 ? 1999 : 2013;
    }
    const bool y1991 = c.revision == 1991;

    // TT,##A,##D
    if (!Line(line, "the channel counts")) return false;
    n = SplitFields(line, f, 16);
    int64_t total = 0, nA = -1, nD = -1;
    if (n < 3) return Fail("TT,##A,##D", "is not three counts", line);
    if (!ParseWhole(f[0], total, 0, INT64_MAX / 4))
        return Fail("TT", "is not a channel count", f[0]);
    for (int k = 1; k <= 2; ++k) {
        char letter;
        int64_t v;
        if (!ChannelCount(f[k], letter, v))
            return Fail(k == 1 ? "##A" : "##D", "is not a channel count", f[k]);
        (letter == 'A' ? nA : nD) = v;
    }
    if (nA < 0 || nD < 0)
        return Fail("##A,##D", "do not name both analog and digital counts", line);
    if (nA > kMaxChannels || nD > kMaxChannels)
        return Fail("##A,##D", "declare more than " + Num(kMaxChannels) +
                                             " channels of a kind",
                             line);
    if (total != nA + nD)
        return Fail("TT", "is not the sum of ##A and ##D (" + Num(nA) + " + " +
                                       Num(nD) + ")",
                             line);

    // Analog channels: An,ch_id,ph,ccbm,uu,a,b,skew,min,max[,primary,secondary,PS]
    c.analog.clear();
    c.digital.clear();
    c.analog.reserve(static_cast<size_t>(std::min<int64_t>(nA, 1024)));
    for (int64_t k = 0; k < nA; ++k) {
        const std::string which = " of analog channel " + Num(k + 1);
        if (!Line(line, "analog channel " + Num(k + 1))) return false;
        n = SplitFields(line, f, 16);
        if (n < 6)
            return Fail("analog channel " + Num(k + 1), "has too few fields", line);
        for (size_t i = n; i < 16; ++i) f[i] = SV();
        AnalogChannel ch;
        int64_t number = k + 1;
        if (!f[0].empty() && !ParseWhole(f[0], number, INT32_MIN, INT32_MAX))
            return Fail("field \"An\"" + which, "is not a channel number", f[0]);
        ch.number = static_cast<int>(number);
        ch.name = std::string(f[1]);
        ch.phase = std::string(f[2]);
        ch.circuit = std::string(f[3]);
        ch.unit = std::string(f[4]);
        if (!Real(f[5], ch.a, "field \"a\"" + which, 1.0, true) ||
            !Real(f[6], ch.b, "field \"b\"" + which, 0.0, false) ||
            !Real(f[7], ch.skew, "field \"skew\"" + which, 0.0, false) ||
            !Real(f[8], ch.min, "field \"min\"" + which, 0.0, false) ||
            !Real(f[9], ch.max, "field \"max\"" + which, 0.0, false))
            return false;
        if (n > 10) {
            if (!Real(f[10], ch.primary, "field \"primary\"" + which, 1.0, false) ||
                !Real(f[11], ch.secondary, "field \"secondary\"" + which, 1.0, false))
                return false;
            const SV ps = f[12];
            if (ps.empty() || EqualNoCase(ps, "p")) {
                ch.ps = 'P';
            } else if (EqualNoCase(ps, "s")) {
                ch.ps = 'S';
            } else {
                return Fail("field \"PS\"" + which, "is neither P nor S", ps);
            }
        }
        c.analog.push_back(std::move(ch));
    }

    // Digital channels: Dn,ch_id,ph,ccbm,y (1991: Dn,ch_id,y)
    c.digital.reserve(static_cast<size_t>(std::min<int64_t>(nD, 1024)));
    for (int64_t k = 0; k < nD; ++k) {
        const std::string which = " of digital channel " + Num(k + 1);
        if (!Line(line, "digital channel " + Num(k + 1))) return false;
        n = SplitFields(line, f, 16);
        DigitalChannel ch;
        int64_t number = k + 1;
        if (!f[0].empty() && !ParseWhole(f[0], number, INT32_MIN, INT32_MAX))
            return Fail("field \"Dn\"" + which, "is not a channel number", f[0]);
        ch.number = static_cast<int>(number);
        if (n > 1) ch.name = std::string(f[1]);
        SV y;
        if (n >= 5) {
            ch.phase = std::string(f[2]);
            ch.circuit = std::string(f[3]);
            y = f[4];
        } else if (n == 4) {
            ch.phase = std::string(f[2]);
            y = f[3];
        } else if (n == 3) {
            y = f[2];
        }
        int64_t normal = 0;
        if (!y.empty() && !ParseWhole(y, normal, 0, 1))
            return Fail("field \"y\"" + which, "is neither 0 nor 1", y);
        ch.normal = static_cast<int>(normal);
        c.digital.push_back(std::move(ch));
    }

    // lf
    if (!Line(line, "the line frequency")) return false;
    if (!Real(Trim(line), c.lineFrequency, "lf", 0.0, false)) return false;
    if (c.lineFrequency < 0 || c.lineFrequency > kMaxRate)
        return Fail("lf", "is not a line frequency", line);

    // nrates, then samp,endsamp for each
    if (!Line(line, "the number of sampling rates")) return false;
    int64_t nrates;
    if (!ParseWhole(Trim(line), nrates, 0, INT64_MAX))
        return Fail("nrates", "is not a number of rates", line);
    if (nrates > kMaxRates)
        return Fail("nrates", "is more than " + Num(kMaxRates) + " rates", line);
    c.rates.clear();
    c.declaredSamples = 0;
    for (int64_t k = 0; k < std::max<int64_t>(nrates, 1); ++k) {
        const std::string which = " of rate " + Num(k + 1);
        if (nrates == 0) {
            // No fixed rate: the "0,endsamp" line that follows is optional in practice.
            SV peek;
            Lines saved = m_lines;
            if (!m_lines.Next(peek)) break;
            n = SplitFields(peek, f, 16);
            double samp;
            int64_t end;
            if (n == 2 && peek.find('/') == SV::npos && ParseReal(f[0], samp) &&
                ParseWhole(f[1], end, 0, kMaxSampleNumber)) {
                c.declaredSamples = end;
            } else {
                m_lines = saved;
            }
            break;
        }
        if (!Line(line, "the rate and last sample" + which)) return false;
        n = SplitFields(line, f, 16);
        if (n < 2) return Fail("samp,endsamp" + which, "is not two numbers", line);
        RateSegment seg;
        if (!ParseReal(f[0], seg.rate) || seg.rate < 0 || seg.rate > kMaxRate)
            return Fail("field \"samp\"" + which, "is not a sampling rate", f[0]);
        if (!ParseWhole(f[1], seg.endSample, 0, kMaxSampleNumber))
            return Fail("field \"endsamp\"" + which, "is not a sample number", f[1]);
        if (!c.rates.empty() && seg.endSample < c.rates.back().endSample)
            return Fail("field \"endsamp\"" + which,
                                 "is below the last sample of the rate before", f[1]);
        c.rates.push_back(seg);
        c.declaredSamples = seg.endSample;
    }

    // Start and trigger stamps
    if (!Line(line, "the start time stamp")) return false;
    Stamp(line, "start", y1991, c.start);
    if (!Line(line, "the trigger time stamp")) return false;
    Stamp(line, "trigger", y1991, c.trigger);

    // ft
    if (!Line(line, "the data file type (ft)")) return false;
    if (!FormatOf(Trim(line), c.format))
        return Fail("ft", "is an unknown file type", Trim(line));

    // timemult (1999 and 2013; a 1991 file may have it as well)
    c.timeMult = 1.0;
    line = Trim(OptionalLine());
    if (!line.empty()) {
        if (!ParseReal(line, c.timeMult))
            return Fail("timemult", "is not a number", line);
        if (!(c.timeMult > 0)) {
            m_notes.push_back("the time multiplier " + Quoted(line) +
                              " is not positive and is read as 1");
            c.timeMult = 1.0;
        }
    }

    // 2013: time_code,local_code and tmq_code,leapsec
    c.timeCode.clear(), c.localCode.clear(), c.tmqCode.clear(), c.leapSecond = 0;
    if (c.revision >= 2013) {
        line = OptionalLine();
        n = SplitFields(line, f, 16);
        c.timeCode = std::string(f[0]);
        if (n > 1) c.localCode = std::string(f[1]);
        line = OptionalLine();
        n = SplitFields(line, f, 16);
        c.tmqCode = std::string(f[0]);
        if (n > 1 && !f[1].empty()) {
            int64_t leap;
            if (!ParseWhole(f[1], leap, 0, 9))
                return Fail("leapsec", "is not a leap second indicator", f[1]);
            c.leapSecond = static_cast<int>(leap);
        }
    }
    return true;
}

bool ParseConfigAt(const uint8_t* data, size_t size, int64_t firstLine, Config& out,
                   std::string& error, std::vector<std::string>& notes) {
    std::vector<std::string> found;
    Config c;
    ConfigParser parser(reinterpret_cast<const char*>(data), TextSize(data, size), firstLine,
                        found);
    if (!parser.Parse(c)) {
        error = parser.Error();
        return false;
    }
    out = std::move(c);
    notes.insert(notes.end(), found.begin(), found.end());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Data

inline void TrimRange(const char*& b, const char*& e) {
    while (b != e && IsBlank(*b)) ++b;
    while (e != b && (IsBlank(e[-1]) || e[-1] == '\r')) --e;
}

std::string CountNote(const char* what, int64_t rows, int64_t declared) {
    return std::string("the ") + what + " holds " + Num(rows) + " rows, the configuration declares " +
           Num(declared);
}

// A field of an ASCII data row: the text between its commas, without the blanks around it.
struct AsciiField {
    const char* b;
    const char* e;
    uint64_t digits;  // of a plain integer, as a number
    bool plain;       // an integer of at most 18 digits, a sign before it or not
    bool negative;
    bool empty;
};

// Reads the field that starts at f in a row that ends at lt: a plain integer as its digits go
// by, anything else found to its comma. Returns where the next field starts, or nullptr after
// the row's last field. With kEnded the byte at lt may be read and is none of a number's (the
// line end, or a CR or blank after the row): a sign or a digit is then looked for without
// asking first whether the row has ended.
template <bool kEnded>
inline const char* ScanField(const char* f, const char* lt, AsciiField& x) {
    const char* fb = f;
    while (fb != lt && IsBlank(*fb)) ++fb;
    const char* s = fb;
    x.negative = (kEnded || s != lt) && *s == '-';
    if ((kEnded || s != lt) && (*s == '-' || *s == '+')) ++s;
    const char* const digits = s;
    uint64_t m = 0;
    // A run of more than 18 digits wraps m around: such a field is read as a real.
    for (unsigned d; (kEnded || s != lt) && (d = static_cast<unsigned char>(*s) - 48u) <= 9; ++s)
        m = m * 10 + d;
    const char* fe = s;
    x.b = fb;
    x.digits = m;
    if (s != lt && *s == ',' && fe != digits && fe - digits <= 18) {
        // The common field: digits right before the comma.
        x.e = fe;
        x.plain = true;
        x.empty = false;
        return s + 1;
    }
    while (s != lt && IsBlank(*s)) ++s;
    x.plain = fe - digits <= 18 && fe != digits && (s == lt || *s == ',');
    x.empty = fe == fb && (s == lt || *s == ',');
    if (!x.plain && !x.empty) {
        while (s != lt && *s != ',') ++s;
        fe = s;
        while (fe != fb && IsBlank(fe[-1])) --fe;
    }
    x.e = fe;
    return s == lt ? nullptr : s + 1;
}

// The rows of an ASCII data text, read from the text piece by piece: each piece but the last
// ends where a line does not (the rest of its last line comes again at the start of the next
// piece), so that a file is read through a buffer of its own size instead of all at once.
class AsciiRows {
public:
    enum class Step { More, Done, Failed };

    AsciiRows(const Config& cfg, int nA, int nD, char eol, int64_t firstLine, const char* what,
              Data& out, std::string& error, std::vector<std::string>& notes)
        : m_cfg(cfg), m_nA(static_cast<size_t>(nA)), m_fields(2 + m_nA + static_cast<size_t>(nD)),
          m_eol(eol), m_line(firstLine - 1), m_what(what), m_out(out), m_error(error),
          m_notes(notes), m_analog(m_nA), m_counts(m_nA), m_digital(static_cast<size_t>(nD)) {
        out.Reset(DataFormat::Ascii, nA, nD);
    }

    // Room for the rows of a text of `total` bytes, guessed from the length of the first lines
    // of its first piece (room reserved and not used costs nothing): never more than the commas
    // allow.
    void Reserve(const char* p, size_t n, uint64_t total) {
        const char* const end = p + n;
        const char* q = p;
        int lines = 0;
        while (q < end && lines < 64) {
            const void* e = std::memchr(q, m_eol, static_cast<size_t>(end - q));
            q = e ? static_cast<const char*>(e) + 1 : end;
            ++lines;
        }
        const double perLine = lines ? static_cast<double>(q - p) / lines : 1.0;
        const double guess = 1.25 * static_cast<double>(total) / std::max(perLine, 1.0) + 64;
        m_out.Reserve(std::min<int64_t>(static_cast<int64_t>(std::min(guess, 1e15)),
                                        static_cast<int64_t>(total / (m_fields - 1)) + 1));
    }

    // Reads the rows of the whole lines of p[0, n), or with `last` of all of it (the text ends
    // there); `used` is set to the bytes read. More asks for the next piece, Done ends the rows
    // (the text ended, or an end-of-file mark or a short last row came), Failed sets the error.
    Step Feed(const char* p, size_t n, bool last, size_t& used);

    // The note on the count of rows, once they are read.
    void Finish() {
        if (m_cfg.declaredSamples > 0 && m_out.Rows() != m_cfg.declaredSamples)
            m_notes.push_back(CountNote(m_what, m_out.Rows(), m_cfg.declaredSamples));
    }

private:
    Step Fail(const std::string& field, const std::string& reason, const char* b, const char* e) {
        m_error = "data line " + Num(m_line) + ": " + field + " " + reason + ": " +
                  Quoted(SV(b, static_cast<size_t>(e - b)));
        return Step::Failed;
    }
    Step ShortRowInside() {
        m_line = m_short.line;
        return Fail("the row",
                    "holds " + Num(static_cast<int64_t>(m_short.count)) +
                        " values where the configuration declares " +
                        Num(static_cast<int64_t>(m_fields)),
                    m_short.text.data(), m_short.text.data() + m_short.text.size());
    }
    Step ShortLastRow() {
        m_notes.push_back("the last data row (line " + Num(m_short.line) + ") holds " +
                          Num(static_cast<int64_t>(m_short.count)) + " of its " +
                          Num(static_cast<int64_t>(m_fields)) + " values and was left out");
        return Step::Done;
    }
    template <bool kEnded>
    Step Row(const char* lb, const char* lt, const char* next, const char* end, bool last);

    const Config& m_cfg;
    const size_t m_nA;
    const size_t m_fields;
    const char m_eol;
    int64_t m_line;
    const char* const m_what;
    Data& m_out;
    std::string& m_error;
    std::vector<std::string>& m_notes;
    int64_t m_lastNumber = 0;
    bool m_extraNoted = false;
    std::vector<double> m_analog;
    std::vector<int16_t> m_counts;
    std::vector<uint8_t> m_digital;
    // A row with fewer values than declared, with only blank text after it in the pieces read
    // so far: the last row of a file cut off when nothing but blanks follow, else a fault.
    struct {
        bool seen = false;
        int64_t line = 0;
        size_t count = 0;
        std::string text;
    } m_short;
};

AsciiRows::Step AsciiRows::Feed(const char* const begin, size_t n, bool last, size_t& used) {
    const char* p = begin;
    const char* const end = begin + n;
    used = n;
    if (m_short.seen) {
        for (const char* r = p; r < end; ++r)
            if (!IsBlank(*r) && *r != '\r' && *r != '\n') return ShortRowInside();
        return last ? ShortLastRow() : Step::More;
    }
    while (p < end) {
        const void* q = std::memchr(p, m_eol, static_cast<size_t>(end - p));
        if (!q && !last) {
            used = static_cast<size_t>(p - begin);  // the line goes on in the next piece
            return Step::More;
        }
        const char* const le = q ? static_cast<const char*>(q) : end;
        const char* const next = q ? le + 1 : end;
        ++m_line;
        const char* lb = p;
        const char* lt = le;
        TrimRange(lb, lt);
        p = next;
        if (lb == lt) continue;       // a blank line between rows
        if (*lb == '\x1A') return Step::Done;  // the end-of-file mark, with whatever it hides
        const Step s = lt != end ? Row<true>(lb, lt, next, end, last)
                                 : Row<false>(lb, lt, next, end, last);
        if (s != Step::More || m_short.seen) return s;
    }
    return last ? Step::Done : Step::More;
}

// One row, in one pass over its fields. Analog values that are all 16-bit counts (or missing)
// go into the data as counts; a row with any other value goes in as reals.
template <bool kEnded>
AsciiRows::Step AsciiRows::Row(const char* lb, const char* lt, const char* next,
                               const char* end, bool last) {
    int64_t number = m_lastNumber + 1, stamp = kNoStamp;
    size_t count = 0;
    bool counts = true;
    AsciiField x;
    for (const char* f = lb; f; ++count) {
        f = ScanField<kEnded>(f, lt, x);
        if (count >= m_fields) continue;
        if (count >= 2 && count < 2 + m_nA) {
            const size_t k = count - 2;
            if (counts) {
                // -32768 is a count that only reals hold (INT16_MIN marks a missing count), and
                // "-0" a real zero with its sign.
                if (x.empty || (x.plain && !x.negative && x.digits == 99999)) {
                    m_counts[k] = INT16_MIN;
                    continue;
                }
                if (x.plain && (x.negative ? x.digits - 1 < 32767 : x.digits <= 32767)) {
                    const int v = static_cast<int>(x.digits);
                    m_counts[k] = static_cast<int16_t>(x.negative ? -v : v);
                    continue;
                }
                counts = false;
                for (size_t j = 0; j < k; ++j)
                    m_analog[j] = m_counts[j] == INT16_MIN ? NAN : m_counts[j];
            }
        }
        const double plainValue =
            x.negative ? -static_cast<double>(x.digits) : static_cast<double>(x.digits);
        double v = NAN;
        if (x.plain) {
            v = plainValue;
        } else if (!x.empty && !ParseReal(SV(x.b, static_cast<size_t>(x.e - x.b)), v)) {
            if (count < 2)
                return Fail(count == 0 ? "the sample number" : "the time stamp", "is not a number",
                            x.b, x.e);
            if (count < 2 + m_nA)
                return Fail("the value of analog channel " + Num(int64_t(count - 1)),
                            "is not a number", x.b, x.e);
            return Fail("the value of digital channel " + Num(int64_t(count - 1 - m_nA)),
                        "is not 0 or 1", x.b, x.e);
        }
        if (count >= 2 + m_nA) {
            m_digital[count - 2 - m_nA] = !x.empty && v != 0;
        } else if (count >= 2) {
            m_analog[count - 2] = v == 99999.0 ? NAN : v;
        } else if (!x.empty) {
            if (std::fabs(v) > 9.0e15)
                return Fail(count == 0 ? "the sample number" : "the time stamp", "is out of range",
                            x.b, x.e);
            (count == 0 ? number : stamp) =
                x.plain ? static_cast<int64_t>(plainValue) : std::llround(v);
        }
    }
    if (count < m_fields) {
        // A short last row (a file cut off) is left out; a short row inside the data is no row
        // at all. Whether rows follow may only show in the pieces after this one.
        for (const char* r = next; r < end; ++r)
            if (!IsBlank(*r) && *r != '\r' && *r != '\n')
                return Fail("the row",
                            "holds " + Num(static_cast<int64_t>(count)) +
                                " values where the configuration declares " +
                                Num(static_cast<int64_t>(m_fields)),
                            lb, lt);
        m_short.seen = true;
        m_short.line = m_line;
        m_short.count = count;
        m_short.text.assign(lb, lt);
        return last ? ShortLastRow() : Step::More;
    }
    if (count > m_fields && !m_extraNoted) {
        m_notes.push_back("data line " + Num(m_line) + " holds " +
                          Num(static_cast<int64_t>(count)) + " values, more than the " +
                          Num(static_cast<int64_t>(m_fields)) +
                          " the configuration declares; the rest were ignored");
        m_extraNoted = true;
    }
    m_lastNumber = number;
    if (counts)
        m_out.AppendCounts(number, stamp, m_counts.data(), m_digital.data());
    else
        m_out.AppendRow(number, stamp, m_analog.data(), m_digital.data());
    return Step::More;
}

// An ASCII text held whole (a data section of a single-file record, a text in memory).
bool ParseAscii(const Config& cfg, int nA, int nD, const char* p, size_t size, int64_t firstLine,
                const char* what, Data& out, std::string& error,
                std::vector<std::string>& notes) {
    AsciiRows rows(cfg, nA, nD, LineEnd(p, size), firstLine, what, out, error, notes);
    rows.Reserve(p, size, size);
    size_t used = 0;
    if (rows.Feed(p, size, true, used) == AsciiRows::Step::Failed) return false;
    rows.Finish();
    return true;
}

// The channels a data row holds, as the configuration declares them.
void ChannelCounts(const Config& cfg, int& nA, int& nD) {
    nA = static_cast<int>(std::min<size_t>(cfg.analog.size(), kMaxChannels));
    nD = static_cast<int>(std::min<size_t>(cfg.digital.size(), kMaxChannels));
}

// The file's bytes, when `data` lies within them: a binary data part then keeps them instead of
// a copy of its rows.
using FileBytes = std::shared_ptr<const platform::ByteBuffer>;

bool ParseDataAt(const Config& cfg, const uint8_t* data, size_t size, int64_t firstLine,
                 const char* what, Data& out, std::string& error,
                 std::vector<std::string>& notes, const FileBytes& file = nullptr) {
    int nA, nD;
    ChannelCounts(cfg, nA, nD);
    std::vector<std::string> found;
    Data d;
    if (cfg.format == DataFormat::Ascii) {
        if (!ParseAscii(cfg, nA, nD, reinterpret_cast<const char*>(data), DataTextSize(data, size),
                        firstLine, what, d, error, found))
            return false;
    } else {
        const size_t rowBytes = Data::BinaryRowBytes(cfg.format, nA, nD);
        const size_t rows = size / rowBytes;
        const size_t rest = size - rows * rowBytes;
        if (rest)
            found.push_back(std::string("the ") + what + " ends inside a row: its last " +
                            Num(static_cast<int64_t>(rest)) + " bytes (a row is " +
                            Num(static_cast<int64_t>(rowBytes)) + ") were left out");
        d.Reset(cfg.format, nA, nD);
        const bool within = file && file->data() && data >= file->data() &&
                            size <= file->size() - static_cast<size_t>(data - file->data());
        if (within)
            d.SetBinary(file, static_cast<size_t>(data - file->data()), rows * rowBytes);
        else
            d.SetBinary(data, rows * rowBytes);
        if (cfg.declaredSamples > 0 && d.Rows() != cfg.declaredSamples)
            found.push_back(CountNote(what, d.Rows(), cfg.declaredSamples));
    }
    out = std::move(d);
    notes.insert(notes.end(), found.begin(), found.end());
    return true;
}

// A byte of the blank tail a data file may end with: 0x1A padding, line ends and blanks.
bool IsTailByte(char c) { return c == '\x1A' || c == '\n' || c == '\r' || IsBlank(c); }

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
                   std::string& error, std::vector<std::string>& notes) {
    auto cannotRead = [&error] {
        error = "cannot be read (" + platform::FailureCause(errno) + ")";
        return false;
    };
    chunkBytes = std::max<size_t>(chunkBytes, 1);
    char block[4096];
    const size_t blockBytes = std::min(sizeof block, chunkBytes);

    // The end of the text, found from the end of the file backwards.
    uint64_t end = file.size;
    while (end > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(blockBytes, end));
        const uint64_t from = end - n;
        const int64_t got = file.readAt(from, block, n);
        if (got < 0) return cannotRead();
        size_t i = static_cast<size_t>(got);  // fewer than n where the file was cut meanwhile
        while (i > 0 && IsTailByte(block[i - 1])) --i;
        end = from + i;
        if (i > 0) break;
    }

    platform::ByteBuffer buffer(static_cast<size_t>(std::min<uint64_t>(chunkBytes, end + 1)));
    uint64_t pos = 0;
    size_t have = 0;
    bool last = end == 0;
    auto fill = [&]() {
        while (!last && have < buffer.size()) {
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(buffer.size() - have, end - pos));
            const int64_t got = file.readAt(pos, buffer.data() + have, want);
            if (got < 0) return false;
            have += static_cast<size_t>(got);
            pos += static_cast<uint64_t>(got);
            last = pos >= end || static_cast<size_t>(got) < want;  // the end, or the file cut
        }
        return true;
    };
    if (!fill()) return cannotRead();
    const char* text = reinterpret_cast<const char*>(buffer.data());

    bool lf = have > 0 && std::memchr(text, '\n', have);
    bool cr = have > 0 && std::memchr(text, '\r', have);
    for (uint64_t at = pos; !lf && !last && at < end;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(blockBytes, end - at));
        const int64_t got = file.readAt(at, block, n);
        if (got < 0) return cannotRead();
        if (got == 0) break;
        lf = std::memchr(block, '\n', static_cast<size_t>(got)) != nullptr;
        cr = cr || std::memchr(block, '\r', static_cast<size_t>(got)) != nullptr;
        at += static_cast<uint64_t>(got);
    }

    int nA, nD;
    ChannelCounts(cfg, nA, nD);
    std::vector<std::string> found;
    Data d;
    AsciiRows rows(cfg, nA, nD, lf || !cr ? '\n' : '\r', 1, "data file", d, error, found);
    rows.Reserve(text, have, end);
    for (;;) {
        size_t used = 0;
        const AsciiRows::Step step = rows.Feed(text, have, last, used);
        if (step == AsciiRows::Step::Failed) return false;
        if (step == AsciiRows::Step::Done || last) break;
        // The start of a line the next piece goes on with.
        have -= used;
        std::memmove(buffer.data(), buffer.data() + used, have);
        if (have == buffer.size()) buffer.Resize(2 * buffer.size());
        if (!fill()) return cannotRead();
        text = reinterpret_cast<const char*>(buffer.data());
    }
    rows.Finish();
    out = std::move(d);
    notes.insert(notes.end(), found.begin(), found.end());
    return true;
}

// ---------------------------------------------------------------------------------------------
// The single-file record

struct Section {
    enum Kind { Cfg, Inf, Hdr, Dat, Other } kind = Other;
    DataFormat format = DataFormat::Ascii;  // of a DAT section
    bool formatKnown = false;
    bool counted = false;                   // a byte count follows the format
    uint64_t bytes = 0;
    std::string name;  // as the separator names it
};

// "--- file type: CFG ---", "--- file type: DAT BINARY: 1234 ---", with any letter case, any
// blanks and the colons left out.
bool ParseSeparator(SV line, Section& s) {
    line = Trim(line);
    const SV whole = line;
    if (line.size() < 6 || line.substr(0, 3) != "---") return false;
    line.remove_prefix(3);
    while (!line.empty() && line.back() == '-') line.remove_suffix(1);
    std::string words;  // lower case, every run of blanks and colons one blank
    for (char c : line) {
        if (IsBlank(c) || c == ':') {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += Lower(c);
        }
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    SV w = words;
    if (w.substr(0, 10) == "file type ") {
        w.remove_prefix(10);
    } else if (w.substr(0, 9) == "filetype ") {
        w.remove_prefix(9);
    } else {
        return false;
    }
    s = Section();
    const size_t blank = w.find(' ');
    const SV kind = w.substr(0, blank);
    const SV rest = blank == SV::npos ? SV() : w.substr(blank + 1);
    s.name = std::string(whole);
    if (kind == "cfg") {
        s.kind = Section::Cfg;
    } else if (kind == "inf") {
        s.kind = Section::Inf;
    } else if (kind == "hdr") {
        s.kind = Section::Hdr;
    } else if (kind == "dat") {
        s.kind = Section::Dat;
        const size_t b2 = rest.find(' ');
        s.formatKnown = FormatOf(rest.substr(0, b2), s.format);
        if (b2 != SV::npos) {
            int64_t n;
            if (ParseWhole(rest.substr(b2 + 1), n, 0, INT64_MAX)) {
                s.counted = true;
                s.bytes = static_cast<uint64_t>(n);
            }
        }
    }
    return true;
}

std::string TrimmedText(const uint8_t* b, size_t n) {
    n = TextSize(b, n);
    while (n > 0 && (b[n - 1] == '\n' || b[n - 1] == '\r' || IsBlank(static_cast<char>(b[n - 1]))))
        --n;
    return std::string(reinterpret_cast<const char*>(b), n);
}

bool ParseCffInto(const uint8_t* data, size_t size, Record& r, std::string& error,
                  const FileBytes& file = nullptr) {
    struct Found {
        Section s;
        size_t begin = 0, end = 0;
        int64_t firstLine = 1;
    };
    std::vector<Found> sections;
    const char* const text = reinterpret_cast<const char*>(data);
    size_t pos = 0;
    int64_t line = 0;
    bool open = false;  // the last section runs to the next separator
    while (pos < size) {
        const void* q = std::memchr(text + pos, '\n', size - pos);
        const size_t le = q ? static_cast<size_t>(static_cast<const char*>(q) - text) : size;
        const size_t next = q ? le + 1 : size;
        ++line;
        Section s;
        if (ParseSeparator(SV(text + pos, le - pos), s)) {
            if (open) sections.back().end = pos;
            Found f;
            f.s = s;
            f.begin = next;
            f.firstLine = line + 1;
            if (s.kind == Section::Dat && s.counted &&
                (s.format != DataFormat::Ascii || !s.formatKnown)) {
                if (s.bytes > size - next) {
                    error = "the data section " + Quoted(s.name) + " declares " +
                            Num(static_cast<int64_t>(s.bytes)) + " bytes, but only " +
                            Num(static_cast<int64_t>(size - next)) + " follow";
                    return false;
                }
                f.end = next + static_cast<size_t>(s.bytes);
                sections.push_back(f);
                open = false;
                pos = f.end;
                continue;
            }
            f.end = size;
            sections.push_back(f);
            open = true;
        }
        pos = next;
    }

    const Found* cfg = nullptr;
    const Found* dat = nullptr;
    const Found* inf = nullptr;
    const Found* hdr = nullptr;
    std::vector<std::string> notes;
    for (const Found& f : sections) {
        const Found** slot = f.s.kind == Section::Cfg   ? &cfg
                             : f.s.kind == Section::Dat ? &dat
                             : f.s.kind == Section::Inf ? &inf
                             : f.s.kind == Section::Hdr ? &hdr
                                                        : nullptr;
        if (!slot) {
            notes.push_back("the section " + Quoted(f.s.name) + " is not one a record has and was "
                            "ignored");
        } else if (*slot) {
            notes.push_back("the section " + Quoted(f.s.name) +
                            " comes twice; the first was read");
        } else {
            *slot = &f;
        }
    }
    if (!cfg) {
        error = "no configuration section (\"--- file type: CFG ---\")";
        return false;
    }
    Record out;
    if (!ParseConfigAt(data + cfg->begin, cfg->end - cfg->begin, cfg->firstLine, out.cfg, error,
                       notes))
        return false;
    out.cfgBytes.assign(text + cfg->begin, cfg->end - cfg->begin);
    if (!dat) {
        error = "no data section (\"--- file type: DAT ... ---\")";
        return false;
    }
    if (!dat->s.formatKnown || dat->s.format != out.cfg.format)
        notes.push_back("the data section " + Quoted(dat->s.name) +
                        " does not name the configuration's file type; read as " +
                        FormatName(out.cfg.format));
    if (!ParseDataAt(out.cfg, data + dat->begin, dat->end - dat->begin, dat->firstLine,
                     "data section", out.data, error, notes, file))
        return false;
    if (inf) out.information = TrimmedText(data + inf->begin, inf->end - inf->begin);
    if (hdr) out.header = TrimmedText(data + hdr->begin, hdr->end - hdr->begin);
    out.notes = std::move(notes);
    r = std::move(out);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

namespace fs = std::filesystem;

// The whole file; false with the reason.
bool ReadBytes(const fs::path& path, platform::ByteBuffer& out, std::string& why) {
    if (!platform::ReadWholeFile(path.string(), out, kMaxFileBytes + 1)) {
        why = platform::FailureCause(errno);
        return false;
    }
    if (out.size() > kMaxFileBytes) {
        why = std::string(platform::kCauseTooLarge) + " (more than 2 GiB)";
        return false;
    }
    return true;
}

// The file beside `cfg` with its base name and the extension in any letter case (the exact
// spelling first, then the base name's own letters, then any letters).
bool FindBeside(const fs::path& cfg, const char* ext, fs::path& found) {
    const fs::path folder = cfg.has_parent_path() ? cfg.parent_path() : fs::path(".");
    const std::string stem = cfg.stem().string();
    std::error_code ec;
    int best = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != stem.size() + 4 || !EqualNoCase(name, stem + ext)) continue;
        if (!it->is_regular_file(ec)) continue;
        const bool sameStem = name.compare(0, stem.size(), stem) == 0;
        const int rank = name == stem + ext ? 3 : sameStem ? 2 : 1;
        if (rank > best) best = rank, found = it->path();
    }
    return best > 0;
}

// No bytes at all may come as a null pointer (an empty file's buffer): the readers get an
// address they may hand to memchr.
const uint8_t* NotNull(const uint8_t* data, size_t& size) {
    static const uint8_t none = 0;
    if (data) return data;
    size = 0;
    return &none;
}

}  // namespace

bool ParseConfig(const uint8_t* data, size_t size, Config& out, std::string& error,
                 std::vector<std::string>& notes) {
    data = NotNull(data, size);
    return ParseConfigAt(data, size, 1, out, error, notes);
}

bool ParseData(const Config& cfg, const uint8_t* data, size_t size, Data& out, std::string& error,
               std::vector<std::string>& notes) {
    data = NotNull(data, size);
    return ParseDataAt(cfg, data, size, 1, "data file", out, error, notes);
}

bool ParseAsciiInPieces(const Config& cfg, const uint8_t* data, size_t size, size_t pieceBytes,
                        Data& out, std::string& error, std::vector<std::string>& notes) {
    data = NotNull(data, size);
    Config ascii = cfg;
    ascii.format = DataFormat::Ascii;
    ByteSource source;
    source.size = size;
    source.readAt = [data, size](uint64_t at, void* to, size_t n) {
        const size_t from = static_cast<size_t>(std::min<uint64_t>(at, size));
        n = std::min(n, size - from);
        if (n) std::memcpy(to, data + from, n);
        return static_cast<int64_t>(n);
    };
    return ReadAsciiData(ascii, source, pieceBytes, out, error, notes);
}

bool ParseCff(const uint8_t* data, size_t size, Record& out, std::string& error) {
    data = NotNull(data, size);
    return ParseCffInto(data, size, out, error);
}

bool IsComtradePath(const std::string& path) {
    return EndsWithNoCase(path, ".cfg") || EndsWithNoCase(path, ".cff");
}

bool ReadRecord(const std::string& path, Record& out, std::string& error,
                size_t asciiChunkBytes) {
    const fs::path p(path);
    const std::string name = FileName(p.filename().string());
    // The file with the data (the .dat, or the .cff) is read into storage of its own, which a
    // binary data part keeps as its rows.
    auto file = std::make_shared<platform::ByteBuffer>();
    platform::ByteBuffer bytes;
    std::string why;
    if (!IsComtradePath(path)) {
        error = name + ": not a COMTRADE configuration (.cfg) or single-file record (.cff)";
        return false;
    }
    const bool cff = EndsWithNoCase(path, ".cff");
    if (!ReadBytes(p, cff ? *file : bytes, why)) {
        error = name + ": cannot be read (" + why + ")";
        return false;
    }
    Record r;
    if (cff) {
        size_t size = file->size();
        const uint8_t* data = NotNull(file->data(), size);
        if (!ParseCffInto(data, size, r, why, std::move(file))) {
            error = name + ": " + why;
            return false;
        }
    } else {
        if (!ParseConfig(bytes.data(), bytes.size(), r.cfg, why, r.notes)) {
            error = name + ": " + why;
            return false;
        }
        r.cfgBytes.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        fs::path datPath;
        if (!FindBeside(p, ".dat", datPath)) {
            error = "data file " + FileName(p.stem().string()) + ".dat not found beside " + name;
            return false;
        }
        const std::string datName = FileName(datPath.filename().string());
        if (r.cfg.format == DataFormat::Ascii) {
            // Text is read in pieces: its rows take less room than its bytes.
            platform::FileReader reader;
            if (!reader.Open(datPath.string())) {
                error = datName + ": cannot be read (" + platform::FailureCause(errno) + ")";
                return false;
            }
            if (reader.Size() > kMaxFileBytes) {
                error = datName + ": cannot be read (" + platform::kCauseTooLarge +
                        " (more than 2 GiB))";
                return false;
            }
            ByteSource source;
            source.size = reader.Size();
            source.readAt = [&reader](uint64_t at, void* to, size_t n) {
                return reader.ReadAt(at, to, n);
            };
            if (!ReadAsciiData(r.cfg, source, asciiChunkBytes, r.data, why, r.notes)) {
                error = datName + ": " + why;
                return false;
            }
        } else {
            if (!ReadBytes(datPath, *file, why)) {
                error = datName + ": cannot be read (" + why + ")";
                return false;
            }
            size_t size = file->size();
            const uint8_t* data = NotNull(file->data(), size);
            if (!ParseDataAt(r.cfg, data, size, 1, "data file", r.data, why, r.notes,
                             std::move(file))) {
                error = datName + ": " + why;
                return false;
            }
        }
        fs::path textPath;
        if (FindBeside(p, ".hdr", textPath) && ReadBytes(textPath, bytes, why))
            r.header = TrimmedText(bytes.data(), bytes.size());
        if (FindBeside(p, ".inf", textPath) && ReadBytes(textPath, bytes, why))
            r.information = TrimmedText(bytes.data(), bytes.size());
    }
    r.baseName = p.stem().string();
    out = std::move(r);
    return true;
}

}  // namespace comtrade
