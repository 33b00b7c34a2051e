// The mapping of COMTRADE records onto the record store: one table of small records per rule
// (channels, rate, length, values, ratios, units, phase sets, names, time), the sign of the skew
// correction, the refusals that leave the store as it was, and the round trip of the project's
// own COMTRADE export.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Quillet/ComtradeWriter.h"
#include "common/VectorPath.h"
#include "calc/Calc.h"
#include "common/MessageSink.h"
#include "common/Units.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "plugin/ValueRules.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/DemoRecord.h"
#include "tools/recordgen/RecordGen.h"

namespace fs = std::filesystem;
using namespace comtrade;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A channel line of a test configuration.
struct Ch {
    std::string name, ph, ccbm, unit = "V";
    double a = 1.0, b = 0.0, skew = 0.0, p = 1.0, s = 1.0;
    char ps = 'P';
};

struct Layout {
    std::vector<Ch> analog;
    std::vector<std::string> digital;
    std::vector<std::pair<double, int64_t>> rates = {{1000.0, 0}};  // endsamp 0: every row
    std::string lf = "50";
    std::string start = "24/08/2016,10:09:46.000000";
    std::string trigger = "24/08/2016,10:09:46.000000";
    std::string revision = "1999";
};

std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string CfgText(const Layout& s, int64_t rows) {
    std::string t = "Station,Device";
    if (s.revision != "1991") t += "," + s.revision;
    t += "\r\n" + std::to_string(s.analog.size() + s.digital.size()) + "," +
         std::to_string(s.analog.size()) + "A," + std::to_string(s.digital.size()) + "D\r\n";
    for (size_t i = 0; i < s.analog.size(); ++i) {
        const Ch& c = s.analog[i];
        t += std::to_string(i + 1) + "," + c.name + "," + c.ph + "," + c.ccbm + "," + c.unit + "," +
             Num(c.a) + "," + Num(c.b) + "," + Num(c.skew) + ",-99999,99999";
        if (s.revision != "1991") t += "," + Num(c.p) + "," + Num(c.s) + "," + c.ps;
        t += "\r\n";
    }
    for (size_t i = 0; i < s.digital.size(); ++i)
        t += std::to_string(i + 1) + "," + s.digital[i] + (s.revision != "1991" ? ",,,0" : ",0") +
             "\r\n";
    t += s.lf + "\r\n" + std::to_string(s.rates.size()) + "\r\n";
    for (const auto& [rate, end] : s.rates)
        t += Num(rate) + "," + std::to_string(end > 0 ? end : rows) + "\r\n";
    if (s.rates.empty()) t += "0," + std::to_string(rows) + "\r\n";
    t += s.start + "\r\n" + s.trigger + "\r\nASCII\r\n1\r\n";
    if (s.revision == "2013") t += "0,0\r\n0,0\r\n";
    return t;
}

using Values = std::function<double(int k, int64_t row)>;
using Stamps = std::function<int64_t(int64_t row)>;
using Bits = std::function<bool(int k, int64_t row)>;

// A record of the layout with rows rows of the given values (NaN: missing), stamps and bits.
Record Make(const Layout& s, int64_t rows, const Values& v, const Stamps& stamp = nullptr,
            const Bits& bit = nullptr) {
    Record r;
    r.cfgBytes = CfgText(s, rows);
    std::string error;
    std::vector<std::string> notes;
    EXPECT_TRUE(ParseConfig(reinterpret_cast<const uint8_t*>(r.cfgBytes.data()), r.cfgBytes.size(),
                            r.cfg, error, notes))
        << error << "\n"
        << r.cfgBytes;
    const int na = static_cast<int>(s.analog.size()), nd = static_cast<int>(s.digital.size());
    r.data.Reset(DataFormat::Ascii, na, nd);
    std::vector<double> a(static_cast<size_t>(na));
    std::vector<uint8_t> d(static_cast<size_t>(nd));
    const double rate = s.rates.empty() ? 1000.0 : s.rates[0].first;
    for (int64_t j = 0; j < rows; ++j) {
        for (int k = 0; k < na; ++k) a[static_cast<size_t>(k)] = v(k, j);
        for (int k = 0; k < nd; ++k) d[static_cast<size_t>(k)] = bit && bit(k, j) ? 1 : 0;
        const int64_t st = stamp ? stamp(j) : std::llround(static_cast<double>(j) * 1e6 / rate);
        r.data.AppendRow(j + 1, st, a.data(), d.data());
    }
    return r;
}

double Sine(int64_t row, double rate, double amp = 1000.0, double deg = 0.0, double hz = 50.0) {
    return std::round(amp * std::sin(2 * kPi * hz * static_cast<double>(row) / rate + deg * kPi / 180));
}

bool Map(const Record& r, std::string* err = nullptr) {
    std::string error;
    const bool ok = MapIntoStore(r, DefaultSelection(r), error);
    if (err) *err = error;
    return ok;
}

bool NotesHave(const std::string& part) {
    for (const std::string& n : CurrentImport().notes)
        if (n.find(part) != std::string::npos) return true;
    return false;
}

std::string AllNotes() {
    std::string all;
    for (const std::string& n : CurrentImport().notes) all += n + "\n";
    return all;
}

std::string Name(int c) { return platform::Cp932ToUtf8(platform::FixedStr(Store().Channels[c].Name)); }

double Scale(int c, int side = 0) { return plugin::ChannelScale(Store().Channels[c], side); }

Layout ThreePhase(const std::vector<std::string>& names, const std::string& unit = "V") {
    Layout s;
    for (const std::string& n : names) s.analog.push_back(Ch{n, "", "", unit});
    return s;
}

// ---------------------------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------------------------

TEST(ComtradeMapUnits, UnitTextsAndTheirCodes) {
    struct Case {
        const char* unit;
        uint16_t code;  // 0xFFFF: a recorder unit (144-255)
        bool inSet;
    };
    const Case cases[] = {
        {"V", 0, true},     {"v", 0, true},      {"kV", 128, true},  {"KV", 128, true},
        {"Volts", 0, true}, {"volt", 0, true},   {"A", 1, true},     {"amps", 1, true},
        {"Ampere", 1, true}, {"AMPERES", 1, true}, {"kA", 129, true}, {"mA", 65, true},
        {"Hz", 0xFFFF, false}, {"%", 0xFFFF, false},
    };
    const fs::path dir = testsupport::FreshDir("ctmap_units");
    setenv("ONDRA_REGISTRY", (dir / "registry.reg").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Layout s;
        s.analog = {Ch{"Va", "A", "", c.unit}, Ch{"Vb", "B", "", c.unit}, Ch{"Vc", "C", "", c.unit}};
        ASSERT_TRUE(Map(Make(s, 100, [](int, int64_t j) { return Sine(j, 1000); })));
        const OscChannelRecord& ch = Store().Channels[0];
        if (c.code == 0xFFFF) {
            EXPECT_GE(ch.Unit, 144);
            EXPECT_EQ(GetUnitNameByCode(ch.Unit), c.unit);
            EXPECT_TRUE(NotesHave(std::string("unit '") + c.unit + "'"));
        } else {
            EXPECT_EQ(ch.Unit, c.code);
        }
        EXPECT_EQ(Store().Channels[0].Line == 1 && Store().Channels[0].Elem != 0, c.inSet);
    }
    unsetenv("ONDRA_REGISTRY");
}

