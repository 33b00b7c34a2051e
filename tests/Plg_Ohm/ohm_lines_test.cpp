// The impedance table, the fault distances and the compensation dialogs' rules, read back as
// text.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "Plg_Ohm/OhmLines.h"
#include "plugin/ValueRules.h"
#include "tests/Plg_SeqComp/PictureRows.h"
#include "tests/plugin/SineRecord.h"
#include "tools/recordgen/RecordGen.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979;
constexpr int kWidth = 488;  // the window's width in pixels

// A line-constant record as the file holds it.
std::vector<uint8_t> LineRecord(uint16_t ct, uint16_t other, uint16_t pt, uint16_t ratio, float r0,
                                float x0, float r1, float x1, float rm, float xm) {
    std::vector<uint8_t> b(32);
    const uint16_t u[4] = {ct, other, pt, ratio};
    const float f[6] = {r0, x0, r1, x1, rm, xm};
    std::memcpy(b.data(), u, 8);
    std::memcpy(b.data() + 8, f, 24);
    return b;
}

class OhmLines : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    std::vector<uint8_t> table;
    ohm::Compensation comp;

    RecordStore& st() { return *rec.st; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }
    pic::Picture Picture() { return ohm::BuildPicture(Host(), comp, kWidth); }
    std::string Row(int r) { return rows::TextAt(Picture(), 8, 44 + 20 * r); }
    // The row with the digits of voltage and current masked (the samples' rounding moves
    // them; the tables check the values).
    std::string Masked(int r) {
        std::string row = Row(r);
        const std::regex six(R"(\d+\.\d{6})");
        for (auto it = std::sregex_iterator(row.begin(), row.end(), six);
             it != std::sregex_iterator(); ++it)
            for (size_t k = 0; k < static_cast<size_t>(it->length()); ++k) {
                char& ch = row[static_cast<size_t>(it->position()) + k];
                if (ch != '.') ch = '#';
            }
        return row;
    }
    std::string Earth(int j) { return ohm::FormatFaultDistance(Host(), ohm::LoopKind::Earth, j); }
    std::string Short(int j) {
        return ohm::FormatFaultDistance(Host(), ohm::LoopKind::PhaseToPhase, j);
    }
    void SetTable(const std::vector<std::vector<uint8_t>>& records) {
        table.clear();
        for (const auto& r : records) table.insert(table.end(), r.begin(), r.end());
        rec.lineConst = table.empty() ? nullptr : table.data();
        st().Setting.LineConstCount = static_cast<int32_t>(records.size());
    }
    // Channel c as a phasor of physical value `value` (sine-referenced: a lag is a negative
    // angle), in counts of the channel's Calib.
    void SetPhasor(int c, cd value, double calib) {
        rows::SetCalib(st(), c, calib);
        rows::SetSine(st(), c, std::abs(value) / calib, -std::arg(value) * 180.0 / kPi);
    }
    // Phase-a-to-earth fault at d km through fault resistance rf on the sine record's phase
    // set 0: Ia = 5 A lagging 80 degrees, Ib = Ic = 0, I0 = Ia, a parallel line's residual
    // current im on channel 8 (phase set 1, entry I'0) when given.
    void EarthFault(double d, double rf, cd z1, cd z0, cd zm = 0.0, cd im = 0.0) {
        const cd ia = std::polar(5.0, -80.0 * kPi / 180.0);
        const cd va = d * (z1 * ia + (z0 - z1) / 3.0 * ia + zm / 3.0 * im) + rf * ia;
        SetPhasor(0, va, 0.002);
        SetPhasor(4, ia, 0.00025);
        SetPhasor(7, ia, 0.00025);
        for (int c : {5, 6}) rows::SetSine(st(), c, 0.0, 0.0);
        if (im != 0.0) {
            testrec::SetChannel(st(), 8, 1, 0.00025, 1.0);
            SetPhasor(8, im, 0.00025);
            st().Disp.SouDat[1][8] = 8;
        }
        st().Disp.Kijun_ch = 4;
    }
    static double Km(const std::string& text) { return std::atof(text.c_str()); }
};

