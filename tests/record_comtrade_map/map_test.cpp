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

#include "Plg_SeqComp/SeqCompLines.h"
#include "Quillet/ComtradeWriter.h"
#include "common/VectorPath.h"
#include "calc/Calc.h"
#include "common/MessageSink.h"
#include "common/Units.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "plugin/HostDataFill.h"
#include "plugin/ValueRules.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/DemoRecord.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/core/Measure.h"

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
    std::string timemult = "1";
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
    t += s.start + "\r\n" + s.trigger + "\r\nASCII\r\n" + s.timemult + "\r\n";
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

// Per channel "Elem/Line" as the store holds them, e.g. "1/1 2/1 3/1".
std::string ElemsAndLines(size_t count) {
    std::string out;
    for (size_t c = 0; c < count; ++c)
        out += (c ? " " : "") + std::to_string(Store().Channels[c].Elem) + "/" +
               std::to_string(Store().Channels[c].Line);
    return out;
}

Layout ThreePhase(const std::vector<std::string>& names, const std::string& unit = "V") {
    Layout s;
    for (const std::string& n : names) s.analog.push_back(Ch{n, "", "", unit});
    return s;
}

// ---------------------------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------------------------

// The host table of the process-wide store, as the viewer hands it to its windows and plug-ins,
// with cursor 1 active at sample p and the English texts.
struct StoreHost {
    uint8_t* lineConst = nullptr;
    DlgHostData data{};
    explicit StoreHost(int32_t p) {
        plugin::FillHostDataFrom(Store(), data, &lineConst);
        Store().Setting.Flag_Language = 1;
        Store().Disp.Active = 1;
        Store().Disp.NewLine[1] = p;
    }
    plugin::HostView View() const { return plugin::HostView(&data); }
};

// A unit code of a channel measured in the file's own unit: no voltage or current code, no
// recorder unit.
bool OwnUnit(uint16_t code) {
    for (const uint16_t known : {0, 1, 65, 113, 128, 129})
        if (code == known) return false;
    return code < 144;
}

