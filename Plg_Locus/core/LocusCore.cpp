#include "Plg_Locus/core/LocusCore.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "common/LangText.h"
#include "common/TimeText.h"
#include "ElemConf/core/RelayGeometry.h"
#include "plugin/ValueRules.h"

namespace locus {

namespace {

constexpr double kDeg = kCalcPi / 180.0;

bool OneOf(int t, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), t) != list.end();
}

// Inputs 0-3 of the request by measured phase.
constexpr int kPhaseInputs[7][4] = {
    {kVa, kIa, kI0, kIs0}, {kVb, kIb, kI0, kIs0}, {kVc, kIc, kI0, kIs0}, {kV0, kI0, kI0, kIs0},
    {kVa, kIa, kVb, kIb},  {kVb, kIb, kVc, kIc},  {kVc, kIc, kVa, kIa},
};

bool ValidPhase(int p) { return p >= 0 && p <= 6; }
bool ValidPlane(int p) { return p >= kPlaneRX && p <= kPlaneTI; }

void NoValue(CalcRequest& req) {
    req.A = req.B = 0.0;
    req.C = req.D = -1.0;
}

double RecordHosei(const LocusSlot& s) { return s.rec ? plugin::ChannelHosei(*s.rec) : 0.0; }

// The channel's own cycle length, or 0 when it has none.
int32_t CycOf(const LocusSlot& s) { return s.rec && s.rec->Cyc >= 1 ? s.rec->Cyc : 0; }

// The measures of the inputs' windows over a run of points at increasing sample indices: one
// sliding fundamental per channel and window length, so that each point costs a few samples
// instead of whole windows. A null Windows stands for the per-point computation.
class Windows {
public:
    CalcWindowMeasures At(const LocusSlot& s, const int16_t* last, int32_t n) {
        const int id = s.analog >= 0 ? s.analog : kAnalogChannels + s.computed;
        for (Track& t : tracks_)
            if (t.id == id && t.n == n) return t.f.At(last, n);
        tracks_.push_back(Track{id, n, {}});
        return tracks_.back().f.At(last, n);
    }

private:
    struct Track {
        int id;
        int32_t n;
        CalcSlidingFundamental f;
    };
    std::vector<Track> tracks_;
};

// True RMS of a slot's window (found at last), per point or from the run's measures.
double SlotRms(Windows* w, const LocusSlot& s, const int16_t* last, int32_t n, double scale) {
    if (w == nullptr) return CalcRms(last, n, scale);
    return CalcRmsMeasured(w->At(s, last, n), n, scale);
}

// Phase angle of slot c's window against slot r's, per point or from the run's measures.
double SlotAngle(Windows* w, const LocusSlot& r, const int16_t* rw, const LocusSlot& c,
                 const int16_t* cw, int32_t n) {
    if (w == nullptr) return CalcPhaseAngle(rw, cw, n, RecordHosei(r), RecordHosei(c));
    return CalcPhaseAngleMeasured(w->At(r, rw, n), w->At(c, cw, n), rw == cw, RecordHosei(r),
                                  RecordHosei(c));
}

// A phasor-tip point of the channel in slot ch against the reference in slot ref.
void PhasorTip(CalcRequest& req, const LocusInputs& in, int ch, int ref, int32_t m,
               const LocusEnv& env, Windows* w) {
    NoValue(req);
    const LocusSlot& c = in[ch];
    const LocusSlot& r = in[ref];
    if (!c.present() || !r.present()) return;
    const int32_t cyc = CycOf(c);
    const int16_t* cw = SlotSpan(env.host, c, m, cyc);
    const int16_t* rw = SlotSpan(env.host, r, m, cyc);
    if (cyc < 1 || cw == nullptr || rw == nullptr) return;
    const double mag = SlotRms(w, c, cw, cyc, LocusChannelScale(*c.rec, env.henseiType));
    if (w != nullptr) {
        // In a run the tip is turned by the direction of the phase angle, not through the angle.
        CalcDirection d;
        if (rw != cw) {
            const CalcWindowMeasures ref = w->At(r, rw, cyc);
            d = CalcSignalDirection(CalcReferenceDirection(ref, CalcTurnOf(RecordHosei(r))),
                                    w->At(c, cw, cyc), CalcTurnOf(RecordHosei(c)));
        }
        req.A = mag * d.c;
        req.B = mag * d.s;
        return;
    }
    const double phi = SlotAngle(w, r, rw, c, cw, cyc) * kDeg;
    req.A = mag * std::cos(phi);
    req.B = mag * std::sin(phi);
}

// Slots of the phasor-tip and current-time choices.
int VoltageChoice(int choice) {
    static constexpr int kSlots[8] = {kVa, kVb, kVc, kV0, kVab, kVbc, kVca, kVres};
    return choice >= 0 && choice < 8 ? kSlots[choice] : -1;
}
int CurrentChoice(int choice) {
    static constexpr int kSlots[7] = {kIa, kIb, kIc, kI0, kIab, kIbc, kIca};
    return choice >= 0 && choice < 7 ? kSlots[choice] : -1;
}

// A current-time point of the channel in slot `slot`: its RMS against the point's time.
void CurrentTimePoint(CalcRequest& req, const LocusInputs& in, int slot, int32_t m,
                      const LocusEnv& env, Windows* w) {
    NoValue(req);
    const LocusSlot& c = in[slot];
    if (!c.present() || c.rec->Sample <= 0) return;
    const int32_t cyc = CycOf(c);
    const int16_t* cw = SlotSpan(env.host, c, m, cyc);
    if (cyc < 1 || cw == nullptr) return;
    req.A = SlotRms(w, c, cw, cyc, LocusChannelScale(*c.rec, env.henseiType));
    req.B = static_cast<double>(m) / static_cast<double>(c.rec->Sample);
}

