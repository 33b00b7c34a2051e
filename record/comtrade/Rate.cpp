// The sampling rate and the window: the rows loaded from the rate segments or the time stamps,
// the trigger's row, samples per cycle, resampling and the store's length.
#include "record/comtrade/Rate.h"

#include "common/OscLayout.h"
#include "common/TimeText.h"
#include "record/comtrade/CodePages.h"

namespace comtrade::mapping {
namespace {

int64_t RowAtTime(const std::vector<Segment>& segs, double t, int64_t rows) {
    double at = 0.0;
    for (const Segment& s : segs) {
        const double len = static_cast<double>(s.end - s.first) / s.rate;
        if (t < at + len) {
            const int64_t j = s.first + std::llround((t - at) * s.rate);
            return std::clamp<int64_t>(j, 0, std::max<int64_t>(rows - 1, 0));
        }
        at += len;
    }
    return std::max<int64_t>(rows - 1, 0);
}

}  // namespace

int64_t StampNs(const Stamp& s) {
    const int64_t days = DaysFromCivil(s.year, s.month, s.day);
    return ((days * 24 + s.hour) * 60 + s.minute) * 60 * 1000000000LL +
           s.second * 1000000000LL + s.nanoseconds;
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
        if (end > first && cfg.rates[i].rate > 0.0) segs.push_back({first, end, cfg.rates[i].rate});
        first = std::max(first, end);
    }
    return segs;
}

bool PlanRows(const Record& r, StampTimes& stampUs, Plan& p, std::string& error,
              std::vector<std::string>& notes) {
    const Config& cfg = r.cfg;
    const Data& d = r.data;
    const int64_t rows = d.Rows();
    double triggerOffset = 0.0;  // seconds from the first sample
    const bool timed = cfg.start.valid && cfg.trigger.valid;
    if (timed) triggerOffset = static_cast<double>(StampNs(cfg.trigger) - StampNs(cfg.start)) * 1e-9;

    std::vector<Segment> segs;
    const bool noRate = NoRate(cfg);
    const char* const why = cfg.rates.empty() ? "nrates is 0" : "the sampling rate is 0";
    if (noRate) {
        // The rate from the time stamps, when every step is within 0.1 % of the median.
        if (rows < 2) {
            error = Printf("no steady sampling rate: %s and the data have fewer than two rows", why);
            return false;
        }
        std::vector<double> steps;
        steps.reserve(static_cast<size_t>(rows - 1));
        for (int64_t j = 1; j < rows; ++j) {
            const double a = stampUs(j - 1), b = stampUs(j);
            if (std::isnan(a) || std::isnan(b)) {
                error = Printf("no steady sampling rate: %s and row %lld has no time stamp", why,
                               static_cast<long long>(std::isnan(a) ? j : j + 1));
                return false;
            }
            steps.push_back(b - a);
        }
        std::vector<double> sorted = steps;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        if (!(median > 0.0)) {
            error = Printf("no steady sampling rate: %s and the time stamps do not advance", why);
            return false;
        }
        for (size_t j = 0; j < steps.size(); ++j) {
            if (std::fabs(steps[j] - median) > 0.001 * median) {
                error = Printf(
                    "no steady sampling rate: %s and the time step between rows %zu and "
                    "%zu is %.9g us against a median of %.9g us",
                    why, j + 1, j + 2, steps[j], median);
                return false;
            }
        }
        const double span = stampUs(rows - 1) - stampUs(0);
        const double rate = 1e6 * static_cast<double>(rows - 1) / span;
        segs.push_back({0, rows, rate});
        notes.push_back(Printf("%s: the rate %.9g Hz is taken from the time stamps", why, rate));
    } else {
        segs = RateSegments(cfg, rows);
        if (segs.empty()) {
            error = "no usable sampling rate: every rate segment is empty or its rate is 0";
            return false;
        }
    }
    // The trigger's row: by the time stamps where every row has one and they advance (they
    // count across gaps between segments), else by the segments' rates.
    int64_t triggerRow = 0;
    bool stamped = rows > 1 && stampUs(rows - 1) > stampUs(0);
    double prev = 0.0;
    for (int64_t j = 0; j < rows && stamped; ++j) {
        const double now = stampUs(j);
        stamped = !std::isnan(now) && (j == 0 || now >= prev);
        prev = now;
    }
    if (timed) {
        if (stamped) {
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
        } else {
            triggerRow = RowAtTime(segs, triggerOffset, rows);
        }
    }
    if (!timed) notes.push_back("the start or trigger time is missing: the trigger is sample 0");
    if (timed) {
        // A trigger time outside the data is moved to their first or last row: say so.
        const double period = 1.0 / segs.back().rate;
        double span = stamped ? (stampUs(rows - 1) - stampUs(0)) * 1e-6 : -period;
        if (!stamped)
            for (const Segment& s : segs) span += static_cast<double>(s.end - s.first) / s.rate;
        if (triggerOffset < -0.5 * period || triggerOffset > span + 0.5 * period)
            notes.push_back(Printf("the trigger time lies %s the data: the trigger is row %lld",
                                   triggerOffset < 0.0 ? "before" : "after",
                                   static_cast<long long>(triggerRow + 1)));
    }

    // Gaps between segments: a step of the stamps over a boundary longer than 1.5 periods.
    std::vector<bool> gapBefore(segs.size(), false);
    for (size_t i = 1; i < segs.size(); ++i) {
        const double a = stampUs(segs[i].first - 1), b = stampUs(segs[i].first);
        const double period = 1e6 / std::min(segs[i - 1].rate, segs[i].rate);
        if (!std::isnan(a) && !std::isnan(b) && (a != 0.0 || b != 0.0) && b - a > 1.5 * period)
            gapBefore[i] = true;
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
    // When the run starts: by the stamps as the trigger, else after the segments before it.
    p.r0Seconds = 0.0;
    if (stamped) {
        p.r0Seconds = (stampUs(p.r0) - stampUs(0)) * 1e-6;
    } else {
        for (size_t i = 0; i < run.a; ++i)
            p.r0Seconds += static_cast<double>(segs[i].end - segs[i].first) / segs[i].rate;
    }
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
    const bool fits = std::fabs(spc - whole) <= 0.005 * whole;
    p.spc = static_cast<int>(std::min(whole, 32767.0));
    const double target = p.spc * lf;
    p.storedRate = static_cast<int32_t>(std::lround(target));
    p.outRows = p.r1 - p.r0;
    if (fits) {
        if (p.storedRate != p.rate)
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
