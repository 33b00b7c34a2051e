// The values of a load: 16-bit counts copied as they are, other values requantized (and
// resampled where the plan says so), and the digital channels' stored words.
#include "record/comtrade/Values.h"

#include <soxr.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "common/VectorPath.h"
#include "record/RecordStore.h"
#include "record/comtrade/CodePages.h"

namespace comtrade::mapping {
namespace {

// A channel's values resampled from rate `from` to `to`. The resampler of the last pair of rates
// is kept (per thread) and cleared for each channel: building its filter costs more than
// resampling a channel of a few thousand samples, and every channel of a record has the same pair.
std::vector<double> Resampled(const std::vector<double>& in, double from, double to, size_t outLen) {
    std::vector<double> out(outLen, 0.0);
    if (in.empty() || outLen == 0) return out;
    struct Kept {
        soxr_t s = nullptr;
        double from = 0.0, to = 0.0;
        ~Kept() {
            if (s) soxr_delete(s);
        }
    };
    thread_local Kept kept;
    // The same rates: the filter is kept, the last signal's state cleared.
    const bool reused = kept.s && kept.from == from && kept.to == to && !soxr_clear(kept.s);
    if (!reused) {
        if (kept.s) soxr_delete(kept.s);
        kept.s = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        soxr_t s = soxr_create(from, to, 1, &error, &io, &q, nullptr);
        if (error) {
            if (s) soxr_delete(s);
            return out;
        }
        kept.s = s, kept.from = from, kept.to = to;
    }
    size_t done = 0;
    // The whole signal at once, its length complemented: the input ends there, so the filter's
    // tail is flushed into the output.
    soxr_process(kept.s, in.data(), ~in.size(), nullptr, out.data(), outLen, &done);
    return out;
}

// Sixteen samples to a word, the first in the highest bit; the words of n samples are written
// whole (a last word's unused bits 0).
void PackBits(const uint8_t* bits, int32_t n, uint16_t* words) {
    for (int32_t w = 0; w * 16 < n; ++w) {
        uint16_t v = 0;
        const int32_t end = std::min(n - w * 16, 16);
        for (int32_t b = 0; b < end; ++b)
            if (bits[w * 16 + b]) v = static_cast<uint16_t>(v | (1u << (15 - b)));
        words[w] = v;
    }
}

// A 16 x 16 bit matrix transposed in place: afterwards bit 15 - r of a[15 - c] is what bit c of
// a[r] was. Sixteen rows of a file's digital word (channel c in bit c) so become each channel's
// stored word (the first row in the highest bit) in a[15 - c].
void TransposeBits16(uint16_t a[16]) {
    uint16_t m = 0x00FF;
    for (int j = 8; j != 0; j >>= 1, m = static_cast<uint16_t>(m ^ (m << j))) {
        for (int k = 0; k < 16; k = (k + j + 1) & ~j) {
            const uint16_t t = static_cast<uint16_t>((a[k] ^ (a[k + j] >> j)) & m);
            a[k] = static_cast<uint16_t>(a[k] ^ t);
            a[k + j] = static_cast<uint16_t>(a[k + j] ^ (t << j));
        }
    }
}

uint16_t U16At(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

CountCopy CountCopyOf(const Record& r, int k, const Plan& p) {
    const AnalogChannel& ch = r.cfg.analog[static_cast<size_t>(k)];
    CountCopy c;
    const double a = ch.a, b = ch.b;
    if (!std::isfinite(a) || !std::isfinite(b) || a == 0.0) return c;
    const double s = b / a;
    if (!(std::isfinite(s) && std::fabs(s) < 65536.0 &&
          std::fabs(s - std::round(s)) <= 1e-9 * std::max(1.0, std::fabs(s))))
        return c;
    c.shift = static_cast<int32_t>(std::round(s));
    c.shiftable = !p.resample;
    c.eligible = c.shiftable && r.data.Counts16();
    c.negated = a < 0.0;
    c.scale = std::fabs(a);
    return c;
}

void TakeRows(const Data& d, const Data::InPlaceRows& in, int64_t n, const std::vector<int>& analog,
              std::vector<CountCopy>& copies, const std::vector<int>& digital, RecordStore& s,
              int64_t* stamps) {
    const int analogCount = d.AnalogCount();
    // Eight channels side by side in a row are read as one 16-byte piece for eight rows and
    // turned into eight runs of eight rows; a piece starts at the first channel it is wanted for,
    // or as late as the row's counts allow.
    struct Piece {
        int first = 0;         // the file channel of lane 0
        int slot[8];           // the selected channel of each lane, or -1
        bool shifted = false;  // a lane's channel has a shift
    };
    std::vector<Piece> pieces;
    std::vector<size_t> single;  // selected channels read one count at a time
    {
        std::vector<std::pair<int, size_t>> byChannel;  // (file channel, selected channel)
        for (size_t i = 0; i < analog.size(); ++i) {
            CountCopy& c = copies[i];
            if (!c.eligible || !in.counts16 || analog[i] >= analogCount) continue;
            c.taken = true;
#if defined(__SSE2__)
            const bool lanes = vectorpath::UseSse2() && c.shift >= INT16_MIN &&
                               c.shift <= INT16_MAX && analogCount >= 8;
#else
            const bool lanes = false;
#endif
            if (lanes)
                byChannel.emplace_back(analog[i], i);
            else
                single.push_back(i);
        }
        std::sort(byChannel.begin(), byChannel.end());
        for (const auto& [k, i] : byChannel) {
            if (pieces.empty() || k >= pieces.back().first + 8) {
                Piece p;
                p.first = std::min(k, analogCount - 8);
                std::fill(std::begin(p.slot), std::end(p.slot), -1);
                pieces.push_back(p);
            }
            pieces.back().slot[k - pieces.back().first] = static_cast<int>(i);
            pieces.back().shifted = pieces.back().shifted || copies[i].shift != 0;
        }
    }
    // A count read on its own (a channel of single, or a row past the last run of eight).
    auto one = [&](size_t i, const uint8_t* row, int64_t j) {
        CountCopy& c = copies[i];
        int16_t x;
        std::memcpy(&x, row + in.countAt + 2 * static_cast<size_t>(analog[i]), 2);
        const bool gone = x == INT16_MIN;
        const int32_t y = gone ? 0 : x + c.shift;
        c.fits = c.fits && y >= INT16_MIN && y <= INT16_MAX;
        c.missing += gone;
        s.Analog[i][j] = static_cast<int16_t>(y);
    };
#if defined(__SSE2__)
    // Per selected channel (at most the store's channels): its shift in each lane, the lanes
    // where a shifted count left 16 bits, and minus the missing counts of each lane (one a
    // lane at most in eight rows: a store's length keeps within 16 bits).
    __m128i shift[kAnalogChannels], outside[kAnalogChannels], gones[kAnalogChannels];
    for (size_t i = 0; i < analog.size(); ++i) {
        shift[i] = _mm_set1_epi16(static_cast<int16_t>(copies[i].shift));
        outside[i] = gones[i] = _mm_setzero_si128();
    }
    const __m128i missing = _mm_set1_epi16(INT16_MIN);
    // The whole runs of eight rows of a piece, from row j0 on: its counts turned into eight
    // channels of eight rows, each shifted (when `shifted`; a missing count stored as 0) into
    // its channel's buffer.
    auto pieceRows = [&](const Piece& piece, int64_t j0, const uint8_t* run, int64_t whole,
                         auto shifted) {
        const uint8_t* const first = run + in.countAt + 2 * static_cast<size_t>(piece.first);
        int slot[8];
        int16_t* to[8];
        for (int l = 0; l < 8; ++l) {
            slot[l] = piece.slot[l];
            to[l] = slot[l] >= 0 ? s.Analog[slot[l]] + j0 : nullptr;
        }
        for (int64_t j = 0; j < whole; j += 8) {
            const uint8_t* const r = first + in.stride * static_cast<size_t>(j);
            auto load = [&](size_t t) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + in.stride * t));
            };
            const __m128i r0 = load(0), r1 = load(1), r2 = load(2), r3 = load(3);
            const __m128i r4 = load(4), r5 = load(5), r6 = load(6), r7 = load(7);
            const __m128i a0 = _mm_unpacklo_epi16(r0, r1), a1 = _mm_unpackhi_epi16(r0, r1);
            const __m128i a2 = _mm_unpacklo_epi16(r2, r3), a3 = _mm_unpackhi_epi16(r2, r3);
            const __m128i a4 = _mm_unpacklo_epi16(r4, r5), a5 = _mm_unpackhi_epi16(r4, r5);
            const __m128i a6 = _mm_unpacklo_epi16(r6, r7), a7 = _mm_unpackhi_epi16(r6, r7);
            const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
            const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
            const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
            const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
            auto put = [&](int l, const __m128i x) {
                if (slot[l] < 0) return;
                const int i = slot[l];
                const __m128i gone = _mm_cmpeq_epi16(x, missing);
                gones[i] = _mm_add_epi16(gones[i], gone);
                __m128i y = x;
                if constexpr (decltype(shifted)::value) {
                    y = _mm_add_epi16(x, shift[i]);
                    // A shifted count past 16 bits wraps where the saturated one stops.
                    outside[i] = _mm_or_si128(
                        outside[i],
                        _mm_andnot_si128(gone, _mm_xor_si128(y, _mm_adds_epi16(x, shift[i]))));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to[l] + j), _mm_andnot_si128(gone, y));
            };
            put(0, _mm_unpacklo_epi64(b0, b4));
            put(1, _mm_unpackhi_epi64(b0, b4));
            put(2, _mm_unpacklo_epi64(b1, b5));
            put(3, _mm_unpackhi_epi64(b1, b5));
            put(4, _mm_unpacklo_epi64(b2, b6));
            put(5, _mm_unpackhi_epi64(b2, b6));
            put(6, _mm_unpacklo_epi64(b3, b7));
            put(7, _mm_unpackhi_epi64(b3, b7));
        }
    };
