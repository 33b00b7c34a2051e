// The data rows in their four formats: ASCII rows read in one pass over their fields (whole or
// piece by piece through one buffer), binary rows kept as the file's bytes.
#include <algorithm>

#include "common/OscLayout.h"
#include "platform/FileIo.h"
#include "record/comtrade/Reader.h"

namespace comtrade {
namespace reader {
namespace {

inline void TrimRange(const char*& b, const char*& e) {
    while (b != e && IsBlank(*b)) ++b;
    while (e != b && (IsBlank(e[-1]) || e[-1] == '\r')) --e;
}

std::string CountNote(const char* what, int64_t rows, int64_t declared) {
    return std::string("the ") + what + " holds " + Num(rows) + " rows, the configuration declares " +
           Num(declared);
}

// The note on rows past the most the reader keeps; held is -1 where their count is not known.
std::string UnreadNote(const char* what, int64_t held, int64_t declared, int64_t kept) {
    return std::string("the ") + what + " holds " +
           (held < 0 ? "more than " + Num(kept) : Num(held)) +
           " rows, the configuration declares " + Num(declared) + ": only the first " +
           Num(kept) + " are read";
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
          m_notes(notes), m_maxRows(MaxRowsRead(cfg)), m_analog(m_nA), m_counts(m_nA),
          m_digital(static_cast<size_t>(nD)) {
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
        m_out.Reserve(std::min({static_cast<int64_t>(std::min(guess, 1e15)),
                                static_cast<int64_t>(total / (m_fields - 1)) + 1, m_maxRows}));
    }

    // Reads the rows of the whole lines of p[0, n), or with `last` of all of it (the text ends
    // there); `used` is set to the bytes read. More asks for the next piece, Done ends the rows
    // (the text ended, or an end-of-file mark or a short last row came), Failed sets the error.
    Step Feed(const char* p, size_t n, bool last, size_t& used);

    // The notes on the count of rows and on digital values other than 0 and 1, once the rows
    // are read.
    void Finish() {
        if (m_unread)
            m_notes.push_back(UnreadNote(m_what, -1, m_cfg.declaredSamples, m_out.Rows()));
        else if (m_cfg.declaredSamples > 0 && m_out.Rows() != m_cfg.declaredSamples)
            m_notes.push_back(CountNote(m_what, m_out.Rows(), m_cfg.declaredSamples));
        if (m_oddDigital.count > 0)
            m_notes.push_back(
                Num(m_oddDigital.count) + " digital value" + (m_oddDigital.count > 1 ? "s" : "") +
                " neither 0 nor 1 (the first on data line " + Num(m_oddDigital.line) +
                ", digital channel " + Num(m_oddDigital.channel) + ": " + m_oddDigital.text +
                ") read as 1");
    }

    // The line last read.
    int64_t Line() const { return m_line; }
    // Ends the rows before a line that is no row (longer than any row), with a note, when the
    // rows the configuration declares are read; false when they are not.
    bool EndBeforeLongLine(size_t limit) {
        ++m_line;
        if (m_cfg.declaredSamples <= 0 || m_out.Rows() < m_cfg.declaredSamples) {
            m_error = "data line " + Num(m_line) + ": the row is longer than " +
                      Num(static_cast<int64_t>(limit)) + " bytes";
            return false;
        }
        m_notes.push_back("data line " + Num(m_line) + " is longer than " +
                          Num(static_cast<int64_t>(limit)) +
                          " bytes and no row: it and what follows are not read");
        return true;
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
    __attribute__((noinline)) void NoteOddDigital(size_t channel, const AsciiField& x) {
        if (m_oddDigital.count++ > 0) return;
        m_oddDigital.line = m_line;
        m_oddDigital.channel = static_cast<int64_t>(channel);
        m_oddDigital.text = Quoted(SV(x.b, static_cast<size_t>(x.e - x.b)));
    }

    const Config& m_cfg;
    const size_t m_nA;
    const size_t m_fields;
    const char m_eol;
    int64_t m_line;
    const char* const m_what;
    Data& m_out;
    std::string& m_error;
    std::vector<std::string>& m_notes;
    const int64_t m_maxRows;
    int64_t m_lastNumber = 0;
    bool m_extraNoted = false;
    bool m_unread = false;  // rows past m_maxRows were left unread
    // Digital values other than 0 and 1: how many, and the first.
    struct {
        int64_t count = 0, line = 0, channel = 0;
        std::string text;
    } m_oddDigital;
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
        if (m_out.Rows() >= m_maxRows) {
            m_unread = true;
            return Step::Done;
        }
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
            if (v != 0 && v != 1 && !x.empty) NoteOddDigital(count - 1 - m_nA, x);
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


// A byte of the blank tail a data file may end with: 0x1A padding, line ends and blanks.
bool IsTailByte(char c) { return c == '\x1A' || c == '\n' || c == '\r' || IsBlank(c); }

}  // namespace

void ChannelCounts(const Config& cfg, int& nA, int& nD) {
    nA = static_cast<int>(std::min<size_t>(cfg.analog.size(), kMaxChannels));
    nD = static_cast<int>(std::min<size_t>(cfg.digital.size(), kMaxChannels));
}

bool ParseDataAt(const Config& cfg, const uint8_t* data, size_t size, int64_t firstLine,
                 const char* what, Data& out, std::string& error,
                 std::vector<std::string>& notes, const FileBytes& file, uint64_t wholeSize) {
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
        const uint64_t held = std::max<uint64_t>(wholeSize, size) / rowBytes;
        const size_t rows = static_cast<size_t>(
            std::min<uint64_t>(size / rowBytes, static_cast<uint64_t>(MaxRowsRead(cfg))));
        const size_t rest = size - rows * rowBytes;
        const bool unread = held > rows;
        if (unread)
            found.push_back(UnreadNote(what, static_cast<int64_t>(held), cfg.declaredSamples,
                                       static_cast<int64_t>(rows)));
        else if (rest)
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
        if (!unread && cfg.declaredSamples > 0 && d.Rows() != cfg.declaredSamples)
            found.push_back(CountNote(what, d.Rows(), cfg.declaredSamples));
    }
    out = std::move(d);
    notes.insert(notes.end(), found.begin(), found.end());
    return true;
}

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
    // No row is longer than this: every field of it a 64-byte number among blanks.
    const size_t lineLimit = std::max<size_t>({size_t{1} << 20, 80 * (2 + static_cast<size_t>(nA) +
                                                                  static_cast<size_t>(nD)),
                                               buffer.size()});
    rows.Reserve(text, have, end);
    for (;;) {
        size_t used = 0;
        const AsciiRows::Step step = rows.Feed(text, have, last, used);
        if (step == AsciiRows::Step::Failed) return false;
        if (step == AsciiRows::Step::Done || last) break;
        // The start of a line the next piece goes on with.
        have -= used;
        std::memmove(buffer.data(), buffer.data() + used, have);
        if (have == buffer.size()) {
            // A line longer than the buffer: a longer buffer, up to a bound no row reaches.
            if (buffer.size() >= lineLimit) {
                if (!rows.EndBeforeLongLine(lineLimit)) return false;
                break;
            }
            buffer.Resize(std::min(2 * buffer.size(), lineLimit));
        }
        if (!fill()) return cannotRead();
        text = reinterpret_cast<const char*>(buffer.data());
    }
    rows.Finish();
    out = std::move(d);
    notes.insert(notes.end(), found.begin(), found.end());
    return true;
}

}  // namespace reader

int64_t MaxRowsRead(const Config& cfg) {
    static_assert(kMinRowsKept == kMaxSamples, "the rows kept are the store's length at least");
    return cfg.declaredSamples > 0 ? std::max(cfg.declaredSamples, kMinRowsKept) : INT64_MAX;
}

bool ParseData(const Config& cfg, const uint8_t* data, size_t size, Data& out, std::string& error,
               std::vector<std::string>& notes) {
    data = reader::NotNull(data, size);
    return reader::ParseDataAt(cfg, data, size, 1, "data file", out, error, notes);
}

bool ParseAsciiInPieces(const Config& cfg, const uint8_t* data, size_t size, size_t pieceBytes,
                        Data& out, std::string& error, std::vector<std::string>& notes) {
    data = reader::NotNull(data, size);
    Config ascii = cfg;
    ascii.format = DataFormat::Ascii;
    reader::ByteSource source;
    source.size = size;
    source.readAt = [data, size](uint64_t at, void* to, size_t n) {
        const size_t from = static_cast<size_t>(std::min<uint64_t>(at, size));
        n = std::min(n, size - from);
        if (n) std::memcpy(to, data + from, n);
        return static_cast<int64_t>(n);
    };
    return reader::ReadAsciiData(ascii, source, pieceBytes, out, error, notes);
}

}  // namespace comtrade
