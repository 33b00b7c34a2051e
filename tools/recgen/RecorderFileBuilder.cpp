/*
 * Builds a recorder's binary file from a RecorderSpec and fills such specs with synthetic fault
 * records. DefaultSpec and Synthesize draw a phase-a fault directly in the time domain with fixed
 * event offsets. NetworkSpec solves a phase-a-to-earth fault by symmetrical components, adds a
 * decaying offset, opens each breaker pole at a current zero, and derives the clearing and reclose
 * times while it generates samples. Both generators share StoreFeeder for the eight feeder
 * channels and SetUpContacts for the contacts; SetUpContacts needs analogInput filled first.
 * BuildRecorderFile then writes the header big-endian at fixed offsets, followed by 16 analog
 * planes and 2 digital planes of n 16-bit samples each.
 */
#include "tools/recgen/RecorderFileBuilder.h"

#include "tools/recgen/FeederParts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>

namespace recgen {
namespace {

// The battery channel is a DC quantity: it has no phase element (code 0, which the converter
// keeps and the AC list shows as "--"); its DC type comes from the channel type mask.
constexpr uint8_t kNoPhaseElement = 0;

// Multi-byte writers store the most significant byte first: put16(b, off, 0x1234) writes 0x12 at
// off and 0x34 at off + 1. None of them checks bounds, so off plus the width must lie inside b.
void put8(std::vector<uint8_t>& b, size_t off, uint8_t v) { b[off] = v; }
void put16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
    b[off] = static_cast<uint8_t>(v >> 8);
    b[off + 1] = static_cast<uint8_t>(v);
}
// Byte i takes the bits shifted down by 24 - 8i, so byte 0 holds bits 31..24.
void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Stores the float's bit pattern in the same big-endian order as put32.
void putF32(std::vector<uint8_t>& b, size_t off, float v) {
    put32(b, off, std::bit_cast<uint32_t>(v));
}
// Zeroes the whole field, then copies at most size bytes. A shorter string is zero-padded; a
// string of size bytes or more is cut off and has no terminating zero.
void putText(std::vector<uint8_t>& b, size_t off, size_t size, const std::string& s) {
    std::memset(&b[off], 0, size);
    std::memcpy(&b[off], s.data(), std::min(size, s.size()));
}

// The areas the converter reads: [offset, offset + size).
struct Area {
    size_t off, size;
};
// Each area covers one block of fields written below. For example, {166, 512 + 1024} holds 16
// analog names of 32 bytes (166..678) followed by 32 digital names of 32 bytes (678..1702). {2470,
// ...} runs through the analog elements, digital elements, element codes, full scales and zero
// offsets, ending at 3382.
constexpr Area kReadAreas[] = {
    {6, 9},
    {16, 2},
    {20, 60},
    {80, 2},
    {88, 4},
    {96, 32},
    {130, 36},  // line groups (their three trailing bytes are written as filler below)
    {166, 512 + 1024},
    {2470, 256 + 512 + 16 + 64 + 64},
    {3446, 128},
    {3798, 16 + 32 + 64},
    {3974, 32},
    {4182, 48},
    {4232, 33},
    {4266, 33},
    {4300, 2 + 8},
    {4312, 2},
};

}  // namespace