TEST_F(OhmLines, BalancedLoopsWithoutCompensation) {
    EXPECT_EQ(rows::TextAt(Picture(), 8, 4), "(Primary)  ");
    EXPECT_EQ(rows::TextAt(Picture(), 8, 24),
              "Element   Impedance  Lag angle          Voltage         Current");
    // Za = Va / Ia: 100 V over 5 A lagging 30 degrees.
    EXPECT_EQ(Masked(0), "Za  :     20.00 ohm   30.00deg.    ###.###### V      #.###### A");
    EXPECT_EQ(Masked(1), "Zb  :     20.00 ohm   30.00deg.    ###.###### V      #.###### A");
    EXPECT_EQ(Masked(4), "Zab :     20.00 ohm   30.00deg.    ###.###### V      #.###### A");
    EXPECT_EQ(Masked(6), "Zca :     20.00 ohm   30.00deg.    ###.###### V      #.###### A");
    EXPECT_EQ(rows::TextAt(Picture(), 8, ohm::kTimeLineY), " Top - cursor1:   100.0msec");
    EXPECT_EQ(rows::TextCount(Picture()), 10);  // no fault-locator block
    const ohm::Table t = ohm::ComputeTable(Host(), comp);
    EXPECT_NEAR(t.loops[0].voltage, 100.0, 1e-3);
    EXPECT_NEAR(t.loops[0].current, 5.0, 1e-3);
    EXPECT_NEAR(t.loops[4].voltage, 100.0 * std::sqrt(3.0), 1e-3);
    EXPECT_NEAR(t.loops[4].current, 5.0 * std::sqrt(3.0), 1e-3);
    st().Setting.IsouMode = 0;
    EXPECT_EQ(Masked(0), "Za  :     20.00 ohm  330.00deg.    ###.###### V      #.###### A");
}

TEST_F(OhmLines, EarthFaultWithAndWithoutCompensation) {
    const cd z1(0.02, 0.3), z0(0.1, 1.0);
    EarthFault(12.0, 0.0, z1, z0);
    const cd zloop = 12.0 * (z1 + (z0 - z1) / 3.0);
    // Compensation 0: Za = Va / Ia, the whole loop.
    ohm::Table t = ohm::ComputeTable(Host(), comp);
    ASSERT_TRUE(t.loops[0].values);
    EXPECT_NEAR(t.loops[0].impedance, std::abs(zloop), 1e-3);
    EXPECT_NEAR(t.loops[0].angle, std::arg(zloop) * 180.0 / kPi, 0.01);
    EXPECT_NEAR(t.loops[0].current, 5.0, 1e-3);
    // Compensation by (Z0 - Z1) / 3 Z1 of the residual current as percent x 3: what is left is
    // the positive-sequence impedance to the fault. The library weights each part on its own,
    // so the pure-reactance line below compensates exactly.
    const cd zr1(0.0, 0.3), zr0(0.0, 1.2);
    EarthFault(10.0, 0.0, zr1, zr0);
    comp.mainRe = comp.mainIm = 300;  // k = 1: I + I0
    t = ohm::ComputeTable(Host(), comp);
    EXPECT_NEAR(t.loops[0].impedance, 10.0 * 0.3 * (1.0 + 1.0) / 2.0, 1e-3);
    EXPECT_NEAR(t.loops[0].current, 10.0, 1e-3);
    EXPECT_NEAR(t.loops[0].angle, 90.0, 0.01);
    // The zero-sequence loop takes no compensation: its current is Io alone.
    EXPECT_NEAR(t.loops[3].current, 5.0, 1e-3);
    // Ib and Ic carry nothing: the current of Zb is the compensated residual current alone.
    EXPECT_NEAR(t.loops[1].current, 5.0, 1e-3);
}

