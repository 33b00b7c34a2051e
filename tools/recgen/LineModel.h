// Faults on a line fed from both ends, for the fault locator's tests and by hand: a source behind
// each end (or a load at the far end), the line's sequence constants per km, a fault of any kind
// (a, b, c to earth, between phases, two phases to earth, three phases) through a resistance at
// a distance, maybe turning into another kind, the load flowing either way before it, and the
// breakers at both ends, each opening
// its poles one by one at their own current zeros after its command. The network is solved in
// the phase domain for every state (load, fault, each pole's opening), and every current that
// changes keeps its value across the change and decays to the new state's wave with the loop's
// time constant, as a network's inductances hold it. The relay sits at the local end, with its
// voltage transformers on the bus or on the line side.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/recgen/RecorderFileBuilder.h"

namespace recgen {

struct LineModel {
    double frequency = 50.0;
    double nominalKv = 220.0;  // line-to-line, primary
    double lineKm = 120.0;
    // Line constants per km (ohm, primary).
    double R1 = 0.05, X1 = 0.40, R0 = 0.25, X0 = 1.20;
    // Source impedances (ohm, primary) behind the relay's end and behind the far end.
    double Rs1 = 1.0, Xs1 = 12.0, Rs0 = 1.0, Xs0 = 8.0;
    double Rr1 = 1.0, Xr1 = 12.0, Rr0 = 1.0, Xr0 = 8.0;
    // false: the far end has no source, only the load (an unearthed star) the line feeds.
    bool remoteSource = true;
    // Before the fault: the current out of the relay's bus into the line (rms, primary) and its
    // lag behind the bus voltage; 180 + x degrees for a line that brings power in.
    double loadAmps = 500.0;
    double loadAngleDeg = 10.0;
    // The faulted phases (a, b, c) and g for a fault to earth: "ag", "bc", "abg", "abc", ...;
    // empty for a record without a fault. Each faulted phase reaches the fault's star point
    // through faultOhm; the star point is earthed for a fault to earth and floats otherwise.
    std::string fault = "ag";
    double faultSeconds = 0.2;  // inception, from the first sample
    double distanceKm = 45.0;   // from the relay
    double faultOhm = 0.0;
    // The fault becomes another kind (more phases, or earth) this long after the inception;
    // none when evolveTo is empty or the time is below 0.
    std::string evolveTo;
    double evolveSeconds = -1.0;
    // Commands to the breakers, in seconds after the inception (< 0: no command). Each pole
    // opens at its first current zero after its breaker's command.
    double localOpenSeconds = 0.08;
    double remoteOpenSeconds = 0.08;
    bool lineSideVt = false;      // the relay's voltages from the line side of its breaker
    bool residualChannel = true;  // channel 7 carries Ia + Ib + Ic; false: no such channel
    double ptRatio = 2000.0;      // 220 kV / 110 V
    double ctRatio = 1000.0;      // 1000 A / 1 A
    int noise = 3;                // +- counts
    uint32_t seed = 0x51ED270Bu;
};

using Phasors = std::array<std::complex<double>, 3>;

// One steady state of the network as the relay sees it: from sample `start` on, until the next.
struct LineState {
    uint32_t start = 0;
    Phasors v{}, i{};  // relay voltages and currents (rms, primary, sine reference)
};

struct LineEvents {
    uint32_t fault = UINT32_MAX;          // inception
    uint32_t evolve = UINT32_MAX;         // the fault's change of kind
    std::array<uint32_t, 3> localOpen{};  // first sample with the pole open, or UINT32_MAX
    std::array<uint32_t, 3> remoteOpen{};
    uint32_t firstChange = UINT32_MAX;  // the first change after the inception
    std::vector<LineState> states;      // states[0]: the load before the fault
    double tauSeconds = 0;              // of the relay's fault loop
};

// The record's channels as NetworkSpec's (Va, Vb, Vc, Vo in set 1; Ia, Ib, Ic, Io in set 2; the
// battery on channel 12; Trip A, CB 52a, CB 52b and Pickup), n samples at fs.
RecorderSpec LineSpec(const LineModel& model, uint32_t n, uint16_t fs,
                      LineEvents* events = nullptr);

// True when `kind` names a fault LineSpec models ("ag" ... "abcg", case as given, or empty).
bool ValidFaultKind(const std::string& kind);

}  // namespace recgen
