/*
 * Simulates a fault on a three-phase line and writes it as a recorder record. A five-node phase
 * network of sources, breaker poles, line sections and fault is solved by nodal admittance once
 * for each state of the event. LineSpec walks the samples in order: it solves the load flow at
 * sample 0, re-solves at fault inception, at an evolution to a second fault kind and whenever
 * poles open. At each change it gives every current a decaying offset so the waveform stays
 * continuous. It then stores the feeder channels, the battery, the contact word and the event
 * list.
 */
#include "tools/recgen/LineModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "tools/recgen/FeederParts.h"

namespace recgen {
namespace {

using C = std::complex<double>;
using parts::Counts;
using parts::SampleCount;

// Nodes of the network, three phases each: the relay's bus, the line side of its breaker, the
// fault, the line side of the far breaker, the far bus.
enum Node { kBusS, kLineS, kFault, kLineR, kBusR, kNodes };
// Five nodes of three phases give 15 unknowns, and phase k of node n is index 3n+k.
constexpr int kUnknowns = 3 * kNodes;

// A 3 x 3 phase matrix.
using M3 = std::array<std::array<C, 3>, 3>;

// The phase matrix of a balanced element given by its positive- and zero-sequence values.
M3 FromSequence(C positive, C zero) {
    // Self is (Z0+2Z1)/3 and mutual is (Z0−Z1)/3. For positive 1 and zero 4 this gives self 2 and
    // mutual 1, so a balanced positive set (1, rot, rot²) maps to 2+rot+rot² = 1, the positive
    // value again.
    const C self = (zero + 2.0 * positive) / 3.0, mutual = (zero - positive) / 3.0;
    M3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = r == c ? self : mutual;
    return m;
}

// Admittance of a balanced series element of impedances z1, z0.
M3 AdmittanceOf(C z1, C z0) { return FromSequence(1.0 / z1, 1.0 / z0); }

// Matrix times phasor vector, as in y = m·x.
Phasors Times(const M3& m, const Phasors& x) {
    Phasors y{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) y[r] += m[r][c] * x[c];
    return y;
}

// Nodal admittance matrix y_ and injected currents j_. Branch and Pole stamp admittances, Inject
// adds source currents, and Solve returns every node voltage without changing either.
class Network {
public:
    Network() {
        for (auto& row : y_) row.fill(C{});
        j_.fill(C{});
    }
    // A phase matrix between two nodes (b < 0: to earth).
    void Branch(int a, int b, const M3& y) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // An element to earth (b < 0) adds only to a's diagonal block, while one between
                // two nodes also subtracts from both off-diagonal blocks.
                y_[3 * a + r][3 * a + c] += y[r][c];
                if (b < 0) continue;
                y_[3 * b + r][3 * b + c] += y[r][c];
                y_[3 * a + r][3 * b + c] -= y[r][c];
                y_[3 * b + r][3 * a + c] -= y[r][c];
            }
    }
    // One phase between two nodes.
    void Pole(int a, int b, int phase, double g) {
        // A scalar conductance joins the same phase of two nodes, which is how single breaker
        // poles open or close independently.
        const int p = 3 * a + phase, q = 3 * b + phase;
        y_[p][p] += g;
        y_[q][q] += g;
        y_[p][q] -= g;
        y_[q][p] -= g;
    }
    void Inject(int node, const Phasors& j) {
        for (int k = 0; k < 3; ++k) j_[3 * node + k] += j[k];
    }
    // Node voltages, by Gaussian elimination with partial pivoting.
    std::array<C, kUnknowns> Solve() const {
        // Elimination runs on copies, so the network can be solved again unchanged.
        auto a = y_;
        auto x = j_;
        for (int col = 0; col < kUnknowns; ++col) {
            int pivot = col;
            for (int r = col + 1; r < kUnknowns; ++r)
                if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
            // Swapping in the row with the largest magnitude in this column keeps the divisor as
            // large as possible.
            std::swap(a[col], a[pivot]);
            std::swap(x[col], x[pivot]);
            for (int r = col + 1; r < kUnknowns; ++r) {
                const C f = a[r][col] / a[col][col];
                // Rows already zero in this column need no update.
                if (f == C{}) continue;
                for (int c = col; c < kUnknowns; ++c) a[r][c] -= f * a[col][c];
                x[r] -= f * x[col];
            }
        }
        for (int r = kUnknowns - 1; r >= 0; --r) {
            C sum = x[r];
            for (int c = r + 1; c < kUnknowns; ++c) sum -= a[r][c] * x[c];
            // Back substitution. A zero pivot would give infinities here, and the small shunt on
            // every node in Line::Solve keeps each diagonal nonzero.
            x[r] = sum / a[r][r];
        }
        return x;
    }

private:
    std::array<std::array<C, kUnknowns>, kUnknowns> y_;
    std::array<C, kUnknowns> j_;
};

