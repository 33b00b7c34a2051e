// The spectrum model on generated waves: bins, positions, checks and their order, the recompute
// request, the settings entry and the waterfall picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "Plg_Fourier/SpectrumModel.h"
#include "calc/Calc.h"
#include "plugin/ValueRules.h"
#include "tests/Plg_Fourier/SpectrumRecord.h"
#include "tests/support/HalfTenthTimes.h"

namespace {

using spectrum::Settings;

// Sixteen cycles is the least start position the checks accept, because each spectrum needs that
// many samples before its position.
constexpr int k16N = 16 * testrec::kN;  // 1024

// Each test gets its own store. Host() wraps its data for the model, so nothing leaks into the
// shared Store().
class SpectrumModelTest : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    RecordStore& st() { return *rec.st; }
    plugin::HostView Host() { return plugin::HostView(&rec.data); }
    // Channel 8 receives the wave of known harmonics and channel 9 the pure sine before every
    // test.
    void SetUp() override { testrec::AddHarmonicWaves(st()); }

    // rangeMode 1 makes the model use start, end and step as given; with mode 0 the positions come
    // from the cursors instead.
    Settings Range(int32_t start, int32_t end, int32_t step, int channel) {
        Settings s;
        s.start = start;
        s.end = end;
        s.step = step;
        s.channel = channel;
        s.rangeMode = 1;
        return s;
    }
    // Paints once with a recompute request; the traces (newest first).
    std::vector<spectrum::Trace> Traces(const Settings& s) {
        // The first paint after Reset and Apply computes the spectra. On failure, the assertion
        // message shows the reason CheckSettings gives for these settings.
        model.Reset(Host());
        model.Apply(s, Host());
        EXPECT_TRUE(model.Paint(Host())) << spectrum::CheckSettings(s, Host());
        return model.traces();
    }
    spectrum::SpectrumModel model;
};

const char* const kTail =
    "\nSpectrum diagram cannot be displayed.\r\nChange parameter at the menu\"Setting spectrum\".";

// Splits an error text at its first newline, checks that the rest is the common tail, and returns
// the reason before it. A text with no newline is compared whole against the tail, so that check
// fails and the whole text comes back.
std::string Reason(const std::string& text) {
    const size_t at = text.find('\n');
    EXPECT_EQ(text.substr(at == std::string::npos ? 0 : at), kTail);
    return text.substr(0, at);
}

// A window of 16 cycles puts harmonic h at bin 16h, so the fundamental sits at bin 16, the 3rd at
// 48 and the 5th at 80. Bin b is drawn at x = 256 + 2b, so the 193 points span x 256 to 640.
TEST_F(SpectrumModelTest, KnownHarmonicsLandOnTheirBins) {
    const auto traces = Traces(Range(k16N, k16N, 1, 8));
    ASSERT_EQ(traces.size(), 1u);
    const spectrum::Trace& t = traces[0];
    EXPECT_EQ(t.position, k16N);
    // Base points and the fundamental at bin 16 (100 %: 200 units above the base line).
    EXPECT_EQ(t.pts[0], (pic::Point{256, 256}));
    EXPECT_EQ(t.pts[192], (pic::Point{640, 256}));
    EXPECT_EQ(t.pts[16].x, 288);
    // y = 256 - 200 × level: 100 % gives 56, 30 % gives 196, 10 % gives 236.
    EXPECT_NEAR(t.pts[16].y, 56, 1);
    // 3rd at bin 48 (30 %), 5th at bin 80 (10 %).
    EXPECT_EQ(t.pts[48].x, 256 + 96);
    EXPECT_NEAR(t.pts[48].y, 256 - 60, 1);
    EXPECT_NEAR(t.pts[80].y, 256 - 20, 1);
    // Everything between the harmonics lies on the base line.
    for (int b = 1; b < 192; ++b) {
        EXPECT_EQ(t.pts[b].x, 256 + 2 * b);
        if (b != 16 && b != 48 && b != 80) {
            EXPECT_NEAR(t.pts[b].y, 256, 1) << "bin " << b;
        }
    }
}

