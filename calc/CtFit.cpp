/*
 * Prepares and runs a Levenberg-Marquardt fit of a decaying offset plus a cosine to the stretches
 * of one channel's samples that still look like an offset sine wave. PrepareFit checks the channel
 * and range and copies the samples; AmplitudeEstimate gives an instantaneous amplitude;
 * FindFitSections keeps the samples whose amplitude stays between a falling upper and a rising
 * lower envelope; FillFitSections scales them into fixed-size sections. FitSaturationCurve then
 * repeats LevMarStep, which builds sums with LevMarCoefficients, solves with GaussJordanSolve and
 * carries its state between calls in LevMarState. CtFitWorker runs the fit on a thread, sharing
 * progress, cancel and exit code through atomics.
 */
#include "calc/CtFit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "calc/Calc.h"

namespace {

// Used as 2 pi in kc = cyc / 2 pi, which turns a per-sample difference into a per-radian slope.
constexpr double kTwoPiFit = 6.28318530717958;  // the amplitude estimate's 2 pi
// The loop breaks once k exceeds this, so a fit makes 10001 counted steps before giving up.
constexpr int kMaxSteps = 10000;
// Stop rule: an accepted step lowering chi-square by less than this per data point.
constexpr double kStopPerPoint = 1e-6;

// Rows and columns of the free parameters back into the full 7 x 7 order, fixed ones zero.
void ExpandCovariance(FitMatrix& m, const FitMask& mask, int freeCount) {
    // Rows and columns past the free count are zeroed first, so the fixed parameters end with zero
    // variance.
    for (int i = freeCount + 1; i <= kFitParameters; ++i)
        for (int j = 1; j <= i; ++j) m[i][j] = m[j][i] = 0.0;
    int k = freeCount;
    // Walks from the last parameter down, moving compact index k to full index j. With
    // kSaturationMask (parameters 1..5 free) every swap is with itself.
    for (int j = kFitParameters; j >= 1; --j) {
        if (!mask[j]) continue;
        for (int i = 1; i <= kFitParameters; ++i) std::swap(m[i][k], m[i][j]);
        for (int i = 1; i <= kFitParameters; ++i) std::swap(m[k][i], m[j][i]);
        --k;
    }
}

}  // namespace

void SaturationModel(const FitSection& section, const FitVector& a, double& y, FitVector& dyda,
                     int j) {
    // t counts from the first run's start, so sections of one fit share a time axis.
    const double t = j * section.dt + section.t0;
    const double decay = std::exp(-t / a[2]);
    const double u = a[4] * t + a[5];
    const double c = std::cos(u);
    const double s = std::sin(u);
    y = a[1] * decay - a[3] * c;
    dyda[1] = decay;
    // d/dTau of e^(-t/Tau) is t e^(-t/Tau) / Tau^2.
    dyda[2] = a[1] * t * decay / (a[2] * a[2]);
    dyda[3] = -c;
    // d/dOmega of -Iac cos(Omega t + Phi) is Iac t sin(Omega t + Phi); dyda[5] is the same without
    // t.
    dyda[4] = a[3] * t * s;
    dyda[5] = a[3] * s;
}

