/*
 * Computes and draws the impedance window's contents: each loop's impedance, angle, voltage and
 * current at the cursor, and, in the fault-locator layout, reactance-method fault distances from
 * the line constants. ComputeTable copies the reference request at the cursor for each loop, fills
 * in the loop's channels and hands it to CalcByKind; BuildPicture turns the resulting table into
 * text rows. For distances, FindLineConstant picks the record whose CT and PT sets match the
 * window's selection, and PlanReading chooses positions inside the fault stretch.
 * FormatReadDistance then takes the median of DistanceAt over those positions. The compensation
 * dialogs' parsing, range checks and the variant-2 conversion also live here.
 */
#include "Plg_Ohm/OhmLines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "calc/Calc.h"
#include "common/LineConstLimits.h"
#include "common/LangText.h"
#include "platform/Encoding.h"
#include "plugin/ResultLook.h"
#include "plugin/ValueRules.h"

namespace ohm {

namespace {

// Rows 0-3 are the earth loops and Zo, rows 4-6 the phase-to-phase loops, as ComputeTable fills
// them; row 7 is the blank label for any out-of-range row, and the three schemes only rename the
// phases.
const char* const kLoopLabels[3][8] = {
    {"Za ", "Zb ", "Zc ", "Zo ", "Zab", "Zbc", "Zca", "   "},
    {"Zr ", "Zs ", "Zt ", "Zo ", "Zrs", "Zst", "Ztr", "   "},
    {"Zb ", "Zw ", "Zr ", "Zo ", "Zbw", "Zwr", "Zrb", "   "},
};

const char* const kFaultLocatorLabels[3][6] = {
    {"a phase", "b phase", "c phase", "ab phase", "bc phase", "ca phase"},
    {"r phase", "s phase", "t phase", "rs phase", "st phase", "tr phase"},
    {"b phase", "w phase", "r phase", "bw phase", "wr phase", "rb phase"},
};

// Any label scheme outside 0-2 falls back to scheme 0.
int Scheme(int scheme) { return (scheme < 0 || scheme > 2) ? 0 : scheme; }

// One input of a loop request: its window at the cursor, correction and scale.
struct Input {
    const int16_t* window = nullptr;
    double hosei = 0.0;
    double scale = 0.0;
    uint16_t unit = 0;
};

// The input of channel c at p; false when the channel is missing, unusable or has no window.
bool GetInput(const plugin::HostView& host, int c, int32_t p, bool current, Input& in) {
    const OscChannelRecord* ch = host.Channel(c);
    const int16_t* win = host.Window(c, p);
    if (ch == nullptr || win == nullptr || !plugin::PhasorUsable(*ch)) return false;
    in.window = win;
    in.hosei = plugin::ChannelHosei(*ch);
    // Currents take the milli-aware scale, voltages the plain one; both depend on
    // host.HenseiType().
    in.scale = current ? plugin::ChannelScaleMilli65(*ch, host.HenseiType())
                       : plugin::ChannelScale(*ch, host.HenseiType());
    in.unit = ch->Unit;
    return true;
}

// A current below the noise floor: a loop whose every current is so gives no impedance (a dead
// line's noise would give megohms at any angle).
bool Dead(const plugin::HostView& host, const Input& in) {
    return !plugin::WindowHoldsSignal(in.window, host.N());
}

void SetInput(CalcRequest& req, int k, const Input& in) {
    req.inputs[k] = in.window;
    req.corrections[k] = in.hosei;
    req.scales[k] = in.scale;
}

bool BothMilliSwitches(const plugin::HostView& host) {
    const ViewerSettings* s = host.Setting();
    // Milli display needs both the flag and the switch at 1; a missing settings record counts as
    // off.
    return s != nullptr && s->Flag_Disp_mA == 1 && s->Disp_mA == 1;
}

void TakeResults(const CalcRequest& req, int isouMode, Loop& loop) {
    loop.values = true;
    // Results A-D are impedance, raw angle, voltage and current; only the angle is converted for
    // the window's angle mode.
    loop.impedance = req.A;
    loop.angle = plugin::DisplayAngle(req.B, isouMode);
    loop.voltage = req.C;
    loop.current = req.D;
}

}  // namespace

bool FaultLocator(const plugin::HostView& host) {
    const ViewerSettings* s = host.Setting();
    return s != nullptr && s->Flag_FL2 == 1;
}

std::string MenuText(const plugin::HostView& host) {
    // With the fault-locator flag the menu text is fixed English; otherwise it is language text
    // 66.
    if (FaultLocator(host)) return "&Impedance,FL";
    return GetLangText(host.Language(), 66);
}

const char* LoopLabel(int scheme, int row) {
    // Rows outside 0-7 take the blank label of row 7.
    if (row < 0 || row > 7) row = 7;
    return kLoopLabels[Scheme(scheme)][row];
}

const char* FaultLocatorLabel(int scheme, int loop) {
    // Fault-locator labels exist only for 0-5 (three earth loops, then ab, bc, ca); any other
    // index gives an empty string.
    if (loop < 0 || loop > 5) return "";
    return kFaultLocatorLabels[Scheme(scheme)][loop];
}

Table ComputeTable(const plugin::HostView& host, const Compensation& comp) {
    Table t;
    int32_t p = 0;
    // Every loop is measured against the reference channel's window at the cursor.
    CalcRequest atCursor;
    // Without a reference request at the cursor nothing is measured and every loop keeps values
    // false, which LoopLine shows as the no-value text.
    if (!plugin::ReferenceRequestAtCursor(host, p, atCursor)) return t;
    const int isouMode = host.IsouMode();
    const bool milliSwitches = BothMilliSwitches(host);

    // Residual currents of the main and the other feeder; an absent one stays out.
    Input mainI0, otherI0;
    // The residual currents come from sets 1 and 2; each one present fills request input 2 or 3 of
    // every earth loop.
    const bool haveMainI0 = GetInput(host, host.SetChannel(1, kSouI0), p, true, mainI0);
    const bool haveOtherI0 = GetInput(host, host.SetChannel(2, kSouI0Other), p, true, otherI0);

    // Phase-to-earth loops a, b, c and the zero-sequence loop.
    for (int i = 0; i < 4; ++i) {
        Input v, c;
        if (!GetInput(host, host.SetChannel(0, kSouVa + i), p, false, v) ||
            !GetInput(host, host.SetChannel(1, kSouIa + i), p, true, c))
            continue;
        // A loop is skipped only when its own current and every present residual current are dead,
        // so a dead phase current with a live residual still gives a value.
        if (Dead(host, c) && (!haveMainI0 || Dead(host, mainI0)) &&
            (!haveOtherI0 || Dead(host, otherI0)))
            continue;
        CalcRequest req = atCursor;
        SetInput(req, 0, v);
        SetInput(req, 1, c);
        if (haveMainI0) SetInput(req, 2, mainI0);
        if (haveOtherI0) SetInput(req, 3, otherI0);
        // Only the three phase loops get the compensation values in corrections 4-7; the
        // zero-sequence loop (i = 3) keeps whatever the reference request held there.
        if (i < 3) {
            req.corrections[4] = comp.mainRe;
            req.corrections[5] = comp.mainIm;
            req.corrections[6] = comp.otherRe;
            req.corrections[7] = comp.otherIm;
        }
        req.kind = kCalcKindImpedance;
        CalcByKind(req);
        TakeResults(req, isouMode, t.loops[i]);
        // Milli display applies when the phase current's unit code is 113 or when both viewer
        // switches are on.
        t.loops[i].milli = c.unit == 113 || milliSwitches;
    }

    // Phase-to-phase loops ab, bc, ca: (Vj - Vi) / (Ij - Ii).
    for (int i = 0; i < 3; ++i) {
        // j wraps, so i = 2 pairs phase c with phase a and gives the ca loop.
        const int j = (i + 1) % 3;
        Input vi, ii, vj, ij;
        if (!GetInput(host, host.SetChannel(0, kSouVa + i), p, false, vi) ||
            !GetInput(host, host.SetChannel(1, kSouIa + i), p, true, ii) ||
            !GetInput(host, host.SetChannel(0, kSouVa + j), p, false, vj) ||
            !GetInput(host, host.SetChannel(1, kSouIa + j), p, true, ij))
            continue;
        // A loop is skipped only when both of its phase currents are dead.
        if (Dead(host, ii) && Dead(host, ij)) continue;
        CalcRequest req = atCursor;
        SetInput(req, 0, vi);
        SetInput(req, 1, ii);
        SetInput(req, 2, vj);
        SetInput(req, 3, ij);
        req.kind = kCalcKindImpedanceLineToLine;
        CalcByKind(req);
        Loop& loop = t.loops[4 + i];
        TakeResults(req, isouMode, loop);
        // Both currents must carry unit 113 for milli display, unless the switches force it.
        loop.milli = (ii.unit == 113 && ij.unit == 113) || milliSwitches;
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// Line constants and the fault distance

namespace {

// A constant as the window writes it: "%8.5f" while that stays short, else the "%g" form.
std::string ConstantText(float v, const char* fixed) {
    // For example, 1.5 prints as " 1.50000"; 12345.6 or a non-finite value falls to "%.4g", e.g.
    // "1.235e+04".
    if (std::isfinite(v) && std::fabs(v) < 10000.0f) return plugin::Format(fixed, v);
    return plugin::Format("%.4g", v);
}

// R + jX, or R - jX for a negative reactance.
std::string ComplexText(float r, float x) {
    // The sign goes into the operator and the reactance prints as a magnitude: r 0.1 and x -0.35
    // give " 0.10000 - j0.35000 ".
    const bool negative = x < 0.0f;
    return ConstantText(r, "%8.5f") + (negative ? " - j" : " + j") +
           ConstantText(negative ? -x : x, "%-8.5f");
}

}  // namespace

int FindLineConstant(const plugin::HostView& host) {
    const ViewerState* d = host.Disp();
    if (d == nullptr) return -1;
    // SouIndex holds 0-based set indices while records use 1-based sets, hence the +1; widening to
    // 64 bits first keeps the addition from overflowing.
    const int64_t ct = static_cast<int64_t>(d->SouIndex[1]) + 1;
    const int64_t pt = static_cast<int64_t>(d->SouIndex[0]) + 1;
    const int count = host.LineConstantCount();
    // The first record matching both sets wins; -1 when none matches or there is no display state.
    for (int k = 0; k < count; ++k) {
        plugin::LineConstant lc;
        if (host.LineConstantAt(k, lc) && lc.ctSet == ct && lc.ptSet == pt) return k;
    }
    return -1;
}

std::string FormatLineConstant(const plugin::HostView& host, int line) {
    plugin::LineConstant lc;
    if (!host.LineConstantAt(FindLineConstant(host), lc)) return {};
    switch (line) {
        case 0:
            return plugin::Format(" (Setting CT:%d-%d PT:%d)", lc.ctSet, lc.otherCtSet, lc.ptSet);
        case 1: return "Z0  = " + ComplexText(lc.r0, lc.x0);
        case 2: return "Z1  = " + ComplexText(lc.r1, lc.x1);
        case 3: return "Zom = " + ComplexText(lc.rm, lc.xm);
        default: return {};
    }
}

std::string MissingConstantsText(const plugin::HostView& host, int line) {
    if (line == 1) return std::string("add them with ") + kLineConstCommandPath;
    if (line != 0) return {};
    const ViewerState* d = host.Disp();
    auto shown = [&](int selection) {
        const int32_t set = d != nullptr ? d->SouIndex[selection] : -1;
        // A set outside 0..kPhaseSets-1, or a missing display state, shows as 0, which switches to
        // the wording without set numbers.
        return set >= 0 && set < kPhaseSets ? static_cast<int>(set) + 1 : 0;
    };
    const int ct = shown(1), pt = shown(0);
    if (ct == 0 || pt == 0) return "No line constants for the selected sets:";
    return plugin::Format("No line constants for CT set %d and PT set %d:", ct, pt);
}

const std::string& ParallelLineMissingText() {
    // The text is converted once from UTF-8 to code page 932 and kept in a static, so the returned
    // reference stays valid.
    static const std::string text = platform::Utf8ToCp932(" 回線番号");
    return text;
}

const std::string& ChannelMissingText() {
    static const std::string text = platform::Utf8ToCp932(" CH未設定");
    return text;
}

namespace {

// The phasor of a channel as the distance takes it: (s(p), s(p - N/4)), the imaginary parts of
// the one-cycle Fourier sums ending a quarter cycle apart, i.e. the real and imaginary part of
// the sine-referenced phasor, in the record's units (milli units back to base units, kilo
// units up, divided by RatioOsc when the record asks for it).
struct Pair {
    float re = 0.0f;
    float im = 0.0f;
};

bool DistancePair(const plugin::HostView& host, int c, int32_t p, int32_t pq, bool ratio,
                  Pair& out) {
    const OscChannelRecord* ch = host.Channel(c);
    const int16_t* w1 = host.Window(c, p);
    const int16_t* w2 = host.Window(c, pq);
    if (ch == nullptr || w1 == nullptr || w2 == nullptr || !plugin::PhasorUsable(*ch)) return false;
    const char* raw = reinterpret_cast<const char*>(ch);
    // Calib and Conv are read through LoadF64 from their byte offsets in the record rather than as
    // members.
    const double calib = LoadF64(raw + offsetof(OscChannelRecord, Calib));
    const double conv = LoadF64(raw + offsetof(OscChannelRecord, Conv));
    const double hosei = plugin::ChannelHosei(*ch);
    // Only the unit's low byte decides the factor 1000, while the factor 0.001 compares the full
    // unit code.
    const unsigned low = ch->Unit & 0xFFu;
    double k = 1.0;
    if (low >= 0x80 && low <= 0x8F)
        k = 1000.0;
    else if (ch->Unit == 65 || ch->Unit == 113)
        k = 0.001;
    // A ratio of 0 counts as 1, as everywhere else a ratio divides a value.
    const double r = (ratio && ch->RatioOsc != 0) ? ch->RatioOsc : 1.0;
    const int32_t n = host.N();
    double f[2];
    // f[1] is the imaginary part of the one-cycle sum; the window at p gives the pair's real part,
    // and the window a quarter cycle earlier gives its imaginary part.
    CalcDftPhasor(w1, n, hosei, f);
    out.re = static_cast<float>(f[1] * calib * k / conv / r);
    CalcDftPhasor(w2, n, hosei, f);
    out.im = static_cast<float>(f[1] * calib * k / conv / r);
    return true;
}

std::string DistanceTextOf(float d) {
    // Two decimals below 100 in magnitude, one below 1000, dashes beyond that: 12.5 gives "
    // 12.50km" and 250.5 gives " 250.5km".
    if (d > -100.0f && d < 100.0f) return plugin::Format("%6.2fkm", d);
    if (d > -1000.0f && d < 1000.0f) return plugin::Format("%6.1fkm", d);
    return "------km";
}

constexpr const char* kNoDistance = "------km";

// A loop's distance at one position: a number, or the text shown instead.
struct Distance {
    bool number = false;
    float km = 0.0f;
    std::string text;  // when not a number
};

// Without a usable residual-current channel: Ia + Ib + Ic of the set.
template <class PairOf>
bool PhaseSum(PairOf& pair, int set, Pair& sum) {
    // The sum restarts at zero, and a single missing phase fails the whole sum.
    sum = {};
    for (int k = 0; k < 3; ++k) {
        Pair x;
        if (!pair(set, kSouIa + k, x)) return false;
        sum.re += x.re;
        sum.im += x.im;
    }
    return true;
}

// The reactance-method distance of loop j at position p (p - N/4 >= N is the caller's check)
// with the constants of record lc, which no check refuses.
Distance DistanceAt(const plugin::HostView& host, const plugin::LineConstant& lc, LoopKind kind,
                    int j, int32_t p) {
    // pq is where the second Fourier window ends, a quarter cycle before p; DistanceSpan counts
    // the samples the two windows cover together.
    const int32_t pq = p - host.N() / 4;
    const bool earth = kind == LoopKind::Earth;
    Distance out;
    const int pt = lc.ptSet - 1;
    const int ct = lc.ctSet - 1;
    // Phase j pairs with its successor jn, as in ComputeTable, so j = 2 gives the ca loop.
    const int jn = (j + 1) % 3;
    const bool ratio = lc.ratioFlag == 1;
    auto pair = [&](int set, int entry, Pair& v) {
        return DistancePair(host, host.PhaseSetChannel(set, entry), p, pq, ratio, v);
    };
    float num = 0.0f, den = 0.0f;
    if (!earth) {
        Pair v1, v2, i1, i2;
        if (!pair(pt, kSouVa + j, v1) || !pair(pt, kSouVa + jn, v2) || !pair(ct, kSouIa + j, i1) ||
            !pair(ct, kSouIa + jn, i2)) {
            out.text = ChannelMissingText();
            return out;
        }
        const float dv1 = v1.re - v2.re, dv2 = v1.im - v2.im;
        const float di1 = i1.re - i2.re, di2 = i1.im - i2.im;
        // Taking dV and dI as complex pairs, num is Im(dV·conj dI) and den is X1·|dI|², so d =
        // Im(dV/dI) / X1: the loop's reactance over the reactance per unit length.
        den = lc.x1 * (di1 * di1 + di2 * di2);
        num = di1 * dv2 - di2 * dv1;
    } else {
        Pair e, a, z, m;
        // The residual current falls back to the sum of the three phase currents; the other
        // feeder's residual is needed only when a parallel CT set is given.
        if (!pair(pt, kSouVa + j, e) || !pair(ct, kSouIa + j, a) ||
            (!pair(ct, kSouI0, z) && !PhaseSum(pair, ct, z)) ||
            (lc.otherCtSet != 0 && !pair(lc.otherCtSet - 1, kSouI0Other, m))) {
            out.text = ChannelMissingText();
            return out;
        }
        // Without a parallel line Rm and Xm are 0 here, so its terms vanish.
        den = lc.x1 * (a.re * z.re + a.im * z.im) + lc.r1 * (a.im * z.re - a.re * z.im) +
              (lc.x0 - lc.x1) * (z.re * z.re + z.im * z.im) / 3.0f +
              lc.rm * (m.im * z.re - z.im * m.re) / 3.0f +
              lc.xm * (m.re * z.re + m.im * z.im) / 3.0f;
        // Here num is Im(E·conj Z) and den is Im(Z1·A·conj Z) + (X0 − X1)·|Z|²/3 + Im(Zm·M·conj
        // Z)/3, with Z the residual current, A the phase current and M the other feeder's
        // residual; the quotient is the distance in the constants' length unit.
        num = e.im * z.re - e.re * z.im;
    }
    // A zero denominator, or an infinite or NaN quotient, gives dashes instead of a number.
    const float d = den == 0.0f ? 0.0f : num / den;
    if (den == 0.0f || !std::isfinite(d)) {
        out.text = kNoDistance;
        return out;
    }
    out.number = true;
    out.km = d;
    return out;
}

// The record the window's sets select, with the text a loop shows without a distance: empty
// without a record, the parallel-line text for an earth loop whose mutual terms need the other
// feeder, dashes for constants no line has. Empty `text` and true: distances can be read.
bool LineForDistances(const plugin::HostView& host, LoopKind kind, plugin::LineConstant& lc,
                      std::string& text) {
    text.clear();
    if (!host.LineConstantAt(FindLineConstant(host), lc)) return false;
    // Earth loops need the other feeder's residual for the mutual terms; with a nonzero Rm or Xm
    // and no other CT set, the parallel-line text replaces the distance.
    if (kind == LoopKind::Earth && lc.otherCtSet == 0 && (lc.rm != 0.0f || lc.xm != 0.0f)) {
        text = ParallelLineMissingText();
        return false;
    }
    // Any problem LineConstantProblem reports turns every distance into dashes.
    if (!LineConstantProblem(lc).empty()) {
        text = kNoDistance;
        return false;
    }
    return true;
}

}  // namespace

// One distance reading spans its cycle window plus the quarter cycle by which the second window
// lies back, so n = 80 gives 100 samples.
int32_t DistanceSpan(int32_t n) { return n + n / 4; }

std::string FormatFaultDistance(const plugin::HostView& host, LoopKind kind, int j) {
    const int32_t n = host.N();
    int32_t p = 0;
    if (j < 0 || j > 2) return {};
    // The cursor must lie inside the common record, and the earlier window must start at or after
    // n.
    if (!host.ActivePos(p) || n < 1 || p >= host.CommonLength()) return kNoDistance;
    if (p - n / 4 < n) return kNoDistance;
    plugin::LineConstant lc;
    std::string text;
    if (!LineForDistances(host, kind, lc, text)) return text;
    const Distance d = DistanceAt(host, lc, kind, j, p);
    return d.number ? DistanceTextOf(d.km) : d.text;
}

bool ResidualFromPhases(const plugin::HostView& host) {
    plugin::LineConstant lc;
    if (!host.LineConstantAt(FindLineConstant(host), lc)) return false;
    const OscChannelRecord* ch = host.Channel(host.PhaseSetChannel(lc.ctSet - 1, kSouI0));
    // True when the CT set's residual channel is absent or unusable; DrawFaultLocator uses this to
    // pick the earth column's heading.
    return ch == nullptr || !plugin::PhasorUsable(*ch);
}

namespace {

std::string Ms(const plugin::HostView& host, int32_t p) {
    const double fs = host.Fs();
    // Converts a sample position to milliseconds with one decimal: p 500 at fs 4000 gives "125.0",
    // and no sample rate gives "0.0".
    return plugin::Format("%.1f", fs > 0 ? p * 1000.0 / fs : 0.0);
}

// The first of the fault's positions whose two windows lie after the inception's first half
// cycle (its positions are [first, end - 1]).
int32_t FirstSteady(const FaultStretch& f, int32_t n) { return f.start + SteadySpan(n) - 1; }

std::string FaultTimes(const plugin::HostView& host, const FaultStretch& f) {
    return "fault " + Ms(host, f.start) + "-" + Ms(host, f.end) + "ms";
}

}  // namespace

// Half a cycle for the inception to pass, then one reading's span: n = 80 gives 40 + 100 = 140
// samples past the stretch's start before its first steady position.
int32_t SteadySpan(int32_t n) { return n / 2 + DistanceSpan(n); }

Reading PlanReading(const plugin::HostView& host, ReadingMode mode) {
    Reading r;
    const int32_t n = host.N();
    plugin::LineConstant lc;
    // Without a matching record the reading stays empty and carries no note.
    if (!host.LineConstantAt(FindLineConstant(host), lc)) return r;
    const std::string problem = LineConstantProblem(lc);
    if (!problem.empty()) {
        r.problem = "Line constants: " + problem;
        r.note = r.problem;
        return r;
    }
    int32_t p = 0;
    const bool cursor = host.ActivePos(p) && n >= 1 && p < host.CommonLength();
    // Without a usable cursor, the stretch nearest to position 0 is taken.
    const FaultStretch f = FindFaultStretch(host, lc, cursor ? p : 0);
    if (!f.Found()) {
        r.problem = kNoFaultFound;
        r.note = r.problem;
        return r;
    }
    const int32_t first = FirstSteady(f, n);
    const int32_t last = f.end - 1;
    // The stretch ends before its first steady position, so no position can be read.
    if (first > last) {
        r.problem = FaultTimes(host, f) + ": too short for a distance";
        r.note = r.problem;
        return r;
    }
    r.value = true;
    if (mode == ReadingMode::Fault) {
        // Fault mode reads the last cycle of the steady part, or all of that part when it is
        // shorter: first 1000, last 1200 and n 80 give 1121-1200.
        r.from = std::max(first, last - n + 1);
        r.to = last;
        if (last - first + 1 < n)
            r.note = FaultTimes(host, f) + ": read over less than a steady cycle";
        else
            r.note = FaultTimes(host, f) + ", read over " + Ms(host, r.from) + "-" +
                     Ms(host, r.to) + "ms";
        return r;
    }
    // Cursor mode reads at the cursor only when it lies in the steady part; otherwise it reads at
    // the nearer end, last when the cursor is past it and first in every other case.
    if (cursor && p >= first && p <= last) {
        r.from = r.to = p;
        r.note = "read at the cursor, " + Ms(host, p) + "ms";
        return r;
    }
    r.from = r.to = (cursor && p > last) ? last : first;
    r.note = "read at " + Ms(host, r.from) + "ms, the nearest point wholly in the fault";
    return r;
}

std::string FormatReadDistance(const plugin::HostView& host, const Reading& r, LoopKind kind,
                               int j) {
    if (j < 0 || j > 2) return {};
    plugin::LineConstant lc;
    std::string text;
    if (!LineForDistances(host, kind, lc, text)) return text;
    if (!r.value) return kNoDistance;
    // At most 64 positions of the stretch, spread evenly over it.
    const int64_t count = static_cast<int64_t>(r.to) - r.from + 1;
    const int64_t step = std::max<int64_t>(1, (count + 63) / 64);
    std::vector<float> km;
    for (int64_t q = r.from; q <= r.to; q += step) {
        const Distance d = DistanceAt(host, lc, kind, j, static_cast<int32_t>(q));
        if (!d.number) {
            // A missing channel is missing at every position.
            if (d.text != kNoDistance) return d.text;
            // Dashes at one position only drop that position from the median.
            continue;
        }
        km.push_back(d.km);
    }
    if (km.empty()) return kNoDistance;
    const size_t mid = km.size() / 2;
    std::nth_element(km.begin(), km.begin() + static_cast<std::ptrdiff_t>(mid), km.end());
    float median = km[mid];
    // For an even count the median is the mean of the middle element and the largest element below
    // it, which nth_element leaves in the lower half: readings 1, 2, 3 and 10 give 2.5.
    if (km.size() % 2 == 0) {
        const float below =
            *std::max_element(km.begin(), km.begin() + static_cast<std::ptrdiff_t>(mid));
        median = (median + below) / 2.0f;
    }
    return DistanceTextOf(median);
}

// ---------------------------------------------------------------------------------------------
// Picture

namespace {

std::string LoopLine(const plugin::HostView& host, int row, const Loop& loop) {
    const int lang = host.Language();
    const char* label = LoopLabel(host.LabelScheme(), row);
    // A loop without values prints language text 64 with only its label.
    if (!loop.values) return plugin::FormatText(GetLangText(lang, 64), label);
    std::string zp, vp, ip;
    const double z = plugin::MetricPrefix(lang, loop.impedance, zp);
    const double v = plugin::MetricPrefix(lang, loop.voltage, vp);
    double i = loop.current;
    // In milli display, currents below 1 are shown times 1000 with the unit of text 231, so 0.25
    // shows as 250; larger currents get a metric prefix.
    if (loop.milli && i < 1.0) {
        i *= 1000.0;
        ip = GetLangText(lang, 231);
    } else {
        i = plugin::MetricPrefix(lang, i, ip);
    }
    return plugin::FormatText(GetLangText(lang, 63), label, z, zp.c_str(), loop.angle, v,
                              vp.c_str(), i, ip.c_str());
}

void DrawFaultLocator(const plugin::HostView& host, int windowWidth, ReadingMode mode,
                      pic::Picture& pic) {
    const int scheme = host.LabelScheme();
    // The separator sits at y 260, the height above which CImpDlg places its check box and button.
    pic.Line(40, 260, windowWidth - 40, 260);
    pic.Text(8, 270, ResidualFromPhases(host) ? kEarthHeadingFromPhases : "ground fault");
    pic.Text(170, 270, "short circuit");
    // Without a matching record, the missing-constants rows replace the distances, and no reading,
    // note or constants column is drawn.
    if (FindLineConstant(host) < 0) {
        // No distance can be had: the rows say which constants are missing and where they go.
        for (int k = 0; k < kMissingConstantLines; ++k)
            pic.Text(8, 290 + 20 * k, MissingConstantsText(host, k));
        return;
    }
    // One reading serves all six loops, so every column reads the same positions.
    const Reading reading = PlanReading(host, mode);
    for (int j = 0; j < 3; ++j) {
        const int y = 290 + 20 * j;
        pic.Text(8, y,
                 std::string(FaultLocatorLabel(scheme, j)) + " : " +
                     FormatReadDistance(host, reading, LoopKind::Earth, j));
        pic.Text(170, y,
                 std::string(FaultLocatorLabel(scheme, 3 + j)) + " : " +
                     FormatReadDistance(host, reading, LoopKind::PhaseToPhase, j));
    }
    if (!reading.note.empty()) pic.Text(8, kReadingNoteY, reading.note);
    for (int k = 0; k < 4; ++k) {
        const std::string text = FormatLineConstant(host, k);
        if (!text.empty()) pic.Text(340, 270 + 20 * k, text);
    }
}

}  // namespace

pic::Picture BuildPicture(const plugin::HostView& host, const Compensation& comp, int windowWidth,
                          ReadingMode mode) {
    const int lang = host.Language();
    pic::Picture pic = plugin::ResultPicture(lang);
    // Rows from the top are the ratio caption, the column heading with the angle mode, then one
    // row per loop every 20 pixels from y 44.
    pic.Text(8, 4, plugin::RatioCaption(lang, host.HenseiType()));
    pic.Text(
        8, 24,
        plugin::FormatText(GetLangText(lang, 62), plugin::AngleCaption(lang, host.IsouMode())));
    const Table t = ComputeTable(host, comp);
    for (int r = 0; r < kLoops; ++r) pic.Text(8, 44 + 20 * r, LoopLine(host, r, t.loops[r]));
    const bool fl = FaultLocator(host);
    if (fl) DrawFaultLocator(host, windowWidth, mode, pic);
    // The time line moves to a lower row when the fault-locator block is drawn.
    pic.Text(8, fl ? kTimeLineYFaultLocator : kTimeLineY, plugin::TimeLine(host));
    return pic;
}

// ---------------------------------------------------------------------------------------------
// Compensation dialogs

bool ParseEntry(const std::string& text, int32_t& value) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    size_t k = b;
    if (k < e && (text[k] == '+' || text[k] == '-')) ++k;
    // Leading and trailing blanks are trimmed, one sign is allowed and at least one digit must
    // follow: "+" and "" fail, " -12 " gives -12, and "1e3" fails.
    if (k == e) return false;
    for (size_t q = k; q < e; ++q)
        if (!std::isdigit(static_cast<unsigned char>(text[q]))) return false;
    const std::string digits = text.substr(b, e - b);
    errno = 0;
    // strtoll reports overflow through errno, cleared just before the call; a value outside int32
    // is refused too, so "3000000000" fails.
    const long long v = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int FirstOutOfRange(const int32_t* values, int count) {
    for (int k = 0; k < count; ++k)
        if (values[k] < 0 || values[k] > 1000) return k;
    return -1;
}

const char* PropertyRangeMessage(int index) {
    static const char* const texts[4] = {
        "As for real number of the main feeder, enter a number \nfrom 0 among 1000",
        "As for imaginary number of the main feeder, enter a number \nfrom 0 among 1000",
        "As for real number of the other feeder, enter a number \nfrom 0 among 1000",
        "As for imaginary number of the other feeder, enter a number \nfrom 0 among 1000",
    };
    // Indices outside 0-3 give an empty message.
    return (index >= 0 && index < 4) ? texts[index] : "";
}

const char* SelmarRangeMessage(int index) {
    static const char* const texts[2] = {
        "As for the main feeder, enter a number \nfrom 0 among 1000",
        "As for the other feeder, enter a number \nfrom 0 among 1000",
    };
    return (index >= 0 && index < 2) ? texts[index] : "";
}

// The variant-2 dialog shows a third of the stored real part, using integer division.
int32_t SelmarShown(int32_t storedRe) { return storedRe / 3; }

void SelmarStore(int32_t mainEntry, int32_t otherEntry, Compensation& comp) {
    // Each entry fills both the real and the imaginary part with three times its value: entry 20
    // stores 60 and 60, which SelmarShown shows again as 20.
    comp.mainRe = comp.mainIm = 3 * mainEntry;
    comp.otherRe = comp.otherIm = 3 * otherEntry;
}

}  // namespace ohm