// Start, end and step are 1024, 2524 and 100, giving 15 steps and therefore 16 spectra, the most
// the checks allow. Trace k, counted from the newest, lies at position 1024 + (15 - k) × 100 and
// is shifted 16 left and 8 down for each step back.
TEST_F(SpectrumModelTest, PureSineGivesOnePeakInEverySpectrum) {
    // (end - start) / step = 15: sixteen spectra, the newest at the end.
    const auto traces = Traces(Range(k16N, k16N + 15 * 100, 100, 9));
    ASSERT_EQ(traces.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        const spectrum::Trace& t = traces[static_cast<size_t>(k)];
        EXPECT_EQ(t.position, k16N + (15 - k) * 100);
        EXPECT_EQ(t.pts[16].x, 288 - 16 * k);
        EXPECT_NEAR(t.pts[16].y, 56 + 8 * k, 1) << k;
        EXPECT_EQ(t.pts[0], (pic::Point{256.0 - 16 * k, 256.0 + 8 * k}));
        EXPECT_EQ(t.pts[192], (pic::Point{640.0 - 16 * k, 256.0 + 8 * k}));
        for (int b = 1; b < 192; ++b)
            if (b != 16) {
                EXPECT_NEAR(t.pts[b].y, 256 + 8 * k, 1) << k << " bin " << b;
            }
    }
    // A range that does not divide evenly: the newest spectrum is the last whole step.
    EXPECT_EQ(spectrum::Positions(Range(k16N, k16N + 250, 100, 9)),
              (std::vector<int32_t>{k16N + 200, k16N + 100, k16N}));
}

// Every case must yield two flat traces, the older one 8 lower, with no peak at any bin.
TEST_F(SpectrumModelTest, ChannelsWithoutSignalOrScaleLieOnTheBaseLine) {
    struct Case {
        const char* name;
        std::function<void(RecordStore&)> change;
        int channel;
    };
    const Case cases[] = {
        {"zero signal", [](RecordStore&) {}, 3},
        // A dead line's current after its breaker opened: the recorder's noise of a few counts,
        // with a fundamental of a count on it (below the noise floor).
        {"recorder noise",
         [](RecordStore& s) {
             // A fixed seed makes the noise the same on every run. (r >> 16) % 7 - 3 gives counts
             // from -3 to 3, and the rounded sine adds at most one count.
             uint32_t r = 12345;
             for (int i = 0; i < testrec::kLength; ++i) {
                 r = r * 1103515245u + 12345u;
                 const double wave = std::sin(2 * kCalcPi * i / testrec::kN);
                 s.Analog[9][i] =
                     static_cast<int16_t>(static_cast<int>((r >> 16) % 7) - 3 + std::lround(wave));
             }
             testrec::SetChannel(s, 9, 1, 1.0, 1.0);  // a count is 1.4 A: well above 0.01
         },
         9},
        {"Conv 0",
         [](RecordStore& s) {
             // The double is written straight into the bytes of the channel record's Conv field.
             StoreF64(reinterpret_cast<char*>(&s.Channels[9]) + offsetof(OscChannelRecord, Conv),
                      0.0);
         },
         9},
        {"Conv negative",
         [](RecordStore& s) {
             StoreF64(reinterpret_cast<char*>(&s.Channels[9]) + offsetof(OscChannelRecord, Conv),
                      -2.0);
         },
         9},
        {"Calib NaN",
         [](RecordStore& s) {
             StoreF64(reinterpret_cast<char*>(&s.Channels[9]) + offsetof(OscChannelRecord, Calib),
                      std::nan(""));
         },
         9},
        {"window before the buffer start", [](RecordStore& s) { s.StartIndex[9] = -200; }, 9},
        {"window past the buffer end", [](RecordStore& s) { s.StartIndex[9] = kMaxSamples - 1000; },
         9},
        {"channel 16", [](RecordStore&) {}, 16},
        {"channel -1", [](RecordStore&) {}, -1},
    };
    // The record is rebuilt for each case so that one case's change does not carry into the next.
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        testrec::AddHarmonicWaves(st());
        c.change(st());
        const auto traces = Traces(Range(k16N, k16N + 100, 100, c.channel));
        ASSERT_EQ(traces.size(), 2u) << c.name;
        for (int k = 0; k < 2; ++k)
            for (int b = 0; b < 193; ++b)
                EXPECT_EQ(traces[k].pts[b].y, 256 + 8 * k) << c.name << " bin " << b;
    }
}

