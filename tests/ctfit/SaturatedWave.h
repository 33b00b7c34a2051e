// Generated currents of a saturating current transformer: the offset fault current
//   i(t) = dc * e^(-t/tau) - ac * cos(omega * t + phi)
// passes the transformer while its core flux (the integral of the current, relaxing with a time
// constant of its own) stays below the saturation flux; beyond it the secondary current
// collapses to a small fraction of the primary one.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace ct_test {

struct SaturatedWave {
    int32_t frequency = 4800;  // samples per second
    double mainsHz = 60.0;
    double dc = 8000.0;            // counts
    double tau = 0.05;             // s
    double ac = 10000.0;           // counts
    double phi = 0.0;              // rad
    double saturationFlux = 30.0;  // count-seconds; 0 = the transformer never saturates
    double relax = 0.02;           // s, the flux's own decay
    double residual = 0.05;        // share of the primary current left while saturated
};

struct Samples {
    std::vector<int16_t> raw;
    std::vector<bool> saturated;
    int32_t saturatedCount = 0;
};

inline double Primary(const SaturatedWave& w, double t) {
    const double omega = 2.0 * 3.14159265358979323846 * w.mainsHz;
    return w.dc * std::exp(-t / w.tau) - w.ac * std::cos(omega * t + w.phi);
}

inline Samples MakeSaturated(const SaturatedWave& w, int32_t length) {
    Samples s;
    s.raw.resize(static_cast<size_t>(length));
    s.saturated.resize(static_cast<size_t>(length));
    double flux = 0.0;
    for (int32_t p = 0; p < length; ++p) {
        const double i = Primary(w, p / static_cast<double>(w.frequency));
        double out = i;
        const double next = flux + i / w.frequency - flux / (w.frequency * w.relax);
        if (w.saturationFlux > 0 && std::fabs(next) > w.saturationFlux) {
            out = w.residual * i;
            s.saturated[static_cast<size_t>(p)] = true;
            ++s.saturatedCount;
        } else {
            flux = next;
        }
        s.raw[static_cast<size_t>(p)] = static_cast<int16_t>(std::lround(out));
    }
    return s;
}

}  // namespace ct_test
