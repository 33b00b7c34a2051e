// The smallest and largest sample of runs of an analog buffer, kept in levels of blocks (16
// samples, then 64, 256, ... each block four of the level below), so that the extremes of a long
// run of samples cost a few reads per level instead of one read per sample.
//
// The store's analog buffers have one set of levels each, owned here: AnalogEnvelope(c) brings
// channel c's levels up to date when its samples changed since they were last built. Every writer
// of Store().Analog marks its change with NoteAnalogSamplesChanged; the store's own bookkeeping
// (ClearChannelBufferFrom, NoteChannelBufferWritten, NoteRecordLengths, the new document) does it
// for the loaders.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Smallest and largest of the n > 0 samples v[0, n) (inline, below).
void MinMaxOfSamples(const int16_t* v, int n, int& lo, int& hi);

class SampleEnvelope {
public:
    // Builds the levels over buf[0, n) (n clamped at 0).
    void Build(const int16_t* buf, int n);
    // The length the levels were built for.
    int Size() const { return n_; }
    // Smallest and largest of buf[a, b), 0 <= a < b <= Size(), buf the buffer the levels were
    // built from (its samples outside the whole blocks of the run are read, the others not).
    // Inline: a Total View calls it for every column of every channel.
    void MinMax(const int16_t* buf, int a, int b, int& lo, int& hi) const;

    static constexpr int kBlockShift = 4;  // first level: blocks of 16 samples
    static constexpr int kFanShift = 2;    // each level: blocks of 4 of the level below

    // The lowest and highest sample of one block.
    struct Extremes {
        int16_t lo, hi;
    };

private:
    // MinMax by the levels for any run (kept out of the common case's way).
    [[gnu::noinline]] void MinMaxAnyRun(const int16_t* buf, int a, int b, int& lo, int& hi) const;

    std::vector<std::vector<Extremes>> levels_;
    int n_ = 0;
};

#if defined(__SSE2__)
// Eight lanes of samples at a time, for the levels and their readers.
namespace sample_lanes {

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

// A block's lowest and highest as the two halves of one 32-bit lane.
inline int BothOf(const SampleEnvelope::Extremes& e) {
    int v;
    static_assert(sizeof v == sizeof e);
    std::memcpy(&v, &e, sizeof v);
    return v;
}

}  // namespace sample_lanes
#endif

inline void MinMaxOfSamples(const int16_t* v, int n, int& lo, int& hi) {
#if defined(__SSE2__)
    if (n >= 8) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)), h = l;
        sample_lanes::WidenLanes(v, n, l, h);
        sample_lanes::ReduceLanes(l, h, lo, hi);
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

inline void SampleEnvelope::MinMax(const int16_t* buf, int a, int b, int& lo, int& hi) const {
#if defined(__SSE2__)
    using namespace sample_lanes;
    constexpr int kBlock = 1 << kBlockShift;
    // A run of one to a few dozen whole blocks (a column of the Total View) with no branch on
    // where its ends lie: the first and the last 16 samples of the run cover its samples outside
    // the whole blocks, and the whole blocks come from the first level, eight values (four
    // blocks' lowest and highest) at a time, the last eight read again where their number is no
    // multiple of eight (fewer than four blocks: one, two or three of them repeated to four).
    // Values seen twice change neither the smallest nor the largest, and a block's highest is a
    // sample of the run as its lowest is.
    constexpr int kFewBlocks = 32;
    const int A = (a + kBlock - 1) >> kBlockShift;  // whole first-level blocks [A, B) of the run
    const int nb = (b >> kBlockShift) - A;
    if (nb >= 1 && nb <= kFewBlocks) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + a)), h = l;
        WidenLanes(buf + a + 8, 8, l, h);
        WidenLanes(buf + b - kBlock, kBlock, l, h);
        const Extremes* e = levels_[0].data() + A;
        if (nb >= 4) {
            WidenLanes(reinterpret_cast<const int16_t*>(e), 2 * nb, l, h);
        } else {
            const __m128i x = _mm_setr_epi32(BothOf(e[0]), BothOf(e[nb > 1]), BothOf(e[nb - 1]),
                                             BothOf(e[nb - 1]));
            l = _mm_min_epi16(l, x);
            h = _mm_max_epi16(h, x);
        }
        ReduceLanes(l, h, lo, hi);
        return;
    }
#endif
    MinMaxAnyRun(buf, a, b, lo, hi);
}

// The levels of the store's analog buffer c (0-15) over the whole buffer; nullptr for another c.
const SampleEnvelope* AnalogEnvelope(int c);
// Analog channel c's samples in the store changed (c outside 0-15: every channel's).
void NoteAnalogSamplesChanged(int c = -1);
// A number that changes with every NoteAnalogSamplesChanged that names channel c (0-15): what is
// worked out from the channel's samples and kept holds while it stays the same.
unsigned AnalogSamplesVersion(int c);
// The same for the store's digital channels: every writer of Store().Digital marks its change
// with NoteDigitalSamplesChanged (d outside 0-31: every channel's), as the store's own bookkeeping
// does for the loaders; DigitalSamplesVersion(d) changes with each mark that names channel d.
void NoteDigitalSamplesChanged(int d = -1);
unsigned DigitalSamplesVersion(int d);
