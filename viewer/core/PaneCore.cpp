#include "viewer/core/PaneCore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "common/TimeText.h"
#include "common/VectorPath.h"
#include "viewer/core/FrameCore.h"

namespace viewer {

int AnalogCentre(int k, double y) { return static_cast<int>((k + 1) * 256 * y); }
int DigitalPairLine(int j, double y) { return static_cast<int>((j * 256 + 384) * y); }
int DigitalPairsShown(int dc) { return dc == 32 ? 16 : 15; }
int WaveDocHeight(double y) { return static_cast<int>(4400 * y); }
int WaveDocWidth(int commonLength, double x) { return static_cast<int>(commonLength * x); }

uint32_t AnalogColour(int code) {
    switch (code) {
        case 8:
        case 15: return 0x808080;
        case 9: return 0xBF0000;
        case 10: return 0x0000BF;
        case 11: return 0xBF00BF;
        case 12: return 0x00BF00;
        case 13: return 0xBFBF00;
        case 14: return 0x00BFBF;
        default: return 0x000000;
    }
}
uint32_t NumberBoxColour(int code) {
    return (code == 8 || code == 15) ? 0xBFBFBF : AnalogColour(code);
}
uint32_t DigitalColour(int code) {
    switch (code) {
        case 10: return 0x0000BF;
        case 13: return 0xBFBF00;
        case 14: return 0x00BFBF;
        default: return 0x000000;
    }
}
uint32_t CursorColour(int i) {
    static const uint32_t c[kCursors] = {0xFF00FF, 0xFFFF00, 0xFF4040, 0x40FFFF, 0x40FF40,
                                         0x0000BF, 0xFFFFFF, 0xFF40FF, 0xFFFF40};
    return (i >= 0 && i < kCursors) ? c[i] : 0;
}
uint32_t GridColour(int flag) { return flag == 0 ? 0xFFFFFF : 0xBFBFBF; }

SampleSpan VisibleSamples(int left, int right, double x, int commonLength) {
    SampleSpan s;
    int n = std::clamp(commonLength, 0, kMaxSamples);
    if (x >= 0.0001) {
        s.first = std::max(0, static_cast<int>(left / x) - 1);
        double l = right / x + 2;
        s.last = l >= n ? n : std::min(n, static_cast<int>(l));
    } else {
        s.first = 0;
        s.last = n;
    }
    if (s.first > s.last) s.first = s.last;
    return s;
}

void TraceColumns(SampleSpan span, double x, std::vector<ColumnRun>& runs) {
    runs.clear();
    const int first = span.first, last = span.last;
    if (first >= last || !(x > 0)) return;
    auto column = [x](int s) { return static_cast<int>(s * x); };
    // The samples are walked column by column. A whole column holds the whole number of samples
    // below 1 / X or one more, so the end of a column is first guessed that many samples after
    // its start and then moved to the exact boundary of (int)(s x X): the grouping never depends
    // on the guess, only the work of correcting it does (and the guess is almost always right or
    // one short).
    const double perColumn = 1.0 / x;
    const int step = perColumn < 1             ? 1
                     : perColumn < kMaxSamples ? static_cast<int>(perColumn)
                                               : kMaxSamples;
    int s = first;
    int col = column(s);
    while (s < last) {
        int e = last - s > step ? s + step : last;
        if (column(e - 1) != col) {
            // Past the end (a first column entered part way): the first sample of the next
            // column lies in (s, e - 1].
            int lo = s + 1, hi = e - 1;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (column(mid) != col)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            e = lo;
        }
        // Most columns end at the guess or one sample after it: that sample is taken without a
        // branch, and only a longer run walks on.
        e += static_cast<int>((e < last) & (column(e) == col));
        int next = column(e);
        while (e < last && next == col) next = column(++e);
        runs.push_back({col, s, e});
        s = e;
        col = next;
    }
}

namespace {

// The points and span of one column at document column col - scrollX (see BuildTrace).
struct TraceWriter {
    int centre;
    double scale;
    Pt* pt;
    ColumnSpan* sp;
    int scrollX = 0;  // what the column's document column is moved left by (SummariseRunsAvx2)
    int yOf(int v) const { return centre - static_cast<int>(v * scale); }
    void Column(int c, int count, int first, int last, int lo, int hi) {
        if (count <= 2) {
            *pt++ = {c, yOf(first)};
            if (count == 2) *pt++ = {c, yOf(last)};
            return;
        }
        const int y1 = yOf(hi), y2 = yOf(lo);
        *sp++ = {c, std::min(y1, y2), std::max(y1, y2)};
        *pt++ = {c, yOf(first)};
        *pt++ = {c, yOf(last)};
    }
};

// The runs that lie inside a channel buffer starting at bufStart, each cut to the samples it
// holds there, handed to f(col, s, e) as positions from the channel's sample 0.
template <typename F>
void ForRunsInBuffer(int bufStart, const std::vector<ColumnRun>& runs, F f) {
    const int inFirst = -bufStart, inLast = kMaxSamples - bufStart;
    auto run = std::lower_bound(runs.begin(), runs.end(), inFirst,
                                [](const ColumnRun& r, int s) { return r.end <= s; });
    for (; run != runs.end() && run->first < inLast; ++run)
        f(run->col, std::max(run->first, inFirst), std::min(run->end, inLast));
}

// The lowest and highest of b[s, e) (b = buf + bufStart, more than two samples).
inline void ColumnExtremes(const int16_t* buf, int bufStart, int s, int e,
                           const SampleEnvelope* env, int& lo, int& hi) {
    if (env != nullptr && e - s >= kEnvelopeColumn && bufStart + e <= env->Size())
        env->MinMax(buf, bufStart + s, bufStart + e, lo, hi);
    else
        MinMaxOfSamples(buf + bufStart + s, e - s, lo, hi);
}

}  // namespace

void BuildTrace(const int16_t* buf, int bufStart, const std::vector<ColumnRun>& runs, int scrollX,
                int centre, double scale, std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans,
                const SampleEnvelope* env) {
    // A column adds at most two points and one span: the outputs are sized for that and cut to
    // what was written.
    polyline.resize(2 * runs.size());
    spans.resize(runs.size());
    TraceWriter w{centre, scale, polyline.data(), spans.data()};
    const int16_t* b = buf + bufStart;
    ForRunsInBuffer(bufStart, runs, [&](int col, int s, int e) {
        int lo = 0, hi = 0;
        if (e - s > 2) ColumnExtremes(buf, bufStart, s, e, env, lo, hi);
        w.Column(col - scrollX, e - s, b[s], b[e - 1], lo, hi);
    });
    polyline.resize(static_cast<size_t>(w.pt - polyline.data()));
    spans.resize(static_cast<size_t>(w.sp - spans.data()));
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool HasAvx2() { return vectorpath::UseAvx2(); }

// The lowest and highest of the n > 2 samples v[0, n), sixteen at a time (the first and last
// sixteen read whole: values seen twice change neither), each lane folded by the smallest of its
// eight unsigned words (the samples' order kept by flipping their sign bit, and reversed by
// flipping the others).
[[gnu::target("avx2")]] inline void LowHighAvx2(const int16_t* v, int n, int& lo, int& hi) {
    if (n < 16) {
        MinMaxOfSamples(v, n, lo, hi);
        return;
    }
    __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)), h = l;
    for (int i = 16; i < n - 16; i += 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        l = _mm256_min_epi16(l, x);
        h = _mm256_max_epi16(h, x);
    }
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + n - 16));
    l = _mm256_min_epi16(l, x);
    h = _mm256_max_epi16(h, x);
    const __m128i l8 = _mm_min_epi16(_mm256_castsi256_si128(l), _mm256_extracti128_si256(l, 1));
    const __m128i h8 = _mm_max_epi16(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    const __m128i lowFirst = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i highFirst = _mm_set1_epi16(0x7FFF);
    const int lw = _mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(l8, lowFirst)));
    const int hw = _mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(h8, highFirst)));
    lo = static_cast<int16_t>((lw ^ 0x8000) & 0xFFFF);
    hi = static_cast<int16_t>((hw ^ 0x7FFF) & 0xFFFF);
}

