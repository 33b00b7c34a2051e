// The text export's lines against the calculation library, on generated records.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Plg_Export/core/ExportCsv.h"
#include "calc/Calc.h"
#include "plugin/HostDataFill.h"
#include "plugin/ValueRules.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

namespace {

using textexport::ExportOptions;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t comma = row.find(',', at);
        out.push_back(row.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

std::string F92(double v) { return plugin::Format("%9.2f", v); }

class ExportCsv : public ::testing::Test {
protected:
    uint8_t* lineConst = nullptr;
    DlgHostData data{};

    void SetUp() override {
        std::setlocale(LC_NUMERIC, "C");
        Generate(SyntheticRecordOptions{});
    }
    void Generate(SyntheticRecordOptions o) {
        o.fault = false;
        FillSyntheticRecord(o);
        plugin::FillHostDataFrom(Store(), data, &lineConst);
        RecordStore& s = Store();
        s.Disp.Kijun_ch = 0;
        s.Setting.Flag_Language = 1;
        s.Setting.IsouMode = 1;
        s.Setting.HenseiType = 0;
        s.Setting.Flag_SouName = 0;
        s.Setting.Flag_Disp_mA = 0;
        s.Setting.Disp_mA = 0;
        s.Setting.Flag_A_Ham_Limit = 0.0;
        s.Setting.Flag_V_Ham_Limit = 0.0;
    }
    plugin::HostView Host() const { return plugin::HostView(&data); }
    RecordStore& St() { return Store(); }

    std::string Text(const ExportOptions& o) {
        std::string out;
        EXPECT_TRUE(textexport::WriteCsv(Host(), o, [&](std::string_view b) {
            out.append(b);
            return true;
        }));
        return out;
    }
    std::vector<int32_t> Positions(const ExportOptions& o) {
        std::vector<int32_t> ps;
        textexport::ForEachRowPosition(Host(), o, [&](int32_t p) {
            ps.push_back(p);
            return true;
        });
        return ps;
    }
    static ExportOptions Items(int mode, std::initializer_list<int> items) {
        ExportOptions o;
        o.mode = mode;
        for (int i : items) o.items[i] = true;
        return o;
    }
    std::string Row(const ExportOptions& o, int32_t p) {
        const textexport::ChannelTable t =
            textexport::SetupChannelTable(Host(), o.mode, o.channelNumber);
        return textexport::BuildRow(Host(), t, o, p);
    }
    double Scale(int c) { return plugin::ChannelScale(St().Channels[c], 0); }
    const int16_t* Win(int c, int32_t p) { return Host().Window(c, p); }
};

// The reference row loop, step by step: the rows the fast loop must write.
std::vector<int32_t> NaivePositions(double start, double end, double interval, double fs,
                                    int32_t length) {
    if (interval == 0.0) interval = 1000.0 / fs;
    std::vector<int32_t> ps;
    int64_t previous = -1;
    for (int64_t k = 0;; ++k) {
        const double d = start + k * interval;
        if (!(end * 10.0 >= std::trunc(d * 10.0 + 0.5))) break;
        int64_t p = static_cast<int64_t>(std::trunc(d * fs / 1000.0 + 0.5));
        if (p > length - 1) p = length - 1;
        if (p != previous) ps.push_back(static_cast<int32_t>(p));
        previous = p;
    }
    return ps;
}

// ---------------------------------------------------------------------------------------------
// Row loop

TEST_F(ExportCsv, RowPositionsFollowTheStepsAndWriteEachPositionOnce) {
    struct Case {
        double start, end, interval;
    };
    const Case cases[] = {
        {0.0, 100.0, 20.0},   // 0, 20, ... 100: the end row is included
        {0.0, 10.0, 0.0},     // interval 0: every sample
        {0.0, 10.0, 0.1},     // shorter than a sample (0.3125 ms): each position once
        {3.3, 9.9, 0.07},     // odd start and step
        {0.0, 5.0, 1e-4},     // thousands of steps per sample
        {12.5, 12.5, 1.0},    // one row
        {0.0, 999.6, 333.2},  // steps of many samples
    };
    for (const Case& c : cases) {
        ExportOptions o;
        o.start = c.start;
        o.end = c.end;
        o.interval = c.interval;
        EXPECT_EQ(Positions(o), NaivePositions(c.start, c.end, c.interval, 3200.0, 3200))
            << c.start << " " << c.end << " " << c.interval;
    }
    ExportOptions o;
    o.end = 100.0;
    o.interval = 20.0;
    EXPECT_EQ(Positions(o), (std::vector<int32_t>{0, 64, 128, 192, 256, 320}));
    o.interval = 0.0;
    o.end = 1.0;
    EXPECT_EQ(Positions(o), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(ExportCsv, TinyIntervalEndsPromptlyWithOneRowPerSample) {
    // About 1e12 steps if taken one by one.
    ExportOptions o;
    o.end = 999.6;
    o.interval = 1e-9;
    const std::vector<int32_t> ps = Positions(o);
    ASSERT_EQ(ps.size(), 3200u);
    for (int32_t p = 0; p < 3200; ++p) EXPECT_EQ(ps[p], p);
    // Steps too fine for a double to count still give each sample once, up to the end.
    o.end = 1.0;
    for (double fine : {1e-14, 1e-300}) {
        o.interval = fine;
        EXPECT_EQ(Positions(o), (std::vector<int32_t>{0, 1, 2, 3})) << fine;
    }
    o.start = 0.5;
    EXPECT_EQ(Positions(o), (std::vector<int32_t>{2, 3})) << "from 0.5 ms";
}

TEST_F(ExportCsv, RowsNeverPassTheLastSample) {
    // 15360 Hz, 15001 samples: the end limit 976.6 ms rounds to sample 15001, one past the end.
    SyntheticRecordOptions r;
    r.frequency = 15360;
    r.length = 15001;
    Generate(r);
    EXPECT_DOUBLE_EQ(textexport::EndLimitMs(15360.0, 15001), 976.6);
    ExportOptions o;
    o.start = 976.0;
    o.end = 976.6;
    o.interval = 0.0;
    const std::vector<int32_t> ps = Positions(o);
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(ps.back(), 15000);
    EXPECT_EQ(ps, NaivePositions(976.0, 976.6, 0.0, 15360.0, 15001));

    // A full-size record at 10148 Hz: the end limit 13016.9 ms rounds to sample 132096, past the
    // buffer; the last row is the last sample's.
    r.frequency = 10148;
    r.length = kMaxSamples;
    Generate(r);
    o.end = textexport::EndLimitMs(10148.0, kMaxSamples);
    EXPECT_DOUBLE_EQ(o.end, 13016.9);
    o.start = o.end - 0.2;
    o.items[textexport::kItemInstant] = true;
    const std::vector<std::string> lines = SplitLines(Text(o));
    const std::vector<std::string> last = Cells(lines.back());
    EXPECT_EQ(last[0], plugin::Format("%7.1f", 132095 * 1000.0 / 10148.0));
    EXPECT_EQ(last[0], "13016.9");
    EXPECT_EQ(last[1], F92(RoundToDigits(St().Analog[0][kMaxSamples - 1] * Scale(0), 2)));
}

// ---------------------------------------------------------------------------------------------
// Channel table and header lines

TEST_F(ExportCsv, ChannelSettingBlockPerMode) {
    // Vo of the element is missing: its line keeps the label with empty name and element.
    St().Disp.SouDat[St().Disp.SouIndex[0]][3] = -1;
    const std::string text = Text(Items(0, {textexport::kItemInstant}));
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Channel setting");
    EXPECT_EQ(lines[1], ",Va,Line1 Va,Va");
    EXPECT_EQ(lines[4], ",Vo,,");
    EXPECT_EQ(lines[5], ",Ia,Line1 Ia,Ia");
    EXPECT_EQ(lines[9], ",Io(Other feeder),Line2 Io,Io");
    EXPECT_EQ(lines[10], "");
    // Its column is still written, with empty cells.
    EXPECT_EQ(lines[12],
              "[msec],Va[V],Vb[V],Vc[V],Vo[-],Ia[A],Ib[A],Ic[A],Io[A],Io(Other feeder)[A]");
    const std::vector<std::string> cells = Cells(lines[13]);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[4], "         ");

    const std::vector<std::string> all = SplitLines(Text(Items(1, {textexport::kItemRms})));
    EXPECT_EQ(all[1], ",1ch,Line1 Va,Va");
    EXPECT_EQ(all[16], ",16ch,Line2 Io,Io");
    ExportOptions one = Items(2, {textexport::kItemFrequency});
    one.channelNumber = 5;
    const std::vector<std::string> single = SplitLines(Text(one));
    EXPECT_EQ(single[1], ",5ch,Line1 Ia,Ia");
    EXPECT_EQ(single[2], "");
    EXPECT_EQ(single[3], "Time,Frequency");
    EXPECT_EQ(single[4], "[msec],5ch[Hz]");

    // The table of a channel number out of range.
    EXPECT_EQ(textexport::SetupChannelTable(Host(), 2, 0).channel[0], -1);
    EXPECT_EQ(textexport::SetupChannelTable(Host(), 2, 17).channel[0], 15);
}

TEST_F(ExportCsv, HeaderLinesForEveryItemOfEachMode) {
    using namespace textexport;
    ExportOptions all = Items(0, {kItemInstant, kItemRms, kItemFrequency, kItemHarmonics,
                                  kItemSymmetrical, kItemPower, kItemImpedance});
    ChannelTable t = SetupChannelTable(Host(), 0, 1);
    HeaderLines h = BuildHeaderLines(Host(), t, all);
    EXPECT_EQ(
        h.caption,
        "Time,Instant. value(Primary)  ,,,,,,,,,RMS value(Primary)  ,,,,,,,,,Frequency,,,,,,,,"
        ",Symmetrical Component(Primary)  ,,,,,,,,,,,,Power(Primary)  ,,Impedance(Primary)  "
        ",,,,,,,,,,,,,");
    const std::string labels = ",Va,Vb,Vc,Vo,Ia,Ib,Ic,Io,Io(Other feeder)";
    EXPECT_EQ(h.columns,
              "[msec],Va[V],Vb[V],Vc[V],Vo[V],Ia[A],Ib[A],Ic[A],Io[A],Io(Other feeder)[A]"
              ",Va[V],Vb[V],Vc[V],Vo[V],Ia[A],Ib[A],Ic[A],Io[A],Io(Other feeder)[A]"
              ",Va[Hz],Vb[Hz],Vc[Hz],Vo[Hz],Ia[Hz],Ib[Hz],Ic[Hz],Io[Hz],Io(Other feeder)[Hz]"
              ",Positive phase voltage[V],Phase[deg.],Negative phase voltage[V],Phase[deg.],Zero "
              "phase voltage[V],Phase[deg.],Positive phase current[A],Phase[deg.],Negative phase "
              "current[A],Phase[deg.],Zero phase current[A],Phase[deg.]"
              ",Active power[W],React. power[Var]"
              ",Za[ohm],Phase[deg.],Zb[ohm],Phase[deg.],Zc[ohm],Phase[deg.],Zo[ohm],Phase[deg.],"
              "Zab[ohm],Phase[deg.],Zbc[ohm],Phase[deg.],Zca[ohm],Phase[deg.]");
    // Caption and column line have as many cells as a row.
    const std::string row = BuildRow(Host(), t, all, 640);
    EXPECT_EQ(Cells(h.caption).size(), Cells(row).size());
    EXPECT_EQ(Cells(h.columns).size(), Cells(row).size());

    // Label schemes: the element labels and the impedance captions follow "Flag_SouName"; any
    // other value is scheme 0.
    struct Scheme {
        int flag;
        const char* firstLabels;
        const char* impedance;
    };
    const Scheme schemes[] = {
        {1, "[msec],Vr[V],Vs[V],Vt[V]", ",Zr[ohm],Phase[deg.],Zs[ohm]"},
        {2, "[msec],Vb[V],Vw[V],Vr[V]", ",Zb[ohm],Phase[deg.],Zw[ohm]"},
        {7, "[msec],Va[V],Vb[V],Vc[V]", ",Za[ohm],Phase[deg.],Zb[ohm]"},
    };
    for (const Scheme& s : schemes) {
        St().Setting.Flag_SouName = s.flag;
        t = SetupChannelTable(Host(), 0, 1);
        h = BuildHeaderLines(Host(), t, Items(0, {kItemInstant, kItemImpedance}));
        EXPECT_EQ(h.columns.rfind(s.firstLabels, 0), 0u) << s.flag;
        EXPECT_NE(h.columns.find(s.impedance), std::string::npos) << s.flag;
    }
    St().Setting.Flag_SouName = 0;

    // Ratio captions by ratio side.
    const char* ratios[] = {"(Primary)  ", "(2ndary:FR)", "(2ndary:RY)", "(Primary)  "};
    for (int side = 0; side < 4; ++side) {
        St().Setting.HenseiType = side;
        h = BuildHeaderLines(Host(), SetupChannelTable(Host(), 2, 1),
                             Items(2, {kItemRms, kItemHarmonics}));
        EXPECT_EQ(h.caption, std::string("Time,RMS value") + ratios[side] + ",Harmonics" +
                                 ratios[side] + ",,,,,,,,,,");
    }
    St().Setting.HenseiType = 0;

    // Harmonics captions by number class; items of another mode are not written.
    h = BuildHeaderLines(Host(), SetupChannelTable(Host(), 2, 1),
                         Items(2, {kItemHarmonics, kItemPower}));
    EXPECT_EQ(h.columns,
              "[msec],Base[V],2nd[%],3rd[%],4th[%],5th[%],6th[%],7th[%],8th[%],9th[%],10th[%],"
              "11th[%]");
    h = BuildHeaderLines(Host(), SetupChannelTable(Host(), 2, 5), Items(2, {kItemHarmonics}));
    EXPECT_EQ(h.columns.substr(0, 15), "[msec],Base[A],");
    St().Channels[5].Unit = 7;
    h = BuildHeaderLines(Host(), SetupChannelTable(Host(), 2, 6), Items(2, {kItemHarmonics}));
    EXPECT_EQ(h.columns.substr(0, 13), "[msec],Base,2");
    h = BuildHeaderLines(Host(), SetupChannelTable(Host(), 1, 1), Items(1, {kItemInstant}));
    EXPECT_EQ(h.columns.substr(0, 40), "[msec],1ch[V],2ch[V],3ch[V],4ch[V],5ch[A");
    EXPECT_NE(h.columns.find(",6ch[-],"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Cells

TEST_F(ExportCsv, InstantaneousCellsAreRoundedAndEmptyWithoutConv) {
    using namespace textexport;
    // Channel 0: one count is 0.0005 V; channel 4 a mA current (five decimals).
    auto set = [&](int c, uint16_t unit, double calib, double conv) {
        OscChannelRecord& r = St().Channels[c];
        r.Unit = unit;
        StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Calib), calib);
        StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Conv), conv);
    };
    set(0, 0, 0.0005 / kCalcSqrt2, 1.0);
    struct Case {
        int16_t counts;
        const char* cell;
    };
    // 0.125 rounds away from zero (printf alone would give 0.12); -0.004 is "0.00", never "-0.00".
    const Case volts[] = {
        {250, "     0.13"}, {-8, "     0.00"}, {-30, "    -0.02"}, {0, "     0.00"}};
    for (const Case& c : volts) {
        St().Analog[0][100] = c.counts;
        EXPECT_EQ(Cells(Row(Items(2, {kItemInstant}), 100))[1], c.cell) << c.counts;
    }
    // Unit 113: five decimals, 12 wide.
    set(4, 113, 1.0 / kCalcSqrt2, 1.0);
    St().Analog[4][100] = 1234;
    ExportOptions one = Items(2, {kItemInstant});
    one.channelNumber = 5;
    EXPECT_EQ(Cells(Row(one, 100))[1], "     1.23400");
    // Both mA switches: every current channel with five decimals; one switch is not enough.
    set(4, 1, 1.0 / kCalcSqrt2, 1000.0);
    St().Setting.Flag_Disp_mA = 1;
    EXPECT_EQ(Cells(Row(one, 100))[1], "     1.23");
    St().Setting.Disp_mA = 1;
    EXPECT_EQ(Cells(Row(one, 100))[1], "     1.23400");
    // A recorder unit adds the channel's offset.
    set(4, 150, 1.0 / kCalcSqrt2, 1.0);
    St().Channels[4].Offset = 10.0f;
    EXPECT_EQ(Cells(Row(one, 100))[1], "  1244.00");
    // Conv 0: empty (12 spaces for a small current, 9 otherwise).
    set(4, 113, 1.0, 0.0);
    EXPECT_EQ(Cells(Row(one, 100))[1], "            ");
    set(4, 0, 1.0, 0.0);
    EXPECT_EQ(Cells(Row(one, 100))[1], "         ");
}

TEST_F(ExportCsv, RmsCellsMatchTheLibraryAndNeedConvAndAWholeCycle) {
    using namespace textexport;
    ExportOptions o = Items(1, {kItemRms});
    const std::vector<std::string> cells = Cells(Row(o, 640));
    ASSERT_EQ(cells.size(), 17u);
    for (int c = 0; c < 16; ++c) {
        const double rms = CalcRms(Win(c, 640), 64, Scale(c));
        EXPECT_EQ(cells[1 + c], F92(rms)) << c;  // not rounded before printing
    }
    // Before one whole cycle: empty.
    EXPECT_EQ(Cells(Row(o, 63))[1], "         ");
    EXPECT_EQ(Cells(Row(o, 64))[1], F92(CalcRms(Win(0, 64), 64, Scale(0))));
    // Conv 0 would divide by zero ("inf"): empty. An unusable channel is empty too.
    StoreF64(reinterpret_cast<char*>(&St().Channels[2]) + offsetof(OscChannelRecord, Conv), 0.0);
    St().Channels[3].Unit = 200;
    St().Channels[5].type = 17;
    const std::vector<std::string> after = Cells(Row(o, 640));
    EXPECT_EQ(after[3], "         ");
    EXPECT_EQ(after[4], "         ");
    EXPECT_EQ(after[6], "         ");
    EXPECT_EQ(after[1], cells[1]);
}

// Values of some 280 digits (a conversion factor near zero): the per-entry cells of an item stop
// at the first one that would take the row past the line limit, the next item's cells still go
// in while they fit, and every cell is whole.
TEST_F(ExportCsv, RowsOfHugeValuesStopAtTheLineLimitWithWholeCells) {
    using namespace textexport;
    for (OscChannelRecord& r : St().Channels)
        StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Conv), 1e-280);
    const int32_t p = 650;  // off the zero crossings
    std::vector<std::string> instant, rms;
    for (int c = 0; c < 16; ++c) {
        instant.push_back("," + F92(RoundToDigits(*Host().Sample(c, p) * Scale(c), 2)));
        rms.push_back("," + F92(CalcRms(Win(c, p), 64, Scale(c))));
    }
    std::vector<std::string> frequency = Cells(Row(Items(1, {kItemFrequency}), p));
    frequency.erase(frequency.begin());
    std::string expected = plugin::Format("%7.1f", p * 1000.0 / Host().Fs());
    int taken = 0;
    for (const auto* cells : {&instant, &rms, &frequency}) {
        for (const std::string& cell : *cells) {
            if (cells == &frequency && cell.size() < 2) continue;
            const std::string text = cells == &frequency ? "," + cell : cell;
            if (expected.size() + text.size() > kLineLimit) break;
            expected += text;
            ++taken;
        }
    }
    ASSERT_GT(rms[0].size(), 250u);
    ASSERT_LT(taken, 48);  // the limit cut the row
    const std::string row = Row(Items(1, {kItemInstant, kItemRms, kItemFrequency}), p);
    EXPECT_LE(row.size(), kLineLimit);
    EXPECT_EQ(row, expected);
}