#endif
    // The file words the selection takes digital channels from.
    std::vector<int> words;
    for (const int k : digital)
        if (k < d.DigitalCount() && std::find(words.begin(), words.end(), k / 16) == words.end())
            words.push_back(k / 16);
    for (size_t i = 0; i < digital.size(); ++i)
        if (digital[i] >= d.DigitalCount()) std::fill_n(s.Digital[i], (n + 15) / 16, uint16_t{0});

    constexpr int64_t kRun = 64;  // rows; a multiple of 16
    for (int64_t j0 = 0; j0 < n; j0 += kRun) {
        const int64_t len = std::min(kRun, n - j0);
        const uint8_t* const run = in.row + in.stride * static_cast<size_t>(j0);
        auto rowAt = [&](int64_t j) { return run + in.stride * static_cast<size_t>(j); };
        // The rows two runs on are asked for now, so that they are in the cache when their turn
        // comes (a hint only: an address past the data is never read).
        if (j0 + 3 * kRun <= n) {
            const uint8_t* ahead = rowAt(2 * kRun);
            for (size_t b = 0; b < in.stride * kRun; b += 64) __builtin_prefetch(ahead + b);
        }
        if (stamps) {
            int64_t* const out = stamps + j0;
            for (int64_t j = 0; j < len; ++j) {
                const uint8_t* p = rowAt(j) + in.stampAt;
                if (in.wideStamp) {
                    std::memcpy(&out[j], p, 8);
                } else {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    out[j] = v == 0xFFFFFFFFu ? kNoStamp : static_cast<int64_t>(v);
                }
            }
        }
        int64_t whole = 0;  // rows of this run read eight at a time
#if defined(__SSE2__)
        whole = len / 8 * 8;
        for (const Piece& piece : pieces) {
            if (piece.shifted)
                pieceRows(piece, j0, run, whole, std::true_type{});
            else
                pieceRows(piece, j0, run, whole, std::false_type{});
        }
        for (const Piece& piece : pieces)
            for (const int slot : piece.slot)
                for (int64_t j = whole; j < len && slot >= 0; ++j)
                    one(static_cast<size_t>(slot), rowAt(j), j0 + j);
#endif
        for (const size_t i : single)
            for (int64_t j = 0; j < len; ++j) one(i, rowAt(j), j0 + j);
        // Sixteen rows of a file word are sixteen stored words, one for each of its channels; a
        // last word's rows past the data are 0.
        for (int64_t j = 0; j < len; j += 16) {
            const int64_t rows16 = std::min<int64_t>(16, len - j);
            const int32_t word = static_cast<int32_t>((j0 + j) / 16);
            if (in.digitalBytes) {
                for (size_t i = 0; i < digital.size(); ++i) {
                    if (digital[i] >= d.DigitalCount()) continue;
                    const size_t at = in.digitalAt + static_cast<size_t>(digital[i]);
                    uint16_t v = 0;
                    for (int64_t b = 0; b < rows16; ++b)
                        if (rowAt(j + b)[at]) v = static_cast<uint16_t>(v | (0x8000u >> b));
                    s.Digital[i][word] = v;
                }
                continue;
            }
            // The words of file word g's channels, transposed sixteen rows at a time.
            auto transposed = [&](int g, size_t at) {
                uint16_t t[16] = {};
                for (int64_t b = 0; b < rows16; ++b) t[b] = U16At(rowAt(j + b) + at);
                TransposeBits16(t);
                for (size_t i = 0; i < digital.size(); ++i)
                    if (digital[i] / 16 == g && digital[i] < d.DigitalCount())
                        s.Digital[i][word] = t[15 - digital[i] % 16];
            };
            for (const int g : words) {
                const size_t at = in.digitalAt + 2 * static_cast<size_t>(g);
#if defined(__SSE2__)
                if (!vectorpath::UseSse2()) {
                    transposed(g, at);
                    continue;
                }
                // The rows last to first, split into the words' low and high bytes: a channel's
                // bit of each row, moved to the top of its byte, is its stored word in one mask
                // of the bytes' top bits.
                auto word16 = [&](int b) {
                    return b < rows16 ? static_cast<int16_t>(U16At(rowAt(j + b) + at)) : int16_t{0};
                };
                const __m128i late = _mm_set_epi16(word16(8), word16(9), word16(10), word16(11),
                                                   word16(12), word16(13), word16(14), word16(15));
                const __m128i early = _mm_set_epi16(word16(0), word16(1), word16(2), word16(3),
                                                    word16(4), word16(5), word16(6), word16(7));
                const __m128i low = _mm_set1_epi16(0xFF);
                const __m128i bytes[2] = {
                    _mm_packus_epi16(_mm_and_si128(late, low), _mm_and_si128(early, low)),
                    _mm_packus_epi16(_mm_srli_epi16(late, 8), _mm_srli_epi16(early, 8))};
                for (size_t i = 0; i < digital.size(); ++i) {
                    if (digital[i] / 16 != g || digital[i] >= d.DigitalCount()) continue;
                    const int bit = digital[i] % 16;
                    const __m128i up =
                        _mm_sll_epi16(bytes[bit / 8], _mm_cvtsi32_si128(7 - bit % 8));
                    s.Digital[i][word] = static_cast<uint16_t>(_mm_movemask_epi8(up));
                }
#else
                transposed(g, at);
#endif
            }
        }
    }
