// The spectrum tests' record: the three-phase sine record with a wave of known harmonics on
// channel 8 (fundamental 10000 counts, 3rd harmonic 30 %, 5th harmonic 10 %) and a pure sine of
// the power frequency on channel 9.
#pragma once

#include <cmath>

#include "tests/plugin/SineRecord.h"

namespace testrec {

inline void AddHarmonicWaves(RecordStore& st) {
    const double w = 2.0 * 3.14159265358979 / kN;
    for (int n = 0; n < kLength; ++n) {
        st.Analog[8][n] = static_cast<int16_t>(std::lround(10000.0 * std::sin(w * n) +
                                                           3000.0 * std::sin(3 * w * n) +
                                                           1000.0 * std::sin(5 * w * n)));
        st.Analog[9][n] = static_cast<int16_t>(std::lround(10000.0 * std::sin(w * n + 0.3)));
    }
    SetChannel(st, 8, 0, 0.01, 1.0);
    SetChannel(st, 9, 1, 0.001, 1.0);
}

}  // namespace testrec