TEST_F(ExportCsv, FrequencyCells) {
    using namespace textexport;
    // A 50 Hz sine at 4800 Hz.
    SyntheticRecordOptions r;
    r.frequency = 4800;
    Generate(r);
    ExportOptions o = Items(1, {kItemFrequency});
    std::vector<std::string> cells = Cells(Row(o, 1000));
    EXPECT_EQ(cells[1], "    50.00");
    EXPECT_EQ(cells[5], "    50.00");
    // Vo is zero on a healthy record: RMS not above 12 counts.
    EXPECT_EQ(cells[4], "         ");
    // Raw RMS of 12 counts or less gives no value; just above, a value. With the RMS cells in the
    // row the frequency takes the RMS they show, still in counts.
    for (const bool withRms : {false, true}) {
        SCOPED_TRACE(withRms ? "with RMS cells" : "frequency alone");
        ExportOptions f = Items(1, {kItemFrequency});
        f.items[kItemRms] = withRms;
        const size_t at = withRms ? 17 : 1;
        for (int n = 0; n < 3200; ++n) St().Analog[0][n] = (n / 48) % 2 == 0 ? 12 : -12;
        EXPECT_EQ(Cells(Row(f, 1000))[at], "         ");
        for (int n = 0; n < 3200; ++n) St().Analog[0][n] = (n / 48) % 2 == 0 ? 13 : -13;
        EXPECT_EQ(Cells(Row(f, 1000))[at], "    50.00");
    }
    // Fewer than three sign changes within eight cycles.
    for (int n = 0; n < 3200; ++n) St().Analog[0][n] = n < 900 ? -500 : 500;
    EXPECT_EQ(Cells(Row(o, 1000))[1], "         ");
    // Near the start of the record the walk stays inside the buffer: three crossings after the
    // first sample measure, a crossing only at the first sample is not reached.
    Generate(r);
    EXPECT_EQ(Cells(Row(o, 150))[1], "    50.00");
    EXPECT_EQ(Cells(Row(o, 100))[1], "         ");
    EXPECT_EQ(Cells(Row(o, 95))[1], "         ");  // less than a cycle
    // An unusable channel gives no frequency.
    St().Channels[0].Unit = 144;
    EXPECT_EQ(Cells(Row(o, 1000))[1], "         ");
}