// The columns of the runs [run, end), each cut to the samples of b[inFirst, inLast), read from
// their samples, into out; with trace, each column's points and span go to trace too (the rows
// of a column of more than two samples four at a time: the same products of doubles, truncated
// the same way); with fill, each column sets 256 of its bytes while they last. Returns the end of
// the columns written. Only for processors with AVX2.
[[gnu::target("avx2")]] ColumnSamples* SummariseRunsAvx2(const int16_t* b, const ColumnRun* run,
                                                         const ColumnRun* end, int inFirst,
                                                         int inLast, ColumnSamples* out,
                                                         TraceWriter* trace, WhiteFill* fill) {
    // The writer's state in locals: the loop's stores cannot change it.
    TraceWriter w = trace != nullptr ? *trace : TraceWriter{0, 0.0, nullptr, nullptr};
    const __m256d s = _mm256_set1_pd(w.scale);
    const __m128i mid = _mm_set1_epi32(w.centre);
    constexpr ptrdiff_t kFillStep = 256;
    uint8_t* fillAt = fill != nullptr ? fill->at : nullptr;
    const ptrdiff_t fillSteps = fill != nullptr ? (fill->end - fill->at) / kFillStep : 0;
    uint8_t* const fillEnd = fillAt + fillSteps * kFillStep;
    const __m256i white = _mm256_set1_epi32(-1);
    for (; run != end && run->first < inLast; ++run) {
        if (fillAt != fillEnd) {
            __m256i* p = reinterpret_cast<__m256i*>(fillAt);
            for (int i = 0; i < kFillStep / 32; ++i) _mm256_storeu_si256(p + i, white);
            fillAt += kFillStep;
        }
        const int first = std::max(run->first, inFirst), e = std::min(run->end, inLast);
        const int n = e - first;
        const int16_t* v = b + first;
        const int16_t v0 = v[0], vn = v[n - 1];
        int lo = 0, hi = 0;
        if (n > 2) LowHighAvx2(v, n, lo, hi);
        *out++ = {run->col, n, v0, vn, static_cast<int16_t>(lo), static_cast<int16_t>(hi)};
        if (trace == nullptr) continue;
        const int x = run->col - w.scrollX;
        if (n <= 2) {
            w.Column(x, n, v0, vn, lo, hi);
            continue;
        }
        const __m128i y =
            _mm_sub_epi32(mid, _mm256_cvttpd_epi32(_mm256_mul_pd(
                                   _mm256_cvtepi32_pd(_mm_setr_epi32(v0, vn, lo, hi)), s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w.pt),
                         _mm_unpacklo_epi32(_mm_set1_epi32(x), y));
        w.pt += 2;
        const int yLo = _mm_extract_epi32(y, 2), yHi = _mm_extract_epi32(y, 3);
        *w.sp++ = {x, std::min(yHi, yLo), std::max(yHi, yLo)};
    }
    if (trace != nullptr) *trace = w;
    if (fill != nullptr) fill->at = fillAt;
    return out;
}

[[gnu::target("avx2")]] uint8_t* FillWhiteAvx2(uint8_t* at, uint8_t* end) {
    const __m256i white = _mm256_set1_epi32(-1);
    for (; end - at >= 32; at += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), white);
    return at;
}

