// What the drawing benchmarks measure against: a full-size fault record (the longest channels a
// record may hold, the fault a quarter of the way in) in the store, shown as the viewer shows a
// loaded file with every DC channel row.
#pragma once

#include <cstdint>

#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

namespace benchsupport {

// noise: +- counts on every analog sample, as a real recorder's converters leave them.
inline RecordStore& FillFullRecord(int32_t frequency, int32_t noise = 0) {
    SyntheticRecordOptions o;
    o.length = kMaxSamples;
    o.frequency = frequency;
    o.trigger = kMaxSamples / 4;
    o.noise = noise;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    st.Disp.FileExist = 1;
    st.Disp.DcChannelsShown = 30;
    return st;
}

}  // namespace benchsupport
