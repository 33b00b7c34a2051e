// The power table as the window draws it, read back as text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Plg_Watt/WattLines.h"
#include "tests/Plg_SeqComp/PictureRows.h"
#include "tests/plugin/SineRecord.h"
#include "tools/recordgen/RecordGen.h"

namespace {

class WattLines : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }
    std::string At(int y) { return rows::TextAt(watt::BuildPicture(Host()), 8, y); }
    std::string AtFor(const watt::Table& t, int y) {
        return rows::TextAt(watt::BuildPicture(Host(), t), 8, y);
    }
    // Currents of the sine record lagging their voltages by lagDeg.
    void CurrentLag(double lagDeg) {
        for (int ph = 0; ph < 3; ++ph)
            rows::SetSine(st(), 4 + ph, testrec::kCurrAmp, lagDeg + 120.0 * ph);
    }
};

TEST_F(WattLines, BalancedSetLaggingThirtyDegrees) {
    EXPECT_EQ(At(5), "(Primary)  ");
    EXPECT_EQ(At(24), "Active power :     1.30kW  ");
    EXPECT_EQ(At(44).substr(0, 18), "React. power :   7");  // 750 less the samples' rounding
    EXPECT_EQ(At(84), " Top - cursor1:   100.0msec");
    EXPECT_EQ(rows::TextCount(watt::BuildPicture(Host())), 4);
    const watt::Table t = watt::ComputeTable(Host());
    ASSERT_TRUE(t.values);
    EXPECT_NEAR(t.p, 3 * 100.0 * 5.0 * std::cos(30.0 * 3.14159265358979 / 180.0), 0.5);
    EXPECT_NEAR(t.q, 3 * 100.0 * 5.0 * 0.5, 0.5);
}

TEST_F(WattLines, InPhaseAndLagging) {
    CurrentLag(0.0);  // P = 3 V I, Q = 0
    EXPECT_EQ(At(24), "Active power :     1.50kW  ");
    EXPECT_EQ(At(44), "React. power :     0.00 Var");
    CurrentLag(90.0);  // Q = 3 V I
    EXPECT_EQ(At(24), "Active power :     0.00 W  ");
    EXPECT_EQ(At(44), "React. power :     1.50kVar");
    CurrentLag(-90.0);  // leading: Q negative
    EXPECT_EQ(At(44), "React. power :    -1.50kVar");
}

TEST_F(WattLines, PowerFactorRows) {
    st().Setting.Flag_PF = 1;
    EXPECT_EQ(At(24), "Active power :     1.30kW  ");
    EXPECT_EQ(At(64), "Power factor       :    86.60%");
    EXPECT_EQ(At(84), "Power factor angle :    30.00deg.");
    EXPECT_EQ(At(124), " Top - cursor1:   100.0msec");
    EXPECT_EQ(rows::TextCount(watt::BuildPicture(Host())), 6);

    CurrentLag(90.0);
    EXPECT_EQ(At(64), "Power factor       :     0.00%");
    EXPECT_EQ(At(84), "Power factor angle :    90.00deg.");
    // The angle follows no lead or lag setting.
    st().Setting.IsouMode = 0;
    EXPECT_EQ(At(84), "Power factor angle :    90.00deg.");
    CurrentLag(-60.0);  // leading
    EXPECT_EQ(At(64), "Power factor       :    50.00%");
    EXPECT_EQ(At(84), "Power factor angle :   -60.00deg.");

    // Without values, and with P = Q = 0 (no defined factor): dashes.
    watt::Table none;
    EXPECT_EQ(AtFor(none, 64), "Power factor :   -------- ");
    EXPECT_EQ(AtFor(none, 84), "Power factor angle :   -------- ");
    watt::Table zero;
    zero.values = true;
    EXPECT_EQ(AtFor(zero, 24), "Active power :     0.00 W  ");
    EXPECT_EQ(AtFor(zero, 64), "Power factor :   -------- ");
    EXPECT_EQ(AtFor(zero, 84), "Power factor angle :   -------- ");
}

TEST_F(WattLines, Prefixes) {
    struct Case {
        double p;
        const char* text;
    };
    const Case cases[] = {
        {1500.0, "Active power :     1.50kW  "},     {999.5, "Active power :   999.50 W  "},
        {1000.0, "Active power :  1000.00 W  "},     {-1000.5, "Active power :    -1.00kW  "},
        {-3000000.0, "Active power :    -3.00MW  "}, {1000000.0, "Active power :  1000.00kW  "},
        {1000001.0, "Active power :     1.00MW  "},  {0.004, "Active power :     0.00 W  "},
    };
    for (const Case& c : cases) {
        watt::Table t;
        t.values = true;
        t.p = c.p;
        EXPECT_EQ(AtFor(t, 24), c.text) << c.p;
    }
}

