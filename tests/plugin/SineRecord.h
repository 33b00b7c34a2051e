// A small three-phase record for the plug-in tests: 50 Hz at 3200 Hz (64 samples per cycle),
// Va Vb Vc Vo on channels 0-3 (Vb lagging Va by 120 degrees, Vc by 240), Ia Ib Ic Io on 4-7,
// all of one phase set that is selected for voltages and currents.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>

#include "plugin/HostDataFill.h"

namespace testrec {

constexpr int kN = 64;
constexpr double kFs = 3200.0;
constexpr int kLength = 3200;
constexpr double kVoltAmp = 10000.0;  // counts; with the scale below 100.0 V RMS
constexpr double kCurrAmp = 5000.0;   // counts; 5.0 A RMS

inline void SetChannel(RecordStore& st, int c, uint16_t unit, double calib, double conv) {
    OscChannelRecord& r = st.Channels[c];
    std::memset(&r, 0, sizeof r);
    r.type = 0x01;
    r.Unit = unit;
    StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Calib), calib);
    StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Conv), conv);
    StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Hosei), 0.0);
    r.RatioOsc = 1;
    r.RatioRy = 1;
    r.Length = kLength;
}

// Fills st with the record; cursor 1 active at sample 320 (100 msec), lag convention.
inline void FillSineRecord(RecordStore& st) {
    const double w = 2.0 * 3.14159265358979 / kN;
    for (int c = 0; c < 16; ++c) std::memset(st.Analog[c], 0, sizeof st.Analog[c]);
    for (int n = 0; n < kLength; ++n) {
        for (int ph = 0; ph < 3; ++ph) {
            const double shift = ph * 2.0 * 3.14159265358979 / 3.0;
            st.Analog[ph][n] =
                static_cast<int16_t>(std::lround(kVoltAmp * std::sin(w * n - shift)));
            // currents lag their voltages by 30 degrees
            st.Analog[4 + ph][n] = static_cast<int16_t>(
                std::lround(kCurrAmp * std::sin(w * n - shift - 3.14159265358979 / 6.0)));
        }
        st.Analog[3][n] = 0;
        st.Analog[7][n] = 0;
    }
    for (int c = 0; c < 4; ++c) SetChannel(st, c, 0, 0.01, 1.0);   // V
    for (int c = 4; c < 8; ++c) SetChannel(st, c, 1, 0.001, 1.0);  // A
    for (int c = 8; c < 16; ++c) SetChannel(st, c, 0, 0.0, 0.0);
    st.SamplingFrequency = kFs;
    st.SamplesPerCycle = kN;
    st.CommonLength = kLength;
    for (int32_t& s : st.StartIndex) s = 0;
    ViewerState& d = st.Disp;
    for (auto& set : d.SouDat)
        for (int32_t& e : set) e = -1;
    for (int e = 0; e < 8; ++e) d.SouDat[0][e] = e;
    d.SouIndex[0] = d.SouIndex[1] = d.SouIndex[2] = 0;
    for (int32_t& p : d.NewLine) p = 0;
    d.Active = 1;
    d.NewLine[1] = 320;
    d.TimeMode = 0;
    d.Kijun_ch = 0;
    d.Kijun_ch2 = 0;
    d.FileExist = 1;
    ViewerSettings& s = st.Setting;
    s.Flag_Language = 1;
    s.IsouMode = 1;
    s.HenseiType = 0;
    s.SecondCycle = 0;
    s.Flag_SouName = 0;
    s.Flag_Disp_mA = 0;
    s.Disp_mA = 0;
}

// A store of the test's own with its host table.
struct OwnStore {
    std::unique_ptr<RecordStore> st = std::make_unique<RecordStore>();
    uint8_t* lineConst = nullptr;
    DlgHostData data{};
    OwnStore() {
        FillSineRecord(*st);
        plugin::FillHostDataFrom(*st, data, &lineConst);
    }
};

}  // namespace testrec
