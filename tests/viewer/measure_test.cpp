// The measurement windows' rows and pictures, and the fault-time search, on synthetic records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "common/MessageSink.h"
#include "platform/Encoding.h"
#include "plugin/HostDataFill.h"
#include "plugin/ValueRules.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "tests/plugin/SineRecord.h"
#include "tests/support/DemoRecord.h"
#include "tests/support/ScratchDir.h"
#include "tests/viewer/ThreePhaseComtrade.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/FaultTime.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/Measure.h"

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979;

class Measure : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }
    void At(int32_t p) { st().Disp.NewLine[st().Disp.Active] = p; }
    // The header's 3200 Hz and 64 samples a cycle, and cursors 0-2, as the RMS list and the
    // fault-time window read them.
    void HeaderAndCursors(int32_t c0, int32_t c1, int32_t c2) {
        st().Header.Sample = 3200;
        st().Header.Cyc = 64;
        ViewerState& d = st().Disp;
        d.NewLine[0] = c0;
        d.NewLine[1] = c1;
        d.NewLine[2] = c2;
    }
    // The text drawn with its top at y in a window picture; empty when there is none.
    static std::string TextAt(const pic::Picture& picture, double x, double y) {
        for (const pic::Primitive& p : picture.items())
            if (p.kind == pic::Kind::Text && p.pts[0].x == x && p.pts[0].y == y) return p.text;
        return {};
    }
    // Fills channel c with a sine of f Hz at the store's sampling frequency plus harmonics.
    void Sine(int c, double amplitude, double f, double h3 = 0, double h5 = 0) {
        const double fs = st().SamplingFrequency;
        for (int n = 0; n < kMaxSamples; ++n) {
            const double t = kTwoPi * f * n / fs;
            st().Analog[c][n] = static_cast<int16_t>(std::lround(
                amplitude * (std::sin(t) + h3 * std::sin(3 * t) + h5 * std::sin(5 * t))));
        }
    }
};

TEST_F(Measure, InstantaneousRows) {
    At(336);  // a quarter cycle after a whole number of cycles: Va at its peak
    const pic::Picture w = measure::BuildInstantPicture(Host());
    EXPECT_EQ(TextAt(w, 8, 4), " Ch. Instant. value(Primary)  ");
    EXPECT_EQ(TextAt(w, 8, 24), "  1 :    141.42V ");
    EXPECT_EQ(TextAt(w, 8, 24 + 20 * 3), "  4 :      0.00V ");
    // Conv 0: the number and its dash form.
    EXPECT_EQ(TextAt(w, 8, 24 + 20 * 8), "  9 : -----------");
    EXPECT_EQ(TextAt(w, 8, 364), " Top- cursor1:");
    EXPECT_EQ(TextAt(w, 28, 384), "    105.0msec");

    // A recorder unit adds the channel's offset; the first sample is still shown (no cycle test).
    st().Channels[0].Unit = 150;
    st().Channels[0].Offset = 5.0f;
    EXPECT_EQ(measure::InstantRow(Host(), 0, 336).substr(0, 15), "  1 :    146.42");
    EXPECT_EQ(measure::InstantRow(Host(), 1, 0), "  2 :   -122.47V ");
    // A cursor outside the record (restored from a file) shows the dash form.
    EXPECT_EQ(measure::InstantRow(Host(), 1, testrec::kLength), "  2 : -----------");
    EXPECT_EQ(measure::InstantRow(Host(), 1, -5), "  2 : -----------");
}

TEST_F(Measure, RmsRowsNeedAWholeCycle) {
    EXPECT_EQ(measure::RmsRow(Host(), 0, 320), "   1 :   100.00V ");
    EXPECT_EQ(measure::RmsRow(Host(), 4, 320), "   5 :     5.00A ");
    EXPECT_EQ(measure::RmsRow(Host(), 0, testrec::kN - 1), "   1 : ----------");
    EXPECT_EQ(measure::RmsRow(Host(), 0, testrec::kN).substr(0, 15), "   1 :   100.00");
    EXPECT_EQ(measure::RmsRow(Host(), 9, 320), "  10 : ----------");  // Conv 0
    st().Channels[0].type = 17;                                       // not usable
    EXPECT_EQ(measure::RmsRow(Host(), 0, 320), "   1 : ----------");
}

TEST_F(Measure, PhaseRowsInBothConventions) {
    st().Setting.IsouMode = 1;  // lag
    EXPECT_EQ(measure::PhaseRow(Host(), 0, 320), "* 1 :   0.00deg.");
    EXPECT_EQ(measure::PhaseRow(Host(), 1, 320), "  2 : 120.00deg.");
    EXPECT_EQ(measure::PhaseRow(Host(), 4, 320), "  5 :  30.00deg.");
    EXPECT_EQ(measure::PhaseRow(Host(), 3, 320), "  4 : ----------");  // Vo is zero
    st().Setting.IsouMode = 0;  // lead: 0 stays 0, every other angle becomes 360 - angle
    EXPECT_EQ(measure::PhaseRow(Host(), 0, 320), "* 1 :   0.00deg.");
    EXPECT_EQ(measure::PhaseRow(Host(), 1, 320), "  2 : 240.00deg.");
    EXPECT_EQ(TextAt(measure::BuildPhasePicture(Host()), 8, 4), " Ch. Lead angle");
    // Less than one cycle in: dashes, the reference still marked.
    EXPECT_EQ(measure::PhaseRow(Host(), 0, 10), "* 1 : ----------");
    // A reference restored out of range: every row dashes, none marked.
    for (int bad : {-1, 16, 1000}) {
        st().Disp.Kijun_ch = bad;
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(measure::PhaseRow(Host(), c, 320).substr(6), "----------") << bad << " " << c;
    }
}

// Where the reference channel's cycle at the cursor holds no signal, no row can have an angle:
// the caption says which channel the reference is and that it has none, in either language.
// Before the first whole cycle, or with a live reference, the caption is the plain one.
TEST_F(Measure, PhaseCaptionNamesASilentReference) {
    const auto caption = [&] { return TextAt(measure::BuildPhasePicture(Host()), 8, 4); };
    st().Setting.IsouMode = 0;  // lead
    At(320);
    st().Disp.Kijun_ch = 3;  // Vo: zero
    EXPECT_EQ(caption(), " Ref 4: no signal");
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(measure::PhaseRow(Host(), c, 320).substr(6), "----------") << c;
    st().Setting.Flag_Language = 0;
    EXPECT_EQ(platform::Cp932ToUtf8(caption()), " 基準4CH:信号なし");
    st().Setting.Flag_Language = 1;
    st().Disp.Kijun_ch = 0;
    EXPECT_EQ(caption(), " Ch. Lead angle");
    st().Disp.Kijun_ch = 3;
    At(10);  // no cycle yet: nothing to say of the reference
    EXPECT_EQ(caption(), " Ch. Lead angle");
}

