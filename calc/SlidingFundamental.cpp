// One-cycle window measures carried from one window to the next.
#include "calc/Calc.h"
#include "calc/CalcInternal.h"
#include "calc/TrigTables.h"

#include <array>
#include <cmath>
#include <cstdint>

void CalcSlidingFundamental::Anchor(const int16_t* last, int32_t n) {
    out_ = CalcMeasureWindow(last, n);
    last_ = last;
    moved_ = 0;
    pr_ = out_.re;
    pi_ = out_.im;
    if (n != n_) {
        n_ = n;
        const calc_detail::TrigTable* table = calc_detail::FundamentalTable(n);
        cos_ = table ? table->cosines : nullptr;
        sin_ = table ? table->sines : nullptr;
    }
}

void CalcSlidingFundamental::Kernel(int32_t d, double& c, double& s) const {
    if (cos_) {
        c = cos_[d];
        s = sin_[d];
        return;
    }
    const double theta = calc_detail::KernelAngle(d, n_);
    c = std::cos(theta);
    s = std::sin(theta);
}

const CalcWindowMeasures& CalcSlidingFundamental::Move(const int16_t* last, int32_t n) {
    if (n < 1) {
        out_ = CalcWindowMeasures{};
        last_ = nullptr;
        return out_;
    }
    // Positions compared as addresses: the windows all lie in one buffer.
    const auto to = reinterpret_cast<uintptr_t>(last);
    const auto from = reinterpret_cast<uintptr_t>(last_);
    if (last_ == nullptr || n != n_ || to < from) {
        Anchor(last, n);
        return out_;
    }
    const int64_t ahead = static_cast<int64_t>((to - from) / sizeof(int16_t));
    if (ahead == 0) return out_;
    if (moved_ + ahead >= n) {
        Anchor(last, n);
        return out_;
    }
    // With a the sample of the last full sum and d = m - a, the sums of the window ending at m
    // are P(m) turned back by 2 pi d / n, where P(m) is the sum of x[t] e^(i 2 pi (t - a) / n)
    // over the window: moving on by one sample adds (x[m+1] - x[m+1-n]) e^(i 2 pi (d+1) / n).
    const int16_t* p = last_;
    for (int64_t s = 0; s < ahead; ++s) {
        ++p;
        ++moved_;
        double c = 0.0;
        double sn = 0.0;
        Kernel(moved_, c, sn);
        calc_detail::SlideSums(p[0], p[-n], c, sn, pr_, pi_, out_.squares);
    }
    last_ = p;
    double c = 0.0;
    double sn = 0.0;
    Kernel(moved_, c, sn);
    return Close(c, sn);
}

namespace {

// The block of L channels together, with the kernel from its table: each sample of the kernel is
// read once for all channels, and each channel's sums are its own chain of additions, in the
// order CalcMeasureWindow and the sliding fundamental take them.
template <int L>
void SlideChannels(const int16_t* const last[], int32_t n, int32_t count, const double* cosines,
                   const double* sines, const CalcWindowBlock out[]) {
    std::array<const int16_t*, L> w;
    std::array<double, L> pr, pi;
    std::array<int64_t, L> squares;
    calc_detail::ForEachIndex<L>([&](auto l) {
        w[l] = last[l];
        pr[l] = pi[l] = 0.0;
        squares[l] = 0;
    });
    // The first windows afresh: sample k of n (the newest k = n) at w[k - n].
    for (int32_t k = n; k >= 1; --k) {
        const double c = cosines[k];
        const double sn = sines[k];
        calc_detail::ForEachIndex<L>([&](auto l) {
            const int32_t v = w[l][k - n];
            const double x = v;
            pr[l] += x * c;
            pi[l] += x * sn;
            squares[l] += int64_t{v} * v;
        });
    }
    calc_detail::ForEachIndex<L>([&](auto l) {
        out[l].re[0] = pr[l];
        out[l].im[0] = pi[l];
        out[l].squares[0] = squares[l];
    });
    for (int32_t j = 1; j < count; ++j) {
        const double c = cosines[j];
        const double sn = sines[j];
        calc_detail::ForEachIndex<L>([&](auto l) {
            calc_detail::SlideSums(w[l][j], w[l][j - n], c, sn, pr[l], pi[l], squares[l]);
            // A silent window: its sums are exactly zero, and so is what is carried on.
            if (squares[l] == 0) pr[l] = pi[l] = 0.0;
            out[l].re[j] = pr[l];
            out[l].im[j] = pi[l];
            out[l].squares[j] = squares[l];
        });
    }
}

}  // namespace

void CalcSlideWindows(const int16_t* const last[], int32_t channels, int32_t n, int32_t count,
                      const CalcWindowBlock out[]) {
    if (n < 1 || count < 1) return;
    count = count < n ? count : n;
    if (const calc_detail::TrigTable* table = calc_detail::FundamentalTable(n)) {
        // Up to four channels at a time.
        const double* c = table->cosines;
        const double* sn = table->sines;
        for (int32_t ch = 0; ch < channels; ch += 4) {
            switch (channels - ch) {
                case 1: SlideChannels<1>(last + ch, n, count, c, sn, out + ch); break;
                case 2: SlideChannels<2>(last + ch, n, count, c, sn, out + ch); break;
                case 3: SlideChannels<3>(last + ch, n, count, c, sn, out + ch); break;
                default: SlideChannels<4>(last + ch, n, count, c, sn, out + ch); break;
            }
        }
        return;
    }
    // A length beyond the tables: each channel in turn, the kernel evaluated as Kernel does.
    for (int32_t ch = 0; ch < channels; ++ch) {
        const int16_t* w = last[ch];
        const CalcWindowBlock& o = out[ch];
        const CalcWindowMeasures first = CalcMeasureWindow(w, n);
        double pr = first.re;
        double pi = first.im;
        int64_t squares = first.squares;
        o.re[0] = pr;
        o.im[0] = pi;
        o.squares[0] = squares;
        for (int32_t j = 1; j < count; ++j) {
            const double theta = calc_detail::KernelAngle(j, n);
            calc_detail::SlideSums(w[j], w[j - n], std::cos(theta), std::sin(theta), pr, pi,
                                   squares);
            if (squares == 0) pr = pi = 0.0;
            o.re[j] = pr;
            o.im[j] = pi;
            o.squares[j] = squares;
        }
    }
}
