// Saturated current transformer: the fit of the decaying-offset model
//
//   i(t) = Idc * e^(-t/Tau) - Iac * cos(Omega * t + Phi)
//
// to the stretches of a recorded current that still behave like an offset sine wave (the fit
// sections), by the Levenberg-Marquardt method, on a worker thread.
//
// Positions p are sample numbers on the record's common time axis; x(p) is the channel's raw
// sample at buffer index startIndex + p. Physical values are raw * Calib * sqrt(2) / Conv.
//
// The parameter vector and the solver's matrices are indexed from 1 (a[1] Idc, a[2] Tau,
// a[3] Iac, a[4] Omega, a[5] Phi; a[6] and a[7] are held at 0 and do not enter the model);
// entry 0 is unused. All solver storage is fixed-size: nothing is allocated while a fit runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

inline constexpr int kFitSectionCapacity = 1000;  // values of one section
inline constexpr int kFitParameters = 7;

using FitVector = std::array<double, kFitParameters + 1>;
using FitMatrix = std::array<FitVector, kFitParameters + 1>;
using FitMask = std::array<int, kFitParameters + 1>;

// Idc, Tau, Iac, Omega and Phi are fitted; the last two are fixed.
inline constexpr FitMask kSaturationMask = {0, 1, 1, 1, 1, 1, 0, 0};

// Results of a fit (the worker's exit code).
inline constexpr int kFitConverged = 0;
inline constexpr int kFitNotConverged = 1;    // 10001 steps without meeting the stop rule
inline constexpr int kFitNoParameters = 2;    // the worker got no parameter block
inline constexpr int kFitCancelled = 3;       // the owner asked the fit to stop
inline constexpr int kFitStillRunning = 259;  // exit code of a worker that has not ended
// -1 and -2: the last step's linear solve met a singular matrix.

// One stretch of good samples handed to the fit.
struct FitSection {
    double t0 = 0;                       // time of the first value in seconds from the range start
    double dt = 0;                       // sample interval in seconds
    double y[kFitSectionCapacity] = {};  // physical values in time order
    int32_t count = 0;                   // values used in y
};

// Model value at sample j of a section (t = j * dt + t0) and its partial derivatives
// dyda[1..5] by the five fitted parameters.
void SaturationModel(const FitSection& section, const FitVector& a, double& y, FitVector& dyda,
                     int j);

// Curvature matrix (lower and upper triangle of the free parameters), gradient and chi-square of
// every point of every section, each point of weight 1.
void LevMarCoefficients(const FitSection* sections, int32_t sectionCount, const FitVector& a,
                        const FitMask& mask, FitMatrix& alpha, FitVector& beta, double& chi2);

// Gauss-Jordan elimination with full pivoting on matrix[1..n][1..n] and one right-hand side:
// the matrix becomes its inverse and rhs the solution. 0, or -1 / -2 for a singular matrix
// (-2 also when no pivot can be chosen, as with a matrix of NaN).
int GaussJordanSolve(FitMatrix& matrix, int n, FitVector& rhs);

// What one step keeps for the next: the state of one running fit.
struct LevMarState {
    int freeCount = 0;
    double previousChi2 = 0;
    FitVector trial{};
    FitVector beta{};
    FitVector step{};
    FitVector rhs{};
};

// One Levenberg-Marquardt step. lambda < 0 starts a fit (lambda := 0.001, coefficients at a)
// and then makes the step. An accepted step (lower chi-square) replaces all of a and divides
// lambda by 10; a rejected one leaves a, multiplies lambda by 10 and restores chi2. Returns 0,
// or the solve's failure code with a, alpha, lambda and chi2 unchanged.
int LevMarStep(const FitSection* sections, int32_t sectionCount, FitVector& a, const FitMask& mask,
               FitMatrix& covar, FitMatrix& alpha, double& chi2, double& lambda,
               LevMarState& state);

// The fit driver: a holds the start values on entry and the result on return. Progress climbs
// from 0 to 100 (percent) in steps of 0.01. Returns kFitConverged, kFitNotConverged, -1 / -2
// (linear solve failed) or, when cancel is set, kFitCancelled at the next step. steps receives
// the number of steps made after the initialising one.
int FitSaturationCurve(const FitSection* sections, int32_t sectionCount, FitVector& a,
                       std::atomic<double>* progress = nullptr,
                       const std::atomic<bool>* cancel = nullptr, int32_t* steps = nullptr);

