// The fault's stretch on the line's currents: where the network changes (the superimposed
// currents, each sample against the one a cycle earlier), and which of the steady stretches
// between those changes is a fault's.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "Plg_Ohm/OhmLines.h"
#include "plugin/ValueRules.h"

namespace ohm {

namespace {

// One current of the line: its samples on the common axis and what the search works out of it.
struct Trace {
    const int16_t* x = nullptr;
    bool phase = false;              // Ia, Ib or Ic (the residual current is no phase)
    int32_t floorD = 0;              // noise of the superimposed current
    int32_t floorC = 0;              // noise of its departure from its course
    int32_t healthy = 0, level = 0;  // peak of the first cycle; the level of a large fault current
};

// The superimposed current at t (t >= n): the sample against the one a cycle earlier.
inline int32_t Super(const Trace& c, int32_t n, int32_t t) {
    return static_cast<int32_t>(c.x[t]) - c.x[t - n];
}

// Where a quantity that keeps still, or decays as an offset does (by the same factor at every
// step), goes `steps` steps after the value h1, which followed h2 by one step: h1 times the
// factor h1 / h2 for each step when both lie beyond the noise with one sign and h1 has not
// grown, else h1 itself.
inline bool Decaying(double h1, double h2, double noise) {
    return std::abs(h2) > noise && (h1 > 0) == (h2 > 0) && std::abs(h1) <= std::abs(h2);
}
inline double Course(double h1, double h2, double noise, double steps) {
    return Decaying(h1, h2, noise) ? h1 * std::pow(h1 / h2, steps) : h1;
}
// The same one step on.
inline double NextOnCourse(double h1, double h2, double noise) {
    return Decaying(h1, h2, noise) ? h1 * h1 / h2 : h1;
}

// A quarter of the per-cycle maxima of |f| lie below this: the level of a quiet cycle, which
// most of a record's cycles are (its load before the fault, the dead line after it).
template <class F>
int32_t QuietLevel(int32_t from, int32_t len, int32_t n, F f) {
    std::vector<int32_t> peaks;
    for (int32_t a = from; a + n <= len; a += n) {
        int32_t m = 0;
        for (int32_t t = a; t < a + n; ++t) m = std::max(m, std::abs(f(t)));
        peaks.push_back(m);
    }
    if (peaks.empty()) return 0;
    const size_t q = peaks.size() / 4;
    std::nth_element(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(q), peaks.end());
    return peaks[q];
}

// A change of the network: its first sample as the currents show it (at or before the change)
// and the sample where it was seen (at or after it).
struct Change {
    int32_t start = 0;
    int32_t seen = 0;
};

// Every change of a record's currents. While the network stays as it is, each superimposed
// current is still, but for a decaying offset and what a steady state leaves (a small wave
// where the frequency is a little off); a change adds a wave of the network's frequency, which
// leaves that course at once. The course at a sample is taken from the values a step (q, an
// eighth of a cycle) and two steps before it.
class ChangeSearch {
public:
    ChangeSearch(std::vector<Trace>& traces, int32_t n, int32_t len)
        : c_(traces), n_(n), len_(len), q_(std::max(1, n / 8)) {
        for (Trace& c : c_)
            c.floorC = std::max(8, 4 * QuietLevel(n_ + 2 * q_, len_, n_, [&](int32_t t) {
                                       return static_cast<int32_t>(Off(c, t));
                                   }));
    }

    std::vector<Change> Run() const {
        std::vector<Change> out;
        int32_t settled = n_ + 2 * q_;
        int32_t seen = -1;
        while (settled + n_ / 4 < len_) {
            Change ch;
            if (!Early(seen, settled, ch) && !Next(settled, ch)) break;
            out.push_back(ch);
            seen = ch.seen;
            // The superimposed currents compare with the state before the change for one
            // cycle, and their course looks two steps further back.
            settled = ch.seen + n_ + 2 * q_ + 1;
        }
        return out;
    }

private:
    // The superimposed current at t (t >= n + 2q) against the course of its values a step and
    // two steps before.
    double Off(const Trace& c, int32_t t) const {
        const double course =
            NextOnCourse(Super(c, n_, t - q_), Super(c, n_, t - 2 * q_), c.floorD);
        return std::abs(Super(c, n_, t) - course);
    }