#if defined(__SSE2__)
    for (size_t i = 0; i < analog.size(); ++i) {
        if (_mm_movemask_epi8(outside[i]) != 0) copies[i].fits = false;
        int16_t lanes[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), gones[i]);
        for (const int16_t l : lanes) copies[i].missing -= l;
    }
#endif
}

void CopyCounts(const Record& r, const std::vector<int>& analog, const Plan& p,
                std::vector<CountCopy>& copies, int16_t (*buffers)[kMaxSamples]) {
    const int64_t first = p.r0 + p.w0;
    constexpr int64_t kBlock = 1024;
    int32_t x[kBlock];
    for (size_t i = 0; i < analog.size(); ++i) {
        CountCopy& c = copies[i];
        if (!c.eligible || c.taken) continue;
        for (int64_t b0 = 0; b0 < p.n; b0 += kBlock) {
            const int64_t len = std::min(kBlock, p.n - b0);
            r.data.AnalogCounts(analog[i], first + b0, len, x);
            int16_t* const dst = buffers[i] + b0;
            for (int64_t j = 0; j < len; ++j) {
                const bool gone = x[j] == kMissingCount;
                const int32_t y = gone ? 0 : x[j] + c.shift;
                c.fits = c.fits && y >= INT16_MIN && y <= INT16_MAX;
                c.missing += gone;
                dst[j] = static_cast<int16_t>(y);
            }
        }
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        CountCopy& c = copies[i];
        c.copied = c.eligible && c.fits;
        if (!c.copied || !c.negated) continue;
        // A negative multiplier: the counts negated, a count of -32768 left to the
        // requantization.
        int16_t* const dst = buffers[i];
        for (int64_t j = 0; j < p.n && c.copied; ++j) c.copied = dst[j] != INT16_MIN;
        for (int64_t j = 0; j < p.n && c.copied; ++j) dst[j] = static_cast<int16_t>(-dst[j]);
    }
}