TEST_F(Measure, FrequencyFromZeroCrossings) {
    struct Case {
        double fs;
        int n;
        double f;
        const char* shown;
    };
    const Case cases[] = {
        {1920, 32, 60.0, "60.00Hz"},
        {4800, 96, 50.0, "50.00Hz"},
        {1920, 32, 59.5, "59.50Hz"},
        {3200, 64, 50.0, "50.00Hz"},
    };
    for (const Case& c : cases) {
        st().SamplingFrequency = c.fs;
        st().SamplesPerCycle = c.n;
        Sine(0, 10000.0, c.f);
        const std::string row = measure::FrequencyRow(Host(), 0, 1000);
        EXPECT_EQ(row.substr(row.size() - 7), c.shown) << c.fs << " " << c.f;
    }
    // A flat channel (raw RMS at most 12 counts) and too few crossings give dashes.
    for (int n = 0; n < testrec::kLength; ++n) st().Analog[1][n] = 12;
    EXPECT_EQ(measure::FrequencyRow(Host(), 1, 1000), "  2 : ----------");
    EXPECT_LT(measure::CalcFrequencyZeroCross(Host(), 1, 1000), 0);
    for (int n = 0; n < testrec::kLength; ++n) st().Analog[1][n] = n < 990 ? 100 : -100;
    EXPECT_LT(measure::CalcFrequencyZeroCross(Host(), 1, 1000), 0);
    // Before one cycle: none.
    EXPECT_LT(measure::CalcFrequencyZeroCross(Host(), 0, st().SamplesPerCycle - 1), 0);
}

// The noise floor of the frequency: a channel holding only the recorder's noise shows dashes
// at every position, also where the noise of three channels summed (a residual current) lies
// above 12 counts RMS and crosses zero many times; a load current of 1 % (50 counts against the
// record's 5000) shows 50 Hz at every position, with a few counts of noise on it too. The same
// floor in the phase and harmonics rows: noise alone (a dead line's current after its breaker
// opened, a healthy feeder's residual) has no phase against the reference, nor the reference's
// wave against it, and no harmonic ratios, at a scale that makes a count 10 V; the 1 % load
// current keeps them.
TEST_F(Measure, NoiseFloorOfFrequencyPhaseAndHarmonics) {
    uint32_t x = 2463534242u;
    auto noise = [&x](int amplitude) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        return static_cast<int>(x % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
    };
    struct Case {
        const char* name;
        double amplitude;  // counts of the 50 Hz wave
        int noise;         // +- counts on each of `summed` channels
        int summed;
        bool shown;
    };
    const Case cases[] = {
        {"noise of one channel", 0, 10, 1, false},
        {"noise of three channels summed", 0, 10, 3, false},
        {"a few counts of noise", 0, 3, 1, false},
        {"noise with a count of mains on it", 1, 3, 1, false},
        {"1 % load current", 50, 0, 1, true},
        {"1 % load current with noise", 50, 2, 1, true},
    };
    testrec::SetChannel(st(), 1, 0, 10.0, 1.0);
    for (const Case& c : cases) {
        for (int n = 0; n < testrec::kLength; ++n) {
            double v = c.amplitude * std::sin(kTwoPi * 50.0 * n / testrec::kFs);
            for (int k = 0; k < c.summed; ++k) v += noise(c.noise);
            st().Analog[1][n] = static_cast<int16_t>(std::lround(v));
        }
        int shown = 0, positions = 0;
        for (int32_t p = 8 * testrec::kN; p < testrec::kLength; ++p, ++positions) {
            const std::string row = measure::FrequencyRow(Host(), 1, p);
            if (row == "  2 : ----------") continue;
            ++shown;
            const double f = std::strtod(row.c_str() + 6, nullptr);
            EXPECT_NEAR(f, 50.0, 1.0) << c.name << " at " << p << ": " << row;
        }
        EXPECT_EQ(shown, c.shown ? positions : 0) << c.name;
        const std::string phase = measure::PhaseRow(Host(), 1, 1000);
        const std::string harmonics = measure::HarmonicsRow(Host(), 1, 1000);
        EXPECT_EQ(phase.find("deg.") != std::string::npos, c.shown) << c.name << ": " << phase;
        EXPECT_EQ(harmonics.find('%') != std::string::npos, c.shown) << c.name << ": " << harmonics;
        st().Disp.Kijun_ch = 1;
        const std::string against = measure::PhaseRow(Host(), 0, 1000);
        EXPECT_EQ(against.find("deg.") != std::string::npos, c.shown) << c.name << ": " << against;
        st().Disp.Kijun_ch = 0;
    }
    // The clean 1 % current reads exactly the mains frequency.
    for (int n = 0; n < testrec::kLength; ++n)
        st().Analog[1][n] =
            static_cast<int16_t>(std::lround(50.0 * std::sin(kTwoPi * 50.0 * n / testrec::kFs)));
    EXPECT_EQ(measure::FrequencyRow(Host(), 1, 1000), "  2 :  50.00Hz");
    EXPECT_FALSE(plugin::WindowHoldsSignal(nullptr, testrec::kN));
}

TEST_F(Measure, InterpolationOfAZeroCrossing) {
    // A line through 1, -1, -3 (x counted backwards) crosses at x = 0.5.
    EXPECT_DOUBLE_EQ(measure::InterpolateZeroCross(-1.0, 1.0, 3.0), -0.5);
    // A parabola y = (x - 0.25)(x + 3) = x^2 + 2.75x - 0.75.
    EXPECT_NEAR(measure::InterpolateZeroCross(-0.75, 3.0, 8.75), -0.25, 1e-12);
}