    // A change in the cycle and a half after the one seen at `seen`, before the superimposed
    // currents settle: the current against the state before that change (whole cycles back)
    // is a wave and a decaying offset, and the wave drops out of its sum with itself half a
    // cycle earlier, which leaves the offset. That sum leaving its course by more than a sixth
    // of the first change's size (and the noise) is a second change. Looked for from half a
    // cycle after the first one on, where a reading's windows may begin.
    bool Early(int32_t seen, int32_t settled, Change& out) const {
        if (seen < 2 * n_) return false;
        const int32_t ke = std::max(1, n_ / 16);
        const int32_t from = seen + n_ / 2 + 2 * ke;
        const int32_t to = std::min(len_, settled + n_ / 4);
        auto ref = [&](const Trace& c, int32_t t) {
            return static_cast<int32_t>(c.x[t]) - c.x[t - ((t - seen) / n_ + 1) * n_];
        };
        auto half = [&](const Trace& c, int32_t t) { return ref(c, t) + ref(c, t - n_ / 2); };
        for (const Trace& c : c_) {
            int32_t size = 0;
            for (int32_t t = seen; t < from; ++t) size = std::max(size, std::abs(ref(c, t)));
            // The sum holds twice the samples of a superimposed current, and twice its noise.
            const double limit = std::max(2 * c.floorC, size / 6);
            for (int32_t t = from; t < to; ++t) {
                const double course = NextOnCourse(half(c, t - ke), half(c, t - 2 * ke), c.floorD);
                if (std::abs(half(c, t) - course) <= limit) continue;
                if (out.seen == 0 || t < out.seen) {
                    out.seen = t;
                    out.start = std::max(seen + 1, t - 2 * ke);
                }
                break;
            }
        }
        return out.seen != 0;
    }

    // The first change after a steady start at `settled`: a superimposed current leaving its
    // course by more than the noise and twice as much as it did anywhere a quarter to half a
    // cycle before (a decaying offset leaves it less and less; what a steady state leaves
    // repeats within any quarter cycle).
    bool Next(int32_t settled, Change& out) const {
        const int32_t lag = n_ / 4;
        for (int32_t t = settled + lag; t < len_; ++t) {
            for (const Trace& c : c_) {
                const double off = Off(c, t);
                if (off <= c.floorC) continue;
                double before = 0;
                for (int32_t s = std::max(settled, t - n_ / 2); s <= t - lag; ++s)
                    before = std::max(before, Off(c, s));
                if (off > 2 * before) {
                    out.seen = t;
                    out.start = StartOf(t, settled);
                    return true;
                }
            }
        }
        return false;
    }

    // Back from where a change was seen to where the first current left the course it
    // followed before, beyond the noise of a sample.
    int32_t StartOf(int32_t seen, int32_t settled) const {
        const int32_t b1 = std::max(settled, seen - q_), b2 = std::max(settled, b1 - q_);
        int32_t start = seen;
        for (const Trace& c : c_) {
            const double h1 = Super(c, n_, b1), h2 = Super(c, n_, b2);
            auto off = [&](int32_t t) {
                const double steps = b1 > b2 ? double(t - b1) / (b1 - b2) : 0.0;
                return std::abs(Super(c, n_, t) - Course(h1, h2, c.floorD, steps));
            };
            const double noise = c.floorC / 2.0;
            if (off(seen) <= noise) continue;
            int32_t s = seen;
            while (s > b1 && off(s - 1) > noise) --s;
            start = std::min(start, s);
        }
        // The last samples before the rise may already hold a little of it.
        return std::max(settled, start - std::max(2, n_ / 16));
    }