Phasor Compose(const Phasor& a, const Phasor& b, double k) {
    Phasor out;
    double third = 0, fourth = 0;
    ComposePhasors(a.mag, b.mag, a.ang, b.ang, k, &out.mag, &out.ang, &third, &fourth);
    return out;
}

void TipFrom(CalcRequest& req, const Phasor& v, double phiDeg) {
    if (phiDeg < 0) phiDeg += 360.0;
    req.A = v.mag * std::cos(phiDeg * kDeg);
    req.B = v.mag * std::sin(phiDeg * kDeg);
    req.C = req.D = -1.0;
}

Phasor PhasorOf(const LocusEnv& env, const LocusSlot& ref, const LocusSlot& ch, int32_t m,
                bool turn, Windows* w);

void PhaseVoltagePoint(CalcRequest& req, const LocusInputs& in, int phase, int32_t m,
                       const LocusEnv& env, Windows* w) {
    const int x = phase == 1 ? 1 : phase == 2 ? 2 : 0;
    const Phasor ix = PhasorOf(env, in[kRef], in[kIa + x], m, true, w);
    const Phasor i0 = PhasorOf(env, in[kRef], in[kI0], m, true, w);
    const Phasor vx = PhasorOf(env, in[kRef], in[kVa + x], m, true, w);
    const Phasor s = Compose(ix, i0, 1.0);
    TipFrom(req, vx, vx.ang - s.ang);
}

void LineVoltagePoint(CalcRequest& req, const LocusInputs& in, int phase, int32_t m,
                      const LocusEnv& env, Windows* w) {
    const int x = phase == 5 ? 1 : phase == 6 ? 2 : 0;
    const int y = (x + 1) % 3;
    const Phasor ix = PhasorOf(env, in[kRef], in[kIa + x], m, true, w);
    const Phasor iy = PhasorOf(env, in[kRef], in[kIa + y], m, true, w);
    const Phasor vx = PhasorOf(env, in[kRef], in[kVa + x], m, true, w);
    const Phasor vy = PhasorOf(env, in[kRef], in[kVa + y], m, true, w);
    const Phasor i = Compose(ix, iy, -1.0);
    const Phasor v = Compose(vx, vy, -1.0);
    TipFrom(req, v, v.ang - i.ang);
}