Phasors At(const std::array<C, kUnknowns>& v, int node) {
    return {v[3 * node], v[3 * node + 1], v[3 * node + 2]};
}

Phasors Minus(const Phasors& a, const Phasors& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

struct FaultKind {
    std::array<bool, 3> phase{};
    bool earth = false;
    int Count() const { return phase[0] + phase[1] + phase[2]; }
};

// Letters a, b, c and g are taken in any case, each at most once, and any other character or a
// repeat fails. "ag", "BC" and "abcg" pass, "a" and "aa" fail, and "" passes with no phase set,
// meaning no fault. On failure out keeps the letters read so far.
bool ParseKind(const std::string& text, FaultKind& out) {
    out = {};
    for (char ch : text) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (c >= 'a' && c <= 'c' && !out.phase[c - 'a'])
            out.phase[c - 'a'] = true;
        else if (c == 'g' && !out.earth)
            out.earth = true;
        else
            return false;
    }
    // A single phase to a floating star point is no fault.
    return text.empty() || (out.Count() >= 1 && (out.earth || out.Count() >= 2));
}

// The network of one state and what the relay and the far breaker see in it.
struct Solved {
    // v is at the relay's voltage node, i flows from the relay's line side toward the fault, and
    // iRemote flows from the fault toward the far breaker.
    Phasors v, i, iRemote;
};

class Line {
public:
    explicit Line(const LineModel& m) : m_(m) {
        const double deg = std::numbers::pi / 180.0;
        const C rot = std::polar(1.0, -120.0 * deg);
        // The fault is kept at least 1 m from either end so both sections have nonzero impedance.
        // With lineKm 10 and distanceKm 0, d becomes 0.001.
        const double d = std::clamp(m.distanceKm, 1e-3, m.lineKm - 1e-3);
        const C z1(m.R1, m.X1), z0(m.R0, m.X0);
        near_ = AdmittanceOf(d * z1, d * z0);
        far_ = AdmittanceOf((m.lineKm - d) * z1, (m.lineKm - d) * z0);
        const C zs1(m.Rs1, m.Xs1), zs0(m.Rs0, m.Xs0), zr1(m.Rr1, m.Xr1), zr0(m.Rr0, m.Xr0);
        // The load flow: the relay's bus at the nominal voltage, the line's current given; the
        // far bus and both sources follow.
        const C vBus = m.nominalKv * 1000.0 / std::sqrt(3.0);
        const C iLoad = std::polar(m.loadAmps, -m.loadAngleDeg * deg);
        // The far bus is the relay's bus less the load current's drop over the whole line's
        // positive-sequence impedance.
        const C vFar = vBus - m.lineKm * z1 * iLoad;
        localY_ = AdmittanceOf(zs1, zs0);
        Phasors es, er;
        for (int k = 0; k < 3; ++k) {
            // Source voltages lie behind their source impedances, and phase k is rotated by −120°
            // k times.
            es[k] = (vBus + zs1 * iLoad) * std::pow(rot, k);
            er[k] = (vFar - zr1 * iLoad) * std::pow(rot, k);
        }
        // Each source is a Norton equivalent: its admittance to earth plus the current Y·E
        // injected at its bus.
        localJ_ = Times(localY_, es);
        if (m.remoteSource) {
            remoteY_ = AdmittanceOf(zr1, zr0);
            remoteJ_ = Times(remoteY_, er);
        } else {
            // An unearthed star of the load's impedance: no zero-sequence path.
            remoteY_ = FromSequence(iLoad / vFar, C{});
            remoteJ_ = {};
        }
        const double w = 2.0 * std::numbers::pi * m.frequency;
        // A fault resistance below 1 mΩ is raised to 1 mΩ here and in the fault admittance, so
        // neither divides by zero.
        const double rf = std::max(m.faultOhm, 1e-3);
        // The offset time constant is X/(ωR) of each side's loop through the fault. A nonpositive
        // R gives 0, which Current::At treats as no offset.
        auto tau = [&](double x, double r) { return r > 0 ? x / (w * r) : 0.0; };
        tauLocal_ = tau(m.Xs1 + d * m.X1, m.Rs1 + d * m.R1 + rf);
        tauRemote_ = tau(m.Xr1 + (m.lineKm - d) * m.X1, m.Rr1 + (m.lineKm - d) * m.R1 + rf);
    }

