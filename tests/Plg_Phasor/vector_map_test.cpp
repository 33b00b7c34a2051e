// The vector map without Qt on the three-phase sine record: values per cursor in both angle
// conventions, the list, the drawn phasors, the scales, the continuous view's schedule and the
// dialogs' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Plg_Phasor/VectorMap.h"
#include "common/TimeText.h"
#include "plugin/ValueRules.h"
#include "tests/plugin/SineRecord.h"

namespace {

using vectormap::Settings;

class VectorMapTest : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }

    vectormap::Values Values(int cursor = 1) {
        vectormap::Continuous off;
        return vectormap::ComputeValues(Host(), settings, vectormap::Position(Host(), cursor, off));
    }
    pic::Picture Picture(int cursor = 1, double w = 880, double h = 440) {
        const vectormap::Values v = Values(cursor);
        if (settings.autoScale) vectormap::AutoScale(settings, v);
        return vectormap::BuildPicture(Host(), cursor, settings, v, w, h);
    }
    // The list row r (1 = first row under the header), read from the picture.
    std::string Row(int r, int cursor = 1) {
        const pic::Picture p = Picture(cursor);
        for (const pic::Primitive& q : p.items())
            if (q.kind == pic::Kind::Text && q.pts[0].y == 20.0 * r && q.pts[0].x == 450.0)
                return q.text;
        return "<none>";
    }
    // The thick (phasor and triangle) lines drawn, by colour.
    int ThickLines(uint32_t colour) {
        int count = 0;
        const pic::Picture picture = Picture();
        for (const pic::Primitive& q : picture.items())
            if (q.kind == pic::Kind::Line && q.pen.width > 0 && q.pen.colour == colour) ++count;
        return count;
    }
    Settings settings;
};

constexpr uint32_t kVoltRed = pic::Rgb(191, 0, 0);
constexpr uint32_t kCurrYellow = pic::Rgb(191, 191, 0);
constexpr uint32_t kZeroGreen = pic::Rgb(0, 191, 0);
constexpr uint32_t kVoltTriangle = pic::Rgb(0, 0, 191);

TEST_F(VectorMapTest, ThreePhaseValuesAgainstVa) {
    const vectormap::Values v = Values();
    ASSERT_TRUE(v.usable);
    EXPECT_EQ(v.entries[0].angle, 0.0);  // the reference itself
    EXPECT_NEAR(v.entries[0].magnitude, 100.0, 0.01);
    EXPECT_NEAR(v.entries[1].angle, 120.0, 0.01);
    EXPECT_NEAR(v.entries[2].angle, 240.0, 0.01);
    EXPECT_NEAR(v.entries[4].angle, 30.0, 0.01);
    EXPECT_NEAR(v.entries[4].magnitude, 5.0, 0.001);
    // Line-to-line: Vab = sqrt(3) V at lag 330; Vbc has X of about 0 and lies at lag 90.
    EXPECT_NEAR(v.entries[8].magnitude, std::sqrt(3.0) * 100.0, 0.02);
    EXPECT_NEAR(v.entries[8].angle, 330.0, 0.01);
    EXPECT_NEAR(v.entries[9].angle, 90.0, 0.01);
    EXPECT_NEAR(v.entries[10].angle, 210.0, 0.01);
    EXPECT_NEAR(v.entries[12].angle, 0.0, 0.01);  // Iab: 330 + 30, folded
    EXPECT_EQ(v.entries[8].channel, 0);           // the first channel of its pair
    EXPECT_EQ(v.entries[11].magnitude, -1.0);
    EXPECT_EQ(v.entries[15].magnitude, -1.0);
}