// ---------------------------------------------------------------------------------------------
// Phase sets
// ---------------------------------------------------------------------------------------------

// Per channel "Elem/Line" as the store holds them, e.g. "1/1 2/1 3/1".
std::string ElemsAndLines(size_t count) {
    std::string out;
    for (size_t c = 0; c < count; ++c)
        out += (c ? " " : "") + std::to_string(Store().Channels[c].Elem) + "/" +
               std::to_string(Store().Channels[c].Line);
    return out;
}

TEST(ComtradeMapPhaseSets, FromPhaseCircuitAndName) {
    struct Case {
        const char* what;
        std::vector<Ch> channels;
        const char* expected;
    };
    const Case cases[] = {
        {"ph A B C N", {{"U1", "A", "", "V"}, {"U2", "B", "", "V"}, {"U3", "C", "", "V"}, {"U0", "N", "", "V"}},
         "1/1 2/1 3/1 13/1"},
        {"ph R S T E", {{"x", "R", "", "A"}, {"y", "S", "", "A"}, {"z", "T", "", "A"}, {"w", "E", "", "A"}},
         "4/1 5/1 6/1 14/1"},
        {"names IL1 IL2 IL3 IN", {{"IL1", "", "", "A"}, {"IL2", "", "", "A"}, {"IL3", "", "", "A"}, {"IN", "", "", "A"}},
         "4/1 5/1 6/1 14/1"},
        {"names L1 L2 L3 and 3I0", {{"L1", "", "", "kA"}, {"L2", "", "", "kA"}, {"L3", "", "", "kA"}, {"3I0", "", "", "kA"}},
         "4/1 5/1 6/1 14/1"},
        {"ph 1 2 3 0", {{"a", "1", "", "V"}, {"b", "2", "", "V"}, {"c", "3", "", "V"}, {"d", "0", "", "V"}},
         "1/1 2/1 3/1 13/1"},
        {"ph G residual", {{"Ia", "", "", "A"}, {"Ires", "G", "", "A"}}, "4/1 14/1"},
        {"circuits by ccbm", {{"VA", "", "Bus", "kV"}, {"VB", "", "Bus", "kV"}, {"IA", "", "Feeder 2", "A"}, {"IB", "", "Feeder 2", "A"}, {"IA", "", "Bus", "A"}},
         "1/1 2/1 4/2 5/2 4/1"},
        {"ccbm that is a phase: circuit from the name", {{"Line1 Va", "", "Va", "V"}, {"Line2 Va", "", "Va", "V"}, {"Line1 Ia", "", "Ia", "A"}},
         "1/1 1/2 4/1"},
        {"a repeated phase opens a circuit", {{"IA", "", "", "A"}, {"IB", "", "", "A"}, {"IA", "", "", "A"}, {"IB", "", "", "A"}},
         "4/1 5/1 4/2 5/2"},
        {"line-to-line", {{"Vab", "", "", "V"}, {"UBC", "", "", "V"}, {"x", "CA", "", "A"}}, "7/1 8/1 12/1"},
        {"other units and plain names", {{"Frequency", "A", "", "Hz"}, {"Line 1", "", "", "V"}, {"Temp", "", "", "C"}},
         "0/0 0/0 0/0"},
    };
    const fs::path dir = testsupport::FreshDir("ctmap_sets");
    setenv("ONDRA_REGISTRY", (dir / "registry.reg").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s;
        s.analog = c.channels;
        ASSERT_TRUE(Map(Make(s, 100, [](int k, int64_t j) { return Sine(j, 1000, 1000, 120.0 * k); })));
        EXPECT_EQ(ElemsAndLines(c.channels.size()), c.expected);
    }
    unsetenv("ONDRA_REGISTRY");
}

TEST(ComtradeMapPhaseSets, ARelayRecordFillsTheSetsTheWindowsUse) {
    Layout s = ThreePhase({"VA", "VB", "VC"}, "kV");
    for (const char* n : {"IA", "IB", "IC", "IN"}) s.analog.push_back(Ch{n, "", "", "A"});
    ASSERT_TRUE(Map(Make(s, 100, [](int k, int64_t j) { return Sine(j, 1000, 1000, 120.0 * k); })));
    const ViewerState& d = Store().Disp;
    EXPECT_EQ(d.SouIndex[0], 0);
    EXPECT_EQ(d.SouIndex[1], 0);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(d.SouDat[0][e], e);
    EXPECT_EQ(d.SouDat[0][kSouIa], 3);
    EXPECT_EQ(d.SouDat[0][kSouI0], 6);
}

// ---------------------------------------------------------------------------------------------
// Channels
// ---------------------------------------------------------------------------------------------

TEST(ComtradeMapChannels, DefaultSelectionTakesCompleteSetsFirst) {
    Layout s;
    // 6 single channels, then a circuit's currents and voltages, then a second circuit whose
    // current set lacks phase C, then more singles: 26 analog channels.
    for (int i = 0; i < 6; ++i) s.analog.push_back(Ch{"Aux" + std::to_string(i), "", "", "V"});
    for (const char* n : {"IA", "IB", "IC", "IN"}) s.analog.push_back(Ch{n, "", "F1", "A"});  // 6-9
    for (const char* n : {"VA", "VB", "VC"}) s.analog.push_back(Ch{n, "", "F1", "V"});        // 10-12
    for (const char* n : {"IA", "IB"}) s.analog.push_back(Ch{n, "", "F2", "A"});              // 13-14
    for (const char* n : {"VA", "VB", "VC"}) s.analog.push_back(Ch{n, "", "F2", "V"});        // 15-17
    for (int i = 0; i < 8; ++i) s.analog.push_back(Ch{"Tail" + std::to_string(i), "", "", "V"});
    for (int i = 0; i < 40; ++i) s.digital.push_back("D" + std::to_string(i + 1));
    const Record r = Make(
        s, 64, [](int, int64_t j) { return static_cast<double>(j % 7); }, nullptr,
        [](int k, int64_t j) { return k >= 35 && j > 30; });
    ASSERT_TRUE(NeedsSelection(r));
    const Selection sel = DefaultSelection(r);
    // F1's voltages and currents (7), F2's voltages (3), then file order: Aux0-5 (6).
    EXPECT_EQ(sel.analog, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17}));
    ASSERT_EQ(sel.digital.size(), 32u);
    for (int k = 35; k < 40; ++k)
        EXPECT_NE(std::find(sel.digital.begin(), sel.digital.end(), k), sel.digital.end()) << k;
    ASSERT_TRUE(Map(r));
    EXPECT_EQ(Name(13), "VA");
    EXPECT_TRUE(NotesHave("10 analog channels left out: 14 'IA', 15 'IB', 19 'Tail0'"))
        << AllNotes();
    EXPECT_TRUE(NotesHave("8 digital channels left out")) << AllNotes();

    const std::vector<ChannelRow> rows = DigitalRows(r, "UTF-8");
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_FALSE(rows[0].changes);
    EXPECT_TRUE(rows[39].changes);
}

