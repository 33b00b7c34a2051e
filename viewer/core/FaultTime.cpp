#include "viewer/core/FaultTime.h"

#include <algorithm>
#include <cmath>

#include "common/LangText.h"
#include "common/TimeText.h"
#include "common/Units.h"
#include "plugin/ValueRules.h"
#include "record/ComtradeImport.h"
#include "viewer/core/Measure.h"

namespace measure {

FaultTimeResult& LastFaultTime() {
    static FaultTimeResult r;
    return r;
}

namespace {

// Samples of analog channel c on the common time axis, or null when the channel's start index
// does not leave room for `length` samples in the buffer.
const int16_t* ChannelBase(const RecordStore& st, int c, int32_t length) {
    if (c < 0 || c >= kAnalogChannels) return nullptr;
    const int64_t start = st.StartIndex[c];
    if (start < 0 || start + length > kMaxSamples) return nullptr;
    return st.Analog[c] + start;
}

double RmsOfSum(int64_t sumOfSquares, int32_t n) {
    return std::sqrt(static_cast<double>(sumOfSquares) / n);
}

// Sums of squares of the one-cycle windows of one channel, slid one sample at a time in exact
// integers, so every value equals a full one-cycle sum.
class CycleSums {
public:
    CycleSums(const int16_t* x, int32_t n) : x_(x), n_(n) {}
    int64_t At(int64_t i) const {
        int64_t sum = 0;
        for (int64_t j = i - n_ + 1; j <= i; ++j) sum += Sq(x_[j]);
        return sum;
    }
    // The sum of the window ending at i from the one ending at i - 1.
    int64_t Next(int64_t previous, int64_t i) const {
        return previous + Sq(x_[i]) - Sq(x_[i - n_]);
    }

private:
    static int64_t Sq(int16_t v) { return static_cast<int64_t>(v) * v; }
    const int16_t* x_;
    int32_t n_;
};

// RmsOfSum(sum, n) < t and > t. The mean square is compared with t squared first; only a value
// within a relative 1e-9 of the boundary takes the square root, so the outcome is always that of
// comparing the RMS itself.
bool Below(int64_t sum, int32_t n, double t) {
    const double q = static_cast<double>(sum) / n;
    const double t2 = t * t;
    if (q < t2 * (1 - 1e-9)) return true;
    if (q > t2 * (1 + 1e-9)) return false;
    return RmsOfSum(sum, n) < t;
}
bool Above(int64_t sum, int32_t n, double t) {
    const double q = static_cast<double>(sum) / n;
    const double t2 = t * t;
    if (q > t2 * (1 + 1e-9)) return true;
    if (q < t2 * (1 - 1e-9)) return false;
    return RmsOfSum(sum, n) > t;
}

bool IsVoltageElement(uint16_t elem) {
    return elem == 1 || elem == 2 || elem == 3 || elem == 7 || elem == 8 || elem == 9;
}

}  // namespace

double CycleRms(const RecordStore& st, int32_t p, int c) {
    const int32_t n = st.SamplesPerCycle;
    if (n < 1 || p < n - 1) return 0.0;
    const int16_t* x = ChannelBase(st, c, p + 1);
    if (x == nullptr) return 0.0;
    int64_t sum = 0;
    for (int32_t i = p - n + 1; i <= p; ++i) sum += static_cast<int64_t>(x[i]) * x[i];
    return RmsOfSum(sum, n);
}

int64_t ReferenceBeforeTrigger(int64_t configured, int64_t triggerSample, int64_t perCycle) {
    if (!comtrade::CurrentImport().fromComtrade) return configured;
    return std::max(std::min(configured, triggerSample - perCycle), perCycle);
}

int64_t FaultReferenceSample(const RecordStore& st) {
    const int64_t n = st.SamplesPerCycle;
    const int64_t s = WholeSamples(st.Header.Sample * st.Setting.Flag_TimeOfRefVal);
    return std::max(ReferenceBeforeTrigger(s, st.Header.DataSample, n), n);
}

int FindFaultTime(RecordStore& st) {
    const int32_t n = st.SamplesPerCycle;
    if (n < 1) return 0;
    // The end: the shortest of the header and the sixteen analog channels, and never past the
    // common time axis (start indexes above 0 would otherwise run past a channel's data). A
    // record read from COMTRADE leaves the channels it has no data for empty (length 0): they
    // bound nothing.
    const bool fromComtrade = comtrade::CurrentImport().fromComtrade;
    int64_t end = st.Header.Length;
    for (int c = 0; c < kAnalogChannels; ++c)
        if (!fromComtrade || st.Channels[c].Length > 0)
            end = std::min<int64_t>(end, st.Channels[c].Length);
    end = std::min<int64_t>(end, st.CommonLength);
    const int64_t s = FaultReferenceSample(st);

    double ref[kAnalogChannels];
    for (int c = 0; c < kAnalogChannels; ++c)
        ref[c] = std::max(CycleRms(st, static_cast<int32_t>(s), c), 0.1);

    struct Found {
        int32_t start = -1, lowest = -1, recovery = -1;
        double minimum = 0;
    } found[kAnalogChannels];
    bool anyVoltage = false;
    for (int c = 0; c < kAnalogChannels; ++c) {
        if (!IsVoltageElement(st.Channels[c].Elem)) continue;
        anyVoltage = true;
        if (end <= s) continue;
        const int16_t* x = ChannelBase(st, c, static_cast<int32_t>(end));
        if (x == nullptr) continue;
        Found& f = found[c];
        const double threshold = 0.95 * ref[c];
        const CycleSums sums(x, n);

        // Fault start, then the recovery: the first sample of a run of N + 1 samples, at least one
        // cycle after the start, whose RMS is above the threshold.
        int64_t sum = sums.At(s);
        int32_t k = 0;
        for (int64_t i = s; i < end; ++i) {
            if (i > s) sum = sums.Next(sum, i);
            if (f.start < 0) {
                if (Below(sum, n, threshold)) f.start = static_cast<int32_t>(i);
                continue;
            }
            if (i < f.start + n || !Above(sum, n, threshold)) {
                k = 0;
            } else if (k == n) {
                f.recovery = static_cast<int32_t>(i - n);
                break;
            } else {
                ++k;
            }
        }
        if (f.start < 0) continue;
        if (f.recovery < 0) f.recovery = static_cast<int32_t>(end - 1);

        // The lowest point: a strictly smaller RMS than the lowest so far.
        sum = sums.At(f.start);
        int64_t minSum = sum;
        f.minimum = RmsOfSum(sum, n);
        for (int64_t i = f.start; i < f.recovery; ++i) {
            if (i > f.start) sum = sums.Next(sum, i);
            // Only a smaller sum can give a smaller RMS; the RMS itself decides.
            if (sum < minSum) {
                const double r = RmsOfSum(sum, n);
                if (r < f.minimum) {
                    f.minimum = r;
                    minSum = sum;
                    f.lowest = static_cast<int32_t>(i);
                }
            }
        }
    }
    if (!anyVoltage) return 0;

    int best = -1;
    double bestRatio = 1.0;
    for (int c = 0; c < kAnalogChannels; ++c) {
        if (found[c].lowest < 0) continue;
        const double ratio = found[c].minimum / ref[c];
        if (ratio < bestRatio) {
            bestRatio = ratio;
            best = c;
        }
    }
    FaultTimeResult& result = LastFaultTime();
    result = FaultTimeResult{};
    if (best < 0) return 0;

    const Found& f = found[best];
    int32_t recovery = f.recovery;
    if (st.Disp.JikoAdjust == 1) recovery = std::max(recovery - n, f.lowest);
    st.Disp.NewLine[0] = f.start;
    st.Disp.NewLine[1] = f.lowest;
    st.Disp.NewLine[2] = recovery;

    auto time = [&](int32_t i) {
        if (st.Setting.SecondCycle != 0) return CycleTenths(i, n) / 10.0;
        return MsecTenths(i, st.Header.Sample) / 10.0;
    };
    result.channel = best;
    result.start = time(f.start);
    result.lowest = time(f.lowest);
    result.recovery = time(recovery);
    return 1;
}

int FaultSearchOnOpen(RecordStore& st) {
    const int found = FindFaultTime(st);
    if (found == 1 || !comtrade::CurrentImport().fromComtrade) return found;
    const int64_t n = st.SamplesPerCycle;
    const int64_t end = std::min<int64_t>(st.Header.Length, st.CommonLength);
    const int64_t p = std::max<int64_t>(st.Header.DataSample, n);
    if (n >= 1 && p < end) st.Disp.NewLine[1] = static_cast<int32_t>(p);
    return found;
}

std::string FaultTimeBoxText(const FaultTimeResult& r, int secondCycle) {
    const char* fmt =
        secondCycle != 0
            ? "lowest ch. of under -volt. ratio: %dch.\nFault trigger point=   %10.1lfcycle\n"
              "The lowest volt. point=%10.1lfcycle\nRecovery voltage point=%10.1lfcycle"
            : "lowest ch. of under -volt. ratio: %dch.\nFault trigger point=   %10.1lfmsec\n"
              "The lowest volt. point=%10.1lfmsec\nRecovery voltage point=%10.1lfmsec";
    return plugin::Format(fmt, r.channel + 1, r.start, r.lowest, r.recovery);
}

pic::Picture BuildFaultStartPicture(const plugin::HostView& host) {
    pic::Picture pic(pic::Space::Pixels);
    const int lang = host.Language();
    pic.SetFont(MeasureFont(lang));
    pic.SetPen(pic::kBlack);
    const OscFileHeader* h = host.Header();
    const int32_t sample = h ? h->Sample : 0;
    const int32_t cyc = h ? h->Cyc : 0;
    int32_t c0 = 0, c1 = 0, c2 = 0;
    host.CursorPos(0, c0);
    host.CursorPos(1, c1);
    host.CursorPos(2, c2);
    auto ms = [&](double d) { return MsecTenths(d, sample) / 10.0; };
    auto cycles = [&](double d) { return cyc > 1 ? CycleTenths(d, cyc) / 10.0 : 0.0; };
    const double fault = static_cast<double>(c2) - c0;
    pic.Text(8, 14, plugin::FormatText(GetLangText(lang, 32), ms(fault), cycles(fault)));
    pic.Text(8, 34, plugin::FormatText(GetLangText(lang, 33), ms(c1), cycles(c1)));
    pic.Text(8, 54,
             plugin::Format("%s%s", GetLangText(lang, 34),
                            plugin::RatioCaption(lang, host.HenseiType())));
    for (int c = 0; c < kRows; ++c) {
        const double y = 74 + 20 * c;
        const OscChannelRecord* ch = host.Channel(c);
        if (ch == nullptr) continue;
        pic.Utf8Text(8, y, PaddedNameRow(host, c));
        std::string value;
        const double conv =
            LoadF64(reinterpret_cast<const char*>(ch) + offsetof(OscChannelRecord, Conv));
        if (!IsPhaseUsableChannel(*ch)) {
            value = " -----------";
        } else if (host.Window(c, c1) == nullptr || !(conv > 0.0)) {
            value = GetLangText(lang, 31);
        } else {
            std::string unitText;
            const double v =
                plugin::ValueWithUnit(host, ch->Unit, PhysicalRms(host, c, c1), unitText);
            value = plugin::Format(" %9.2f%2s", v, unitText.c_str());
        }
        pic.Text(408, y, value);
    }
    return pic;
}

}  // namespace measure
