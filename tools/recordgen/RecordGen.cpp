#include "tools/recordgen/RecordGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/OscLayout.h"
#include "platform/FixedStr.h"
#include "record/SampleEnvelope.h"
#include "record/ComputedChannels.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
const char* const kElements[8] = {"Va", "Vb", "Vc", "Vo", "Ia", "Ib", "Ic", "Io"};
const uint16_t kElemCodes[8] = {1, 2, 3, 13, 4, 5, 6, 14};

// lround rounds halves away from zero; values beyond the int16 range saturate instead of wrapping.
int16_t Clamp16(double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// Phase-a voltage and current of line 1 during and after the fault, in counts.
double PhaseVoltage(const SyntheticRecordOptions& o, int phase, int32_t n, bool faultyLine) {
    // o.frequency is the sampling rate and o.mainsHz the network frequency; phases b and c lag a
    // by 120 and 240 degrees.
    const double t = n / static_cast<double>(o.frequency);
    const double angle = kTwoPi * o.mainsHz * t - phase * kTwoPi / 3.0;
    double amplitude = 8000.0;
    const int32_t cyc = SyntheticSamplesPerCycle(o.frequency);
    // The fault lasts four cycles: at 4800 Hz, 96 samples per cycle, so it clears 384 samples
    // after the trigger.
    const int32_t cleared = o.trigger + 4 * cyc;
    // Only phase a of the faulted line sags, to 30 % (2400 of 8000), and only until clearing;
    // afterwards it returns to full amplitude.
    if (o.fault && faultyLine && phase == 0 && n >= o.trigger && n < cleared) amplitude = 2400.0;
    return amplitude * std::sin(angle);
}

double PhaseCurrent(const SyntheticRecordOptions& o, int phase, int32_t n, bool faultyLine) {
    const double t = n / static_cast<double>(o.frequency);
    const double lag = 30.0 / 360.0 * kTwoPi;
    const double angle = kTwoPi * o.mainsHz * t - phase * kTwoPi / 3.0 - lag;
    const int32_t cyc = SyntheticSamplesPerCycle(o.frequency);
    const int32_t cleared = o.trigger + 4 * cyc;
    // Phase a of the faulted line from the trigger on: fault current until clearing, zero after.
    if (o.fault && faultyLine && phase == 0 && n >= o.trigger) {
        if (n >= cleared) return 0.0;  // the breaker has opened
        // Fault current with a decaying offset (time constant 40 ms).
        const double tf = (n - o.trigger) / static_cast<double>(o.frequency);
        const double faultAngle = kTwoPi * o.mainsHz * tf - 80.0 / 360.0 * kTwoPi;
        const double inception = std::sin(-80.0 / 360.0 * kTwoPi);
        // Subtracting the sine's value at inception makes the current start from exactly zero at
        // tf = 0 (sin(-80 deg) minus itself); that offset then decays with a 40 ms time constant.
        return 12000.0 * (std::sin(faultAngle) - inception * std::exp(-tf / 0.040));
    }
    // Reached only by phases b and c from the trigger on, so all three phases of the faulted line
    // drop to zero at the same sample.
    if (o.fault && faultyLine && n >= o.trigger + 4 * cyc) return 0.0;
    return 1000.0 * std::sin(angle);
}

}  // namespace

// The listed rates map to fixed counts; any other rate gives one cycle at 50 Hz, at least 1: 4800
// gives 96, 10 gives 1.
int32_t SyntheticSamplesPerCycle(int32_t frequency) {
    switch (frequency) {
        case 1600:
        case 1920: return 32;
        case 3200:
        case 3840: return 64;
        case 5000: return 100;
        case 6400:
        case 7680: return 128;
        case 15360: return 256;
        default: return std::max(1, frequency / 50);
    }
}

// Channels 8-15 repeat the element names of 0-7.
const char* SyntheticElementName(int c) { return kElements[c % 8]; }

