#include "record/SampleEnvelope.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "record/RecordStore.h"

#if defined(__SSE2__)
namespace {

// The smallest of the eight lanes of l and the largest of those of h.
inline void ReduceLanes(__m128i l, __m128i h, int& lo, int& hi) {
    l = _mm_min_epi16(l, _mm_shuffle_epi32(l, 0x4E));
    h = _mm_max_epi16(h, _mm_shuffle_epi32(h, 0x4E));
    l = _mm_min_epi16(l, _mm_shuffle_epi32(l, 0xB1));
    h = _mm_max_epi16(h, _mm_shuffle_epi32(h, 0xB1));
    l = _mm_min_epi16(l, _mm_shufflelo_epi16(l, 0xB1));
    h = _mm_max_epi16(h, _mm_shufflelo_epi16(h, 0xB1));
    lo = static_cast<int16_t>(_mm_cvtsi128_si32(l));
    hi = static_cast<int16_t>(_mm_cvtsi128_si32(h));
}

// Widens the lanes l and h by the n >= 8 values v[0, n), eight at a time; the last eight are read
// again where n is no multiple of eight (the smallest and largest do not change by seeing a value
// twice).
inline void WidenLanes(const int16_t* v, int n, __m128i& l, __m128i& h) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        l = _mm_min_epi16(l, x);
        h = _mm_max_epi16(h, x);
    }
    if (i < n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + n - 8));
        l = _mm_min_epi16(l, x);
        h = _mm_max_epi16(h, x);
    }
}

// Widens the lanes l and h by those of the eight values at v (all inside their buffer) whose
// positions p satisfy from <= p < to; the others are replaced by fill, a value of the run, so
// they change nothing.
inline void WidenLanesPart(const int16_t* v, int from, int to, __m128i fill, __m128i& l,
                           __m128i& h) {
    const __m128i p = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i keep =
        _mm_andnot_si128(_mm_cmplt_epi16(p, _mm_set1_epi16(static_cast<int16_t>(from))),
                         _mm_cmplt_epi16(p, _mm_set1_epi16(static_cast<int16_t>(to))));
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    x = _mm_xor_si128(fill, _mm_and_si128(_mm_xor_si128(x, fill), keep));
    l = _mm_min_epi16(l, x);
    h = _mm_max_epi16(h, x);
}

}  // namespace
#endif

void MinMaxOfSamples(const int16_t* v, int n, int& lo, int& hi) {
#if defined(__SSE2__)
    if (n >= 8) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), h = l;
        WidenLanes(v, n, l, h);
        ReduceLanes(l, h, lo, hi);
        return;
    }
#endif
    int16_t l = v[0], h = v[0];
    for (int i = 1; i < n; ++i) {
        l = v[i] < l ? v[i] : l;
        h = v[i] > h ? v[i] : h;
    }
    lo = l;
    hi = h;
}

namespace {

// Widens [lo, hi] by the samples buf[a, b).
void ScanSamples(const int16_t* buf, int a, int b, int& lo, int& hi) {
    if (a >= b) return;
    int l, h;
    MinMaxOfSamples(buf + a, b - a, l, h);
    lo = std::min(lo, l);
    hi = std::max(hi, h);
}

}  // namespace

void SampleEnvelope::Build(const int16_t* buf, int n) {
    n_ = std::max(n, 0);
    levels_.clear();
    // Only whole blocks are kept: a run's samples outside them are read from the buffer.
    size_t count = static_cast<size_t>(n_) >> kBlockShift;
    if (count == 0) return;
    std::vector<Extremes> first(count);
    for (size_t j = 0; j < count; ++j) {
        int l, h;
        MinMaxOfSamples(buf + (j << kBlockShift), 1 << kBlockShift, l, h);
        first[j] = {static_cast<int16_t>(l), static_cast<int16_t>(h)};
    }
    levels_.push_back(std::move(first));
    constexpr size_t kFan = size_t{1} << kFanShift;
    while ((count = levels_.back().size() >> kFanShift) > 0) {
        const std::vector<Extremes>& below = levels_.back();
        std::vector<Extremes> next(count);
        for (size_t j = 0; j < count; ++j) {
            Extremes e = below[j * kFan];
            for (size_t k = 1; k < kFan; ++k) {
                const Extremes& o = below[j * kFan + k];
                e.lo = std::min(e.lo, o.lo);
                e.hi = std::max(e.hi, o.hi);
            }
            next[j] = e;
        }
        levels_.push_back(std::move(next));
    }
}