// Every unit text a file may hold leaves the channel measurable: the spellings of volts and
// amperes in Latin and Cyrillic letters, any case, with or without a prefix, take their codes;
// an empty unit is guessed from the name where it names a voltage or current, and every other
// unit is the channel's own, measured as it stands. The notes name every guess.
TEST(ComtradeMapUnits, UnitTextsAndTheirCodes) {
    constexpr uint16_t kOwn = 0xFFFF;
    struct Case {
        const char* unit;
        uint16_t code;
        bool inSet;
        double factor;     // of the stored values to the file's
        const char* note;  // part of a note on the first channel, "" for none
    };
    const Case cases[] = {
        {"V", 0, true, 1, ""},
        {"v", 0, true, 1, "unit 'v' is read as V"},
        {"kV", 128, true, 1, ""},
        {"KV", 128, true, 1, "unit 'KV' is read as kV"},
        {"Volts", 0, true, 1, "read as V"},
        {"volt", 0, true, 1, "read as V"},
        {"A", 1, true, 1, ""},
        {"amps", 1, true, 1, "read as A"},
        {"Ampere", 1, true, 1, "read as A"},
        {"AMPERES", 1, true, 1, "read as A"},
        {"kA", 129, true, 1, ""},
        {"mA", 65, true, 1, ""},
        {"MA", 65, true, 1, "read as mA"},
        {"mV", 0, true, 0.001, "unit 'mV' is read as V (values x 0.001)"},
        {"[kV]", 128, true, 1, "read as kV"},
        {"\xD0\x92", 0, true, 1, "unit '\xD0\x92' is read as V"},            // Cyrillic Ve
        {"\xD0\xBA\xD0\x92", 128, true, 1, "read as kV"},                  // kV
        {"\xD0\x9A\xD0\x92", 128, true, 1, "read as kV"},                  // KV
        {"\xD0\x90", 1, true, 1, "unit '\xD0\x90' is read as A"},            // Cyrillic A
        {"\xD0\xBA\xD0\x90", 129, true, 1, "read as kA"},                  // kA
        {"\xD0\xBC\xD0\x90", 65, true, 1, "read as mA"},                   // mA
        {"", 0, true, 1, "no unit: taken as V from the name"},
        {"Hz", kOwn, false, 1, "unit 'Hz' is no voltage or current: measured in its own unit"},
        {"%", kOwn, false, 1, "measured in its own unit"},
        {"one", kOwn, false, 1, "measured in its own unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Layout s;
        s.analog = {Ch{"Va", "A", "", c.unit}, Ch{"Vb", "B", "", c.unit}, Ch{"Vc", "C", "", c.unit}};
        s.analog[0].a = 0.01;
        ASSERT_TRUE(Map(Make(s, 100, [](int k, int64_t j) { return Sine(j, 1000, 20000, 120.0 * k); })));
        const OscChannelRecord& ch = Store().Channels[0];
        if (c.code == kOwn)
            EXPECT_TRUE(OwnUnit(ch.Unit)) << ch.Unit;
        else
            EXPECT_EQ(ch.Unit, c.code);
        EXPECT_TRUE(IsPhaseUsableChannel(ch));
        EXPECT_EQ(Store().Channels[0].Line == 1 && Store().Channels[0].Elem != 0, c.inSet);
        EXPECT_NEAR(Store().Analog[0][5] * Scale(0) / GetUnitFactor(ch.Unit),
                    0.01 * Sine(5, 1000, 20000) * c.factor, 1e-9);
        if (*c.note) {
            bool noted = false;
            for (const std::string& n : CurrentImport().notes)
                noted = noted || (n.rfind("analog 1 'Va': ", 0) == 0 && n.find(c.note) != std::string::npos);
            EXPECT_TRUE(noted) << AllNotes();
        } else {
            EXPECT_FALSE(NotesHave("analog 1 'Va': ")) << AllNotes();
        }
        // Every unit is measured: the RMS and phase windows show values.
        const StoreHost host(60);
        EXPECT_GT(measure::PhysicalRms(host.View(), 0, 60), 0.0);
        EXPECT_NE(measure::PhaseRow(host.View(), 1, 60).find("deg."), std::string::npos)
            << measure::PhaseRow(host.View(), 1, 60);
    }
}

// A unit of both sides, secondary over primary ("V/kV", as protection terminals write it), is the
// unit of the side the channel's values are on (its PS field): the channel is a voltage or
// current of that unit, enters its three-phase set and is measured with its unit; the note says
// which side was taken.
TEST(ComtradeMapUnits, CompoundUnitsReadAsTheSideOfTheValues) {
    struct Case {
        const char* unit;
        char ps;
        uint16_t code;
        const char* note;
    };
    const Case cases[] = {
        {"V/kV", 'P', 128, "unit 'V/kV' is read as kV (secondary/primary), the unit of the primary side the values are on (PS P)"},
        {"V/kV", 'S', 0, "unit 'V/kV' is read as V (secondary/primary), the unit of the secondary side the values are on (PS S)"},
        {"\xD0\x92/\xD0\xBA\xD0\x92", 'P', 128, "unit '\xD0\x92/\xD0\xBA\xD0\x92' is read as kV (secondary/primary), the unit of the primary side the values are on (PS P)"},
        {"\xD0\x92/\xD0\xBA\xD0\x92", 's', 0, "unit '\xD0\x92/\xD0\xBA\xD0\x92' is read as V (secondary/primary), the unit of the secondary side the values are on (PS S)"},
        {"A/kA", 'P', 129, "unit 'A/kA' is read as kA (secondary/primary), the unit of the primary side the values are on (PS P)"},
        {"\xD0\x90/\xD0\xBA\xD0\x90", 'P', 129, "unit '\xD0\x90/\xD0\xBA\xD0\x90' is read as kA (secondary/primary), the unit of the primary side the values are on (PS P)"},
        {"\xD0\x90/\xD0\xBA\xD0\x90", 'S', 1, "unit '\xD0\x90/\xD0\xBA\xD0\x90' is read as A (secondary/primary), the unit of the secondary side the values are on (PS S)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.ps);
        const bool voltage = c.code == 0 || c.code == 128;
        Layout s;
        for (const char* n : {"a", "b", "c"}) s.analog.push_back(Ch{(voltage ? "U" : "I") + std::string(n), "", "", c.unit});
        for (Ch& ch : s.analog) {
            ch.a = 0.01;
            ch.ps = c.ps;
            ch.p = 110;
            ch.s = 0.1;
        }
        ASSERT_TRUE(Map(Make(s, 100, [](int k, int64_t j) { return Sine(j, 1000, 20000, 120.0 * k); })));
        EXPECT_EQ(Store().Channels[0].Unit, c.code);
        EXPECT_EQ(ElemsAndLines(3), voltage ? "1/1 2/1 3/1" : "4/1 5/1 6/1");
        EXPECT_TRUE(NotesHave(std::string(voltage ? "analog 1 'Ua': " : "analog 1 'Ia': ") + c.note))
            << AllNotes();
        // The RMS Value window shows the value with its unit; the symmetrical components show
        // values.
        const StoreHost host(60);
        const std::string row = measure::RmsRow(host.View(), 0, 60);
        EXPECT_NE(row.find(voltage ? "V" : "A"), std::string::npos) << row;
        const seqcomp::Table t = seqcomp::ComputeTable(host.View());
        EXPECT_EQ(voltage ? t.voltages : t.currents, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Phase sets
// ---------------------------------------------------------------------------------------------

// The phase rule as a table of name, ph, ccbm and unit rows: the ph field wins where it names
// phases that differ within a circuit, or where the channel is of no three-phase set by its name;
// names give phases only where three of them, alike but for their marks, name A, B and C of one
// quantity in one unit (and the residual of such a circuit); the ccbm field never gives a phase;
// a name with two phase marks is a line-to-line quantity and gets none (noted). The layouts of an
// EMTP-type record, of a simulator's single-phase circuits and of a recorder's line voltages are
// among the rows.
TEST(ComtradeMapPhaseSets, FromPhaseCircuitAndName) {
    struct Case {
        const char* what;
        std::vector<Ch> channels;
        const char* expected;
        int fromNames = -1;          // 1: a note says the phases came from the names, 0: none says so
        const char* lineToLine = "";  // the start of a channel's line-to-line note
    };
    const Case cases[] = {
        {"ph A B C N", {{"U1", "A", "", "V"}, {"U2", "B", "", "V"}, {"U3", "C", "", "V"}, {"U0", "N", "", "V"}},
         "1/1 2/1 3/1 13/1", 0},
        {"ph R S T E", {{"x", "R", "", "A"}, {"y", "S", "", "A"}, {"z", "T", "", "A"}, {"w", "E", "", "A"}},
         "4/1 5/1 6/1 14/1", 0},
        {"names IL1 IL2 IL3 IN", {{"IL1", "", "", "A"}, {"IL2", "", "", "A"}, {"IL3", "", "", "A"}, {"IN", "", "", "A"}},
         "4/1 5/1 6/1 14/1", 1},
        {"names L1 L2 L3 and 3I0", {{"L1", "", "", "kA"}, {"L2", "", "", "kA"}, {"L3", "", "", "kA"}, {"3I0", "", "", "kA"}},
         "4/1 5/1 6/1 14/1", 1},
        {"ph 1 2 3 0", {{"a", "1", "", "V"}, {"b", "2", "", "V"}, {"c", "3", "", "V"}, {"d", "0", "", "V"}},
         "1/1 2/1 3/1 13/1"},
        // A phase the ph field gives alone is taken; a name alone is no set.
        {"ph G residual", {{"Ia", "", "", "A"}, {"Ires", "G", "", "A"}}, "0/0 14/1", 0},
        {"circuits by ccbm",
         {{"VA", "", "Bus", "kV"}, {"VB", "", "Bus", "kV"}, {"VC", "", "Bus", "kV"}, {"IA", "", "Feeder 2", "A"},
          {"IB", "", "Feeder 2", "A"}, {"IC", "", "Feeder 2", "A"}, {"IA", "", "Bus", "A"}, {"IB", "", "Bus", "A"},
          {"IC", "", "Bus", "A"}},
         "1/1 2/1 3/1 4/2 5/2 6/2 4/1 5/1 6/1", 1},
        {"ccbm that is a phase: circuit from the name",
         {{"Line1 Va", "", "Va", "V"}, {"Line1 Vb", "", "Vb", "V"}, {"Line1 Vc", "", "Vc", "V"},
          {"Line2 Va", "", "Va", "V"}, {"Line2 Vb", "", "Vb", "V"}, {"Line2 Vc", "", "Vc", "V"}},
         "1/1 2/1 3/1 1/2 2/2 3/2", 1},
        {"ccbm gives no phase", {{"x", "", "A", "V"}, {"y", "", "B", "V"}, {"z", "", "C", "V"}}, "0/0 0/0 0/0", 0},
        {"a repeated phase opens a circuit",
         {{"IA", "", "", "A"}, {"IB", "", "", "A"}, {"IC", "", "", "A"}, {"IA", "", "", "A"}, {"IB", "", "", "A"},
          {"IC", "", "", "A"}},
         "4/1 5/1 6/1 4/2 5/2 6/2", 1},
        {"line-to-line names", {{"Vab", "", "", "V"}, {"UBC", "", "", "V"}, {"x", "CA", "", "A"}}, "0/0 0/0 12/1", 0,
         "analog 1 'Vab': two phase marks in the name: a line-to-line quantity"},
        {"two phase marks in either order",
         {{"U12", "", "", "V"}, {"U21", "", "", "V"}, {"Uab", "", "", "V"}, {"UL1L2", "", "", "V"}, {"Vbc", "", "", "V"},
          {"IL3L1", "", "", "A"}},
         "0/0 0/0 0/0 0/0 0/0 0/0", 0, "analog 2 'U21': two phase marks"},
        {"other units and plain names", {{"Frequency", "A", "", "Hz"}, {"Line 1", "", "", "V"}, {"Temp", "", "", "C"}},
         "0/0 0/0 0/0"},
        // The ph field says nothing: empty, or the same on every channel of the set.
        {"ph 1 on every channel", {{"Ia", "1", "", "A"}, {"Ib", "1", "", "A"}, {"Ic", "1", "", "A"}, {"Ua", "1", "", "V"}, {"Ub", "1", "", "V"}, {"Uc", "1", "", "V"}},
         "4/1 5/1 6/1 1/1 2/1 3/1", 1},
        {"ph A on every channel of a circuit", {{"F1 IL1", "A", "F1", "A"}, {"F1 IL2", "A", "F1", "A"}, {"F1 IL3", "A", "F1", "A"}},
         "4/1 5/1 6/1", 1},
        {"L after the quantity letter", {{"LINE SUM ILA", "", "", "A"}, {"LINE SUM ILB", "", "", "A"}, {"LINE SUM ILC", "", "", "A"}, {"LINE SUM IN", "", "", "A"}, {"LINE ULA", "", "", "V"}, {"LINE ULB", "", "", "V"}, {"LINE ULC", "", "", "V"}},
         "4/1 5/1 6/1 14/1 1/2 2/2 3/2", 1},
        {"circuits from the name before the phase",
         {{"Bay1_UAC_L1", "", "", "V"}, {"Bay1_UAC_L2", "", "", "V"}, {"Bay1_UAC_L3", "", "", "V"},
          {"Bay2_UAC_L1", "", "", "V"}, {"Bay2_UAC_L2", "", "", "V"}, {"Bay2_UAC_L3", "", "", "V"}},
         "1/1 2/1 3/1 1/2 2/2 3/2", 1},
        {"R S T after the quantity letter", {{"IR", "", "", "A"}, {"IS", "", "", "A"}, {"IT", "", "", "A"}}, "4/1 5/1 6/1", 1},
        {"Cyrillic phase letters", {{"I\xD0\x90", "", "", "A"}, {"I\xD0\x92", "", "", "A"}, {"I\xD0\xA1", "", "", "A"}, {"U\xD0\xB0", "", "", "V"}, {"U\xD0\xB2", "", "", "V"}, {"U\xD1\x81", "", "", "V"}},
         "4/1 5/1 6/1 1/1 2/1 3/1", 1},
        {"Cyrillic units, names without ph",
         {{"Ia", "", "", "\xD0\x90"}, {"Ib", "", "", "\xD0\x90"}, {"Ic", "", "", "\xD0\x90"},
          {"Ua", "", "", "\xD0\xBA\xD0\x92"}, {"Ub", "", "", "\xD0\xBA\xD0\x92"}, {"Uc", "", "", "\xD0\xBA\xD0\x92"}},
         "4/1 5/1 6/1 1/1 2/1 3/1", 1},
        {"ph that differs is kept", {{"x", "C", "", "A"}, {"y", "B", "", "A"}, {"Ia", "A", "", "A"}}, "6/1 5/1 4/1", 0},
        {"ph that differs wins over the names", {{"Ia", "C", "", "A"}, {"Ib", "B", "", "A"}, {"Ic", "A", "", "A"}}, "6/1 5/1 4/1", 0},
        // A triple is of one quantity in one unit, its names alike but for the marks.
        {"a letter alone as the mark", {{"Voltage A", "", "", "V"}, {"Voltage B", "", "", "V"}, {"Voltage C", "", "", "V"}},
         "1/1 2/1 3/1", 1},
        {"no third phase", {{"Va", "", "", "V"}, {"Vb", "", "", "V"}, {"Ia", "", "", "A"}}, "0/0 0/0 0/0", 0},
        {"one of another unit", {{"Va", "", "", "V"}, {"Vb", "", "", "kV"}, {"Vc", "", "", "V"}}, "0/0 0/0 0/0", 0},
        {"names not alike", {{"Bus Va", "", "", "V"}, {"Line Vb", "", "", "V"}, {"Vc", "", "", "V"}}, "0/0 0/0 0/0", 0},
        // An EMTP-type record: ph empty, ccbm "v" on the voltages and "c" on the currents, the
        // phase as the last letter of each node's name.
        {"EMTP-type: ccbm v and c, phases in the node names",
         {{"HCSA", "", "v", "V"}, {"HCSB", "", "v", "V"}, {"HCSC", "", "v", "V"}, {"HCSA-LINA", "", "c", "A"},
          {"HCSB-LINB", "", "c", "A"}, {"HCSC-LINC", "", "c", "A"}, {"LINA-LOADA", "", "c", "A"},
          {"LINB-LOADB", "", "c", "A"}, {"LINC-LOADC", "", "c", "A"}},
         "1/1 2/1 3/1 4/1 5/1 6/1 4/2 5/2 6/2", 1},
        // A simulator's two single-phase circuits: ph "A" on every channel, the digits number
        // the circuits.
        {"simulator: ph A on two single-phase circuits",
         {{"V1", "A", "LT1", "V"}, {"I1", "A", "LT1", "A"}, {"V2", "A", "LT2", "V"}, {"I2", "A", "LT2", "A"}},
         "1/1 4/1 1/2 4/2", 0},
        // A recorder's line voltages U21 and U32 with ph "0" and "1", its currents' ph and ccbm
        // numbering the inputs.
        {"line voltages U21 U32 with ph 0 and 1",
         {{"I1", "7", "1", "A"}, {"I2", "8", "2", "A"}, {"I3", "9", "3", "A"}, {"U21", "0", "105", "V"},
          {"U32", "1", "106", "V"}, {"Vo", "6", "8", "V"}},
         "4/1 5/1 6/1 0/0 0/0 0/0", 1, "analog 5 'U32': two phase marks in the name"},
    };
    const fs::path dir = testsupport::FreshDir("ctmap_sets");
    setenv("ONDRA_REGISTRY", (dir / "registry.reg").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s;
        s.analog = c.channels;
        ASSERT_TRUE(Map(Make(s, 100, [](int k, int64_t j) { return Sine(j, 1000, 1000, 120.0 * k); })));
        EXPECT_EQ(ElemsAndLines(c.channels.size()), c.expected);
        if (c.fromNames >= 0) {
            EXPECT_EQ(NotesHave("phases from the names"), c.fromNames == 1) << AllNotes();
        }
        EXPECT_EQ(NotesHave("line-to-line"), *c.lineToLine != '\0') << AllNotes();
        if (*c.lineToLine) {
            EXPECT_TRUE(NotesHave(c.lineToLine)) << AllNotes();
        }
    }
    unsetenv("ONDRA_REGISTRY");
}

fs::path SamplesDir() {
    const char* env = std::getenv("ONDRA_COMTRADE_SAMPLES");
    return env && *env ? fs::path(env) : fs::path(ONDRA_COMTRADE_SAMPLES);
}

// A relay record whose ph fields are empty: its three-phase sets come from the channel names,
// circuit by circuit, and the symmetrical components show values at once.
TEST(ComtradeMapPhaseSets, SetsFromTheNamesOfARealRecord) {
    Record r;
    std::string error;
    ASSERT_TRUE(ReadRecord((SamplesDir() / "go-comtrade" / "test1.cfg").string(), r, error)) << error;
    const Selection sel = DefaultSelection(r);
    ASSERT_TRUE(MapIntoStore(r, sel, error)) << error;
    // The complete sets are taken first: both current sets and the voltage set.
    auto stored = [&](const std::string& name) {
        for (int c = 0; c < kAnalogChannels; ++c)
            if (Name(c) == name) return c;
        ADD_FAILURE() << name << " not stored";
        return 0;
    };
    const int ila = stored("LINE SUM ILA"), ula = stored("LINE ULA"), rem = stored("REM1 SUM ILA");
    const RecordStore& st = Store();
    EXPECT_EQ(st.Channels[ila].Elem, 4);
    EXPECT_EQ(st.Channels[stored("LINE SUM ILB")].Elem, 5);
    EXPECT_EQ(st.Channels[stored("LINE SUM ILC")].Elem, 6);
    EXPECT_EQ(st.Channels[stored("LINE SUM IN")].Elem, 14);
    EXPECT_EQ(st.Channels[ula].Elem, 1);
    EXPECT_EQ(st.Channels[stored("LINE ULC")].Elem, 3);
    EXPECT_EQ(st.Channels[stored("LINE SUM ILC")].Line, st.Channels[ila].Line);
    EXPECT_NE(st.Channels[rem].Line, st.Channels[ila].Line);
    EXPECT_NE(st.Channels[ula].Line, 0);
    EXPECT_TRUE(NotesHave("phases from the names")) << AllNotes();
    const int n = st.SamplesPerCycle;
    const StoreHost host(4 * n);
    const seqcomp::Table t = seqcomp::ComputeTable(host.View());
    EXPECT_TRUE(t.voltages);
    EXPECT_TRUE(t.currents);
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

// The reference of the phase angles of a record opened from COMTRADE: the voltage of phase A of
// the first complete three-phase set that carries an AC signal, else the first channel that
// carries one, in the Import notes; the Phase window then shows angles on the live channels where
// a dead first channel left every row blank. A reference a user chose for the record stays when
// it is read again.
TEST(ComtradeMapReference, TheFirstVoltageOfACompleteSetElseTheFirstLiveChannel) {
    enum Wave { kDead, kLive, kSteady };
    struct Case {
        const char* what;
        std::vector<Ch> channels;
        std::vector<Wave> waves;
        int32_t reference, slot;  // Disp.Kijun_ch and Kijun_ch2
        const char* note;
    };
    const Case cases[] = {
        {"a dead first channel before a current set and a voltage set",
         {{"Spare", "", "", "V"}, {"Ia", "", "", "A"}, {"Ib", "", "", "A"}, {"Ic", "", "", "A"},
          {"Va", "", "", "V"}, {"Vb", "", "", "V"}, {"Vc", "", "", "V"}},
         {kDead, kLive, kLive, kLive, kLive, kLive, kLive}, 4, 0,
         "the reference for phase angles is channel 5 (analog 5 'Va'), the first voltage of a "
         "complete three-phase set"},
        {"no complete set: the first channel with an AC signal",
         {{"Spare", "", "", "V"}, {"Battery", "", "", "V"}, {"Ia", "", "", "A"}, {"Va", "", "", "V"}},
         {kDead, kSteady, kLive, kLive}, 2, 0,
         "the reference for phase angles is channel 3 (analog 3 'Ia'), the first channel that "
         "carries an AC signal"},
        {"a set whose phase A is dead",
         {{"Va", "", "", "V"}, {"Vb", "", "", "V"}, {"Vc", "", "", "V"}, {"Ia", "", "", "A"},
          {"Ib", "", "", "A"}, {"Ic", "", "", "A"}},
         {kDead, kLive, kLive, kLive, kLive, kLive}, 1, 1,
         "is channel 2 (analog 2 'Vb'), the first channel that carries an AC signal"},
        {"the first channel live",
         {{"Va", "", "", "V"}, {"Vb", "", "", "V"}, {"Vc", "", "", "V"}},
         {kLive, kLive, kLive}, 0, 0, "is channel 1 (analog 1 'Va'), the first voltage"},
        {"nothing live", {{"Va", "", "", "V"}, {"Ia", "", "", "A"}}, {kDead, kSteady}, 0, 0,
         "no channel carries an AC signal: the reference for phase angles is channel 1 (analog 1 'Va')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s;
        s.analog = c.channels;
        Store().Disp.Kijun_ch = 0;
        Store().Disp.Kijun_ch2 = 0;
        const Record r = Make(s, 200, [&](int k, int64_t j) {
            switch (c.waves[static_cast<size_t>(k)]) {
                case kDead: return static_cast<double>((j * 7 + k) % 5 - 2);  // noise
                case kSteady: return 5000.0;
                default: return Sine(j, 1000, 10000, -120.0 * (k % 3));
            }
        });
        ASSERT_TRUE(Map(r));
        EXPECT_EQ(Store().Disp.Kijun_ch, c.reference);
        EXPECT_EQ(Store().Disp.Kijun_ch2, c.slot);
        EXPECT_TRUE(NotesHave(c.note)) << AllNotes();
        // The Phase window measures every live channel against it.
        const StoreHost host(100);
        for (size_t k = 0; k < c.channels.size(); ++k) {
            const std::string row = measure::PhaseRow(host.View(), static_cast<int>(k), 100);
            const bool live = c.waves[k] == kLive;
            EXPECT_EQ(row.find("deg.") != std::string::npos, live) << row;
        }
    }
    // Read again with the reference a user chose: it stays, and the note says so.
    const fs::path dir = testsupport::FreshDir("ctmap_reference");
    Layout s = ThreePhase({"Va", "Vb", "Vc", "Ia"});
    const Record r = Make(s, 200, [](int k, int64_t j) { return Sine(j, 1000, 10000, -120.0 * k); });
    std::string dat;
    for (int64_t j = 0; j < 200; ++j) {
        dat += std::to_string(j + 1) + "," + std::to_string(j * 1000);
        for (int k = 0; k < 4; ++k) dat += "," + Num(Sine(j, 1000, 10000, -120.0 * k));
        dat += "\r\n";
    }
    testsupport::WriteFile(dir / "chosen.cfg", r.cfgBytes);
    testsupport::WriteFile(dir / "chosen.dat", dat);
    CollectingSink sink;
    LoadChoices choices;
    choices.reference = 3;
    choices.referenceSlot = 4;
    ASSERT_TRUE(LoadComtrade((dir / "chosen.cfg").string(), sink, nullptr, choices));
    EXPECT_EQ(Store().Disp.Kijun_ch, 3);
    EXPECT_EQ(Store().Disp.Kijun_ch2, 4);
    EXPECT_EQ(CurrentImport().reference, 3);
    EXPECT_TRUE(NotesHave("the reference for phase angles is channel 4, as chosen for this record"))
        << AllNotes();
    ASSERT_TRUE(LoadComtrade((dir / "chosen.cfg").string(), sink, nullptr));
    EXPECT_EQ(Store().Disp.Kijun_ch, 0);
    EXPECT_EQ(CurrentImport().reference, 0);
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
        Stamps stamp = nullptr;  // none: by the rates, or 500 us a row without one
        const char* timemult = "1";
    };
    // With nrates 0 the stamps give the rate when they lie on one straight line within a
    // fraction of a step, as a real clock's jitter leaves them; stamps that jump or vary are
    // refused.
    static const int kJitter[7] = {0, 2, -1, 1, -2, 0, 1};
    static const int64_t kUnsteady[4] = {12500, 33000, 20000, 25000};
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
        {"nrates 0, 800 Hz with +/-2 us of jitter", {}, "50", 400, -1, 800, 16, 400, 40,
         "time stamps (the straight line through them; they stray from it by up to 2",
         [](int64_t j) { return j * 1250 + kJitter[j % 7]; }},
        {"nrates 0, one stamp 30 us late", {}, "50", 400, -1, 1000, 20, 400, 50,
         "taken from the time stamps", [](int64_t j) { return j * 1000 + (j == 50 ? 30 : 0); }},
        {"nrates 0, steps of 12.5 to 33 ms", {}, "50", 400, -1, 0, 0, 0, 0, "no steady sampling rate",
         [](int64_t j) {
             int64_t t = 0;
             for (int64_t i = 0; i < j; ++i) t += kUnsteady[i % 4];
             return t;
         }},
        {"nrates 0, a sample missing halfway", {}, "50", 400, -1, 0, 0, 0, 0, "no steady sampling rate",
         [](int64_t j) { return j * 1000 + (j >= 200 ? 1000 : 0); }},
        // With a rate the rate gives every sample's time and the stamps are only checked; with
        // nrates 0 the stamps give the times, in units of timemult.
        {"stamps of another unit", {{1000, 0}}, "50", 400, -1, 1000, 20, 400, 50,
         "the data's time stamps step 10 us", [](int64_t j) { return j * 10; }},
        {"nrates 0, timemult 500", {}, "50", 400, -1, 2000, 40, 400, 100, "taken from the time stamps",
         [](int64_t j) { return j; }, "500"},
        {"nrates 0, timemult 0.5", {}, "50", 400, -1, 2000, 40, 400, 100, "taken from the time stamps",
         [](int64_t j) { return j * 1000; }, "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s = ThreePhase({"Va", "Vb", "Vc"});
        s.rates = c.rates;
        s.lf = c.lf;
        s.trigger = "24/08/2016,10:09:46.050000";
        s.timemult = c.timemult;
        const bool stampsOnly = c.rates.empty() || c.rates[0].first == 0;
        const Record r = Make(
            s, c.rows, [](int k, int64_t j) { return static_cast<double>((j * 37 + k) % 2000 - 1000); },
            [&](int64_t j) -> int64_t {
                if (c.stamp) return c.stamp(j);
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
        // Stamps that agree with the rates are not spoken of.
        if (std::string(c.note).find("time stamps") == std::string::npos) {
            EXPECT_FALSE(NotesHave("time stamps")) << AllNotes();
        }
    }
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

TEST(ComtradeMapRate, EveryResampledChannelStartsAfresh) {
    // Channels of one record are resampled one after the other, and so are records: none may
    // carry what the one before left in the filter. Va and Vc hold the same wave, Vb another;
    // the record is mapped again after one of another rate.
    Layout s = ThreePhase({"Va", "Vb", "Vc"});
    s.rates = {{1234, 0}};
    const auto wave = [](int k, int64_t j) {
        return k == 1 ? Sine(j, 1234, 30000) * 0.5 + 9000 : Sine(j, 1234, 20000);
    };
    const Record r = Make(s, 1500, wave);
    ASSERT_TRUE(Map(r));
    const std::vector<int16_t> va(Store().Analog[0], Store().Analog[0] + 1500);
    EXPECT_TRUE(std::equal(va.begin(), va.end(), Store().Analog[2]));
    Layout other = s;
    other.rates = {{1100, 0}};
    ASSERT_TRUE(Map(Make(other, 900, wave)));
    ASSERT_TRUE(Map(r));
    EXPECT_TRUE(std::equal(va.begin(), va.end(), Store().Analog[0]));
    EXPECT_TRUE(std::equal(va.begin(), va.end(), Store().Analog[2]));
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
        // The stamps of a clock 1 % slow are only checked: the trigger 1 s on goes by the rate,
        // with them, without the last one, or without some on the way.
        {"stamps of another clock", {}, {}, {{1000.0, 0}}, [](int64_t j) { return j * 1010; },
         "24/08/2016,10:09:47.000000", 0, 1000},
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
            // Every fourth channel has a negative multiplier: its counts are stored negated.
            Ch ch{"Q" + std::to_string(k + 1), "", "", "V", k % 4 == 3 ? -0.5 : 0.5,
                  k % 3 == 1 ? -0.5 * (k * 7) : 0.0};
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
                    const int sign = s.analog[static_cast<size_t>(k)].a < 0 ? -1 : 1;
                    const int expected = gone ? 0 : sign * (static_cast<int>(x) + shift);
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

// A negative multiplier is legal: the channel is stored with its counts negated and a positive
// step, as the store keeps every channel, so that every window and plug-in measures it; a count
// that has no negated 16-bit count is requantized.
TEST(ComtradeMapValues, NegativeMultipliersAreMeasuredInEveryWindow) {
    struct Case {
        const char* what;
        double a, b;
        bool low;    // a count of -32768 among the values
        bool exact;  // the counts are kept, negated
    };
    const Case cases[] = {
        {"counts", -0.01, 0.0, false, true},
        {"whole-count offset", -0.01, 0.5, false, true},
        {"a count of -32768", -0.01, 0.0, true, false},
        {"reals", -0.0123, 0.0, false, false},
    };
    for (const Case& c : cases) {
        for (const int channels : {3, 10}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            Layout s = ThreePhase({"Va", "Vb", "Vc"});
            for (int k = 3; k < channels; ++k) s.analog.push_back(Ch{"X" + std::to_string(k), "", "", "V"});
            for (int k = 0; k < 3; ++k) {
                s.analog[static_cast<size_t>(k)].a = c.a;
                s.analog[static_cast<size_t>(k)].b = c.b;
            }
            const auto x = [&](int k, int64_t j) -> double {
                if (k >= 3) return 0.0;
                if (c.low && k == 0 && j % 20 == 15) return -32768.0;
                const double v = 30000.0 * std::sin(2 * kPi * 50 * static_cast<double>(j) / 1000 -
                                                    k * 2 * kPi / 3);
                return std::string(c.what) == "reals" ? v + 0.25 : std::round(v);
            };
            ASSERT_TRUE(Map(Make(s, 400, x)));
            // Only Va holds the count of -32768.
            const auto kept = [&](int k) { return c.exact || (c.low && k > 0); };
            for (int k = 0; k < 3; ++k) {
                const double scale = Scale(k);
                EXPECT_GT(scale, 0.0);
                double worst = 0.0;
                for (int64_t j = 0; j < 400; ++j)
                    worst = std::max(worst, std::fabs(Store().Analog[k][j] * scale - (c.a * x(k, j) + c.b)));
                if (kept(k))
                    EXPECT_LT(worst, 1e-9) << k;
                else
                    EXPECT_LE(worst, 0.5 * scale * (1 + 1e-9)) << k;
            }
            EXPECT_TRUE(NotesHave("analog 1 'Va': the multiplier a is negative")) << AllNotes();
            EXPECT_EQ(NotesHave("analog 1 'Va': requantized"), !c.exact) << AllNotes();
            // The windows measure it as the file's values give it.
            const int32_t p = 200;
            const StoreHost host(p);
            for (int k = 0; k < 3; ++k) {
                double sum = 0.0;
                for (int64_t j = p - 19; j <= p; ++j) sum += std::pow(c.a * x(k, j) + c.b, 2);
                EXPECT_NEAR(measure::PhysicalRms(host.View(), k, p), std::sqrt(sum / 20),
                            kept(k) ? 1e-9 : 0.5 * Scale(k)) << k;
            }
            EXPECT_NE(measure::PhaseRow(host.View(), 1, p).find("deg."), std::string::npos);
            EXPECT_NE(measure::HarmonicsRow(host.View(), 1, p).find('%'), std::string::npos);
            const seqcomp::Table t = seqcomp::ComputeTable(host.View());
            ASSERT_TRUE(t.voltages);
            EXPECT_NEAR(t.magnitude[0], 300.0 * std::fabs(c.a) / 0.01 / std::sqrt(2.0), 2.0);
        }
    }
}

// Values the store cannot hold (infinite, or beyond its range once scaled) leave their channel
// out, or refuse the record when no channel is left, with the reason; no channel is stored as
// infinities or zeros, and no requantization claims a smaller error than it made.
TEST(ComtradeMapValues, ValuesTheStoreCannotHoldAreRefused) {
    struct Case {
        const char* what;
        double a, b;
        bool infinite;      // one value of the data is infinite
        const char* reason; // "" : stored
    };
    const Case cases[] = {
        {"a = 1e308", 1e308, 0.0, false, "more than the store holds"},
        {"b = 1e308", 1.0, 1e308, false, "more than the store holds"},
        {"a = 1e-320", 1e-320, 0.0, false, "too small for the store"},
        {"an infinite value", 1.0, 0.0, true, "infinite"},
        {"b = 1e12: the wave lies within a few steps", 1.0, 1e12, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout s = ThreePhase({"Va", "Vb"});
        s.analog[0].a = c.a;
        s.analog[0].b = c.b;
        const auto x = [&](int k, int64_t j) {
            return c.infinite && k == 0 && j == 10 ? INFINITY : Sine(j, 1000);
        };
        std::string error;
        ASSERT_TRUE(Map(Make(s, 100, x), &error)) << error;
        if (!*c.reason) {
            // Stored, requantized: the error claimed is at least the one made.
            EXPECT_EQ(Name(0), "Va");
            double worst = 0.0;
            for (int64_t j = 0; j < 100; ++j)
                worst = std::max(worst, std::fabs(Store().Analog[0][j] * Scale(0) - c.b - c.a * x(0, j)));
            const std::string all = AllNotes();
            const size_t at = all.find("largest error ");
            ASSERT_NE(at, std::string::npos) << all;
            EXPECT_GE(std::strtod(all.c_str() + at + 14, nullptr), worst) << all;
            EXPECT_GT(worst, 900.0);
            continue;
        }
        EXPECT_EQ(Store().Header.ACch, 1);
        EXPECT_EQ(Name(0), "Vb");
        EXPECT_TRUE(NotesHave(std::string("analog 1 'Va' is left out: ")));
        EXPECT_TRUE(NotesHave(c.reason)) << AllNotes();
        // Alone in its record, the channel refuses the record with the reason.
        s.analog.pop_back();
        EXPECT_FALSE(Map(Make(s, 100, x), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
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

// A UTF-8 text in a code page of CodePages(), through iconv the other way round.
std::string InCodePage(const std::string& utf8, const std::string& cp) {
    if (cp == "UTF-8") return utf8;
    const char* name = cp == "CP1252/Latin-1" ? "CP1252" : cp.c_str();
    iconv_t cd = iconv_open(name, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8, out(utf8.size() * 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &from, &inLeft, &to, &outLeft), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// The guess reads whole words: names as real records hold them, Cyrillic, Han and Latin words
// mixed with digits and Latin letters, each set of names alone and among a configuration's ASCII
// lines and fields.
TEST(ComtradeMapNames, CodePageGuesses) {
    struct Case {
        std::vector<const char*> utf8;  // the names of one record
        const char* codePage;
    };
    const Case cases[] = {
        {{"Plain ASCII"}, "UTF-8"},
        {{"Température Phase A"}, "CP1252/Latin-1"},
        {{"Spannung Außenleiter Strom Überlast"}, "CP1252/Latin-1"},
        {{"Tensão Fase A", "Corrente Linha", "Tensión", "Intensité", "Größe"}, "CP1252/Latin-1"},
        {{"TENSÃO FASE A", "CORRENTE NEUTRO"}, "CP1252/Latin-1"},
        {{"Напряжение фазы А"}, "CP1251"},
        // A relay's names: short upper-case words glued to digits, the unit after the digits,
        // every pair of letters a GB2312 character.
        {{"Ua_1СШ-110_ТН_110кВ"}, "CP1251"},
        {{"Ua_1СШ-110_ТН_110кВ", "Ub_1СШ-110_ТН_110кВ", "Uc_1СШ-110_ТН_110кВ", "3U0_1СШ-110_ТН_110кВ",
          "Ua_2СШ-110_ТН_110кВ", "Ub_2СШ-110_ТН_110кВ"},
         "CP1251"},
        {{"1СШ", "2СШ", "ТН", "ВЛ", "АТ-1", "ДЗ", "ТЗНП"}, "CP1251"},
        {{"Iа_Т1_ВН", "Iв_Т1_ВН", "Iс_Т1_ВН", "Uа_СШ", "Uв_СШ", "Uс_СШ"}, "CP1251"},
        {{"Ia_ВЛ-110_Южная", "Пуск ДЗ", "Откл. В-110", "РПО", "РПВ"}, "CP1251"},
        {{"Ток нулевой последовательности"}, "CP866"},
        {{"Ua_1СШ-110_ТН_110кВ", "Ток фазы В", "Пуск защиты"}, "CP866"},
        {{"母线电压 A相"}, "GB18030"},
        {{"220kV线路", "系统A相电压", "2号主变_高压侧_Ia", "2号主变_高压侧_Ib"}, "GB18030"},
        {{"A相", "B相", "C相", "2号", "I母"}, "GB18030"},
        {{"I母Ua", "I母Ub", "#1主变高压侧A相电流", "线路保护跳闸", "零序电流"}, "GB18030"},
        {{"母線電圧 Ａ相 でんあつ"}, "CP932"},
        {{"１号線 Ｉａ", "１号線 Ｉｂ", "母線電圧", "地絡過電流", "遮断器"}, "CP932"},
        {{"Ia 送電線1号", "Ib 送電線1号", "ｱｰｽ電流"}, "CP932"},
    };
    for (const Case& c : cases) {
        const std::string cp = c.codePage;
        std::string names, bytes, lines;
        for (size_t i = 0; i < c.utf8.size(); ++i) {
            const std::string field = InCodePage(c.utf8[i], cp);
            names += std::string(i ? " " : "") + c.utf8[i];
            bytes += (i ? " " : "") + field;
            lines += std::to_string(i + 1) + "," + field + ",A,,kV,1,0,0,-32767,32767,1,1,P\r\n";
        }
        SCOPED_TRACE(names);
        EXPECT_EQ(GuessCodePage(bytes), cp);
        EXPECT_EQ(DecodeText(bytes, cp), names);
        // The same texts as fields among the ASCII lines and fields of a configuration.
        const std::string cfg = "STATION,1,1999\r\n" + std::to_string(c.utf8.size() + 1) + "," +
                                std::to_string(c.utf8.size()) + "A,1D\r\n" + lines +
                                "1,Trip,,,0\r\n50\r\n";
        EXPECT_EQ(GuessCodePage(cfg), cp);
    }
}

// A relay record of more channels than the store holds, its names in code page 1251 (every
// pair of their Cyrillic letters is also a GB18030 character): the names are read whole in the
// store's full texts, the notes and the selection, its voltages and currents in their sets.
TEST(ComtradeMapNames, ARelayRecordInCodePage1251) {
    Layout s;
    std::vector<std::string> names;
    for (const char* bus : {"1СШ-110", "2СШ-110"})
        for (const char* q : {"Ua", "Ub", "Uc", "3U0"}) names.push_back(std::string(q) + "_" + bus + "_ТН_110кВ");
    for (const char* line : {"ВЛ-110_1", "ВЛ-110_2", "АТ-1_ВН", "АТ-2_ВН"})
        for (const char* q : {"Ia", "Ib", "Ic", "3I0"}) names.push_back(std::string(q) + "_" + line);
    for (const std::string& n : names)
        s.analog.push_back(Ch{InCodePage(n, "CP1251"), "", "", n[0] == 'U' || n[1] == 'U' ? "kV" : "A"});
    for (const char* d : {"ДЗ", "КЗ_ВЛ-110_1"}) s.digital.push_back(InCodePage(d, "CP1251"));
    const Record r = Make(s, 200, [](int k, int64_t j) { return Sine(j, 1000, 1000, 120.0 * (k % 4)); });
    ASSERT_TRUE(NeedsSelection(r));
    const Selection sel = DefaultSelection(r);
    EXPECT_EQ(sel.codePage, "CP1251");
    const std::vector<ChannelRow> rows = AnalogRows(r, sel.codePage);
    for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(rows[k].name, names[k]);
    std::string error;
    ASSERT_TRUE(MapIntoStore(r, sel, error)) << error;
    for (size_t i = 0; i < sel.analog.size(); ++i) {
        const std::string& full = CurrentImport().names[i].full;
        EXPECT_EQ(full, names[static_cast<size_t>(sel.analog[i])]);
    }
    EXPECT_TRUE(NotesHave("8 analog channels left out: 17 'Ia_АТ-1_ВН'")) << AllNotes();
    EXPECT_EQ(CurrentImport().names[kAnalogChannels].full, "ДЗ");
    // The complete sets are the buses' voltages and the lines' currents.
    EXPECT_EQ(Store().Channels[0].Elem, 1);
    EXPECT_EQ(Store().Channels[1].Elem, 2);
    EXPECT_EQ(Store().Channels[2].Elem, 3);
    EXPECT_EQ(Store().Channels[3].Elem, 13);
}

// A UTF-8 text whose fields a recorder cut by bytes, in the middle of a character, is still
// UTF-8; the cut piece is left out. A broken sequence inside a field is not UTF-8, nor is an
// 8-bit text whose only byte beyond ASCII ends a field.
TEST(ComtradeMapNames, Utf8CutAtAFieldsEndIsUtf8) {
    struct Case {
        std::string bytes, decoded;  // decoded: "" where the text is no UTF-8
    };
    const Case cases[] = {
        {"\xd0\x9f\xd0\xbe\xd0\xb4\xd1\x81\xd1", "Подс"},
        {"\xd0\x9f\xd0\xbe\xd0\xb4\xe2\x82,Ua\r\n", "Под,Ua\r\n"},
        {"U\xc3\xa4\xf0\x9f\x98\n", "U\xc3\xa4\n"},
        {"\xd0\x9f\xd0x\xbe", ""},
        {"Caf\xe9,Ua\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        if (c.decoded.empty()) {
            EXPECT_NE(GuessCodePage(c.bytes), "UTF-8");
        } else {
            EXPECT_EQ(GuessCodePage(c.bytes), "UTF-8");
            EXPECT_EQ(DecodeText(c.bytes, "UTF-8"), c.decoded);
        }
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

// A single-file record of 100 Hz whose stamps count 10 us a row: the trigger, 1.5 s after the
// start, is row 151.
TEST(ComtradeMapTime, TheTriggerOfARealRecordByItsRate) {
    Record r;
    std::string error;
    ASSERT_TRUE(ReadRecord((SamplesDir() / "python-comtrade" / "sample_float32.cff").string(), r,
                           error))
        << error;
    ASSERT_TRUE(MapIntoStore(r, DefaultSelection(r), error)) << error;
    EXPECT_EQ(Store().Header.Length, 301);
    EXPECT_EQ(Store().Header.DataSample, 150);
    EXPECT_FALSE(NotesHave("the trigger time lies")) << AllNotes();
    EXPECT_TRUE(NotesHave("the rate gives the times")) << AllNotes();
}

// Stamps far from today keep their years; a start the store's date cannot hold is clamped to
// its last second with a note, never wrapped.
TEST(ComtradeMapTime, StampsOfAnyYear) {
    struct Case {
        const char* start;
        const char* trigger;
        uint8_t date[7];  // BCD
        int32_t triggerSample;
        const char* note;  // "" none
    };
    const Case cases[] = {
        {"17/02/3021,17:37:12.422969", "17/02/3021,17:37:13.922969",
         {0x30, 0x21, 0x02, 0x17, 0x17, 0x37, 0x12}, 399, ""},
        {"01/01/1900,00:00:00.000000", "01/01/1900,00:00:00.100000",
         {0x19, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}, 100, ""},
        {"31/12/9999,23:59:59.000000", "31/12/9999,23:59:59.200000",
         {0x99, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59}, 200, ""},
        // The start of a window past row 0 lies after the year 9999.
        {"31/12/9999,23:59:59.900000", "31/12/9999,23:59:59.950000",
         {0x99, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59}, 0, "the store's last date"},
        {"01/01/1970,00:00:00.000000", "31/12/9999,23:59:59.000000",
         {0x19, 0x70, 0x01, 0x01, 0x00, 0x00, 0x00}, 399, "the trigger time lies after the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Layout s = ThreePhase({"Va"});
        s.start = c.start;
        s.trigger = c.trigger;
        const bool windowed = std::string(c.note) == "the store's last date";
        if (windowed) s.rates = {{500, 50}, {1000, 0}};
        std::string error;
        ASSERT_TRUE(Map(Make(s, 400, [](int, int64_t j) { return Sine(j, 1000); }, [&](int64_t j) {
                            return windowed ? (j < 50 ? j * 2000 : 100000 + (j - 50) * 1000)
                                            : j * 1000;
                        }),
                        &error))
            << error;
        EXPECT_EQ(std::memcmp(Store().Header.Date, c.date, 7), 0)
            << std::hex << int(Store().Header.Date[0]) << " " << int(Store().Header.Date[1]);
        EXPECT_EQ(Store().Header.DataSample, c.triggerSample);
        if (*c.note) {
            EXPECT_TRUE(NotesHave(c.note)) << AllNotes();
        }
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
        double a = 1.0;
    };
    const Case cases[] = {
        {"no rows", {{1000, 100}}, 0, "holds no samples"},
        {"too few samples per cycle", {{200, 0}}, 100, "too few samples per cycle"},
        {"no steady rate", {}, 1, "no steady sampling rate"},
        {"a rate the store cannot hold", {{1e9, 0}}, 100, "more than the store holds"},
        {"values the store cannot hold", {{1000, 0}}, 100, "more than the store holds", 1e308},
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
        s.analog[0].a = c.a;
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
    // Nothing is changed or left out; a phase correction is named as the skew it came from, and
    // the reference of the phase angles as chosen.
    for (const std::string& note : CurrentImport().notes)
        if (note.rfind(kReferenceNote, 0) != 0)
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