// The same fault recorded with its currents in milli-amperes (unit codes 65 and 113, 1000 times
// the calibration) shows the same power as in amperes.
TEST_F(WattLines, MilliAmpereCurrentsGiveTheSamePower) {
    const watt::Table amps = watt::ComputeTable(Host());
    ASSERT_TRUE(amps.values);
    const std::string p = At(24);
    const std::string q = At(44);
    for (uint16_t unit : {65, 113}) {
        testrec::FillSineRecord(st());
        for (int c = 4; c < 7; ++c) {
            st().Channels[c].Unit = unit;
            const char* raw = reinterpret_cast<const char*>(&st().Channels[c]);
            rows::SetCalib(st(), c, LoadF64(raw + offsetof(OscChannelRecord, Calib)) * 1000.0);
        }
        const watt::Table milli = watt::ComputeTable(Host());
        ASSERT_TRUE(milli.values) << unit;
        EXPECT_NEAR(milli.p, amps.p, 1e-9 * std::fabs(amps.p)) << unit;
        EXPECT_NEAR(milli.q, amps.q, 1e-9 * std::fabs(amps.q)) << unit;
        EXPECT_EQ(At(24), p) << unit;
        EXPECT_EQ(At(44), q) << unit;
    }
}

// Any missing or unusable one of the six channels, a cursor within the first cycle or out of
// the record, or a reference that names no analog channel: dashes on every row.
TEST_F(WattLines, NoValues) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        bool values;
    };
    const Case cases[] = {
        {"as loaded", [](RecordStore&) {}, true},
        {"Ib unassigned", [](RecordStore& s) { s.Disp.SouDat[0][5] = -1; }, false},
        {"Vc Conv 0", [](RecordStore& s) { rows::SetConv(s, 2, 0.0); }, false},
        {"cursor at N - 1", [](RecordStore& s) { s.Disp.NewLine[1] = testrec::kN - 1; }, false},
        {"cursor negative", [](RecordStore& s) { s.Disp.NewLine[1] = -1; }, false},
        {"cursor past the record", [](RecordStore& s) { s.Disp.NewLine[1] = 1 << 30; }, false},
        {"reference -1", [](RecordStore& s) { s.Disp.Kijun_ch = -1; }, false},
        {"reference 16", [](RecordStore& s) { s.Disp.Kijun_ch = 16; }, false},
        {"reference Vo (silent) still measures", [](RecordStore& s) { s.Disp.Kijun_ch = 3; }, true},
        {"Ia window past the buffer", [](RecordStore& s) { s.StartIndex[4] = kMaxSamples; }, false},
        {"current set 12", [](RecordStore& s) { s.Disp.SouIndex[1] = 12; }, false},
    };
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        st().Setting.Flag_PF = 1;
        c.change(st());
        EXPECT_EQ(watt::ComputeTable(Host()).values, c.values) << c.name;
        if (!c.values) {
            EXPECT_EQ(At(24), "Active power :   -------- ") << c.name;
            EXPECT_EQ(At(44), "React. power :   -------- ") << c.name;
            EXPECT_EQ(At(64), "Power factor :   -------- ") << c.name;
        }
    }
}

// A generated fault record: the fault current adds active and reactive power once the fault is
// a cycle old; the healthy set before it carries the load at 30 degrees.
TEST_F(WattLines, GeneratedFaultRecord) {
    SyntheticRecordOptions o;
    FillSyntheticRecord(o);
    RecordStore& g = Store();
    uint8_t* lc = nullptr;
    DlgHostData data{};
    plugin::FillHostDataFrom(g, data, &lc);
    g.Disp.Active = 0;
    g.Disp.Kijun_ch = 0;
    const plugin::HostView host(&data);
    g.Disp.NewLine[0] = 700;
    const watt::Table before = watt::ComputeTable(host);
    ASSERT_TRUE(before.values);
    EXPECT_NEAR(std::atan2(before.q, before.p) * 180.0 / 3.14159265358979, 30.0, 0.1);
    g.Disp.NewLine[0] = 800 + 2 * 64;
    const watt::Table during = watt::ComputeTable(host);
    EXPECT_GT(std::fabs(during.q), std::fabs(before.q));
}

}  // namespace
