// Synthetic sample windows for the calculation tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace calc_test {

// One sinusoidal component: amplitude in counts, harmonic order, lag in degrees (of that
// component, behind a sine that starts at sample 0).
struct Tone {
    double amplitude;
    double order;
    double lagDeg;
};

// length samples of sum A*sin(2*pi*order*i/n - lag), rounded to counts and clamped to 16 bits.
inline std::vector<int16_t> MakeWave(int32_t n, int32_t length, std::initializer_list<Tone> tones) {
    std::vector<int16_t> wave(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        double v = 0.0;
        for (const Tone& t : tones) {
            v += t.amplitude * std::sin(2.0 * std::numbers::pi * t.order * i / n -
                                        t.lagDeg * std::numbers::pi / 180.0);
        }
        v = std::round(v);
        if (v > 32767) v = 32767;
        if (v < -32768) v = -32768;
        wave[static_cast<size_t>(i)] = static_cast<int16_t>(v);
    }
    return wave;
}

inline std::vector<int16_t> Sine(int32_t n, int32_t length, double amplitude, double lagDeg) {
    return MakeWave(n, length, {{amplitude, 1.0, lagDeg}});
}

inline const int16_t* Last(const std::vector<int16_t>& w) { return w.data() + w.size() - 1; }

// Distance of an angle from 0 modulo 360.
inline double FromZero(double deg) {
    const double r = std::fmod(std::fabs(deg), 360.0);
    return std::fmin(r, 360.0 - r);
}

}  // namespace calc_test