TEST_F(Measure, HarmonicRowsWithLimits) {
    st().SamplingFrequency = testrec::kFs;
    Sine(0, 10000.0, 50.0, 0.2, 0.1);
    const std::string row = measure::HarmonicsRow(Host(), 0, 640);
    // Fundamental 100 V, 3rd 20 %, 5th 10 %, distortion sqrt(0.05) / sqrt(1.05).
    EXPECT_EQ(row.substr(0, 17), "  1 :   100.00V  ");
    EXPECT_NE(row.find("    0.0%   20.0%    0.0%   10.0%    0.0%"), std::string::npos) << row;
    EXPECT_EQ(row.substr(row.size() - 7), "  21.8%") << row;
    // A voltage limit above the recorder-side RMS suppresses the row; currents are not limited by it.
    st().Setting.Flag_V_Ham_Limit = 200.0;
    EXPECT_EQ(measure::HarmonicsRow(Host(), 0, 640).substr(0, 6), "  1 : ");
    EXPECT_EQ(measure::HarmonicsRow(Host(), 0, 640).substr(5, 11), " ----------");
    EXPECT_EQ(measure::HarmonicsRow(Host(), 4, 640).substr(0, 17), "  5 :     5.00A  ");
    st().Setting.Flag_A_Ham_Limit = 6.0;
    EXPECT_EQ(measure::HarmonicsRow(Host(), 4, 640).substr(5, 11), " ----------");
    // A unit neither voltage nor current is never limited; Conv 0 and the first cycle give dashes.
    st().Channels[0].Unit = 2;
    EXPECT_EQ(measure::HarmonicsRow(Host(), 0, 640).substr(0, 17), "  1 :   100.00   ");
    EXPECT_EQ(measure::HarmonicsRow(Host(), 9, 640).substr(5, 11), " ----------");
    EXPECT_EQ(measure::HarmonicsRow(Host(), 0, 20).substr(5, 11), " ----------");
    EXPECT_EQ(TextAt(measure::BuildHarmonicsPicture(Host()), 8, 364),
              " Top - cursor1:   100.0msec");
}

TEST_F(Measure, TimesBetweenCursors) {
    ViewerState& d = st().Disp;
    for (int k = 0; k < 9; ++k) d.NewLine[k] = 100 * k;
    d.NewLine[3] = 150;  // before cursor 2: a negative interval stays negative
    const pic::Picture w = measure::BuildCursorTimePicture(Host());
    EXPECT_EQ(TextAt(w, 8, 24), "Time between Cursors");
    EXPECT_EQ(TextAt(w, 8, 44), "Between cursors 0-1 :    31.3msec");
    EXPECT_EQ(TextAt(w, 8, 84), "Between cursors 2-3 :   -15.6msec");
    EXPECT_EQ(TextAt(w, 8, 224), "  Time from cursor0");
    EXPECT_EQ(TextAt(w, 8, 244 + 20 * 7), "Cursor8 from Cursor0 :   250.0msec");
    st().Setting.SecondCycle = 1;
    EXPECT_EQ(TextAt(measure::BuildCursorTimePicture(Host()), 8, 44),
              "Between cursors 0-1 :    1.6cycle");
    st().SamplingFrequency = 0;
    st().Setting.SecondCycle = 0;
    EXPECT_EQ(measure::CursorInterval(Host(), 0, 8, false), 0.0);
}

// One interval, one text: every window that shows a time worked out from two cursors rounds the
// interval as a whole to the nearest tenth, halves away from zero (the cases are those where
// rounding each cursor first gave another tenth, ties, and intervals running backwards).
TEST_F(Measure, OneIntervalReadsTheSameInEveryWindow) {
    struct Case {
        double fs;
        int n;
        int32_t from, to;
        const char *ms, *cycles;
    };
    const Case cases[] = {
        {4800, 96, 78, 449, "77.3", "3.9"}, {4800, 96, 29, 1230, "250.2", "12.5"},
        {4800, 96, 78, 41, "-7.7", "-0.4"}, {4800, 96, 0, 6, "1.3", "0.1"},
        {4800, 96, 6, 0, "-1.3", "-0.1"},   {4800, 96, 5, 29, "5.0", "0.3"},
        {3200, 64, 100, 121, "6.6", "0.3"}, {3200, 64, 1, 17, "5.0", "0.3"},
        {3200, 64, 17, 1, "-5.0", "-0.3"},
    };
    auto padded = [](const char* text, int width) {
        std::string t(text);
        return std::string(width > static_cast<int>(t.size()) ? width - t.size() : 0, ' ') + t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plugin::Format("%g Hz, %d to %d", c.fs, c.from, c.to));
        st().SamplingFrequency = c.fs;
        st().SamplesPerCycle = c.n;
        st().Header.Sample = static_cast<int32_t>(c.fs);
        st().Header.Cyc = static_cast<int16_t>(c.n);
        ViewerState& d = st().Disp;
        d.NewLine[0] = c.from;
        d.NewLine[1] = c.to;
        d.NewLine[2] = c.to;
        d.Active = 1;
        const std::string ms = padded(c.ms, 7), cycles = padded(c.cycles, 6);
        for (int second = 0; second <= 1; ++second) {
            st().Setting.SecondCycle = second;
            const pic::Picture between = measure::BuildCursorTimePicture(Host());
            EXPECT_EQ(TextAt(between, 8, 44), second ? "Between cursors 0-1 : " + cycles + "cycle"
                                                     : "Between cursors 0-1 : " + ms + "msec");
            const int32_t cursors[kCursors] = {c.from, c.to};
            EXPECT_EQ(viewer::StatusTimeTexts(second, c.fs, c.n, 0, cursors)[2],
                      std::string("1:") + (second ? c.cycles : c.ms) + (second ? "cycle" : "msec"));
            d.TimeMode = 1;
            EXPECT_EQ(plugin::TimeLine(Host()),
                      second ? " Cursor0 - cursor1: " + padded(c.cycles, 5) + "cycle"
                             : " Cursor0 - cursor1: " + ms + "msec");
            d.TimeMode = 0;
        }
        st().Setting.SecondCycle = 0;
        EXPECT_EQ(TextAt(measure::BuildFaultStartPicture(Host()), 8, 14),
                  "Fault time : " + ms + "ms , " + cycles + "cycle");
        const pic::Picture list =
            measure::DrawRmsList(Host(), st().Header, 1.0, 7, measure::MeasureFont(1, 12));
        EXPECT_EQ(TextAt(list, 8, 30).substr(0, 38),
                  "Fault time : " + ms + "msec , " + cycles + "cycle");
    }
}