int16_t SyntheticAnalog(const SyntheticRecordOptions& o, int c, int32_t n) {
    // Only channels 0-7 see the fault; the others carry the same load waveforms throughout.
    const bool faultyLine = c < 8;
    const int kind = c % 8;
    double v = 0.0;
    // Vo and Io are sums of the three unrounded phase values, computed before noise and rounding.
    if (kind < 3)
        v = PhaseVoltage(o, kind, n, faultyLine);
    else if (kind == 3)
        v = PhaseVoltage(o, 0, n, faultyLine) + PhaseVoltage(o, 1, n, faultyLine) +
            PhaseVoltage(o, 2, n, faultyLine);
    else if (kind < 7)
        v = PhaseCurrent(o, kind - 4, n, faultyLine);
    else
        v = PhaseCurrent(o, 0, n, faultyLine) + PhaseCurrent(o, 1, n, faultyLine) +
            PhaseCurrent(o, 2, n, faultyLine);
    if (o.noise > 0) {
        // The noise is a hash of channel and sample only, so each call for the same (c, n) returns
        // the same value and every output agrees.
        uint32_t h = static_cast<uint32_t>(c) * 0x9E3779B1u ^ static_cast<uint32_t>(n) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        // h modulo 2 * noise + 1, minus noise, spans -noise to +noise: noise 3 gives 0-6, shifted
        // to -3..3.
        v += static_cast<double>(static_cast<int32_t>(h % (2 * static_cast<uint32_t>(o.noise) + 1)) -
                                 o.noise);
    }
    return Clamp16(v);
}

bool SyntheticDigital(const SyntheticRecordOptions& o, int d, int32_t n) {
    if (!o.fault) return false;
    const int32_t cyc = SyntheticSamplesPerCycle(o.frequency);
    // The trip contact closes one cycle after the trigger and opens after six; the breaker contact
    // closes at four cycles, the same sample at which the faulted line's currents drop to zero.
    if (d == 0) return n >= o.trigger + cyc && n < o.trigger + 6 * cyc;  // trip contact
    if (d == 1) return n >= o.trigger + 4 * cyc;                         // breaker open
    return false;
}

namespace {

void FillHeader(const SyntheticRecordOptions& o, OscFileHeader& h) {
    // Zeroing the whole header first leaves every field not set below, and the padding of the
    // fixed strings, at zero.
    std::memset(&h, 0, sizeof h);
    h.Dist = kDist;
    h.Version = kVersion;
    platform::FixedStrCopy(h.Comment, sizeof h.Comment, o.fault ? "synthetic fault" : "synthetic");
    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46};
    std::memcpy(h.Date, date, sizeof date);
    h.DataSample = o.trigger;
    std::memcpy(h.GMENo, "1234", 4);
    platform::FixedStrCopy(h.SSName, sizeof h.SSName, o.substationName);
    platform::FixedStrCopy(h.GroupName, sizeof h.GroupName, o.groupName);
    // Callers overwrite Length with the clamped length.
    h.Length = o.length;
    h.Sample = o.frequency;
    h.Cyc = static_cast<int16_t>(SyntheticSamplesPerCycle(o.frequency));
    h.Factor[0] = o.fault ? 1 : 0;
    h.ACch = kAnalogChannels;
    h.DCch = kDigitalChannels;
    h.GouseiFlag = 1;
}

// Channels below kAnalogChannels get "Line1 Va"-style names, element code, line number and
// per-element scaling; the rest become digital channels named DI01 onward.
void FillChannelRecord(const SyntheticRecordOptions& o, const OscFileHeader& h, int c,
                       OscChannelRecord& r) {
    std::memset(&r, 0, sizeof r);
    r.type = 0x10;
    std::memcpy(r.Date, h.Date, sizeof r.Date);
    char name[40];
    if (c < kAnalogChannels) {
        std::snprintf(name, sizeof name, "Line%d %s", c / 8 + 1, kElements[c % 8]);
        platform::FixedStrCopy(r.Element, sizeof r.Element, kElements[c % 8]);
        r.Elem = kElemCodes[c % 8];
        r.Line = static_cast<uint16_t>(c / 8 + 1);
        // Elements 0-3 are the voltages and get unit 0; the currents get unit 1.
        r.Unit = (c % 8) < 4 ? 0 : 1;
        r.Conv = (c % 8) < 4 ? 1270.0 : 160.0;
        r.RatioRy = 1;
        r.color = static_cast<uint8_t>(c % 8);
    } else {
        std::snprintf(name, sizeof name, "DI%02d", c - kAnalogChannels + 1);
        r.Conv = 1.0;
    }
    platform::FixedStrCopy(r.Name, sizeof r.Name, name);
    r.Width = 1.0;
    r.Calib = 1.0;
    r.RatioOsc = 1;
    r.Sample = h.Sample;
    r.Cyc = h.Cyc;
    r.Length = h.Length;
    r.Dummy[0] = 1;
}

}  // namespace

