// The configuration of every revision: the station line, the channels, the rates, the time
// stamps, the file type and the 2013 time codes.
#include <algorithm>
#include <iterator>

#include "record/comtrade/Reader.h"

namespace comtrade {
namespace reader {
namespace {

// Where a field lies: "analog channel 3".
struct Of {
    // Names the kind of thing the field belongs to, such as "analog channel"; null means no place
    // is named, and then Text() adds nothing after the head.
    const char* what;
    // The 1-based position of that thing, printed after `what`.
    int64_t k;
};

// A field's name in a message ("field "a" of analog channel 3"), put into text only when a
// message or a note needs it, not for every field of every channel read.
class FieldName {
public:
    // The constructors are implicit, so callers can pass a literal, a std::string, an Of, or
    // `"head" + which`. The std::string constructor keeps only a pointer, so that string must
    // outlive the FieldName.
    FieldName(const char* text) : m_head(text) {}
    FieldName(const std::string& text) : m_text(&text) {}
    FieldName(Of of) : m_of(of) {}
    FieldName(const char* head, Of of) : m_head(head), m_of(of) {}
    // A whole text wins; otherwise the head comes first, then " of " and the place. For example,
    // head "field \"a\"" with Of{"analog channel", 3} gives `field "a" of analog channel 3`, and
    // an Of alone gives "analog channel 3".
    std::string Text() const {
        if (m_text) return *m_text;
        std::string s = m_head ? m_head : "";
        if (m_of.what) s += (m_head ? " of " : "") + std::string(m_of.what) + " " + Num(m_of.k);
        return s;
    }

private:
    const char* m_head = nullptr;
    const std::string* m_text = nullptr;  // a whole text given (it outlives the call)
    Of m_of{nullptr, 0};
};
// Lets a call write `"field \"a\"" + which` so that no std::string is built until Text() is called
// for a message or note.
FieldName operator+(const char* head, Of of) { return FieldName(head, of); }

// Reads the configuration lines in their fixed order. The first fatal problem stops parsing and
// leaves its message in m_error. Problems in fields that no sample needs are settled with a
// default and a line in m_notes.
class ConfigParser {
public:
    ConfigParser(const char* p, size_t n, int64_t firstLine, std::vector<std::string>& notes)
        : m_lines(p, n, firstLine), m_notes(notes) {}

    bool Parse(Config& c);
    const std::string& Error() const { return m_error; }

private:
    // The next line; false with the error when the file ends before `what`.
    bool Line(SV& line, const FieldName& what) {
        // Number() + 1 names the line that would have come next, since the file ended before it.
        if (m_lines.Next(line)) return true;
        m_error = Joined({"configuration line ", Num(m_lines.Number() + 1),
                          ": the file ends where ", what.Text(), " is expected"});
        return false;
    }
    // The next line when there is one, else an empty line (optional lines at the end).
    SV OptionalLine() {
        // At the end of the file this returns an empty view, so the optional trailing lines read
        // as empty fields.
        SV line;
        if (!m_lines.Next(line)) return SV();
        return line;
    }
    // Always returns false, so a caller can write `return Fail(...)` to stop the parse with this
    // message.
    bool Fail(const FieldName& field, const std::string& reason, SV text) {
        m_error = Joined({"configuration line ", Num(m_lines.Number()), ": ", field.Text(), " ",
                          reason, ": ", Quoted(text)});
        return false;
    }
    // An empty optional field takes the fallback silently. A required field, even an empty one,
    // goes to ParseReal, and any failure there is fatal.
    bool Real(SV s, double& v, const FieldName& field, double fallback, bool required) {
        if (s.empty() && !required) {
            v = fallback;
            return true;
        }
        if (!ParseReal(s, v)) return Fail(field, "is not a number", s);
        return true;
    }
    // A field no sample needs that cannot be read: its default is taken, with a note.
    void Default(const FieldName& field, const std::string& reason, SV text,
                 const std::string& taken) {
        m_notes.push_back(Joined({"configuration line ", Num(m_lines.Number()), ": ", field.Text(),
                                  " ", reason, ": ", Quoted(text), "; ", taken, " is taken"}));
    }
    // A real no sample needs: empty or unreadable gives the fallback.
    void OptionalReal(SV s, double& v, const FieldName& field, double fallback) {
        if (s.empty()) {
            v = fallback;
        } else if (!ParseReal(s, v)) {
            v = fallback;
            // The note prints the fallback cast to a whole number, so a fallback of 1.0 is written
            // as "1".
            Default(field, "is not a number", s, Num(static_cast<int64_t>(fallback)));
        }
    }
    // A channel number: An or Dn (the channel's place when empty or unreadable).
    int ChannelNumber(SV s, const FieldName& field, int64_t place) {
        // An empty field gives the channel's place with no note. A value that does not parse, or
        // lies outside the int range, gives the place with a note.
        int64_t number = place;
        if (!s.empty() && !ParseWhole(s, number, INT32_MIN, INT32_MAX)) {
            number = place;
            Default(field, "is not a channel number", s, Num(place));
        }
        return static_cast<int>(number);
    }
    bool Stamp(SV line, const char* which, bool monthFirst, comtrade::Stamp& st);