TEST_F(OhmLines, MilliAmpereChannelsGiveTheSameLoops) {
    const cd z1(0.02, 0.3), z0(0.1, 1.0);
    EarthFault(12.0, 0.0, z1, z0);
    for (int c : {5, 6}) rows::SetSine(st(), c, testrec::kCurrAmp, 30.0 + 120.0 * (c - 4));
    comp.mainRe = comp.mainIm = 90;
    const ohm::Table amps = ohm::ComputeTable(Host(), comp);
    st().Setting.Flag_FL2 = 1;
    SetTable({LineRecord(1, 0, 1, 0, 0.1f, 1.0f, 0.02f, 0.3f, 0.0f, 0.0f)});
    const std::string distAmps = Earth(0);
    const std::string distAmpsBc = Short(1);
    for (uint16_t unit : {65, 113}) {
        // The same currents recorded in milli-amperes: 1000 times the calibration.
        for (int c = 4; c < 8; ++c) {
            st().Channels[c].Unit = unit;
            const char* raw = reinterpret_cast<const char*>(&st().Channels[c]);
            rows::SetCalib(st(), c, LoadF64(raw + offsetof(OscChannelRecord, Calib)) * 1000.0);
        }
        const ohm::Table milli = ohm::ComputeTable(Host(), comp);
        for (int r = 0; r < ohm::kLoops; ++r) {
            EXPECT_EQ(milli.loops[r].values, amps.loops[r].values) << unit << " row " << r;
            EXPECT_NEAR(milli.loops[r].impedance, amps.loops[r].impedance,
                        1e-6 * (1.0 + amps.loops[r].impedance))
                << unit << " row " << r;
            EXPECT_NEAR(milli.loops[r].current, amps.loops[r].current, 1e-6)
                << unit << " row " << r;
        }
        EXPECT_EQ(Earth(0), distAmps) << unit;
        EXPECT_EQ(Short(1), distAmpsBc) << unit;
        for (int c = 4; c < 8; ++c) {
            st().Channels[c].Unit = 1;
            const char* raw = reinterpret_cast<const char*>(&st().Channels[c]);
            rows::SetCalib(st(), c, LoadF64(raw + offsetof(OscChannelRecord, Calib)) / 1000.0);
        }
    }
    EXPECT_EQ(Km(distAmps), 12.0);
}

TEST_F(OhmLines, Prefixes) {
    // 100 kV over 5 A: 20 kohm; unit 113 currents below 1 A in milli units.
    for (int c = 0; c < 3; ++c) st().Channels[c].Unit = 128;
    EXPECT_EQ(Masked(0), "Za  :     20.00kohm   30.00deg.    ###.######kV      #.###### A");
    for (int c = 0; c < 3; ++c) rows::SetCalib(st(), c, 10.0);
    EXPECT_EQ(Masked(0), "Za  :     20.00Mohm   30.00deg.    ###.######MV      #.###### A");
    testrec::FillSineRecord(st());
    for (int c = 4; c < 8; ++c) st().Channels[c].Unit = 113;
    EXPECT_EQ(Masked(0), "Za  :     20.00kohm   30.00deg.    ###.###### V      #.######mA");
    EXPECT_EQ(Masked(4), "Zab :     20.00kohm   30.00deg.    ###.###### V      #.######mA");
    // Phase-to-phase loops take the milli prefix only when both currents are 113.
    st().Channels[5].Unit = 1;
    EXPECT_EQ(Row(4).substr(Row(4).size() - 2), " A") << Row(4);
    // Both mA switches: every current below 1 A.
    testrec::FillSineRecord(st());
    for (int c = 4; c < 8; ++c) rows::SetCalib(st(), c, 0.00015);
    st().Setting.Flag_Disp_mA = 1;
    st().Setting.Disp_mA = 1;
    EXPECT_EQ(Masked(0), "Za  :    133.34 ohm   30.00deg.    ###.###### V    ###.######mA");
    st().Setting.Disp_mA = 0;
    EXPECT_EQ(Masked(0), "Za  :    133.34 ohm   30.00deg.    ###.###### V      #.###### A");
}

// A few counts of noise (+-3) on channels cs, from a fixed seed.
static void Noise(RecordStore& s, std::initializer_list<int> cs) {
    uint32_t x = 2463534242u;
    for (int c : cs)
        for (int n = 0; n < testrec::kLength; ++n) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            s.Analog[c][n] = static_cast<int16_t>(static_cast<int>(x % 7) - 3);
        }
}
// A residual current of 1000 counts in phase with the record's Ia.
static void LiveIo(RecordStore& s) {
    for (int n = 0; n < testrec::kLength; ++n)
        s.Analog[7][n] = static_cast<int16_t>(
            std::lround(1000.0 * std::sin(2.0 * M_PI * n / testrec::kN - M_PI / 6.0)));
}