TEST_F(ExportCsv, HarmonicCells) {
    using namespace textexport;
    // Channel 0: fundamental plus a 10 % third harmonic.
    const double w = 2.0 * 3.14159265358979 / 64.0;
    for (int n = 0; n < 3200; ++n)
        St().Analog[0][n] = static_cast<int16_t>(
            std::lround(8000.0 * std::sin(w * n) + 800.0 * std::sin(3 * w * n)));
    ExportOptions o = Items(2, {kItemHarmonics});
    o.channelNumber = 1;
    std::vector<std::string> cells = Cells(Row(o, 640));
    ASSERT_EQ(cells.size(), 12u);
    const double base = CalcHarmonicRms(Win(0, 640), 64, Scale(0), 1);
    EXPECT_EQ(cells[1], F92(base));
    EXPECT_EQ(cells[2], F92(CalcHarmonicRms(Win(0, 640), 64, Scale(0), 2) / base * 100.0));
    EXPECT_EQ(cells[3], "    10.00");
    const std::string none =
        ",         ,         ,         ,         ,         ,         ,"
        "         ,         ,         ,         ,         ";
    // Below the voltage limit at the secondary: no values; the current limit does not apply.
    const double secondary = CalcRms(Win(0, 640), 64, plugin::ChannelScale(St().Channels[0], 1));
    St().Setting.Flag_A_Ham_Limit = secondary * 2;
    EXPECT_EQ(Cells(Row(o, 640))[3], "    10.00");
    St().Setting.Flag_V_Ham_Limit = secondary * 2;
    EXPECT_EQ(Row(o, 640).substr(7), none);
    St().Setting.Flag_V_Ham_Limit = secondary;  // not below: values
    EXPECT_EQ(Cells(Row(o, 640))[3], "    10.00");
    // No fundamental, less than a cycle, no Conv: no values.
    std::memset(St().Analog[0], 0, sizeof St().Analog[0]);
    EXPECT_EQ(Row(o, 640).substr(7), none);
    EXPECT_EQ(Row(o, 10).substr(7), none);
    // A small current's empty base cell is 12 wide.
    St().Channels[4].Unit = 113;
    StoreF64(reinterpret_cast<char*>(&St().Channels[4]) + offsetof(OscChannelRecord, Conv), 0.0);
    o.channelNumber = 5;
    EXPECT_EQ(Row(o, 640).substr(7), ",            " + none.substr(10));
}