// A residual of zero (Vo, Io of a balanced record) has no phase.
TEST_F(VectorMapTest, ListInBothConventions) {
    EXPECT_EQ(Row(0), "Elem. RMS(Primary)    Lag angle ");
    const std::vector<std::string> lag = {
        "*Va :    100.00V        0.00deg.", " Vb :    100.00V      120.00deg.",
        " Vc :    100.00V      240.00deg.", " Vo :      0.00V      ----------",
        " Vab:    173.21V      330.00deg.", " Vbc:    173.21V       90.00deg.",
        " Vca:    173.21V      210.00deg.", " Ia :      5.00A       30.00deg.",
        " Ib :      5.00A      150.00deg.", " Ic :      5.00A      270.00deg.",
        " Io :      0.00A      ----------", " Iab:      8.66A        0.00deg.",
        " Ibc:      8.66A      120.00deg.", " Ica:      8.66A      240.00deg.",
    };
    for (int r = 1; r <= 14; ++r) EXPECT_EQ(Row(r), lag[r - 1]) << r;
    // Auto scale: the largest phase magnitude.
    EXPECT_EQ(Row(15), "  Voltage:   10.00V /div");
    EXPECT_EQ(Row(16), "  Current:    0.50A /div");
    EXPECT_EQ(Row(17), " Top - cursor1:   100.0msec");

    st().Setting.IsouMode = 0;
    EXPECT_EQ(Row(0), "Elem. RMS(Primary)    Lead angle");
    EXPECT_EQ(Row(1), "*Va :    100.00V        0.00deg.");
    EXPECT_EQ(Row(2), " Vb :    100.00V      240.00deg.");
    EXPECT_EQ(Row(5), " Vab:    173.21V       30.00deg.");
    EXPECT_EQ(Row(6), " Vbc:    173.21V      270.00deg.");
    EXPECT_EQ(Row(8), " Ia :      5.00A      330.00deg.");
}

TEST_F(VectorMapTest, EachWindowFollowsItsOwnCursor) {
    st().Disp.NewLine[3] = 320 + 16;  // a quarter cycle later than cursor 1
    st().Disp.Kijun_ch2 = 4;          // against Ia: only relative angles stay
    const vectormap::Values one = Values(1);
    const vectormap::Values three = Values(3);
    EXPECT_EQ(three.position, 336);
    EXPECT_NEAR(one.entries[0].angle, 330.0, 0.01);
    EXPECT_NEAR(three.entries[0].angle, 330.0, 0.01);
    st().Disp.Kijun_ch2 = 0;
    EXPECT_EQ(Row(17, 3), " Top - cursor3:   105.0msec");
    EXPECT_EQ(Row(17, 1), " Top - cursor1:   100.0msec");
    st().Disp.TimeMode = 1;
    st().Disp.NewLine[0] = 64;
    EXPECT_EQ(Row(17, 3), " Cursor0 - cursor3:    85.0msec");
}

TEST_F(VectorMapTest, ReferenceRowAndLabelSets) {
    st().Disp.Kijun_ch2 = 5;  // Ib: list row of j = 9
    EXPECT_EQ(Row(1).substr(0, 5), " Va :");
    EXPECT_EQ(Row(9), "*Ib :      5.00A        0.00deg.");
    st().Setting.Flag_SouName = 2;
    EXPECT_EQ(Row(1).substr(0, 5), " Vb :");
    EXPECT_EQ(Row(5).substr(0, 5), " Vbw:");
    EXPECT_EQ(Row(10).substr(0, 5), " Ir :");
    st().Setting.Flag_SouName = 7;  // no such set: set 0
    EXPECT_EQ(Row(5).substr(0, 5), " Vab:");
}

TEST_F(VectorMapTest, SymmetricalComponents) {
    settings.displayMode = 1;
    const vectormap::Values v = Values();
    EXPECT_NEAR(v.entries[0].magnitude, 100.0, 0.01);  // V1
    EXPECT_LT(v.entries[1].magnitude, 0.01);           // V2
    EXPECT_EQ(v.entries[1].angle, -1.0);               // too small for an angle
    EXPECT_NEAR(v.entries[0].angle, 0.0, 0.01);
    EXPECT_NEAR(v.entries[4].magnitude, 5.0, 0.001);  // I1
    EXPECT_NEAR(v.entries[4].angle, 30.0, 0.01);
    EXPECT_EQ(Row(0), "                    (Primary)       Lag angle ");
    EXPECT_EQ(Row(1), " Posi. phase volt.:    100.00V        0.00deg.");
    EXPECT_EQ(Row(2).substr(0, 20), " Nega. phase volt.: ");
    EXPECT_EQ(Row(2).substr(Row(2).size() - 10), "----------");
    EXPECT_EQ(Row(4), "<none>");
    EXPECT_EQ(Row(5), " Posi. phase curr.:      5.00A       30.00deg.");
    EXPECT_EQ(Row(8), "<none>");
    EXPECT_EQ(Row(9), "  Voltage:   10.00V /div");
    EXPECT_EQ(Row(11), " Top - cursor1:   100.0msec");
    // The drawn sequence phasors carry the phase labels; no triangle in this mode.
    settings.voltageMode = 1;
    int phaseLabels = 0;
    const pic::Picture drawn = Picture();
    for (const pic::Primitive& q : drawn.items())
        if (q.kind == pic::Kind::Text && (q.text == "Va " || q.text == "Ia ")) ++phaseLabels;
    EXPECT_EQ(phaseLabels, 2);
    EXPECT_EQ(ThickLines(kVoltTriangle), 0);
    EXPECT_EQ(ThickLines(kVoltRed), 3);  // V1 and its arrowhead

    // Without a reference: magnitudes listed, no angles, nothing drawn.
    st().Disp.Kijun_ch2 = -1;
    EXPECT_EQ(Row(1), " Posi. phase volt.:    100.00V      ----------");
    EXPECT_EQ(ThickLines(kVoltRed), 0);
    EXPECT_EQ(ThickLines(kCurrYellow), 0);
}