// Puts slot s into input i of the request (absent when the slot is empty or does not fit).
void SetInput(CalcRequest& req, int i, const LocusInputs& in, int s, int32_t m,
              const LocusEnv& env) {
    const LocusSlot& c = in[s];
    const int16_t* w = c.present() ? SlotSpan(env.host, c, m, req.n) : nullptr;
    req.inputs[i] = w;
    req.corrections[i] = w ? RecordHosei(c) : 0.0;
    req.scales[i] = w ? LocusChannelScale(*c.rec, env.henseiType) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Inputs

LocusInputs GatherLocusInputs(const plugin::HostView& host) {
    LocusInputs in;
    auto analog = [&](int s, int c) {
        const OscChannelRecord* rec = host.Channel(c);
        if (c < 0 || rec == nullptr) return;
        in.slot[s].analog = c;
        in.slot[s].rec = rec;
    };
    for (int e = 0; e < 4; ++e) analog(kVa + e, host.SetChannel(0, kSouVa + e));
    for (int e = 0; e < 4; ++e) analog(kIa + e, host.SetChannel(1, kSouIa + e));
    analog(kIs0, host.SetChannel(2, kSouI0Other));
    for (int e = 0; e < 3; ++e) analog(kIsa + e, host.SetChannel(2, kSouIaOther + e));
    analog(kRef, host.ReferenceChannel());
    auto computed = [&](int s, int k) {
        const OscChannelRecord* rec = host.ComputedChannel(k);
        if (rec == nullptr || rec->Length == 0) return;
        in.slot[s].computed = k;
        in.slot[s].rec = rec;
    };
    for (int k = 0; k < 6; ++k) computed(kVab + k, k);
    computed(kVres, 7);
    return in;
}

const int16_t* SlotSpan(const plugin::HostView& host, const LocusSlot& s, int32_t m,
                        int32_t count) {
    if (s.analog >= 0) return host.Span(s.analog, m, count);
    if (s.computed >= 0) return host.ComputedSpan(s.computed, m, count);
    return nullptr;
}

double LocusChannelScale(const OscChannelRecord& ch, int henseiType) {
    return plugin::ChannelUsable(ch) ? plugin::ChannelScaleMilli65(ch, henseiType) : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Range and points

int32_t LocusRange::Count() const {
    if (empty() || !(step > 0)) return 0;
    return static_cast<int32_t>(std::floor((last - first) / step + 1e-9)) + 1;
}

LocusRange MakeLocusRange(const LocusSettings& k, double fs, int32_t n, int32_t commonLength) {
    LocusRange r;
    if (!(fs > 0) || n < 1 || !std::isfinite(k.StartTime) || !std::isfinite(k.EndTime)) return r;
    auto index = [&](double msec) {
        return std::clamp<int64_t>(SampleAtTime(msec, fs), -1000000000000, 1000000000000);
    };
    const int64_t top = std::min<int64_t>(commonLength, kMaxPoints) - 1;
    int64_t first = std::max<int64_t>(index(k.StartTime), n);
    int64_t last = std::max<int64_t>(index(k.EndTime), first);
    last = std::min(last, top);
    if (first > last) return r;
    r.first = static_cast<int32_t>(first);
    r.last = static_cast<int32_t>(last);
    r.step = k.Step == 0 ? 1.0 : k.Step == 1 ? n / 5.0 : n * 0.5;
    r.markInterval = k.TStep * fs / 1000.0;
    return r;
}

LocusPoints::LocusPoints()
    : x(kMaxPoints, 0.0),
      y(kMaxPoints, 0.0),
      mag(kMaxPoints, 0.0),
      c(kMaxPoints, -1.0),
      d(kMaxPoints, -1.0) {}

int FirstRelayType(const plugin::HostView& host, int reg) {
    const RelayElementRecord* r = host.Relay(reg, 0);
    if (r == nullptr || r->type < 0) return -1;
    return r->type;
}

void CompensationFactors(const plugin::HostView& host, int reg, int plane, double out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0.0;
    const int first = FirstRelayType(host, reg);
    if (first < 0) return;
    double v[elemconf::kRelayParamCount];
    auto take = [&](int t, const char* const names[4], double factor) {
        for (int i = 0; i < 4; ++i) {
            const double p = elemconf::ParamByName(t, v, names[i]);
            out[i] = std::isfinite(p) ? factor * p : 0.0;
        }
    };
    static const char* const kKor[4] = {"Kor", "Kol", "Kor'", "Kol'"};
    static const char* const kK[4] = {"K1", "K1", "K2", "K2"};
    if (plane == kPlaneRX) {
        if (first == 7) {
            elemconf::SlotValues(*host.Relay(reg, 0), v);
            take(7, kKor, 1.0);
            return;
        }
        if (first == 2 || first == 13) return;
    }
    if (plane != kPlaneRX && plane != kPlaneXR) return;
    for (int s = 0; s < kRelaysPerRegistration; ++s) {
        const RelayElementRecord* r = host.Relay(reg, s);
        if (r == nullptr || r->type < 0) break;
        const int t = r->type;
        if (plane == kPlaneRX && OneOf(t, {5, 6, 10, 19})) {
            elemconf::SlotValues(*r, v);
            take(t, kKor, 1.0);
        } else if (plane == kPlaneXR && (t == 25 || t == 29)) {
            elemconf::SlotValues(*r, v);
            take(t, kK, 3.0);
        }
    }
}

LocusEnv MakeLocusEnv(const plugin::HostView& host, int reg, const LocusSettings& k) {
    LocusEnv env;
    env.host = host;
    env.relayType = FirstRelayType(host, reg);
    CompensationFactors(host, reg, k.Kdisp, env.comp);
    env.henseiType = host.HenseiType();
    env.isouMode = host.IsouMode();
    env.zeros.assign(static_cast<size_t>(std::clamp(host.N(), 1, kMaxPoints)), 0);
    return env;
}

Phasor ChannelPhasor(const LocusEnv& env, const LocusSlot& ref, const LocusSlot& ch, int32_t m,
                     bool turn) {
    return PhasorOf(env, ref, ch, m, turn, nullptr);
}

namespace {

Phasor PhasorOf(const LocusEnv& env, const LocusSlot& ref, const LocusSlot& ch, int32_t m,
                bool turn, Windows* w) {
    Phasor p;
    if (!ref.present() || !ch.present()) return p;
    const int32_t cyc = CycOf(ch);
    const int16_t* cw = SlotSpan(env.host, ch, m, cyc);
    const int16_t* rw = SlotSpan(env.host, ref, m, cyc);
    if (cyc < 1 || cw == nullptr || rw == nullptr) return p;
    p.mag = SlotRms(w, ch, cw, cyc, LocusChannelScale(*ch.rec, env.henseiType));
    p.ang = SlotAngle(w, ref, rw, ch, cw, cyc);
    if (turn && env.isouMode == 0 && p.ang != 0.0) p.ang = 360.0 - p.ang;
    return p;
}

}  // namespace

void FillLocusRequest(CalcRequest& req, const LocusInputs& in, const LocusSettings& k, int32_t m,
                      const LocusEnv& env) {
    req = CalcRequest{};
    const int phase = ValidPhase(k.Kiseki_YouSou) ? k.Kiseki_YouSou : 0;
    const bool line = phase >= 4;
    req.n = env.host.N();
    req.reference = in[kRef].present() ? SlotSpan(env.host, in[kRef], m, req.n) : nullptr;
    req.referenceCorrection = RecordHosei(in[kRef]);
    req.rectangular = 1;
    req.trueRms = k.Keisan == 0 ? 1 : 0;
    switch (k.Kdisp) {
        case kPlaneRX: req.kind = line ? kCalcKindImpedanceLineToLine : kCalcKindImpedance; break;
        case kPlaneVI: req.kind = line ? kCalcKindPhasorSums : kCalcKindMagnitudePair; break;
        case kPlaneDGR: req.kind = kCalcKindPhasorDifference; break;
        case kPlaneXR:
            req.kind = line ? kCalcKindImpedanceLineToLineSwapped : kCalcKindImpedanceSwapped;
            break;
        default: break;
    }
    for (int i = 0; i < 4; ++i) SetInput(req, i, in, kPhaseInputs[phase][i], m, env);
    for (int i = 0; i < 4; ++i) req.corrections[4 + i] = phase == 3 ? 0.0 : env.comp[i];
    req.A = req.B = -1.0;
}

namespace {

// Input 2 of the sub-current routines: the zero wave of the environment.
constexpr int kZeroWave = -2;

// CalcByKind on the filled request, with the windows' measures from the run when there is one.
// slots[i] is the slot input i was filled from (kZeroWave for the zero wave); an input or a
// reference that is not that slot's window at m is summed on the spot.
void ByKindPoint(CalcRequest& req, const LocusInputs& in, const int slots[4], int32_t m,
                 const LocusEnv& env, Windows* w) {
    if (w == nullptr) return CalcByKind(req);
    auto measure = [&](int slot, const int16_t* last) {
        if (slot == kZeroWave) return CalcWindowMeasures{};
        if (slot > 0 && SlotSpan(env.host, in[slot], m, req.n) == last)
            return w->At(in[slot], last, req.n);
        return CalcMeasureWindow(last, req.n);
    };
    const CalcWindowMeasures ref = measure(kRef, req.reference);
    CalcWindowMeasures values[4];
    const CalcWindowMeasures* inputs[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (req.inputs[i] == nullptr) continue;
        values[i] = measure(slots[i], req.inputs[i]);
        inputs[i] = &values[i];
    }
    CalcByKindMeasured(req, ref, inputs);
}

// How the points of a request-kind plane take their inputs.
enum class KindForm {
    None,      // the plane's points are not of a request kind
    Phase,     // inputs 0-3 by the measured phase
    SubLine,   // input 3 the sub-current of the line loop
    SubPhase,  // input 3 the sub-current of the phase loop, input 2 the zero wave, kind 20
};

// The form of the points of the first element's type t on the plane for the measured phase, and
// the slots of inputs 0-3 (kZeroWave for the zero wave).
KindForm KindSlots(int t, int plane, int phase, int slots[4]) {
    for (int i = 0; i < 4; ++i) slots[i] = kPhaseInputs[ValidPhase(phase) ? phase : 0][i];
    if (plane == kPlaneXR && OneOf(t, {39, 46})) {
        slots[3] = kIsa + (phase == 5 ? 1 : phase == 6 ? 2 : 0);
        return KindForm::SubLine;
    }
    if (plane == kPlaneXR && OneOf(t, {41, 42, 57, 58})) {
        slots[3] = kIsa + (phase == 1 ? 1 : phase == 2 ? 2 : 0);
        slots[2] = kZeroWave;
        return KindForm::SubPhase;
    }
    if (plane >= kPlaneRX && plane <= kPlaneXR) return KindForm::Phase;
    return KindForm::None;
}

// The changes of the sub-current forms to the request FillLocusRequest filled for sample m.
void SubCurrentInputs(CalcRequest& req, KindForm form, const int slots[4], const LocusInputs& in,
                      int32_t m, const LocusEnv& env) {
    if (form != KindForm::SubLine && form != KindForm::SubPhase) return;
    SetInput(req, 3, in, slots[3], m, env);
    if (form != KindForm::SubPhase) return;
    req.inputs[2] = env.zeros.data() + (env.zeros.size() - 1);
    req.n = std::min<int32_t>(req.n, static_cast<int32_t>(env.zeros.size()));
    req.corrections[2] = 0.0;
    req.scales[2] = 0.0;
    req.kind = kCalcKindImpedanceLineToLineSwapped;
}

// The points of the phasor-tip and current-time planes: the tip of the channel in slot ch
// against the reference in slot ref, or (time) the channel's RMS against time.
struct TipForm {
    int ch = -1;  // -1: no value
    int ref = kRef;
    bool time = false;
};

// The tip form of the first element's type t on the plane for the phase of k; false when the
// plane's points are not of that form (the voltage routines, the request kinds). Bounds the
// phase of k as the points of type 50, 54 and 55 bound it.
bool TipSlots(int t, int plane, LocusSettings& k, TipForm& f) {
    const int phase = k.Kiseki_YouSou;
    f = TipForm{};
    if (plane == kPlaneVV && OneOf(t, {21, 22, 26, 27, 32, 37})) return false;
    if (plane == kPlaneII && OneOf(t, {50, 54, 55})) {
        if (k.Kiseki_YouSou > 2) k.Kiseki_YouSou = 0;
        f.ch = CurrentChoice(k.Kiseki_YouSou);
    } else if (plane == kPlaneVV && t == 51) {
        f.ch = VoltageChoice(7);
    } else if (plane == kPlaneII && t == 52) {
        f.ch = kI0;
        f.ref = kV0;
    } else if (plane == kPlaneTI && t == 53) {
        f.ch = CurrentChoice(3);
        f.time = true;
    } else if (plane == kPlaneVV && t == 56) {
        f.ch = VoltageChoice(3);
    } else if (plane == kPlaneII) {
        f.ch = CurrentChoice(phase);
    } else if (plane == kPlaneVV) {
        f.ch = VoltageChoice(phase);
    } else if (plane == kPlaneTI) {
        f.ch = CurrentChoice(phase);
        f.time = true;
    } else {
        return false;
    }
    return true;
}

void ComputePoint(CalcRequest& req, const LocusInputs& in, LocusSettings& k, int32_t m,
                  const LocusEnv& env, Windows* w) {
    const int t = env.relayType;
    const int plane = k.Kdisp;
    const int phase = k.Kiseki_YouSou;
    if (req.reference == nullptr && plane >= kPlaneRX && plane <= kPlaneXR) return NoValue(req);
    if (plane == kPlaneVV && OneOf(t, {21, 26})) return LineVoltagePoint(req, in, phase, m, env, w);
    if (plane == kPlaneVV && OneOf(t, {22, 27, 32, 37}))
        return PhaseVoltagePoint(req, in, phase, m, env, w);
    int slots[4];
    const KindForm form = KindSlots(t, plane, phase, slots);
    if (form == KindForm::SubLine || form == KindForm::SubPhase) {
        SubCurrentInputs(req, form, slots, in, m, env);
        return ByKindPoint(req, in, slots, m, env, w);
    }
    TipForm tip;
    if (TipSlots(t, plane, k, tip)) {
        if (tip.ch < 0) return NoValue(req);
        if (tip.time) return CurrentTimePoint(req, in, tip.ch, m, env, w);
        return PhasorTip(req, in, tip.ch, tip.ref, m, env, w);
    }
    if (form == KindForm::Phase) return ByKindPoint(req, in, slots, m, env, w);
    return NoValue(req);
}

// Where the windows of n samples of one channel that fit lie: those ending at samples lo to hi,
// at base + m (none when lo > hi).
struct WindowStretch {
    int id = -1;  // the channel: its analog index, or kAnalogChannels on for a computed one
    const int16_t* base = nullptr;
    int32_t lo = 0, hi = -1;
    const int16_t* Window(int32_t m) const { return m >= lo && m <= hi ? base + m : nullptr; }
};

int ChannelId(const LocusSlot& s) { return s.analog >= 0 ? s.analog : kAnalogChannels + s.computed; }

// The stretch of the windows of n samples of the present slot s that end at the range's samples;
// false when they do not lie one after another in one buffer.
bool FitWindows(const LocusSlot& s, const LocusRange& range, const LocusEnv& env, int32_t n,
                WindowStretch& l) {
    l = WindowStretch{};
    l.id = ChannelId(s);
    // The windows of a length that fit a channel are those from its first full window to the
    // end of its buffer: the ones of the range's samples are one stretch of them.
    const int32_t a = range.first;
    const int32_t b = range.last;
    auto fits = [&](int32_t m) { return SlotSpan(env.host, s, m, n) != nullptr; };
    if (fits(a)) {
        l.lo = a;
        int32_t good = a, bad = b + 1;
        if (fits(b)) good = b;
        while (bad - good > 1 && good != b) {
            const int32_t mid = good + (bad - good) / 2;
            (fits(mid) ? good : bad) = mid;
        }
        l.hi = good;
    } else if (fits(b)) {
        l.hi = b;
        int32_t bad = a, good = b;
        while (good - bad > 1) {
            const int32_t mid = bad + (good - bad) / 2;
            (fits(mid) ? good : bad) = mid;
        }
        l.lo = good;
    }
    if (l.lo <= l.hi) {
        l.base = SlotSpan(env.host, s, l.lo, n) - l.lo;
        if (SlotSpan(env.host, s, l.hi, n) != l.base + l.hi) return false;
    }
    return true;
}

// The samples first to last of a run, those from lo to hi where every stretch's windows fit by
// block(m0, count) in blocks of at most `block` points, the others one by one by one(m).
template <class Block, class One>
void SweepInBlocks(int32_t first, int32_t last, const WindowStretch* stretches, int count,
                   bool any, int32_t block, const Block& inBlock, const One& one) {
    int32_t lo = first, hi = last;
    if (!any) hi = lo - 1;
    for (int l = 0; l < count; ++l) {
        lo = std::max(lo, stretches[l].lo);
        hi = std::min(hi, stretches[l].hi);
    }
    if (lo > hi) {
        for (int32_t m = first; m <= last; ++m) one(m);
        return;
    }
    for (int32_t m = first; m < lo; ++m) one(m);
    for (int32_t m0 = lo; m0 <= hi; m0 += block) inBlock(m0, std::min(block, hi - m0 + 1));
    for (int32_t m = hi + 1; m <= last; ++m) one(m);
}

// The points of a run on a request-kind plane, in phasor form: what stays the same from point to
// point (the request's kind and factors, each input's slot, scale and correction, where each
// channel's windows lie) is settled once for the run, each channel's window measures are carried
// on from point to point, and the kind combines the inputs' magnitudes and directions without
// going through angles. The points equal those of ComputePoint within rounding.
class KindRun {
public:
    // Settles the run over the range; false when its points are not of a request kind (or a
    // channel's windows do not lie one after the other in its buffer), and the run is not used.
    bool Plan(const LocusRange& range, const LocusInputs& in, const LocusSettings& k,
              const LocusEnv& env);
    // A, B, C and D of the point at sample m into the run's request.
    void Point(int32_t m);
    const CalcRequest& Result() const { return req_; }
    // The points of samples first to last, one a sample, each given to put(m, A, B, C, D): those
    // whose windows all lie inside their buffers a block at a time, every channel's windows of a
    // block carried on from its first (CalcSlideWindows) and the block's points combined together
    // (CalcByKindBlock); the few at the ends where a window does not fit one by one by Point.
    template <class Put>
    void Sweep(int32_t first, int32_t last, const Put& put);

private:
    // The windows of one channel that fit, and their measures from point to point.
    struct Lane : WindowStretch {
        CalcSlidingFundamental sums;
    };
    struct Input {
        int lane = -1;  // -1: absent, or the zero wave
        bool zero = false;
        CalcTurn turn;
        CalcInputMagnitudeRule magnitude{0, 0.0, false};
    };
    // The lane of a present slot; -1 when its windows are not laid out one after another.
    int LaneOf(const LocusSlot& s, const LocusRange& range, const LocusEnv& env);

    // The windows of the lanes and the results over a block of points.
    void PlanBlocks(const int slots[4]);
    template <class Put>
    void Block(int32_t m0, int32_t count, const Put& put);

    static constexpr int kLanes = 5;  // the reference and four inputs
    static constexpr int32_t kMaxBlock = 512;
    Lane lanes_[kLanes];
    int32_t block_ = 0;  // points of a block: a cycle at most
    std::vector<double> sums_;
    std::vector<int64_t> squares_;
    CalcWindowBlock windows_[kLanes];
    CalcBlockInput blockInputs_[4];
    CalcBlockResults results_;
    int laneCount_ = 0;
    int ref_ = -1;
    CalcTurn refTurn_;
    Input inputs_[4];
    int32_t n_ = 0;
    CalcRequest req_;
};

int KindRun::LaneOf(const LocusSlot& s, const LocusRange& range, const LocusEnv& env) {
    const int id = ChannelId(s);
    for (int i = 0; i < laneCount_; ++i)
        if (lanes_[i].id == id) return i;
    if (!FitWindows(s, range, env, n_, lanes_[laneCount_])) return -1;
    return laneCount_++;
}

bool KindRun::Plan(const LocusRange& range, const LocusInputs& in, const LocusSettings& k,
                   const LocusEnv& env) {
    if (range.empty()) return false;
    int slots[4];
    const KindForm form = KindSlots(env.relayType, k.Kdisp, k.Kiseki_YouSou, slots);
    if (form == KindForm::None) return false;
    FillLocusRequest(req_, in, k, range.first, env);
    SubCurrentInputs(req_, form, slots, in, range.first, env);
    n_ = req_.n;
    if (n_ != env.host.N() || n_ < 1) return false;
    if (in[kRef].present()) {
        ref_ = LaneOf(in[kRef], range, env);
        if (ref_ < 0) return false;
        refTurn_ = CalcTurnOf(RecordHosei(in[kRef]));
    }
    for (int i = 0; i < 4; ++i) {
        Input& p = inputs_[i];
        if (slots[i] == kZeroWave) {
            p.zero = true;
            continue;
        }
        const LocusSlot& c = in[slots[i]];
        if (!c.present()) continue;
        p.lane = LaneOf(c, range, env);
        if (p.lane < 0) return false;
        p.turn = CalcTurnOf(RecordHosei(c));
        p.magnitude = CalcInputMagnitudeRule(n_, LocusChannelScale(*c.rec, env.henseiType),
                                             req_.trueRms != 0);
    }
    PlanBlocks(slots);
    return true;
}

void KindRun::PlanBlocks(const int slots[4]) {
    using From = CalcBlockInput::From;
    block_ = std::min(n_, kMaxBlock);
    const size_t b = static_cast<size_t>(block_);
    sums_.assign(b * (2 * kLanes + 4), 0.0);
    squares_.assign(b * kLanes, 0);
    for (int l = 0; l < kLanes; ++l) {
        windows_[l].re = sums_.data() + b * (2 * l);
        windows_[l].im = sums_.data() + b * (2 * l + 1);
        windows_[l].squares = squares_.data() + b * l;
    }
    double* r = sums_.data() + b * (2 * kLanes);
    results_ = CalcBlockResults{r, r + b, r + 2 * b, r + 3 * b};
    for (int i = 0; i < 4; ++i) {
        const Input& p = inputs_[i];
        CalcBlockInput& q = blockInputs_[i];
        q.turn = p.turn;
        q.magnitude = p.magnitude;
        if (slots[i] == kZeroWave) {
            q.from = From::Zero;
            q.magnitude = CalcInputMagnitudeRule(n_, 0.0, req_.trueRms != 0);
        } else if (p.lane < 0) {
            q.from = From::Absent;
        } else if (p.lane == ref_) {
            q.from = From::Reference;
        } else {
            q.from = From::Windows;
            q.windows = &windows_[p.lane];
        }
    }
}

template <class Put>
void KindRun::Block(int32_t m0, int32_t count, const Put& put) {
    const int16_t* last[kLanes];
    for (int l = 0; l < laneCount_; ++l) last[l] = lanes_[l].base + m0;
    CalcSlideWindows(last, laneCount_, n_, count, windows_);
    CalcByKindBlock(req_, windows_[ref_], refTurn_, blockInputs_, count, results_);
    for (int32_t j = 0; j < count; ++j)
        put(m0 + j, results_.A[j], results_.B[j], results_.C[j], results_.D[j]);
}

template <class Put>
void KindRun::Sweep(int32_t first, int32_t last, const Put& put) {
    // The points where the reference's and every input's windows fit.
    WindowStretch stretches[kLanes];
    for (int l = 0; l < laneCount_; ++l) stretches[l] = lanes_[l];
    SweepInBlocks(
        first, last, stretches, laneCount_, ref_ >= 0, block_,
        [&](int32_t m0, int32_t count) { Block(m0, count, put); },
        [&](int32_t m) {
            Point(m);
            put(m, req_.A, req_.B, req_.C, req_.D);
        });
}

void KindRun::Point(int32_t m) {
    const int16_t* ref = ref_ >= 0 ? lanes_[ref_].Window(m) : nullptr;
    if (ref == nullptr) return NoValue(req_);
    const CalcWindowMeasures refSums = lanes_[ref_].sums.At(ref, n_);
    const CalcDirection frame = CalcReferenceDirection(refSums, refTurn_);
    CalcInputPhasor p[4];
    for (int i = 0; i < 4; ++i) {
        const Input& s = inputs_[i];
        if (s.zero) {
            // A wave of zeros: no magnitude, whatever its direction.
            p[i].present = true;
            p[i].magnitude = CalcInputMagnitude(CalcWindowMeasures{}, n_, 0.0, req_.trueRms != 0);
            p[i].direction = CalcSignalDirection(frame, CalcWindowMeasures{}, s.turn);
            continue;
        }
        if (s.lane < 0) continue;
        Lane& l = lanes_[s.lane];
        const int16_t* w = l.Window(m);
        if (w == nullptr) continue;
        const CalcWindowMeasures& sums = w == ref ? refSums : l.sums.At(w, n_);
        p[i].present = true;
        p[i].magnitude = s.magnitude(sums);
        if (w != ref) p[i].direction = CalcSignalDirection(frame, sums, s.turn);
    }
    CalcByKindPhasors(req_, p);
}

// The points of a run on the phasor-tip and current-time planes, one a sample, a block at a
// time: what stays the same from point to point (the channel, the reference, the window length,
// scale and corrections) is settled once for the run, the windows of the channel (and of the
// reference for a tip) are carried on from the block's first (CalcSlideWindows), and each
// point's magnitude comes from its sum of squares and its direction against the reference's
// window as KindRun takes it (the phase the sums share drops out). The points equal those of
// ComputePoint within rounding.
class TipRun {
public:
    // Settles the run over the range; false when its points are not of a tip form (or a
    // channel's windows do not lie one after the other in its buffer), and the run is not used.
    // Bounds the phase of k as ComputePoint bounds it.
    bool Plan(const LocusRange& range, const LocusInputs& in, LocusSettings& k,
              const LocusEnv& env);
    // The points of samples first to last, each given to put(m, A, B, C, D): those whose
    // windows lie inside their buffers a block at a time, the others one by one by one(m).
    template <class Put, class One>
    void Sweep(int32_t first, int32_t last, const Put& put, const One& one);

private:
    static constexpr int32_t kMaxBlock = 512;
    WindowStretch lanes_[2];  // the channel's, then the reference's unless it is the channel
    int laneCount_ = 0;
    bool time_ = false;
    int32_t n_ = 0;
    double scale_ = 0.0;
    double sample_ = 0.0;  // the channel's sample rate, for the time of a current-time point
    CalcTurn turn_, refTurn_;
    int32_t block_ = 0;
    std::vector<double> sums_;
    std::vector<int64_t> squares_;
    CalcWindowBlock windows_[2];
};

bool TipRun::Plan(const LocusRange& range, const LocusInputs& in, LocusSettings& k,
                  const LocusEnv& env) {
    if (range.empty()) return false;
    TipForm f;
    if (!TipSlots(env.relayType, k.Kdisp, k, f) || f.ch < 0) return false;
    const LocusSlot& c = in[f.ch];
    if (!c.present()) return false;
    n_ = CycOf(c);
    if (n_ < 1) return false;
    time_ = f.time;
    if (time_) {
        if (c.rec->Sample <= 0) return false;
        sample_ = static_cast<double>(c.rec->Sample);
    }
    scale_ = LocusChannelScale(*c.rec, env.henseiType);
    turn_ = CalcTurnOf(RecordHosei(c));
    if (!FitWindows(c, range, env, n_, lanes_[0])) return false;
    laneCount_ = 1;
    if (!time_) {
        const LocusSlot& r = in[f.ref];
        if (!r.present()) return false;
        refTurn_ = CalcTurnOf(RecordHosei(r));
        if (ChannelId(r) != lanes_[0].id) {
            if (!FitWindows(r, range, env, n_, lanes_[1])) return false;
            laneCount_ = 2;
        }
    }
    block_ = std::min(n_, kMaxBlock);
    const size_t b = static_cast<size_t>(block_);
    sums_.assign(b * 4, 0.0);
    squares_.assign(b * 2, 0);
    for (int l = 0; l < 2; ++l) {
        windows_[l].re = sums_.data() + b * (2 * l);
        windows_[l].im = sums_.data() + b * (2 * l + 1);
        windows_[l].squares = squares_.data() + b * l;
    }
    return true;
}

template <class Put, class One>
void TipRun::Sweep(int32_t first, int32_t last, const Put& put, const One& one) {
    auto block = [&](int32_t m0, int32_t count) {
        const int16_t* ends[2];
        for (int l = 0; l < laneCount_; ++l) ends[l] = lanes_[l].base + m0;
        CalcSlideWindows(ends, laneCount_, n_, count, windows_);
        const CalcWindowBlock c = windows_[0];
        const CalcWindowBlock r = windows_[1];
        for (int32_t j = 0; j < count; ++j) {
            const CalcWindowMeasures sums{c.re[j], c.im[j], c.squares[j]};
            const double mag = CalcRmsMeasured(sums, n_, scale_);
            if (time_) {
                put(m0 + j, mag, static_cast<double>(m0 + j) / sample_, -1.0, -1.0);
                continue;
            }
            // The reference's own window: no turn against itself.
            CalcDirection d;
            if (laneCount_ == 2) {
                const CalcWindowMeasures ref{r.re[j], r.im[j], r.squares[j]};
                d = CalcSignalDirection(CalcReferenceDirection(ref, refTurn_), sums, turn_);
            }
            put(m0 + j, mag * d.c, mag * d.s, -1.0, -1.0);
        }
    };
    SweepInBlocks(first, last, lanes_, laneCount_, true, block_, block, one);
}

}  // namespace

void ComputeLocusPoint(CalcRequest& req, const LocusInputs& in, LocusSettings& k, int32_t m,
                       const LocusEnv& env) {
    ComputePoint(req, in, k, m, env, nullptr);
}

AxisScales PlaneAxisScales(const LocusSettings& k) {
    AxisScales s;
    switch (k.Kdisp) {
        case kPlaneVI:
            s.across = k.ScaleV;
            s.up = k.ScaleI;
            break;
        case kPlaneDGR:
        case kPlaneII: s.across = s.up = k.ScaleI; break;
        case kPlaneVV: s.across = s.up = k.ScaleV; break;
        case kPlaneTI:
            s.across = k.ScaleI;
            s.up = k.ScaleT;
            break;
        default: s.across = s.up = k.ScaleO; break;
    }
    return s;
}

void ComputeLocusPoints(const LocusRange& range, const LocusInputs& in, LocusSettings& k,
                        const LocusEnv& env, LocusPoints& pts) {
    const int32_t count = range.Count();
    auto origin = [&] {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t m = range.Index(i);
            pts.x[m] = pts.y[m] = pts.mag[m] = 0.0;
            pts.c[m] = pts.d[m] = -1.0;
        }
    };
    if (!ValidPhase(k.Kiseki_YouSou) || !ValidPlane(k.Kdisp)) return origin();
    if (!in[kPhaseInputs[k.Kiseki_YouSou][0]].present() ||
        !in[kPhaseInputs[k.Kiseki_YouSou][1]].present())
        return origin();
    const AxisScales scales = PlaneAxisScales(k);
    const double hs = scales.across, vs = scales.up;
    const double kx = 20.0 / hs, ky = 20.0 / vs;
    // The points run forwards through the record, each window measured from the one before.
    auto store = [&](int32_t m, double a, double b, double c, double d) {
        pts.x[m] = a * kx;
        pts.y[m] = -(b * ky);
        pts.mag[m] = std::sqrt(a * a + b * b);
        pts.c[m] = c;
        pts.d[m] = d;
    };
    auto put = [&](int32_t m, const CalcRequest& req) { store(m, req.A, req.B, req.C, req.D); };
    KindRun run;
    if (run.Plan(range, in, k, env)) {
        if (range.step == 1.0) return run.Sweep(range.first, range.Index(count - 1), store);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t m = range.Index(i);
            run.Point(m);
            put(m, run.Result());
        }
        return;
    }
    Windows windows;
    CalcRequest req;
    auto single = [&](int32_t m) {
        FillLocusRequest(req, in, k, m, env);
        ComputePoint(req, in, k, m, env, &windows);
        put(m, req);
    };
    TipRun tip;
    if (range.step == 1.0 && tip.Plan(range, in, k, env))
        return tip.Sweep(range.first, range.Index(count - 1), store, single);
    for (int32_t i = 0; i < count; ++i) single(range.Index(i));
}