// ---------------------------------------------------------------------------------------------
// Rate and length
// ---------------------------------------------------------------------------------------------

TEST(ComtradeMapRate, OneRateWithWholeSamplesPerCycle) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, int64_t>> rates;
        const char* lf;
        int64_t rows;
        int64_t gapAfter;  // rows after which the stamps jump by 1 s (-1: none)
        int32_t rate, spc, length;
        int32_t trigger;  // expected trigger sample (the file's trigger at 0.05 s)
        const char* note; // part of a note, or of the refusal when rate is 0
    };
    const Case cases[] = {
        {"single rate", {{1000, 0}}, "50", 400, -1, 1000, 20, 400, 50, ""},
        {"near-whole rate kept", {{1000.3, 0}}, "50", 400, -1, 1000, 20, 400, 50, "kept as 1000 Hz"},
        {"no line frequency: 50", {{1200, 0}}, "", 400, -1, 1200, 24, 400, 60, "50 Hz is assumed"},
        {"no line frequency: 60 fits", {{1440, 0}}, "0", 400, -1, 1440, 24, 400, 72, "60 Hz is assumed"},
        {"60 Hz", {{3840, 0}}, "60", 400, -1, 3840, 64, 400, 192, ""},
        {"resampled", {{1234, 0}}, "50", 1234, -1, 1250, 25, 1250, 63, "resampled to 1250 Hz"},
        {"frequency tracking", {{1000, 100}, {1005, 200}, {996, 300}}, "50", 300, -1, 1000, 20, 300, 50,
         "within 1 % of each other"},
        {"frequency tracking, 1 % of the top rate apart", {{1000, 100}, {1005, 200}, {995, 300}}, "50",
         300, -1, 1000, 20, 300, 50, "within 1 % of each other"},
        {"fast then slow", {{4000, 400}, {1000, 500}}, "50", 500, -1, 4000, 80, 400, 200,
         "rows 1 to 400 at 4000 Hz"},
        {"slow then fast holding the trigger", {{1000, 20}, {4000, 800}}, "50", 800, -1, 4000, 80, 780, 120,
         "rows 21 to 800"},
        {"a gap after the trigger's time", {{1000, 40}, {1000, 300}}, "50", 300, 39, 1000, 20, 40, 39,
         "rows 1 to 40 at 1000 Hz"},
        {"the trigger after the data", {{1000, 0}}, "50", 40, -1, 1000, 20, 40, 39,
         "the trigger time lies after the data: the trigger is row 40"},
        {"too few samples per cycle", {{300, 0}}, "50", 400, -1, 0, 0, 0, 0, "too few samples per cycle"},
        {"slow, no line frequency", {{100, 0}}, "0", 400, -1, 100, 8, 400, 5, "a cycle is taken as 8 samples"},
        {"nrates 0, steady stamps", {}, "50", 400, -1, 2000, 40, 400, 100, "taken from the time stamps"},
        {"one rate of 0, steady stamps", {{0, 0}}, "50", 400, -1, 2000, 40, 400, 100,
         "the sampling rate is 0: the rate 2000 Hz is taken from the time stamps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s = ThreePhase({"Va", "Vb", "Vc"});
        s.rates = c.rates;
        s.lf = c.lf;
        s.trigger = "24/08/2016,10:09:46.050000";
        const bool stampsOnly = c.rates.empty() || c.rates[0].first == 0;
        const Record r = Make(
            s, c.rows, [](int k, int64_t j) { return static_cast<double>((j * 37 + k) % 2000 - 1000); },
            [&](int64_t j) -> int64_t {
                if (stampsOnly) return j * 500;
                double t = 0;
                int64_t first = 0;
                for (const auto& [rate, end] : c.rates) {
                    const int64_t e = end > 0 ? end : c.rows;
                    if (j < e) return std::llround((t + static_cast<double>(j - first) / rate) * 1e6) +
                                      (c.gapAfter >= 0 && j > c.gapAfter ? 1000000 : 0);
                    t += static_cast<double>(e - first) / rate;
                    first = e;
                }
                return 0;
            });
        std::string error;
        const bool ok = Map(r, &error);
        if (c.rate == 0) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.note), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(Store().Header.Sample, c.rate);
        EXPECT_EQ(Store().SamplingFrequency, c.rate);
        EXPECT_EQ(Store().Header.Cyc, c.spc);
        EXPECT_EQ(Store().Header.Length, c.length);
        EXPECT_EQ(Store().Header.DataSample, c.trigger);
        if (*c.note) {
            EXPECT_TRUE(NotesHave(c.note)) << AllNotes();
        }
    }
}

TEST(ComtradeMapRate, UnsteadyStampsAreRefused) {
    Layout s = ThreePhase({"Va"});
    s.rates.clear();
    const Record r = Make(s, 100, [](int, int64_t j) { return Sine(j, 1000); },
                          [](int64_t j) { return j * 1000 + (j == 50 ? 30 : 0); });
    std::string error;
    EXPECT_FALSE(Map(r, &error));
    EXPECT_NE(error.find("no steady sampling rate"), std::string::npos) << error;
}

TEST(ComtradeMapRate, ResamplingKeepsTheWave) {
    // 1234 Hz has 24.68 samples per 50 Hz cycle: the wave resampled to 1250 Hz is the same wave.
    Layout s = ThreePhase({"Va"});
    s.rates = {{1234, 0}};
    s.analog[0].a = 0.01;
    const Record r = Make(s, 2468, [](int, int64_t j) { return Sine(j, 1234, 20000); });
    ASSERT_TRUE(Map(r));
    const double scale = Scale(0);
    double worst = 0;
    for (int n = 100; n < 2400; ++n) {
        const double expected = 200.0 * std::sin(2 * kPi * 50 * n / 1250.0);
        worst = std::max(worst, std::fabs(Store().Analog[0][n] * scale - expected));
    }
    EXPECT_LT(worst, 0.05);  // of 200 V peak
}