TEST_F(VectorMapTest, WhatIsDrawn) {
    // Three voltage and three current phasors with two arrowhead lines each; Vo and Io (no
    // signal, though with an angle) are too small to be drawn.
    EXPECT_EQ(ThickLines(kVoltRed), 9);
    EXPECT_EQ(ThickLines(kCurrYellow), 9);
    EXPECT_EQ(ThickLines(kZeroGreen), 0);
    EXPECT_EQ(ThickLines(kVoltTriangle), 0);
    settings.voltageMode = 1;
    EXPECT_EQ(ThickLines(kVoltTriangle), 9);
    settings.showVoltage = false;
    EXPECT_EQ(ThickLines(kVoltTriangle), 0);
    EXPECT_EQ(ThickLines(kVoltRed), 0);

    // The geometry on 880 x 440 pixels (0.2 pixels per unit): Va at full scale points up in the
    // lag convention, right in the lead convention.
    settings = Settings{};
    auto vaLine = [&]() {
        const pic::Picture picture = Picture();
        for (const pic::Primitive& q : picture.items())
            if (q.kind == pic::Kind::Line && q.pen.colour == kVoltRed) return q;
        return pic::Primitive{};
    };
    pic::Primitive va = vaLine();
    EXPECT_NEAR(va.pts[0].x, 220.0, 1e-6);
    EXPECT_NEAR(va.pts[0].y, 20.0, 1e-6);
    EXPECT_EQ(va.pts[1], (pic::Point{220, 220}));
    EXPECT_DOUBLE_EQ(va.pen.width, 2.0);
    st().Setting.IsouMode = 0;
    va = vaLine();
    EXPECT_NEAR(va.pts[0].x, 420.0, 1e-6);
    EXPECT_NEAR(va.pts[0].y, 220.0, 1e-6);
}

TEST_F(VectorMapTest, ScalesAndSmallPhasors) {
    // All magnitudes below 1.0: full scale 1.0, 0.10 per division.
    for (int c = 0; c < 8; ++c) {
        const double calib = c < 4 ? 0.00001 : 0.0000001;
        StoreF64(reinterpret_cast<char*>(&st().Channels[c]) + offsetof(OscChannelRecord, Calib),
                 calib);
    }
    EXPECT_EQ(Row(15), "  Voltage:    0.10V /div");
    EXPECT_EQ(Row(16), "  Current:    0.10A /div");
    testrec::FillSineRecord(st());

    // A phasor below 0.2 % of its full scale is listed but not drawn.
    settings.autoScale = false;
    settings.voltageFull = 100000.0;  // 100 V is 0.1 %
    settings.currentFull = 10.0;
    EXPECT_EQ(ThickLines(kVoltRed), 0);
    EXPECT_EQ(ThickLines(kCurrYellow), 9);
    EXPECT_EQ(Row(2), " Vb :    100.00V      120.00deg.");
    EXPECT_EQ(Row(15), "  Voltage:   10.00kV/div");
    settings.voltageFull = 1000.0;
    EXPECT_EQ(Row(15), "  Voltage:  100.00V /div");

    for (auto [v, a, result] : {std::tuple{0.1, 0.1, 0},
                                {100000.0, 100000.0, 0},
                                {0.09, 1.0, 211},
                                {1.0, 0.09, 210},
                                {0.0, 0.0, 210},
                                {100001.0, 1.0, 211},
                                {std::nan(""), 1.0, 211},
                                {1.0, std::nan(""), 210}})
        EXPECT_EQ(vectormap::CheckScales(v, a), result) << v << " " << a;
}