int32_t MeasuredSample(const LocusSettings& k, const LocusRange& range) {
    if (range.empty()) return -1;
    return std::clamp(k.VectSample, range.first, range.last);
}

// ---------------------------------------------------------------------------------------------
// Forcing and the input check

void ForceLocusPlane(int t, LocusSettings& k) {
    if (!ValidPlane(k.Kdisp)) k.Kdisp = kPlaneRX;
    if (!ValidPhase(k.Kiseki_YouSou)) k.Kiseki_YouSou = 0;
    auto raise = [&] {
        if (k.Kiseki_YouSou < 4) k.Kiseki_YouSou = 4;
    };
    auto lower = [&] {
        if (k.Kiseki_YouSou > 3) k.Kiseki_YouSou = 0;
    };
    if (OneOf(t, {21, 26})) {
        raise();
        k.Kdisp = kPlaneVV;
    } else if (OneOf(t, {22, 27, 32, 37})) {
        lower();
        k.Kdisp = kPlaneVV;
    } else if (OneOf(t, {23, 24, 25, 28, 29, 30, 31, 33, 34, 35, 36, 38, 39, 40, 43, 44, 46, 47,
                         49})) {
        raise();
        k.Kdisp = kPlaneXR;
    } else if (OneOf(t, {41, 42})) {
        lower();
        k.Kdisp = kPlaneXR;
    } else if (OneOf(t, {45, 48})) {
        k.Kiseki_YouSou = 3;
        k.Kdisp = kPlaneVI;
    } else if (OneOf(t, {50, 54, 55})) {
        lower();
        k.Kdisp = kPlaneII;
    } else if (OneOf(t, {51, 56})) {
        k.Kiseki_YouSou = 3;
        k.Kdisp = kPlaneVV;
    } else if (t == 52) {
        k.Kiseki_YouSou = 3;
        k.Kdisp = kPlaneII;
    } else if (t == 53) {
        k.Kiseki_YouSou = 3;
        k.Kdisp = kPlaneTI;
    }
}

