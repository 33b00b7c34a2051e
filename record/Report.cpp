/*
 * Parses a record's report text into shared report tables. Parse clears the tables, counts the
 * text's LF-separated lines, then passes each line to HandleLine. Lines starting with '#' are
 * skipped. Lines starting with '@' switch to the next section, in the fixed order of
 * kSectionNames. Other lines go to the current section's handler, which fills fixed entries or
 * vectors sized by a count on the section's first line. The first failing line stops the parse and
 * keeps its message, which is shown through the sink when errors are to be shown. GetReportTables
 * registers the shared tables' Clear with RegisterPerRecordClear, so every ClearPerRecordBlocks
 * empties them.
 */
#include "record/Report.h"

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/MessageSink.h"
#include "record/RecordStore.h"
#include "record/TextNumbers.h"

using record_text::ToDouble;
using record_text::ToInt32;

// Splits one line at commas. A field that starts with a quote runs to a quote followed by a comma
// or the line end; a doubled quote becomes one quote, and any other lone quote is kept. Unquoted
// fields are taken as they are. For example, a,"b,""c""", gives three fields: a, then b,"c", then
// an empty one. An empty line gives one empty field.
int CCsv::Split(std::string_view line, std::vector<std::string>& fields) const {
    fields.clear();
    size_t pos = 0;
    const size_t n = line.size();
    for (;;) {
        std::string field;
        if (pos < n && line[pos] == '"') {
            size_t i = pos + 1;
            bool closed = false;
            while (i < n) {
                const char c = line[i];
                if (c == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {  // a doubled quote
                        field += '"';
                        i += 2;
                        continue;
                    }
                    // A quote closes the field only before a comma or at the line end. A quoted
                    // field that never closes takes the rest of the line.
                    if (i + 1 == n || line[i + 1] == ',') {  // the closing quote
                        ++i;
                        closed = true;
                        break;
                    }
                    field += '"';  // a single quote inside the field is kept
                    ++i;
                    continue;
                }
                field += c;
                ++i;
            }
            (void)closed;
            fields.push_back(std::move(field));
            // After a quoted field, only a comma lets the line go on; otherwise i is at the end of
            // the line. A trailing comma still adds one empty field on the next pass.
            if (i < n && line[i] == ',') {
                pos = i + 1;
                continue;
            }
            break;
        }
        const size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos) {
            fields.emplace_back(line.substr(pos));
            break;
        }
        fields.emplace_back(line.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return static_cast<int>(fields.size());
}

namespace {

// An element made new where it lies: every load clears the 64 fixed entries, and building each
// as a new value to move over the old one costs twice what remaking it in place does.
template <class Element>
void Renew(Element& e) {
    // Ends the element's lifetime and value-initialises a new one at the same address, so the
    // element is never moved.
    std::destroy_at(&e);
    std::construct_at(&e);
}

}  // namespace

// Resets the fixed entries in place. It swaps each vector with an empty one so its memory is
// released, not just its size set to 0, and zeroes each count with it.
void ReportTables::Clear() {
    Renew(basic);
    for (auto& e : acElement1) Renew(e);
    for (auto& e : acElement2) Renew(e);
    for (auto& e : dcElement1) Renew(e);
    std::vector<ReportAcElement>().swap(acElements);
    acElementCount = 0;
    std::vector<ReportDcElement>().swap(dcElements);
    dcElementCount = 0;
    std::vector<ReportFaultLocation>().swap(faultLocations);
    faultLocationCount = 0;
}

// The lambda runs only on the first call. The tables are registered as a per-record clear from
// their first use on, so each new record starts with them empty.
ReportTables& GetReportTables() {
    static ReportTables* tables = [] {
        static ReportTables t;
        RegisterPerRecordClear([] { t.Clear(); });
        return &t;
    }();
    return *tables;
}

void ClearReportTables() { GetReportTables().Clear(); }

namespace {

const char* const kSectionNames[7] = {
    "BASIC Element",
    "AC Element1",
    "AC Element2",
    "DC Element1",
    "AC Element",
    "DC Element",
    "Result of Fault Location",
};

// Output longer than 159 characters is cut.
std::string Format(const char* fmt, int a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::string Format(const char* fmt, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Allocates count value-initialised entries; false when memory runs out.
template <typename T>
bool Allocate(std::vector<T>& v, int32_t count) {
    // A count too large for memory or for the vector leaves v empty and returns false, so callers
    // set the count back to 0 and fail.
    try {
        std::vector<T>(static_cast<size_t>(count)).swap(v);
        return true;
    } catch (const std::bad_alloc&) {
        std::vector<T>().swap(v);
        return false;
    } catch (const std::length_error&) {
        std::vector<T>().swap(v);
        return false;
    }
}

// A missing field reads as an empty string, so short lines can be indexed without a size check.
const std::string& FieldOr(const std::vector<std::string>& f, size_t i) {
    static const std::string empty;
    return i < f.size() ? f[i] : empty;
}

}  // namespace

// With no tables given, the parser writes into the shared tables that the per-record clear
// empties.
CReportInfo::CReportInfo(int showErrors, MessageSink* sink, ReportTables* tables)
    : m_showErrors(showErrors), m_sink(sink), m_tables(tables ? tables : &GetReportTables()) {}

// Always returns false, so handlers can write return Fail(...). Only the last message is kept.
bool CReportInfo::Fail(std::string text) {
    m_lastError = std::move(text);
    if (m_showErrors != 0 && m_sink != nullptr)
        m_sink->Show("[ReportInformation Error] " + m_lastError);
    return false;
}

// Returns 1 for a null or empty text once the tables are cleared, else 1 or 0. Entries written
// before a failing line stay in the tables.
int CReportInfo::Parse(const uint8_t* bytes, size_t length) {
    m_tables->Clear();
    m_mode = 0;
    m_nLine = 0;
    m_elementLine = 0;
    m_YousoNum = 0;
    m_lastError.clear();
    if (bytes == nullptr || length == 0) return 1;

    const std::string_view text(reinterpret_cast<const char*>(bytes), length);
    // Lines in the whole text, so that a count from the text can be bounded by what follows.
    size_t totalLines = 0;
    // A trailing LF does not count as an extra line: "a\nb\n" counts 2, and so does "a\nb".
    for (size_t p = 0; p < text.size();) {
        const size_t lf = text.find('\n', p);
        ++totalLines;
        if (lf == std::string_view::npos) break;
        p = lf + 1;
    }

    size_t lineIndex = 0;
    for (size_t p = 0; p < text.size(); ++lineIndex) {
        const size_t lf = text.find('\n', p);
        const std::string_view line =
            lf == std::string_view::npos ? text.substr(p) : text.substr(p, lf - p);
        p = lf == std::string_view::npos ? text.size() : lf + 1;
        // linesLeft is the number of lines after this one. For three lines, the first gets 2 and
        // the last gets 0.
        if (!HandleLine(line, totalLines - lineIndex - 1)) return 0;
    }
    return 1;
}

bool CReportInfo::HandleLine(std::string_view line, size_t linesLeft) {
    if (!line.empty() && line[0] == '#') return true;
    // Spaces and tabs after '@' are skipped, but trailing characters must match exactly. Sections
    // must come one after another from BASIC Element, with none skipped or repeated. From m_mode 0
    // only mode 1 is accepted, then only mode 2, and so on.
    if (!line.empty() && line[0] == '@') {
        std::string_view name = line.substr(1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        int mode = 0;
        for (int i = 0; i < 7; ++i)
            if (name == kSectionNames[i]) mode = i + 1;
        const std::string nameText(name);
        if (mode == 0) {
            char buf[320];
            std::snprintf(buf, sizeof buf, "Section Error2: %.255s", nameText.c_str());
            return Fail(buf);
        }
        if (mode != m_mode + 1) {
            char buf[320];
            std::snprintf(buf, sizeof buf, "Section Error1: %d, %.255s", mode, nameText.c_str());
            return Fail(buf);
        }
        // Each section starts its line counter and fault-location position at 0.
        m_mode = mode;
        m_nLine = 0;
        m_elementLine = 0;
        m_YousoNum = 0;
        return true;
    }

    bool ok = false;
    // A data line before any section header splits and then fails in case 0.
    if (m_mode == 1) {
        ok = Basic(line);
    } else {
        std::vector<std::string> fields;
        if (CCsv().Split(line, fields) < 1) return Fail("CSV parse Error");
        switch (m_mode) {
            case 0: ok = Fail(Format("Mode Error: %d", m_mode)); break;
            case 2: ok = AcElement1(fields); break;
            case 3: ok = AcElement2(fields); break;
            case 4: ok = DcElement1(fields); break;
            case 5: ok = AcElement(fields, linesLeft); break;
            case 6: ok = DcElement(fields, linesLeft); break;
            case 7: ok = FaultLocation(fields, linesLeft); break;
            default: ok = Fail(Format("Mode Error: %d", m_mode)); break;
        }
    }
    if (!ok) return false;
    ++m_nLine;
    if (m_mode == 7) {
        m_YousoNum = (m_nLine - 1) / 10;
        m_elementLine = (m_nLine - 1) % 10;
    }
    return true;
}

// Only the text after the first '=' is used; the key is ignored and the value is chosen by
// position. A ninth data line fails.
bool CReportInfo::Basic(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Fail("Error @BASIC Element");
    const std::string_view value = line.substr(eq + 1);
    ReportBasicElement& b = m_tables->basic;
    switch (m_nLine) {
        case 0: b.installedPlace = value; break;
        case 1: b.deviceNumber = value; break;
        case 2: b.triggerTime = value; break;
        case 3: b.channelCount = value; break;
        case 4: b.samplingFrequency = ToInt32(value); break;
        case 5: b.preFaultTime = ToDouble(value); break;
        case 6: b.offDelayTime = ToDouble(value); break;
        case 7: b.triggerFactor = value; break;
        default: return Fail(Format("SetBasicElement Error: %d", m_nLine));
    }
    return true;
}

bool CReportInfo::AcElement1(const std::vector<std::string>& f) {
    const int size = static_cast<int>(f.size());
    // No count line here: data line n fills fixed entry n directly, and entries past the fixed
    // table fail.
    if (size != 6 && size != 7) return Fail(Format("@AC Element1 Error: size: %d", size));
    if (m_nLine >= kReportAcElement1Entries)
        return Fail(Format("@AC Element1 Error: Line: %d", m_nLine));
    ReportAcElement1& e = m_tables->acElement1[m_nLine];
    e.channel = ToInt32(f[0]);
    e.triggerValue = ToDouble(f[1]);
    e.tolerance = ToDouble(f[2]);
    e.unit = f[3];
    // An empty count field is stored as -1.
    e.count = f[4].empty() ? -1 : ToInt32(f[4]);
    e.direction = size == 6 ? f[5] : std::string();
    return true;
}

bool CReportInfo::AcElement2(const std::vector<std::string>& f) {
    const int size = static_cast<int>(f.size());
    if (size != 6 && size != 7) return Fail(Format("@AC Element2 Error: size: %d", size));
    if (m_nLine >= kReportAcElement2Entries)
        return Fail(Format("@AC Element2 Error: Line: %d", m_nLine));
    ReportAcElement2& e = m_tables->acElement2[m_nLine];
    e.channel = ToInt32(f[0]);
    e.maximum = ToDouble(f[1]);
    e.maximumText = f[2];
    e.minimum = ToDouble(f[3]);
    e.minimumText = f[4];
    e.faultTime = ToDouble(f[5]);
    e.text = size == 7 ? f[6] : std::string();
    return true;
}

bool CReportInfo::DcElement1(const std::vector<std::string>& f) {
    const int size = static_cast<int>(f.size());
    if (size != 3 && size != 4) return Fail(Format("@DC Element1 Error: size: %d", size));
    if (m_nLine >= kReportDcElement1Entries)
        return Fail(Format("@DC Element1 Error: Line: %d", m_nLine));
    ReportDcElement1& e = m_tables->dcElement1[m_nLine];
    e.channel = ToInt32(f[0]);
    e.trigger = f[1];
    e.direction = f[2];
    // The fourth field is optional and is left empty when absent.
    e.status = size == 4 ? f[3] : std::string();
    return true;
}

// The first data line holds the count. A negative count fails, and so does a count above the lines
// left: 2 with 5 lines left passes, 6 fails. A count of 0 allocates nothing, so any data line
// after it fails on the empty vector. Data line n fills entry n - 1, and a line past the count
// fails.
bool CReportInfo::AcElement(const std::vector<std::string>& f, size_t linesLeft) {
    ReportTables& t = *m_tables;
    if (m_nLine == 0) {
        int32_t count = ToInt32(FieldOr(f, 0));
        if (count < 0) return Fail(Format("@AC Element Error: Num: %d", count));
        // More entries than lines are left in the text is a count no memory is spent on: the
        // parse stops as it does when the entries cannot be allocated.
        if (static_cast<size_t>(count) > linesLeft) return Fail("@AC Element Error: Memory");
        t.acElementCount = count;
        if (count != 0 && !Allocate(t.acElements, count)) {
            t.acElementCount = 0;
            return Fail("@AC Element Error: Memory");
        }
        return true;
    }
    if (m_nLine > t.acElementCount)
        return Fail(Format("@AC Element Error: Num: %d, Line: %d", t.acElementCount, m_nLine));
    if (t.acElements.empty()) return Fail("@AC Element Error: g_pAcElement = NULL");
    const int size = static_cast<int>(f.size());
    if (size != 5 && size != 6) return Fail(Format("@AC Element Error: size: %d", size));
    ReportAcElement& e = t.acElements[static_cast<size_t>(m_nLine - 1)];
    e.time = f[0];
    e.triggerValue = ToDouble(f[1]);
    e.unit = f[2];
    e.channel = ToInt32(f[3]);
    e.rmsValue = ToDouble(f[4]);
    e.text = size == 6 ? f[5] : std::string();
    return true;
}

// Same scheme as AcElement: a count line bounded by the lines left, then entry n - 1 for data line
// n, with 4 or 5 fields per line.
bool CReportInfo::DcElement(const std::vector<std::string>& f, size_t linesLeft) {
    ReportTables& t = *m_tables;
    if (m_nLine == 0) {
        int32_t count = ToInt32(FieldOr(f, 0));
        if (count < 0) return Fail(Format("@DC Element Error: Num: %d", count));
        if (static_cast<size_t>(count) > linesLeft) return Fail("@DC Element Error: Memory");
        t.dcElementCount = count;
        if (count != 0 && !Allocate(t.dcElements, count)) {
            t.dcElementCount = 0;
            return Fail("@DC Element Error: Memory");
        }
        return true;
    }
    if (m_nLine > t.dcElementCount)
        return Fail(Format("@DC Element Error: Num: %d, Line: %d", t.dcElementCount, m_nLine));
    if (t.dcElements.empty()) return Fail("@DC Element Error: g_pDcElement = NULL");
    const int size = static_cast<int>(f.size());
    if (size != 4 && size != 5) return Fail(Format("@DC Element Error: size: %d", size));
    ReportDcElement& e = t.dcElements[static_cast<size_t>(m_nLine - 1)];
    e.time = f[0];
    e.triggerValue = ToDouble(f[1]);
    e.text = f[2];
    e.channel = ToInt32(f[3]);
    e.status = size == 5 ? f[4] : std::string();
    return true;
}

bool CReportInfo::FaultLocation(const std::vector<std::string>& f, size_t linesLeft) {
    ReportTables& t = *m_tables;
    if (m_nLine == 0) {
        int32_t count = ToInt32(FieldOr(f, 0));
        if (count < 0)
            return Fail(Format("@Result of Fault Location Error: gFaultLoc_Num: %d", count));
        // Each element takes ten lines; a count beyond what the rest of the text can begin
        // stops the parse like a failed allocation.
        const size_t fillable = (linesLeft + 9) / 10;
        if (static_cast<size_t>(count) > fillable)
            return Fail("@Result of Fault Location Error: Memory");
        t.faultLocationCount = count;
        if (count != 0 && !Allocate(t.faultLocations, count)) {
            t.faultLocationCount = 0;
            return Fail("@Result of Fault Location Error: Memory");
        }
        return true;
    }
    // A line past the last counted element fails here.
    if (m_YousoNum >= t.faultLocationCount)
        return Fail(Format("@Result of Fault Location Error: gFaultLoc_Num: %d, YousoNum: %d",
                           t.faultLocationCount, m_YousoNum));
    if (t.faultLocations.empty())
        return Fail("@Result of Fault Location Error: g_pFaultLoc = NULL");
    ReportFaultLocation& e = t.faultLocations[static_cast<size_t>(m_YousoNum)];
    if (m_elementLine == 0) {
        e.name = FieldOr(f, 0);
    } else if (m_elementLine <= 6) {
        e.value[m_elementLine - 1] = ToInt32(FieldOr(f, 0));
    } else {
        const int size = static_cast<int>(f.size());
        if (size != 6 && size != 7)
            return Fail(Format("@Result of Fault Location Error: size2: %d", size));
        std::string* row = e.result[m_elementLine - 7];
        for (int i = 0; i < 6; ++i) row[i] = f[static_cast<size_t>(i)];
        // A six-field row leaves its seventh cell empty.
        row[6] = size == 7 ? f[6] : std::string();
    }
    return true;
}
