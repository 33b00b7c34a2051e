// Pieces the record generators share: the noise source, counts from model values, the feeder's
// channels of a network record and its contacts.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tools/recgen/RecorderFileBuilder.h"

namespace recgen::parts {

class XorShift {
public:
    explicit XorShift(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    int Noise(int amplitude) {
        if (amplitude <= 0) return 0;
        return static_cast<int>(Next() % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
    }

private:
    uint32_t s_;
};

inline int16_t Clamp16(long v) { return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)); }

// A model value in counts, rounded: held well beyond the i16 range first (a non-finite value
// counts as 0), so adding the noise can never overflow.
inline long Counts(double x) {
    if (!std::isfinite(x)) return 0;
    return std::lround(std::clamp(x, -1e6, 1e6));
}

// A length in samples from the model (cycles, delays): 0 when it makes no sense, at most a
// billion, so the event positions stay plain numbers.
inline uint32_t SampleCount(double x) {
    if (!(x > 0)) return 0;
    return static_cast<uint32_t>(std::lround(std::min(x, 1e9)));
}

// Sample m of channels 0-7: the three voltages and currents in counts (value x scale, rounded,
// with noise) and their residuals formed from the same integers.
void StoreFeeder(RecorderSpec& s, uint32_t m, const std::array<double, 3>& v,
                 const std::array<double, 3>& i, double vScale, double iScale, XorShift& rng,
                 int noise);

// Digital inputs 40-71 with the trip, breaker, pickup and reclose contacts, and the trigger on
// the residual current (analog channel 7) and the trip contact.
void SetUpContacts(RecorderSpec& s);

// Channels 0-3 Va, Vb, Vc, Vo (line group 1) and 4-7 Ia, Ib, Ic, Io (line group 2) in secondary
// values of the two ratios, with the second feeder's I'a, I'b, I'c, I'o (8-11, line group 3)
// when asked, and channel 12 the battery.
void NetworkLayout(RecorderSpec& s, double ptRatio, double ctRatio, bool secondFeeder);

}  // namespace recgen::parts