void SampleEnvelope::MinMax(const int16_t* buf, int a, int b, int& lo, int& hi) const {
#if defined(__SSE2__)
    constexpr int kBlock = 1 << kBlockShift;
    constexpr int kInBlock = kBlock - 1;
    // Whole first-level blocks [A, B) of the run.
    const int A = (a + kInBlock) >> kBlockShift;
    const int B = b >> kBlockShift;
    const int blocks = levels_.empty() ? 0 : static_cast<int>(levels_[0].size());
    // A run of a few whole blocks (a column of the Total View) away from the end of the levels,
    // without a branch that depends on where the run lies: the blocks at its two ends are read
    // whole, the samples outside the run masked off (a run starting on a block takes all of
    // that block, one ending on a block nothing of the block after it), and the whole blocks
    // come from the first level, eight values (four blocks' lowest and highest) at a time: the
    // smallest of them all is the lowest sample, the largest the highest.
    constexpr int kFewBlocks = 32;
    static_assert(sizeof(Extremes) == 2 * sizeof(int16_t));
    if (A < B && B - A <= kFewBlocks && B + 4 <= blocks) {
        const __m128i fill = _mm_set1_epi16(buf[a]);
        __m128i l = fill, h = fill;
        const int16_t* left = buf + (a & ~kInBlock);
        WidenLanesPart(left, a & kInBlock, kBlock, fill, l, h);
        WidenLanesPart(left + 8, (a & kInBlock) - 8, kBlock, fill, l, h);
        const int16_t* right = buf + (B << kBlockShift);
        WidenLanesPart(right, 0, b & kInBlock, fill, l, h);
        WidenLanesPart(right + 8, 0, (b & kInBlock) - 8, fill, l, h);
        const int16_t* whole = reinterpret_cast<const int16_t*>(levels_[0].data() + A);
        const int n = 2 * (B - A);
        int i = 0;
        for (; i + 8 < n; i += 8) WidenLanesPart(whole + i, 0, 8, fill, l, h);
        WidenLanesPart(whole + i, 0, n - i, fill, l, h);
        ReduceLanes(l, h, lo, hi);
        return;
    }
#endif
    MinMaxAnyRun(buf, a, b, lo, hi);
}

void SampleEnvelope::MinMaxAnyRun(const int16_t* buf, int a, int b, int& lo, int& hi) const {
    constexpr int kBlock = 1 << kBlockShift;
    // Whole first-level blocks [A, B) of the run; the samples outside them are read.
    int A = (a + kBlock - 1) >> kBlockShift;
    int B = b >> kBlockShift;
    lo = buf[a];
    hi = buf[a];
    if (A >= B || levels_.empty()) {
        ScanSamples(buf, a, b, lo, hi);
        return;
    }
    ScanSamples(buf, a, A << kBlockShift, lo, hi);
    ScanSamples(buf, B << kBlockShift, b, lo, hi);
    auto take = [&lo, &hi](const Extremes& e) {
        lo = e.lo < lo ? e.lo : lo;
        hi = e.hi > hi ? e.hi : hi;
    };
    constexpr int kFanMask = (1 << kFanShift) - 1;
    // Upwards through the levels: the blocks at either end that do not fill a block of the next
    // level are taken here, the rest is that level's business.
    for (size_t level = 0; A < B && level < levels_.size(); ++level) {
        const std::vector<Extremes>& l = levels_[level];
        if (level + 1 == levels_.size()) {
            for (int j = A; j < B; ++j) take(l[j]);
            break;
        }
        while (A < B && (A & kFanMask) != 0) take(l[A++]);
        while (A < B && (B & kFanMask) != 0) take(l[--B]);
        A >>= kFanShift;
        B >>= kFanShift;
    }
}

namespace {

struct StoreEnvelopes {
    SampleEnvelope levels[kAnalogChannels];
    bool stale[kAnalogChannels];
    unsigned version[kAnalogChannels] = {};
    StoreEnvelopes() { std::fill(std::begin(stale), std::end(stale), true); }
};

StoreEnvelopes& Envelopes() {
    static StoreEnvelopes e;
    return e;
}

}  // namespace

const SampleEnvelope* AnalogEnvelope(int c) {
    if (c < 0 || c >= kAnalogChannels) return nullptr;
    StoreEnvelopes& e = Envelopes();
    if (e.stale[c]) {
        e.levels[c].Build(Store().Analog[c], kMaxSamples);
        e.stale[c] = false;
    }
    return &e.levels[c];
}

void NoteAnalogSamplesChanged(int c) {
    StoreEnvelopes& e = Envelopes();
    if (c >= 0 && c < kAnalogChannels) {
        e.stale[c] = true;
        ++e.version[c];
    } else {
        std::fill(std::begin(e.stale), std::end(e.stale), true);
        for (unsigned& v : e.version) ++v;
    }
}

unsigned AnalogSamplesVersion(int c) {
    return c >= 0 && c < kAnalogChannels ? Envelopes().version[c] : 0;
}