    std::vector<Trace>& c_;
    int32_t n_, len_, q_;
};

// The fundamental's amplitude of the superimposed current over the cycle from t (t >= n).
double SuperWave(const Trace& c, int32_t n, int32_t t) {
    double re = 0, im = 0;
    for (int32_t j = 0; j < n; ++j) {
        const double a = 2.0 * std::numbers::pi * j / n;
        const double v = Super(c, n, t + j);
        re += v * std::cos(a);
        im += v * std::sin(a);
    }
    return 2.0 * std::hypot(re, im) / n;
}

int32_t PeakOf(const Trace& c, int32_t from, int32_t to) {
    int32_t m = 0;
    for (int32_t t = from; t < to; ++t) m = std::max<int32_t>(m, std::abs(c.x[t]));
    return m;
}

// Every fault of the record on the traces: the stretches that are faulted and follow one that
// is not.
std::vector<FaultStretch> FaultsOf(std::vector<Trace>& traces, int32_t n, int32_t len) {
    for (Trace& t : traces) {
        t.floorD =
            std::max(8, 4 * QuietLevel(n, len, n, [&](int32_t i) { return Super(t, n, i); }));
        t.healthy = PeakOf(t, 0, n);
        t.level = std::max(2 * t.healthy + 24, PeakOf(t, 0, len) / 4);
    }
    const std::vector<Change> changes = ChangeSearch(traces, n, len).Run();

    // The steady stretches between the changes: [from, to), from where a change was seen to
    // where the next one starts.
    struct Stretch {
        int32_t from, to;
        bool faulted = false;
        std::vector<int32_t> peak;  // per trace, past the first half cycle
    };
    std::vector<Stretch> stretches;
    for (size_t i = 0; i <= changes.size(); ++i) {
        Stretch s;
        s.from = i == 0 ? 0 : changes[i - 1].seen;
        s.to = i < changes.size() ? changes[i].start : len;
        if (s.to <= s.from) s.to = s.from + 1;
        const int32_t settledFrom = s.to - s.from > n ? s.from + n / 2 : s.from;
        for (const Trace& t : traces) s.peak.push_back(PeakOf(t, settledFrom, std::min(s.to, len)));
        stretches.push_back(std::move(s));
    }
    // A stretch is faulted when a current goes beyond the level of a large fault current, or,
    // for a smaller fault current, when it follows a line under load without a fault, its
    // superimposed current is a lasting wave (not a spike) and no phase's current fell into the
    // noise (a pole's opening, the line's switching off; a fault current against the load's
    // flow may well take a phase's current far below the load, but not to nothing).
    std::vector<FaultStretch> out;
    for (size_t i = 1; i < stretches.size(); ++i) {
        Stretch& s = stretches[i];
        const Stretch& before = stretches[i - 1];
        for (size_t j = 0; j < traces.size(); ++j)
            s.faulted = s.faulted || s.peak[j] > traces[j].level;
        if (!s.faulted && !before.faulted && s.from + n <= len) {
            bool loaded = false, fell = false, wave = false;
            for (size_t j = 0; j < traces.size(); ++j) {
                const Trace& t = traces[j];
                if (t.phase && before.peak[j] > t.floorD) loaded = true;
                if (t.phase && before.peak[j] > t.floorD && 2 * s.peak[j] < t.floorD) fell = true;
                if (SuperWave(t, n, s.from) >= t.floorD) wave = true;
            }
            s.faulted = loaded && !fell && wave;
        }
        if (s.faulted && !before.faulted) out.push_back({s.from, s.to});
    }
    return out;
}

// What the samples of the traces make of a record, for the cache of the last one searched: a
// cursor step searches the same samples again.
uint64_t Fingerprint(const std::vector<Trace>& traces, int32_t n, int32_t len) {
    uint64_t h =
        0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(n) << 32) ^ static_cast<uint32_t>(len);
    auto mix = [&](uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    for (const Trace& t : traces) {
        mix(reinterpret_cast<uintptr_t>(t.x));
        mix(t.phase);
        uint64_t acc = 0;
        for (int32_t i = 0; i < len; ++i)
            acc = (acc ^ static_cast<uint16_t>(t.x[i])) * 0x100000001B3ull;
        mix(acc);
    }
    return h;
}

}  // namespace

FaultStretch FindFaultStretch(const plugin::HostView& host, const plugin::LineConstant& lc,
                              int32_t near) {
    FaultStretch out;
    const int32_t n = host.N();
    const int32_t len = host.CommonLength();
    if (n < 8 || len < 3 * n) return out;
    std::vector<Trace> traces;
    for (int entry : {int(kSouIa), kSouIa + 1, kSouIa + 2, int(kSouI0)}) {
        const int c = host.PhaseSetChannel(lc.ctSet - 1, entry);
        const OscChannelRecord* ch = host.Channel(c);
        const int16_t* last = host.Span(c, len - 1, len);
        if (ch == nullptr || last == nullptr || !plugin::PhasorUsable(*ch)) continue;
        Trace t;
        t.x = last - (len - 1);
        t.phase = entry != kSouI0;
        traces.push_back(t);
    }
    if (traces.empty()) return out;
    static uint64_t cachedKey = 0;
    static std::vector<FaultStretch> cached;
    const uint64_t key = Fingerprint(traces, n, len);
    if (key != cachedKey || cachedKey == 0) {
        cached = FaultsOf(traces, n, len);
        cachedKey = key;
    }

    // Positions whose windows touch a stretch count as at it.
    const int32_t span = DistanceSpan(n);
    auto distance = [&](int32_t start, int32_t end) -> int64_t {
        if (near < start) return static_cast<int64_t>(start) - near;
        const int64_t touched = static_cast<int64_t>(end) + span - 1;
        return near < touched ? 0 : near - touched + 1;
    };
    int64_t best = -1;
    for (const FaultStretch& f : cached) {
        const int64_t dist = distance(f.start, f.end);
        if (best < 0 || dist < best) {
            best = dist;
            out = f;
        }
    }
    return out;
}

}  // namespace ohm