TEST_F(OhmLines, DashRows) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        const char* pattern;  // per loop: V values, D dashes
    };
    const Case cases[] = {
        // The record's Io is silent: the zero-sequence loop has no current to measure.
        {"as loaded", [](RecordStore&) {}, "VVVDVVV"},
        {"Ib unassigned", [](RecordStore& s) { s.Disp.SouDat[0][5] = -1; }, "VDVDDDV"},
        {"Vc Conv 0", [](RecordStore& s) { rows::SetConv(s, 2, 0.0); }, "VVDDVDD"},
        {"Io Conv 0 (zero-sequence loop only)", [](RecordStore& s) { rows::SetConv(s, 7, 0.0); },
         "VVVDVVV"},
        {"Vo unassigned", [](RecordStore& s) { s.Disp.SouDat[0][3] = -1; }, "VVVDVVV"},
        {"cursor at N - 1", [](RecordStore& s) { s.Disp.NewLine[1] = testrec::kN - 1; }, "DDDDDDD"},
        {"cursor negative", [](RecordStore& s) { s.Disp.NewLine[1] = -100; }, "DDDDDDD"},
        {"cursor past the record", [](RecordStore& s) { s.Disp.NewLine[1] = 5000; }, "DDDDDDD"},
        {"reference -1", [](RecordStore& s) { s.Disp.Kijun_ch = -1; }, "DDDDDDD"},
        {"reference 16", [](RecordStore& s) { s.Disp.Kijun_ch = 16; }, "DDDDDDD"},
        {"other-feeder set 77 (no I'0)", [](RecordStore& s) { s.Disp.SouIndex[2] = 77; },
         "VVVDVVV"},
        {"Ia window past the buffer", [](RecordStore& s) { s.StartIndex[4] = kMaxSamples - 10; },
         "DVVDDVD"},
        {"Io live", [](RecordStore& s) { LiveIo(s); }, "VVVVVVV"},
        // A dead line: its currents hold only a few counts of the recorder's noise.
        {"every current noise",
         [](RecordStore& s) {
             Noise(s, {4, 5, 6, 7});
         },
         "DDDDDDD"},
        {"Ia noise", [](RecordStore& s) { Noise(s, {4}); }, "DVVDVVV"},
        {"Ia and Ib noise, Io live",
         [](RecordStore& s) {
             Noise(s, {4, 5});
             LiveIo(s);
         },
         "VVVVDVV"},
    };
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        c.change(st());
        std::string p;
        for (int r = 0; r < ohm::kLoops; ++r) {
            const std::string row = Row(r);
            p += row.find("------------  ----------") != std::string::npos ? 'D' : 'V';
        }
        EXPECT_EQ(p, c.pattern) << c.name;
    }
    testrec::FillSineRecord(st());
    st().Disp.NewLine[1] = 10;
    EXPECT_EQ(Row(2), "Zc  :  ------------  ----------  --------------  --------------");
    EXPECT_EQ(Row(5), "Zbc :  ------------  ----------  --------------  --------------");
    st().Setting.Flag_SouName = 1;
    EXPECT_EQ(Row(5).substr(0, 5), "Zst :");
    st().Setting.Flag_SouName = 7;
    EXPECT_EQ(Row(5).substr(0, 5), "Zbc :");
}