void LevMarCoefficients(const FitSection* sections, int32_t sectionCount, const FitVector& a,
                        const FitMask& mask, FitMatrix& alpha, FitVector& beta, double& chi2) {
    int freeCount = 0;
    for (int l = 1; l <= kFitParameters; ++l)
        if (mask[l]) ++freeCount;
    // Only the lower triangle is cleared and summed; the upper one is mirrored at the end.
    for (int j = 1; j <= freeCount; ++j) {
        for (int k = 1; k <= j; ++k) alpha[j][k] = 0.0;
        beta[j] = 0.0;
    }
    chi2 = 0.0;
    FitVector dyda{};
    for (int32_t s = 0; s < sectionCount; ++s) {
        const FitSection& sec = sections[s];
        // A count outside 0..capacity is clamped, so y is never read past its end.
        const int32_t count = std::clamp<int32_t>(sec.count, 0, kFitSectionCapacity);
        for (int32_t i = 0; i < count; ++i) {
            double ymod = 0.0;
            SaturationModel(sec, a, ymod, dyda, i);
            const double dy = sec.y[i] - ymod;
            // jj and kk are compact indices over the free parameters only, so alpha and beta are
            // mfit-sized.
            int jj = 0;
            for (int l = 1; l <= kFitParameters; ++l) {
                if (!mask[l]) continue;
                const double wt = dyda[l];
                ++jj;
                int kk = 0;
                for (int m = 1; m <= l; ++m)
                    if (mask[m]) alpha[jj][++kk] += wt * dyda[m];
                beta[jj] += dy * wt;
            }
            chi2 += dy * dy;
        }
    }
    // Mirror the lower triangle so the solver sees a full symmetric matrix.
    for (int j = 2; j <= freeCount; ++j)
        for (int k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
}

int GaussJordanSolve(FitMatrix& m, int n, FitVector& rhs) {
    // Clamped so the 1-based loops stay inside the fixed arrays.
    n = std::clamp(n, 0, kFitParameters);
    std::array<int, kFitParameters + 1> indxc{}, indxr{}, ipiv{};
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        int irow = 0, icol = 0;
        for (int j = 1; j <= n; ++j) {
            if (ipiv[j] == 1) continue;
            for (int k = 1; k <= n; ++k) {
                if (ipiv[k] == 0) {
                    // ">=" lets a zero entry become the pivot. A NaN compares false, so an all-NaN
                    // matrix leaves irow at 0.
                    if (std::fabs(m[j][k]) >= big) {
                        big = std::fabs(m[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    // A column already pivoted twice means the matrix is singular.
                    return -1;
                }
            }
        }
        // Every candidate was NaN: there is no pivot to take.
        if (irow == 0 || icol == 0) return -2;
        ++ipiv[icol];
        // Moves the pivot onto the diagonal; the matching column swap is undone at the end from
        // indxr and indxc.
        if (irow != icol) {
            for (int l = 1; l <= n; ++l) std::swap(m[irow][l], m[icol][l]);
            std::swap(rhs[irow], rhs[icol]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (m[icol][icol] == 0.0) return -2;
        const double pivinv = 1.0 / m[icol][icol];
        // Setting the pivot to 1 before scaling is what builds the inverse in place of the matrix.
        m[icol][icol] = 1.0;
        for (int l = 1; l <= n; ++l) m[icol][l] *= pivinv;
        rhs[icol] *= pivinv;
        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol) continue;
            const double dum = m[ll][icol];
            m[ll][icol] = 0.0;
            for (int l = 1; l <= n; ++l) m[ll][l] -= m[icol][l] * dum;
            rhs[ll] -= rhs[icol] * dum;
        }
    }
    // Column swaps are undone in reverse order of the pivots to restore the inverse's column
    // order.
    for (int l = n; l >= 1; --l) {
        if (indxr[l] == indxc[l]) continue;
        for (int k = 1; k <= n; ++k) std::swap(m[k][indxr[l]], m[k][indxc[l]]);
    }
    return 0;
}

int LevMarStep(const FitSection* sections, int32_t sectionCount, FitVector& a, const FitMask& mask,
               FitMatrix& covar, FitMatrix& alpha, double& chi2, double& lambda, LevMarState& st) {
    // A negative lambda starts a fit: count the free parameters and take the coefficients at the
    // start values.
    if (lambda < 0.0) {
        st.freeCount = 0;
        for (int l = 1; l <= kFitParameters; ++l)
            if (mask[l]) ++st.freeCount;
        lambda = 0.001;
        LevMarCoefficients(sections, sectionCount, a, mask, alpha, st.beta, chi2);
        st.previousChi2 = chi2;
        st.trial = a;
    }
    const int mfit = st.freeCount;
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= mfit; ++k) covar[j][k] = alpha[j][k];
        // The Marquardt damping: a large lambda shrinks the step toward scaled gradient descent.
        covar[j][j] = alpha[j][j] * (1.0 + lambda);
        st.rhs[j] = st.beta[j];
    }
    const int solved = GaussJordanSolve(covar, mfit, st.rhs);
    // On failure a, alpha, lambda and chi2 are untouched, though covar and st.rhs are overwritten.
    if (solved != 0) return solved;
    for (int j = 1; j <= mfit; ++j) st.step[j] = st.rhs[j];
    // Lambda 0 asks only for the covariance: both matrices are expanded to the full 7 x 7 order
    // and a stays as it is.
    if (lambda == 0.0) {
        ExpandCovariance(covar, mask, mfit);
        ExpandCovariance(alpha, mask, mfit);
        return 0;
    }
    int j = 0;
    for (int l = 1; l <= kFitParameters; ++l)
        if (mask[l]) st.trial[l] = a[l] + st.step[++j];
    // covar and st.step serve as scratch for the trial alpha and beta; the step is already in
    // st.trial.
    LevMarCoefficients(sections, sectionCount, st.trial, mask, covar, st.step, chi2);
    // Accepted: the trial's coefficients become the current ones, and lambda shrinks tenfold.
    if (chi2 < st.previousChi2) {
        lambda *= 0.1;
        st.previousChi2 = chi2;
        for (int r = 1; r <= mfit; ++r) {
            for (int k = 1; k <= mfit; ++k) alpha[r][k] = covar[r][k];
            st.beta[r] = st.step[r];
        }
        a = st.trial;
    } else {
        lambda *= 10.0;
        // Rejected: chi2 is put back so the caller sees the value of the kept parameters.
        chi2 = st.previousChi2;
    }
    return 0;
}

int FitSaturationCurve(const FitSection* sections, int32_t sectionCount, FitVector& a,
                       std::atomic<double>* progress, const std::atomic<bool>* cancel,
                       int32_t* steps) {
    int32_t stepsLocal = 0;
    // The count is kept locally when the caller does not ask for it.
    if (steps == nullptr) steps = &stepsLocal;
    *steps = 0;
    if (progress) progress->store(0.0, std::memory_order_relaxed);
    if (sections == nullptr) sectionCount = 0;
    // Total points after clamping each count, the divisor of the per-point stop rule.
    double points = 0.0;
    for (int32_t s = 0; s < sectionCount; ++s)
        points += std::clamp<int32_t>(sections[s].count, 0, kFitSectionCapacity);

    FitMatrix covar{}, alpha{};
    LevMarState state;
    double chi2 = 0.0;
    double lambda = -1.0;
    // The initialising call also makes a first step. It is not counted in steps, and its return
    // value is not checked.
    LevMarStep(sections, sectionCount, a, kSaturationMask, covar, alpha, chi2, lambda, state);
    int r = 0;
    for (int k = 0;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return kFitCancelled;
        const double prev = chi2;
        r = LevMarStep(sections, sectionCount, a, kSaturationMask, covar, alpha, chi2, lambda,
                       state);
        ++*steps;
        // Only a successful, accepted step with a small gain ends the fit. A rejected step
        // restores chi2, so prev > chi2 fails.
        if (r == 0 && prev > chi2 && (prev - chi2) / points < kStopPerPoint) return kFitConverged;
        ++k;
        if (k > kMaxSteps) break;
        // For example, k = 2500 stores 25 percent.
        if (progress) progress->store(k * 100.0 / kMaxSteps, std::memory_order_relaxed);
    }
    // After the limit, the last step's solve failure wins over kFitNotConverged.
    return r != 0 ? r : kFitNotConverged;
}

int CtFitThreadProc(const FitThreadParams* p) {
    if (p == nullptr || p->a == nullptr) return kFitNoParameters;
    return FitSaturationCurve(p->sections, p->sectionCount, *p->a, p->progress, p->cancel);
}

std::vector<double> AmplitudeEstimate(const double* x, int32_t start, int32_t end, int32_t cyc) {
    std::vector<double> out;
    if (end <= start) return out;
    const double kc = cyc / kTwoPiFit;
    out.resize(static_cast<size_t>(end - start));
    for (int32_t i = 0; i < end - start; ++i) {
        // For x = A sin(2 pi p / cyc) the scaled difference is about A cos(...), so the root is
        // about A. This reads x[i + 1], hence end - start + 1 values.
        const double d = kc * (x[i + 1] - x[i]);
        out[static_cast<size_t>(i)] = std::sqrt(x[i] * x[i] + d * d);
    }
    return out;
}

namespace {

// Corner of a piecewise-linear envelope: the sample position, the value there and the per-sample
// slope toward the next corner.
struct EnvelopeNode {
    int32_t position = 0;
    double value = 0;
    double slope = 0;
};

double SlopeBetween(const EnvelopeNode& a, const EnvelopeNode& b) {
    // Two nodes at one position give slope 0 rather than a division by zero.
    if (b.position == a.position) return 0.0;
    return (b.value - a.value) / (b.position - a.position);
}

}  // namespace

int32_t FindFitSections(const double* x, const double* amplitude, int32_t start, int32_t end,
                        std::vector<FitRun>& runs) {
    runs.clear();
    // At least two positions are needed for the neighbour differences below.
    if (end - start < 2) return 0;
    auto X = [&](int32_t p) { return x[p - start]; };

    // Extremes among the turning points.
    double positive = 0.0, negative = 0.0;
    for (int32_t p = start + 1; p < end; ++p) {
        // A product at or above 1e-14 means the slope keeps its sign, so p is no turning point.
        if ((X(p + 1) - X(p)) * (X(p) - X(p - 1)) >= 1e-14) continue;
        const double v = X(p);
        if (v > 0 && v > positive) positive = v;
        if (v < 0 && v < negative) negative = v;
    }
    // Polarity of the larger extreme: positive 5 and negative -2 give 3 >= 0, so sign 1.
    const int32_t sign = positive + negative >= 0 ? 1 : -1;

    // Peaks and valleys of sign * x.
    std::vector<int32_t> peaks, valleys;
    for (int32_t p = start; p <= end - 2; ++p) {
        const double y = sign * X(p);
        // At start left is 0, so start always counts as a peak (y >= 0) or a valley (y <= 0).
        const double left = p == start ? 0.0 : y - sign * X(p - 1);
        const double right = sign * X(p + 1) - y;
        if (right * left > 0) continue;
        if (left >= 0 && y >= 0) peaks.push_back(p);
        if (left <= 0 && y <= 0) valleys.push_back(p);
    }
    const int32_t np = static_cast<int32_t>(peaks.size());
    const int32_t nv = static_cast<int32_t>(valleys.size());
    if (np < 1 || nv < 1) return 0;

    // Valley level.
    double mean = 0.0;
    for (int32_t v : valleys) mean += std::fabs(X(v));
    mean /= nv;
    double vl = std::fabs(X(valleys[nv - 1]));
    // The valley level is the latest valley deeper than half the mean valley, else the last valley
    // itself.
    for (int32_t k = nv - 1; k >= 1; --k) {
        if (std::fabs(X(valleys[k])) > 0.5 * mean) {
            vl = std::fabs(X(valleys[k]));
            break;
        }
    }

    // Upper envelope: never rises with time.
    std::vector<EnvelopeNode> upper(static_cast<size_t>(np) + 1);
    upper[np] = {peaks[np - 1], std::fabs(X(peaks[np - 1])), 0.0};
    if (upper[np].value < vl) upper[np].value = 1.02 * vl;
    // Built back to front so each node can be compared with its successor.
    for (int32_t j = np - 1; j >= 1; --j) {
        EnvelopeNode& n = upper[j];
        n.position = peaks[j - 1];
        n.value = std::fabs(X(n.position));
        if (n.value < vl) n.value = 1.02 * vl;
        n.slope = SlopeBetween(n, upper[j + 1]);
        // A rising segment is flattened to the next node's value, keeping the upper envelope
        // non-increasing.
        if (n.slope > 0) {
            n.slope = 0;
            n.value = upper[j + 1].value;
        }
    }
    upper[0].position = start;
    upper[0].slope = upper[1].slope;
    // Extended back to start along the first segment's slope, going up toward earlier samples.
    upper[0].value = upper[1].value + std::fabs(upper[1].slope) * (upper[1].position - start);

    // Lower envelope: never falls with time.
    std::vector<EnvelopeNode> lower(static_cast<size_t>(nv) + 1);
    lower[nv] = {valleys[nv - 1], std::fabs(X(valleys[nv - 1])), 0.0};
    // A last valley more than 5 percent off the valley level is replaced by 0.97 of it.
    if (std::fabs(lower[nv].value - vl) > 0.05 * vl) lower[nv].value = 0.97 * vl;
    for (int32_t j = nv - 1; j >= 1; --j) {
        EnvelopeNode& n = lower[j];
        n.position = valleys[j - 1];
        n.value = 0.99 * std::fabs(X(n.position));
        if (n.value > lower[j + 1].value) n.value = lower[j + 1].value;
        n.slope = SlopeBetween(n, lower[j + 1]);
        // A falling segment is flattened to keep the lower envelope non-decreasing.
        if (n.slope < 0) {
            n.slope = 0;
            n.value = lower[j + 1].value;
        }
    }
    lower[0].position = start;
    lower[0].slope = lower[1].slope;
    lower[0].value = lower[1].value - lower[1].slope * (lower[1].position - start);
    // Clamped at 0; the slope then climbs from 0 to the first valley node.
    if (lower[0].value < 0) {
        lower[0].value = 0;
        const int32_t span = lower[1].position - start;
        lower[0].slope = span == 0 ? 0.0 : std::fabs(lower[1].value / span);
    }

    // Walk.
    double u = upper[0].value, us = upper[0].slope;
    double l = lower[0].value, ls = lower[0].slope;
    int32_t nextUpper = 1, nextLower = 1;
    int counter = 0;
    runs.push_back(FitRun{});
    for (int32_t i = start; i < end; ++i) {
        // Once the lower line passes the upper one, the limit mirrors it about the valley level:
        // vl 10, l 11 gives 9.
        const double limit = l <= u ? u : 2.0 * vl - l;
        const double ai = amplitude[i - start];
        // An overshoot sets counter 5; with counter falling by one per sample, the four following
        // samples are bad too.
        if (ai > limit)
            counter = 5;
        else if (counter > 0)
            --counter;
        // The first three positions always count as good.
        const bool good = (ai <= limit && l <= ai && counter == 0) || i <= start + 2;
        FitRun& run = runs.back();
        if (good) {
            if (run.count == 0) run.first = i;
            ++run.count;
        } else {
            // A bad sample closes a non-empty run by opening a fresh one.
            if (run.count != 0) runs.push_back(FitRun{});
            runs.back().count = 0;
        }
        u += us;
        l += ls;
        // On reaching a node, u restarts from its value, which corrects any drift from adding the
        // slope.
        if (nextUpper <= np && i >= upper[nextUpper].position) {
            u = upper[nextUpper].value;
            us = upper[nextUpper].slope;
            ++nextUpper;
        }
        if (nextLower <= nv && i >= lower[nextLower].position) {
            l = lower[nextLower].value;
            ls = lower[nextLower].slope;
            ++nextLower;
        }
    }
    // The current run is the open one (or an empty one): only the closed runs count.
    runs.pop_back();
    // The run count, signed with the polarity found above.
    return sign * static_cast<int32_t>(runs.size());
}

std::vector<FitSection> FillFitSections(const std::vector<FitRun>& runs, const double* x,
                                        int32_t start, double dt, double calib, double conv) {
    std::vector<FitSection> out;
    if (runs.empty()) return out;
    size_t total = 0;
    // Sections per run, rounded up: a count of 2500 gives 3.
    for (const FitRun& r : runs)
        total += static_cast<size_t>((std::max(r.count, 0) + kFitSectionCapacity - 1) /
                                     kFitSectionCapacity);
    out.reserve(total);
    const int32_t origin = runs.front().first;
    for (const FitRun& r : runs) {
        // That run of 2500 becomes sections of 1000, 1000 and 500, with t0 advancing by 1000 dt
        // each.
        for (int32_t done = 0; done < r.count; done += kFitSectionCapacity) {
            FitSection& s = out.emplace_back();
            const int32_t first = r.first + done;
            s.t0 = (first - origin) * dt;
            s.dt = dt;
            s.count = std::min(r.count - done, kFitSectionCapacity);
            for (int32_t j = 0; j < s.count; ++j)
                s.y[j] = x[first + j - start] * calib * kCalcSqrt2 / conv;
        }
    }
    return out;
}

double FitSampleInterval(int32_t cyc, int32_t sample) {
    if (cyc < 1) return 0.0;
    // Whole-number quotient: cyc 20 with sample 1000 or 1010 gives 50, so dt = 1/1000 either way.
    const int32_t perCycle = sample / cyc;
    if (perCycle <= 0) return 0.0;
    return 1.0 / (static_cast<double>(cyc) * perCycle);
}

FitPrepare PrepareFit(const CtChannelSamples& ch, int32_t start, int32_t end,
                      const CtStartValues& sv, std::vector<FitSection>& sections, FitVector& a) {
    const double dt = FitSampleInterval(ch.cyc, ch.sample);
    if (dt <= 0.0 || !std::isfinite(ch.conv) || ch.conv <= 0.0 || !std::isfinite(ch.calib) ||
        ch.calib == 0.0)
        return FitPrepare::ChannelUnusable;
    // The amplitude estimate reads one sample past the range: x(end) must be in the buffer.
    const int64_t firstIndex = static_cast<int64_t>(ch.startIndex) + start;
    // 64-bit sums so startIndex plus end cannot overflow before the bounds test.
    const int64_t lastIndex = static_cast<int64_t>(ch.startIndex) + end;
    if (ch.samples == nullptr || start < 0 || end <= start || firstIndex < 0 ||
        lastIndex >= ch.length)
        return FitPrepare::RangeOutside;
    try {
        std::vector<double> x(static_cast<size_t>(end - start) + 1);
        for (int32_t p = start; p <= end; ++p)
            x[static_cast<size_t>(p - start)] = ch.samples[ch.startIndex + p];
        const std::vector<double> amplitude = AmplitudeEstimate(x.data(), start, end, ch.cyc);
        std::vector<FitRun> runs;
        const int32_t found = FindFitSections(x.data(), amplitude.data(), start, end, runs);
        // A found count of 0 also yields -1, the polarity then being negative.
        const double sign = found > 0 ? 1.0 : -1.0;
        sections = FillFitSections(runs, x.data(), start, dt, ch.calib, ch.conv);
        // Entries 0, 6 and 7 stay 0.
        a.fill(0.0);
        a[1] = sign * std::fabs(sv.idc);
        a[2] = sv.tau;
        a[3] = sv.iac;
        a[4] = sv.omega;
        a[5] = sv.phi;
    } catch (const std::bad_alloc&) {
        sections.clear();
        return FitPrepare::OutOfMemory;
    }
    return FitPrepare::Ready;
}

// Cancel joins the thread, so it never outlives the members it points into.
CtFitWorker::~CtFitWorker() { Cancel(); }

void CtFitWorker::Start(std::vector<FitSection> sections, const FitVector& startValues) {
    // The previous thread must be joined before sections_ and a_ are replaced under it.
    Cancel();
    sections_ = std::move(sections);
    a_ = startValues;
    progress_.store(0.0, std::memory_order_relaxed);
    cancel_.store(false, std::memory_order_relaxed);
    // Set before the thread starts, so ExitCode never reports a stale result for this fit.
    code_.store(kFitStillRunning, std::memory_order_release);
    // The thread works directly on sections_, a_, progress_ and cancel_; none may be replaced
    // until it is joined.
    thread_ = std::thread([this] {
        FitThreadParams params;
        params.sections = sections_.data();
        params.sectionCount = static_cast<int32_t>(sections_.size());
        params.a = &a_;
        params.progress = &progress_;
        params.cancel = &cancel_;
        const int code = CtFitThreadProc(&params);
        // Release pairs with the acquire in ExitCode, so a_ written by the fit is visible once the
        // code is read.
        code_.store(code, std::memory_order_release);
    });
}

int CtFitWorker::ExitCode() const { return code_.load(std::memory_order_acquire); }

void CtFitWorker::Cancel() {
    // Seen by the fit at its next step, before Wait joins.
    cancel_.store(true, std::memory_order_relaxed);
    Wait();
}

void CtFitWorker::Wait() {
    // The joinable check lets Wait be called with no thread or after an earlier join.
    if (thread_.joinable()) thread_.join();
}

std::vector<FitSection> CtFitWorker::TakeSections() {
    Wait();
    // Joined first so the thread no longer reads the sections being moved out.
    return std::move(sections_);
}