    Lines m_lines;
    std::vector<std::string>& m_notes;
    std::string m_error;
};

// Reads at most maxDigits digits starting at i and moves i past them. It returns how many were
// read, and v is 0 when none were. Any further digits stay in place, so a caller's separator check
// fails on them.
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

// Expects three groups of 1 to 4 digits, separated by '/', '-' or '.', that use up the whole text.
// For example, "2001-03-25" is read year first whatever monthFirst says.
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
    // This applies only when the year is not first. For example, "25/03/2001" read month first
    // gives m=25 and d=3, which are swapped to month 3, day 25.
    if (m > 12 && d <= 12 && digits[0] != 4) std::swap(m, d);  // the other order after all
    // The year is two-digit when the last group has at most two digits. Below 70 it counts as
    // 20xx, so "05" becomes 2005; otherwise it counts as 19xx, so "85" becomes 1985.
    twoDigitYear = digits[0] != 4 && digits[2] <= 2;
    if (twoDigitYear) y += y < 70 ? 2000 : 1900;
    // The day is checked only against 1..31, not against the length of its month.
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    year = static_cast<int>(y), month = static_cast<int>(m), day = static_cast<int>(d);
    return true;
}

// Takes hh:mm:ss, with 1 or 2 digits for each field, and an optional fraction after '.' or ','. A
// second of 60 is accepted.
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
        // The first fraction digit is worth tenths of a second. For example, ".5" gives 500000000
        // ns and ".123456" gives 123456000 ns. Past the ninth digit the scale reaches 0, so any
        // further digits add nothing but are still consumed.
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

// Dropping blanks lets a date such as "1/ 2/2001" or a time such as "10: 00:00" parse.
std::string WithoutBlanks(SV s) {
    std::string out;
    for (char c : s)
        if (!IsBlank(c)) out += c;
    return out;
}

// Always returns true, because a bad stamp is never fatal. When it cannot be read, st stays
// default-built (valid false) and a note is added. Either way st.text keeps the trimmed line.
bool ConfigParser::Stamp(SV line, const char* which, bool monthFirst, comtrade::Stamp& st) {
    st = comtrade::Stamp();
    line = Trim(line);
    st.text = std::string(line);
    if (line.empty()) return true;
    SV date = line, time;
    // A comma separates the date from the time; without one, the first blank does. With neither,
    // the whole line is the date and the time part is empty.
    const size_t comma = line.find(',');
    if (comma != SV::npos) {
        date = line.substr(0, comma), time = line.substr(comma + 1);
    } else {
        const size_t blank = line.find_first_of(" \t");
        if (blank != SV::npos) date = line.substr(0, blank), time = line.substr(blank + 1);
    }
    const std::string d = WithoutBlanks(date), t = WithoutBlanks(time);
    bool twoDigits = false;
    // The fields go into a separate Stamp first, so st is replaced only once both the date and the
    // time have parsed.
    comtrade::Stamp s;  // the fields read; the text stays where it is
    if (ParseDate(d, monthFirst, s.year, s.month, s.day, twoDigits) &&
        (t.empty() || ParseTime(t, s.hour, s.minute, s.second, s.nanoseconds))) {
        s.valid = true;
        s.text = std::move(st.text);
        st = std::move(s);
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

// "4A" or "16D": the count and its letter.
bool ChannelCount(SV s, char& letter, int64_t& n) {
    // The count's letter may be either case, so "4a" gives 'A' and 4. Any other last character
    // fails the count.
    s = Trim(s);
    if (s.empty()) return false;
    letter = static_cast<char>(Lower(s.back()) == 'a' ? 'A' : Lower(s.back()) == 'd' ? 'D' : 0);
    if (!letter) return false;
    return ParseWhole(s.substr(0, s.size() - 1), n, 0, INT64_MAX / 4);
}

// Reads, in order: the station line, the counts, each analog line, each digital line, lf, the
// rates, two stamps, ft, then the optional timemult and the 2013 lines.
bool ConfigParser::Parse(Config& c) {
    SV line;
    SV f[16];

    // station_name,rec_dev_id,rev_year
    if (!Line(line, "the station name")) return false;
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
        line.remove_prefix(3);  // a byte order mark
    // Up to 16 fields are split out; f[0] is always read as the station name.
    size_t n = SplitFields(line, f, 16);
    c.station = std::string(f[0]);
    c.device = n > 1 ? std::string(f[1]) : std::string();
    // A missing or empty rev_year means the 1991 layout.
    c.revision = 1991;
    if (n > 2 && !f[2].empty()) {
        c.revisionText = std::string(f[2]);
        int64_t year;
        if (!ParseWhole(f[2], year, 1900, 2999))
            return Fail("rev_year", "is not a revision year", f[2]);
        // Any year from 1900 to 2999 is mapped to a revision. For example, 1994 gives 1991, 2005
        // gives 1999 and 2020 gives 2013.
        c.revision = year < 1997 ? 1991 : year < 2013 ? 1999 : 2013;
    }
    // A 1991 file writes its stamp dates month first; the later revisions write them day first.
    const bool y1991 = c.revision == 1991;

    // TT,##A,##D
    if (!Line(line, "the channel counts")) return false;
    n = SplitFields(line, f, 16);
    // nA and nD start at -1, so that a line naming the same letter twice, such as "7,4A,3A", is
    // caught below.
    int64_t total = 0, nA = -1, nD = -1;
    if (n < 3) return Fail("TT,##A,##D", "is not three counts", line);
    if (!ParseWhole(f[0], total, 0, INT64_MAX / 4))
        return Fail("TT", "is not a channel count", f[0]);
    // The A and D counts may come in either order; the letter decides which count is set.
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
    // For example, "7,4A,3D" passes, while "8,4A,3D" stops here.
    if (total != nA + nD)
        return Fail("TT", "is not the sum of ##A and ##D (" + Num(nA) + " + " +
                                       Num(nD) + ")",
                             line);

    // Analog channels: An,ch_id,ph,ccbm,uu,a,b,skew,min,max[,primary,secondary,PS]
    c.analog.clear();
    c.digital.clear();
    // The reserve is capped at 1024, so a large declared count does not allocate memory before its
    // lines have been seen.
    c.analog.reserve(static_cast<size_t>(std::min<int64_t>(nA, 1024)));
    for (int64_t k = 0; k < nA; ++k) {
        const Of which{"analog channel", k + 1};
        if (!Line(line, which)) return false;
        n = SplitFields(line, f, 16);
        // Six fields are needed to reach "a".
        if (n < 6)
            return Fail(which, "has too few fields", line);
        // Fields past n would otherwise still hold views from an earlier line; clearing them makes
        // absent trailing fields read as empty.
        for (size_t i = n; i < 16; ++i) f[i] = SV();
        // Of the numbers, only "a" is required. An empty "b" is 0, but an unreadable "a" or "b" is
        // fatal.
        AnalogChannel ch;
        ch.number = ChannelNumber(f[0], "field \"An\"" + which, k + 1);
        ch.name = std::string(f[1]);
        ch.phase = std::string(f[2]);
        ch.circuit = std::string(f[3]);
        ch.unit = std::string(f[4]);
        // The samples need a and b; the other numbers have defaults.
        if (!Real(f[5], ch.a, "field \"a\"" + which, 1.0, true) ||
            !Real(f[6], ch.b, "field \"b\"" + which, 0.0, false))
            return false;
        OptionalReal(f[7], ch.skew, "field \"skew\"" + which, 0.0);
        OptionalReal(f[8], ch.min, "field \"min\"" + which, 0.0);
        OptionalReal(f[9], ch.max, "field \"max\"" + which, 0.0);
        // primary, secondary and PS are read only from lines with more than ten fields; otherwise
        // they keep the AnalogChannel defaults.
        if (n > 10) {
            OptionalReal(f[10], ch.primary, "field \"primary\"" + which, 1.0);
            OptionalReal(f[11], ch.secondary, "field \"secondary\"" + which, 1.0);
            const SV ps = f[12];
            if (ps.empty() || EqualNoCase(ps, "p")) {
                ch.ps = 'P';
            } else if (EqualNoCase(ps, "s")) {
                ch.ps = 'S';
            } else {
                ch.ps = 'P';
                Default("field \"PS\"" + which, "is neither P nor S", ps, "P");
            }
        }
        c.analog.push_back(std::move(ch));
    }

    // Digital channels: Dn,ch_id,ph,ccbm,y (1991: Dn,ch_id,y)
    c.digital.reserve(static_cast<size_t>(std::min<int64_t>(nD, 1024)));
    // The layout is chosen by the field count. Five or more fields is Dn,ch_id,ph,ccbm,y. Four
    // fields is Dn,ch_id,ph,y when the last is empty, 0 or 1, else Dn,ch_id,ph,ccbm. Three fields
    // is Dn,ch_id,y. Fewer leaves y empty, giving 0.
    for (int64_t k = 0; k < nD; ++k) {
        const Of which{"digital channel", k + 1};
        if (!Line(line, which)) return false;
        n = SplitFields(line, f, 16);
        DigitalChannel ch;
        ch.number = ChannelNumber(f[0], "field \"Dn\"" + which, k + 1);
        if (n > 1) ch.name = std::string(f[1]);
        SV y;
        int64_t normal = 0;
        if (n >= 5) {
            ch.phase = std::string(f[2]);
            ch.circuit = std::string(f[3]);
            y = f[4];
        } else if (n == 4 && (f[3].empty() || ParseWhole(f[3], normal, 0, 1))) {
            ch.phase = std::string(f[2]);  // Dn,ch_id,ph,y
            y = f[3];
        } else if (n == 4) {
            // Dn,ch_id,ph,ccbm as some writers leave out y: the normal state is 0.
            ch.phase = std::string(f[2]);
            ch.circuit = std::string(f[3]);
            m_notes.push_back("configuration line " + Num(m_lines.Number()) + ": digital channel " +
                              Num(k + 1) + " has 4 fields and no normal state (y): its fields are "
                              "read as Dn,ch_id,ph,ccbm, the normal state as 0");
        } else if (n == 3) {
            y = f[2];
        }
        normal = 0;
        // y must be exactly 0 or 1; anything else gives 0 with a note.
        if (!y.empty() && !ParseWhole(y, normal, 0, 1)) {
            normal = 0;
            Default("field \"y\"" + which, "is neither 0 nor 1", y, "0");
        }
        ch.normal = static_cast<int>(normal);
        c.digital.push_back(std::move(ch));
    }

    // lf
    if (!Line(line, "the line frequency")) return false;
    // No sample needs it: the mapping guesses one where it is missing.
    OptionalReal(Trim(line), c.lineFrequency, "lf", 0.0);
    // A negative lf, or one above kMaxRate, becomes 0 with a note, just as an unreadable lf does.
    if (c.lineFrequency < 0 || c.lineFrequency > kMaxRate) {
        c.lineFrequency = 0.0;
        Default("lf", "is not a line frequency", Trim(line), "none (0)");
    }

    // nrates, then samp,endsamp for each
    if (!Line(line, "the number of sampling rates")) return false;
    int64_t nrates;
    // A negative count, or one that is not a number, is fatal.
    if (!ParseWhole(Trim(line), nrates, 0, INT64_MAX))
        return Fail("nrates", "is not a number of rates", line);
    if (nrates > kMaxRates)
        return Fail("nrates", "is more than " + Num(kMaxRates) + " rates", line);
    c.rates.clear();
    c.declaredSamples = 0;
    // The loop runs at least once, so that with nrates 0 the optional "0,endsamp" line can be
    // looked at.
    for (int64_t k = 0; k < std::max<int64_t>(nrates, 1); ++k) {
        const Of which{"rate", k + 1};
        if (nrates == 0) {
            // No fixed rate: the "0,endsamp" line that follows is optional in practice.
            SV peek;
            // A copy of the line reader lets the peeked line be given back when it is not a rate
            // line. A text with '/' is taken for the start stamp, such as "01/02/2001,10:00:00",
            // even though it has two fields.
            Lines saved = m_lines;
            if (!m_lines.Next(peek)) break;
            n = SplitFields(peek, f, 16);
            double samp;
            int64_t end;
            if (n == 2 && peek.find('/') == SV::npos && ParseReal(f[0], samp) &&
                ParseWhole(f[1], end, 0, kMaxSampleNumber)) {
                // With no fixed rate, this endsamp is the only count of rows that the
                // configuration gives.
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
        // A last rate with endsamp 0 covers every row to the end of the data. An earlier rate with
        // endsamp 0 covers none.
        if (seg.endSample == 0)
            m_notes.push_back("configuration line " + Num(m_lines.Number()) +
                              ": " + FieldName("field \"endsamp\"", which).Text() + " is 0: " +
                              (k + 1 == nrates ? "the rate is taken for every row to the end of "
                                                 "the data"
                                               : "the rate has no rows"));
        // endsamp may not fall from one rate to the next, though it may repeat; a repeat gives
        // that rate no rows.
        if (!c.rates.empty() && seg.endSample < c.rates.back().endSample)
            return Fail("field \"endsamp\"" + which,
                                 "is below the last sample of the rate before", f[1]);
        c.rates.push_back(seg);
        // declaredSamples ends as the endsamp of the last rate.
        c.declaredSamples = seg.endSample;
    }

    // Start and trigger stamps
    if (!Line(line, "the start time stamp")) return false;
    // Its result needs no check, because Stamp only ever notes a bad stamp.
    Stamp(line, "start", y1991, c.start);
    if (!Line(line, "the trigger time stamp")) return false;
    Stamp(line, "trigger", y1991, c.trigger);

    // ft
    if (!Line(line, "the data file type (ft)")) return false;
    // An unknown file type is fatal, since the data cannot be read without it.
    if (!FormatOf(Trim(line), c.format))
        return Fail("ft", "is an unknown file type", Trim(line));

    // timemult (1999 and 2013; a 1991 file may have it as well)
    c.timeMult = 1.0;
    // When the file ends after ft, timemult stays 1.
    line = Trim(OptionalLine());
    if (!line.empty()) {
        if (!ParseReal(line, c.timeMult)) {
            c.timeMult = 1.0;
            Default("timemult", "is not a number", line, "1");
        } else if (!(c.timeMult > 0)) {
            // `!(c.timeMult > 0)` also catches a NaN, so it is replaced by 1 like zero and
            // negative values.
            m_notes.push_back("the time multiplier " + Quoted(line) +
                              " is not positive and is read as 1");
            c.timeMult = 1.0;
        }
    }

    // 2013: time_code,local_code and tmq_code,leapsec
    c.timeCode.clear(), c.localCode.clear(), c.tmqCode.clear(), c.leapSecond = 0;
    // Both lines are optional. At the end of the file they are split from an empty line, and the
    // codes come from whatever fields that split gives.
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
            // Only a whole number from 0 to 9 is kept; anything else leaves leapSecond at 0, with
            // a note.
            if (ParseWhole(f[1], leap, 0, 9))
                c.leapSecond = static_cast<int>(leap);
            else
                Default("leapsec", "is not a leap second indicator", f[1], "0");
        }
    }
    return true;
}

}  // namespace

// firstLine sets the number given to the first line in messages. The result and the notes are
// gathered locally, so `out` and `notes` are left as they were when parsing fails.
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
    // Notes found are added after any notes already in `notes`, never replacing them.
    out = std::move(c);
    notes.insert(notes.end(), std::make_move_iterator(found.begin()),
                 std::make_move_iterator(found.end()));
    return true;
}

}  // namespace reader

bool ParseConfig(const uint8_t* data, size_t size, Config& out, std::string& error,
                 std::vector<std::string>& notes) {
    data = reader::NotNull(data, size);
    return reader::ParseConfigAt(data, size, 1, out, error, notes);
}

}  // namespace comtrade
