// Synthetic recorder record files (the recorder's own big-endian format) for tests, benchmarks
// and the demo: a phase-A-to-earth fault on a three-phase feeder, with load before the fault, a
// decaying offset in the fault current, residual channels formed from the same integers, and the
// trip, breaker and reclose contacts spread over both digital word arrays.
//
// Every field the converter reads can be set; the areas it does not read are zero, or 0xA5 with
// fillUnread, to prove that they are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace recgen {

// Offsets of the recorder file (all values big-endian).
constexpr size_t kSampleAreaOffset = 4624;
inline uint64_t RecorderFileSize(uint64_t n) { return kSampleAreaOffset + 36 * n; }

struct LineGroup {
    uint16_t id = 0;                 // 0 (or 0xFF) = unused
    std::array<uint8_t, 4> input{};  // recorder input numbers of phases a, b, c and zero sequence
};

struct RecorderSpec {
    // Header.
    uint16_t deviceNo = 0x1234;
    uint16_t year = 2016;
    uint8_t month = 8, day = 24, hour = 10, minute = 9, second = 46;
    uint16_t triggerSample = 480;  // written at offset 16
    uint32_t preSample = 480;      // written at offset 88
    uint32_t priority = 1u << 5;
    uint32_t n = 4800;   // samples per channel
    uint16_t fs = 4800;  // sampling frequency
    std::array<uint32_t, 2> analogMask{};
    std::array<uint32_t, 4> digitalMask{};
    std::array<uint32_t, 2> analogMask2{};
    std::array<uint32_t, 4> digitalMask2{};
    uint16_t triggerKind = 7;
    std::array<int16_t, 16> phaseCorr{};
    std::array<LineGroup, 4> lines{};

    // Channel set-up. Names are raw bytes (code page 932), copied up to the field size, so a text
    // of the full field size has no terminating NUL in the file.
    std::array<std::string, 16> analogName, analogElement, unit;
    std::array<std::string, 32> digitalName, digitalElement;
    std::array<uint8_t, 16> elemCode{};
    std::array<float, 16> fullScale{};
    std::array<float, 16> zeroOffset{};
    std::array<uint8_t, 16> analogColor{};
    std::array<uint8_t, 32> digitalColor{};
    std::array<uint32_t, 16> ratio{};      // transformer ratio x 1000
    std::array<uint16_t, 16> secondary{};  // secondary ratio
    std::array<uint8_t, 16> analogInput{};
    std::array<uint8_t, 32> digitalInput{};
    std::string groupName = "G1";      // up to 33 bytes
    std::string ssName = "Minato SS";  // up to 33 bytes
    uint16_t groupNo = 0x45;
    std::string deviceName = "DEV01";  // up to 8 bytes
    uint16_t analogTypeMask = 0;       // bit i: analog channel i is not an AC input

    bool fillUnread = false;  // fill the areas the converter does not read with 0xA5

    // Samples: analog[c][m]; digital word m of channels 0-15 and of channels 16-31.
    std::array<std::vector<int16_t>, 16> analog;
    std::array<std::vector<uint16_t>, 2> digitalWords;
};

// The waveform and contact model behind DefaultSpec().
struct FaultModel {
    double frequency = 50.0;
    double Vp = 15000.0;  // phase voltage amplitude in counts
    double Ip = 2000.0;   // load current amplitude
    double loadAngleDeg = 25.0;
    double If = 18000.0;  // fault current amplitude (phase A)
    double faultAngleDeg = 80.0;
    double tauSeconds = 0.04;   // decay of the offset
    double sagFactor = 0.25;    // Va during the fault, relative to Vp
    double swellFactor = 1.05;  // Vb and Vc during the fault
    double faultSeconds = 0.1;  // fault inception, seconds from the first sample
    int noise = 10;             // +- counts of noise
    uint32_t seed = 0x9E3779B9u;
    bool secondFeeder = false;  // channels 8-11: a healthy parallel feeder in line group 1
    bool dcChannel = true;      // channel 12: battery voltage, marked in the analog channel mask
    double clipIa = 0.0;        // > 0: Ia saturates at this magnitude
    double harmonic5 = 0.0;     // 5th harmonic content of the voltages, relative to the fundamental
};

// Sample indices of the events, for oracles.
struct FaultEvents {
    uint32_t fault = 0;                   // fault inception
    uint32_t trip = 0;                    // trip contact closes
    uint32_t open = 0;                    // breaker commanded open (phases open at their next zero)
    std::array<uint32_t, 3> phaseOpen{};  // first sample with zero current per phase
    uint32_t tripReset = 0;
    uint32_t pickup = 0;
    uint32_t recloseStart = 0;
    uint32_t recloseEnd = 0;
};