namespace parts {

// Stores channels 0..2 (voltages) and 4..6 (currents) for sample m. Channels 3 and 7 are the sums
// of the stored, noisy, clamped phase counts, so each residual matches its phases exactly. The
// sums are kept in long so three 16-bit values cannot overflow before Clamp16. Noise is drawn in
// the order v0, i0, v1, i1, v2, i2, which fixes the rng sequence.
void StoreFeeder(RecorderSpec& s, uint32_t m, const std::array<double, 3>& v,
                 const std::array<double, 3>& i, double vScale, double iScale, XorShift& rng,
                 int noise) {
    long sumV = 0, sumI = 0;
    for (int k = 0; k < 3; ++k) {
        const int16_t vs = Clamp16(Counts(v[k] * vScale) + rng.Noise(noise));
        const int16_t is = Clamp16(Counts(i[k] * iScale) + rng.Noise(noise));
        s.analog[k][m] = vs;
        s.analog[4 + k][m] = is;
        sumV += vs;
        sumI += is;
    }
    s.analog[3][m] = Clamp16(sumV);
    s.analog[7][m] = Clamp16(sumI);
}

// Reads analogInput[7], so the analog layout must already be set. With analogInput[c] = c + 2, the
// analog mask gets bit 9. digitalInput[0] = 40 selects mask word 1, bit 8. Input 17 is the reclose
// contact.
void SetUpContacts(RecorderSpec& s) {
    static const char* const kDigital[4] = {"Trip A", "CB 52a", "CB 52b", "Pickup"};
    for (int k = 0; k < 32; ++k) {
        s.digitalInput[k] = static_cast<uint8_t>(40 + k);
        s.digitalColor[k] = static_cast<uint8_t>(k % 5 + 2);
        if (k < 4) s.digitalName[k] = s.digitalElement[k] = kDigital[k];
    }
    s.digitalName[17] = "Reclose";
    s.digitalElement[17] = "79";
    s.analogMask[0] = 1u << s.analogInput[7];
    s.digitalMask[s.digitalInput[0] / 32] = 1u << (s.digitalInput[0] % 32);
}

// Every one of the 16 channels first gets neutral defaults; only the first 8 channels, or 12 with
// the second feeder, are then named. Channel 12 is set up as the battery here whether or not the
// model uses it.
void NetworkLayout(RecorderSpec& s, double ptRatio, double ctRatio, bool secondFeeder) {
    static const char* const kAnalog[12] = {"Va", "Vb", "Vc",  "Vo",  "Ia",  "Ib",
                                            "Ic", "Io", "I'a", "I'b", "I'c", "I'o"};
    static const uint8_t kElem[12] = {1, 2, 3, 13, 4, 5, 6, 14, 4, 5, 6, 14};
    const int analogCount = secondFeeder ? 12 : 8;
    for (int c = 0; c < 16; ++c) {
        s.analogInput[c] = static_cast<uint8_t>(c + 2);
        s.analogColor[c] = static_cast<uint8_t>(c % 7 + 1);
        s.fullScale[c] = 1.0f;
        s.ratio[c] = 1000;
        s.secondary[c] = 1;
        s.unit[c] = "V";
    }
    for (int c = 0; c < analogCount; ++c) {
        const bool voltage = c < 4;
        s.analogName[c] = kAnalog[c];
        s.analogElement[c] = c < 8 ? "Line 1" : "Line 2";
        s.elemCode[c] = kElem[c];
        s.unit[c] = voltage ? "V" : "A";
        s.fullScale[c] = static_cast<float>(voltage ? kVoltsPerCount : kAmpsPerCount);
        const double ratio = voltage ? ptRatio : ctRatio;
        // Rounds the ratio and keeps it within 1..65535 so it fits the 16-bit field and is never
        // zero. A ptRatio of 2000 gives secondary 2000 and ratio 2 000 000; 0.3 gives 1.
        s.secondary[c] = static_cast<uint16_t>(std::clamp(std::lround(ratio), 1L, 65535L));
        s.ratio[c] = static_cast<uint32_t>(s.secondary[c]) * 1000u;
    }
    s.analogName[12] = "Vdc";
    s.analogElement[12] = "Battery";
    s.elemCode[12] = kNoPhaseElement;
    s.unit[12] = "V";
    s.fullScale[12] = static_cast<float>(kVoltsPerCount);
    s.analogTypeMask = static_cast<uint16_t>(1u << 12);
    // Voltages, currents and the second feeder's currents in line groups of their own: the
    // converted record then has the bus voltages in phase set 1, the faulted line's currents in
    // set 2 and the parallel feeder's in set 3.
    for (int g = 0; g < (secondFeeder ? 3 : 2); ++g) {
        s.lines[g].id = static_cast<uint16_t>(g + 1);
        // Group g takes inputs 4g..4g+3; for example, g = 1 gets inputs 6..9, the currents.
        for (int j = 0; j < 4; ++j) s.lines[g].input[j] = s.analogInput[4 * g + j];
    }
}

}  // namespace parts

using namespace parts;