    Solved Solve(bool faulted, const FaultKind& kind, const std::array<bool, 3>& localClosed,
                 const std::array<bool, 3>& remoteClosed) const {
        Network net;
        constexpr double kClosed = 1e6;  // siemens across a closed pole
        constexpr double kShunt = 1e-7;  // keeps a line cut off at both ends defined
        M3 shunt{};
        for (int k = 0; k < 3; ++k) shunt[k][k] = kShunt;
        for (int node = 0; node < kNodes; ++node) net.Branch(node, -1, shunt);
        net.Branch(kBusS, -1, localY_);
        net.Inject(kBusS, localJ_);
        net.Branch(kBusR, -1, remoteY_);
        net.Inject(kBusR, remoteJ_);
        // The line runs from the relay's line side through the fault node to the far line side,
        // and the poles join those ends to the buses.
        net.Branch(kLineS, kFault, near_);
        net.Branch(kFault, kLineR, far_);
        for (int k = 0; k < 3; ++k) {
            if (localClosed[k]) net.Pole(kBusS, kLineS, k, kClosed);
            if (remoteClosed[k]) net.Pole(kLineR, kBusR, k, kClosed);
        }
        if (faulted) {
            // With earth, each faulted phase gets g to earth. Without it, g/count is subtracted
            // across the faulted phases so each row sums to zero and no earth current flows. For
            // "bc", count 2 gives g/2 on each diagonal and −g/2 between b and c, a conductance of
            // g/2 from phase to phase.
            const double g = 1.0 / std::max(m_.faultOhm, 1e-3);
            const int count = kind.Count();
            M3 yf{};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    if (!kind.phase[r] || !kind.phase[c]) continue;
                    yf[r][c] = (r == c ? g : 0.0) - (kind.earth ? 0.0 : g / count);
                }
            net.Branch(kFault, -1, yf);
        }
        const auto v = net.Solve();
        Solved out;
        out.v = At(v, m_.lineSideVt ? kLineS : kBusS);
        // Currents come from each section's admittance times the voltage across it, so they are
        // the same whether the poles are open or closed.
        out.i = Times(near_, Minus(At(v, kLineS), At(v, kFault)));
        out.iRemote = Times(far_, Minus(At(v, kFault), At(v, kLineR)));
        return out;
    }

    double TauLocal() const { return tauLocal_; }
    double TauRemote() const { return tauRemote_; }

private:
    // Held by reference, so the model must outlive the Line; in LineSpec both live for the whole
    // call.
    const LineModel& m_;
    M3 near_{}, far_{}, localY_{}, remoteY_{};
    Phasors localJ_{}, remoteJ_{};
    double tauLocal_ = 0, tauRemote_ = 0;
};

// A current that follows its state's wave and, after each change of state, decays from the
// value it had to the new wave.
struct Current {
    C phasor;
    double offset = 0, since = 0, tau = 0;
    bool closed = true;
    // An open pole always reads 0. Otherwise the value is the RMS phasor as a peak sine plus the
    // jump offset, decaying from the time since.
    double At(double w, double t) const {
        if (!closed) return 0.0;
        double x = std::sqrt(2.0) * std::abs(phasor) * std::sin(w * t + std::arg(phasor));
        if (offset != 0 && tau > 0) x += offset * std::exp(-(t - since) / tau);
        return x;
    }
};

}  // namespace