Mapped MapAnalog(const Record& r, int k, const CountCopy& c, const Plan& p, int16_t* dst) {
    const AnalogChannel& ch = r.cfg.analog[static_cast<size_t>(k)];
    const Data& d = r.data;
    Mapped m;
    const double a = std::isfinite(ch.a) ? ch.a : 0.0;
    const double b = std::isfinite(ch.b) ? ch.b : 0.0;
    const int64_t n = p.n;
    const double shift = c.shift;
    const double sign = c.negated ? -1.0 : 1.0;
    // Whole values of a file that is not all 16-bit counts (BINARY32, FLOAT32, ASCII reals)
    // that still fit once shifted are copied as they are. (16-bit counts went through
    // CopyCounts.)
    if (!d.Counts16() && !p.resample && c.shiftable) {
        const int64_t first = p.r0 + p.w0;
        bool fits = true;
        {
            std::unique_ptr<double[]> x(new double[static_cast<size_t>(n)]);
            std::unique_ptr<uint8_t[]> gone(new uint8_t[static_cast<size_t>(n)]);
            d.Analog(k, first, n, x.get(), gone.get());
            for (int64_t i = 0; i < n && fits; ++i) {
                const double v = sign * (x[i] + shift);
                fits = gone[i] || (v == std::trunc(v) && v >= INT16_MIN && v <= INT16_MAX);
            }
            if (fits) {
                for (int64_t i = 0; i < n; ++i) {
                    if (gone[i]) ++m.missing;
                    dst[i] = gone[i] ? int16_t{0} : static_cast<int16_t>(sign * (x[i] + shift));
                }
                m.scale = c.scale;
                m.exact = true;
                return m;
            }
        }
    }
    // Requantized: the values a * x + b to 16 bits, symmetric about 0.
    std::vector<double> v;
    if (p.resample) {
        const int64_t count = p.r1 - p.r0;
        std::vector<double> x(static_cast<size_t>(count));
        std::vector<uint8_t> gone(static_cast<size_t>(count));
        d.Analog(k, p.r0, count, x.data(), gone.data());
        for (int64_t i = 0; i < count; ++i) {
            if (gone[static_cast<size_t>(i)]) ++m.missing;
            x[static_cast<size_t>(i)] =
                gone[static_cast<size_t>(i)] ? 0.0 : a * x[static_cast<size_t>(i)] + b;
        }
        std::vector<double> all = Resampled(x, p.rate, p.spc * p.lineHz,
                                            static_cast<size_t>(p.outRows));
        v.assign(all.begin() + p.w0, all.begin() + p.w0 + n);
    } else {
        v.resize(static_cast<size_t>(n));
        std::vector<uint8_t> gone(static_cast<size_t>(n));
        d.Analog(k, p.r0 + p.w0, n, v.data(), gone.data());
        for (int64_t i = 0; i < n; ++i) {
            if (gone[static_cast<size_t>(i)]) ++m.missing;
            v[static_cast<size_t>(i)] =
                gone[static_cast<size_t>(i)] ? 0.0 : a * v[static_cast<size_t>(i)] + b;
        }
    }
    double peak = 0.0;
    for (const double x : v) peak = std::max(peak, std::fabs(x));
    const double q = peak > 0.0 ? peak / 32767.0 : (a != 0.0 ? std::fabs(a) : 1.0);
    // The error claimed holds the rounding of a * x + b itself (a value's last digits, where a
    // large b leaves the wave few of them).
    double err = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const double x = v[static_cast<size_t>(i)];
        const long c = std::clamp(std::lround(x / q), -32767L, 32767L);
        dst[i] = static_cast<int16_t>(c);
        err = std::max(err, std::fabs(static_cast<double>(c) * q - x) +
                                std::fabs(x) * std::numeric_limits<double>::epsilon());
    }
    m.scale = q;
    m.maxError = err;
    return m;
}