// What the worker thread receives.
struct FitThreadParams {
    const FitSection* sections = nullptr;
    int32_t sectionCount = 0;
    FitVector* a = nullptr;
    std::atomic<double>* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

// The worker's body: the fit's result, or kFitNoParameters without a parameter block.
int CtFitThreadProc(const FitThreadParams* params);

// Instantaneous amplitude a(p) = sqrt(x(p)^2 + (k * (x(p+1) - x(p)))^2) with k = cyc / 2pi, for
// the positions start <= p < end. x is indexed from position `start` (x[0] = x(start)) and must
// hold end - start + 1 values. For a sine wave at the fundamental this is its peak value.
std::vector<double> AmplitudeEstimate(const double* x, int32_t start, int32_t end, int32_t cyc);

// A run of good samples: first position and count.
struct FitRun {
    int32_t first = 0;
    int32_t count = 0;
};

// The section finder over start <= p < end. x as for AmplitudeEstimate, amplitude[0] = a(start).
// Returns +-(number of runs closed by a bad sample), the sign being the polarity of the DC
// offset; runs receives those runs (a run still open at the end of the range is dropped).
int32_t FindFitSections(const double* x, const double* amplitude, int32_t start, int32_t end,
                        std::vector<FitRun>& runs);

// The sections of the runs: a run longer than kFitSectionCapacity becomes consecutive sections
// of at most that many values, so no point is lost. t0 counts from the first run's first
// position. x as for AmplitudeEstimate.
std::vector<FitSection> FillFitSections(const std::vector<FitRun>& runs, const double* x,
                                        int32_t start, double dt, double calib, double conv);

// Sample interval of the fit: 1 / (cyc * (sample / cyc)), the quotient in whole numbers; 0 when
// cyc < 1 or the quotient is 0 (no usable interval).
double FitSampleInterval(int32_t cyc, int32_t sample);

// The channel a fit reads.
struct CtChannelSamples {
    const int16_t* samples = nullptr;  // the channel's buffer
    int32_t length = 0;                // usable samples in it (the channel's Length, bounded)
    int32_t startIndex = 0;            // buffer index of position 0
    double calib = 0;
    double conv = 0;
    int32_t cyc = 0;     // the channel's samples per cycle
    int32_t sample = 0;  // the channel's sampling frequency
};

struct CtStartValues {
    double idc = 0, tau = 0, iac = 0, omega = 0, phi = 0;
};

enum class FitPrepare {
    Ready,
    ChannelUnusable,  // no usable sample interval, Conv <= 0 or Calib = 0 (or not finite)
    RangeOutside,     // start < 0, end <= start, or end (read by the amplitude estimate) beyond
                      // the channel's samples
    OutOfMemory,
};

// The start of a fit: checks the channel and the range, reads the samples, finds and builds
// the sections and sets the parameter vector (a1 = polarity * |Idc|). Nothing is read outside
// the channel's samples.
FitPrepare PrepareFit(const CtChannelSamples& channel, int32_t start, int32_t end,
                      const CtStartValues& startValues, std::vector<FitSection>& sections,
                      FitVector& a);

// One fit on its own thread. The worker owns the sections and the parameter vector while the
// fit runs; its owner polls ExitCode() and Progress() and takes the results once it has ended.
class CtFitWorker {
public:
    CtFitWorker() = default;
    ~CtFitWorker();
    CtFitWorker(const CtFitWorker&) = delete;
    CtFitWorker& operator=(const CtFitWorker&) = delete;

    // Starts a fit (a previous one is cancelled and waited for first).
    void Start(std::vector<FitSection> sections, const FitVector& startValues);
    bool Started() const { return thread_.joinable(); }
    // kFitStillRunning while the fit runs; the fit's result once it has ended; kFitNoParameters
    // when no fit was started.
    int ExitCode() const;
    // Fit progress in percent; may be read at any time.
    double Progress() const { return progress_.load(std::memory_order_relaxed); }
    // Asks the fit to stop and waits for the thread.
    void Cancel();
    // Waits for the thread to end.
    void Wait();
    // Valid once ExitCode() is no longer kFitStillRunning.
    const FitVector& Result() const { return a_; }
    std::vector<FitSection> TakeSections();

private:
    std::vector<FitSection> sections_;
    FitVector a_{};
    std::atomic<double> progress_{0.0};
    std::atomic<bool> cancel_{false};
    std::atomic<int> code_{kFitNoParameters};
    std::thread thread_;
};
