// What the store holds of a record only in part, kept in full for its export: the texts in
// UTF-8 beside the bytes the store got, and the stamps below the second.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "record/comtrade/KeptTexts.h"

#include "common/TimeText.h"
#include "platform/FixedStr.h"
#include "record/RecordStore.h"
#include "record/comtrade/CodePages.h"

namespace comtrade {
namespace mapping {
namespace {

// Digits after the point of a stamp as the file writes it.
size_t FractionDigits(const std::string& text) {
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos) return 0;
    size_t n = 0;
    while (dot + 1 + n < text.size() && std::isdigit(static_cast<unsigned char>(text[dot + 1 + n])))
        ++n;
    return n;
}

// A valid stamp moved on by `seconds`, as the configuration writes it: to the microsecond
// (rounded) or to the nanosecond. Empty when it leaves the years 0-9999.
std::string StampText(const Stamp& s, double seconds, bool nanoseconds) {
    const double whole = std::floor(seconds);
    if (!std::isfinite(whole) || std::fabs(whole) > 1e12) return {};
    int64_t secs = (DaysFromCivil(s.year, s.month, s.day) * 24 + s.hour) * 3600 +
                   s.minute * 60 + s.second + static_cast<int64_t>(whole);
    // The whole seconds and the nanoseconds apart, so that no sum leaves 64 bits.
    int64_t ns = s.nanoseconds + std::llround((seconds - whole) * 1e9);
    secs += ns / 1000000000;
    ns %= 1000000000;
    if (ns < 0) {
        ns += 1000000000;
        --secs;
    }
    if (!nanoseconds) {
        ns = (ns + 500) / 1000;
        if (ns == 1000000) {
            ns = 0;
            ++secs;
        }
    }
    const Civil c = CivilFromSeconds(secs);
    if (c.year < 0 || c.year > 9999) return {};
    char t[48];
    std::snprintf(t, sizeof t, nanoseconds ? "%02d/%02d/%04d,%02d:%02d:%02d.%09lld"
                                           : "%02d/%02d/%04d,%02d:%02d:%02d.%06lld",
                  c.day, c.month, static_cast<int>(c.year), c.hour, c.minute, c.second,
                  static_cast<long long>(ns));
    return t;
}

}  // namespace

void KeepFullTexts(const Record& r, const Selection& sel, double firstSampleSeconds,
                   ImportInfo& info) {
    const RecordStore& s = Store();
    const Config& cfg = r.cfg;
    auto kept = [&](const std::string& bytes, const char* field, size_t size) {
        return ImportInfo::KeptText{DecodeText(bytes, sel.codePage),
                                    platform::FixedStr(field, size)};
    };
    info.station = kept(cfg.station, s.Header.SSName, sizeof s.Header.SSName);
    info.device = kept(cfg.device, s.Header.GroupName, sizeof s.Header.GroupName);
    info.names.assign(kAnalogChannels + kDigitalChannels, {});
    info.circuits.assign(kAnalogChannels + kDigitalChannels, {});
    info.units.assign(kAnalogChannels, {});
    info.unitCodes.assign(kAnalogChannels, 0);
    for (size_t i = 0; i < sel.analog.size() && i < kAnalogChannels; ++i) {
        const AnalogChannel& a = cfg.analog.at(static_cast<size_t>(sel.analog[i]));
        const OscChannelRecord& ch = s.Channels[i];
        info.names[i] = kept(a.name, ch.Name, sizeof ch.Name);
        info.circuits[i] = kept(a.circuit, ch.Element, sizeof ch.Element);
        info.units[i].full = Trim(DecodeText(a.unit, sel.codePage));
        info.unitCodes[i] = ch.Unit;
    }
    for (size_t i = 0; i < sel.digital.size() && i < kDigitalChannels; ++i) {
        const DigitalChannel& d = cfg.digital.at(static_cast<size_t>(sel.digital[i]));
        const OscChannelRecord& ch = s.Channels[kAnalogChannels + i];
        info.names[kAnalogChannels + i] = kept(d.name, ch.Name, sizeof ch.Name);
        info.circuits[kAnalogChannels + i] = kept(d.circuit, ch.Element, sizeof ch.Element);
    }

    info.firstSampleStamp.clear();
    info.triggerSampleStamp.clear();
    if (!cfg.start.valid || !(s.Header.Sample > 0)) return;
    // Nanoseconds where a revision 2013 file gives more than microseconds.
    const bool ns = cfg.revision == 2013 && (FractionDigits(cfg.start.text) > 6 ||
                                             FractionDigits(cfg.trigger.text) > 6);
    const std::string first = StampText(cfg.start, firstSampleSeconds, ns);
    const std::string trigger =
        cfg.trigger.valid
            ? StampText(cfg.trigger, 0.0, ns)
            : StampText(cfg.start,
                        firstSampleSeconds + static_cast<double>(s.Header.DataSample) /
                                                 s.Header.Sample,
                        ns);
    if (first.empty() || trigger.empty()) return;
    info.firstSampleStamp = first;
    info.triggerSampleStamp = trigger;
    std::memcpy(info.keptDate, s.Header.Date, sizeof info.keptDate);
    info.keptDataSample = s.Header.DataSample;
    info.keptSample = s.Header.Sample;
}

}  // namespace mapping

const char* ImportInfo::KeptText::While(const char* field, size_t size) const {
    if (full.empty() || platform::FixedStr(field, size) != stored) return nullptr;
    return full.c_str();
}

}  // namespace comtrade