// Symmetrical components, power and impedance of the balanced set against the library.
TEST_F(ExportCsv, ThreePhaseItemsOnABalancedSet) {
    using namespace textexport;
    const int32_t p = 640;
    const std::string row = Row(Items(0, {kItemSymmetrical, kItemPower, kItemImpedance}), p);
    const std::vector<std::string> cells = Cells(row);
    ASSERT_EQ(cells.size(), 1u + 12 + 2 + 14);

    SeqCalcRequest req;
    req.reference = Win(0, p);
    req.n = 64;
    for (int k = 0; k < 6; ++k) {
        const int c = k < 3 ? k : k + 1;
        req.inputs[k] = Win(c, p);
        req.scales[k] = Scale(c);
    }
    req.computeVoltages = req.computeCurrents = 1;
    CalcSymmetricalComponents(req);
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(cells[1 + 2 * r], F92(req.magnitudes[r])) << r;
        EXPECT_EQ(cells[2 + 2 * r], F92(req.angles[r])) << r;  // lag convention
    }
    const double v = CalcRms(Win(0, p), 64, Scale(0));
    const double i = CalcRms(Win(4, p), 64, Scale(4));
    EXPECT_NEAR(std::stod(cells[1]), v, 0.05);  // V1 is the phase voltage
    EXPECT_LT(std::stod(cells[3]), 0.05);       // V2 about 0
    EXPECT_LT(std::stod(cells[5]), 0.05);       // V0 about 0

    SeqCalcRequest pw = req;
    CalcThreePhasePower(pw);
    EXPECT_EQ(cells[13], F92(RoundToDigits(pw.magnitudes[0], 2)));
    EXPECT_EQ(cells[14], F92(RoundToDigits(pw.magnitudes[1], 2)));
    EXPECT_NEAR(std::stod(cells[13]), 3 * v * i * std::cos(30.0 * kCalcPi / 180.0), 1.0);

    // Phase loops: |Z| = V / I, lagging current at 30 degrees.
    for (int loop = 0; loop < 3; ++loop) {
        EXPECT_NEAR(std::stod(cells[15 + 2 * loop]), v / i, 0.05) << loop;
        EXPECT_NEAR(std::stod(cells[16 + 2 * loop]), std::stod(cells[18]), 0.1) << loop;
    }
    CalcRequest z;
    z.reference = Win(0, p);
    z.n = 64;
    z.inputs[0] = Win(1, p);
    z.inputs[1] = Win(5, p);
    z.scales[0] = Scale(1);
    z.scales[1] = Scale(5);
    z.kind = kCalcKindImpedance;
    CalcByKind(z);
    EXPECT_EQ(cells[17], F92(z.A));
    EXPECT_EQ(cells[18], F92(z.B));
    // Zo: Vo and Io are zero on a healthy record, still computed from their channels.
    // Line loops: the same impedance as the phase loops.
    for (int loop = 0; loop < 3; ++loop)
        EXPECT_NEAR(std::stod(cells[23 + 2 * loop]), v / i, 0.05) << loop;

    // The lead convention converts every angle.
    St().Setting.IsouMode = 0;
    const std::vector<std::string> lead =
        Cells(Row(Items(0, {kItemSymmetrical, kItemPower, kItemImpedance}), p));
    EXPECT_EQ(lead[2], F92(plugin::DisplayAngle(req.angles[0], 0)));
    EXPECT_EQ(lead[18], F92(plugin::DisplayAngle(z.B, 0)));
    EXPECT_EQ(lead[13], cells[13]);
}