TEST_F(OhmLines, FaultDistanceOfAnEarthFault) {
    const cd z1(0.02, 0.3), z0(0.1, 1.0);
    st().Setting.Flag_FL2 = 1;
    SetTable({LineRecord(2, 0, 2, 0, 9.0f, 9.0f, 9.0f, 9.0f, 0, 0),  // another line's record
              LineRecord(1, 0, 1, 0, 0.1f, 1.0f, 0.02f, 0.3f, 0.0f, 0.0f)});
    EXPECT_EQ(ohm::FindLineConstant(Host()), 1);
    EarthFault(12.0, 0.0, z1, z0);
    EXPECT_EQ(Earth(0), " 12.00km");
    // A fault resistance in phase with the residual current does not move the distance.
    EarthFault(12.0, 2.0, z1, z0);
    EXPECT_EQ(Earth(0), " 12.00km");
    // The parallel line's residual current through the mutual impedance.
    const cd zm(0.05, 0.6);
    SetTable({LineRecord(1, 2, 1, 0, 0.1f, 1.0f, 0.02f, 0.3f, 0.05f, 0.6f)});
    EarthFault(12.0, 0.0, z1, z0, zm, std::polar(3.0, -60.0 * kPi / 180.0));
    EXPECT_EQ(Earth(0), " 12.00km");
    // Range of the text: 150 km with one decimal, 1500 km not at all.
    SetTable(
        {LineRecord(1, 0, 1, 0, 0.1f / 12.5f, 1.0f / 12.5f, 0.02f / 12.5f, 0.3f / 12.5f, 0, 0)});
    EarthFault(12.0, 0.0, z1, z0);
    EXPECT_EQ(Earth(0), " 150.0km");
    SetTable({LineRecord(1, 0, 1, 0, 0.1f / 125, 1.0f / 125, 0.02f / 125, 0.3f / 125, 0, 0)});
    EXPECT_EQ(Earth(0), "------km");

    // Drawn in the fault-locator block, read in the fault's steady stretch: the fault from
    // 200 ms on, the line's currents a quarter of the fault's before it.
    SetTable({LineRecord(1, 0, 1, 0, 0.1f, 1.0f, 0.02f, 0.3f, 0.0f, 0.0f)});
    for (int c : {4, 7})
        for (int i = 0; i < 640; ++i)
            st().Analog[c][i] = static_cast<int16_t>(st().Analog[c][i] / 4);
    const pic::Picture p = Picture();
    EXPECT_EQ(rows::TextAt(p, 8, 270), "ground fault");
    EXPECT_EQ(rows::TextAt(p, 170, 270), "short circuit");
    EXPECT_EQ(rows::TextAt(p, 8, 290), "a phase :  12.00km");
    EXPECT_EQ(rows::TextAt(p, 340, 270), " (Setting CT:1-0 PT:1)");
    EXPECT_EQ(rows::TextAt(p, 340, 290), "Z0  =  0.10000 + j1.00000 ");
    EXPECT_EQ(rows::TextAt(p, 340, 310), "Z1  =  0.02000 + j0.30000 ");
    EXPECT_EQ(rows::TextAt(p, 340, 330), "Zom =  0.00000 + j0.00000 ");
    EXPECT_EQ(rows::TextAt(p, 8, ohm::kTimeLineYFaultLocator), " Top - cursor1:   100.0msec");
    EXPECT_EQ(rows::TextAt(p, 8, ohm::kTimeLineY), "");
    bool separator = false;
    for (const pic::Primitive& item : p.items())
        if (item.kind == pic::Kind::Line && item.pts[0].x == 40 && item.pts[0].y == 260 &&
            item.pts[1].x == kWidth - 40 && item.pts[1].y == 260)
            separator = true;
    EXPECT_TRUE(separator);
}

TEST_F(OhmLines, FaultDistanceOfPhaseToPhaseLoops) {
    st().Setting.Flag_FL2 = 1;
    // The balanced loops are 20 ohm at 30 degrees: reactance 10 ohm = 2 x X1.
    SetTable({LineRecord(1, 0, 1, 0, 0.0f, 1.0f, 1.0f, 5.0f, 0.0f, 0.0f)});
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Short(j), "  2.00km") << j;
    // The ratio flag divides every value by RatioOsc (the same for all: the distance stays);
    // a RatioOsc of 0 counts as 1.
    SetTable({LineRecord(1, 0, 1, 1, 0.0f, 1.0f, 1.0f, 5.0f, 0.0f, 0.0f)});
    st().Channels[0].RatioOsc = 0;
    st().Channels[1].RatioOsc = 10;
    for (int c = 4; c < 8; ++c) st().Channels[c].RatioOsc = 1;
    EXPECT_NE(Short(0), "  2.00km");
    st().Channels[1].RatioOsc = 1;
    EXPECT_EQ(Short(0), "  2.00km");
}

