#include "viewer/core/FaultTime.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "common/TimeText.h"
#include "common/Units.h"
#include "plugin/ValueRules.h"
#include "record/ComtradeImport.h"
#include "viewer/core/Measure.h"

namespace measure {

FaultTimeResult& LastFaultTime() {
    static FaultTimeResult r;
    static const int registered = RegisterPerRecordClear([] { r = FaultTimeResult{}; });
    (void)registered;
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
bool IsLineVoltage(uint16_t elem) { return IsVoltageElement(elem) || elem == 13; }
bool IsLineCurrent(uint16_t elem) {
    return (elem >= 4 && elem <= 6) || (elem >= 10 && elem <= 12) || elem == 14;
}

// The channels that show whether the line of voltage channel c is energised: the voltages and
// currents of its phase set (the channels of its line number), with the main current set's
// currents where its own set has none. Empty where no current is found: a voltage alone cannot
// tell a dead line from a fault that takes it to nothing.
std::vector<int> LineChannels(const RecordStore& st, int c) {
    const uint16_t line = st.Channels[c].Line;
    const bool inSet = line >= 1 && line <= kPhaseSets;
    std::vector<int> channels, currents;
    for (int k = 0; k < kAnalogChannels; ++k) {
        if (k != c && (!inSet || st.Channels[k].Line != line)) continue;
        const uint16_t e = st.Channels[k].Elem;
        if (IsLineVoltage(e)) channels.push_back(k);
        if (IsLineCurrent(e)) currents.push_back(k);
    }
    const int set = st.Disp.SouIndex[1];
    if (currents.empty() && set >= 0 && set < kPhaseSets)
        for (int e : {kSouIa, kSouIb, kSouIc, kSouI0}) {
            const int k = st.Disp.SouDat[set][e];
            if (k >= 0 && k < kAnalogChannels && IsLineCurrent(st.Channels[k].Elem))
                currents.push_back(k);
        }
    if (currents.empty()) return {};
    channels.insert(channels.end(), currents.begin(), currents.end());
    return channels;
}

// Whether the one-cycle window ending at a position holds a signal (the noise floor of the phase
// work) on any of a line's channels. Every position is energised where the list is empty, and so
// are those before the first whole cycle. Worked out a block of positions at a time, only where
// the search asks (within disturbances), with the windows slid along the block.
class EnergisedLine {
public:
    EnergisedLine(const RecordStore& st, std::vector<int> channels, int64_t end, int32_t n)
        : st_(st), channels_(std::move(channels)), end_(end), n_(n) {
        if (!channels_.empty()) {
            on_.assign(static_cast<size_t>(end), 0);
            done_.assign(static_cast<size_t>((end + kBlock - 1) / kBlock), 0);
        }
    }
    bool At(int64_t i) const {
        if (channels_.empty() || i < n_ - 1) return true;
        const size_t b = static_cast<size_t>(i / kBlock);
        if (!done_[b]) Compute(b);
        return on_[static_cast<size_t>(i)] != 0;
    }

private:
    static constexpr int64_t kBlock = 2048;
    void Compute(size_t b) const {
        done_[b] = 1;
        const int64_t from = std::max<int64_t>(static_cast<int64_t>(b) * kBlock, n_ - 1);
        const int64_t to = std::min<int64_t>((static_cast<int64_t>(b) + 1) * kBlock, end_);
        for (int k : channels_) {
            const int16_t* x = ChannelBase(st_, k, static_cast<int32_t>(end_));
            if (x == nullptr) continue;
            CalcSlidingFundamental windows;
            for (int64_t i = from; i < to; ++i) {
                const CalcWindowMeasures& m = windows.At(x + i, n_);
                if (on_[i]) continue;
                const double rms = std::sqrt(static_cast<double>(m.squares) / n_);
                if (!(rms > plugin::kSignalFloorCounts)) continue;
                on_[i] = plugin::SignalAboveFloor(rms, std::hypot(m.re, m.im) * kCalcSqrt2 / n_);
            }
        }
    }
    const RecordStore& st_;
    std::vector<int> channels_;
    int64_t end_;
    int32_t n_;
    mutable std::vector<uint8_t> on_, done_;
};

// One disturbance of a channel: the start (the first sample whose one-cycle RMS falls below the
// threshold), the recovery (the first of N + 1 samples above it, at least one cycle after the
// start; or the first whose line is dead; or the last sample), and the lowest point between
// (-1 when the RMS never falls below its value at the start). `next` is where a scan for a later
// disturbance goes on.
struct Dip {
    int32_t start = -1, lowest = -1, recovery = -1;
    double minimum = 0;
    int64_t next = -1;
};

class DipScan {
public:
    DipScan(const int16_t* x, int32_t n, int64_t end, double threshold,
            const EnergisedLine& energised)
        : sums_(x, n), n_(n), end_(end), threshold_(threshold), on_(energised) {}

    // The first disturbance that starts at or after `from`.
    Dip From(int64_t from) const {
        Dip f;
        if (from >= end_) return f;
        int64_t sum = sums_.At(from);
        int32_t k = 0;
        int64_t i = from;
        for (; i < end_; ++i) {
            if (i > from) sum = sums_.Next(sum, i);
            if (f.start < 0) {
                if (Below(sum, n_, threshold_) && Live(i)) f.start = static_cast<int32_t>(i);
                continue;
            }
            if (!on_.At(i)) {  // the line is dead: the breaker has cleared the fault
                f.recovery = static_cast<int32_t>(i);
                break;
            }
            if (i < f.start + n_ || !Above(sum, n_, threshold_)) {
                k = 0;
            } else if (k == n_) {
                f.recovery = static_cast<int32_t>(i - n_);
                break;
            } else {
                ++k;
            }
        }
        f.next = i + 1;
        if (f.start < 0) return f;
        if (f.recovery < 0) f.recovery = static_cast<int32_t>(end_ - 1);

        // The lowest point: a strictly smaller RMS than the lowest so far.
        sum = sums_.At(f.start);
        int64_t minSum = sum;
        f.minimum = RmsOfSum(sum, n_);
        for (int64_t j = f.start; j < f.recovery; ++j) {
            if (j > f.start) sum = sums_.Next(sum, j);
            // Only a smaller sum can give a smaller RMS; the RMS itself decides.
            if (sum < minSum && Live(j)) {
                const double r = RmsOfSum(sum, n_);
                if (r < f.minimum) {
                    f.minimum = r;
                    minSum = sum;
                    f.lowest = static_cast<int32_t>(j);
                }
            }
        }
        return f;
    }

private:
    // The window ending at i lies in an energised stretch: so do the windows a cycle before and
    // a cycle after it (within the record), so that it reaches no dead sample.
    bool Live(int64_t i) const {
        return on_.At(i) && on_.At(std::max<int64_t>(i - n_, 0)) &&
               on_.At(std::min(i + n_, end_ - 1));
    }
    CycleSums sums_;
    int32_t n_;
    int64_t end_;
    double threshold_;
    const EnergisedLine& on_;
};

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
    // Whatever it finds, the search has run on this record.
    const bool fromComtrade = comtrade::CurrentImport().fromComtrade;
    FaultTimeResult& result = LastFaultTime();
    result = FaultTimeResult{};
    result.searched = true;
    result.store = &st;
    result.triggerSought = fromComtrade;
    result.trigger = st.Header.DataSample;
    const int32_t n = st.SamplesPerCycle;
    if (n < 1) return 0;
    // The end: the shortest of the header and the sixteen analog channels, and never past the
    // common time axis (start indexes above 0 would otherwise run past a channel's data). A
    // record read from COMTRADE leaves the channels it has no data for empty (length 0): they
    // bound nothing.
    int64_t end = st.Header.Length;
    for (int c = 0; c < kAnalogChannels; ++c)
        if (!fromComtrade || st.Channels[c].Length > 0)
            end = std::min<int64_t>(end, st.Channels[c].Length);
    end = std::min<int64_t>(end, st.CommonLength);
    const int64_t s = FaultReferenceSample(st);

    double ref[kAnalogChannels];
    for (int c = 0; c < kAnalogChannels; ++c)
        ref[c] = std::max(CycleRms(st, static_cast<int32_t>(s), c), 0.1);

    // A record from another recorder was recorded for its trigger: the disturbance there first.
    const int64_t trigger = st.Header.DataSample;
    Dip first[kAnalogChannels], atTrigger[kAnalogChannels];
    std::map<std::vector<int>, EnergisedLine> energised;  // by the line's channels
    bool anyVoltage = false;
    for (int c = 0; c < kAnalogChannels; ++c) {
        if (!IsVoltageElement(st.Channels[c].Elem)) continue;
        anyVoltage = true;
        if (end <= s) continue;
        const int16_t* x = ChannelBase(st, c, static_cast<int32_t>(end));
        if (x == nullptr) continue;
        const std::vector<int> line = LineChannels(st, c);
        auto on = energised.find(line);
        if (on == energised.end())
            on = energised.try_emplace(line, st, line, end, n).first;
        const DipScan scan(x, n, end, 0.95 * ref[c], on->second);
        first[c] = scan.From(s);
        if (!fromComtrade) continue;
        Dip d = first[c];
        while (d.start >= 0 && d.recovery <= trigger && d.next < end) d = scan.From(d.next);
        // It holds the trigger where it starts no later than a cycle after it: a one-cycle RMS
        // falls below the threshold some way into the disturbance that made the recorder start.
        if (d.start >= 0 && d.start <= trigger + n && d.recovery > trigger) atTrigger[c] = d;
    }
    if (!anyVoltage) return 0;

    // The channel of the smallest ratio of the lowest point to the reference, below 1.
    auto deepest = [&](const Dip (&dips)[kAnalogChannels]) {
        int best = -1;
        double bestRatio = 1.0;
        for (int c = 0; c < kAnalogChannels; ++c) {
            if (dips[c].lowest < 0) continue;
            const double ratio = dips[c].minimum / ref[c];
            if (ratio < bestRatio) {
                bestRatio = ratio;
                best = c;
            }
        }
        return best;
    };
    int best = fromComtrade ? deepest(atTrigger) : -1;
    result.atTrigger = best >= 0;
    if (best < 0) best = deepest(first);
    if (best < 0) return 0;

    const Dip& f = result.atTrigger ? atTrigger[best] : first[best];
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
    if (const int32_t p = TriggerCursorPosition(st); p >= 0) st.Disp.NewLine[1] = p;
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
    // The last search, where it ran on the record this window shows.
    const FaultTimeResult& search = LastFaultTime();
    const bool searched =
        search.searched && search.store != nullptr && host.Header() == &search.store->Header;
    if (searched && search.channel >= kAnalogChannels) {
        // Nothing found: no duration and no lowest point to show, only where cursor 1 is (and,
        // on a record of another recorder, its trigger).
        std::string line;
        if (search.triggerSought && c1 == search.trigger)
            line = plugin::Format("No fault found: cursor 1 at the trigger, %.1fms", ms(c1));
        else if (search.triggerSought)
            line = plugin::Format("No fault found: cursor 1 at %.1fms, the trigger at %.1fms",
                                  ms(c1), ms(search.trigger));
        else
            line = plugin::Format("No fault found: cursor 1 at %.1fms", ms(c1));
        pic.Text(8, 14, line);
    } else {
        pic.Text(8, 14, plugin::FormatText(GetLangText(lang, 32), ms(fault), cycles(fault)));
        pic.Text(8, 34, plugin::FormatText(GetLangText(lang, 33), ms(c1), cycles(c1)));
    }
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
    // Beside the fault's times on a record of another recorder: its trigger, and whether the
    // fault shown is the disturbance there.
    if (searched && search.triggerSought && search.channel < kAnalogChannels) {
        pic.Text(408, 14, plugin::Format("Trigger : %.1fms", ms(search.trigger)));
        pic.Text(408, 34, search.atTrigger ? "the fault holds it" : "no fault there: first dip");
    }
    return pic;
}

}  // namespace measure