// Keeps the spec's default n and fs, so Synthesize produces that many samples. Here the element
// names repeat the channel names, and the battery channel is configured only when dcChannel is
// set.
RecorderSpec DefaultSpec(const FaultModel& model, FaultEvents* events) {
    RecorderSpec s;
    static const char* const kAnalog[8] = {"Va", "Vb", "Vc", "Vo", "Ia", "Ib", "Ic", "Io"};
    static const uint8_t kElem[8] = {1, 2, 3, 13, 4, 5, 6, 14};
    for (int c = 0; c < 16; ++c) {
        s.analogInput[c] = static_cast<uint8_t>(c + 2);
        s.fullScale[c] = 2.0f;
        s.ratio[c] = 1000;
        s.secondary[c] = 100;
        s.analogColor[c] = static_cast<uint8_t>(c % 7 + 1);
        s.unit[c] = "V";
    }
    for (int c = 0; c < 8; ++c) {
        s.analogName[c] = kAnalog[c];
        s.analogElement[c] = kAnalog[c];
        s.elemCode[c] = kElem[c];
        s.unit[c] = c < 4 ? "V" : "A";
        if (c >= 4) {
            s.fullScale[c] = 0.5f;
            s.secondary[c] = 40;
        }
    }
    if (model.secondFeeder) {
        static const char* const kSecond[4] = {"I'a", "I'b", "I'c", "I'o"};
        static const uint8_t kElem2[4] = {7, 8, 9, 14};
        for (int c = 8; c < 12; ++c) {
            s.analogName[c] = kSecond[c - 8];
            s.analogElement[c] = kSecond[c - 8];
            s.elemCode[c] = kElem2[c - 8];
            s.unit[c] = "A";
            s.fullScale[c] = 0.5f;
            s.secondary[c] = 40;
        }
        s.lines[1].id = 2;
        s.lines[1].input = {s.analogInput[8], s.analogInput[9], s.analogInput[10],
                            s.analogInput[11]};
    }
    if (model.dcChannel) {
        s.analogName[12] = "Vdc";
        s.analogElement[12] = "Battery";
        s.elemCode[12] = kNoPhaseElement;
        s.unit[12] = "V";
        s.analogTypeMask = static_cast<uint16_t>(1u << 12);
    }
    s.lines[0].id = 1;
    s.lines[0].input = {s.analogInput[4], s.analogInput[5], s.analogInput[6], s.analogInput[7]};

    SetUpContacts(s);
    // The trigger field is 16 bits wide, so the fault sample is capped at 65535.
    s.triggerSample =
        static_cast<uint16_t>(std::min<uint32_t>(SampleCount(model.faultSeconds * s.fs), 65535));
    s.preSample = s.triggerSample;
    Synthesize(s, model, events);
    return s;
}