TEST_F(OhmLines, FaultDistanceTexts) {
    st().Setting.Flag_FL2 = 1;
    const std::string parallel = ohm::ParallelLineMissingText();
    const std::string missing = ohm::ChannelMissingText();
    EXPECT_EQ(parallel, std::string(" \x89\xf1\x90\xfc\x94\xd4\x8d\x86"));
    EXPECT_EQ(missing, std::string(" CH\x96\xa2\x90\xdd\x92\xe8"));

    // An empty line-constant block: every distance and constant text is empty, and the window
    // says in the distance rows which constants are missing and which command adds them.
    SetTable({});
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(Earth(j), "");
        EXPECT_EQ(Short(j), "");
    }
    pic::Picture p = Picture();
    EXPECT_EQ(rows::TextAt(p, 8, 270), "ground fault");
    EXPECT_EQ(rows::TextAt(p, 170, 270), "short circuit");
    EXPECT_EQ(rows::TextAt(p, 8, 290), "No line constants for CT set 1 and PT set 1:");
    EXPECT_EQ(rows::TextAt(p, 8, 310), "add them with Settings > Line Constants...");
    EXPECT_EQ(rows::TextAt(p, 8, 330), "");
    EXPECT_EQ(rows::TextAt(p, 170, 290), "");
    EXPECT_EQ(rows::TextAt(p, 340, 270), "");
    // A record for other sets matches nothing either; the sets named are the window's.
    SetTable({LineRecord(1, 0, 1, 0, 0.0f, 1.0f, 1.0f, 5.0f, 0.0f, 0.0f)});
    st().Disp.SouIndex[1] = 1;
    EXPECT_EQ(rows::TextAt(Picture(), 8, 290), "No line constants for CT set 2 and PT set 1:");
    st().Disp.SouIndex[0] = 10;  // restored from a file: no set
    EXPECT_EQ(rows::TextAt(Picture(), 8, 290), "No line constants for the selected sets:");
    // The matching record: the loops and the constants as ever.
    st().Disp.SouIndex[0] = 0;
    st().Disp.SouIndex[1] = 0;
    p = Picture();
    EXPECT_EQ(rows::TextAt(p, 8, 290).rfind("a phase : ", 0), 0u);
    EXPECT_EQ(rows::TextAt(p, 170, 330).rfind("ca phase : ", 0), 0u);
    EXPECT_EQ(rows::TextAt(p, 340, 270), " (Setting CT:1-0 PT:1)");
    EXPECT_EQ(rows::TextAt(p, 8, 310).find("Line Constants"), std::string::npos);

    // Rm 0.1 without a parallel line: the earth loops ask for it, the phase-to-phase loops
    // measure.
    SetTable({LineRecord(1, 0, 1, 0, 0.0f, 1.0f, 1.0f, 5.0f, 0.1f, 0.0f)});
    EXPECT_EQ(Earth(0), parallel);
    EXPECT_EQ(Short(0), "  2.00km");

    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        const char* earth;
        const char* shortCircuit;
    };
    const Case cases[] = {
        {"cursor within 1 1/4 cycles",
         [](RecordStore& s) { s.Disp.NewLine[1] = testrec::kN + testrec::kN / 4 - 1; }, "------km",
         "------km"},
        {"cursor past the record", [](RecordStore& s) { s.Disp.NewLine[1] = 1 << 30; }, "------km",
         "------km"},
        {"cursor negative", [](RecordStore& s) { s.Disp.NewLine[1] = -7; }, "------km", "------km"},
        {"Ia unassigned", [](RecordStore& s) { s.Disp.SouDat[0][4] = -1; }, "m", "m"},
        // The earth loops take Ia + Ib + Ic, which cancel here: no distance worth checking.
        {"Io unassigned", [](RecordStore& s) { s.Disp.SouDat[0][7] = -1; }, "", "  2.00km"},
        {"Vb Conv 0", [](RecordStore& s) { rows::SetConv(s, 1, 0.0); }, "", "m"},
        {"no record for the selected sets", [](RecordStore& s) { s.Disp.SouIndex[1] = 1; }, "", ""},
        {"selected set beyond int range", [](RecordStore& s) { s.Disp.SouIndex[0] = 2147483647; },
         "", ""},
        {"negative count", [](RecordStore& s) { s.Setting.LineConstCount = -4; }, "", ""},
    };
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        st().Setting.Flag_FL2 = 1;
        SetTable({LineRecord(1, 0, 1, 0, 0.0f, 1.0f, 1.0f, 5.0f, 0.0f, 0.0f)});
        c.change(st());
        const std::string e = Earth(0);
        const std::string s = Short(0);
        auto expect = [&](const char* want) {
            return std::string(want) == "m" ? missing : std::string(want);
        };
        if (std::string(c.earth) != "") EXPECT_EQ(e, expect(c.earth)) << c.name;
        EXPECT_EQ(s, expect(c.shortCircuit)) << c.name;
    }
}