namespace {

enum class Check { None, Phase, Residual, Current, Voltage, Zero, SubA, SubB, SubC };

// The slots a check needs for a phase and the row of its failure; row 0 when it passes for the
// phase.
int Needs(Check c, int phase, std::vector<int>& slots) {
    static constexpr int kPair[7][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 1}, {1, 2}, {2, 0}};
    slots.clear();
    if (!ValidPhase(phase)) return 0;
    const int p = kPair[phase][0], q = kPair[phase][1];
    switch (c) {
        case Check::Phase:
            if (phase == 3) {
                slots = {kI0, kV0};
                return 201;
            }
            slots = {kIa + p, kIa + q, kVa + p, kVa + q};
            return 200;
        case Check::Residual:
            if (phase > 2) return 0;
            slots = {kVa + p, kIa + p, kI0};
            return 206;
        case Check::Current:
            if (phase == 3) {
                slots = {kI0};
                return 205;
            }
            slots = {kIa + p, kIa + q};
            return 204;
        case Check::Voltage:
            if (phase == 3) {
                slots = {kV0};
                return 203;
            }
            slots = {kVa + p, kVa + q};
            return 202;
        case Check::Zero:
            if (phase != 3) return 0;
            slots = {kV0, kI0};
            return 209;
        case Check::SubA:
            if (phase < 4) return 0;
            slots = {kIa + p, kIsa + p, kVa, kVb, kVc};
            return 208;
        case Check::SubB:
            if (phase > 2) return 0;
            slots = {kIa + p, kIsa + p, kVa, kVb, kVc, kV0};
            return 208;
        case Check::SubC:
            if (phase < 4) return 0;
            slots = {kIa + p, kIsa + p, kVa + p, kVa + q};
            return 208;
        case Check::None: return 0;
    }
    return 0;
}

}  // namespace

