// A small reader of IEEE C37.111-1999 COMTRADE files for the tests: the configuration file's
// fields and a binary data file's samples, read as the standard lays them out and independent of
// the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace comtrade_check {

// One analog channel line. A raw sample x stands for a * x + b. min and max are the raw range.
// primary and secondary are the ratio, and ps is the side letter.
struct Analog {
    int index = 0;
    std::string id, phase, ccbm, unit;
    double a = 0, b = 0, skew = 0;
    int min = 0, max = 0;
    double primary = 0, secondary = 0;
    std::string ps;
};

struct Digital {
    int index = 0;
    std::string id, phase, ccbm;
    int normal = 0;
};

// The configuration file field by field. analogCount and digitalCount come from the suffixed
// counts on the second line and must add up to total.
struct Config {
    std::string station, device;
    int revision = 0;
    int total = 0, analogCount = 0, digitalCount = 0;
    std::vector<Analog> analog;
    std::vector<Digital> digital;
    double lineFrequency = 0;
    int nrates = 0;
    double rate = 0;
    // The number of the last sample at the single rate.
    long endSample = 0;
    std::string firstTime, triggerTime;  // "dd/mm/yyyy,hh:mm:ss.ssssss"
    std::string fileType;
    double timeMult = 0;
};

// One data record. digital holds one flag per digital channel, in channel order.
struct Sample {
    uint32_t number = 0, timestamp = 0;
    std::vector<int16_t> analog;
    std::vector<bool> digital;
};

// Starts with one empty field, so "" gives one empty field, "a,,b" gives three, and a trailing
// comma gives an empty last field. Fields are neither trimmed nor unquoted.
inline std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> f(1);
    for (char c : line) {
        if (c == ',')
            f.emplace_back();
        else
            f.back() += c;
    }
    return f;
}

// Lines end with CR LF; false when a line is missing or malformed.
inline bool ParseConfig(const std::string& text, Config& c, std::string& error) {
    // Every line, including the last, must end in CR LF; a bare LF stays inside a line. Empty text
    // gives no lines, and then the station line fails.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            error = "a line without CR LF";
            return false;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    size_t k = 0;
    // Requires exactly the given number of fields and moves past the line even when the count is
    // wrong; past the last line it returns false.
    auto next = [&](size_t fields, std::vector<std::string>& out) {
        if (k >= lines.size()) return false;
        out = SplitFields(lines[k++]);
        return out.size() == fields;
    };
    std::vector<std::string> f;
    // The comma operator stores the message in error and then returns false.
    if (!next(3, f)) return error = "station line", false;
    c.station = f[0];
    c.device = f[1];
    // std::stoi and std::stod throw on a field that holds no number; nothing here catches that.
    c.revision = std::stoi(f[2]);
    if (!next(3, f)) return error = "channel count line", false;
    c.total = std::stoi(f[0]);
    // std::stoi stops at the suffix, so "7A" gives 7. The suffix is checked first so that swapped
    // or missing letters are refused.
    if (f[1].empty() || f[1].back() != 'A' || f[2].empty() || f[2].back() != 'D')
        return error = "channel count suffixes", false;
    c.analogCount = std::stoi(f[1]);
    c.digitalCount = std::stoi(f[2]);
    if (c.total != c.analogCount + c.digitalCount) return error = "channel total", false;
    for (int i = 0; i < c.analogCount; ++i) {
        if (!next(13, f)) return error = "analog channel line", false;
        Analog a;
        a.index = std::stoi(f[0]);
        a.id = f[1];
        a.phase = f[2];
        a.ccbm = f[3];
        a.unit = f[4];
        a.a = std::stod(f[5]);
        a.b = std::stod(f[6]);
        a.skew = std::stod(f[7]);
        a.min = std::stoi(f[8]);
        a.max = std::stoi(f[9]);
        a.primary = std::stod(f[10]);
        a.secondary = std::stod(f[11]);
        a.ps = f[12];
        c.analog.push_back(a);
    }
    for (int i = 0; i < c.digitalCount; ++i) {
        if (!next(5, f)) return error = "digital channel line", false;
        Digital d;
        d.index = std::stoi(f[0]);
        d.id = f[1];
        d.phase = f[2];
        d.ccbm = f[3];
        d.normal = std::stoi(f[4]);
        c.digital.push_back(d);
    }
    if (!next(1, f)) return error = "line frequency", false;
    c.lineFrequency = std::stod(f[0]);
    if (!next(1, f)) return error = "nrates", false;
    c.nrates = std::stoi(f[0]);
    // With one rate, the single rate line follows directly and the dates come next.
    if (c.nrates != 1) return error = "nrates other than 1", false;
    if (!next(2, f)) return error = "rate line", false;
    c.rate = std::stod(f[0]);
    c.endSample = std::stol(f[1]);
    // These four lines are not split, so each time stamp keeps its inner comma as one string. Any
    // line after the time multiplier makes the parse fail at the end.
    if (k + 4 > lines.size()) return error = "date lines", false;
    c.firstTime = lines[k++];
    c.triggerTime = lines[k++];
    c.fileType = lines[k++];
    c.timeMult = std::stod(lines[k++]);
    if (k != lines.size()) return error = "lines after timemult", false;
    return true;
}

// Binary data: u32 sample number, u32 time stamp, i16 per analog channel, then the digital
// channels in 16-bit words (channel 1 in the lowest bit of the first word). False when the size
// is not a whole number of records.
inline bool ReadBinaryData(const Config& c, const std::string& bytes, std::vector<Sample>& out) {
    // One 16-bit word for each started group of 16 channels: 31 channels take 2 words, and 0
    // channels take none.
    const size_t words = (static_cast<size_t>(c.digitalCount) + 15) / 16;
    // For example, 15 analog and 31 digital channels give 8 + 30 + 4 = 42 bytes a record.
    const size_t record = 8 + 2 * static_cast<size_t>(c.analogCount) + 2 * words;
    // An empty data file passes with no samples; a partial last record fails the whole read.
    if (bytes.size() % record != 0) return false;
    out.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t r = 0; r < bytes.size() / record; ++r, p += record) {
        Sample s;
        // memcpy keeps host byte order, which matches the file's little-endian layout on a
        // little-endian machine.
        std::memcpy(&s.number, p, 4);
        std::memcpy(&s.timestamp, p + 4, 4);
        for (int i = 0; i < c.analogCount; ++i) {
            int16_t v;
            std::memcpy(&v, p + 8 + 2 * i, 2);
            s.analog.push_back(v);
        }
        for (int i = 0; i < c.digitalCount; ++i) {
            uint16_t w;
            // Channel index i sits in word i / 16, bit i % 16. For example, i = 17 is bit 1 of the
            // second word.
            std::memcpy(&w, p + 8 + 2 * c.analogCount + 2 * (i / 16), 2);
            s.digital.push_back((w >> (i % 16)) & 1u);
        }
        out.push_back(std::move(s));
    }
    return true;
}

}  // namespace comtrade_check