TEST_F(OhmLines, LineConstantTableBounds) {
    // A count without a table, a table without a count and a null table pointer read as none.
    SetTable({LineRecord(1, 0, 1, 0, 0, 1, 1, 5, 0, 0)});
    EXPECT_EQ(Host().LineConstantCount(), 1);
    plugin::LineConstant lc;
    EXPECT_TRUE(Host().LineConstantAt(0, lc));
    EXPECT_EQ(lc.x1, 5.0f);
    EXPECT_FALSE(Host().LineConstantAt(1, lc));
    EXPECT_FALSE(Host().LineConstantAt(-1, lc));
    rec.lineConst = nullptr;
    EXPECT_EQ(Host().LineConstantCount(), 0);
    EXPECT_EQ(ohm::FindLineConstant(Host()), -1);
    EXPECT_EQ(ohm::FormatLineConstant(Host(), 0), "");
    rec.data.lineConstTable = nullptr;
    EXPECT_EQ(Host().LineConstantCount(), 0);
    EXPECT_FALSE(Host().LineConstantAt(0, lc));
}

TEST_F(OhmLines, MenuTextAndLayoutFlag) {
    EXPECT_EQ(ohm::MenuText(Host()), "&Impedance");
    st().Setting.Flag_FL2 = 1;
    EXPECT_EQ(ohm::MenuText(Host()), "&Impedance,FL");
    st().Setting.Flag_FL2 = 2;
    EXPECT_EQ(ohm::MenuText(Host()), "&Impedance");
}

TEST_F(OhmLines, DialogRules) {
    struct Parse {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Parse parses[] = {
        {"0", true, 0},   {" 30 ", true, 30},        {"+7", true, 7},
        {"-1", true, -1}, {"1000", true, 1000},      {"", false, 0},
        {"  ", false, 0}, {"3.5", false, 0},         {"12a", false, 0},
        {"-", false, 0},  {"99999999999", false, 0}, {"2147483647", true, 2147483647}};
    for (const Parse& p : parses) {
        int32_t v = -12345;
        EXPECT_EQ(ohm::ParseEntry(p.text, v), p.ok) << p.text;
        if (p.ok) EXPECT_EQ(v, p.value) << p.text;
    }
    const int32_t good[4] = {0, 1000, 5, 999};
    EXPECT_EQ(ohm::FirstOutOfRange(good, 4), -1);
    const int32_t bad[4] = {0, 1001, -1, 2000};
    EXPECT_EQ(ohm::FirstOutOfRange(bad, 4), 1);
    EXPECT_EQ(std::string(ohm::PropertyRangeMessage(1)),
              "As for imaginary number of the main feeder, enter a number \nfrom 0 among 1000");
    EXPECT_EQ(std::string(ohm::SelmarRangeMessage(1)),
              "As for the other feeder, enter a number \nfrom 0 among 1000");

    // The utility variant: 30 % for the main feeder stores 90 as both main values, which the
    // library weights as 0.3 of the residual current.
    ohm::Compensation c;
    ohm::SelmarStore(30, 10, c);
    EXPECT_EQ(c.mainRe, 90);
    EXPECT_EQ(c.mainIm, 90);
    EXPECT_EQ(c.otherRe, 30);
    EXPECT_EQ(c.otherIm, 30);
    EXPECT_EQ(ohm::SelmarShown(c.mainRe), 30);
    EXPECT_EQ(ohm::SelmarShown(100), 33);

    const cd z1(0.0, 0.3), z0(0.0, 1.2);
    EarthFault(10.0, 0.0, z1, z0);
    comp = c;
    const ohm::Table t = ohm::ComputeTable(Host(), comp);
    EXPECT_NEAR(t.loops[0].current, 5.0 * 1.3, 1e-3);
}

// A generated phase-a fault: the faulted loop's impedance falls far below the healthy loops'.
TEST_F(OhmLines, GeneratedFaultRecord) {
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
    const ohm::Table before = ohm::ComputeTable(host, {});
    g.Disp.NewLine[0] = 800 + 3 * 64;
    const ohm::Table during = ohm::ComputeTable(host, {});
    ASSERT_TRUE(before.loops[0].values && during.loops[0].values);
    EXPECT_LT(during.loops[0].impedance, before.loops[0].impedance * 0.2);
    EXPECT_NEAR(during.loops[1].impedance, before.loops[1].impedance,
                before.loops[1].impedance * 0.05);
}

}  // namespace
