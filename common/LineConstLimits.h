// The constants a line can have, per km, for the line-constant editor's checks and for the
// impedance window, which gives no distance from a record holding others (one written by another
// program).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/LineConstRecord.h"

// Constants a line can have, per km: R0 and R1 0 or more, X0 and X1 above 0, and no value (the
// mutual ones by their size) above the bound: 10 ohm per km in primary values, which is several
// times what the thinnest overhead conductor with a poor earth return has; 100 ohm per km in
// secondary values (ratio flag 1), since a CT ratio over a PT ratio can scale them up tenfold.
inline constexpr float kLineConstMaxPrimary = 10.0f;
inline constexpr float kLineConstMaxSecondary = 100.0f;
inline constexpr const char* kLineConstNames[6] = {"R0", "X0", "R1", "X1", "Rm", "Xm"};

// Why value k (0-5: R0 X0 R1 X1 Rm Xm) is one no line has, or the empty text when it is one a
// line can have.
inline std::string LineConstantProblem(int k, float v, uint16_t ratioFlag) {
    if (k < 0 || k > 5) return {};
    const std::string name = kLineConstNames[k];
    if (!std::isfinite(v)) return name + " must be a finite number.";
    const bool reactance = k == 1 || k == 3;
    const bool mutual = k >= 4;
    if (reactance && !(v > 0.0f)) return name + " must be above 0.";
    if (!reactance && !mutual && v < 0.0f) return name + " must be 0 or more.";
    const float bound = ratioFlag == 1 ? kLineConstMaxSecondary : kLineConstMaxPrimary;
    if (std::fabs(v) > bound) {
        char b[96];
        std::snprintf(b, sizeof b, "%s must be at most %g ohm per km%s.", name.c_str(),
                      static_cast<double>(bound), mutual ? " in size" : "");
        return b;
    }
    return {};
}

// The first of a record's constants that no line has, as LineConstantProblem words it, or the
// empty text.
inline std::string LineConstantProblem(const LineConstRecord& r) {
    const float v[6] = {r.r0, r.x0, r.r1, r.x1, r.rm, r.xm};
    for (int k = 0; k < 6; ++k) {
        std::string p = LineConstantProblem(k, v[k], r.ratioFlag);
        if (!p.empty()) return p;
    }
    return {};
}
