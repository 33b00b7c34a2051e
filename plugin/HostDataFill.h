// Fills a host table with pointers into a record store: the viewer does this once for its
// process-wide store; tests do it for a store of their own.
#pragma once

#include "plugin/DlgHostData.h"
#include "record/RecordStore.h"

namespace plugin {

// lineConst: the pointer the table's lineConstTable designates (the host keeps it following the
// loaded record's line-constant records).
inline void FillHostDataFrom(RecordStore& st, DlgHostData& d, uint8_t** lineConst) {
    d = DlgHostData{};
    for (int c = 0; c < kAnalogChannels; ++c) d.analog[c] = st.Analog[c];
    for (int c = 0; c < kDigitalChannels; ++c) d.digital[c] = st.Digital[c];
    for (int c = 0; c < kStoredChannels; ++c) {
        d.startIndex[c] = &st.StartIndex[c];
        d.channel[c] = &st.Channels[c];
    }
    d.samplingFrequency = &st.SamplingFrequency;
    d.samplesPerCycle = &st.SamplesPerCycle;
    d.disp = &st.Disp;
    d.setting = &st.Setting;
    for (int r = 0; r < kRelayRecords; ++r) d.relay[r] = &st.Relay[r];
    for (int g = 0; g < kRelayRegistrations; ++g) d.registrationName[g] = st.RelayName[g];
    d.commonLength = &st.CommonLength;
    d.header = &st.Header;
    d.cmdHardCopy = kIdHardCopy;
    d.cmdRefPhase = kIdRefPhase;
    d.cmdPhaseSequence = kIdPhaseSequence;
    for (int k = 0; k < 7; ++k) {
        d.computed[k] = st.Computed[k];
        d.computedRecord[k] = &st.Channels[kStoredChannels + k];
    }
    d.computed7 = st.Computed[7];
    d.computedRecord7 = &st.Channels[kStoredChannels + 7];
    d.kPara = &st.k_para;
    d.lineConstTable = lineConst;
}

}  // namespace plugin
