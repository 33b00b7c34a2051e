// One-cycle window measures carried from one window to the next.
#include "calc/Calc.h"
#include "calc/TrigTables.h"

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

void CalcSlideWindows(const int16_t* const last[], int32_t channels, int32_t n, int32_t count,
                      const CalcWindowBlock out[]) {
    if (n < 1 || count < 1) return;
    count = count < n ? count : n;
    const calc_detail::TrigTable* table = calc_detail::FundamentalTable(n);
    // Each channel's windows in turn, with the kernel from the table or evaluated as Kernel does.
    auto slide = [&](const int16_t* w, const CalcWindowBlock& o, auto kernel) {
        const CalcWindowMeasures first = CalcMeasureWindow(w, n);
        double pr = first.re;
        double pi = first.im;
        int64_t squares = first.squares;
        o.re[0] = pr;
        o.im[0] = pi;
        o.squares[0] = squares;
        for (int32_t j = 1; j < count; ++j) {
            double c = 0.0;
            double sn = 0.0;
            kernel(j, c, sn);
            calc_detail::SlideSums(w[j], w[j - n], c, sn, pr, pi, squares);
            // A silent window: its sums are exactly zero, and so is what is carried on.
            if (squares == 0) pr = pi = 0.0;
            o.re[j] = pr;
            o.im[j] = pi;
            o.squares[j] = squares;
        }
    };
    for (int32_t ch = 0; ch < channels; ++ch) {
        if (table) {
            const double* cosines = table->cosines;
            const double* sines = table->sines;
            slide(last[ch], out[ch], [&](int32_t j, double& c, double& sn) {
                c = cosines[j];
                sn = sines[j];
            });
        } else {
            slide(last[ch], out[ch], [&](int32_t j, double& c, double& sn) {
                const double theta = calc_detail::KernelAngle(j, n);
                c = std::cos(theta);
                sn = std::sin(theta);
            });
        }
    }
}
