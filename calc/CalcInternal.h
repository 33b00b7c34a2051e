// Helpers shared by the library's own sources.
#pragma once

#include <cstdint>

namespace calc_detail {

// Phase of the reference window as the phase angle takes it: the Fourier phasor's imaginary part
// kept 1e-5 away from zero, phi = atan(-re / im), plus pi for a negative imaginary part.
double ReferencePhase(const int16_t* reference, int32_t n, double referenceCorrectionDeg);

// Rotates the signal phasor p by the reference phase: x = cos(phi)(-re) - sin(phi) im,
// y = cos(phi) im + sin(phi)(-re).
void RotateToReference(double phi, const double p[2], double& x, double& y);

// CalcPhaseAngle with the reference phase already computed (identical results; a request that
// measures several inputs against one reference computes its phase once).
double PhaseAngleFrom(double phi, const int16_t* reference, const int16_t* signal, int32_t n,
                      double signalCorrectionDeg);

// Impedance result pair: (R, X) with `rectangular`, else magnitude (before any replacement) and
// angle in [0, 360), R being kept at least 1e-6 away from zero for the angle.
void ImpedanceOutput(double r, double x, bool rectangular, double& a, double& b);

}  // namespace calc_detail