// The same currents recorded in mA (unit codes 65 and 113, a thousand times the counts' value)
// give the same power and impedance cells as in A: both take their currents in amperes.
TEST_F(ExportCsv, MilliAmpereCurrentsGiveThePowerAndImpedanceOfAmperes) {
    using namespace textexport;
    const int32_t p = 640;
    const ExportOptions o = Items(0, {kItemPower, kItemImpedance});
    const std::vector<std::string> amps = Cells(Row(o, p));
    ASSERT_EQ(amps.size(), 1u + 2 + 14);
    ASSERT_GT(std::stod(amps[1]), 1.0);
    for (uint16_t unit : {65, 113}) {
        for (int c = 4; c < 8; ++c) {
            OscChannelRecord& r = St().Channels[c];
            const char* raw = reinterpret_cast<const char*>(&r);
            const double calib = LoadF64(raw + offsetof(OscChannelRecord, Calib));
            r.Unit = unit;
            StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Calib), calib * 1000.0);
        }
        const std::vector<std::string> milli = Cells(Row(o, p));
        ASSERT_EQ(milli.size(), amps.size()) << unit;
        for (size_t k = 1; k < amps.size(); ++k)
            EXPECT_NEAR(std::stod(milli[k]), std::stod(amps[k]), 0.011) << unit << " cell " << k;
        Generate(SyntheticRecordOptions{});
    }
}