// SummariseRunsAvx2 over runs for a channel buffer starting at bufStart.
ColumnSamples* SummariseAvx2(const int16_t* buf, int bufStart, const std::vector<ColumnRun>& runs,
                             ColumnSamples* out, TraceWriter* trace, WhiteFill* fill) {
    const int inFirst = -bufStart, inLast = kMaxSamples - bufStart;
    const auto run = std::lower_bound(runs.begin(), runs.end(), inFirst,
                                      [](const ColumnRun& r, int s) { return r.end <= s; });
    return SummariseRunsAvx2(buf + bufStart, runs.data() + (run - runs.begin()),
                             runs.data() + runs.size(), inFirst, inLast, out, trace, fill);
}
#endif

}  // namespace

void SummariseColumns(const int16_t* buf, int bufStart, const std::vector<ColumnRun>& runs,
                      std::vector<ColumnSamples>& columns, const SampleEnvelope* env) {
    // A run gives at most one column: the output is sized for that and cut to what was written.
    columns.resize(runs.size());
    ColumnSamples* out = columns.data();
    const int16_t* b = buf + bufStart;
#if defined(__x86_64__) || defined(__i386__)
    if (env == nullptr && HasAvx2()) {
        out = SummariseAvx2(buf, bufStart, runs, out, nullptr, nullptr);
        columns.resize(static_cast<size_t>(out - columns.data()));
        return;
    }
#endif
    ForRunsInBuffer(bufStart, runs, [&](int col, int s, int e) {
        int lo = 0, hi = 0;
        if (e - s > 2) ColumnExtremes(buf, bufStart, s, e, env, lo, hi);
        *out++ = {col, e - s, b[s], b[e - 1], static_cast<int16_t>(lo), static_cast<int16_t>(hi)};
    });
    columns.resize(static_cast<size_t>(out - columns.data()));
}

