#include "record/Csv.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/Crc.h"
#include "common/MessageSink.h"
#include "platform/FixedStr.h"
#include "record/RecordStore.h"
#include "record/TextNumbers.h"

namespace {
constexpr size_t kLinePiece = 1023;
constexpr size_t kFieldMax = 255;
}  // namespace

// A line longer than 1023 bytes comes back in pieces, one per call, and only an LF inside the
// current piece ends it. A trailing CR is dropped, so CRLF text reads like LF text. False only
// once all the data has been read.
bool CsvLineReader::ReadLine(std::string_view& line) {
    line = {};
    if (m_pos >= m_size) return false;
    const size_t limit = std::min(m_size, m_pos + kLinePiece);
    const void* lf = std::memchr(m_data + m_pos, '\n', limit - m_pos);
    const size_t end = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - m_data) : limit;
    line = std::string_view(reinterpret_cast<const char*>(m_data + m_pos), end - m_pos);
    m_pos = end;
    if (m_pos < m_size && m_data[m_pos] == '\n') ++m_pos;  // the LF ends this line
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

bool CsvLineReader::ReadLine(std::string& line) {
    std::string_view view;
    const bool read = ReadLine(view);
    line.assign(view);
    return read;
}

// A field counts only when a comma follows it, so a last field with no trailing comma comes back
// empty. A field longer than 255 characters is cut, but the reader still moves past all of it.
std::string_view CsvFieldReader::Next() {
    if (m_rest.empty()) return {};
    const void* comma = std::memchr(m_rest.data(), ',', m_rest.size());
    if (comma == nullptr) return {};
    const size_t at = static_cast<size_t>(static_cast<const char*>(comma) - m_rest.data());
    const std::string_view field(m_rest.data(), std::min(at, kFieldMax));
    m_rest = std::string_view(m_rest.data() + at + 1, m_rest.size() - at - 1);
    return field;
}

int32_t CsvFieldReader::NextInt() { return record_text::ToInt32(Next()); }
double CsvFieldReader::NextDouble() { return record_text::ToDouble(Next()); }

// Only the eight rates listed are accepted: 3200 gives 64 samples per cycle with multiplier 1, and
// 1600 gives 32 with 256. For any other rate the outputs are left untouched.
bool CsvFrequencyInfo(int32_t hz, int32_t& samplesPerCycle, int32_t& multiplier) {
    struct Row {
        int32_t hz, cyc, mult;
    };
    static const Row kRows[] = {
        {1600, 32, 256},  {1920, 32, 256},  {3200, 64, 1},    {3840, 64, 1},
        {5000, 100, 256}, {6400, 128, 256}, {7680, 128, 256}, {15360, 256, 256},
    };
    for (const Row& r : kRows) {
        if (r.hz == hz) {
            samplesPerCycle = r.cyc;
            multiplier = r.mult;
            return true;
        }
    }
    return false;
}