// Currents recorded in milli-amperes (unit codes 65 and 113, 1000 times the calibration): the
// same A/div and the same drawing as in amperes, in both display modes and with a set scale; the
// list shows unit-65 values in the milli-amperes they were recorded in.
TEST_F(VectorMapTest, MilliAmpereCurrentsKeepTheAmpereScale) {
    // The ends of the current phasors' lines, in the order drawn.
    auto currentLines = [this] {
        std::vector<double> out;
        const pic::Picture picture = Picture();
        for (const pic::Primitive& q : picture.items())
            if (q.kind == pic::Kind::Line && q.pen.colour == kCurrYellow)
                for (int i = 0; i < 2; ++i) {
                    out.push_back(q.pts[i].x);
                    out.push_back(q.pts[i].y);
                }
        return out;
    };
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 1e-6) return false;
        return true;
    };
    for (int mode : {0, 1}) {
        for (bool autoScale : {true, false}) {
            testrec::FillSineRecord(st());
            settings = Settings{};
            settings.displayMode = mode;
            settings.autoScale = autoScale;
            settings.currentFull = 20.0;
            const std::string scale = Row(mode == 0 ? 16 : 10);
            const std::vector<double> lines = currentLines();
            ASSERT_FALSE(lines.empty());
            for (uint16_t unit : {65, 113}) {
                testrec::FillSineRecord(st());
                for (int c = 4; c < 8; ++c) {
                    st().Channels[c].Unit = unit;
                    char* raw = reinterpret_cast<char*>(&st().Channels[c]);
                    StoreF64(raw + offsetof(OscChannelRecord, Calib),
                             LoadF64(raw + offsetof(OscChannelRecord, Calib)) * 1000.0);
                }
                const std::string what = "mode " + std::to_string(mode) + " auto " +
                                         std::to_string(autoScale) + " unit " +
                                         std::to_string(unit);
                EXPECT_EQ(Row(mode == 0 ? 16 : 10), scale) << what;
                EXPECT_TRUE(same(currentLines(), lines)) << what;
                if (mode == 0 && unit == 65) {
                    EXPECT_EQ(Row(8), " Ia :   4999.89mA      30.00deg.") << what;  // 4.99989 A
                }
                if (mode == 0 && unit == 113) {
                    EXPECT_EQ(Row(8), " Ia :      5.00A       30.00deg.") << what;
                }
            }
        }
    }
}

// Display state from a file that names nothing valid gives dash rows, never a read past a
// buffer; without a sampling frequency or cycle length the time shows 0.
TEST_F(VectorMapTest, OutOfRangeStateGivesDashes) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        const char* va;
        const char* time;
    };
    const Case cases[] = {
        {"cursor within the first cycle", [](RecordStore& s) { s.Disp.NewLine[1] = 63; },
         "*Va : -----------     ----------", " Top - cursor1:    19.7msec"},
        {"cursor beyond the data", [](RecordStore& s) { s.Disp.NewLine[1] = 1 << 30; },
         "*Va : -----------     ----------", nullptr},
        {"voltage set 10", [](RecordStore& s) { s.Disp.SouIndex[0] = 10; },
         "*Va : -----------     ----------", nullptr},
        {"Va channel 99", [](RecordStore& s) { s.Disp.SouDat[0][0] = 99; },
         "*Va : -----------     ----------", nullptr},
        {"reference slot 8", [](RecordStore& s) { s.Disp.Kijun_ch2 = 8; },
         " Va :    100.00V      ----------", nullptr},
        {"Va past the buffer", [](RecordStore& s) { s.StartIndex[0] = kMaxSamples - 100; },
         "*Va : -----------     ----------", nullptr},
        {"Conv 0",
         [](RecordStore& s) {
             StoreF64(reinterpret_cast<char*>(&s.Channels[0]) + offsetof(OscChannelRecord, Conv),
                      0.0);
         },
         "*Va : -----------     ----------", nullptr},
        {"no sampling frequency", [](RecordStore& s) { s.SamplingFrequency = 0; },
         "*Va : -----------     ----------", " Top - cursor1:     0.0msec"},
        {"no cycle length", [](RecordStore& s) { s.SamplesPerCycle = 0; },
         "*Va : -----------     ----------", " Top - cursor1:     0.0msec"},
    };
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        c.change(st());
        EXPECT_EQ(Row(1), c.va) << c.name;
        if (c.time) {
            EXPECT_EQ(Row(17), c.time) << c.name;
        }
        settings.displayMode = 1;
        EXPECT_NE(Row(1), "<none>") << c.name;
        settings.displayMode = 0;
    }
}