// Each case expects only the first failing check's reason. "start short and after the end" fails
// three checks but reports the start check, which shows that the start check runs first. After it
// come start after end, step at most 0, more than 15 steps, and end beyond the data.
TEST_F(SpectrumModelTest, ChecksInTheirOrder) {
    struct Case {
        const char* name;
        Settings s;
        std::function<void(RecordStore&)> change;
        const char* reason;  // empty: accepted
    };
    // "15 steps and a bit" spans 159 samples at step 10, which is 15 whole steps, so it is
    // accepted. The last sample, kLength - 1, is a valid end, while kLength is not. An end near 2
    // 000 000 000 must still be reported as beyond the data.
    const Case cases[] = {
        {"start at 16 cycles", Range(k16N, k16N, 1, 0), {}, ""},
        {"start one sample short",
         Range(k16N - 1, k16N, 1, 0),
         {},
         "For the reason the start time is set less than 16cycles from the top of data"},
        {"start short and after the end",
         Range(k16N - 1, 0, 0, 0),
         {},
         "For the reason the start time is set less than 16cycles from the top of data"},
        {"start after the end",
         Range(k16N + 10, k16N + 9, 0, 0),
         {},
         "For the reason the start time is set behind the ending time"},
        {"step 0",
         Range(k16N, k16N + 10, 0, 0),
         {},
         "For the reason the step value is set as negative number"},
        {"step negative",
         Range(k16N, k16N + 10, -5, 0),
         {},
         "For the reason the step value is set as negative number"},
        {"16 steps",
         Range(k16N, k16N + 16 * 10, 10, 0),
         {},
         "For the reason the screen number is over 15"},
        {"15 steps and a bit", Range(k16N, k16N + 15 * 10 + 9, 10, 0), {}, ""},
        {"end at the last sample", Range(k16N, testrec::kLength - 1, 200, 0), {}, ""},
        {"end beyond the data",
         Range(k16N, testrec::kLength, 200, 0),
         {},
         "For the reason the ending time is set behind the end of data"},
        {"end far beyond the buffers",
         Range(2000000000 - 10, 2000000000, 1, 0),
         {},
         "For the reason the ending time is set behind the end of data"},
        {"no cycle length", Range(k16N, k16N, 1, 0), [](RecordStore& s) { s.SamplesPerCycle = 0; },
         "For the reason the start time is set less than 16cycles from the top of data"},
        {"negative cycle length", Range(k16N, k16N, 1, 0),
         [](RecordStore& s) { s.SamplesPerCycle = -64; },
         "For the reason the start time is set less than 16cycles from the top of data"},
        {"no sampling frequency", Range(k16N, k16N, 1, 0),
         [](RecordStore& s) { s.SamplingFrequency = 0; },
         "For the reason the start time is set less than 16cycles from the top of data"},
    };
    for (const Case& c : cases) {
        testrec::FillSineRecord(st());
        if (c.change) c.change(st());
        const std::string text = spectrum::CheckSettings(c.s, Host());
        // An empty reason means the settings must be accepted with an empty text.
        if (*c.reason == '\0') {
            EXPECT_EQ(text, "") << c.name;
        } else {
            EXPECT_EQ(Reason(text), c.reason) << c.name;
        }
    }
}

