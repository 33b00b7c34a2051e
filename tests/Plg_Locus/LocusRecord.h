// A record of the locus tests: the three-phase store of the plug-in tests with waves of chosen RMS
// value and lag behind Va (channel 0, the reference), every channel with its own cycle length and
// sampling frequency, the computed line-to-line channels filled as the viewer fills them, and the
// locus settings at their first-opening values.
#pragma once

#include <cmath>
#include <cstring>

#include "calc/Calc.h"
#include "ElemConf/core/RelayCatalog.h"
#include "Plg_Locus/core/LocusCore.h"
#include "tests/plugin/SineRecord.h"

namespace locustest {

// Channels of the store: Va Vb Vc V0 = 0-3, Ia Ib Ic I0 = 4-7, the other feeder's I'a I'b I'c
// I'0 = 8-11, all in phase set 0.
constexpr int kChVa = 0, kChIa = 4, kChI0 = 7, kChIsa = 8, kChIs0 = 11;

struct Record {
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    LocusSettings& k() { return st().k_para; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }

    Record() {
        for (int c = 0; c < 16; ++c) {
            OscChannelRecord& r = st().Channels[c];
            r.Cyc = testrec::kN;
            r.Sample = static_cast<int32_t>(testrec::kFs);
        }
        for (int c = 8; c < 12; ++c) testrec::SetChannel(st(), c, 1, 0.001, 1.0);
        for (int c = 8; c < 12; ++c) {
            st().Channels[c].Cyc = testrec::kN;
            st().Channels[c].Sample = static_cast<int32_t>(testrec::kFs);
        }
        ViewerState& d = st().Disp;
        d.SouDat[0][kSouI0Other] = kChIs0;
        for (int e = 0; e < 3; ++e) d.SouDat[0][kSouIaOther + e] = kChIsa + e;
        for (int c = 0; c < 16; ++c) Silence(c);
        LocusSettings& p = k();
        std::memset(&p, 0, sizeof p);
        p.StartTime = 20.0;
        p.EndTime = 40.0;
        p.ScaleO = p.ScaleV = p.ScaleI = p.ScaleT = 10.0;
        p.Keisan = 1;
        p.TStep = 20.0;
        p.Kdisp = locus::kPlaneRX;
        p.KdispValid = 1;
        for (auto& r : st().Relay) r.type = -1;
    }

    void Silence(int c) { std::memset(st().Analog[c], 0, sizeof st().Analog[c]); }

    // A sine of rms units (100 counts per volt, 1000 per ampere with the scales of the store)
    // lagging Va by lagDeg.
    void Wave(int c, double rms, double lagDeg) {
        const bool current = st().Channels[c].Unit == 1;
        const double amp = rms * (current ? 1000.0 : 100.0);
        const double w = 2.0 * 3.14159265358979 / testrec::kN;
        for (int n = 0; n < testrec::kLength; ++n)
            st().Analog[c][n] = static_cast<int16_t>(
                std::lround(amp * std::sin(w * n - lagDeg * 3.14159265358979 / 180.0)));
    }

    // Computed channels 0-5 (line-to-line differences) and 7 (residual voltage) as the viewer
    // builds them over the first `length` samples, with the records of their first channel.
    void FillComputed(int32_t length = testrec::kLength) {
        const int pairs[6][2] = {{0, 1}, {1, 2}, {2, 0}, {4, 5}, {5, 6}, {6, 4}};
        for (int k = 0; k < 6; ++k) {
            const int32_t f = MakeDifferenceWave(st().Computed[k], st().Analog[pairs[k][0]],
                                                 st().Analog[pairs[k][1]], length);
            OscChannelRecord& r = st().Channels[kStoredChannels + k];
            r = st().Channels[pairs[k][0]];
            StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Calib),
                     (pairs[k][0] < 4 ? 0.01 : 0.001) * f);
        }
        const int32_t f = MakeResidualWave(st().Computed[7], st().Analog[0], st().Analog[1],
                                           st().Analog[2], length);
        OscChannelRecord& r = st().Channels[kStoredChannels + 7];
        r = st().Channels[0];
        StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Calib), 0.01 * f);
    }

    // Element slot of registration reg.
    void Relay(int reg, int slot, int type, std::initializer_list<double> values, int colour = 0) {
        RelayElementRecord& r = st().Relay[reg * kRelaysPerRegistration + slot];
        r.type = static_cast<int8_t>(type);
        r.color = static_cast<uint8_t>(colour);
        double v[elemconf::kRelayParamCount] = {};
        int i = 0;
        for (double x : values) v[i++] = x;
        std::memcpy(r.value, v, sizeof v);
    }
};

}  // namespace locustest