TEST_F(VectorMapTest, ContinuousViewSchedule) {
    vectormap::VectorMap map(1);
    map.Reset(Host());
    EXPECT_DOUBLE_EQ(map.continuous().start, 100.0);  // cursor time
    EXPECT_DOUBLE_EQ(map.continuous().end, 200.0);
    EXPECT_DOUBLE_EQ(map.continuous().step, 20.0);
    EXPECT_EQ(map.continuous().refresh, 1000);

    ASSERT_TRUE(map.Start(Host(), {0.0, 100.0, 20.0, 3}));
    EXPECT_EQ(map.continuous().refresh, 300);
    std::vector<int32_t> shown;
    bool ended = false;
    for (int paint = 0; paint < 10 && !ended; ++paint) {
        map.Paint(Host(), 880, 440, ended);
        shown.push_back(map.values().position);
    }
    // 0, 20, ... 100 and 120 ms, then the end.
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 64, 128, 192, 256, 320, 384}));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(map.Running());
    map.Paint(Host(), 880, 440, ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(map.values().position, 320);  // the cursor again

    // A range past the data shows the last sample.
    ASSERT_TRUE(map.Start(Host(), {900.0, 1000.0, 100.0, 1}));
    map.Paint(Host(), 880, 440, ended);
    EXPECT_EQ(map.values().position, 2880);
    map.Paint(Host(), 880, 440, ended);
    EXPECT_EQ(map.values().position, testrec::kLength - 1);
    map.Stop(-2);
    EXPECT_FALSE(map.Running());

    st().SamplingFrequency = 0;
    EXPECT_FALSE(map.Start(Host(), {0.0, 100.0, 20.0, 3}));
    EXPECT_FALSE(map.Running());
}

// The continuous-view dialog's start and end fields, and the texts its range buttons put there,
// show the shortest time that reads back to the same sample: an unchanged OK starts the view on
// the cursor's own sample and the range buttons' ranges on theirs, for every position of a full
// record at rates whose sample times are not short decimals (no field holds a 16-digit time).
TEST_F(VectorMapTest, UnchangedContinuousDialogKeepsEveryPosition) {
    auto sampleOf = [&](const std::string& text) {
        return SampleAtTime(std::strtod(text.c_str(), nullptr), st().SamplingFrequency);
    };
    for (double fs : {4800.0, 3840.0}) {
        SCOPED_TRACE(fs);
        st().SamplingFrequency = fs;
        st().SamplesPerCycle = static_cast<int32_t>(fs / 50);
        st().CommonLength = kMaxSamples;
        st().Disp.NewLine[0] = 0;
        vectormap::VectorMap map(1);
        size_t longest = 0;
        for (int32_t p = 0; p < kMaxSamples; ++p) {
            st().Disp.NewLine[1] = p;
            map.Reset(Host());
            const std::string from = vectormap::TimeFieldText(Host(), map.continuous().start);
            const std::string to = vectormap::TimeFieldText(Host(), map.continuous().end);
            longest = std::max({longest, from.size(), to.size()});
            ASSERT_LE(from.size(), plugin::SampleTimeText(p, fs).size() + 2) << p;
            if (from.size() > 11 || to.size() > 11) ADD_FAILURE() << p << ": " << from << " " << to;
            vectormap::ContinuousEntry e{std::strtod(from.c_str(), nullptr),
                                         std::strtod(to.c_str(), nullptr), 20.0, 10};
            ASSERT_TRUE(map.Start(Host(), e));
            ASSERT_EQ(vectormap::Position(Host(), 1, map.continuous()), p) << from;
            std::string a, b;
            vectormap::BetweenCursors(Host(), 1, a, b);
            ASSERT_EQ(sampleOf(a), 0) << a;
            ASSERT_EQ(sampleOf(b), p) << b;
        }
        EXPECT_LE(longest, 11u);  // five whole digits, the point and five decimals at most
        std::string a, b;
        vectormap::AllArea(Host(), a, b);
        EXPECT_EQ(sampleOf(a), st().SamplesPerCycle) << a;
        EXPECT_EQ(sampleOf(b), kMaxSamples - 1) << b;
        // The whole area passes the dialog's checks as the buttons filled it in.
        EXPECT_EQ(vectormap::CheckContinuous(Host(), {std::strtod(a.c_str(), nullptr),
                                                      std::strtod(b.c_str(), nullptr), 20.0, 10}),
                  0)
            << a << " " << b;
    }
    // A time typed as it stands is kept; one between samples that is no shorter gives way.
    st().SamplingFrequency = 4800.0;
    EXPECT_EQ(vectormap::TimeFieldText(Host(), 420.2), "420.2");
    EXPECT_EQ(vectormap::TimeFieldText(Host(), 2017 * 1000.0 / 4800.0), "420.21");
    EXPECT_EQ(vectormap::TimeFieldText(Host(), 10000 * 1000.0 / 4800.0), "2083.4");
    EXPECT_EQ(plugin::SampleTimeText(10000, 4800.0), "2083.4");
    st().SamplingFrequency = 0.0;
    EXPECT_EQ(vectormap::TimeFieldText(Host(), 12.5), "12.5");
}

