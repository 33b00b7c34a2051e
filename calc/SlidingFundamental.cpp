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
        const int32_t in = p[0];
        const int32_t out = p[-n];
        double c = 0.0;
        double sn = 0.0;
        Kernel(moved_, c, sn);
        const double delta = static_cast<double>(in - out);
        pr_ += delta * c;
        pi_ += delta * sn;
        out_.squares += int64_t{in} * in - int64_t{out} * out;
    }
    last_ = p;
    double c = 0.0;
    double sn = 0.0;
    Kernel(moved_, c, sn);
    return Close(c, sn);
}
