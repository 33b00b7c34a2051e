#include "record/SampleEnvelope.h"

#include <algorithm>
#include <cstring>

#include "record/RecordStore.h"

#if defined(__SSE2__)
using namespace sample_lanes;
#endif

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

namespace {

using Extremes = SampleEnvelope::Extremes;

// The lowest and highest of each block of 16 samples of v[0, 16 n), into out[0, n).
void FirstLevelBlocks(const int16_t* v, size_t n, Extremes* out) {
    constexpr size_t kBlock = size_t{1} << SampleEnvelope::kBlockShift;
    size_t j = 0;
#if defined(__SSE2__)
    static_assert(sizeof(Extremes) == 2 * sizeof(int16_t));
    // Eight blocks at a time: each block's two vectors are folded into one, and the eight of them
    // are folded into one vector with a lane per block (lanes of two blocks interleaved, then of
    // four, then all eight in order), lowest and highest alike.
    auto fold = [](__m128i a, __m128i b, __m128i c, __m128i d, __m128i e, __m128i f, __m128i g,
                   __m128i h, auto op) {
        const __m128i ab = op(_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b));
        const __m128i cd = op(_mm_unpacklo_epi16(c, d), _mm_unpackhi_epi16(c, d));
        const __m128i ef = op(_mm_unpacklo_epi16(e, f), _mm_unpackhi_epi16(e, f));
        const __m128i gh = op(_mm_unpacklo_epi16(g, h), _mm_unpackhi_epi16(g, h));
        const __m128i abcd = op(_mm_unpacklo_epi32(ab, cd), _mm_unpackhi_epi32(ab, cd));
        const __m128i efgh = op(_mm_unpacklo_epi32(ef, gh), _mm_unpackhi_epi32(ef, gh));
        return op(_mm_unpacklo_epi64(abcd, efgh), _mm_unpackhi_epi64(abcd, efgh));
    };
    auto lower = [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); };
    auto upper = [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); };
    for (; j + 8 <= n; j += 8) {
        const __m128i* p = reinterpret_cast<const __m128i*>(v + j * kBlock);
        __m128i lo[8], hi[8];
        for (int k = 0; k < 8; ++k) {
            const __m128i x = _mm_loadu_si128(p + 2 * k), y = _mm_loadu_si128(p + 2 * k + 1);
            lo[k] = _mm_min_epi16(x, y);
            hi[k] = _mm_max_epi16(x, y);
        }
        const __m128i l = fold(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], lo[6], lo[7], lower);
        const __m128i h = fold(hi[0], hi[1], hi[2], hi[3], hi[4], hi[5], hi[6], hi[7], upper);
        __m128i* o = reinterpret_cast<__m128i*>(out + j);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(l, h));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(l, h));
    }
#endif
    for (; j < n; ++j) {
        int l, h;
        MinMaxOfSamples(v + j * kBlock, static_cast<int>(kBlock), l, h);
        out[j] = {static_cast<int16_t>(l), static_cast<int16_t>(h)};
    }
}

// Each block of the next level from the four of below[4 j, 4 j + 4), into out[0, n).
void NextLevelBlocks(const Extremes* below, size_t n, Extremes* out) {
    constexpr size_t kFan = size_t{1} << SampleEnvelope::kFanShift;
    static_assert(kFan == 4);
    size_t j = 0;
#if defined(__SSE2__)
    // Four blocks at a time, a vector of below's four (lowest, highest) pairs each: the pairs
    // are folded by position, lowest with lowest and highest with highest, and the lowest lanes
    // are taken from the folded minima, the highest from the maxima.
    const __m128i lowLanes = _mm_set1_epi32(0xFFFF);
    for (; j + 4 <= n; j += 4) {
        const __m128i* p = reinterpret_cast<const __m128i*>(below + j * kFan);
        const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1);
        const __m128i c = _mm_loadu_si128(p + 2), d = _mm_loadu_si128(p + 3);
        const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
        const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
        const __m128i abL = _mm_min_epi16(ab0, ab1), abH = _mm_max_epi16(ab0, ab1);
        const __m128i cdL = _mm_min_epi16(cd0, cd1), cdH = _mm_max_epi16(cd0, cd1);
        const __m128i l = _mm_min_epi16(_mm_unpacklo_epi64(abL, cdL), _mm_unpackhi_epi64(abL, cdL));
        const __m128i h = _mm_max_epi16(_mm_unpacklo_epi64(abH, cdH), _mm_unpackhi_epi64(abH, cdH));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_or_si128(_mm_and_si128(lowLanes, l), _mm_andnot_si128(lowLanes, h)));
    }
#endif
    for (; j < n; ++j) {
        Extremes e = below[j * kFan];
        for (size_t k = 1; k < kFan; ++k) {
            const Extremes& o = below[j * kFan + k];
            e.lo = std::min(e.lo, o.lo);
            e.hi = std::max(e.hi, o.hi);
        }
        out[j] = e;
    }
}

}  // namespace

void SampleEnvelope::Build(const int16_t* buf, int n) {
    n_ = std::max(n, 0);
    // Only whole blocks are kept: a run's samples outside them are read from the buffer. The
    // levels' vectors keep their room from one build to the next.
    size_t count = static_cast<size_t>(n_) >> kBlockShift;
    size_t depth = 0;
    for (size_t c = count; c > 0; c >>= kFanShift) ++depth;
    levels_.resize(depth);
    if (depth == 0) return;
    levels_[0].resize(count);
    FirstLevelBlocks(buf, count, levels_[0].data());
    for (size_t level = 1; level < depth; ++level) {
        count >>= kFanShift;
        levels_[level].resize(count);
        NextLevelBlocks(levels_[level - 1].data(), count, levels_[level].data());
    }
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

namespace {
unsigned g_digitalVersion[kDigitalChannels] = {};
}  // namespace

void NoteDigitalSamplesChanged(int d) {
    if (d >= 0 && d < kDigitalChannels) {
        ++g_digitalVersion[d];
    } else {
        for (unsigned& v : g_digitalVersion) ++v;
    }
}

unsigned DigitalSamplesVersion(int d) {
    return d >= 0 && d < kDigitalChannels ? g_digitalVersion[d] : 0;
}