TEST_F(ExportCsv, ThreePhaseItemsWithMissingChannelsOrReference) {
    using namespace textexport;
    const ExportOptions o = Items(0, {kItemSymmetrical, kItemPower, kItemImpedance});
    const std::string empty2 = ",         ,         ";
    auto groups = [&](int32_t p) {
        const std::string row = Row(o, p).substr(7);
        std::vector<std::string> g;
        size_t at = 0;
        while (at < row.size()) {
            // Pairs of cells: 6 sequence pairs, one power pair, 7 impedance pairs.
            const size_t c1 = row.find(',', at + 1);
            const size_t c2 = row.find(',', c1 + 1);
            g.push_back(row.substr(at, (c2 == std::string::npos ? row.size() : c2) - at));
            if (c2 == std::string::npos) break;
            at = c2;
        }
        return g;
    };
    std::vector<std::string> g = groups(640);
    ASSERT_EQ(g.size(), 14u);
    for (int k = 0; k < 14; ++k)
        if (k != 10) {
            EXPECT_NE(g[k], empty2) << k;  // Zo of zero Vo and Io may have no angle
        }

    // Less than a cycle in: everything empty.
    for (const std::string& s : groups(10)) EXPECT_EQ(s, empty2);

    // Ib missing: the current components, the power and the loops with Ib are empty.
    St().Disp.SouDat[St().Disp.SouIndex[1]][kSouIb] = -1;
    g = groups(640);
    for (int k = 0; k < 3; ++k) EXPECT_NE(g[k], empty2) << k;
    for (int k = 3; k < 7; ++k) EXPECT_EQ(g[k], empty2) << k;
    const bool loopEmpty[7] = {false, true, false, false, true, true, false};
    for (int k = 0; k < 7; ++k)
        if (k != 3) {
            EXPECT_EQ(g[7 + k] == empty2, loopEmpty[k]) << k;
        }

    // No reference channel (none set, or a number past the analog channels): all empty.
    for (int ref : {-1, 16, 1000}) {
        St().Disp.Kijun_ch = ref;
        for (const std::string& s : groups(640)) EXPECT_EQ(s, empty2) << ref;
    }
}