// Names, units, ratios, inputs and line groups of one feeder (channels 0-7: Va, Vb, Vc, Vo, Ia,
// Ib, Ic, Io; analog inputs 2-17, digital inputs 40-71) with the waveforms of the fault model.
RecorderSpec DefaultSpec(const FaultModel& model = FaultModel{}, FaultEvents* events = nullptr);

// Fills the samples of layout (resized to layout.n) from the model.
void Synthesize(RecorderSpec& layout, const FaultModel& model, FaultEvents* events = nullptr);

// A phase-a-to-earth fault on a radial 110 kV line, computed from a network model (source
// impedance behind the relay, line constants per km, fault at a distance with a small fault
// resistance) so that the recorded phasors obey the line equations exactly: healthy load, the
// fault with a decaying offset in the fault current, the trip, the breaker opening phase by phase
// on current zeros, a dead time, a successful reclose and healthy load to the end. The voltage
// transformers are on the bus side, so the voltages recover while the line is dead; with
// lineSideVoltages they are on the line side, so each phase's voltage is gone (the recorder's
// noise only) from its pole's opening to the reclose.
struct NetworkModel {
    double frequency = 50.0;
    double faultSeconds = 0.35;  // fault inception, seconds from the first sample
    double distanceKm = 18.0;   // from the relay to the fault
    double lineKm = 40.0;
    // Line constants per km (ohm, primary).
    double R1 = 0.06, X1 = 0.40, R0 = 0.20, X0 = 1.20;
    // Source impedance behind the relay (ohm, primary), positive and zero sequence.
    double Rs1 = 2.0, Xs1 = 12.0, Rs0 = 2.0, Xs0 = 8.0;
    double faultOhm = 1.0;       // fault resistance
    double nominalKv = 110.0;    // line-to-line, primary
    double loadAmps = 250.0;     // rms, primary
    double loadAngleDeg = 25.0;  // current lagging the voltage
    double ptRatio = 1000.0;     // 110 kV / 110 V
    double ctRatio = 200.0;      // 200 A / 1 A
    double tripSeconds = 0.02;   // relay trip after inception
    double openSeconds = 0.06;   // breaker commanded open after inception
    double deadSeconds = 1.0;    // from the breaker opening to the reclose
    double batteryVolts = 110.0;
    bool secondFeeder = false;  // channels 8-11: the healthy parallel feeder
    bool lineSideVoltages = false;  // the voltage transformers on the line side of the breaker
    int noise = 3;             // +- counts of noise
    uint32_t seed = 0x2545F491u;
};

// Secondary value of one count (volts for voltage channels, amperes for current channels).
constexpr double kVoltsPerCount = 0.01;
constexpr double kAmpsPerCount = 0.0025;

// Sample indices of the events of a network record, and the fault's figures.
struct NetworkEvents {
    uint32_t fault = 0, pickup = 0, trip = 0, open = 0, tripReset = 0;
    std::array<uint32_t, 3> phaseOpen{};  // first sample with zero current per phase
    uint32_t cleared = 0;                 // the last phase opened
    uint32_t recloseStart = 0, recloseEnd = 0;
    uint32_t close = 0;        // breaker closed again
    double faultAmps = 0;      // rms, primary, of the fault branch's current (= 3I0)
    double relayAmps = 0;      // rms, primary, of Ia at the relay during the fault (load and fault)
    double vaFaultVolts = 0;   // rms, primary, of Va during the fault
    double tauSeconds = 0;     // decay of the offset (the fault loop's L/R)
};

// Channels 0-3 Va, Vb, Vc, Vo (line group 1), 4-7 Ia, Ib, Ic, Io of the faulted line (line
// group 2), with the second feeder 8-11 I'a, I'b, I'c, I'o (line group 3), 12 the battery; the
// digital channels Trip A, CB 52a, CB 52b, Pickup and Reclose as in DefaultSpec. n samples at fs.
RecorderSpec NetworkSpec(const NetworkModel& model, uint32_t n, uint16_t fs,
                         NetworkEvents* events = nullptr);

// The file bytes: 4624 + 36 n bytes. Missing samples are written as 0.
std::vector<uint8_t> BuildRecorderFile(const RecorderSpec& layout);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace recgen