bool ValidFaultKind(const std::string& kind) {
    FaultKind k;
    return ParseKind(kind, k);
}

// The record is n samples at fs with the network layout and contacts. When events is not null it
// receives the sample of each change and each state's phasors.
RecorderSpec LineSpec(const LineModel& model, uint32_t n, uint16_t fs, LineEvents* events) {
    RecorderSpec s;
    s.n = n;
    // A rate of 0 means 4800 samples per second.
    s.fs = fs ? fs : 4800;
    parts::NetworkLayout(s, model.ptRatio, model.ctRatio, false);
    // Without the residual channel, channel 7 loses its name, element and code and becomes line
    // group 2's fourth input 0. Its samples are zeroed in the loop.
    if (!model.residualChannel) {
        s.analogName[7].clear();
        s.analogElement[7].clear();
        s.elemCode[7] = 0;
        s.lines[1].input[3] = 0;
    }
    parts::SetUpContacts(s);

    FaultKind kind, later;
    // A fault text that is empty or fails to parse gives a record of the load flow only. Evolution
    // also needs a nonnegative delay and a second kind that is not empty and parses.
    const bool fault = ParseKind(model.fault, kind) && !model.fault.empty();
    const bool evolves = fault && model.evolveSeconds >= 0 && !model.evolveTo.empty() &&
                         ParseKind(model.evolveTo, later);
    const Line line(model);
    const double rate = s.fs;
    const double w = 2.0 * std::numbers::pi * model.frequency;
    // Samples per cycle; 4800 samples per second at 50 Hz gives 96.
    const double cycle = rate / model.frequency;
    LineEvents ev;
    ev.localOpen.fill(UINT32_MAX);
    ev.remoteOpen.fill(UINT32_MAX);
    ev.tauSeconds = line.TauLocal();
    // For example, faultSeconds 0.1 at 4800 gives sample 480. With no fault, UINT32_MAX marks an
    // inception the loop never reaches.
    const uint32_t inception = fault ? SampleCount(model.faultSeconds * rate) : UINT32_MAX;
    auto command = [&](double after) {
        // Breaker commands and the evolution count from inception. A negative delay, or no fault,
        // disables them with UINT32_MAX.
        return fault && after >= 0 ? inception + SampleCount(after * rate) : UINT32_MAX;
    };
    const uint32_t evolution = evolves ? command(model.evolveSeconds) : UINT32_MAX;
    const uint32_t localCommand = command(model.localOpenSeconds);
    const uint32_t remoteCommand = command(model.remoteOpenSeconds);

    std::array<bool, 3> localClosed{true, true, true}, remoteClosed{true, true, true};
    bool faulted = false;
    // The relay's currents 0-2 and the far breaker's 3-5.
    std::array<Current, 6> cur{};
    Phasors volts{};
    // Re-solves the network at sample m for the present fault kind and poles. After the first
    // call, each closed current's offset is its old value minus its new one at t, so the wave is
    // continuous and then decays with its side's time constant. Every call adds a state to the
    // events.
    auto take = [&](uint32_t m, bool first) {
        const Solved sv = line.Solve(faulted, kind, localClosed, remoteClosed);
        const double t = m / rate;
        for (int k = 0; k < 6; ++k) {
            Current& c = cur[static_cast<size_t>(k)];
            const bool local = k < 3;
            const C next = local ? sv.i[k] : sv.iRemote[k - 3];
            c.closed = local ? localClosed[k] : remoteClosed[k - 3];
            const double before = first ? 0.0 : c.At(w, t);
            c.phasor = next;
            c.offset = 0;
            if (!first && c.closed) {
                c.offset = before - c.At(w, t);
                c.since = t;
                c.tau = local ? line.TauLocal() : line.TauRemote();
            }
        }
        volts = sv.v;
        ev.states.push_back({m, sv.v, sv.i});
    };
    // The pre-fault state holds from sample 0 with no offsets.
    take(0, true);

    parts::XorShift rng(model.seed);
    // Every channel is zero-filled to n samples, so any channel not written below stays 0.
    for (auto& a : s.analog) a.assign(n, 0);
    for (auto& dw : s.digitalWords) dw.assign(n, 0);
    // These scales turn primary volts and amps into counts: divided by the ratio to secondary
    // values, then by the size of one count.
    const double vScale = 1.0 / (model.ptRatio * kVoltsPerCount);
    const double iScale = 1.0 / (model.ctRatio * kAmpsPerCount);
    std::array<double, 6> prev{};
    uint32_t localCleared = UINT32_MAX;
    for (uint32_t m = 0; m < n; ++m) {
        const double t = m / rate;
        if (m == inception) {
            faulted = true;
            ev.fault = m;
            take(m, false);
        }
        // The evolution is taken only after inception. A delay that rounds to 0 samples lands on
        // the inception sample and gives no evolution.
        if (m == evolution && m > inception) {
            kind = later;
            ev.evolve = m;
            ev.firstChange = std::min(ev.firstChange, m);
            take(m, false);
        }
        // Each pole opens at its first current zero after its breaker's command.
        std::array<double, 6> now{};
        bool opened = false;
        for (int k = 0; k < 6; ++k) {
            const Current& c = cur[static_cast<size_t>(k)];
            now[static_cast<size_t>(k)] = c.At(w, t);
            const bool local = k < 3;
            // A pole can open only while closed and only after the sample of its breaker's
            // command.
            if (!c.closed || m <= (local ? localCommand : remoteCommand)) continue;
            // A current zero is a change of sign from the previous sample to this one, with 0
            // counted as negative.
            if ((prev[static_cast<size_t>(k)] <= 0) == (now[static_cast<size_t>(k)] <= 0)) continue;
            (local ? localClosed[k] : remoteClosed[k - 3]) = false;
            (local ? ev.localOpen[k] : ev.remoteOpen[k - 3]) = m;
            ev.firstChange = std::min(ev.firstChange, m);
            opened = true;
        }
        // Every pole that opens at this sample is handled by a single re-solve. The currents are
        // then sampled again, so this sample already shows the new state.
        if (opened) {
            take(m, false);
            for (int k = 0; k < 6; ++k)
                now[static_cast<size_t>(k)] = cur[static_cast<size_t>(k)].At(w, t);
        }
        prev = now;
        // localCleared is the first sample at which all three relay poles are open.
        if (localCleared == UINT32_MAX && !localClosed[0] && !localClosed[1] && !localClosed[2])
            localCleared = m;

        std::array<double, 3> v{}, i{};
        for (int k = 0; k < 3; ++k) {
            // Voltages follow the latest state with no offset, so they step at each change.
            v[k] = std::sqrt(2.0) * std::abs(volts[k]) * std::sin(w * t + std::arg(volts[k]));
            i[k] = now[static_cast<size_t>(k)];
        }
        parts::StoreFeeder(s, m, v, i, vScale, iScale, rng, model.noise);
        if (!model.residualChannel) s.analog[7][m] = 0;
        // Channel 12 is a steady 110 V in counts plus noise.
        s.analog[12][m] = parts::Clamp16(Counts(110.0 / kVoltsPerCount) + rng.Noise(model.noise));

        const bool breakerOpen = m >= localCleared;
        // Bit 1 is set while any relay pole is closed, and bit 2 from clearing on. Bit 0 is set
        // from the local command while m is below localCleared plus one cycle. Bit 3 is set from a
        // quarter cycle after inception until one cycle after clearing, or to the end if the relay
        // never clears.
        uint16_t lo = breakerOpen ? (1u << 2) : (1u << 1);
        if (m >= localCommand && m < localCleared + SampleCount(cycle)) lo |= 1u << 0;
        if (m >= inception + SampleCount(0.25 * cycle) &&
            (localCleared == UINT32_MAX || m < localCleared + SampleCount(cycle)))
            lo |= 1u << 3;
        s.digitalWords[0][m] = lo;
    }
    // The trigger is the inception sample, or a quarter of the record with no fault. It is capped
    // at 65535 to fit 16 bits, and the pre-trigger count equals it.
    const uint32_t trigger = fault ? inception : n / 4;
    s.triggerSample = static_cast<uint16_t>(std::min<uint32_t>(trigger, 65535));
    s.preSample = s.triggerSample;
    if (events) *events = std::move(ev);
    return s;
}

}  // namespace recgen