TEST_F(ExportCsv, SmallCurrentSequenceComponentsHaveFiveDecimals) {
    using namespace textexport;
    St().Channels[4].Unit = 113;  // Ia only: I1
    const std::vector<std::string> cells = Cells(Row(Items(0, {kItemSymmetrical}), 640));
    EXPECT_EQ(cells[7].size(), 12u);
    EXPECT_EQ(cells[8].size(), 9u);
    EXPECT_EQ(cells[9].size(), 9u);
    EXPECT_EQ(cells[11].size(), 9u);
}

TEST_F(ExportCsv, WholeFileAndAFailingSink) {
    using namespace textexport;
    ExportOptions o = Items(1, {kItemInstant, kItemRms, kItemFrequency});
    o.end = textexport::EndLimitMs(3200.0, 3200);
    o.interval = 0.0;
    const std::string text = Text(o);
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 17u + 1 + 2 + 3200);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(lines[20].substr(0, 7), "    0.0");
    EXPECT_EQ(lines.back().substr(0, 7), "  999.7");
    // Every row has its 48 cells.
    for (size_t k = 20; k < lines.size(); ++k) ASSERT_EQ(Cells(lines[k]).size(), 49u) << k;

    // A sink that fails stops the writing and is reported.
    int calls = 0;
    EXPECT_FALSE(textexport::WriteCsv(Host(), o, [&](std::string_view) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

TEST_F(ExportCsv, OptionChecksInOrder) {
    using namespace textexport;
    const double fs = 3200.0;
    const int32_t length = 3200;  // E = 999.7
    EXPECT_DOUBLE_EQ(EndLimitMs(fs, length), 999.7);
    EXPECT_EQ(AllEndText(fs, length), "999.7");
    struct Case {
        int mode;
        bool item;
        int channel;
        double start, end, interval;
        int text;
    };
    const Case cases[] = {
        {0, false, 1, -1.0, 2000.0, -1.0, 122},  // no item comes first
        {2, true, 0, -1.0, 2000.0, -1.0, 123},   // then the channel
        {2, true, 17, 0.0, 10.0, 1.0, 123},
        {0, true, 1, -1.0, 2000.0, -1.0, 124},
        {0, true, 1, 0.0, 999.8, -1.0, 125},
        {0, true, 1, 20.0, 10.0, -1.0, 126},
        {0, true, 1, 0.0, 10.0, -1.0, 127},
        {0, true, 1, 0.0, 999.7, 0.0, 0},  // interval 0 is accepted
        {2, true, 16, 10.0, 10.0, 5.0, 0},
    };
    for (const Case& c : cases) {
        ExportOptions o;
        o.mode = c.mode;
        o.items[kItemRms] = c.item;
        o.channelNumber = c.channel;
        o.start = c.start;
        o.end = c.end;
        o.interval = c.interval;
        EXPECT_EQ(CheckOptions(o, fs, length), c.text) << c.text;
    }
    // Items of another mode do not count.
    ExportOptions o;
    o.mode = kModeAll;
    o.items[kItemPower] = true;
    EXPECT_EQ(CheckOptions(o, fs, length), 122);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number cells

// The cells' number formatter against printf itself: every value, each width and precision the
// cells use and others it takes (every precision 0-5, widths past 16 and 32 bytes, where its
// padding is copied differently), appended to a row that already holds text.
TEST(ExportCsvNumbers, FixedFormAgreesWithPrintfByteForByte) {
    std::setlocale(LC_NUMERIC, "C");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> awkward = {
        0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.5, 2.5, -2.5,  // ties at precision 0
        0.05, 0.15, 0.25, 0.35, -0.25, 12.25, 12.75,      // ties and near-ties at one decimal
        0.005, 0.015, 0.125, 0.375, -0.125, 2.675, 1.005, 1.115, 999999.995, -999999.995,
        0.000005, 0.000015, 0.015625, 0.046875, -0.015625, 3.000005, 99999.999995,
        -0.001, -0.004999, -0.005, -0.0049999999999999, -0.000001, 1e-7, -1e-7,  // "-0.00"
        1e-300, -1e-300, std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
        123.456, -98765.4321, 1234567.125, 12345678.9, 1e15, 9007199254740993.0, 1e22, 1e300,
        -1e300, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        inf, -inf, nan, -nan};
    const int formats[][2] = {{7, 1}, {9, 2}, {12, 5}, {3, 1}, {0, 2},
                              {1, 0}, {16, 3}, {17, 4}, {32, 0}, {33, 5}, {47, 2}};
    auto check = [&](double v) {
        for (const auto& f : formats) {
            std::string ours = "ab";
            textexport::AppendFixed(ours, v, f[0], f[1]);
            char ref[512];
            std::snprintf(ref, sizeof ref, "%*.*f", f[0], f[1], v);
            ASSERT_EQ(ours, std::string("ab") + ref) << "%" << f[0] << "." << f[1] << "f of "
                                                     << std::hexfloat << v;
        }
    };
    for (double v : awkward) check(v);

    // Decimal ties and their neighbours at every scale, and arbitrary bit patterns.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 20000; ++i) {
        const double scale = std::pow(10.0, static_cast<int>(next() % 24) - 8);
        const double tie = (static_cast<double>(next() % 2000001) - 1000000.0 + 0.5) * scale;
        check(tie);
        check(std::nextafter(tie, inf));
        check(std::nextafter(tie, -inf));
        double bits;
        const uint64_t raw = next();
        std::memcpy(&bits, &raw, sizeof bits);
        check(bits);
    }
}

// The whole text of a full-size record, in every mode with every item and with five-decimal
// currents, byte for byte as the export wrote it with printf's formats: the length and the
// FNV-1a digest of the text recorded from that export. (The digests of the texts with a frequency
// were taken again when the frequency took the noise floor: the cycles just after the breaker
// opens, which hold only the last few samples of the fault current, lost their frequency.)
TEST_F(ExportCsv, FullRecordTextIsUnchangedByteForByte) {
    using namespace textexport;
    SyntheticRecordOptions g;
    g.length = kMaxSamples;
    g.frequency = 3200;
    g.trigger = 40000;
    FillSyntheticRecord(g);  // with its fault
    plugin::FillHostDataFrom(Store(), data, &lineConst);
    St().Channels[7].Unit = 113;  // Io in five decimals
    St().Channels[9].Conv = 0.0;  // a channel without values
    struct Case {
        const char* name;
        int mode;
        int channel;
        bool milli;
        std::initializer_list<int> items;
        size_t size;
        uint64_t digest;
    };
    const Case cases[] = {
        {"element, every item", kModeElement, 1, false,
         {kItemInstant, kItemRms, kItemFrequency, kItemSymmetrical, kItemPower, kItemImpedance},
         75461220, 0x8ba89e3cf87e0e01ull},
        {"element, mA currents", kModeElement, 1, true,
         {kItemInstant, kItemRms, kItemSymmetrical}, 45969495, 0xe4e6821298e7d567ull},
        {"16 channels", kModeAll, 1, false, {kItemInstant, kItemRms, kItemFrequency}, 65388323,
         0xed6d0990a57e04c2ull},
        {"one channel, harmonics", kModeOne, 5, false,
         {kItemInstant, kItemRms, kItemFrequency, kItemHarmonics}, 19682545,
         0xd36346a8dcac341eull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        St().Setting.Flag_Disp_mA = St().Setting.Disp_mA = c.milli ? 1 : 0;
        ExportOptions o = Items(c.mode, c.items);
        o.channelNumber = c.channel;
        o.end = EndLimitMs(3200.0, kMaxSamples);
        uint64_t digest = 14695981039346656037ull;
        size_t size = 0;
        ASSERT_TRUE(WriteCsv(Host(), o, [&](std::string_view b) {
            for (unsigned char ch : b) digest = (digest ^ ch) * 1099511628211ull;
            size += b.size();
            return true;
        }));
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(digest, c.digest);
    }
}