// The paint consumes the recompute request, so SpectorFirst falls to 0. TakeErrorToShow returns
// true once per request, so one box is shown.
TEST_F(SpectrumModelTest, ErrorShownOncePerRecomputeRequest) {
    model.Reset(Host());
    model.Apply(Range(k16N - 1, k16N, 1, 0), Host());
    EXPECT_FALSE(model.Paint(Host()));
    EXPECT_TRUE(model.ErrorPending());
    EXPECT_TRUE(model.TakeErrorToShow());
    EXPECT_FALSE(model.TakeErrorToShow());
    EXPECT_EQ(Reason(model.ErrorText()),
              "For the reason the start time is set less than 16cycles from the top of data");
    EXPECT_EQ(st().Disp.SpectorFirst, 0);
    // Repaints while the box is open draw nothing and ask nothing.
    st().Disp.SpectorFirst = 1;
    EXPECT_FALSE(model.Paint(Host()));
    EXPECT_FALSE(model.TakeErrorToShow());
    EXPECT_EQ(st().Disp.SpectorFirst, 1);
    EXPECT_TRUE(model.Picture(768, 448, testrec::kFs).empty());
    // The box closed: the next request shows it again, a plain repaint does not.
    model.ClearError();
    st().Disp.SpectorFirst = 0;
    EXPECT_FALSE(model.Paint(Host()));
    EXPECT_FALSE(model.TakeErrorToShow());
    EXPECT_FALSE(model.ErrorPending());
    st().Disp.SpectorFirst = 1;
    EXPECT_FALSE(model.Paint(Host()));
    EXPECT_TRUE(model.TakeErrorToShow());
}

// Recomputes counts the spectra computations. Only a paint while SpectorFirst is set adds one;
// silencing the wave or moving a cursor does not.
TEST_F(SpectrumModelTest, TracesAreKeptUntilTheNextRequest) {
    Traces(Range(k16N, k16N + 300, 100, 9));
    const auto before = model.traces();
    EXPECT_EQ(model.Recomputes(), 1);
    // The wave changes, the cursor moves: repaints draw the kept traces.
    for (int n = 0; n < testrec::kLength; ++n) st().Analog[9][n] = 0;
    st().Disp.NewLine[1] += 17;
    EXPECT_TRUE(model.Paint(Host()));
    EXPECT_EQ(model.Recomputes(), 1);
    ASSERT_EQ(model.traces().size(), before.size());
    EXPECT_EQ(model.traces()[0].pts, before[0].pts);
    // A resize stretches the same traces.
    const pic::Picture small = model.Picture(768, 448, testrec::kFs);
    const pic::Picture wide = model.Picture(1536, 224, testrec::kFs);
    ASSERT_EQ(small.size(), wide.size());
    for (size_t i = 0; i < small.size(); ++i)
        for (size_t j = 0; j < small.items()[i].pts.size(); ++j) {
            EXPECT_DOUBLE_EQ(wide.items()[i].pts[j].x, 2 * small.items()[i].pts[j].x);
            EXPECT_DOUBLE_EQ(wide.items()[i].pts[j].y, small.items()[i].pts[j].y / 2);
        }
    EXPECT_EQ(model.Recomputes(), 1);
    st().Disp.SpectorFirst = 1;
    EXPECT_TRUE(model.Paint(Host()));
    EXPECT_EQ(model.Recomputes(), 2);
    // With the wave silenced, the recomputed peak falls to the base line at 256.
    EXPECT_EQ(model.traces()[0].pts[16].y, 256);  // the new (silent) wave
}

// BuildTables makes cosine and sine tables of 16 cycles. Sums through the tables must agree with
// the direct 16-cycle sums for every drawn bin from 1 to 192.
TEST_F(SpectrumModelTest, TableSumsAgreeWithTheDirectSixteenCycleSums) {
    std::vector<double> c, s;
    spectrum::BuildTables(testrec::kN, c, s);
    ASSERT_EQ(c.size(), size_t(k16N));
    const int16_t* last = &st().Analog[8][2000];
    for (int b = 1; b < 193; ++b)
        EXPECT_NEAR(CalcHarmonicRmsTable(last, testrec::kN, 0.01, b, c.data(), s.data()),
                    CalcHarmonicRms16(last, testrec::kN, 0.01, b), 1e-9)
            << b;
    // Longer cycles than the original 2048-entry tables allowed are sized to match.
    spectrum::BuildTables(200, c, s);
    // 200 samples per cycle give tables of 16 × 200 = 3200 entries, and a cycle length of 0 gives
    // empty tables.
    EXPECT_EQ(c.size(), 3200u);
    EXPECT_EQ(s.size(), 3200u);
    spectrum::BuildTables(0, c, s);
    EXPECT_TRUE(c.empty());
}

