#include "Quillet/ComtradeWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "Quillet/ConfigText.h"
#include "calc/Calc.h"
#include "common/MessageSink.h"
#include "common/Units.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "plugin/ValueRules.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"

namespace quillet {
namespace {

// Where the viewer keeps its ratio side.
constexpr const char* kViewerSettingsKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";

// The names of the recorder units of one file's channels, from one reading of the settings
// store's unit list (on the first recorder unit): a lookup of each channel's code on its own
// would read the list again for every channel.
class RecorderUnitNames {
public:
    const std::string& Of(uint16_t unit) {
        if (!m_read) {
            m_list = RecorderUnitList();
            m_read = true;
        }
        for (const RecorderUnit& u : m_list)
            if (u.code == unit) return u.name;
        return m_none;
    }

private:
    bool m_read = false;
    std::vector<RecorderUnit> m_list;
    const std::string m_none;
};

// The unit of a channel's values after its unit factor: kV and kA become V and A, the scaled mA
// code becomes A, plain mA stays mA (as the viewer shows it), a recorder unit keeps its name.
void AppendUnit(std::string& out, uint16_t unit, RecorderUnitNames& names) {
    switch (unit) {
        case 0:
        case 128: out += 'V'; return;
        case 1:
        case 113:
        case 129: out += 'A'; return;
        case 65: out += "mA"; return;
        default: break;
    }
    if (unit >= 144) {
        const std::string& name = names.Of(unit);
        AppendField(out, name.data(), name.size());
    }
}

// The phase of an analog channel's element code: A, B, C and N for the phase and residual
// quantities, AB, BC and CA for the line-to-line ones; nothing for any other code.
const char* PhaseOfElem(uint16_t elem) {
    switch (elem) {
        case 1:
        case 4: return "A";
        case 2:
        case 5: return "B";
        case 3:
        case 6: return "C";
        case 13:
        case 14: return "N";
        case 7:
        case 10: return "AB";
        case 8:
        case 11: return "BC";
        case 9:
        case 12: return "CA";
        default: return "";
    }
}

// A stored text, or its full text where one is given.
template <size_t N>
void AppendText(std::string& out, const char (&field)[N], const char* full) {
    if (full != nullptr)
        AppendUtf8Field(out, full);
    else
        AppendField(out, field);
}

// The first fields of a channel's line: its number in the file, its name, its phase, and its
// element as the circuit component; channel is its number in the record.
void AppendChannelFields(std::string& out, size_t number, const OscChannelRecord& ch, int channel,
                         const char* phase, const QL_FullTexts* texts) {
    AppendDecimal(out, static_cast<long long>(number));
    out += ',';
    AppendText(out, ch.Name, texts ? texts->names[channel] : nullptr);
    out += ',';
    out += phase;
    out += ',';
    AppendText(out, ch.Element, texts ? texts->circuits[channel] : nullptr);
}

// Whether a stamp given in full has the form of the configuration's stamps: microseconds, or
// nanoseconds in a revision 2013 file.
bool IsStampText(const char* t, bool nanoseconds) {
    if (t == nullptr) return false;
    const std::string_view form =
        nanoseconds ? "00/00/0000,00:00:00.000000000" : "00/00/0000,00:00:00.000000";
    const std::string_view text(t);
    if (text.size() != form.size() && !(nanoseconds && text.size() == form.size() - 3))
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (form[i] == '0' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != form[i]) return false;
    return true;
}

// A code of a revision 2013 file as a field, "0" when there is none.
void AppendCode(std::string& out, const char* code) {
    const size_t at = out.size();
    if (code != nullptr) AppendUtf8Field(out, code);
    if (out.size() == at) out += '0';
}

int Bcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// Microseconds since 1970 of the record's start (its seven BCD date bytes: century, year, month,
// day, hour, minute, second). A date that is no date (a damaged header) counts as 1970-01-01.
int64_t StartMicroseconds(const uint8_t* date) {
    const int year = Bcd(date[0]) * 100 + Bcd(date[1]);
    const int month = Bcd(date[2]), day = Bcd(date[3]);
    const int hour = Bcd(date[4]), minute = Bcd(date[5]), second = Bcd(date[6]);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return 0;
    const int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return ((days * 24 + hour) * 60 + minute) * 60 * 1000000LL + second * 1000000LL;
}

// "dd/mm/yyyy,hh:mm:ss.ssssss".
void AppendDateTime(std::string& out, int64_t us) {
    int64_t days = us / 86400000000LL;
    int64_t rest = us % 86400000000LL;
    if (rest < 0) {
        rest += 86400000000LL;
        --days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    const int64_t secs = rest / 1000000;
    AppendDecimal(out, d, 2);
    out += '/';
    AppendDecimal(out, m, 2);
    out += '/';
    AppendDecimal(out, y, 4);
    out += ',';
    AppendDecimal(out, secs / 3600, 2);
    out += ':';
    AppendDecimal(out, secs / 60 % 60, 2);
    out += ':';
    AppendDecimal(out, secs % 60, 2);
    out += '.';
    AppendDecimal(out, rest % 1000000, 6);
}

struct AnalogOut {
    int channel;
    double a, b;
    const int16_t* x;  // sample 0 of the common axis
    int lo = 32767, hi = -32767;
};

struct DigitalOut {
    int channel;  // 0-31
    int first;    // the element of sample 0 of the common axis
};

// The smallest and largest of n > 0 samples, in eight independent lanes.
void MinMax(const int16_t* x, int n, int& lo, int& hi) {
    int16_t l[8], h[8];
    for (int k = 0; k < 8; ++k) l[k] = h[k] = x[0];
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            l[k] = x[i + k] < l[k] ? x[i + k] : l[k];
            h[k] = x[i + k] > h[k] ? x[i + k] : h[k];
        }
    for (; i < n; ++i) {
        l[0] = x[i] < l[0] ? x[i] : l[0];
        h[0] = x[i] > h[0] ? x[i] : h[0];
    }
    lo = *std::min_element(l, l + 8);
    hi = *std::max_element(h, h + 8);
}

void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool WriteBoth(const std::string& cfgPath, const std::string& datPath, const ComtradeFiles& f) {
    if (!platform::WriteFileAtomically(datPath, f.dat.get(), f.datSize)) return false;
    if (!platform::WriteFileAtomically(cfgPath, f.cfg)) {
        // A data file without its configuration is of no use (one that was there before has
        // already been replaced), so it goes as well; errno keeps the write's cause.
        const int error = errno;
        unlink(datPath.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

bool BuildComtrade(const RecordStore& s, int henseiType, ComtradeFiles& out,
                   const QL_FullTexts* texts) {
    const double fs = s.SamplingFrequency;
    // The samples of the common time axis, as the viewer shows them: sample p of channel c is
    // element StartIndex[c] + p of its buffer (a merged record's channels start at different
    // elements; a record read from one file has every start at 0 and the header's length).
    const int length = std::min(ClampLength(s.Header.Length), ClampLength(s.CommonLength));
    if (!(fs > 0.0) || !std::isfinite(fs) || length <= 0) return false;
    auto firstElement = [&](int c) {
        // The alignment keeps every window inside its buffer; a window that would not fit reads
        // from the buffer's first element.
        const int32_t i = s.StartIndex[c];
        return i >= 0 && int64_t{i} + length <= kMaxSamples ? i : 0;
    };

    // Analog channels: every channel with a conversion factor, scaled as the viewer shows its
    // instantaneous values (count x scale, plus the offset of a recorder unit).
    AnalogOut analog[kAnalogChannels];
    size_t analogCount = 0;
    for (int c = 0; c < kAnalogChannels; ++c) {
        const OscChannelRecord& ch = s.Channels[c];
        if (!plugin::ChannelUsable(ch)) continue;
        const double a = plugin::ChannelScale(ch, henseiType);
        double b = 0.0;
        if (ch.Unit >= 144 && ch.Unit <= 255) b = ch.Offset;
        if (!std::isfinite(a) || !std::isfinite(b)) continue;  // a damaged record's channel
        analog[analogCount++] = {c, a, b, s.Analog[c] + firstElement(c)};
    }
    // Digital channels: every channel with a name.
    DigitalOut digital[kDigitalChannels];
    size_t digitalCount = 0;
    for (int d = 0; d < kDigitalChannels; ++d)
        if (!FieldIsEmpty(s.Channels[kAnalogChannels + d].Name))
            digital[digitalCount++] = {d, firstElement(kAnalogChannels + d)};

    // Time stamps in microseconds; a very slow record's stamps are counted in larger steps so
    // that they fit the 32-bit field.
    const double lastUs = (length - 1) * 1e6 / fs;
    double timeMult = 1.0;
    while (lastUs / timeMult > 4294967295.0) timeMult *= 10.0;

    // Data: sample number, time stamp, one 16-bit value per analog channel, the digital
    // channels sixteen to a word (the first channel in the lowest bit), built in one buffer.
    const size_t words = (digitalCount + 15) / 16;
    const size_t record = 8 + 2 * analogCount + 2 * words;
    out.datSize = record * static_cast<size_t>(length);
    out.dat.reset(new uint8_t[out.datSize]);
    uint8_t* const dat = out.dat.get();
    const double step = 1e6 / fs / timeMult;
    // Rows in blocks that stay in the cache while each channel's column is filled in.
    constexpr int kBlock = 512;
    for (int n0 = 0; n0 < length; n0 += kBlock) {
        const int n1 = std::min(length, n0 + kBlock);
        uint8_t* row = dat + record * static_cast<size_t>(n0);
        for (int n = n0; n < n1; ++n, row += record) {
            PutU32(row, static_cast<uint32_t>(n + 1));
            PutU32(row + 4, static_cast<uint32_t>(n * step + 0.5));
            std::memset(row + 8 + 2 * analogCount, 0, 2 * words);
        }
        for (size_t i = 0; i < analogCount; ++i) {
            AnalogOut& o = analog[i];
            uint8_t* at = dat + record * static_cast<size_t>(n0) + 8 + 2 * i;
            for (int n = n0; n < n1; ++n, at += record) {
                const int16_t v = o.x[n] == kMissingValue ? int16_t{-32767} : o.x[n];
                std::memcpy(at, &v, 2);
            }
            // The missing-data value is written one above it, so the range is the samples'
            // own range with -32768 raised to -32767.
            int lo, hi;
            MinMax(o.x + n0, n1 - n0, lo, hi);
            o.lo = std::min(o.lo, std::max(lo, -32767));
            o.hi = std::max(o.hi, std::max(hi, -32767));
        }
    }
    // Digital channels word by word of their bit buffers: only the samples that are on are
    // written (the words start at zero).
    for (size_t k = 0; k < digitalCount; ++k) {
        const uint16_t* bits = s.Digital[digital[k].channel];
        const int first = digital[k].first;
        const uint16_t mask = static_cast<uint16_t>(1u << (k % 16));
        uint8_t* column = dat + 8 + 2 * analogCount + 2 * (k / 16);
        for (int w = first / 16, last = (first + length - 1) / 16; w <= last; ++w) {
            if (bits[w] == 0) continue;
            for (int b = 0; b < 16; ++b) {
                const int n = w * 16 + b - first;
                if (n < 0 || n >= length || ((bits[w] >> (15 - b)) & 1u) == 0) continue;
                uint8_t* at = column + record * static_cast<size_t>(n);
                uint16_t v;
                std::memcpy(&v, at, 2);
                v = static_cast<uint16_t>(v | mask);
                std::memcpy(at, &v, 2);
            }
        }
    }

    const bool secondary = henseiType == 1 || henseiType == 2;
    // The configuration, appended piece by piece to one text with room for the usual lines.
    std::string& cfg = out.cfg;
    cfg.clear();
    cfg.reserve(128 + 80 * analogCount + 32 * digitalCount);
    const bool rev2013 = texts != nullptr && texts->revision == 2013;
    AppendText(cfg, s.Header.SSName, texts ? texts->station : nullptr);
    cfg += ',';
    AppendText(cfg, s.Header.GroupName, texts ? texts->device : nullptr);
    cfg += rev2013 ? ",2013\r\n" : ",1999\r\n";
    AppendDecimal(cfg, static_cast<long long>(analogCount + digitalCount));
    cfg += ',';
    AppendDecimal(cfg, static_cast<long long>(analogCount));
    cfg += "A,";
    AppendDecimal(cfg, static_cast<long long>(digitalCount));
    cfg += "D\r\n";

    const double lineHz = s.SamplesPerCycle > 0 ? fs / s.SamplesPerCycle : 0.0;
    RecorderUnitNames unitNames;
    for (size_t i = 0; i < analogCount; ++i) {
        const AnalogOut& o = analog[i];
        const OscChannelRecord& ch = s.Channels[o.channel];
        // The ratio of the side the values are on; the primary side names the first ratio.
        const double ratio = GetRatioFactor(henseiType == 2 ? 2 : 1, ch.RatioOsc, ch.RatioRy);
        AppendChannelFields(cfg, i + 1, ch, o.channel, PhaseOfElem(ch.Elem), texts);
        cfg += ',';
        // A recorder unit's values, and those of a channel measured in a unit the store has no
        // code for (2), are in the unit itself: its full text where there is one.
        if (texts != nullptr && texts->units[o.channel] != nullptr && (ch.Unit >= 144 || ch.Unit == 2))
            AppendUtf8Field(cfg, texts->units[o.channel]);
        else
            AppendUnit(cfg, ch.Unit, unitNames);
        cfg += ',';
        AppendGeneral(cfg, o.a, 12);
        cfg += ',';
        AppendGeneral(cfg, o.b, 12);
        cfg += ',';
        // The phase correction (degrees at the line frequency) as the time by which the channel
        // was sampled late, in microseconds.
        // A damaged record's correction that gives no finite time, or one below a femtosecond
        // (beneath what a reader keeps), is written as none.
        const double hosei = plugin::ChannelHosei(ch);
        double skew = lineHz > 0.0 ? hosei / (360.0 * lineHz) * 1e6 : 0.0;
        if (!std::isfinite(skew) || !(std::fabs(skew) >= 1e-9)) skew = 0.0;
        AppendGeneral(cfg, skew, 9);
        cfg += ',';
        AppendDecimal(cfg, o.lo);
        cfg += ',';
        AppendDecimal(cfg, o.hi);
        cfg += ',';
        AppendGeneral(cfg, ratio, 9);
        cfg += secondary ? ",1,S\r\n" : ",1,P\r\n";
    }
    for (size_t i = 0; i < digitalCount; ++i) {
        const OscChannelRecord& ch = s.Channels[kAnalogChannels + digital[i].channel];
        AppendChannelFields(cfg, i + 1, ch, kAnalogChannels + digital[i].channel, "", texts);
        cfg += ",0\r\n";
    }
    AppendGeneral(cfg, lineHz, 9);
    cfg += "\r\n1\r\n";
    AppendGeneral(cfg, fs, 9);
    cfg += ',';
    AppendDecimal(cfg, length);
    cfg += "\r\n";

    if (texts != nullptr && IsStampText(texts->start, rev2013) &&
        IsStampText(texts->trigger, rev2013)) {
        cfg += texts->start;
        cfg += "\r\n";
        cfg += texts->trigger;
    } else {
        const int64_t start = StartMicroseconds(s.Header.Date);
        const int64_t trigger = start + std::llround(s.Header.DataSample * 1e6 / fs);
        AppendDateTime(cfg, start);
        cfg += "\r\n";
        AppendDateTime(cfg, trigger);
    }
    cfg += "\r\nBINARY\r\n";
    AppendGeneral(cfg, timeMult, 9);
    cfg += "\r\n";
    if (rev2013) {
        AppendCode(cfg, texts->timeCode);
        cfg += ',';
        AppendCode(cfg, texts->localCode);
        cfg += "\r\n";
        AppendCode(cfg, texts->tmqCode);
        cfg += ',';
        AppendDecimal(cfg, std::clamp(texts->leapSecond, 0, 3));
        cfg += "\r\n";
    }

    return true;
}

int ViewerRatioSide() {
    std::string v;
    if (!platform::RegQueryString(kViewerSettingsKey, "HenseiType", v)) return 0;
    char* end = nullptr;
    const long side = std::strtol(v.c_str(), &end, 10);
    return end != v.c_str() && side >= 0 && side <= 2 ? static_cast<int>(side) : 0;
}

int BuildComtradeOfFile(const uint8_t* data, size_t size, int henseiType, ComtradeFiles& out,
                        const QL_FullTexts* texts) {
    CollectingSink sink;
    OscFileReader reader(sink);
    reader.LeaveComputedChannelsOut();  // only the stored channels are written
    if (!reader.Load(data, size)) return kInputUnreadable;
    for (const std::string& text : sink.texts)
        if (text == TruncatedFileNotice(0) || text == TruncatedFileNotice(1)) return kInputCutOff;
    return BuildComtrade(Store(), henseiType, out, texts) ? kExported : kNothingToExport;
}

int ExportComtrade(const std::string& dataFilePath, const std::string& outputFolder,
                   const QL_FullTexts* texts) {
    if (dataFilePath.empty() || outputFolder.empty()) return kBadArguments;
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(platform::NativePath(dataFilePath), bytes)) return kInputUnreadable;
    ComtradeFiles files;
    if (const int built = BuildComtradeOfFile(bytes.data(), bytes.size(), ViewerRatioSide(), files, texts);
        built != kExported)
        return built;

    std::string folder = platform::NativePath(outputFolder);
    if (folder.back() != '/') folder += '/';
    std::string base = platform::FileNameOf(platform::NativePath(dataFilePath));
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    if (base.empty()) return kBadArguments;
    return WriteBoth(folder + base + ".cfg", folder + base + ".dat", files) ? kExported
                                                                            : kWriteFailed;
}

}  // namespace quillet