void TraceFromColumns(const std::vector<ColumnSamples>& columns, int scrollX, int centre,
                      double scale, std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans) {
    polyline.resize(2 * columns.size());
    spans.resize(columns.size());
    TraceWriter w{centre, scale, polyline.data(), spans.data()};
#if defined(__SSE2__)
    if (vectorpath::UseSse2()) {
        // A column of more than two samples has its four rows (first, last, highest, lowest)
        // worked out two at a time: the same products of doubles, truncated the same way.
        static_assert(sizeof(ColumnSamples) == 16 && sizeof(Pt) == 8);
        const __m128d s = _mm_set1_pd(scale);
        const __m128i mid = _mm_set1_epi32(centre);
        for (const ColumnSamples& c : columns) {
            const int x = c.col - scrollX;
            if (c.count <= 2) {
                w.Column(x, c.count, c.first, c.last, c.lo, c.hi);
                continue;
            }
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c));
            const __m128i v =
                _mm_srai_epi32(_mm_unpackhi_epi16(in, in), 16);  // first, last, lo, hi
            const __m128i ends = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(v), s));
            const __m128i range =
                _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)), s));
            const __m128i y = _mm_sub_epi32(mid, _mm_unpacklo_epi64(ends, range));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w.pt),
                             _mm_unpacklo_epi32(_mm_set1_epi32(x), y));
            w.pt += 2;
            const int yLo = _mm_cvtsi128_si32(_mm_shuffle_epi32(y, 2));
            const int yHi = _mm_cvtsi128_si32(_mm_shuffle_epi32(y, 3));
            *w.sp++ = {x, std::min(yHi, yLo), std::max(yHi, yLo)};
        }
    } else
#endif
    {
        for (const ColumnSamples& c : columns)
            w.Column(c.col - scrollX, c.count, c.first, c.last, c.lo, c.hi);
    }
    polyline.resize(static_cast<size_t>(w.pt - polyline.data()));
    spans.resize(static_cast<size_t>(w.sp - spans.data()));
}

void FinishWhiteFill(WhiteFill& fill) {
    uint8_t* at = fill.at;
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2()) at = FillWhiteAvx2(at, fill.end);
#endif
#if defined(__SSE2__)
    const __m128i white = _mm_set1_epi32(-1);
    if (vectorpath::UseSse2())
        for (; fill.end - at >= 16; at += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), white);
#endif
    for (; at != fill.end; ++at) *at = 0xFF;
    fill.at = at;
}

void SummariseAndTrace(const int16_t* buf, int bufStart, const std::vector<ColumnRun>& runs,
                       std::vector<ColumnSamples>& columns, int scrollX, int centre, double scale,
                       std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans, WhiteFill* fill) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2()) {
        columns.resize(runs.size());
        polyline.resize(2 * runs.size());
        spans.resize(runs.size());
        TraceWriter w{centre, scale, polyline.data(), spans.data(), scrollX};
        ColumnSamples* out = SummariseAvx2(buf, bufStart, runs, columns.data(), &w, fill);
        columns.resize(static_cast<size_t>(out - columns.data()));
        polyline.resize(static_cast<size_t>(w.pt - polyline.data()));
        spans.resize(static_cast<size_t>(w.sp - spans.data()));
        return;
    }
#endif
    (void)fill;
    SummariseColumns(buf, bufStart, runs, columns);
    TraceFromColumns(columns, scrollX, centre, scale, polyline, spans);
}