// A 200-sample cycle needs a start of at least 3200. The range 3200 to 3600 at step 200 gives
// three spectra.
TEST_F(SpectrumModelTest, LongCyclesUseTablesOfTheirOwnSize) {
    // 200 samples per cycle: 16 cycles are 3200 samples.
    for (int n = 0; n < 4000; ++n)
        st().Analog[10][n] =
            static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * 3.14159265358979 * n / 200)));
    testrec::SetChannel(st(), 10, 0, 0.01, 1.0);
    st().SamplesPerCycle = 200;
    st().CommonLength = 4000;
    const auto traces = Traces(Range(3200, 3600, 200, 10));
    ASSERT_EQ(traces.size(), 3u);
    // traces[2] is the oldest, 8 × 2 below the base, and its fundamental peak is at 100 %, 200
    // units up.
    EXPECT_NEAR(traces[2].pts[16].y, 256 + 16 - 200, 1);
}

TEST_F(SpectrumModelTest, InitialSettingsFromTheCursors) {
    st().Disp.NewLine[0] = 1100;
    st().Disp.NewLine[1] = 1400;
    st().Disp.NewLine[4] = 1000;
    st().Disp.Active = 0;  // cursor 0 active: cursor 1 is the end
    // With cursor 0 active, the pair is cursors 0 and 1. The step is trunc(300 / 15 + 1) = 21, so
    // the range splits into at most 15 steps, and rangeMode starts at 0, taking positions from the
    // cursors.
    Settings s = spectrum::InitialSettings(Host());
    EXPECT_EQ(s.start, 1100);
    EXPECT_EQ(s.end, 1400);
    EXPECT_EQ(s.step, 21);  // trunc(300 / 15 + 1)
    EXPECT_EQ(s.secondCursor, 1);
    EXPECT_EQ(s.rangeMode, 0);
    // The active cursor 4, at 1000, lies before cursor 0 at 1100, so start and end are exchanged.
    // The step is trunc(100 / 15 + 1) = trunc(7.67) = 7.
    st().Disp.Active = 4;  // before cursor 0: exchanged
    s = spectrum::InitialSettings(Host());
    EXPECT_EQ(s.start, 1000);
    EXPECT_EQ(s.end, 1100);
    EXPECT_EQ(s.step, 7);
    EXPECT_EQ(s.secondCursor, 4);
    // The channel: Disp.Kijun_ch, or channel 0 when it names no analog channel.
    for (auto [kijun, channel] : {std::pair{5, 5}, {15, 15}, {16, 0}, {-1, 0}, {999, 0}}) {
        st().Disp.Kijun_ch = kijun;
        EXPECT_EQ(spectrum::InitialSettings(Host()).channel, channel) << kijun;
    }
    // An active index of 77 names no cursor, so cursor 1 is taken as the second.
    st().Disp.Active = 77;
    EXPECT_EQ(spectrum::InitialSettings(Host()).secondCursor, 1);
}

