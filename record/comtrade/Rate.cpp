// The sampling rate and the window: the rows loaded from the rate segments or the time stamps,
// the trigger's row, samples per cycle, resampling and the store's length.
#include "record/comtrade/Rate.h"

#include <climits>

#include "common/OscLayout.h"
#include "common/TimeText.h"
#include "record/comtrade/CodePages.h"

namespace comtrade::mapping {
namespace {

// With nrates 0, the rate from the rows' time stamps: the slope of the straight line through them
// (least squares), when every stamp lies within a quarter of a step of that line, as a clock's
// jitter leaves them; stamps that jump or vary refuse the record.
bool RateFromStamps(int64_t rows, StampTimes& stampUs, const char* why, double& rate,
                    std::string& error, std::vector<std::string>& notes) {
    if (rows < 2) {
        error = Printf("no steady sampling rate: %s and the data have fewer than two rows", why);
        return false;
    }
    // Times from the first row's, and rows about the middle one: the sums keep their digits.
    const double t0 = stampUs(0);
    const double mid = 0.5 * static_cast<double>(rows - 1);
    double sumT = 0.0, sumJT = 0.0;
    for (int64_t j = 0; j < rows; ++j) {
        const double t = stampUs(j);
        if (std::isnan(t)) {
            error = Printf("no steady sampling rate: %s and row %lld has no time stamp", why,
                           static_cast<long long>(j + 1));
            return false;
        }
        sumT += t - t0;
        sumJT += (static_cast<double>(j) - mid) * (t - t0);
    }
    const double n = static_cast<double>(rows);
    const double slope = sumJT / (n * (n * n - 1.0) / 12.0);  // us a row
    if (!(slope > 0.0) || !std::isfinite(slope)) {
        error = Printf("no steady sampling rate: %s and the time stamps do not advance", why);
        return false;
    }
    const double mean = sumT / n;
    double worst = 0.0;
    int64_t worstRow = 0;
    for (int64_t j = 0; j < rows; ++j) {
        const double off =
            std::fabs(stampUs(j) - t0 - mean - slope * (static_cast<double>(j) - mid));
        if (off > worst) {
            worst = off;
            worstRow = j;
        }
    }
    if (worst > 0.25 * slope) {
        error = Printf(
            "no steady sampling rate: %s and the time stamps stray from one straight "
            "line by %.9g us at row %lld, more than a quarter of its step of %.9g us",
            why, worst, static_cast<long long>(worstRow + 1), slope);
        return false;
    }
    rate = 1e6 / slope;
    notes.push_back(
        Printf("%s: the rate %.9g Hz is taken from the time stamps (the straight line "
               "through them; they stray from it by up to %.3g us, %.3g %% of a step)",
               why, rate, worst, 100.0 * worst / slope));
    return true;
}

// The time of each rate segment's first row from the record's first row, in seconds, by the
// rates. The data's time stamps are only checked: where every row has one and each step within a
// segment is its rate's within half a period, a longer step over a boundary between segments is
// a gap in the recording (gapBefore), and the segments after it start that much later. Stamps
// that advance otherwise are noted and left aside.
std::vector<double> SegmentStarts(const std::vector<Segment>& segs, StampTimes& stampUs,
                                  std::vector<bool>& gapBefore, std::vector<std::string>& notes) {
    gapBefore.assign(segs.size(), false);
    bool agree = true, advance = false;
    int64_t badRow = -1;
    double badStep = 0.0, badPeriod = 0.0, badRate = 0.0;
    double prev = stampUs(segs.empty() ? 0 : segs[0].first);
    if (std::isnan(prev)) agree = false;
    for (size_t i = 0; i < segs.size() && agree; ++i) {
        const double period = 1e6 / segs[i].rate;
        for (int64_t j = segs[i].first + (i == 0 ? 1 : 0); j < segs[i].end; ++j) {
            const double now = stampUs(j);
            if (std::isnan(now)) {
                agree = false;
                break;
            }
            const double step = now - prev;
            prev = now;
            advance = advance || step != 0.0;
            if (j == segs[i].first) continue;  // over a boundary: a gap, or the next rate's step
            if (std::fabs(step - period) > 0.5 * period && badRow < 0) {
                badRow = j;
                badStep = step;
                badPeriod = period;
                badRate = segs[i].rate;
            }
        }
    }
    if (agree && badRow >= 0) {
        agree = false;
        if (advance)
            notes.push_back(
                Printf("the data's time stamps step %.9g us from row %lld to %lld where "
                       "the rate %.9g Hz steps %.9g us: the rate gives the times",
                       badStep, static_cast<long long>(badRow), static_cast<long long>(badRow + 1),
                       badRate, badPeriod));
    }
    std::vector<double> starts(segs.size(), 0.0);
    for (size_t i = 1; i < segs.size(); ++i) {
        const Segment& last = segs[i - 1];
        const double lastRow =
            starts[i - 1] + static_cast<double>(last.end - last.first - 1) / last.rate;
        starts[i] = lastRow + 1.0 / last.rate;
        if (!agree) continue;
        const double step = stampUs(segs[i].first) - stampUs(segs[i].first - 1);
        if (step > 1.5e6 / std::min(last.rate, segs[i].rate)) {
            gapBefore[i] = true;
            starts[i] = lastRow + step * 1e-6;
        }
    }
    return starts;
}

// The row whose time (by the segments' starts and rates) is nearest to t seconds.
int64_t RowAtTime(const std::vector<Segment>& segs, const std::vector<double>& starts, double t) {
    int64_t best = segs.empty() ? 0 : segs[0].first;
    double bestDist = INFINITY;
    for (size_t i = 0; i < segs.size(); ++i) {
        const Segment& s = segs[i];
        const double last = static_cast<double>(s.end - s.first - 1);
        const double at = std::clamp((t - starts[i]) * s.rate, 0.0, last);
        const int64_t j = static_cast<int64_t>(std::llround(at));
        const double dist = std::fabs(starts[i] + static_cast<double>(j) / s.rate - t);
        if (dist < bestDist) {
            bestDist = dist;
            best = s.first + j;
        }
    }
    return best;
}

}  // namespace

int64_t StampSeconds(const Stamp& s) {
    const int64_t days = DaysFromCivil(s.year, s.month, s.day);
    return ((days * 24 + s.hour) * 60 + s.minute) * 60 + s.second;
}

double SecondsBetween(const Stamp& a, const Stamp& b) {
    return static_cast<double>(StampSeconds(b) - StampSeconds(a)) +
           static_cast<double>(b.nanoseconds - a.nanoseconds) * 1e-9;
}

bool NoRate(const Config& cfg) {
    return std::all_of(cfg.rates.begin(), cfg.rates.end(),
                       [](const RateSegment& x) { return x.rate == 0.0; });
}

std::vector<Segment> RateSegments(const Config& cfg, int64_t rows) {
    std::vector<Segment> segs;
    int64_t first = 0;
    for (size_t i = 0; i < cfg.rates.size() && first < rows; ++i) {
        const bool last = i + 1 == cfg.rates.size();
        const int64_t end = last ? rows : std::min(rows, cfg.rates[i].endSample);
        if (end > first && cfg.rates[i].rate > 0.0 && std::isfinite(cfg.rates[i].rate))
            segs.push_back({first, end, cfg.rates[i].rate});
        first = std::max(first, end);
    }
    return segs;
}

bool PlanRows(const Record& r, StampTimes& stampUs, Plan& p, std::string& error,
              std::vector<std::string>& notes) {
    const Config& cfg = r.cfg;
    const int64_t rows = r.data.Rows();
    const bool timed = cfg.start.valid && cfg.trigger.valid;
    const double triggerOffset = timed ? SecondsBetween(cfg.start, cfg.trigger) : 0.0;

    // The segments and when each starts; with a rate the rates give every row's time, with
    // nrates 0 the stamps do.
    std::vector<Segment> segs;
    std::vector<double> starts;
    std::vector<bool> gapBefore;
    int64_t triggerRow = 0;
    double lastRowTime = 0.0;  // seconds from the first row
    if (NoRate(cfg)) {
        const char* const why = cfg.rates.empty() ? "nrates is 0" : "the sampling rate is 0";
        double rate = 0.0;
        if (!RateFromStamps(rows, stampUs, why, rate, error, notes)) return false;
        segs.push_back({0, rows, rate});
        starts.push_back(0.0);
        gapBefore.push_back(false);
        lastRowTime = (stampUs(rows - 1) - stampUs(0)) * 1e-6;
        if (timed) {
            // The row of the stamp nearest the trigger time (the stamps advance).
            const double t = triggerOffset * 1e6 + stampUs(0);
            double best = INFINITY;
            for (int64_t j = 0; j < rows; ++j) {
                const double at = stampUs(j);
                const double dist = std::fabs(at - t);
                if (dist < best) {
                    best = dist;
                    triggerRow = j;
                }
                if (at > t) break;
            }
        }
    } else {
        segs = RateSegments(cfg, rows);
        if (segs.empty()) {
            error = "no usable sampling rate: every rate segment is empty or its rate is no "
                    "positive number";
            return false;
        }
        starts = SegmentStarts(segs, stampUs, gapBefore, notes);
        lastRowTime = starts.back() + static_cast<double>(segs.back().end - segs.back().first - 1) /
                                          segs.back().rate;
        if (timed) triggerRow = RowAtTime(segs, starts, triggerOffset);
    }
    if (!timed) notes.push_back("the start or trigger time is missing: the trigger is sample 0");
    if (timed) {
        // A trigger time outside the data is moved to their first or last row: say so.
        const double period = 1.0 / segs.back().rate;
        if (triggerOffset < -0.5 * period || triggerOffset > lastRowTime + 0.5 * period)
            notes.push_back(Printf("the trigger time lies %s the data: the trigger is row %lld",
                                   triggerOffset < 0.0 ? "before" : "after",
                                   static_cast<long long>(triggerRow + 1)));
    }

    double top = 0.0;
    for (const Segment& s : segs) top = std::max(top, s.rate);
    // Runs of top-rate segments (within 1 % of the top rate) without a gap.
    struct Run {
        size_t a, b;  // segments a .. b - 1
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < segs.size(); ++i) {
        const bool fast = segs[i].rate >= 0.99 * top;
        if (!fast) continue;
        if (!runs.empty() && runs.back().b == i && !gapBefore[i])
            runs.back().b = i + 1;
        else
            runs.push_back({i, i + 1});
    }
    size_t pick = 0;
    int64_t best = INT64_MAX;
    for (size_t k = 0; k < runs.size(); ++k) {
        const int64_t a = segs[runs[k].a].first, b = segs[runs[k].b - 1].end;
        const int64_t dist = triggerRow < a ? a - triggerRow : triggerRow >= b ? triggerRow - b + 1 : 0;
        if (dist < best) {
            best = dist;
            pick = k;
        }
    }
    const Run run = runs[pick];
    p.r0 = segs[run.a].first;
    p.r1 = segs[run.b - 1].end;
    // The run's rate: its longest segment's.
    size_t longest = run.a;
    for (size_t i = run.a; i < run.b; ++i)
        if (segs[i].end - segs[i].first > segs[longest].end - segs[longest].first) longest = i;
    p.rate = segs[longest].rate;
    p.r0Seconds = starts[run.a];
    if (segs.size() > 1) {
        std::string list;
        for (const Segment& s : segs)
            list += Printf("%s%.9g Hz x %lld", list.empty() ? "" : ", ", s.rate,
                           static_cast<long long>(s.end - s.first));
        if (run.a == 0 && run.b == segs.size()) {
            notes.push_back(Printf("%zu rate segments (%s) within 1 %% of each other and without "
                                   "gaps: every sample is kept at the one rate %.9g Hz",
                                   segs.size(), list.c_str(), p.rate));
        } else {
            notes.push_back(Printf("%zu rate segments (%s): rows %lld to %lld at %.9g Hz are "
                                   "loaded (the top-rate run %s the trigger); the other rows are "
                                   "left out",
                                   segs.size(), list.c_str(), static_cast<long long>(p.r0 + 1),
                                   static_cast<long long>(p.r1), p.rate,
                                   best == 0 ? "that holds" : "nearest to"));
        }
    }
    p.trigger = std::clamp<int64_t>(triggerRow, p.r0, p.r1 - 1) - p.r0;
    return true;
}

bool PlanRate(const Record& r, Plan& p, std::string& error, std::vector<std::string>& notes) {
    double lf = r.cfg.lineFrequency;
    if (!(lf > 0.0) || !std::isfinite(lf)) {
        auto off = [&](double hz) {
            const double spc = p.rate / hz;
            return std::fabs(spc - std::round(spc)) / std::max(1.0, std::round(spc));
        };
        lf = off(60.0) < off(50.0) ? 60.0 : 50.0;
        if (p.rate / lf < 8.0 && p.rate >= 8.0) {
            // A slow record that names no line frequency records no power-frequency wave: its
            // samples are kept as they are, a cycle counted as 8 of them.
            lf = p.rate / 8.0;
            notes.push_back(Printf("no line frequency, and %.9g Hz has fewer than 8 samples per "
                                   "50 Hz cycle: a cycle is taken as 8 samples (%.9g Hz)",
                                   p.rate, lf));
        } else {
            notes.push_back(Printf("no line frequency: %g Hz is assumed", lf));
        }
    }
    p.lineHz = lf;
    const double spc = p.rate / lf;
    const double whole = std::round(spc);
    if (spc < 8.0 && whole < 8.0) {
        error = Printf("too few samples per cycle: %.9g Hz at %.9g Hz is %.4g samples per cycle "
                       "(8 at least)",
                       p.rate, lf, spc);
        return false;
    }
    // The store keeps samples per cycle in 16 bits and the rate in whole hertz of 32 bits.
    constexpr double kMostPerCycle = 32767.0;
    if (!(whole <= kMostPerCycle) || !(whole * lf <= static_cast<double>(INT32_MAX))) {
        const double most = std::min(kMostPerCycle * lf, static_cast<double>(INT32_MAX));
        error = Printf(
            "the sampling rate %.9g Hz is more than the store holds: %.9g Hz at most "
            "(%d samples per cycle of %.9g Hz)",
            p.rate, most, static_cast<int>(std::min(kMostPerCycle, most / lf)), lf);
        return false;
    }
    const bool fits = std::fabs(spc - whole) <= 0.005 * whole;
    p.spc = static_cast<int>(whole);
    const double target = p.spc * lf;
    p.storedRate = static_cast<int32_t>(std::lround(target));
    p.outRows = p.r1 - p.r0;
    if (fits) {
        if (std::fabs(p.storedRate - p.rate) > 1e-9 * p.rate)
            notes.push_back(Printf("the rate %.9g Hz is kept as %d Hz (%d samples per cycle of "
                                   "%.9g Hz); times are off by %.3g %%",
                                   p.rate, p.storedRate, p.spc, lf,
                                   100.0 * (p.rate - p.storedRate) / p.rate));
    } else {
        p.resample = true;
        p.outRows = std::llround(static_cast<double>(p.r1 - p.r0) * target / p.rate);
        p.trigger = std::llround(static_cast<double>(p.trigger) * target / p.rate);
        p.trigger = std::clamp<int64_t>(p.trigger, 0, std::max<int64_t>(p.outRows - 1, 0));
        notes.push_back(Printf("the rate %.9g Hz has %.6g samples per cycle of %.9g Hz: resampled "
                               "to %d Hz (%d samples per cycle)",
                               p.rate, spc, lf, p.storedRate, p.spc));
    }
    if (target != p.storedRate)
        notes.push_back(Printf("%d samples per cycle of %.9g Hz are %.9g Hz: the store keeps %d Hz",
                               p.spc, lf, target, p.storedRate));
    return true;
}

void PlanWindow(Plan& p, std::vector<std::string>& notes) {
    p.w0 = 0;
    p.n = p.outRows;
    if (p.outRows > kMaxSamples) {
        p.n = kMaxSamples;
        p.w0 = std::max<int64_t>(0, p.trigger - (kMaxSamples - 1));
        notes.push_back(Printf("%lld samples are more than the store's %d: samples %lld to %lld "
                               "(holding the trigger) are loaded",
                               static_cast<long long>(p.outRows), kMaxSamples,
                               static_cast<long long>(p.w0 + 1),
                               static_cast<long long>(p.w0 + p.n)));
    }
    p.trigger -= p.w0;
}

bool LoadsEveryRow(const Record& r) {
    const int64_t rows = r.data.Rows();
    if (rows <= 0 || rows > kMaxSamples || NoRate(r.cfg)) return false;
    const std::vector<Segment> segs = RateSegments(r.cfg, rows);
    if (segs.size() != 1 || segs[0].first != 0 || segs[0].end != rows) return false;
    // PlanRows then takes this one segment; the rest of the plan follows from its rate.
    Plan p;
    p.r1 = rows;
    p.rate = segs[0].rate;
    std::string error;
    std::vector<std::string> notes;
    return PlanRate(r, p, error, notes) && !p.resample && p.outRows == rows;
}

}  // namespace comtrade::mapping
