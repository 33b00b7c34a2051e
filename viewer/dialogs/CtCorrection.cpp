/*
 * Holds the arithmetic and plumbing behind the CT correction. That covers picking a current
 * channel, converting sample ranges to and from milliseconds, reading start values and colours
 * from an ini file, writing a diagnostic check file, drawing the preview picture, and writing a
 * fitted curve back into a channel's 16-bit samples. CtCorrectionSession ties these together on
 * one RecordStore in a fixed order. ApplyRange fixes the channel and range, StartFit prepares
 * sections and starts the worker, and FinishFit waits and keeps the parameters only when they are
 * usable. WriteBack and Preview then use what FinishFit kept. Raw samples and physical values
 * convert through calib, conv and the square root of two in both directions.
 */
#include "viewer/dialogs/CtCorrection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "calc/Calc.h"
#include "common/TimeText.h"
#include "platform/Ini.h"
#include "record/SampleEnvelope.h"

namespace {

constexpr int kProfileValueChars = 255;  // the profile function's 256-character buffer

// "CT飽和時の補正 - 確認用" in code page 932.
constexpr char kCheckTitle[] =
    "\x43\x54\x96\x4F\x98\x61\x8E\x9E\x82\xCC\x95\xE2\x90\xB3\x20\x2D\x20\x8A\x6D\x94\x46\x97\x70";
constexpr const char* kEol = "\r\n";

// Valid analog indices run from 0 to kAnalogChannels-1, and every store access below checks this
// first.
bool AnalogChannel(int channel) { return channel >= 0 && channel < kAnalogChannels; }

// Magnification of the waveform pane's calibrated scale: the first Dummy byte, signed, >= 1.
int Magnification(const OscChannelRecord& r) {
    // A Dummy byte that reads as zero or negative when signed gives 1. For example, 0xFE is -2 and
    // yields 1, while 3 yields 3.
    return std::max(1, static_cast<int>(static_cast<int8_t>(r.Dummy[0])));
}

// fmt must take exactly one double. Output longer than 63 characters is cut by snprintf.
std::string Format(const char* fmt, double a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

// One sample line of the diagnostic file.
std::string SampleLine(double timeMs, uint16_t raw, double value) {
    // The raw sample prints as four hex digits, and the value prints both rounded to two places
    // and at five places. A time of 12.345 ms prints as 12.3.
    char buf[160];
    std::snprintf(buf, sizeof buf, "time = %6.1f , sample = %04hX , val = %9.2f (%12.5f)",
                  RoundHalfAwayFromZero(timeMs, 1), raw, RoundHalfAwayFromZero(value, 2), value);
    return std::string(buf) + kEol;
}

// Pixel offset of a value scaled by gain, truncated and limited to [lo, hi]; false for NaN.
bool PixelOffset(double scaled, double lo, double hi, int& out) {
    // NaN is rejected because clamp cannot order it, while infinities clamp to lo or hi.
    if (std::isnan(scaled)) return false;
    out = static_cast<int>(std::trunc(std::clamp(scaled, lo, hi)));
    return true;
}

}  // namespace

// Converged and cancelled fits produce no message. Any code not listed falls through to the Gauss
// failure text.
std::string CtFitResultMessage(int code) {
    switch (code) {
        case kFitConverged:
        case kFitCancelled: return {};
        case kFitNotConverged: return kCtNotConverged;
        case kFitNoParameters: return kCtCalculateAbend;
        default: return kCtGaussFailed;
    }
}

// Non-finite progress shows 0; other values are clamped to [0, 100] and truncated, so 99.9 shows
// "Wait... 99%".
std::string CtWaitText(double progress) {
    if (!std::isfinite(progress)) progress = 0;
    progress = std::clamp(progress, 0.0, 100.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "Wait... %d%%", static_cast<int>(progress));
    return buf;
}

// %.15g keeps up to 15 significant digits without trailing zeros, so 0.01 prints as 0.01 and 22000
// as 22000.
std::string FormatFieldDouble(double value) { return Format("%.15g", value); }

// Adds half a unit of the first dropped digit, away from zero, and then truncates. At one digit,
// 12.36 becomes trunc(12.41 × 10) / 10 = 12.4, and -12.36 becomes -12.4. A negative zero result is
// returned as plain zero, so it never prints as -0.0.
double RoundHalfAwayFromZero(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    const double half = 5.0 * std::pow(10.0, -(digits + 1));
    const double shifted = value >= 0 ? value + half : value - half;
    const double r = std::trunc(shifted * scale) / scale;
    return r == 0.0 ? 0.0 : r;
}

bool IsCurrentChannel(const OscChannelRecord& channel) {
    // The single test that OfferCurrentChannels and CheckCtChannel share.
    return channel.Unit == 1 || channel.Unit == 129;
}

// Lists every current channel in index order. selected takes the first one, then moves to each
// later one whose display Select flag is set, so it ends on the last flagged channel. For example,
// current channels 2, 5 and 7 with only 5 flagged give 5, and with none flagged give 2. With no
// current channel, selected keeps the offer's default.
CtChannelOffer OfferCurrentChannels(const RecordStore& s) {
    CtChannelOffer offer;
    for (int c = 0; c < kAnalogChannels; ++c) {
        if (!IsCurrentChannel(s.Channels[c])) continue;
        offer.channels.push_back(c);
        if (offer.selected < 0 || s.Disp.Select[c] != 0) offer.selected = c;
    }
    return offer;
}

// fitInterval is set only for a valid channel, so an invalid one keeps the struct's default.
// Frequency and samples per cycle come from the store either way.
CtTimeBase CtTimeBaseOf(const RecordStore& s, int channel) {
    CtTimeBase t;
    if (AnalogChannel(channel))
        t.fitInterval = FitSampleInterval(s.Channels[channel].Cyc, s.Channels[channel].Sample);
    t.frequency = s.SamplingFrequency;
    t.samplesPerCycle = s.SamplesPerCycle;
    return t;
}

int32_t CtBufferLength(const RecordStore& s, int channel) {
    if (!AnalogChannel(channel)) return 0;
    return ClampLength(s.Channels[channel].Length);
}

// An invalid channel returns a default-constructed value. calib and conv are read with LoadF64 at
// their byte offsets inside the channel record.
CtChannelSamples CtChannelOf(const RecordStore& s, int channel) {
    CtChannelSamples c;
    if (!AnalogChannel(channel)) return c;
    const OscChannelRecord& r = s.Channels[channel];
    c.samples = s.Analog[channel];
    c.length = CtBufferLength(s, channel);
    c.startIndex = s.StartIndex[channel];
    c.calib = LoadF64(reinterpret_cast<const char*>(&r) + offsetof(OscChannelRecord, Calib));
    c.conv = LoadF64(reinterpret_cast<const char*>(&r) + offsetof(OscChannelRecord, Conv));
    c.cyc = r.Cyc;
    c.sample = r.Sample;
    return c;
}

// Converts sample positions to milliseconds at one decimal, rounding half away from zero. Start
// 250 and end 1250 at fs 5000 give a start of 50.0 ms and a length of 200.0 ms. A frequency that
// is not positive, NaN included, leaves the defaults.
CtRangeMs RangeToMs(int32_t start, int32_t end, double fs) {
    CtRangeMs ms;
    if (!(fs > 0)) return ms;
    ms.start = RoundHalfAwayFromZero(start * 1000.0 / fs, 1);
    ms.length = RoundHalfAwayFromZero((static_cast<double>(end) - start) * 1000.0 / fs, 1);
    return ms;
}

// The reverse of RangeToMs, rounding by adding 0.5 and truncating: 50.0 ms and 200.0 ms at 5000 Hz
// give 250 and 1250. Results outside int32, and NaN (which fails every comparison), return false
// with start and end untouched.
bool MsToRange(const CtRangeMs& ms, double fs, int32_t& start, int32_t& end) {
    const double s = std::trunc(ms.start * fs / 1000.0 + 0.5);
    const double e = std::trunc((ms.start + ms.length) * fs / 1000.0 + 0.5);
    constexpr double lo = -2147483648.0, hi = 2147483647.0;
    if (!(s >= lo && s <= hi && e >= lo && e <= hi)) return false;
    start = static_cast<int32_t>(s);
    end = static_cast<int32_t>(e);
    return true;
}

// Requires 0 <= start < end, with StartIndex+start and StartIndex+end both inside the buffer,
// summed in 64 bits. The end position itself must be a valid index, so with StartIndex 10 and
// length 1000, end may be at most 989.
bool CtRangeInsideChannel(const RecordStore& s, int channel, int32_t start, int32_t end) {
    if (!AnalogChannel(channel) || start < 0 || end <= start) return false;
    const int64_t first = static_cast<int64_t>(s.StartIndex[channel]) + start;
    const int64_t last = static_cast<int64_t>(s.StartIndex[channel]) + end;
    return first >= 0 && last < CtBufferLength(s, channel);
}

// A channel can be fitted only with a positive fit interval, a finite positive conv, a finite
// nonzero calib and a positive sampling frequency. These conditions keep the later divisions by
// conv, calib and fs defined.
bool CtChannelUsable(const RecordStore& s, int channel) {
    if (!AnalogChannel(channel)) return false;
    const CtChannelSamples c = CtChannelOf(s, channel);
    return CtTimeBaseOf(s, channel).fitInterval > 0 && std::isfinite(c.conv) && c.conv > 0 &&
           std::isfinite(c.calib) && c.calib != 0 && s.SamplingFrequency > 0;
}

// The order of checks decides the message. An invalid index and an unusable current channel both
// give kCtChannelNotCorrect, a valid non-current channel gives kCtSelectCurrent, and empty text
// means the channel is acceptable.
std::string CheckCtChannel(const RecordStore& s, int channel) {
    if (!AnalogChannel(channel)) return kCtChannelNotCorrect;
    if (!IsCurrentChannel(s.Channels[channel])) return kCtSelectCurrent;
    if (!CtChannelUsable(s, channel)) return kCtChannelNotCorrect;
    return {};
}

// folder is joined as given, with no separator added, so it must already end with one for the
// files to land inside it.
std::string CtSettingsPath(const std::string& folder) { return folder + "_CTHosei.ini"; }
std::string CtCheckFilePath(const std::string& folder) { return folder + "_Check.txt"; }

bool GetCtHoseiProfileValue(const std::string& ini, const std::string& section,
                            const std::string& key, double& value) {
    // Text longer than kProfileValueChars is cut before parsing. An absent or empty key returns
    // false and leaves value unchanged, so callers can preset defaults. Non-empty text that is not
    // a number parses as 0 and still returns true.
    std::string text = platform::IniGetString(ini, section, key, "");
    if (text.size() > kProfileValueChars) text.resize(kProfileValueChars);
    if (text.empty()) return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

// The default colour is used unless R, G and B are all present. Present values are truncated and
// clamped to 0–255, and NaN becomes 0, so R=300.7 gives 255 and G=-4 gives 0.
uint32_t ReadCtColour(const std::string& ini, const std::string& section, int r, int g, int b) {
    double v[3];
    if (!GetCtHoseiProfileValue(ini, section, "R", v[0]) ||
        !GetCtHoseiProfileValue(ini, section, "G", v[1]) ||
        !GetCtHoseiProfileValue(ini, section, "B", v[2]))
        return pic::Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
    uint8_t c[3];
    for (int i = 0; i < 3; ++i) {
        const double t = std::isnan(v[i]) ? 0.0 : std::trunc(v[i]);
        c[i] = static_cast<uint8_t>(std::clamp(t, 0.0, 255.0));
    }
    return pic::Rgb(c[0], c[1], c[2]);
}

// Starts from fixed defaults and lets each [Parameters] key override one of them. Omega defaults
// to fs/spc × 6.2 at two decimals: fs 4800 with 80 samples per cycle gives 372.0, and spc 0 gives
// 0. The check file is on only when Debug/CheckParam is present and nonzero.
CtSettings ReadCtSettings(const std::string& ini, double fs, int32_t spc) {
    CtSettings s;
    s.start.idc = 20000.0;
    s.start.tau = 0.01;
    s.start.iac = 22000.0;
    s.start.omega = spc != 0 ? RoundHalfAwayFromZero(fs / spc * 6.2, 2) : 0.0;
    s.start.phi = 0.0;
    GetCtHoseiProfileValue(ini, "Parameters", "Idc", s.start.idc);
    GetCtHoseiProfileValue(ini, "Parameters", "Tau", s.start.tau);
    GetCtHoseiProfileValue(ini, "Parameters", "Iac", s.start.iac);
    GetCtHoseiProfileValue(ini, "Parameters", "Omega", s.start.omega);
    GetCtHoseiProfileValue(ini, "Parameters", "Phi", s.start.phi);
    s.colours.original = ReadCtColour(ini, "ColorOriginal", 0, 0, 255);
    s.colours.corrected = ReadCtColour(ini, "ColorHosei", 255, 0, 0);
    s.colours.border = ReadCtColour(ini, "ColorBorder", 192, 192, 192);
    s.colours.clip = ReadCtColour(ini, "ColorClip", 192, 255, 255);
    double check = 0;
    s.checkFile = GetCtHoseiProfileValue(ini, "Debug", "CheckParam", check) && check != 0;
    return s;
}

// Evaluates a[1]·exp(-t/a[2]) − a[3]·cos(a[4]·t + a[5]), with parameters indexed from 1. acOnly
// drops the exponential term and leaves only the cosine part.
double CtFittedValue(const FitVector& a, double t, bool acOnly) {
    const double idc = acOnly ? 0.0 : a[1];
    return idc * std::exp(-t / a[2]) - a[3] * std::cos(a[4] * t + a[5]);
}

// The entries from index 1 through kFitParameters must all be finite, and a[2] must be nonzero
// because CtFittedValue divides t by it.
bool CtFitUsable(const FitVector& a) {
    for (int i = 1; i <= kFitParameters; ++i)
        if (!std::isfinite(a[i])) return false;
    return a[2] != 0.0;
}

// Converts a physical value back to a raw sample, the reverse of raw·calib·√2/conv used in the
// check file. The quotient is truncated toward zero and clamped to int16, so overrange values
// saturate. NaN must be caught before this call, as WriteFittedSamples does.
int16_t CtRawOfValue(double v, double calib, double conv) {
    const double raw = std::trunc(conv * v / calib / kCalcSqrt2);
    return static_cast<int16_t>(std::clamp(raw, -32768.0, 32767.0));
}

// Positions start to end-1 are taken relative to the channel's StartIndex and cut to the part that
// maps into the buffer. Time for position j is (j-start)/fs, so the curve's t=0 sits at start.
// Every value is computed into a temporary first, so a NaN anywhere returns -1 before the channel
// is touched. Returns the count written, or 0 when nothing falls inside.
int32_t WriteFittedSamples(RecordStore& s, int channel, int32_t start, int32_t end,
                           const FitVector& a, bool acOnly) {
    if (!AnalogChannel(channel) || end <= start || !(s.SamplingFrequency > 0)) return 0;
    const CtChannelSamples c = CtChannelOf(s, channel);
    // Only positions whose buffer index lies inside the channel's samples.
    const int64_t first = std::max<int64_t>(start, -static_cast<int64_t>(c.startIndex));
    const int64_t last = std::min<int64_t>(end, static_cast<int64_t>(c.length) - c.startIndex);
    if (first >= last) return 0;
    std::vector<int16_t> raw(static_cast<size_t>(last - first));
    for (int64_t j = first; j < last; ++j) {
        const double v = CtFittedValue(a, (j - start) / s.SamplingFrequency, acOnly);
        const double r = c.conv * v / c.calib / kCalcSqrt2;
        if (std::isnan(r)) return -1;
        raw[static_cast<size_t>(j - first)] = CtRawOfValue(v, c.calib, c.conv);
    }
    std::copy(raw.begin(), raw.end(), s.Analog[channel] + c.startIndex + first);
    NoteAnalogSamplesChanged(channel);
    return static_cast<int32_t>(raw.size());
}

// The dump is built as a title, the range in ms and the 1-based channel number. Every raw sample
// follows, from one cycle before start to one cycle after end, with blank lines before start and
// before end+1 marking the range; positions outside the buffer are skipped. Each fit section comes
// last, with its y values and the raw column printed as 0000.
std::string BuildCheckFile(const RecordStore& s, int channel, int32_t start, int32_t end,
                           const std::vector<FitSection>& sections) {
    std::string out;
    const double fs = s.SamplingFrequency;
    if (!AnalogChannel(channel) || !(fs > 0)) return out;
    const CtChannelSamples c = CtChannelOf(s, channel);
    const int32_t spc = s.SamplesPerCycle;
    out += kCheckTitle;
    out += kEol;
    out += kEol;
    char buf[128];
    std::snprintf(buf, sizeof buf, "m_nStart = %6.1f , m_nEnd = %6.1f",
                  RoundHalfAwayFromZero(start * 1000.0 / fs, 1),
                  RoundHalfAwayFromZero(end * 1000.0 / fs, 1));
    out += buf;
    out += kEol;
    std::snprintf(buf, sizeof buf, "CH : %d", channel + 1);
    out += buf;
    out += kEol;
    out += kEol;
    const int64_t from = static_cast<int64_t>(start) - spc;
    const int64_t to = static_cast<int64_t>(end) + spc;
    for (int64_t i = from; i <= to; ++i) {
        if (i == start || i == static_cast<int64_t>(end) + 1) out += kEol;
        const int64_t index = c.startIndex + i;
        if (index < 0 || index >= c.length) continue;
        const int16_t raw = c.samples[index];
        out += SampleLine(i * 1000.0 / fs, static_cast<uint16_t>(raw),
                          raw * c.calib * kCalcSqrt2 / c.conv);
    }
    for (size_t k = 0; k < sections.size(); ++k) {
        const FitSection& sec = sections[k];
        // Section times are relative to the range start, so start/fs is added: start 250 at 5000
        // Hz with sec.t0 0.01 s prints 60.0 ms.
        const double t0 = start / fs + sec.t0;
        out += kEol;
        std::snprintf(buf, sizeof buf, "Section %d : Start = %6.1f , n = %d", static_cast<int>(k),
                      RoundHalfAwayFromZero(t0 * 1000.0, 1), sec.count);
        out += buf;
        out += kEol;
        // The header prints count as it is, but only the number clamped to 0..kFitSectionCapacity
        // is read from y.
        const int32_t n = std::clamp<int32_t>(sec.count, 0, kFitSectionCapacity);
        for (int32_t j = 0; j < n; ++j) out += SampleLine((t0 + j * sec.dt) * 1000.0, 0, sec.y[j]);
    }
    return out;
}

// Draws into frame f, clipped to it. The order is a white background, then (when the channel is
// usable) shaded fit sections, border lines at start and end, the recorded wave and the fitted
// curve, and last a black outline. xOf maps position p to f.left + spc + (p − start), so one cycle
// before start sits at the left edge and each sample takes one pixel.
pic::Picture BuildCtPreview(const CtPreviewInput& in, const CtPreviewFrame& f) {
    pic::Picture pic;
    const int width = f.right - f.left;
    if (width <= 0 || f.bottom <= f.top) return pic;
    pic.Clip(f.left, f.top, f.right, f.bottom);
    pic.SetPen(pic::kWhite, 0, pic::PenStyle::None);
    pic.SetFill(pic::kWhite);
    pic.Rect(f.left, f.top, f.right, f.bottom);

    const RecordStore* s = in.store;
    if (s != nullptr && AnalogChannel(in.channel) && CtChannelUsable(*s, in.channel)) {
        const CtChannelSamples c = CtChannelOf(*s, in.channel);
        const OscChannelRecord& r = s->Channels[in.channel];
        const double fs = s->SamplingFrequency;
        const int32_t spc = s->SamplesPerCycle;
        const int m = Magnification(r);
        // gain turns a raw sample into a pixel offset from the middle line. scale below is the
        // same factor without the division by conv, applied to a fitted value already divided by
        // calib·√2.
        const double gain = m * 204.8 / c.conv / 149 * 1.25;
        const int mid = (f.top + f.bottom) / 2;
        auto xOf = [&](int64_t p) { return static_cast<double>(f.left + spc + (p - in.start)); };

        // Fit sections.
        if (in.sections != nullptr) {
            pic.SetFill(in.colours.clip);
            for (const FitSection& sec : *in.sections) {
                // A section starts at WholeSamples(t0·fs) positions past the frame's start and is
                // shaded sec.count pixels wide.
                const double x0 = f.left + spc + static_cast<double>(WholeSamples(sec.t0 * fs));
                pic.Rect(x0, f.top, x0 + sec.count, f.bottom);
            }
        }
        pic.NoFill();

        // Range border.
        pic.SetPen(in.colours.border, 1);
        pic.Line(xOf(in.start), f.top, xOf(in.start), f.bottom);
        pic.Line(xOf(in.end), f.top, xOf(in.end), f.bottom);

        // Recorded wave, broken where a position lies outside the channel's samples.
        pic.SetPen(in.colours.original, 1);
        std::vector<pic::Point> run;
        auto flush = [&] {
            if (run.size() >= 2) pic.Polyline(std::move(run));
            run.clear();
        };
        // The wave spans width pixels starting one cycle before start. An index leaving the buffer
        // breaks the line, and single-point runs are dropped because a polyline needs two points.
        const int64_t first = static_cast<int64_t>(in.start) - spc;
        for (int k = 0; k < width; ++k) {
            const int64_t index = c.startIndex + first + k;
            if (index < 0 || index >= c.length) {
                flush();
                continue;
            }
            // Offsets are truncated toward zero and subtracted from mid, so positive samples rise
            // above the middle line.
            const double off = std::trunc(c.samples[index] * gain);
            run.push_back({static_cast<double>(f.left + k), mid - off});
        }
        flush();

        // The corrected curve, cut at the offsets of the 16-bit limits.
        if (in.fitted != nullptr && CtFitUsable(*in.fitted) && fs > 0) {
            pic.SetPen(in.colours.corrected, 2);
            // lo and hi are the offsets of the int16 limits, so the curve is cut where written
            // samples would saturate.
            const double lo = std::trunc(gain * -32768.0), hi = std::trunc(gain * 32767.0);
            const double scale = m * 204.8 / 149 * 1.25;
            auto yAt = [&](double t, int& y) {
                int off = 0;
                const double v = CtFittedValue(*in.fitted, t, in.acOnly) / c.calib / kCalcSqrt2;
                if (!PixelOffset(v * scale, lo, hi, off)) return false;
                y = mid - off;
                return true;
            };
            int y = 0;
            if (yAt(0.0, y)) run.push_back({xOf(in.start), static_cast<double>(y)});
            // k stops at the frame's right edge or at end, whichever comes first, with t = k/fs
            // per sample. A NaN point breaks the curve into separate runs.
            for (int64_t k = 0; spc + k < width && in.start + k < in.end; ++k) {
                if (!yAt(k / fs, y)) {
                    flush();
                    continue;
                }
                run.push_back({xOf(in.start) + static_cast<double>(k), static_cast<double>(y)});
            }
            flush();
        }
    }
    pic.NoClip();
    // The frame's black outline.
    pic.SetPen(pic::kBlack, 1);
    pic.NoFill();
    pic.Rect(f.left, f.top, f.right - 1, f.bottom - 1);
    return pic;
}

// Validates before changing anything, so a bad channel or range returns its message and leaves the
// session as it was. A valid range cancels any running fit and clears the sections and fitDone_.
// After that, Preview shows no stale curve and WriteBack refuses until a new fit is accepted.
std::string CtCorrectionSession::ApplyRange(int channel, int32_t start, int32_t end) {
    if (std::string m = CheckCtChannel(store_, channel); !m.empty()) return m;
    if (!CtRangeInsideChannel(store_, channel, start, end)) return kCtRangeNotCorrect;
    worker_.Cancel();
    channel_ = channel;
    start_ = start;
    end_ = end;
    sections_.clear();
    fitDone_ = false;
    return {};
}

// Works on the channel and range set by ApplyRange, and PrepareFit's outcome picks the message. On
// Ready, the start vector goes into a_ and the sections go to the worker. A std::exception thrown
// by Start maps to kCtCalculateAbend. fitDone_ stays false until FinishFit accepts a result.
std::string CtCorrectionSession::StartFit(const CtStartValues& sv, const std::string& checkPath) {
    fitDone_ = false;
    std::vector<FitSection> sections;
    FitVector a{};
    switch (PrepareFit(CtChannelOf(store_, channel_), start_, end_, sv, sections, a)) {
        case FitPrepare::Ready: break;
        case FitPrepare::ChannelUnusable: return kCtChannelNotCorrect;
        case FitPrepare::RangeOutside: return kCtRangeNotCorrect;
        case FitPrepare::OutOfMemory: return kCtApplicationAbend;
    }
    a_ = a;
    if (!checkPath.empty()) {
        // A file that cannot be created is left out; the calculation goes on.
        std::ofstream f(checkPath, std::ios::binary | std::ios::trunc);
        if (f) f << BuildCheckFile(store_, channel_, start_, end_, sections);
    }
    try {
        worker_.Start(std::move(sections), a);
    } catch (const std::exception&) {
        return kCtCalculateAbend;
    }
    return {};
}

// Blocks until the worker ends, then takes its sections for the preview even when the fit failed.
// A converged result with a non-finite parameter or a zero a[2] is treated as not converged. A
// cancelled run returns empty text but leaves fitDone_ false.
std::string CtCorrectionSession::FinishFit() {
    worker_.Wait();
    int code = worker_.ExitCode();
    sections_ = worker_.TakeSections();
    if (code == kFitConverged && !CtFitUsable(worker_.Result())) code = kFitNotConverged;
    if (code == kFitConverged) {
        a_ = worker_.Result();
        fitDone_ = true;
        return {};
    }
    fitDone_ = false;
    return CtFitResultMessage(code);
}

// Returns -1 when no accepted fit exists; otherwise it returns WriteFittedSamples' result, which
// is -1 on a NaN value and 0 when nothing lies in the buffer. SamplesCorrected is set only when
// samples were actually written.
int32_t CtCorrectionSession::WriteBack(bool acOnly) {
    if (!fitDone_) return -1;
    const int32_t written = WriteFittedSamples(store_, channel_, start_, end_, a_, acOnly);
    // The record is not marked modified, but closing or replacing it asks to save.
    if (written > 0) store_.SamplesCorrected = 1;
    return written;
}

// The input points into the session, so it stays valid only while the session lives unchanged.
// fitted is null until a fit has been accepted, and BuildCtPreview then skips the curve.
CtPreviewInput CtCorrectionSession::Preview(bool acOnly, const CtColours& colours) const {
    CtPreviewInput in;
    in.store = &store_;
    in.channel = channel_;
    in.start = start_;
    in.end = end_;
    in.sections = &sections_;
    in.fitted = fitDone_ ? &a_ : nullptr;
    in.acOnly = acOnly;
    in.colours = colours;
    return in;
}