const Trace& StoreTrace(int k, SampleSpan span, double x, const std::vector<ColumnRun>& runs,
                        int scrollX, int centre, double scale, WhiteFill* fill) {
    struct Kept {
        bool valid = false;
        unsigned version = 0;
        int bufStart = 0;
        SampleSpan span;
        double x = 0;
        std::vector<ColumnSamples> columns;
        // The trace of the columns at this amplitude, worked out at this scroll position and
        // centre.
        bool traced = false;
        double scale = 0;
        int scrollX = 0, centre = 0;
        Trace trace;
    };
    static Kept kept[kAnalogChannels];
    static const Trace none;
    if (k < 0 || k >= kAnalogChannels) return none;
    const RecordStore& st = Store();
    Kept& c = kept[k];
    const unsigned version = AnalogSamplesVersion(k);
    if (!c.valid || c.version != version || c.bufStart != st.StartIndex[k] ||
        c.span.first != span.first || c.span.last != span.last || c.x != x) {
        // A column holds the whole number of samples below 1 / x or one more. Columns read
        // from their samples give their trace in the same pass.
        const bool longColumns = x * (kEnvelopeColumn - 1) <= 1;
        if (longColumns) {
            SummariseColumns(st.Analog[k], st.StartIndex[k], runs, c.columns, AnalogEnvelope(k));
            c.traced = false;
        } else {
            SummariseAndTrace(st.Analog[k], st.StartIndex[k], runs, c.columns, scrollX, centre,
                              scale, c.trace.polyline, c.trace.spans, fill);
            c.traced = true;
            c.scale = scale;
            c.scrollX = scrollX;
            c.centre = centre;
        }
        c.valid = true;
        c.version = version;
        c.bufStart = st.StartIndex[k];
        c.span = span;
        c.x = x;
    }
    // The kept trace, moved by the change of the scroll position and centre, is what working it
    // out again would give while no column or row of either comes near the ends of an int.
    auto near = [](double v) { return !(std::abs(v) < (1 << 28)); };
    if (!c.traced || c.scale != scale || near(scale * 32768) || near(scrollX) || near(c.scrollX) ||
        near(centre) || near(c.centre)) {
        TraceFromColumns(c.columns, scrollX, centre, scale, c.trace.polyline, c.trace.spans);
        c.traced = true;
        c.scale = scale;
        c.scrollX = scrollX;
        c.centre = centre;
    }
    c.trace.dx = c.scrollX - scrollX;
    c.trace.dy = centre - c.centre;
    return c.trace;
}

void BuildTrace(const int16_t* buf, int bufStart, SampleSpan span, double x, int scrollX,
                int centre, double scale, std::vector<Pt>& polyline, std::vector<ColumnSpan>& spans,
                const SampleEnvelope* env) {
    // Only samples inside the buffer are read.
    std::vector<ColumnRun> runs;
    TraceColumns({std::max(span.first, -bufStart), std::min(span.last, kMaxSamples - bufStart)}, x,
                 runs);
    BuildTrace(buf, bufStart, runs, scrollX, centre, scale, polyline, spans, env);
}

std::vector<int> TimeGridSamples(int first, int last, int64_t f) {
    std::vector<int> out;
    const int64_t from = std::max(first, 1);
    if (f < 1 || from >= last) return out;
    // Sample s starts tenth k when 10 (s - 1) < k f <= 10 s, that is s = ceil(k f / 10); the
    // first tenth after sample from - 1 is (10 (from - 1)) / f + 1.
    for (int64_t k = (from - 1) * 10 / f + 1;; ++k) {
        const int64_t sm = (k * f + 9) / 10;
        if (sm >= last) break;
        if (out.empty() || out.back() != sm) out.push_back(static_cast<int>(sm));
    }
    return out;
}

double AnalogScale(const OscChannelRecord& rec, double y, int ondraAdjust) {
    if (ondraAdjust != 1) return y / 256.0;
    const double conv = rec.Conv;
    if (!(conv > 0) || !std::isfinite(conv)) return 0.0;
    int m = static_cast<int8_t>(rec.Dummy[0]);
    if (m < 1) m = 1;
    double f = m * y * 1024;
    if ((rec.type & 0xFF) == 0x11) f *= 2 * 1.41421356237;
    double scale = f / conv / 149 * 1.25;
    return std::isfinite(scale) ? scale : 0.0;
}

double GridHalfHeight(const OscChannelRecord& rec, double y, double gridPosition, int ondraAdjust) {
    double g = std::min(gridPosition, 32.0);
    double h = ondraAdjust == 1 ? g * y * 1024 / 149 * 1.25 : rec.Conv * y * g / 256;
    if (!std::isfinite(h)) return 0.0;
    return std::clamp(h, -1e6, 1e6);
}