// All events are fixed offsets from the fault sample. At 4800 Hz and 50 Hz, a cycle is 96 samples;
// a fault at 0.2 s gives fault 960, pickup 984, trip 1080, open 1368, trip reset 1464, and reclose
// pulse 2328..2520.
void Synthesize(RecorderSpec& s, const FaultModel& model, FaultEvents* events) {
    const uint32_t n = s.n;
    for (auto& a : s.analog) a.assign(n, 0);
    for (auto& d : s.digitalWords) d.assign(n, 0);
    const double fs = s.fs ? s.fs : 4800.0;
    const double w = 2.0 * std::numbers::pi * model.frequency;
    const double cycle = fs / model.frequency;  // samples per cycle
    const double deg = std::numbers::pi / 180.0;
    FaultEvents ev;
    ev.fault = SampleCount(model.faultSeconds * fs);
    ev.pickup = ev.fault + SampleCount(0.25 * cycle);
    ev.trip = ev.fault + SampleCount(1.25 * cycle);
    ev.open = ev.trip + SampleCount(3 * cycle);
    ev.tripReset = ev.open + SampleCount(cycle);
    ev.recloseStart = ev.open + SampleCount(10 * cycle);
    ev.recloseEnd = ev.recloseStart + SampleCount(2 * cycle);
    ev.phaseOpen = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    XorShift rng(model.seed);

    std::array<double, 3> prevI{};
    std::array<bool, 3> opened{};
    for (uint32_t m = 0; m < n; ++m) {
        const double t = m / fs;
        const bool faulted = m >= ev.fault;
        // tf is negative before the fault and is only used once faulted is true.
        const double tf = (static_cast<double>(m) - ev.fault) / fs;
        std::array<double, 3> v{}, i{};
        for (int k = 0; k < 3; ++k) {
            const double ph = w * t - k * 120.0 * deg;
            double vk = model.Vp * (std::sin(ph) + model.harmonic5 * std::sin(5 * ph));
            double ik = model.Ip * std::sin(ph - model.loadAngleDeg * deg);
            if (faulted) {
                if (k == 0) {
                    vk *= model.sagFactor;
                    const double phiF = model.faultAngleDeg * deg;
                    // phF equals w*t - phiF. Subtracting sin(ph0) with its decay makes the phase-a
                    // fault current start from zero at inception and settle to the sine with time
                    // constant tauSeconds.
                    const double phF = w * tf + w * ev.fault / fs - phiF;
                    const double ph0 = w * ev.fault / fs - phiF;
                    ik = model.If *
                         (std::sin(phF) - std::sin(ph0) * std::exp(-tf / model.tauSeconds));
                } else {
                    vk *= model.swellFactor;
                }
            }
            // Each phase opens at its first current zero after the breaker is commanded open.
            if (!opened[k] && m > ev.open && ((prevI[k] <= 0) != (ik <= 0))) {
                opened[k] = true;
                ev.phaseOpen[k] = m;
            }
            prevI[k] = ik;
            // After a pole opens, its current is zero and its voltage decays with a 0.02 s
            // constant: 96 samples at 4800 Hz, which gives e^-1 after 20 ms.
            if (opened[k]) {
                ik = 0;
                vk *= std::exp(-(static_cast<double>(m) - ev.phaseOpen[k]) / (0.02 * fs));
            }
            // The clip applies to Ia in every state, including before the fault.
            if (k == 0 && model.clipIa > 0) ik = std::clamp(ik, -model.clipIa, model.clipIa);
            v[k] = vk;
            i[k] = ik;
        }
        StoreFeeder(s, m, v, i, 1.0, 1.0, rng, model.noise);
        // The second feeder carries 0.8 of Ip at the load angle and ignores both the fault and the
        // breaker.
        if (model.secondFeeder) {
            long sum2 = 0;
            for (int k = 0; k < 3; ++k) {
                const double ik =
                    model.Ip * 0.8 * std::sin(w * t - k * 120.0 * deg - model.loadAngleDeg * deg);
                const int16_t is = Clamp16(Counts(ik) + rng.Noise(model.noise));
                s.analog[8 + k][m] = is;
                sum2 += is;
            }
            s.analog[11][m] = Clamp16(sum2);
        }
        if (model.dcChannel) s.analog[12][m] = Clamp16(11000 + rng.Noise(model.noise));

        // Word 0 holds bit 0 trip, bit 1 52a while closed, bit 2 52b once open (exactly one of
        // these two is set), and bit 3 pickup, latched. Bit 1 of word 1 is contact 17, the
        // reclose.
        uint16_t lo = 0, hi = 0;
        const bool tripOn = m >= ev.trip && m < ev.tripReset;
        const bool closed = m < ev.open;
        if (tripOn) lo |= 1u << 0;
        if (closed)
            lo |= 1u << 1;
        else
            lo |= 1u << 2;
        if (m >= ev.pickup) lo |= 1u << 3;
        if (m >= ev.recloseStart && m < ev.recloseEnd) hi |= 1u << (17 - 16);
        s.digitalWords[0][m] = lo;
        s.digitalWords[1][m] = hi;
    }
    if (events) *events = ev;
}