// A DC channel (kind low byte 0x11, as the converter's 0x211 for a battery voltage) and one in a
// recorder unit take no part in phase work: every window that measures at the cursor shows its
// dash form for them, while the same channel with an AC kind shows its values.
TEST_F(Measure, DcChannelShowsDashesInEveryWindow) {
    HeaderAndCursors(320, 640, 700);
    st().Setting.Flag_TimeOfRefVal = 0.15;
    const pic::Font font = measure::MeasureFont(1, 12);
    struct Case {
        uint16_t type, unit;
        bool usable;
    };
    const Case cases[] = {{0x211, 0, false}, {0x11, 0, false},   {0x111, 1, false},
                          {0x210, 0, true},  {0x01, 150, false}, {0x220, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plugin::Format("type %#x unit %d", c.type, c.unit));
        st().Channels[1].type = c.type;
        st().Channels[1].Unit = c.unit;
        const bool phase = measure::PhaseRow(Host(), 1, 640).find("deg.") != std::string::npos;
        EXPECT_EQ(phase, c.usable);
        EXPECT_EQ(measure::RmsRow(Host(), 1, 640) == "   2 : ----------", !c.usable);
        EXPECT_EQ(measure::HarmonicsRow(Host(), 1, 640).find('%') == std::string::npos, !c.usable);
        EXPECT_EQ(measure::FrequencyRow(Host(), 1, 640).find("Hz") == std::string::npos, !c.usable);
        EXPECT_EQ(measure::PhysicalRms(Host(), 1, 640) < 0, !c.usable);
        const std::string listRow =
            TextAt(measure::DrawRmsList(Host(), st().Header, 1.0, 7, font), 344, 70 + 20);
        EXPECT_EQ(listRow.find('.') == std::string::npos, !c.usable) << listRow;
        const std::string faultRow = TextAt(measure::BuildFaultStartPicture(Host()), 408, 94);
        EXPECT_EQ(faultRow == " -----------", !c.usable) << faultRow;
    }
}

TEST_F(Measure, DifferenceVoltage) {
    ViewerSettings& s = st().Setting;
    const int8_t set[2][4] = {{0, 1, 2, 3}, {8, 9, 10, 11}};
    std::memcpy(s.Vn_ch, set, sizeof set);
    // Volt channels on both sets with a constant level.
    for (int c = 0; c < 12; ++c) testrec::SetChannel(st(), c, 0, 0.1, 1.0);
    for (int c = 0; c < 12; ++c)
        for (int n = 0; n < testrec::kLength; ++n) st().Analog[c][n] = 0;
    auto level = [&](int c, double volts) {
        const int16_t counts = static_cast<int16_t>(std::lround(volts / (0.1 * 1.41421356237)));
        for (int n = 0; n < testrec::kLength; ++n) st().Analog[c][n] = counts;
        return counts * 0.1 * 1.41421356237;
    };
    const double a = level(0, 100.0);
    const double b = level(8, 100.0 + 1500.0);
    EXPECT_EQ(measure::DiffVoltValue(Host(), 0, 320),
              plugin::Format("%8.2f %s", (b - a) / 1000.0, "kV"));
    // Exactly 1000 V stays in V.
    st().Channels[9].Unit = 0;
    for (int n = 0; n < testrec::kLength; ++n) {
        st().Analog[1][n] = 0;
        st().Analog[9][n] = 10000;
    }
    StoreF64(reinterpret_cast<char*>(&st().Channels[9]) + offsetof(OscChannelRecord, Calib),
             1000.0 / (10000 * 1.41421356237));
    EXPECT_EQ(measure::DiffVoltValue(Host(), 1, 320), " 1000.00 V ");
    // A current unit, a channel restored outside 0-15, Conv 0 and a cursor outside the record.
    st().Channels[10].Unit = 1;
    EXPECT_EQ(measure::DiffVoltValue(Host(), 2, 320), "---");
    s.Vn_ch[1][3] = 40;
    EXPECT_EQ(measure::DiffVoltValue(Host(), 3, 320), "---");
    s.Vn_ch[1][3] = -3;
    EXPECT_EQ(measure::DiffVoltValue(Host(), 3, 320), "---");
    StoreF64(reinterpret_cast<char*>(&st().Channels[8]) + offsetof(OscChannelRecord, Conv), 0.0);
    EXPECT_EQ(measure::DiffVoltValue(Host(), 0, 320), "---");
    EXPECT_EQ(measure::DiffVoltValue(Host(), 1, testrec::kLength + 7), "---");
    const pic::Picture w = measure::BuildDiffVoltPicture(Host());
    EXPECT_EQ(TextAt(w, 8, 4), "Vx = Vx2 - Vx1");
    EXPECT_EQ(TextAt(w, 8, 64), "Vbn");
    EXPECT_EQ(TextAt(w, 80, 64), " 1000.00 V ");
}

TEST_F(Measure, RmsListOnScreenAndOnPaper) {
    st().Header.Sample = 3200;
    st().Header.Cyc = 64;
    st().Setting.Flag_TimeOfRefVal = 0.15;  // q = 480
    std::memcpy(st().Channels[0].Name, "Va line", 8);
    std::memset(st().Channels[1].Name, 'N', 33);  // no terminating NUL
    ViewerState& d = st().Disp;
    d.NewLine[0] = 320;
    d.NewLine[1] = 352;
    d.NewLine[2] = 20;  // less than one cycle in
    EXPECT_EQ(measure::RmsListReferenceSample(Host(), st().Header), 480);
    const pic::Font font = measure::MeasureFont(1, 12);
    const pic::Picture screen = measure::DrawRmsList(Host(), st().Header, 1.0, 7, font);
    EXPECT_EQ(screen.space(), pic::Space::Pixels);
    EXPECT_EQ(TextAt(screen, 8, 10), "List RMS value(Primary)  ");
    // 300 samples back, -937.5 tenths: the interval is rounded once, the half away from zero.
    EXPECT_EQ(TextAt(screen, 8, 30).substr(0, 35), "Fault time :   -93.8msec ,   -4.7cy");
    EXPECT_EQ(TextAt(screen, 8, 50),
              "Ch.            Line name               Element      150.0msec   100.0msec   "
              "110.0msec     6.3msec");
    EXPECT_EQ(TextAt(screen, 8, 70),
              " 1    " + std::string("Va line").append(25, ' ') + " " + std::string(12, ' '));
    EXPECT_EQ(TextAt(screen, 8, 90).substr(0, 38), " 2    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN");
    EXPECT_EQ(TextAt(screen, 344, 70), "    100.00V     100.00V     100.00V   ----------");
    EXPECT_EQ(TextAt(screen, 344, 70 + 20 * 9), "  ----------  ----------  ----------  ----------");

    // Printed: scale -(h + 4) / 20, 40 units lower, the value column from the width of "A".
    const double s = -(32.0 + 4.0) / 20.0;
    const pic::Picture paper = measure::DrawRmsList(Host(), st().Header, s, 20, font);
    EXPECT_EQ(paper.space(), pic::Space::Page01mm);
    EXPECT_EQ(TextAt(paper, 8, std::trunc(30 * s)), "List RMS value(Primary)  ");
    EXPECT_FALSE(TextAt(paper, 8, std::trunc(70 * s)).empty());
    EXPECT_EQ(TextAt(paper, 8 + std::trunc(24 * 40.75), std::trunc(110 * s)).substr(0, 12),
              "    100.00V ");

    // A header frequency that puts q inside the first cycle gives the dash value there.
    st().Header.Sample = 100;
    EXPECT_EQ(
        TextAt(measure::DrawRmsList(Host(), st().Header, 1.0, 7, font), 344, 70).substr(0, 12),
        "  ----------");
}