std::string Unstorable(const Record& r, int k, double factor) {
    const AnalogChannel& ch = r.cfg.analog[static_cast<size_t>(k)];
    if (!std::isfinite(ch.a)) return "its multiplier a is no finite number";
    if (!std::isfinite(ch.b)) return "its offset b is no finite number";
    const double a = ch.a * factor, b = ch.b * factor;
    const Data& d = r.data;
    // 16-bit counts: the values' bound tells without reading them, unless it lies outside the
    // range.
    if (d.Counts16()) {
        const double bound = std::fabs(a) * 32768.0 + std::fabs(b);
        if (bound <= kLargestValue && bound >= 32767.0 * kSmallestStep) return {};
    }
    double peak = 0.0;
    const int64_t block = std::clamp<int64_t>(d.Rows(), 1, 4096);  // no larger than the record
    std::vector<double> x(static_cast<size_t>(block));
    std::vector<uint8_t> gone(static_cast<size_t>(block));
    for (int64_t at = 0; at < d.Rows(); at += block) {
        const int64_t len = std::min(block, d.Rows() - at);
        d.Analog(k, at, len, x.data(), gone.data());
        for (int64_t j = 0; j < len; ++j) {
            if (gone[static_cast<size_t>(j)]) continue;
            const double xj = x[static_cast<size_t>(j)];
            if (!std::isfinite(xj))
                return Printf("its value in data row %lld is infinite",
                              static_cast<long long>(at + j + 1));
            peak = std::max(peak, std::fabs(a * xj + b));
        }
    }
    if (!(peak <= kLargestValue))
        return Printf("its values reach %.3g, more than the store holds (%.3g)", peak,
                      kLargestValue);
    if (peak > 0.0 && peak < 32767.0 * kSmallestStep)
        return Printf(
            "its values, %.3g at most, are too small for the store (a step of %.3g a "
            "count at least)",
            peak, kSmallestStep);
    return {};
}