// Only the relay's source feeds the fault. z1th and z0th are the impedances from the fault back
// through the source. For example, with Zs1 = 1+j12, Zs0 = 1+j8, d = 45, z1 = 0.05+j0.4, z0 =
// 0.25+j1.2 and faultOhm 0, loop = 18.75+j122; this gives tau ≈ 122/(314.16·18.75) ≈ 20.7 ms and
// |iFault| ≈ 3·127 017/123.4 ≈ 3090 A, ignoring load.
RecorderSpec NetworkSpec(const NetworkModel& model, uint32_t n, uint16_t fs,
                         NetworkEvents* events) {
    using C = std::complex<double>;
    RecorderSpec s;
    s.n = n;
    s.fs = fs ? fs : 4800;
    NetworkLayout(s, model.ptRatio, model.ctRatio, model.secondFeeder);
    SetUpContacts(s);

    // Phasors (rms, primary; sine reference), phase k rotated by -120 k degrees.
    const double deg = std::numbers::pi / 180.0;
    const C rot = std::polar(1.0, -120.0 * deg);
    const double d = model.distanceKm;
    const C z1(model.R1, model.X1), z0(model.R0, model.X0);
    const C zs1(model.Rs1, model.Xs1), zs0(model.Rs0, model.Xs0);
    const C vPre = model.nominalKv * 1000.0 / std::sqrt(3.0);
    const C iLoad = std::polar(model.loadAmps, -model.loadAngleDeg * deg);
    // vSource is the emf that gives vPre at the bus while iLoad flows through Zs1.
    const C vSource = vPre + zs1 * iLoad;  // the bus with the line dead
    const C z1th = zs1 + d * z1, z0th = zs0 + d * z0;
    const C loop = 2.0 * z1th + z0th + 3.0 * model.faultOhm;
    // The driving voltage is the pre-fault voltage at the fault point: vPre minus the load's drop
    // over d km.
    const C iFault = 3.0 * (vPre - d * z1 * iLoad) / loop;  // the fault branch, phase a
    const C i1 = iFault / 3.0;                              // = i2 = i0
    std::array<C, 3> vFault, vHealthy, vDead, iHealthy, iFaulted;
    for (int k = 0; k < 3; ++k) {
        const C r = std::pow(rot, k), rInv = std::pow(rot, -k);
        // dv is the fault-point voltage change of phase k. The zero-sequence drop is unrotated,
        // the positive-sequence drop is rotated by r, and the negative-sequence drop by r^-1.
        // Adding the line drop to the fault, with earth-return compensation (z0 - z1)/3 on the
        // residual, turns it into the relay voltage.
        const C dv = -z0th * i1 - r * z1th * i1 - rInv * z1th * i1;
        const C fault = k == 0 ? iFault : C{};
        vHealthy[k] = vPre * r;
        vDead[k] = vSource * r;
        iHealthy[k] = iLoad * r;
        iFaulted[k] = iHealthy[k] + fault;
        vFault[k] = vHealthy[k] + dv + d * (z1 * fault + (z0 - z1) / 3.0 * iFault);
    }
    const double w = 2.0 * std::numbers::pi * model.frequency;
    // tau is the loop's X/(wR); it is 0 when the loop has no positive resistance.
    const double tau = loop.real() > 0 ? loop.imag() / (w * loop.real()) : 0.0;

    const double rate = s.fs;
    const double cycle = rate / model.frequency;
    NetworkEvents ev;
    ev.fault = SampleCount(model.faultSeconds * rate);
    ev.pickup = ev.fault + SampleCount(0.25 * cycle);
    ev.trip = ev.fault + SampleCount(model.tripSeconds * rate);
    ev.open = ev.fault + SampleCount(model.openSeconds * rate);
    ev.phaseOpen = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    ev.cleared = UINT32_MAX;
    // The clearing and reclose times stay unknown until every pole has opened in the loop below;
    // until then close is UINT32_MAX, so closed stays false.
    ev.tripReset = ev.recloseStart = ev.recloseEnd = ev.close = UINT32_MAX;
    ev.faultAmps = std::abs(iFault);
    ev.relayAmps = std::abs(iFaulted[0]);
    ev.vaFaultVolts = std::abs(vFault[0]);
    ev.tauSeconds = tau;

    const double vScale = 1.0 / (model.ptRatio * kVoltsPerCount);
    const double iScale = 1.0 / (model.ctRatio * kAmpsPerCount);
    auto wave = [&](C x, double t) {
        return std::sqrt(2.0) * std::abs(x) * std::sin(w * t + std::arg(x));
    };
    const double t0 = ev.fault / rate;
    // Subtracting √2|iFault|·offset0 at t0 cancels the fault component there, so Ia at inception
    // equals the load current and the offset then decays with tau. A zero tau is replaced by 1e-9
    // s so the offset vanishes at once instead of dividing by zero.
    const double offset0 = std::sin(w * t0 + std::arg(iFault));
    XorShift rng(model.seed);
    for (auto& a : s.analog) a.assign(n, 0);
    for (auto& dw : s.digitalWords) dw.assign(n, 0);
    std::array<double, 3> prev{};
    for (uint32_t m = 0; m < n; ++m) {
        const double t = m / rate;
        // The fault lasts until phase a's pole opens. Between that and clearing, every phase shows
        // load current, and voltages stay healthy until cleared, then take the dead-line values.
        const bool faulted = m >= ev.fault && m < ev.phaseOpen[0];
        const bool closed = m >= ev.close;  // after the reclose
        std::array<double, 3> v{}, i{};
        for (int k = 0; k < 3; ++k) {
            if (m < ev.fault || closed) {
                v[k] = wave(vHealthy[k], t);
                i[k] = wave(iHealthy[k], t);
            } else if (faulted) {
                v[k] = wave(vFault[k], t);
                i[k] = wave(iFaulted[k], t);
                if (k == 0)
                    i[k] -= std::sqrt(2.0) * std::abs(iFault) * offset0 *
                            std::exp(-(t - t0) / (tau > 0 ? tau : 1e-9));
            } else {
                v[k] = wave(ev.cleared <= m ? vDead[k] : vHealthy[k], t);
                i[k] = wave(iHealthy[k], t);
            }
            // Each phase opens at its first current zero after the breaker is commanded open.
            if (m > ev.open && ev.phaseOpen[k] == UINT32_MAX && (prev[k] <= 0) != (i[k] <= 0))
                ev.phaseOpen[k] = m;
            prev[k] = i[k];
            // After the reclose, phaseOpen stays set but !closed is false, so the waves resume.
            // Bus VTs keep their voltage on an open pole; only line-side VTs read zero.
            if (ev.phaseOpen[k] <= m && !closed) {
                i[k] = 0;
                if (model.lineSideVoltages) v[k] = 0;
            }
        }
        // Clearing is the sample where the last pole opens. The trip reset, the reclose pulse
        // (after deadSeconds) and the close one cycle into that pulse all follow from it.
        if (ev.cleared == UINT32_MAX && ev.phaseOpen[0] != UINT32_MAX &&
            ev.phaseOpen[1] != UINT32_MAX && ev.phaseOpen[2] != UINT32_MAX) {
            ev.cleared = std::max({ev.phaseOpen[0], ev.phaseOpen[1], ev.phaseOpen[2]});
            ev.tripReset = ev.cleared + SampleCount(cycle);
            ev.recloseStart = ev.cleared + SampleCount(model.deadSeconds * rate);
            ev.recloseEnd = ev.recloseStart + SampleCount(2 * cycle);
            ev.close = ev.recloseStart + SampleCount(cycle);
        }
        StoreFeeder(s, m, v, i, vScale, iScale, rng, model.noise);
        // The second feeder carries 0.8 of loadAmps at a 20° lag, unaffected by the fault, and
        // uses the same CT scale.
        if (model.secondFeeder) {
            long sum2 = 0;
            for (int k = 0; k < 3; ++k) {
                const C load = std::polar(0.8 * model.loadAmps, -20.0 * deg) * std::pow(rot, k);
                const int16_t is = Clamp16(Counts(wave(load, t) * iScale) + rng.Noise(model.noise));
                s.analog[8 + k][m] = is;
                sum2 += is;
            }
            s.analog[11][m] = Clamp16(sum2);
        }
        s.analog[12][m] =
            Clamp16(Counts(model.batteryVolts / kVoltsPerCount) + rng.Noise(model.noise));

        // 52b is set only from clearing until the close, so it stays off while some poles are
        // still open. Trip stays on until trip reset, which is unset until clearing. Pickup drops
        // one cycle after phase a opens.
        const bool breakerOpen = m >= ev.cleared && m < ev.close;
        uint16_t lo = breakerOpen ? (1u << 2) : (1u << 1);
        if (m >= ev.trip && m < ev.tripReset) lo |= 1u << 0;
        const bool pickedUp = m >= ev.pickup && (ev.phaseOpen[0] == UINT32_MAX ||
                                                 m < ev.phaseOpen[0] + SampleCount(cycle));
        if (pickedUp) lo |= 1u << 3;
        s.digitalWords[0][m] = lo;
        s.digitalWords[1][m] = m >= ev.recloseStart && m < ev.recloseEnd ? 1u << (17 - 16) : 0;
    }
    s.triggerSample = static_cast<uint16_t>(std::min<uint32_t>(ev.fault, 65535));
    s.preSample = s.triggerSample;
    if (events) *events = ev;
    return s;
}