// The fault search ---------------------------------------------------------------------------

class FaultSearch : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    // N 32 at 1920 Hz, 16 channels of 2000 samples, channel 0 a phase voltage at 1000 counts
    // with samples 1000-1199 at 500.
    void SetUp() override {
        RecordStore& s = st();
        s.SamplesPerCycle = 32;
        s.SamplingFrequency = 1920;
        s.Header.Sample = 1920;
        s.Header.Cyc = 32;
        s.Header.Length = 2000;
        s.CommonLength = 2000;
        s.Setting.Flag_TimeOfRefVal = 0.15;
        s.Setting.SecondCycle = 0;
        s.Disp.JikoAdjust = 0;
        for (int c = 0; c < 16; ++c) {
            s.Channels[c].Length = 2000;
            s.Channels[c].Elem = 0;
            s.StartIndex[c] = 0;
            for (int n = 0; n < kMaxSamples; ++n) s.Analog[c][n] = 0;
        }
        Dip(0, 1000, 1000, 1200, 500);
        s.Channels[0].Elem = 1;
        for (int k = 0; k < 9; ++k) s.Disp.NewLine[k] = 7 * k;
    }
    void Dip(int c, int16_t level, int from, int to, int16_t low) {
        for (int n = 0; n < 2000; ++n) st().Analog[c][n] = (n >= from && n < to) ? low : level;
    }
};

TEST_F(FaultSearch, WorkedExample) {
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_EQ(st().Disp.NewLine[0], 1004);
    EXPECT_EQ(st().Disp.NewLine[1], 1031);
    EXPECT_EQ(st().Disp.NewLine[2], 1227);
    const measure::FaultTimeResult& r = measure::LastFaultTime();
    EXPECT_EQ(r.channel, 0);
    EXPECT_EQ(measure::FaultTimeBoxText(r, 0),
              "lowest ch. of under -volt. ratio: 1ch.\nFault trigger point=        522.9msec\n"
              "The lowest volt. point=     537.0msec\nRecovery voltage point=     639.1msec");
    st().Disp.JikoAdjust = 1;
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_EQ(st().Disp.NewLine[2], 1195);
    st().Setting.SecondCycle = 1;
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_NE(measure::FaultTimeBoxText(measure::LastFaultTime(), 1).find("      31.4cycle"),
              std::string::npos);
}

