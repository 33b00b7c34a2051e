// The single-file record (.cff): its sections found by their separators, then read as the
// configuration, data and text files are.
#include "record/comtrade/Reader.h"

namespace comtrade {
namespace reader {
namespace {

// One separator line as parsed: which section follows it and, for DAT, the section's format and
// byte count.
struct Section {
    enum Kind { Cfg, Inf, Hdr, Dat, Other } kind = Other;
    DataFormat format = DataFormat::Ascii;  // of a DAT section
    bool formatKnown = false;
    bool counted = false;                   // a byte count follows the format
    uint64_t bytes = 0;
    std::string badCount;                   // a byte count that is no count, as written
    std::string name;  // as the separator names it
};

// "--- file type: CFG ---", "--- file type: DAT BINARY: 1234 ---", with any letter case, any
// blanks, the colons left out and any number of dashes around ("-- file type  DAT ---").
bool ParseSeparator(SV line, Section& s) {
    line = Trim(line);
    const SV whole = line;
    // Anything shorter than six characters, or not opening with a dash, is an ordinary line. whole
    // keeps the trimmed line to name the section in messages.
    if (line.size() < 6 || line.front() != '-') return false;
    while (!line.empty() && line.front() == '-') line.remove_prefix(1);
    while (!line.empty() && line.back() == '-') line.remove_suffix(1);
    // For example "-- File Type:  DAT  binary: 1234 ---" loses its dashes and becomes "file type
    // dat binary 1234".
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
    // Reset so that nothing from an earlier parse into s survives.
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
        // The byte count after the format, or in its place.
        const SV count = s.formatKnown ? (b2 == SV::npos ? SV() : rest.substr(b2 + 1)) : rest;
        if (!count.empty()) {
            int64_t n;
            if (ParseWhole(count, n, 0, INT64_MAX)) {
                s.counted = true;
                s.bytes = static_cast<uint64_t>(n);
            } else if (s.formatKnown || (count[0] >= '0' && count[0] <= '9') || count[0] == '-' ||
                       count[0] == '+') {
                s.badCount = std::string(count);
            }
        }
    }
    return true;
}

}  // namespace

bool ParseCffInto(const uint8_t* data, size_t size, Record& r, std::string& error,
                  const FileBytes& file) {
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
            // A separator closes the open section just before its own line.
            if (open) sections.back().end = pos;
            Found f;
            f.s = s;
            f.begin = next;
            f.firstLine = line + 1;
            // A counted DAT in a non-ASCII format, or with no known format, is cut at its byte
            // count, and the scan resumes after it. Binary bytes inside it that look like a
            // separator are therefore never taken for one. A counted ASCII section still runs to
            // the next separator.
            if (s.kind == Section::Dat && s.counted &&
                (s.format != DataFormat::Ascii || !s.formatKnown)) {
                // The count is compared against what remains, so next plus bytes cannot overflow.
                // With 1000 bytes, next at 900 and a count of 200, the load fails saying only 100
                // follow.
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
            // Runs to the end of the file until the next separator shortens it.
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
    // The first section of each kind is used; unknown kinds and repeats only add notes. The slots
    // point into sections, which no longer changes after this point.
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
    // The configuration is parsed before the data, because reading the data needs out.cfg.
    if (!cfg) {
        error = "no configuration section (\"--- file type: CFG ---\")";
        return false;
    }
    Record out;
    if (!ParseConfigAt(data + cfg->begin, cfg->end - cfg->begin, cfg->firstLine, out.cfg, error,
                       notes))
        return false;
    // The raw configuration text is kept; DefaultSelection guesses the code page from it.
    out.cfgBytes.assign(text + cfg->begin, cfg->end - cfg->begin);
    if (!dat) {
        error = "no data section (\"--- file type: DAT ... ---\")";
        return false;
    }
    // A bad count leaves the section open, so its end equals size exactly when no separator
    // followed it.
    if (!dat->s.badCount.empty())
        notes.push_back("the data section " + Quoted(dat->s.name) + " gives " +
                        Quoted(dat->s.badCount) +
                        " as its byte count, which is no count: the data are taken to run to " +
                        (dat->end == size ? "the end of the file" : "the next section"));
    // The data are always read in the configuration's format; the separator's format only decides
    // whether this note is added.
    if (!dat->s.formatKnown || dat->s.format != out.cfg.format)
        notes.push_back("the data section " + Quoted(dat->s.name) +
                        " does not name the configuration's file type; read as " +
                        FormatName(out.cfg.format));
    if (!ParseDataAt(out.cfg, data + dat->begin, dat->end - dat->begin, dat->firstLine,
                     "data section", out.data, error, notes, file))
        return false;
    // The information and header sections are optional.
    if (inf) out.information = TrimmedText(data + inf->begin, inf->end - inf->begin);
    if (hdr) out.header = TrimmedText(data + hdr->begin, hdr->end - hdr->begin);
    // The caller's Record is replaced only after every step has succeeded; on an error return it
    // is left untouched.
    out.notes = std::move(notes);
    r = std::move(out);
    return true;
}

}  // namespace reader

bool ParseCff(const uint8_t* data, size_t size, Record& out, std::string& error) {
    data = reader::NotNull(data, size);
    return reader::ParseCffInto(data, size, out, error);
}

}  // namespace comtrade