// With fillUnread, every header byte the converter skips reads 0xA5, while read areas start at
// zero and are then written. Each 9-byte line group keeps its last 3 bytes, e.g. 145..147 for
// group 1, at 0xA5. The sample area is not pre-filled.
std::vector<uint8_t> BuildRecorderFile(const RecorderSpec& s) {
    const uint64_t size = RecorderFileSize(s.n);
    std::vector<uint8_t> b(size, 0);
    if (s.fillUnread) {
        std::fill(b.begin(), b.begin() + kSampleAreaOffset, 0xA5);
        for (const Area& a : kReadAreas) std::fill_n(b.begin() + a.off, a.size, 0);
        // The three trailing bytes of each line group are not read either.
        for (int g = 0; g < 4; ++g) std::fill_n(b.begin() + 130 + 9 * g + 6, 3, 0xA5);
    }
    put16(b, 6, s.deviceNo);
    put16(b, 8, s.year);
    put8(b, 10, s.month);
    put8(b, 11, s.day);
    put8(b, 12, s.hour);
    put8(b, 13, s.minute);
    put8(b, 14, s.second);
    put16(b, 16, s.triggerSample);
    put32(b, 20, s.priority);
    put32(b, 24, s.n);
    for (int w = 0; w < 2; ++w) put32(b, 28 + 4 * w, s.analogMask[w]);
    for (int w = 0; w < 4; ++w) put32(b, 36 + 4 * w, s.digitalMask[w]);
    for (int w = 0; w < 2; ++w) put32(b, 52 + 4 * w, s.analogMask2[w]);
    for (int w = 0; w < 4; ++w) put32(b, 60 + 4 * w, s.digitalMask2[w]);
    put16(b, 76, s.triggerKind);
    put16(b, 80, s.fs);
    put32(b, 88, s.preSample);
    for (int c = 0; c < 16; ++c) put16(b, 96 + 2 * c, static_cast<uint16_t>(s.phaseCorr[c]));
    for (int g = 0; g < 4; ++g) {
        put16(b, 130 + 9 * g, s.lines[g].id);
        for (int j = 0; j < 4; ++j) put8(b, 130 + 9 * g + 2 + j, s.lines[g].input[j]);
    }
    for (int c = 0; c < 16; ++c) {
        putText(b, 166 + 32 * c, 32, s.analogName[c]);
        putText(b, 2470 + 16 * c, 16, s.analogElement[c]);
        put8(b, 3238 + c, s.elemCode[c]);
        putF32(b, 3254 + 4 * c, s.fullScale[c]);
        putF32(b, 3318 + 4 * c, s.zeroOffset[c]);
        putText(b, 3446 + 8 * c, 8, s.unit[c]);
        put8(b, 3798 + c, s.analogColor[c]);
        put32(b, 3846 + 4 * c, s.ratio[c]);
        put16(b, 3974 + 2 * c, s.secondary[c]);
        put8(b, 4182 + c, s.analogInput[c]);
    }
    for (int k = 0; k < 32; ++k) {
        putText(b, 678 + 32 * k, 32, s.digitalName[k]);
        putText(b, 2726 + 16 * k, 16, s.digitalElement[k]);
        put8(b, 3814 + k, s.digitalColor[k]);
        put8(b, 4198 + k, s.digitalInput[k]);
    }
    putText(b, 4232, 33, s.groupName);
    putText(b, 4266, 33, s.ssName);
    put16(b, 4300, s.groupNo);
    putText(b, 4302, 8, s.deviceName);
    put16(b, 4312, s.analogTypeMask);

    // Analog channel c occupies 2n bytes from kSampleAreaOffset + 2cn, and the digital planes
    // follow the 32n analog bytes. With n = 4800, channel 3 sample 10 sits 28 820 bytes into the
    // sample area. Samples beyond a shorter vector stay zero.
    const size_t n = s.n;
    for (int c = 0; c < 16; ++c) {
        const auto& a = s.analog[c];
        for (size_t m = 0; m < n && m < a.size(); ++m)
            put16(b, kSampleAreaOffset + 2 * (c * n + m), static_cast<uint16_t>(a[m]));
    }
    for (int h = 0; h < 2; ++h) {
        const auto& d = s.digitalWords[h];
        for (size_t m = 0; m < n && m < d.size(); ++m)
            put16(b, kSampleAreaOffset + 32 * n + 2 * (h * n + m), d[m]);
    }
    return b;
}

// Returns false if the open fails, the write is short, or fclose fails. The file is closed even
// after a short write, and an empty vector gives an empty file.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace recgen
