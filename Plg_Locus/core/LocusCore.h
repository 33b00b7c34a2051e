// The locus of a fault: for every point of the calculation range one point on the chosen plane
// (impedance R-X or X-R, voltage against current, directional earth-fault plane, current against
// current, voltage against voltage, current against time), computed from the channels of the
// measured phase and the relay registration's first element. Also the registration's plane and
// phase forcing, the input check before a drawing and the residual-current compensation factors.
// Reads the record only through the bounded host view. No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/Calc.h"
#include "plugin/HostView.h"

namespace locus {

constexpr int kMaxPoints = kMaxSamples;  // one entry per sample of the common time axis

// Planes (LocusSettings::Kdisp).
enum Plane : int {
    kPlaneRX = 1,
    kPlaneVI = 2,
    kPlaneDGR = 3,
    kPlaneXR = 4,
    kPlaneII = 5,
    kPlaneVV = 6,
    kPlaneTI = 7
};

// Slots of the inputs (1-20; 0 unused).
enum Slot : int {
    kVa = 1,
    kVb,
    kVc,
    kV0,
    kIa,
    kIb,
    kIc,
    kI0,
    kIs0,
    kVab,
    kVbc,
    kVca,
    kIab,
    kIbc,
    kIca,
    kVres,
    kRef,
    kIsa,
    kIsb,
    kIsc,
    kSlotCount
};

// One input: an analog channel (0-15), a computed channel (0-7) or nothing.
struct LocusSlot {
    int analog = -1;
    int computed = -1;
    const OscChannelRecord* rec = nullptr;
    bool present() const { return rec != nullptr; }
};

struct LocusInputs {
    LocusSlot slot[kSlotCount];
    const LocusSlot& operator[](int s) const { return slot[s]; }
};

// Fills the slots from the selected phase sets, the computed channels and the reference channel.
// A computed channel counts when its record's Length is not 0; a reference outside 0-15 is none.
LocusInputs GatherLocusInputs(const plugin::HostView& host);

// The sample of a slot at common-axis position m, the last of count samples that all lie in the
// record and its buffer; null otherwise (and for an empty slot).
const int16_t* SlotSpan(const plugin::HostView& host, const LocusSlot& s, int32_t m, int32_t count);

// Counts to units of a channel: the scale of plugin::ChannelScaleMilli65 (Calib x sqrt 2 x unit
// factor / Conv / ratio factor, unit code 65 giving 0.001 as 113 does), but a Conv not above 0
// gives 0 (no value) where that scale would be infinite or negative.
double LocusChannelScale(const OscChannelRecord& ch, int henseiType);

// The calculation range of a paint. first = max(int(StartTime fs / 1000), N), last =
// max(int(EndTime fs / 1000), first), both kept inside the record and the buffers; empty when
// first > last after that, when fs is not positive or N < 1.
struct LocusRange {
    int32_t first = 0;
    int32_t last = -1;
    double step = 1.0;
    double markInterval = 0.0;  // time-mark interval in samples
    bool empty() const { return last < first; }
    // Point k's sample index; the count of points.
    int32_t Index(int32_t k) const { return static_cast<int32_t>(first + k * step); }
    int32_t Count() const;
};
LocusRange MakeLocusRange(const LocusSettings& k, double fs, int32_t n, int32_t commonLength);

// The point arrays: x pixel, y pixel (already negated), magnitude, C and D per sample index.
struct LocusPoints {
    std::vector<double> x, y, mag, c, d;
    LocusPoints();
};

// What a computation needs besides the inputs: the host, the first element's type of the
// registration (-1 for an empty one), the compensation factors and the settings of the record.
struct LocusEnv {
    plugin::HostView host;
    int relayType = -1;
    double comp[4] = {0, 0, 0, 0};
    int henseiType = 0;
    int isouMode = 1;
    std::vector<int16_t> zeros;  // a zero wave of N samples
};
// The environment for registration reg on the current plane of k (the compensation factors are
// settled here, before any point is computed).
LocusEnv MakeLocusEnv(const plugin::HostView& host, int reg, const LocusSettings& k);

// The first element's type of registration reg; -1 for an empty slot or a registration outside
// 0-3.
int FirstRelayType(const plugin::HostView& host, int reg);

// Residual-current compensation handed to the impedance kind as its input corrections 4-7. R-X
// plane: a first element of type 7 gives its Kor, Kol, Kor', Kol'; otherwise the last element of
// type 5, 6, 10 or 19 does. X-R plane: the last element of type 25 or 29 gives 3 K1, 3 K1, 3 K2,
// 3 K2. The library divides them by 300, so a Kor of p percent weights the residual current by
// p / 300 and a K1 of p percent by p / 100. Any other case gives zeros.
void CompensationFactors(const plugin::HostView& host, int reg, int plane, double out[4]);

// Fills the request of the point at sample m for the measured phase and plane (kinds, inputs,
// corrections, scales, reference) as the impedance kinds take it.
void FillLocusRequest(CalcRequest& req, const LocusInputs& in, const LocusSettings& k, int32_t m,
                      const LocusEnv& env);

// A, B, C and D of the point at sample m. May bound k.Kiseki_YouSou (types 50, 54, 55).
void ComputeLocusPoint(CalcRequest& req, const LocusInputs& in, LocusSettings& k, int32_t m,
                       const LocusEnv& env);

// What one scale unit of the plane's axes stands for, across and up: ScaleO on the impedance
// planes (and on a plane that is not a valid one), ScaleV across and ScaleI up on the V-I plane,
// ScaleI on the DGR and I-I planes, ScaleV on the V-V plane, ScaleI across and ScaleT up on the
// T-I plane.
struct AxisScales {
    double across = 1.0, up = 1.0;
};
AxisScales PlaneAxisScales(const LocusSettings& k);

// Every point of the range into pts. When input 0 or 1 of the measured phase is missing (or the
// plane or phase is not a valid one) the range's points are put at the origin with magnitude 0
// and C = D = -1. The points are those of FillLocusRequest and ComputeLocusPoint, but each
// window's Fourier sums and sum of squares are carried on from the previous point's window
// (CalcSlidingFundamental) instead of being summed afresh, and the request kinds and phasor tips
// take each input's direction against the reference by complex arithmetic instead of through its
// angle (CalcByKindPhasors), so a point differs from the one ComputeLocusPoint gives only by
// rounding (within 1e-9 of the point's largest quantity).
void ComputeLocusPoints(const LocusRange& range, const LocusInputs& in, LocusSettings& k,
                        const LocusEnv& env, LocusPoints& pts);

// Phasor of a channel at m against a reference: magnitude by the true RMS over the channel's own
// cycle length, angle by the phase angle (turned to 360 - angle in the lead convention). Both 0
// when a record is missing or a window does not fit.
struct Phasor {
    double mag = 0;
    double ang = 0;
};
Phasor ChannelPhasor(const LocusEnv& env, const LocusSlot& ref, const LocusSlot& ch, int32_t m,
                     bool turn = true);

// Plane and phase forcing by the first element's type; also bounds a plane outside 1-7 to 1 and
// a measured phase outside 0-6 to 0.
void ForceLocusPlane(int relayType, LocusSettings& k);

// The input check before a drawing: true when drawing may go on, else false with the failure text
// (language row 200-209). May change k.Kiseki_YouSou.
bool CheckLocusInputs(const LocusInputs& in, LocusSettings& k, int relayType, int language,
                      std::string& failure);

// The measured-data point: VectSample kept inside the range; -1 when the range is empty.
int32_t MeasuredSample(const LocusSettings& k, const LocusRange& range);

}  // namespace locus
