// Helpers shared by the library's own sources.
#pragma once

namespace calc_detail {

// Impedance result pair: (R, X) with `rectangular`, else magnitude (before any replacement) and
// angle in [0, 360), R being kept at least 1e-6 away from zero for the angle.
void ImpedanceOutput(double r, double x, bool rectangular, double& a, double& b);

}  // namespace calc_detail
