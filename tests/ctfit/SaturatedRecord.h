// A generated fault record held in the store whose channel 4 (a current) carries a saturated CT
// current of 50 Hz at 4000 samples per second (80 per cycle). Calib and Conv are both `scale`,
// so the physical values are raw x sqrt(2) whatever the scale (the preview's height follows Conv).
#pragma once

#include <cstring>

#include "record/RecordStore.h"
#include "tests/ctfit/SaturatedWave.h"
#include "tools/recordgen/RecordGen.h"

namespace ct_test {

constexpr int kCtChannel = 4;

inline SaturatedWave RecordWave() {
    SaturatedWave w;
    w.frequency = 4000;
    w.mainsHz = 50;
    w.phi = 0.3;
    w.saturationFlux = 36;
    return w;
}

// Fills the store; returns the channel's samples as generated.
inline Samples FillSaturatedRecord(int32_t length = 4000, double scale = 1.0) {
    SyntheticRecordOptions o;
    o.frequency = 4000;
    o.length = length;
    o.trigger = length / 4;
    FillSyntheticRecord(o);
    RecordStore& s = Store();
    const Samples wave = MakeSaturated(RecordWave(), length);
    std::memcpy(s.Analog[kCtChannel], wave.raw.data(), wave.raw.size() * sizeof(int16_t));
    OscChannelRecord& r = s.Channels[kCtChannel];
    StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Conv), scale);
    StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Calib), scale);
    for (int c = 0; c < kStoredChannels; ++c) s.Disp.Select[c] = 0;
    s.SamplesCorrected = 0;
    s.Setting.bModified = 0;
    return wave;
}

}  // namespace ct_test