namespace {

// Matches a channel's Element text exactly (case matters) to its element code, colour and
// conversion factor; convAt3200 applies only at 3200 or 3840 Hz.
struct ElementRule {
    std::string_view name;
    uint16_t elem;
    uint8_t color;
    double convAt3200;
};

const ElementRule kElements[] = {
    {"Va", 1, 10, 1270.0}, {"Vb", 2, 8, 1270.0}, {"Vc", 3, 0, 1270.0}, {"Vo", 13, 12, 2200.0},
    {"Ia", 4, 10, 160.0},  {"Ib", 5, 8, 160.0},  {"Ic", 6, 0, 160.0},  {"Io", 14, 12, 160.0},
};

// Two digit characters as one BCD byte; a character the field lacks counts as '0'.
uint8_t BcdFrom(std::string_view text, size_t at) {
    // For example, "2024/05/17" at 0 gives 0x20.
    const uint8_t hi = static_cast<uint8_t>(at < text.size() ? text[at] : '0');
    const uint8_t lo = static_cast<uint8_t>(at + 1 < text.size() ? text[at + 1] : '0');
    return static_cast<uint8_t>(((hi - '0') << 4) + (lo - '0'));
}

// For example, 200 * 256 = 51200 is stored as 32767.
int16_t SaturateSample(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

bool ReadCsvRecord(const uint8_t* data, size_t size, MessageSink& sink) {
    // The lines are read where they lie in the text.
    CsvLineReader lines(data, size);
    std::string_view line;
    lines.ReadLine(line);  // line 1: identification and text not used

    // Line 2 is checked whole before anything in the store changes.
    lines.ReadLine(line);
    CsvFieldReader f2(line);
    const std::string ssName(f2.Next());
    const int32_t hz = f2.NextInt();
    const int32_t length = f2.NextInt();
    const std::string date(f2.Next());
    const int32_t trigger = f2.NextInt();
    const int32_t sync = f2.NextInt();

    int32_t cyc = 0, multiplier = 1;
    if (!CsvFrequencyInfo(hz, cyc, multiplier)) {
        sink.Show("Irregular sample freq.");
        return false;
    }
    if (length <= 0 || length > kMaxSamples) {
        sink.Show("Irregular data length");
        return false;
    }

    // What the previous record may have written, before its lengths change.
    NoteRecordLengths();
    RecordStore& s = Store();
    OscFileHeader& h = s.Header;
    // A name too long for the field leaves the previous SSName as it was.
    if (ssName.size() < sizeof h.SSName) platform::FixedStrCopy(h.SSName, sizeof h.SSName, ssName);
    s.SamplingFrequency = hz;
    h.Sample = hz;
    s.SamplesPerCycle = cyc;
    h.Cyc = static_cast<int16_t>(cyc);
    h.Length = length;
    // Offsets 0, 2, 5 and 8 take "2024/05/17" to 0x20, 0x24, 0x05 and 0x17; the time bytes are
    // zeroed.
    h.Date[0] = BcdFrom(date, 0);
    h.Date[1] = BcdFrom(date, 2);
    h.Date[2] = BcdFrom(date, 5);
    h.Date[3] = BcdFrom(date, 8);
    h.Date[4] = h.Date[5] = h.Date[6] = 0;
    h.DataSample = trigger;
    std::memcpy(h.GMENo, "1234", 4);
    h.ACch = kAnalogChannels;
    h.DCch = 30;

    lines.ReadLine(line);  // line 3
    lines.ReadLine(line);  // line 4
    {
        CsvFieldReader f4(line);
        platform::FixedStrCopy(h.GroupName, sizeof h.GroupName, f4.Next());
    }
    lines.ReadLine(line);  // line 5

    const uint16_t crc = CalcHeaderCrc(h);
    for (int c = 0; c < kStoredChannels; ++c) {
        OscChannelRecord& r = s.Channels[c];
        r.Sample = hz;
        r.Cyc = static_cast<int16_t>(cyc);
        r.Length = length;
        std::memcpy(r.Date, h.Date, sizeof r.Date);
        r.Width = 1.0;
        r.GPSSync = static_cast<uint8_t>(sync);
        r.RatioOsc = 1;
        r.type = 0x10;
        r.DataSample = 0;
        r.Hosei = 0.0;
        r.DispOffset = 0;
        r.color = 14;
        r.Pole = 0;
        r.Crc = crc;
    }

    const bool fastRate = hz == 3200 || hz == 3840;
    for (int c = 0; c < kAnalogChannels; ++c) {  // lines 6-21
        lines.ReadLine(line);
        CsvFieldReader f(line);
        OscChannelRecord& r = s.Channels[c];
        platform::FixedStrCopy(r.Name, sizeof r.Name, f.Next());
        const std::string_view element = f.Next();
        platform::FixedStrCopy(r.Element, sizeof r.Element, element);
        // An element the table does not list keeps colour 11 and Conv 1024.
        r.color = 11;
        r.Conv = 1024.0;
        for (const ElementRule& e : kElements) {
            if (element == e.name) {
                r.Elem = e.elem;
                r.color = e.color;
                r.Conv = fastRate ? e.convAt3200 : 1024.0;
                break;
            }
        }
        r.Calib = f.NextDouble();
        const int32_t lineNo = f.NextInt();
        r.Line = static_cast<uint16_t>(lineNo);
        s.Disp.SrcLine[c] = static_cast<uint16_t>(lineNo);
        const std::string_view unit = f.Next();
        // Units starting with k or K give 128, units starting with A give 1, and any other unit
        // leaves Unit as it was.
        if (!unit.empty()) {
            if (unit[0] == 'k' || unit[0] == 'K')
                r.Unit = 128;
            else if (unit[0] == 'A')
                r.Unit = 1;
        }
        // The field is in hundredths, so 150 gives 1.5.
        r.Hosei = f.NextInt() / 100.0;
    }
    // Thirty digital lines, matching DCch above.
    for (int c = kAnalogChannels; c < kAnalogChannels + 30; ++c) {  // lines 22-51
        lines.ReadLine(line);
        CsvFieldReader f(line);
        OscChannelRecord& r = s.Channels[c];
        platform::FixedStrCopy(r.Name, sizeof r.Name, f.Next());
        platform::FixedStrCopy(r.Element, sizeof r.Element, f.Next());
    }
    lines.ReadLine(line);  // line 52
    lines.ReadLine(line);  // line 53

    // Every buffer reads zero before the sample lines are taken in.
    for (int c = 0; c < kStoredChannels; ++c) ClearChannelBufferFrom(c, 0);
    // Counts only the sample lines actually present, which is what the buffer lengths below
    // report.
    int rows = 0;
    for (int n = 0; n < length; ++n) {
        if (!lines.ReadLine(line)) break;  // missing lines read as zeros
        rows = n + 1;
        CsvFieldReader f(line);
        // The first two fields of each sample line are skipped.
        f.Next();
        f.Next();
        for (int c = 0; c < kAnalogChannels; ++c)
            s.Analog[c][n] = SaturateSample(int64_t{f.NextInt()} * multiplier);
        const uint32_t b0 = static_cast<uint32_t>(f.NextInt());
        const uint32_t b1 = static_cast<uint32_t>(f.NextInt());
        const uint32_t b2 = static_cast<uint32_t>(f.NextInt());
        const uint32_t b3 = static_cast<uint32_t>(f.NextInt());
        // Four byte fields, least significant first; b1 = 2 alone gives v = 512.
        const uint32_t v = b0 + 256u * b1 + 65536u * b2 + 16777216u * b3;
        // Channel k is bit 8 (k / 8) + 7 - k % 8 of v, and the same rule takes a bit to its
        // channel: only the bits that are set are visited.
        for (uint32_t bits = v; bits != 0; bits &= bits - 1) {
            // For example, bit 0 goes to channel 7 and bit 9 to 8 * 1 + 7 - 1 = 14.
            const int bit = std::countr_zero(bits);
            SetDigitalSample(s.Digital[8 * (bit / 8) + 7 - bit % 8], n, true);
        }
    }
    // Analog lengths are in samples, digital ones in units of 16 samples: 100 rows give (100 + 15)
    // / 16 = 7.
    for (int c = 0; c < kStoredChannels; ++c)
        NoteChannelBufferWritten(c, c < kAnalogChannels ? rows : (rows + 15) / 16);
    return true;
}