TEST_F(SpectrumModelTest, SettingsEntryRoundTrip) {
    Settings s = Range(1024, 1600, 32, 8);
    // At 3200 Hz, 1024 samples are 320 ms, 1600 are 500 ms and 32 are 10 ms. The entry counts
    // channels from 1, so index 8 shows as 9.
    spectrum::SettingsEntry e = spectrum::ToEntry(s, Host());
    EXPECT_DOUBLE_EQ(e.startMs, 320.0);
    EXPECT_DOUBLE_EQ(e.endMs, 500.0);
    EXPECT_DOUBLE_EQ(e.stepMs, 10.0);
    EXPECT_EQ(e.channel, 9);
    const Settings back = spectrum::FromEntry(e, Host());
    EXPECT_EQ(back.start, 1024);
    EXPECT_EQ(back.end, 1600);
    EXPECT_EQ(back.step, 32);
    EXPECT_EQ(back.channel, 8);
    // Milliseconds are truncated to samples; absurd entries stay bounded.
    EXPECT_EQ(spectrum::MsToSamples(0.99, testrec::kFs), 3);
    EXPECT_EQ(spectrum::MsToSamples(1e300, testrec::kFs), 1000000000);
    EXPECT_EQ(spectrum::MsToSamples(-1e300, testrec::kFs), -1000000000);
    EXPECT_EQ(spectrum::MsToSamples(std::nan(""), testrec::kFs), 0);
    EXPECT_EQ(spectrum::SamplesToMs(100, 0.0), 0.0);

    // Only entry channels 1 to 16 pass; 0, 17 and negative values all get the same text.
    for (auto [channel, ok] :
         {std::pair{0, false}, {1, true}, {16, true}, {17, false}, {-3, false}}) {
        e.channel = channel;
        EXPECT_EQ(spectrum::CheckEntry(e).empty(), ok) << channel;
        if (!ok) {
            EXPECT_EQ(spectrum::CheckEntry(e), "Set values from 1 to 16 for display channels");
        }
    }

    // Cursor pair: clicking a third cursor replaces the older one.
    e.latestCursor = 1;
    e.previousCursor = 0;
    // Clicking the latest cursor again changes nothing. Clicking cursor 5 makes it the latest, and
    // cursor 1 moves to previous while cursor 0 drops out.
    spectrum::SelectCursorPair(e, 1);
    EXPECT_EQ(e.latestCursor, 1);
    EXPECT_EQ(e.previousCursor, 0);
    spectrum::SelectCursorPair(e, 5);
    EXPECT_EQ(e.latestCursor, 5);
    EXPECT_EQ(e.previousCursor, 1);
    // Range mode 0 takes the two cursors' positions, the earlier one as start.
    e.rangeMode = 0;
    e.channel = 1;
    st().Disp.NewLine[5] = 2000;
    st().Disp.NewLine[1] = 1500;
    const Settings between = spectrum::FromEntry(e, Host());
    EXPECT_EQ(between.start, 1500);
    EXPECT_EQ(between.end, 2000);
    EXPECT_EQ(between.firstCursor, 1);
    EXPECT_EQ(between.secondCursor, 5);
}

// An unchanged OK keeps every position of a full record: the dialog shows each time with the
// round-trip digits of its entry, and what it reads back gives the same sample, at rates whose
// sample times are not short decimals. The shown times stay short where that is exact.
TEST_F(SpectrumModelTest, UnchangedDialogKeepsEveryPosition) {
    // Every position of a full buffer goes to milliseconds, through the shortest text that reads
    // back, and back to samples. Start, end and step must all be unchanged. At 4800 and 3840 Hz, a
    // sample time such as 0.208333 ms has no short exact decimal.
    for (double fs : {4800.0, 3840.0}) {
        st().SamplingFrequency = fs;
        size_t longest = 0;
        for (int32_t p = 0; p < kMaxSamples; ++p) {
            const Settings s = Range(p, kMaxSamples - 1 - p, p, 8);
            spectrum::SettingsEntry e = spectrum::ToEntry(s, Host());
            e.rangeMode = 1;
            // Each time field is replaced by what the dialog would show and parse back.
            for (double* field : {&e.startMs, &e.endMs, &e.stepMs}) {
                const std::string shown = plugin::ShortestNumber(*field);
                longest = std::max(longest, shown.size());
                *field = std::strtod(shown.c_str(), nullptr);
            }
            const Settings back = spectrum::FromEntry(e, Host());
            ASSERT_EQ(back.start, p) << fs;
            ASSERT_EQ(back.end, kMaxSamples - 1 - p) << fs;
            ASSERT_EQ(back.step, p) << fs;
        }
        EXPECT_LE(longest, 19u) << fs;  // never longer than a double's round-trip digits
    }
    struct Case {
        double fs;
        int32_t sample;
        const char* text;
    };
    // At 4800 Hz, sample 2 is 0.41667 ms and "0.42" reads back as 2.016, which truncates to 2.
    // Sample 5 needs "1.042", since 1.04 × 4.8 = 4.992 would truncate to 4. At 3840 Hz, sample 3
    // is 0.78125 ms, and "0.8" gives 3.072, which is 3.
    const Case cases[] = {
        {4800.0, 0, "0"},        {4800.0, 480, "100"},    {4800.0, 3, "0.625"},
        {4800.0, 2, "0.42"},     {4800.0, 5, "1.042"},    {3840.0, 3, "0.8"},
        {3840.0, 96, "25"},      {3200.0, 1024, "320"},   {4800.0, 132095, "27519.8"},
        {1000.0, 7, "7"},        {100.0, 7, "70"},        {0.0, 5, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plugin::SampleTimeText(c.sample, c.fs), c.text) << c.fs << " " << c.sample;
        // At a rate of 0 the text is "0", and there is no sample to read back.
        if (c.fs > 0.0)
            EXPECT_EQ(spectrum::MsToSamples(std::strtod(c.text, nullptr), c.fs), c.sample);
    }
}