void StoreDigitalValues(const Record& r, const Plan& plan, const std::vector<int>& digital,
                        bool rowsTaken, RecordStore& s) {
    const int32_t n = static_cast<int32_t>(plan.n);
    if (plan.resample) {
        std::vector<uint8_t> bits(static_cast<size_t>(n));
        for (size_t i = 0; i < digital.size(); ++i) {
            const int k = digital[i];
            const double step = plan.rate / (plan.spc * plan.lineHz);
            const int64_t count = plan.r1 - plan.r0;
            for (int32_t j = 0; j < n; ++j) {
                const int64_t row = std::min<int64_t>(
                    count - 1, std::llround(static_cast<double>(plan.w0 + j) * step));
                r.data.Digital(k, plan.r0 + row, 1, &bits[static_cast<size_t>(j)]);
            }
            PackBits(bits.data(), n, s.Digital[i]);
        }
        return;
    }
    if (rowsTaken) return;
    // Rows not held in place, block by block of rows over every channel: sixteen rows of a
    // file word are sixteen stored words, one for each of the word's channels.
    constexpr int32_t kBlock = 4096;
    std::vector<int> groups;  // the file words the selection takes channels from
    for (const int k : digital)
        if (std::find(groups.begin(), groups.end(), k / 16) == groups.end())
            groups.push_back(k / 16);
    std::vector<uint16_t> rowWords(kBlock);
    for (int32_t b0 = 0; b0 < n; b0 += kBlock) {
        const int32_t len = std::min(kBlock, n - b0);
        for (const int g : groups) {
            r.data.DigitalWords(g, plan.r0 + plan.w0 + b0, len, rowWords.data());
            // A last word's rows past the data are 0.
            std::fill(rowWords.begin() + len, rowWords.begin() + (len + 15) / 16 * 16, 0);
            for (int32_t j0 = 0; j0 < len; j0 += 16) {
                uint16_t t[16];
                std::memcpy(t, rowWords.data() + j0, sizeof t);
                TransposeBits16(t);
                for (size_t i = 0; i < digital.size(); ++i)
                    if (digital[i] / 16 == g)
                        s.Digital[i][(b0 + j0) / 16] = t[15 - digital[i] % 16];
            }
        }
    }
}

}  // namespace comtrade::mapping