TEST(ComtradeMapLength, AWindowOfTheStoreLengthHoldsTheTrigger) {
    struct Case {
        const char* trigger;
        int64_t first;  // the first row stored
    };
    // 140000 rows at 1000 Hz: the trigger at 1 s keeps the start, at 139 s the window ends on it.
    const Case cases[] = {{"24/08/2016,10:09:47.000000", 0},
                          {"24/08/2016,10:12:05.000000", 139000 - (kMaxSamples - 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        Layout s = ThreePhase({"Va"});
        s.trigger = c.trigger;
        ASSERT_TRUE(Map(Make(s, 140000, [](int, int64_t j) { return static_cast<double>(j % 30000); })));
        EXPECT_EQ(Store().Header.Length, kMaxSamples);
        EXPECT_EQ(Store().Analog[0][0], c.first % 30000);
        EXPECT_EQ(Store().Header.DataSample, (c.first == 0 ? 1000 : 139000) - c.first);
        EXPECT_TRUE(NotesHave("more than the store's 132096")) << AllNotes();
    }
}

// ---------------------------------------------------------------------------------------------
// Values and ratios
// ---------------------------------------------------------------------------------------------

// Each case alone in its record, and beside nine other channels (so that its counts are read
// with those of its neighbours).
TEST(ComtradeMapValues, CountsCopiedOrRequantizedWithinHalfACount) {
    struct Case {
        const char* what;
        double a, b;
        std::function<double(int64_t)> x;
        bool exact;
    };
    const Case cases[] = {
        {"counts", 0.5, 0.0, [](int64_t j) { return std::round(30000 * std::sin(j * 0.1)); }, true},
        {"whole-count offset", 0.5, -100.0, [](int64_t j) { return std::round(1000 * std::sin(j * 0.1)); }, true},
        {"an offset of more counts than 16 bits hold", 1.0, 40000.0,
         [](int64_t j) { return std::round(-20000 + 10000 * std::sin(j * 0.1)); }, true},
        {"half-count offset", 0.5, 0.25, [](int64_t j) { return std::round(1000 * std::sin(j * 0.1)); }, false},
        {"reals", 0.001, 0.0, [](int64_t j) { return 123.456 * std::sin(j * 0.1); }, false},
        {"wide counts", 1e-4, 0.0, [](int64_t j) { return std::round(2e6 * std::sin(j * 0.1)); }, false},
        {"shifted past 16 bits", 1.0, 10000.0, [](int64_t j) { return std::round(30000 * std::sin(j * 0.1)); }, false},
    };
    for (const Case& c : cases) {
        for (const int channels : {1, 10}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            Layout s = ThreePhase({"Va"});
            for (int k = 1; k < channels; ++k)
                s.analog.push_back(Ch{"X" + std::to_string(k), "", "", "V"});
            s.analog[0].a = c.a;
            s.analog[0].b = c.b;
            const Record r = Make(s, 500, [&](int k, int64_t j) { return k == 0 ? c.x(j) : 0.0; });
            ASSERT_TRUE(Map(r));
            const double scale = Scale(0);
            double worst = 0;
            for (int64_t j = 0; j < 500; ++j) {
                const double v = c.a * c.x(j) + c.b;
                worst = std::max(worst, std::fabs(Store().Analog[0][j] * scale - v));
            }
            if (c.exact) {
                EXPECT_NEAR(scale, c.a, 1e-12 * c.a);
                EXPECT_LT(worst, 1e-9 * std::fabs(c.a));
                EXPECT_FALSE(NotesHave("requantized"));
            } else {
                EXPECT_LE(worst, 0.5 * scale * (1 + 1e-9));
                EXPECT_TRUE(NotesHave("analog 1 'Va': requantized to 16 bits")) << AllNotes();
                EXPECT_TRUE(NotesHave("largest error")) << AllNotes();
            }
        }
    }
}

// Every stored count and bit is the file's own value read one at a time, whichever way the data
// hold their rows (a BINARY file's bytes, copied or kept; appended counts; appended wider
// values), and those ways fill the store alike: the same counts, scales and notes. The record
// has more channels than the store takes, whole-count offsets, missing values, digital channels
// from two file words in another order, and a length that is no whole number of the blocks the
// mapping reads in; each case takes other channels or other rows of it.
TEST(ComtradeMapValues, EveryStoredSampleIsTheFilesValueHoweverTheRowsAreHeld) {
    constexpr int kA = 20, kD = 40;
    constexpr int64_t kRows = 4100 + 37;
    const auto count = [](int k, int64_t j) -> double {
        if ((j * 7 + k) % 97 == 0) return NAN;  // missing
        return std::round(32000 * std::sin(0.01 * static_cast<double>(j) + k));
    };
    // Every third channel switches now and then, from both file words (the default takes the
    // channels that change first, out of file order).
    const auto bit = [](int d, int64_t j) { return d % 3 == 2 && ((j >> (3 + d % 5)) & 1) != 0; };
    struct Case {
        const char* what;
        std::vector<int> analog, digital;  // the selection; none: the default
        std::vector<std::pair<double, int64_t>> rates = {{1000.0, 0}};
        Stamps stamp = nullptr;                                  // none: every row's, steady
        std::string trigger = "24/08/2016,10:09:46.000000";
        int64_t first = 0;     // the first row stored
        int32_t triggered = 0;  // the trigger sample stored
    };
    const Case cases[] = {
        {"the default selection", {}, {}},
        // Channels apart, out of file order and at the end of the row's counts (the last one
        // is left out: its wider value would be a count of the appended rows only).
        {"channels out of file order", {18, 0, 5, 13, 7, 17, 2, 9, 10}, {39, 3, 17, 20, 0}},
        // A slow first segment is left out: the rows stored start past row 0.
        {"a window past row 0", {}, {}, {{500.0, 300}, {1000.0, 0}}, nullptr,
         "24/08/2016,10:09:46.000000", 300},
        // The stamps of a clock 1 % slow place the trigger 1 s on; without the last one, or
        // without some on the way, the trigger goes by the rate.
        {"stamps of another clock", {}, {}, {{1000.0, 0}}, [](int64_t j) { return j * 1010; },
         "24/08/2016,10:09:47.000000", 0, 990},
        {"the last row without a stamp", {}, {}, {{1000.0, 0}},
         [](int64_t j) { return j == kRows - 1 ? kNoStamp : j * 1010; },
         "24/08/2016,10:09:47.000000", 0, 1000},
        {"rows without stamps", {}, {}, {{1000.0, 0}},
         [](int64_t j) { return j % 50 == 7 ? kNoStamp : j * 1010; },
         "24/08/2016,10:09:47.000000", 0, 1000},
    };
    enum class Held { BinaryCopied, BinaryKept, AppendedCounts, AppendedWide };
    const Held kinds[] = {Held::BinaryCopied, Held::BinaryKept, Held::AppendedCounts,
                          Held::AppendedWide};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s;
        for (int k = 0; k < kA; ++k) {
            Ch ch{"Q" + std::to_string(k + 1), "", "", "V", 0.5, k % 3 == 1 ? -0.5 * (k * 7) : 0.0};
            s.analog.push_back(ch);
        }
        for (int d = 0; d < kD; ++d) s.digital.push_back("D" + std::to_string(d + 1));
        s.rates = c.rates;
        s.trigger = c.trigger;
        const Stamps stamp = c.stamp ? c.stamp : [](int64_t j) { return j * 1000; };
        struct Stored {
            std::vector<int16_t> analog;
            std::vector<uint16_t> digital;
            std::vector<uint8_t> channels;
            std::vector<std::string> notes;
            int32_t trigger;
        };
        std::vector<Stored> stores;
        // Every vector path this processor runs, each as a processor without the wider ones
        // would take it.
        struct PathKept {
            vectorpath::Path path = vectorpath::Current();
            ~PathKept() { vectorpath::Force(path); }
        } kept;
        std::vector<std::pair<int, Held>> runs;
        for (int path = static_cast<int>(vectorpath::Supported()); path >= 0; --path)
            for (const Held held : kinds) runs.emplace_back(path, held);
        for (const auto& [path, held] : runs) {
            SCOPED_TRACE("path " + std::to_string(path) + " held " +
                         std::to_string(static_cast<int>(held)));
            vectorpath::Force(static_cast<vectorpath::Path>(path));
            Record r;
            if (held == Held::AppendedCounts || held == Held::AppendedWide) {
                // A value of the left-out last channel that no 16-bit count other than a
                // missing one is makes the appended rows hold wider values.
                r = Make(s, kRows, [&](int k, int64_t j) {
                        return held == Held::AppendedWide && k == kA - 1 && j == 5 ? -32768.0
                                                                                   : count(k, j);
                    }, stamp, bit);
            } else {
                r = Make(s, kRows, count, stamp, bit);
                r.cfg.format = DataFormat::Binary;
                const size_t rowBytes = Data::BinaryRowBytes(DataFormat::Binary, kA, kD);
                auto bytes = std::make_shared<platform::ByteBuffer>(3 + rowBytes * kRows);
                for (int64_t j = 0; j < kRows; ++j) {
                    uint8_t* row = bytes->data() + 3 + rowBytes * static_cast<size_t>(j);
                    const uint32_t n = static_cast<uint32_t>(j + 1);
                    const uint32_t t =
                        stamp(j) == kNoStamp ? 0xFFFFFFFFu : static_cast<uint32_t>(stamp(j));
                    std::memcpy(row, &n, 4);
                    std::memcpy(row + 4, &t, 4);
                    for (int k = 0; k < kA; ++k) {
                        const double v = count(k, j);
                        const int16_t x = std::isnan(v) ? INT16_MIN : static_cast<int16_t>(v);
                        std::memcpy(row + 8 + 2 * k, &x, 2);
                    }
                    for (int w = 0; w < (kD + 15) / 16; ++w) {
                        uint16_t word = 0;
                        for (int b = 0; b < 16 && 16 * w + b < kD; ++b)
                            if (bit(16 * w + b, j)) word = static_cast<uint16_t>(word | (1u << b));
                        std::memcpy(row + 8 + 2 * kA + 2 * w, &word, 2);
                    }
                }
                r.data.Reset(DataFormat::Binary, kA, kD);
                if (held == Held::BinaryKept)
                    r.data.SetBinary(bytes, 3, rowBytes * kRows);
                else
                    r.data.SetBinary(bytes->data() + 3, rowBytes * kRows);
            }
            ASSERT_EQ(r.data.Rows(), kRows);
            Selection sel = DefaultSelection(r);
            if (!c.analog.empty()) {
                sel.analog = c.analog;
                sel.digital = c.digital;
            } else {
                ASSERT_EQ(sel.analog.size(), 16u);
                ASSERT_GT(sel.digital.size(), 2u);
            }
            ASSERT_EQ(std::count(sel.analog.begin(), sel.analog.end(), kA - 1), 0);
            std::string error;
            ASSERT_TRUE(MapIntoStore(r, sel, error)) << error;
            const RecordStore& st = Store();
            const int64_t n = kRows - c.first;
            ASSERT_EQ(st.Header.Length, n) << AllNotes();
            EXPECT_EQ(st.Header.DataSample, c.triggered);
            for (size_t i = 0; i < sel.analog.size(); ++i) {
                const int k = sel.analog[i];
                const int shift = static_cast<int>(std::lround(s.analog[static_cast<size_t>(k)].b /
                                                               s.analog[static_cast<size_t>(k)].a));
                int bad = 0;
                for (int64_t j = 0; j < n; ++j) {
                    double x;
                    uint8_t gone;
                    r.data.Analog(k, c.first + j, 1, &x, &gone);
                    const int expected = gone ? 0 : static_cast<int>(x) + shift;
                    if (st.Analog[i][j] != expected && ++bad < 4)
                        ADD_FAILURE() << "analog " << k + 1 << " sample " << j << ": "
                                      << st.Analog[i][j] << " for " << expected;
                }
            }
            for (size_t i = 0; i < sel.digital.size(); ++i) {
                int bad = 0;
                for (int64_t j = 0; j < n; ++j) {
                    uint8_t b;
                    r.data.Digital(sel.digital[i], c.first + j, 1, &b);
                    if (GetDigital(static_cast<int>(i), static_cast<int32_t>(j)) != (b != 0) &&
                        ++bad < 4)
                        ADD_FAILURE() << "digital " << sel.digital[i] + 1 << " sample " << j;
                }
                // The last word's bits past the record are 0.
                EXPECT_EQ(st.Digital[i][n / 16] & (0xFFFFu >> (n % 16)), 0u);
            }
            Stored got;
            got.analog.assign(&st.Analog[0][0], &st.Analog[0][0] + kAnalogChannels * kMaxSamples);
            got.digital.assign(&st.Digital[0][0],
                               &st.Digital[0][0] + kDigitalChannels * kDigitalWords);
            const uint8_t* ch = reinterpret_cast<const uint8_t*>(st.Channels);
            got.channels.assign(ch, ch + sizeof st.Channels);
            got.notes = CurrentImport().notes;
            got.trigger = st.Header.DataSample;
            stores.push_back(std::move(got));
        }
        for (size_t i = 1; i < stores.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(stores[i].analog == stores[0].analog);
            EXPECT_TRUE(stores[i].digital == stores[0].digital);
            EXPECT_TRUE(stores[i].channels == stores[0].channels);
            EXPECT_EQ(stores[i].notes, stores[0].notes);
            EXPECT_EQ(stores[i].trigger, stores[0].trigger);
        }
    }
}

TEST(ComtradeMapValues, MissingValuesAreZeroAndCounted) {
    Layout s = ThreePhase({"Va"});
    const Record r = Make(s, 100, [](int, int64_t j) { return j % 10 == 3 ? NAN : 100.0; });
    ASSERT_TRUE(Map(r));
    EXPECT_EQ(Store().Analog[0][3], 0);
    EXPECT_EQ(Store().Analog[0][4], 100);
    EXPECT_TRUE(NotesHave("10 missing values are stored as 0")) << AllNotes();
}

TEST(ComtradeMapRatios, PrimaryAndSecondaryAsInTheFile) {
    struct Case {
        const char* what;
        double p, s;
        char ps;
        const char* revision;
        uint16_t ratio;
        double primaryScale, secondaryScale;
        const char* note;
    };
    const Case cases[] = {
        {"primary values", 1000, 100, 'P', "1999", 10, 2.0, 0.2, ""},
        {"secondary values", 1000, 100, 'S', "1999", 10, 20.0, 2.0, ""},
        {"no whole ratio", 35, 10, 'S', "2013", 4, 7.0, 1.75, "secondary values shown are the primary values / 4"},
        {"1991", 1, 1, 'P', "1991", 1, 2.0, 2.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s = ThreePhase({"Va"});
        s.revision = c.revision;
        s.analog[0].a = 2.0;
        s.analog[0].p = c.p;
        s.analog[0].s = c.s;
        s.analog[0].ps = c.ps;
        ASSERT_TRUE(Map(Make(s, 100, [](int, int64_t j) { return Sine(j, 1000); })));
        EXPECT_EQ(Store().Channels[0].RatioOsc, c.ratio);
        EXPECT_NEAR(Scale(0, 0), c.primaryScale, 1e-12);
        EXPECT_NEAR(Scale(0, 1), c.secondaryScale, 1e-12);
        if (*c.note) {
            EXPECT_TRUE(NotesHave(c.note)) << AllNotes();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Skew
// ---------------------------------------------------------------------------------------------

// A channel sampled late by its stated skew gives the same phasor angle, through the viewer's
// phase routine with each channel's correction, as the same channel sampled on time.
TEST(ComtradeMapSkew, ALateChannelWithItsSkewHasTheOnTimeAngle) {
    const double rate = 4000.0, skewUs = 180.0, phi = 30.0;
    auto angleOf = [&](double skew, double sampledLateBy) {
        Layout s = ThreePhase({"Va", "Vb"});
        s.rates = {{rate, 0}};
        s.analog[1].skew = skew;
        const Record r = Make(s, 400, [&](int k, int64_t j) {
            const double t = static_cast<double>(j) / rate + (k == 1 ? sampledLateBy * 1e-6 : 0.0);
            return std::round(20000 * std::sin(2 * kPi * 50 * t - (k == 1 ? phi * kPi / 180 : 0)));
        });
        EXPECT_TRUE(Map(r));
        const int n = Store().SamplesPerCycle;
        return CalcPhaseAngle(&Store().Analog[0][2 * n - 1], &Store().Analog[1][2 * n - 1], n,
                              plugin::ChannelHosei(Store().Channels[0]),
                              plugin::ChannelHosei(Store().Channels[1]));
    };
    const double onTime = angleOf(0.0, 0.0);
    EXPECT_NEAR(onTime, phi, 0.05);
    const double late = angleOf(skewUs, skewUs);
    EXPECT_NEAR(late, onTime, 0.05);
    EXPECT_TRUE(NotesHave("analog 2 'Vb': the skew of 180 us is its phase correction, 3.24 degrees"))
        << AllNotes();
    // Without its skew the late channel would lead by 50 Hz x 180 us = 3.24 degrees.
    EXPECT_NEAR(angleOf(0.0, skewUs), onTime - 3.24, 0.05);
    EXPECT_NEAR(plugin::ChannelHosei(Store().Channels[1]), 0.0, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Names and code pages
// ---------------------------------------------------------------------------------------------

TEST(ComtradeMapNames, CodePageGuesses) {
    struct Case {
        const char* utf8;
        const char* codePage;
    };
    const Case cases[] = {
        {"Plain ASCII", "UTF-8"},
        {"Température Phase A", "CP1252/Latin-1"},
        {"Spannung Außenleiter Strom Überlast", "CP1252/Latin-1"},
        {"Напряжение фазы А", "CP1251"},
        {"Ток нулевой последовательности", "CP866"},
        {"母线电压 A相", "GB18030"},
        {"母線電圧 Ａ相 でんあつ", "CP932"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string bytes = c.utf8;
        const std::string cp = c.codePage;
        if (cp != "UTF-8") {
            // The text in the code page, through iconv the other way round.
            const char* name = cp == "CP1252/Latin-1" ? "CP1252" : cp.c_str();
            iconv_t cd = iconv_open(name, "UTF-8");
            ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
            std::string out(bytes.size() * 4, '\0');
            char* in = bytes.data();
            size_t inLeft = bytes.size(), outLeft = out.size();
            char* o = out.data();
            ASSERT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1));
            iconv_close(cd);
            out.resize(out.size() - outLeft);
            bytes = out;
        }
        EXPECT_EQ(GuessCodePage(bytes), cp);
        EXPECT_EQ(DecodeText(bytes, cp), c.utf8);
    }
}

TEST(ComtradeMapNames, StoredInTheStoreEncodingFullNamesInTheNotes) {
    Layout s = ThreePhase({"母線電圧 Va", "Ток фазы Б на линии номер один длинное имя", "Vc"});
    ASSERT_TRUE(Map(Make(s, 100, [](int, int64_t j) { return Sine(j, 1000); })));
    EXPECT_EQ(Name(0), "母線電圧 Va");
    EXPECT_EQ(platform::FixedStr(Store().Channels[0].Name), platform::Utf8ToCp932("母線電圧 Va"));
    EXPECT_TRUE(NotesHave("analog 2 'Ток фазы Б на линии номер один длинное имя': the name is cut"))
        << AllNotes();
}

// ---------------------------------------------------------------------------------------------
// Time, import information, refusals
// ---------------------------------------------------------------------------------------------

TEST(ComtradeMapTime, StartToTheSecondTriggerSampleExact) {
    Layout s = ThreePhase({"Va"});
    s.revision = "2013";
    s.start = "31/12/2015,23:59:59.750000";
    s.trigger = "01/01/2016,00:00:00.012600";
    ASSERT_TRUE(Map(Make(s, 400, [](int, int64_t j) { return Sine(j, 1000); })));
    const uint8_t date[7] = {0x20, 0x15, 0x12, 0x31, 0x23, 0x59, 0x59};
    EXPECT_EQ(std::memcmp(Store().Header.Date, date, 7), 0);
    EXPECT_EQ(Store().Header.DataSample, 263);  // 262.6 ms after the start
    EXPECT_EQ(CurrentImport().startStamp, "31/12/2015,23:59:59.750000");
    EXPECT_EQ(CurrentImport().triggerStamp, "01/01/2016,00:00:00.012600");
    EXPECT_EQ(CurrentImport().revision, 2013);
}

// The stored start is the time of the first loaded sample: after the segments left out before it,
// by the stamps where they count across a gap, else by the segments' rates.
TEST(ComtradeMapTime, TheStartIsThatOfTheFirstLoadedSample) {
    struct Case {
        const char* what;
        bool stamped;
        const char* start;
        const char* trigger;
        uint8_t second;   // BCD
        int32_t triggerSample;
    };
    const Case cases[] = {
        {"slow, then fast after a 1 s gap", true, "24/08/2016,10:09:46.000000",
         "24/08/2016,10:09:47.050000", 0x47, 120},
        {"slow, then fast, no stamps", false, "24/08/2016,10:09:46.990000",
         "24/08/2016,10:09:47.050000", 0x47, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s = ThreePhase({"Va"});
        s.rates = {{1000, 20}, {4000, 800}};
        s.start = c.start;
        s.trigger = c.trigger;
        const Record r = Make(
            s, 800, [](int, int64_t j) { return static_cast<double>(j % 100); },
            [&](int64_t j) -> int64_t {
                if (!c.stamped) return 0;
                return j < 20 ? j * 1000 : 1000000 + 20000 + (j - 20) * 250;
            });
        std::string error;
        ASSERT_TRUE(Map(r, &error)) << error;
        EXPECT_EQ(Store().Header.Length, 780);
        EXPECT_EQ(Store().Header.DataSample, c.triggerSample);
        EXPECT_EQ(Store().Header.Date[6], c.second);
    }
}

TEST(ComtradeMapStore, ALoadedRecordIsAsACsvLoadLeavesIt) {
    Store().Setting.bModified = 1;
    Layout s = ThreePhase({"Va", "Vb", "Vc"});
    s.digital = {"Trip"};
    ASSERT_TRUE(Map(Make(s, 100, [](int k, int64_t j) { return Sine(j, 1000, 1000, 120.0 * k); },
                         nullptr, [](int, int64_t j) { return j >= 50; })));
    const RecordStore& st = Store();
    EXPECT_EQ(st.Setting.bModified, 0);
    EXPECT_EQ(st.Disp.FileExist, 1);
    EXPECT_EQ(st.CommonLength, 100);
    EXPECT_EQ(st.Channels[3].Length, 0);
    EXPECT_FALSE(GetDigital(0, 49));
    EXPECT_TRUE(GetDigital(0, 50));
    EXPECT_EQ(platform::FixedStr(st.Channels[kAnalogChannels].Name), "Trip");
    EXPECT_TRUE(CurrentImport().fromComtrade);
    // Any other load clears the import information.
    ClearPerRecordBlocks();
    EXPECT_FALSE(CurrentImport().fromComtrade);
    EXPECT_TRUE(CurrentImport().notes.empty());
}

TEST(ComtradeMapStore, RefusalsLeaveTheStoreAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, int64_t>> rates;
        int64_t rows;
        const char* reason;
    };
    const Case cases[] = {
        {"no rows", {{1000, 100}}, 0, "holds no samples"},
        {"too few samples per cycle", {{200, 0}}, 100, "too few samples per cycle"},
        {"no steady rate", {}, 1, "no steady sampling rate"},
    };
    const fs::path dir = testsupport::FreshDir("ctmap_refusals");
    SyntheticRecordOptions o;
    o.length = 640;
    FillSyntheticRecord(o);
    std::vector<uint8_t> before;
    OscFileWriter::Build(before);  // the first build marks the record modified
    OscFileWriter::Build(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s = ThreePhase({"Va"});
        s.rates = c.rates;
        const Record r = Make(s, c.rows, [](int, int64_t j) { return Sine(j, 1000); },
                              [](int64_t j) { return j * 1000; });
        std::string error;
        EXPECT_FALSE(Map(r, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        std::vector<uint8_t> after;
        OscFileWriter::Build(after);
        EXPECT_EQ(after, before);

        // The same through the whole road: one message naming the file and the reason.
        const fs::path cfg = dir / (std::string("refused ") + std::to_string(&c - cases) + ".cfg");
        std::string dat;
        for (int64_t j = 0; j < c.rows; ++j) dat += std::to_string(j + 1) + "," + std::to_string(j * 1000) + ",5\r\n";
        testsupport::WriteFile(cfg, r.cfgBytes);
        testsupport::WriteFile(fs::path(cfg).replace_extension(".dat"), dat);
        CollectingSink sink;
        EXPECT_FALSE(LoadComtrade(cfg.string(), sink, nullptr));
        ASSERT_EQ(sink.texts.size(), 1u);
        const std::string message = platform::Cp932ToUtf8(sink.texts[0]);
        EXPECT_NE(message.find(cfg.filename().string()), std::string::npos) << message;
        after.clear();
        OscFileWriter::Build(after);
        EXPECT_EQ(after, before);
    }
    CollectingSink sink;
    EXPECT_FALSE(LoadComtrade((dir / "absent.cfg").string(), sink, nullptr));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_NE(sink.texts[0].find("absent"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Round trip of the project's own export
// ---------------------------------------------------------------------------------------------

struct Held {
    OscFileHeader header;
    OscChannelRecord channels[kStoredChannels];
    std::vector<int16_t> analog;
    std::vector<uint16_t> digital;
    int32_t souDat[kPhaseSets][kSouDatEntries];
    int32_t souIndex[kSelectedSets];
};

Held Hold() {
    const RecordStore& s = Store();
    Held h;
    h.header = s.Header;
    std::memcpy(h.channels, s.Channels, sizeof h.channels);
    h.analog.assign(&s.Analog[0][0], &s.Analog[0][0] + kAnalogChannels * kMaxSamples);
    h.digital.assign(&s.Digital[0][0], &s.Digital[0][0] + kDigitalChannels * kDigitalWords);
    std::memcpy(h.souDat, s.Disp.SouDat, sizeof h.souDat);
    std::memcpy(h.souIndex, s.Disp.SouIndex, sizeof h.souIndex);
    return h;
}

// Exports the store, reads the files back through the whole road and compares; the second
// export is byte for byte the first.
void RoundTrip(const std::string& tag, bool sameLines) {
    const fs::path dir = testsupport::FreshDir("ctmap_round_" + tag);
    const Held before = Hold();
    quillet::ComtradeFiles first;
    ASSERT_TRUE(quillet::BuildComtrade(Store(), 0, first));
    testsupport::WriteFile(dir / "rec.cfg", first.cfg);
    testsupport::WriteFile(dir / "rec.dat",
                           std::string(reinterpret_cast<const char*>(first.dat.get()), first.datSize));
    CollectingSink sink;
    ASSERT_TRUE(LoadComtrade((dir / "rec.cfg").string(), sink, nullptr)) << sink.texts.size();
    // Nothing is changed or left out; a phase correction is named as the skew it came from.
    for (const std::string& note : CurrentImport().notes)
        EXPECT_NE(note.find("is its phase correction"), std::string::npos) << note;
    const Held after = Hold();
    const RecordStore& s = Store();
    const int length = s.Header.Length;
    EXPECT_EQ(length, before.header.Length);
    EXPECT_EQ(s.Header.Sample, before.header.Sample);
    EXPECT_EQ(s.Header.Cyc, before.header.Cyc);
    EXPECT_EQ(s.Header.DataSample, before.header.DataSample);
    EXPECT_EQ(platform::FixedStr(s.Header.SSName), platform::FixedStr(before.header.SSName));
    EXPECT_EQ(platform::FixedStr(s.Header.GroupName), platform::FixedStr(before.header.GroupName));
    int a = 0;
    for (int c = 0; c < kAnalogChannels; ++c) {
        if (!plugin::ChannelUsable(before.channels[c])) continue;
        SCOPED_TRACE(c);
        const OscChannelRecord& was = before.channels[c];
        const OscChannelRecord& now = s.Channels[a];
        EXPECT_EQ(platform::FixedStr(now.Name), platform::FixedStr(was.Name));
        for (int side = 0; side <= 1; ++side) {
            const double x = plugin::ChannelScale(was, side), y = plugin::ChannelScale(now, side);
            EXPECT_NEAR(y, x, 1e-11 * std::fabs(x));
        }
        EXPECT_EQ(now.RatioOsc, std::max<uint16_t>(was.RatioOsc, 1));
        EXPECT_EQ(std::memcmp(&after.analog[static_cast<size_t>(a) * kMaxSamples],
                              &before.analog[static_cast<size_t>(c) * kMaxSamples],
                              sizeof(int16_t) * static_cast<size_t>(length)),
                  0);
        ++a;
    }
    int d = 0;
    for (int k = 0; k < kDigitalChannels; ++k) {
        if (platform::FixedStr(before.channels[kAnalogChannels + k].Name).empty()) continue;
        EXPECT_EQ(platform::FixedStr(s.Channels[kAnalogChannels + d].Name),
                  platform::FixedStr(before.channels[kAnalogChannels + k].Name));
        for (int n = 0; n < length; ++n)
            if (GetDigitalSample(&before.digital[static_cast<size_t>(k) * kDigitalWords], n) !=
                GetDigital(d, n)) {
                ADD_FAILURE() << "digital " << k << " sample " << n;
                break;
            }
        ++d;
    }
    // The sets the windows work on hold the same channels: the selected voltage set's voltages
    // and the selected current sets' currents. (The export names each channel's circuit, not
    // the store's line number, so a record that keeps a circuit's voltages and currents on two
    // lines reads back with them on one.)
    ASSERT_EQ(a, kAnalogChannels);
    auto entries = [](const int32_t (&sou)[kPhaseSets][kSouDatEntries], int set, int from, int to) {
        std::vector<int32_t> out;
        for (int e = from; e < to; ++e) out.push_back(set >= 0 ? sou[set][e] : -2);
        return out;
    };
    EXPECT_EQ(entries(after.souDat, after.souIndex[0], 0, 4), entries(before.souDat, before.souIndex[0], 0, 4));
    EXPECT_EQ(entries(after.souDat, after.souIndex[1], 4, 12), entries(before.souDat, before.souIndex[1], 4, 12));
    EXPECT_EQ(entries(after.souDat, after.souIndex[2], 4, 12), entries(before.souDat, before.souIndex[2], 4, 12));
    if (sameLines) {
        EXPECT_EQ(std::memcmp(after.souDat, before.souDat, sizeof after.souDat), 0);
        EXPECT_EQ(std::memcmp(after.souIndex, before.souIndex, sizeof after.souIndex), 0);
    }
    quillet::ComtradeFiles second;
    ASSERT_TRUE(quillet::BuildComtrade(Store(), 0, second));
    EXPECT_EQ(second.cfg, first.cfg);
    ASSERT_EQ(second.datSize, first.datSize);
    EXPECT_EQ(std::memcmp(second.dat.get(), first.dat.get(), first.datSize), 0);
}

TEST(ComtradeMapRoundTrip, AFullSizeRecord) {
    SyntheticRecordOptions o;
    o.length = kMaxSamples;
    o.frequency = 4800;
    o.trigger = 30000;
    FillSyntheticRecord(o);
    Store().Channels[1].Hosei = 2.5;  // a phase correction travels as skew
    Store().Channels[2].RatioOsc = 66;
    RoundTrip("full", true);
    EXPECT_NEAR(plugin::ChannelHosei(Store().Channels[1]), 2.5, 1e-7);
}

TEST(ComtradeMapRoundTrip, TheDemoRecord) {
    const fs::path dir = testsupport::FreshDir("ctmap_demo");
    setenv("ONDRA_REGISTRY", (dir / "registry.reg").c_str(), 1);
    setenv("ONDRA_DRIVE_ROOT", dir.c_str(), 1);
    std::string converted, msg;
    ASSERT_TRUE(testsupport::ConvertDemoRecord(dir, converted, msg)) << msg;
    CollectingSink sink;
    OscFileReader reader(sink);
    ASSERT_TRUE(reader.LoadFile(converted));
    RoundTrip("demo", false);
    unsetenv("ONDRA_REGISTRY");
    unsetenv("ONDRA_DRIVE_ROOT");
}

}  // namespace