// The time label of a spectrum rounds a time exactly at a half-tenth of a millisecond up, as
// the viewer's status bar shows the same cursor time (printf alone rounds such ties to even).
TEST(SpectrumLabel, HalfTenthRoundsLikeTheStatusBar) {
    for (const testtimes::HalfTenthTime& c : testtimes::kHalfTenthTimes) {
        // A trace with only a position is enough to give the picture its time label.
        std::vector<spectrum::Trace> traces(1);
        traces[0].position = c.position;
        std::string label;
        // The label is taken as the last text longer than "ms" that ends in "ms".
        const pic::Picture picture = spectrum::WaterfallPicture(traces, 768, 448, c.fs);
        for (const pic::Primitive& q : picture.items())
            if (q.kind == pic::Kind::Text && q.text.size() > 2 &&
                q.text.compare(q.text.size() - 2, 2, "ms") == 0)
                label = q.text;
        EXPECT_EQ(label, std::string(c.shown) + "ms") << c.position << " at " << c.fs << " Hz";
    }
}

TEST_F(SpectrumModelTest, WaterfallPicture) {
    // Two traces, at 1024 and 1124, newest first.
    Traces(Range(k16N, k16N + 100, 100, 9));
    const pic::Picture p = model.Picture(768, 448, testrec::kFs);
    std::vector<std::string> texts;
    int polygons = 0;
    for (const pic::Primitive& q : p.items()) {
        if (q.kind == pic::Kind::Text) texts.push_back(q.text);
        if (q.kind == pic::Kind::Polygon) {
            EXPECT_EQ(q.pts.size(), 193u);
            EXPECT_TRUE(q.fill.on);
            // Each polygon is closed with 193 points and filled. Its blue falls by 12 per step
            // back: 192 for the newest, then 180.
            EXPECT_EQ(q.fill.colour, pic::Rgb(192, 0, 192 - 12 * polygons));
            ++polygons;
        }
    }
    EXPECT_EQ(polygons, 2);
    // Eleven axis labels from "1" to "11" come first, then four percent labels from 100% down to
    // 25%, then one time label per trace, newest first.
    ASSERT_EQ(texts.size(), 11u + 4u + 2u);
    EXPECT_EQ(texts[0], "1");
    EXPECT_EQ(texts[10], "11");
    EXPECT_EQ(texts[11], "100%");
    EXPECT_EQ(texts[14], "25%");
    EXPECT_EQ(texts[15], "351.3ms");  // 1124 samples at 3200 Hz: 351.25 ms, as the status bar
    EXPECT_EQ(texts[16], "320.0ms");
    // The white background rectangle comes first, so the traces are drawn over it.
    EXPECT_EQ(p.items()[0].kind, pic::Kind::Rect);  // white background first
    EXPECT_EQ(p.items()[0].fill.colour, pic::kWhite);
}

}  // namespace