int PickCursor(int pressX, int scrollX, double x, const int32_t (&cursors)[kCursors]) {
    const double docX = static_cast<double>(pressX) + scrollX;
    const double loX = pressX < 6 ? scrollX : docX - 5;
    const double hiX = docX + 5;
    const int lo = SampleAtPixel(loX, x), hi = SampleAtPixel(hiX, x);
    int best = -1;
    long bestDist = 0;
    for (int i = 0; i < kCursors; ++i) {
        if (cursors[i] < lo || cursors[i] > hi) continue;
        long dist = std::labs(static_cast<long>(docX / x - cursors[i]));
        if (best < 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    return best;
}

int CursorAtDocX(double docX, double x, int commonLength) {
    double p = docX / x;
    if (!(p > 0)) return 0;
    int last = std::max(commonLength - 1, 0);
    if (p >= last) return last;
    return SampleAtPixel(docX, x);
}

std::string ChangeTimeLabel(int s, int secondCycle, int n, double f, int timeMode, int c0) {
    const double v = CursorTimeTenths(s, c0, timeMode, secondCycle, f, n);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%3.1f", v / 10.0);
    return buf;
}

int FirstChange(const RecordStore& st, int d) {
    const int n = std::clamp(st.CommonLength, 0, kMaxSamples);
    const int start = st.StartIndex[16 + d];
    auto bit = [&](int s) {
        int i = start + s;
        if (i < 0 || i >= kMaxSamples) return false;
        return ((st.Digital[d][i / 16] >> (15 - i % 16)) & 1) != 0;
    };
    const bool first = bit(0);
    for (int s = 1; s < n; ++s)
        if (bit(s) != first) return s;
    return -1;
}

int KeptFirstChange(int d) {
    if (d < 0 || d >= kDigitalChannels) return -1;
    struct Kept {
        bool valid = false;
        unsigned version = 0;
        int start = 0, length = 0;
        int change = -1;
    };
    static Kept kept[kDigitalChannels];
    const RecordStore& st = Store();
    Kept& k = kept[d];
    const unsigned version = DigitalSamplesVersion(d);
    if (!k.valid || k.version != version || k.start != st.StartIndex[16 + d] ||
        k.length != st.CommonLength)
        k = {true, version, st.StartIndex[16 + d], st.CommonLength, FirstChange(st, d)};
    return k.change;
}

void SelectByName(ViewerState& d, int& anchor, int docY, bool shift, double y, int dcShown) {
    auto clearAll = [&] {
        for (int& v : d.Select) v = 0;
    };
    for (int k = 0; k < kAnalogChannels; ++k) {
        if (std::abs(AnalogCentre(k, y) - docY) >= 10) continue;
        if (shift) {
            clearAll();
            if (anchor < 0 || anchor >= 16) {
                d.Select[k] = 1;
                anchor = k;
            } else {
                for (int i = std::min(anchor, k); i <= std::max(anchor, k); ++i) d.Select[i] = 1;
            }
        } else if (d.Select[k] != 1) {
            clearAll();
            d.Select[k] = 1;
            anchor = k;
        }
        return;
    }
    if (y < 0.15) return;
    const int lastDigital = 15 + (dcShown == 32 ? 32 : 30);
    for (int c = 16; c <= lastDigital; ++c) {
        int p = DigitalPairLine((c - 16) / 2, y);
        if (c % 2 == 0) p -= 12;
        if (std::abs(p - docY) >= 10) continue;
        clearAll();
        if (!shift || anchor < 16) {
            d.Select[c] = 1;
            anchor = c;
        } else {
            for (int i = std::min(anchor, c); i <= std::max(anchor, c); ++i) d.Select[i] = 1;
        }
        return;
    }
    anchor = -1;
    clearAll();
}

void SelectElementGroup(RecordStore& st, int k) {
    if (k < 0 || k >= kAnalogChannels) return;
    const OscChannelRecord& ref = st.Channels[k];
    for (int i = 0; i < kAnalogChannels; ++i)
        st.Disp.Select[i] =
            (st.Channels[i].Line == ref.Line && st.Channels[i].Unit == ref.Unit) ? 1 : 0;
}

void ToggleSelectAll(ViewerState& d, int dcShown) {
    const int n = 16 + (dcShown == 32 ? 32 : 30);
    bool all = true;
    for (int i = 0; i < n; ++i)
        if (d.Select[i] != 1) all = false;
    for (int i = 0; i < n; ++i) d.Select[i] = all ? 0 : 1;
}

ZoomResult ZoomToRect(double oldX, double oldY, int cw, int ch, int rw, int rh, int pressDocX,
                      int pressDocY) {
    ZoomResult z;
    rw = std::abs(rw);
    rh = std::abs(rh);
    z.y = rh == 0 ? kScaleLimits.maxY : std::min(oldY * ch / rh, kScaleLimits.maxY);
    z.x = rw == 0 ? kScaleLimits.maxX : std::min(oldX * cw / rw, kScaleLimits.maxX);
    z.vScroll = static_cast<int>(z.y * pressDocY / oldY);
    z.hScroll = static_cast<int>(z.x * pressDocX / oldX);
    return z;
}

}  // namespace viewer