TEST_F(VectorMapTest, ContinuousEntryChecksInOrder) {
    // The record: 3200 samples at 3200 Hz, last sample at 999.7 ms.
    struct Case {
        vectormap::ContinuousEntry e;
        int text;
    };
    const Case cases[] = {
        {{0, 100, 20, 10}, 0},
        {{-1, 100, 20, 10}, 67},
        {{1000.1, 100, 20, 10}, 67},
        {{1000, 1000, 20, 10}, 68},  // start may lie at the very end, the end not
        {{std::nan(""), 100, 20, 10}, 67},
        {{0, -1, 20, 10}, 68},
        {{0, 999.7, 20, 10}, 0},
        {{0, 999.8, 20, 10}, 0},  // still in the last sample (999.6875 ms)
        {{0, 1000.0, 20, 10}, 68},
        {{0, std::nan(""), 20, 10}, 68},
        {{50, 40, 20, 10}, 69},
        {{50, 40, 0, 0}, 69},
        {{0, 100, 0, 10}, 70},
        {{0, 100, -5, 10}, 70},
        {{0, 100, std::nan(""), 10}, 70},
        {{0, 100, 20, 0}, 71},
        {{0, 100, 20, 9999999}, 0},
        {{0, 100, 20, 10000000}, 71},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vectormap::CheckContinuous(Host(), c.e), c.text)
            << c.e.start << " " << c.e.end << " " << c.e.step << " " << c.e.refreshUnits;

    std::string start, end;
    st().Disp.NewLine[0] = 32;
    vectormap::BetweenCursors(Host(), 1, start, end);
    EXPECT_EQ(start, "10");
    EXPECT_EQ(end, "100");
    vectormap::AllArea(Host(), start, end);
    EXPECT_EQ(start, "20");   // one cycle in
    EXPECT_EQ(end, "999.7");  // the last sample, 999.6875 ms
}

}  // namespace

// The continuous view started at a cursor's time draws that cursor's sample, for every sample of
// a few cycles and at both ends of the record, at the usual recorder rates and an odd one.
TEST_F(VectorMapTest, ContinuousViewStartsOnTheCursorSample) {
    for (double fs : {1920.0, 3200.0, 3840.0, 4800.0, 6400.0, 2999.0}) {
        st().SamplingFrequency = fs;
        st().CommonLength = kMaxSamples;
        vectormap::VectorMap map(1);
        std::vector<int32_t> samples;
        for (int32_t p = 0; p < 4 * 128; ++p) samples.push_back(p);
        for (int32_t p = kMaxSamples - 200; p < kMaxSamples; ++p) samples.push_back(p);
        for (int32_t p : samples) {
            st().Disp.NewLine[1] = p;
            map.Reset(Host());
            vectormap::Continuous c = map.continuous();
            c.state = 0;
            ASSERT_EQ(vectormap::Position(Host(), 1, c), p) << fs << " Hz, sample " << p;
        }
    }
}