TEST_F(FaultSearch, NothingFoundLeavesTheCursors) {
    struct Case {
        const char* name;
        void (*prepare)(RecordStore&);
    };
    const Case cases[] = {
        {"healthy",
         [](RecordStore& s) {
             for (int n = 0; n < 2000; ++n) s.Analog[0][n] = 1000;
         }},
        {"no voltage channel", [](RecordStore& s) { s.Channels[0].Elem = 4; }},
        {"dead channel",
         [](RecordStore& s) {
             for (int n = 0; n < 2000; ++n) s.Analog[0][n] = 0;
         }},
        {"record shorter than the start", [](RecordStore& s) { s.Header.Length = 288; }},
        {"no samples per cycle", [](RecordStore& s) { s.SamplesPerCycle = 0; }},
        // Four zero samples: the first window below 95 % holds all four, and no later one is lower.
        {"lowest at the start sample",
         [](RecordStore& s) {
             for (int n = 0; n < 2000; ++n) s.Analog[0][n] = (n >= 1000 && n < 1004) ? 0 : 1000;
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.prepare(st());
        EXPECT_EQ(measure::FindFaultTime(st()), 0) << c.name;
        for (int k = 0; k < 9; ++k) EXPECT_EQ(st().Disp.NewLine[k], 7 * k) << c.name;
        EXPECT_EQ(measure::LastFaultTime().channel, 16) << c.name;
    }
}

TEST_F(FaultSearch, ChoicesBetweenChannelsAndEnds) {
    // Equal ratios: the lower channel.
    Dip(3, 1000, 1000, 1200, 500);
    st().Channels[3].Elem = 8;
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_EQ(measure::LastFaultTime().channel, 0);
    // A deeper dip on channel 3 wins.
    Dip(3, 1000, 1000, 1200, 300);
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_EQ(measure::LastFaultTime().channel, 3);
    // No recovery before the end: the last sample common to all channels.
    SetUp();
    Dip(0, 1000, 1000, 2000, 500);
    st().Channels[5].Length = 1900;
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_EQ(st().Disp.NewLine[2], 1899);
    // With the adjustment and a recovery less than a cycle after the lowest point: the lowest.
    st().Disp.JikoAdjust = 1;
    Dip(0, 1000, 1000, 1010, 500);
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_EQ(st().Disp.NewLine[2], st().Disp.NewLine[1]);
    // A start below one cycle starts at one cycle; the common axis bounds the scan.
    SetUp();
    st().Setting.Flag_TimeOfRefVal = 0.01;
    Dip(0, 1000, 100, 200, 500);
    ASSERT_EQ(measure::FindFaultTime(st()), 1);
    EXPECT_EQ(st().Disp.NewLine[0], 104);
    SetUp();
    st().CommonLength = 1100;
    st().StartIndex[0] = kMaxSamples - 1100;
    EXPECT_EQ(measure::FindFaultTime(st()), 0);  // the dip lies past the common axis
}

TEST(FaultSearchRms, CycleRmsOfRawCounts) {
    testrec::OwnStore rec;
    RecordStore& st = *rec.st;
    EXPECT_NEAR(measure::CycleRms(st, 320, 0), 10000.0 / std::sqrt(2.0), 1.0);
    EXPECT_EQ(measure::CycleRms(st, 320, 16), 0.0);
    EXPECT_EQ(measure::CycleRms(st, kMaxSamples, 0), 0.0);
}

TEST_F(Measure, FaultStartWindow) {
    HeaderAndCursors(320, 400, 480);
    ViewerState& d = st().Disp;
    std::memcpy(st().Channels[0].Name, "Va", 3);
    const pic::Picture w = measure::BuildFaultStartPicture(Host());
    EXPECT_EQ(TextAt(w, 8, 14), "Fault time :    50.0ms ,    2.5cycle");
    // 6.25 cycles: the half tenth away from zero, as every window rounds a time.
    EXPECT_EQ(TextAt(w, 8, 34), "Minimum voltage point :   125.0ms ,    6.3cycle");
    EXPECT_EQ(TextAt(w, 8, 54),
              "Ch.            Line name               Element       RMS value(Primary)  ");
    EXPECT_EQ(TextAt(w, 8, 74).substr(0, 8), " 1    Va");
    EXPECT_EQ(TextAt(w, 408, 74), "    100.00V ");
    EXPECT_EQ(TextAt(w, 408, 74 + 20 * 9), "  ----------");  // Conv 0
    st().Channels[2].type = 17;
    EXPECT_EQ(TextAt(measure::BuildFaultStartPicture(Host()), 408, 114), " -----------");
    d.NewLine[1] = 10;  // less than one cycle in
    EXPECT_EQ(TextAt(measure::BuildFaultStartPicture(Host()), 408, 74), "  ----------");
}

}  // namespace

// The search with every one-cycle RMS summed in full, for comparison with the incremental one.
namespace {
int ReferenceSearch(RecordStore& st, int32_t out[3]) {
    const int32_t n = st.SamplesPerCycle;
    int32_t end = std::min<int32_t>(st.Header.Length, st.CommonLength);
    for (int c = 0; c < 16; ++c) end = std::min(end, st.Channels[c].Length);
    int32_t s = static_cast<int32_t>(st.Header.Sample * st.Setting.Flag_TimeOfRefVal);
    if (s < n) s = n;
    int best = -1;
    double bestRatio = 1.0;
    for (int c = 0; c < 16; ++c) {
        const uint16_t e = st.Channels[c].Elem;
        if (!(e == 1 || e == 2 || e == 3 || e == 7 || e == 8 || e == 9)) continue;
        const double ref = std::max(measure::CycleRms(st, s, c), 0.1);
        int32_t start = -1, recovery = -1, lowest = -1, k = 0;
        for (int32_t i = s; i < end; ++i) {
            const double r = measure::CycleRms(st, i, c);
            if (start < 0) {
                if (r < 0.95 * ref) start = i;
                continue;
            }
            if (i < start + n || r <= 0.95 * ref)
                k = 0;
            else if (k == n) {
                recovery = i - n;
                break;
            } else
                ++k;
        }
        if (start < 0) continue;
        if (recovery < 0) recovery = end - 1;
        double m = measure::CycleRms(st, start, c);
        for (int32_t i = start; i < recovery; ++i)
            if (measure::CycleRms(st, i, c) < m) {
                m = measure::CycleRms(st, i, c);
                lowest = i;
            }
        if (lowest >= 0 && m / ref < bestRatio) {
            bestRatio = m / ref;
            best = c;
            out[0] = start;
            out[1] = lowest;
            out[2] = recovery;
        }
    }
    return best;
}
}  // namespace

TEST(FaultSearchRms, IncrementalSumsGiveTheFullSumsResult) {
    for (int32_t trigger : {3000, 12345, 40000}) {
        SyntheticRecordOptions o;
        o.length = 60000;
        o.trigger = trigger;
        FillSyntheticRecord(o);
        RecordStore& st = Store();
        st.Setting.Flag_TimeOfRefVal = 0.15;
        st.Setting.SecondCycle = 0;
        st.Disp.JikoAdjust = 0;
        int32_t expected[3] = {-1, -1, -1};
        const int channel = ReferenceSearch(st, expected);
        ASSERT_GE(channel, 0) << trigger;
        ASSERT_EQ(measure::FindFaultTime(st), 1) << trigger;
        EXPECT_EQ(measure::LastFaultTime().channel, channel) << trigger;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(st.Disp.NewLine[k], expected[k]) << trigger << " " << k;
    }
}

// The search on records read from COMTRADE ----------------------------------------------------

namespace {

// A 1000 Hz, 50 Hz record of 300 rows: voltages VA/VB/VC of circuit BUS and currents IA/IB/IC of
// circuit LINE, the trigger `triggerMs` after the start. From the trigger on, VA is vaAfter of
// its healthy 10000 counts and IA iaAfter times its 1000.
comtrade::Record BusAndLine(int triggerMs, double vaAfter, double iaAfter) {
    comtrade::Record r;
    r.cfgBytes = "Westbrook,R7,1999\n6,6A,0D\n";
    const char* names[6] = {"VA", "VB", "VC", "IA", "IB", "IC"};
    for (int i = 0; i < 6; ++i)
        r.cfgBytes += std::to_string(i + 1) + "," + names[i] + "," + "ABC"[i % 3] + "," +
                      (i < 3 ? "BUS,kV,0.001" : "LINE,A,0.01") + ",0,0,-32767,32767,1,1,P\n";
    r.cfgBytes += "50\n1\n1000,300\n01/02/2024,03:04:05.000000\n01/02/2024,03:04:05." +
                  std::to_string(1000000 + triggerMs * 1000).substr(1) + "\nASCII\n1\n";
    std::string dat;
    for (int n = 0; n < 300; ++n) {
        dat += std::to_string(n + 1) + "," + std::to_string(n * 1000);
        const bool fault = n >= triggerMs;
        for (int i = 0; i < 6; ++i) {
            double level = i < 3 ? 10000 : 1000;
            if (fault && i == 0) level *= vaAfter;
            if (fault && i == 3) level *= iaAfter;
            dat += "," + std::to_string(std::lround(
                             level * std::sin(kTwoPi * 50 * n / 1000.0 - (i % 3) * kTwoPi / 3)));
        }
        dat += "\n";
    }
    std::string error;
    std::vector<std::string> notes;
    EXPECT_TRUE(comtrade::ParseConfig(reinterpret_cast<const uint8_t*>(r.cfgBytes.data()),
                                      r.cfgBytes.size(), r.cfg, error, notes))
        << error;
    EXPECT_TRUE(comtrade::ParseData(r.cfg, reinterpret_cast<const uint8_t*>(dat.data()),
                                    dat.size(), r.data, error, notes))
        << error;
    return r;
}

}  // namespace

// The healthy reference of a short pre-fault stretch lies before the trigger, and where nothing
// is found cursor 1 waits at the trigger, at least one cycle in; a native record keeps its
// reference time and its cursors.
TEST(FaultSearchComtrade, ReferenceBeforeTheTriggerAndCursorOneAtIt) {
    struct Case {
        const char* name;
        int triggerMs;
        double va, ia;
        bool native;
        int found;
        int32_t cursor1;  // expected after the search (-1: the lowest point of a find)
    };
    const Case cases[] = {
        {"sag at 60 ms", 60, 0.42, 5.0, false, 1, -1},
        {"healthy, trigger at 60 ms", 60, 1.0, 1.0, false, 0, 60},
        {"healthy, trigger within the first cycle", 5, 1.0, 1.0, false, 0, 20},
        // The same sag read natively: the reference at 150 ms lies inside it.
        {"sag at 60 ms, native", 60, 0.42, 5.0, true, 0, 7},
    };
    for (const Case& c : cases) {
        const comtrade::Record r = BusAndLine(c.triggerMs, c.va, c.ia);
        std::string error;
        ASSERT_TRUE(comtrade::MapIntoStore(r, comtrade::DefaultSelection(r), error)) << error;
        RecordStore& st = Store();
        ASSERT_EQ(st.SamplesPerCycle, 20) << c.name;
        ASSERT_EQ(st.Header.DataSample, c.triggerMs) << c.name;
        ASSERT_EQ(st.Channels[0].Elem, 1) << c.name;  // VA, a phase voltage
        st.Setting.Flag_TimeOfRefVal = 0.15;
        st.Setting.SecondCycle = 0;
        st.Disp.JikoAdjust = 0;
        for (int k = 0; k < 9; ++k) st.Disp.NewLine[k] = 7;
        if (c.native) comtrade::CurrentImport() = comtrade::ImportInfo{};
        EXPECT_EQ(measure::FaultReferenceSample(st), c.native ? 150 : std::max(c.triggerMs - 20, 20))
            << c.name;
        // The RMS list's healthy column is taken there too (a native one keeps its time).
        EXPECT_EQ(measure::RmsListReferenceSample(plugin::HostView(), st.Header),
                  c.native ? 150 : std::max(c.triggerMs - 20, 20))
            << c.name;
        EXPECT_EQ(measure::FaultSearchOnOpen(st), c.found) << c.name;
        if (c.found == 1) {
            EXPECT_EQ(measure::LastFaultTime().channel, 0) << c.name;
            EXPECT_GE(st.Disp.NewLine[0], c.triggerMs) << c.name;
            EXPECT_LT(st.Disp.NewLine[0], c.triggerMs + 20) << c.name;
            EXPECT_GT(st.Disp.NewLine[1], st.Disp.NewLine[0]) << c.name;
            EXPECT_EQ(st.Disp.NewLine[2], 299) << c.name;  // no recovery before the end
        } else {
            EXPECT_EQ(st.Disp.NewLine[1], c.cursor1) << c.name;
            EXPECT_EQ(st.Disp.NewLine[0], 7) << c.name;
            EXPECT_EQ(st.Disp.NewLine[2], 7) << c.name;
        }
        // The manual search never moves a cursor when it finds nothing.
        if (c.found == 0) {
            st.Disp.NewLine[1] = 7;
            EXPECT_EQ(measure::FindFaultTime(st), 0) << c.name;
            EXPECT_EQ(st.Disp.NewLine[1], 7) << c.name;
        }
    }
    comtrade::CurrentImport() = comtrade::ImportInfo{};
}

// Where the line is energised, and which disturbance ----------------------------------------

namespace {

// A host table over the process-wide store, as the viewer's windows read it.
struct StoreHost {
    DlgHostData data{};
    uint8_t* lineConst = nullptr;
    StoreHost() { plugin::FillHostDataFrom(Store(), data, &lineConst); }
    plugin::HostView View() const { return plugin::HostView(&data); }
};

std::string TextAtOf(const pic::Picture& picture, double x, double y) {
    for (const pic::Primitive& p : picture.items())
        if (p.kind == pic::Kind::Text && p.pts[0].x == x && p.pts[0].y == y) return p.text;
    return {};
}

void SearchSettings(RecordStore& st) {
    st.Setting.Flag_Language = 1;
    st.Setting.Flag_TimeOfRefVal = 0.15;
    st.Setting.SecondCycle = 0;
    st.Disp.JikoAdjust = 0;
}

// The network record of recgen, converted as the converter converts it and loaded as the viewer
// loads it; false with the reason.
bool LoadNetworkRecord(const recgen::NetworkModel& model, uint32_t n, std::string& why) {
    std::string converted;
    const std::filesystem::path dir = testsupport::FreshDir("fault_search_network");
    if (!testsupport::ConvertNetworkRecord(dir, model, n, 4800, "line.rec", converted, why))
        return false;
    SilentSink sink;
    if (!OscFileReader(sink).LoadFile(converted)) {
        why = "cannot load " + converted;
        return false;
    }
    SearchSettings(Store());
    return true;
}

// The COMTRADE record mapped into the store as the viewer opens it.
void MapComtrade(const testrec::ComtradeTexts& t) {
    comtrade::Record r;
    std::string error;
    ASSERT_TRUE(testrec::ParseComtrade(t, r, error)) << error;
    ASSERT_TRUE(comtrade::MapIntoStore(r, comtrade::DefaultSelection(r), error)) << error;
    SearchSettings(Store());
}

// The fault-start window's value of channel c (0-based) at cursor 1.
double RowValue(const pic::Picture& w, int c) {
    return std::atof(TextAtOf(w, 408, 74 + 20 * c).c_str());
}

}  // namespace

// A line whose voltage transformers sit on the line side loses its voltages with its currents
// when the breaker opens: the dead stretch that follows is no fault point. The lowest point lies
// in the fault, the recovery where the line went dead, and the window reads the fault's values
// at cursor 1. With the transformers on the bus side the search finds what it always found.
TEST(FaultSearchEnergised, NoFaultPointOnADeadLine) {
    struct Case {
        const char* name;
        bool lineSide, secondFeeder;
        uint32_t n;  // samples at 4800 Hz
    };
    const Case cases[] = {
        {"line side, the record ends in the dead time", true, false, 4800},
        {"line side, reclosed onto the healthy line", true, true, 9600},
        {"bus side", false, true, 4800},
    };
    for (const Case& c : cases) {
        recgen::NetworkModel model;
        model.lineSideVoltages = c.lineSide;
        model.secondFeeder = c.secondFeeder;
        recgen::NetworkEvents ev;
        recgen::NetworkSpec(model, c.n, 4800, &ev);
        std::string why;
        ASSERT_TRUE(LoadNetworkRecord(model, c.n, why)) << c.name << ": " << why;
        RecordStore& st = Store();
        const int32_t n = st.SamplesPerCycle;
        ASSERT_EQ(n, 96) << c.name;
        int32_t before[3] = {-1, -1, -1};
        const int oldChannel = ReferenceSearch(st, before);
        ASSERT_EQ(measure::FindFaultTime(st), 1) << c.name;
        const int32_t* cur = st.Disp.NewLine;
        if (!c.lineSide) {
            // The bus-side record's point is the one it always was.
            EXPECT_EQ(measure::LastFaultTime().channel, oldChannel) << c.name;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(cur[k], before[k]) << c.name << " " << k;
            continue;
        }
        EXPECT_GE(cur[0], static_cast<int32_t>(ev.fault)) << c.name;
        EXPECT_LT(cur[0], static_cast<int32_t>(ev.fault) + n) << c.name;
        EXPECT_GT(cur[1], cur[0]) << c.name;
        EXPECT_LT(cur[1], static_cast<int32_t>(ev.cleared)) << c.name;
        EXPECT_GE(cur[2], static_cast<int32_t>(ev.cleared)) << c.name;
        EXPECT_LE(cur[2], static_cast<int32_t>(ev.cleared) + n) << c.name;
        // The window at cursor 1: Va at its fault value, Ia carrying the fault current.
        const StoreHost host;
        const pic::Picture w = measure::BuildFaultStartPicture(host.View());
        EXPECT_GT(RowValue(w, 0), 0.8 * ev.vaFaultVolts / 1000.0) << c.name;  // kV
        EXPECT_LT(RowValue(w, 0), 1.05 * ev.vaFaultVolts / 1000.0) << c.name;
        EXPECT_GT(RowValue(w, 4), 0.5 * ev.relayAmps / 1000.0) << c.name;      // kA
    }
}

// A record of another recorder with its voltages and currents in one circuit, dead from 150 ms:
// the same on every kind of record.
TEST(FaultSearchEnergised, ComtradeLineGoesDead) {
    const testrec::ComtradeTexts t =
        testrec::ThreePhaseComtrade(300, 60, "LINE", "LINE", [](int i, int n) {
            if (n >= 150) return 0.0;
            if (n < 60) return 1.0;
            return i == 0 ? 0.4 : i == 3 ? 6.0 : 1.0;
        });
    MapComtrade(t);
    RecordStore& st = Store();
    ASSERT_EQ(st.Channels[0].Line, st.Channels[3].Line);
    ASSERT_EQ(measure::FindFaultTime(st), 1);
    EXPECT_GE(st.Disp.NewLine[0], 60);
    EXPECT_LT(st.Disp.NewLine[0], 80);
    EXPECT_GE(st.Disp.NewLine[1], 79);  // the first window wholly in the fault
    EXPECT_LT(st.Disp.NewLine[1], 150);
    EXPECT_GE(st.Disp.NewLine[2], 150);
    EXPECT_LE(st.Disp.NewLine[2], 170);
    comtrade::CurrentImport() = comtrade::ImportInfo{};
}

// A record of another recorder was made for its trigger: the disturbance that holds it is the
// fault, although an earlier, deeper dip recovered before it; only where nothing is found at the
// trigger does the earlier dip stand. The window's note names the trigger either way, and where
// nothing is found at all, its first line says so in place of a fault time of 0.0 ms.
TEST(FaultSearchComtrade, TheTriggersDisturbanceFirst) {
    // Va dips to 35 % over 180-240 ms, and to 88 % over 300-360 ms, with a fault current.
    auto twoDips = [](int i, int n) {
        if (i == 0 && n >= 180 && n < 240) return 0.35;
        if (i == 0 && n >= 300 && n < 360) return 0.88;
        if (i == 3 && n >= 300 && n < 360) return 3.0;
        return 1.0;
    };
    struct Case {
        const char* name;
        int triggerMs;
        std::function<double(int, int)> level;
        int found;
        int32_t startFrom, startTo;  // cursor 0 within
        const char* line1;           // the window's first line ("" for a fault time)
        const char* trigger;         // beside it ("" for none)
        const char* note;            // beside the second line
    };
    const Case cases[] = {
        {"two dips, trigger at the second", 300, twoDips, 1, 300, 320, "",
         "Trigger : 300.0ms", "the fault holds it"},
        {"trigger inside the first dip", 210, twoDips, 1, 180, 200, "", "Trigger : 210.0ms",
         "the fault holds it"},
        {"no dip at the trigger", 270, twoDips, 1, 180, 200, "", "Trigger : 270.0ms",
         "no fault there: first dip"},
        {"healthy", 60, [](int, int) { return 1.0; }, 0, 0, 0,
         "No fault found: cursor 1 at the trigger, 60.0ms", "", ""},
    };
    for (const Case& c : cases) {
        MapComtrade(testrec::ThreePhaseComtrade(400, c.triggerMs, "BUS", "LINE", c.level));
        RecordStore& st = Store();
        ASSERT_EQ(st.Header.DataSample, c.triggerMs) << c.name;
        EXPECT_EQ(measure::FaultSearchOnOpen(st), c.found) << c.name;
        if (c.found == 1) {
            EXPECT_GE(st.Disp.NewLine[0], c.startFrom) << c.name;
            EXPECT_LT(st.Disp.NewLine[0], c.startTo) << c.name;
        }
        const StoreHost host;
        const pic::Picture w = measure::BuildFaultStartPicture(host.View());
        if (*c.line1) {
            EXPECT_EQ(TextAtOf(w, 8, 14), c.line1) << c.name;
            EXPECT_EQ(TextAtOf(w, 8, 34), "") << c.name;  // no lowest point to show
        } else {
            EXPECT_EQ(TextAtOf(w, 8, 14).rfind("Fault time :", 0), 0u) << c.name;
            EXPECT_EQ(TextAtOf(w, 8, 34).rfind("Minimum voltage point :", 0), 0u) << c.name;
        }
        EXPECT_EQ(TextAtOf(w, 408, 14), c.trigger) << c.name;
        EXPECT_EQ(TextAtOf(w, 408, 34), c.note) << c.name;
    }
    comtrade::CurrentImport() = comtrade::ImportInfo{};
}

// A native record on which the search found nothing: the window says so, with cursor 1's time;
// before any search on the record it shows the fault time as the cursors give it.
TEST_F(Measure, FaultStartWindowAfterNothingFound) {
    HeaderAndCursors(320, 400, 480);
    ClearPerRecordBlocks();  // as a load does
    EXPECT_EQ(TextAt(measure::BuildFaultStartPicture(Host()), 8, 14),
              "Fault time :    50.0ms ,    2.5cycle");
    ASSERT_EQ(measure::FindFaultTime(st()), 0);  // no voltage channel
    const pic::Picture w = measure::BuildFaultStartPicture(Host());
    EXPECT_EQ(TextAt(w, 8, 14), "No fault found: cursor 1 at 125.0ms");
    EXPECT_EQ(TextAt(w, 8, 34), "");
    EXPECT_EQ(TextAt(w, 408, 74), "    100.00V ");  // the rows still read cursor 1
    // A new record starts unsearched; a search on another store says nothing of this one.
    ClearPerRecordBlocks();
    EXPECT_EQ(TextAt(measure::BuildFaultStartPicture(Host()), 8, 14).rfind("Fault time :", 0), 0u);
    testrec::OwnStore other;
    ASSERT_EQ(measure::FindFaultTime(*other.st), 0);
    EXPECT_EQ(TextAt(measure::BuildFaultStartPicture(Host()), 8, 14).rfind("Fault time :", 0), 0u);
}