void FillSyntheticRecord(const SyntheticRecordOptions& o) {
    RecordStore& s = Store();
    const int32_t length = ClampLength(o.length);
    FillHeader(o, s.Header);
    // Must precede the channel records, which copy Length from the header, so header and channels
    // agree on the clamped length.
    s.Header.Length = length;
    for (int c = 0; c < kStoredChannels; ++c) FillChannelRecord(o, s.Header, c, s.Channels[c]);
    // Cleared first because SetDigitalSample is called only for set bits and samples beyond length
    // are never written.
    std::memset(s.Analog, 0, sizeof s.Analog);
    std::memset(s.Digital, 0, sizeof s.Digital);
    for (int c = 0; c < kAnalogChannels; ++c)
        for (int32_t n = 0; n < length; ++n) s.Analog[c][n] = SyntheticAnalog(o, c, n);
    NoteAnalogSamplesChanged();
    for (int d = 0; d < kDigitalChannels; ++d)
        for (int32_t n = 0; n < length; ++n)
            if (SyntheticDigital(o, d, n)) SetDigitalSample(s.Digital[d], n, true);
    s.SamplingFrequency = o.frequency;
    s.SamplesPerCycle = s.Header.Cyc;
    // Each analog channel's line number is copied before the phase sets are built from the
    // channels.
    for (int c = 0; c < kAnalogChannels; ++c) s.Disp.SrcLine[c] = s.Channels[c].Line;
    // What a load derives, so that a file written from here carries the phase sets.
    BuildPhaseSetsFromChannels();
    AlignChannelStarts();
    RebuildPhaseSets(0);
    BuildLineToLineChannels();
    BuildResidualChannel();
    // Cursors step an eighth of a cycle from the trigger: at 96 samples per cycle, trigger,
    // trigger + 12 and so on, each clamped to the last sample (0 for an empty record).
    if (o.cursorsAtTrigger) {
        const int32_t last = std::max(length - 1, 0);
        const int32_t step = std::max<int32_t>(s.SamplesPerCycle / 8, 1);
        for (int k = 0; k < kCursors; ++k)
            s.Disp.NewLine[k] = std::clamp(o.trigger + k * step, 0, last);
    }
}

// Goes through the shared store, so the record loaded before the call is replaced.
std::vector<uint8_t> MakeSyntheticOscFile(const SyntheticRecordOptions& o) {
    FillSyntheticRecord(o);
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    return bytes;
}

