// A small three-phase COMTRADE record of another recorder for the fault search's tests: 1000 Hz,
// 50 Hz, voltages VA VB VC (10000 counts, kV) and currents IA IB IC (1000 counts, A) of the
// circuits named, each sample scaled by a level the test gives for its channel and row.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "record/Comtrade.h"

namespace testrec {

struct ComtradeTexts {
    std::string cfg, dat;
};

// `rows` rows from 01/02/2024 `startTime` (hh:mm:ss.ffffff), the trigger `triggerMs` after the
// start; level(i, n) scales channel i (0-2 the voltages, 3-5 the currents) at row n.
inline ComtradeTexts ThreePhaseComtrade(int rows, int triggerMs, const std::string& vCircuit,
                                        const std::string& iCircuit,
                                        const std::function<double(int, int)>& level,
                                        const std::string& startTime = "03:04:05.000000") {
    constexpr double kTwoPi = 6.283185307179586;
    ComtradeTexts t;
    t.cfg = "Westbrook,R7,1999\n6,6A,0D\n";
    const char* names[6] = {"VA", "VB", "VC", "IA", "IB", "IC"};
    for (int i = 0; i < 6; ++i)
        t.cfg += std::to_string(i + 1) + "," + names[i] + "," + "ABC"[i % 3] + "," +
                 (i < 3 ? vCircuit + ",kV,0.001" : iCircuit + ",A,0.01") +
                 ",0,0,-32767,32767,1,1,P\n";
    // The trigger's stamp: the start moved on by triggerMs.
    const int h = std::stoi(startTime.substr(0, 2)), m = std::stoi(startTime.substr(3, 2));
    const double s = std::stod(startTime.substr(6)) + triggerMs / 1000.0;
    const int64_t us = std::llround(((h * 60 + m) * 60 + s) * 1e6);
    char trigger[32];
    std::snprintf(trigger, sizeof trigger, "%02lld:%02lld:%02lld.%06lld",
                  static_cast<long long>(us / 3600000000LL % 24),
                  static_cast<long long>(us / 60000000LL % 60),
                  static_cast<long long>(us / 1000000LL % 60),
                  static_cast<long long>(us % 1000000LL));
    t.cfg += "50\n1\n1000," + std::to_string(rows) + "\n01/02/2024," + startTime +
             "\n01/02/2024," + trigger + "\nASCII\n1\n";
    for (int n = 0; n < rows; ++n) {
        t.dat += std::to_string(n + 1) + "," + std::to_string(n * 1000);
        for (int i = 0; i < 6; ++i) {
            const double amplitude = (i < 3 ? 10000 : 1000) * level(i, n);
            t.dat += "," + std::to_string(std::lround(
                               amplitude * std::sin(kTwoPi * 50 * n / 1000.0 - (i % 3) * kTwoPi / 3)));
        }
        t.dat += "\n";
    }
    return t;
}

// The texts read as the viewer reads a record's files; false with the reader's message.
inline bool ParseComtrade(const ComtradeTexts& t, comtrade::Record& r, std::string& error) {
    std::vector<std::string> notes;
    r.cfgBytes = t.cfg;
    return comtrade::ParseConfig(reinterpret_cast<const uint8_t*>(t.cfg.data()), t.cfg.size(),
                                 r.cfg, error, notes) &&
           comtrade::ParseData(r.cfg, reinterpret_cast<const uint8_t*>(t.dat.data()),
                               t.dat.size(), r.data, error, notes);
}

}  // namespace testrec