bool CheckLocusInputs(const LocusInputs& in, LocusSettings& k, int t, int language,
                      std::string& failure) {
    failure.clear();
    auto raise = [&] {
        if (k.Kiseki_YouSou < 4) k.Kiseki_YouSou = 4;
    };
    auto lower = [&] {
        if (k.Kiseki_YouSou > 3) k.Kiseki_YouSou = 0;
    };
    Check check = Check::None;
    if ((t >= 0 && t <= 20) || (t >= 49 && t <= 56)) {
        check = Check::None;
    } else if (OneOf(t, {21, 26, 30, 31, 33, 34, 35, 36, 38, 40, 43})) {
        raise();
        check = Check::Phase;
    } else if (OneOf(t, {25, 29, 32, 37})) {
        lower();
        check = Check::Phase;
    } else if (OneOf(t, {22, 27})) {
        lower();
        check = Check::Residual;
    } else if (OneOf(t, {23, 24, 28, 44, 47})) {
        raise();
    } else if (t == 39) {
        raise();
        check = Check::SubA;
    } else if (OneOf(t, {41, 42, 57, 58})) {
        lower();
        check = Check::SubB;
    } else if (OneOf(t, {45, 48})) {
        k.Kiseki_YouSou = 3;
        check = Check::Zero;
    } else if (t == 46) {
        raise();
        check = Check::SubC;
    } else {  // 59-67 and an empty registration: by plane
        switch (k.Kdisp) {
            case kPlaneRX:
            case kPlaneVI:
            case kPlaneXR: check = Check::Phase; break;
            case kPlaneDGR:
            case kPlaneII:
            case kPlaneTI: check = Check::Current; break;
            case kPlaneVV: check = Check::Voltage; break;
            default: break;
        }
    }
    std::vector<int> slots;
    const int row = Needs(check, k.Kiseki_YouSou, slots);
    for (int s : slots)
        if (!in[s].present()) {
            failure = GetLangText(language, row);
            return false;
        }
    return true;
}

}  // namespace locus