// The header and directory are copied as raw structs into a zeroed 3008-byte area; the directory
// marks every block absent except block 1 at 0x100 and block 0 at 3008, where the channel records
// begin.
std::vector<uint8_t> MakeConverterStyleFile(const SyntheticRecordOptions& o) {
    const int32_t length = ClampLength(o.length);
    OscFileHeader h;
    FillHeader(o, h);
    h.Length = length;
    h.GouseiFlag = 0;
    OscDirectory dir;
    for (uint32_t& e : dir.Offset) e = kBlockAbsent;
    dir.Offset[1] = 0x100;
    dir.Offset[0] = 3008;
    std::vector<uint8_t> out(3008, 0);
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + sizeof h, &dir, sizeof dir);
    // Relay block: 32 empty relay slots and four registration names.
    for (int i = 0; i < kRelayRecords; ++i) out[0x100 + 82 * i] = 0xFF;
    for (int g = 0; g < kRelayRegistrations; ++g) {
        char name[kRegistrationNameSize] = {};
        std::snprintf(name, sizeof name, "Setting %d", g + 1);
        std::memcpy(out.data() + 0x100 + 82 * kRelayRecords + kRegistrationNameSize * g, name,
                    sizeof name);
    }
    // Each channel record is followed directly by its samples: two bytes per analog sample, or the
    // digital bits packed 16 per word.
    for (int c = 0; c < kStoredChannels; ++c) {
        OscChannelRecord r;
        FillChannelRecord(o, h, c, r);
        r.type = c < kAnalogChannels ? 0x210 : 0x220;
        r.Width = 0.0;
        const size_t at = out.size();
        out.resize(at + sizeof r);
        std::memcpy(out.data() + at, &r, sizeof r);
        if (c < kAnalogChannels) {
            for (int32_t n = 0; n < length; ++n) {
                const int16_t v = SyntheticAnalog(o, c, n);
                const size_t p = out.size();
                out.resize(p + 2);
                std::memcpy(out.data() + p, &v, 2);
            }
        } else {
            // (length + 15) / 16 words hold length bits: 100 samples take 7 words, 4800 take 300.
            std::vector<uint16_t> words(static_cast<size_t>((length + 15) / 16), 0);
            for (int32_t n = 0; n < length; ++n)
                if (SyntheticDigital(o, c - kAnalogChannels, n))
                    SetDigitalSample(words.data(), n, true);
            const size_t p = out.size();
            out.resize(p + 2 * words.size());
            if (!words.empty()) std::memcpy(out.data() + p, words.data(), 2 * words.size());
        }
    }
    return out;
}

std::string MakeSyntheticCsv(const SyntheticRecordOptions& o) {
    std::string out;
    // Only negative lengths are raised to 0 here; ClampLength is not applied.
    const int32_t length = std::max(0, o.length);
    out.reserve(static_cast<size_t>(length) * 110 + 4096);
    out += "\x95\xcf\x93\x64,synthetic record\r\n";
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s,%d,%d,2016/08/24,%d,0,\r\n", o.substationName.c_str(),
                  o.frequency, length, o.trigger);
    out += buf;
    out += "group,\r\n";
    out += o.groupName + ",\r\n";
    out += "channels,\r\n";
    for (int c = 0; c < kAnalogChannels; ++c) {
        std::snprintf(buf, sizeof buf, "Line%d %s,%s,1.0,%d,%s,0,\r\n", c / 8 + 1, kElements[c % 8],
                      kElements[c % 8], c / 8 + 1, (c % 8) < 4 ? "V" : "A");
        out += buf;
    }
    for (int d = 0; d < 30; ++d) {
        std::snprintf(buf, sizeof buf, "DI%02d,,\r\n", d + 1);
        out += buf;
    }
    out += "samples,\r\n";
    out += "n,t,values,\r\n";
    // Integer division truncates toward zero: 8000 / 256 gives 31, -8000 / 256 gives -31.
    const int32_t multiplierDiv =
        (o.frequency == 3200 || o.frequency == 3840) ? 1 : 256;  // the reader multiplies back
    for (int32_t n = 0; n < length; ++n) {
        // The time column repeats the sample index.
        int len = std::snprintf(buf, sizeof buf, "%d,%d,", n, n);
        for (int c = 0; c < kAnalogChannels; ++c)
            len += std::snprintf(buf + len, sizeof buf - len, "%d,",
                                 SyntheticAnalog(o, c, n) / multiplierDiv);
        uint32_t v = 0;
        for (int k = 0; k < kDigitalChannels; ++k)
            if (SyntheticDigital(o, k, n)) v |= 1u << (8 * (k / 8) + 7 - (k % 8));
        len += std::snprintf(buf + len, sizeof buf - len, "%u,%u,%u,%u,\r\n", v & 0xFF,
                             (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
        out.append(buf, static_cast<size_t>(len));
    }
    return out;
}
