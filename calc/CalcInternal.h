// Helpers shared by the library's own sources.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "calc/Calc.h"

namespace calc_detail {

// f(std::integral_constant<int, i>) for i = 0 .. count - 1, written out, so that values indexed
// by i (per channel or per input) can stay in registers.
template <int count, class F>
inline void ForEachIndex(const F& f) {
    [&]<int... i>(std::integer_sequence<int, i...>) {
        (f(std::integral_constant<int, i>{}), ...);
    }(std::make_integer_sequence<int, count>{});
}

// Phase of the reference window as the phase angle takes it: the Fourier phasor's imaginary part
// kept 1e-5 away from zero, phi = atan(-re / im), plus pi for a negative imaginary part; with its
// cosine and sine, so that several inputs measured against one reference share them.
struct ReferenceFrame {
    double phi = 0.0;
    double cosPhi = 1.0;
    double sinPhi = 0.0;
};
ReferenceFrame MakeReferenceFrame(const int16_t* reference, int32_t n,
                                  double referenceCorrectionDeg);
// The same from the reference window's raw Fourier sums.
ReferenceFrame MakeReferenceFrameFromSums(double re, double im, double referenceCorrectionDeg);

// Raw Fourier sums rotated by an angle correction, as CalcDftPhasor rotates them.
void RotateSums(double re, double im, double correctionDeg, double out[2]);
// The same by a correction whose cosine and sine are already taken.
void TurnSums(double re, double im, const CalcTurn& turn, double out[2]);

// Rotates the signal phasor p by the reference phase: x = cos(phi)(-re) - sin(phi) im,
// y = cos(phi) im + sin(phi)(-re).
void RotateToReference(const ReferenceFrame& frame, const double p[2], double& x, double& y);

// CalcPhaseAngle against an already measured reference (identical results).
double PhaseAngleFrom(const ReferenceFrame& frame, const int16_t* reference, const int16_t* signal,
                      int32_t n, double signalCorrectionDeg);
// The same from the signal window's raw Fourier sums (the caller settles the same-window case).
double PhaseAngleFromSums(const ReferenceFrame& frame, double re, double im,
                          double signalCorrectionDeg);
// The lag in degrees of a signal already rotated to the reference, (x, y) with y kept away from
// zero: the angle PhaseAngleFromSums gives.
double PhaseAngleOfRotated(double x, double y);

// Impedance result pair: (R, X) with `rectangular`, else magnitude (before any replacement) and
// angle in [0, 360), R being kept at least 1e-6 away from zero for the angle.
void ImpedanceOutput(double r, double x, bool rectangular, double& a, double& b);

}  // namespace calc_detail
