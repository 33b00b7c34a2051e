// Where the fault locator reads its distances, on the generator's network records converted as
// the converter converts them: the fault found on the line's currents lies within the modelled
// fault, the window's reading from the fault's last cycle lies at the true distance, a cursor
// whose windows reach outside the fault's steady stretch (its first half cycle, the load before
// it, the first pole's opening) is read at the nearest position wholly within it, and constants
// no line has give dashes and the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/Plg_Ohm/ConvertedRecord.h"

namespace {

using ohmtest::Km;

// recgen's phase-a-to-earth fault on its 40 km line, converted, with the line's constants.
struct NetworkRecord {
    static recgen::RecorderSpec Spec(double frequency, double faultMs, double km,
                                     recgen::NetworkEvents& ev) {
        recgen::NetworkModel model;
        model.frequency = frequency;
        model.faultSeconds = faultMs / 1000.0;
        model.distanceKm = km;
        const uint16_t fsHz = frequency == 60.0 ? 5760 : 4800;
        return recgen::NetworkSpec(model, fsHz, fsHz, &ev);
    }
    NetworkRecord(double frequency, double faultMs, double km)
        : rec(Spec(frequency, faultMs, km, ev), 0.20f, 1.20f, 0.06f, 0.40f) {}

    plugin::HostView Host() const { return rec.Host(); }
    void Cursor(int32_t p) { rec.Cursor(p); }
    std::string Row(ohm::ReadingMode mode, int y) { return rec.Row(mode, y); }
    void SetLine(const LineConstRecord& r) { rec.SetLine(r); }

    recgen::NetworkEvents ev;
    ohmtest::ConvertedRecord rec;
    bool& ok = rec.ok;
    LineConstRecord& line = rec.line;
};

}  // namespace

TEST(FaultReading, StretchAndReadingOnNetworkRecords) {
    struct Case {
        double frequency, faultMs, km;
    };
    const Case cases[] = {{50, 350, 2},  {60, 350, 2},  {50, 350, 38}, {60, 350, 38},
                          {50, 354, 10}, {60, 357, 30}, {50, 362, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.frequency << " Hz, " << c.faultMs << " ms, " << c.km << " km");
        NetworkRecord r(c.frequency, c.faultMs, c.km);
        ASSERT_TRUE(r.ok);
        const int32_t n = r.Host().N();
        const int32_t inside = static_cast<int32_t>(r.ev.fault) + n;
        const ohm::FaultStretch f = ohm::FindFaultStretch(r.Host(), r.line, inside);
        ASSERT_TRUE(f.Found());
        // Within the modelled fault, and not much shorter than it: the fault is seen within a
        // third of a cycle of the inception, and its stretch ends just before the first pole
        // opens.
        const int32_t firstOpen =
            static_cast<int32_t>(*std::min_element(r.ev.phaseOpen.begin(), r.ev.phaseOpen.end()));
        EXPECT_GE(f.start, static_cast<int32_t>(r.ev.fault));
        EXPECT_LE(f.start, static_cast<int32_t>(r.ev.fault) + n / 3);
        EXPECT_LE(f.end, firstOpen);
        EXPECT_GT(f.end, firstOpen - n / 4);

        // From the fault's steady stretch, wherever the cursor is in or near it.
        const double tolerance = std::max(0.03 * c.km, 0.5);
        for (int32_t at : {f.start + n / 2, inside, f.end + n / 2}) {
            r.Cursor(at);
            const std::string row = r.Row(ohm::ReadingMode::Fault, 290);
            EXPECT_NEAR(Km(row), c.km, tolerance) << row << " cursor at " << at;
            EXPECT_EQ(r.Row(ohm::ReadingMode::Fault, ohm::kReadingNoteY).rfind("fault ", 0), 0u);
        }

        // At the cursor: a cursor whose windows reach over the inception's first half cycle is
        // read at the first position wholly within the fault's steady stretch, and says so.
        const int32_t firstSteady = f.start + ohm::SteadySpan(n) - 1;
        r.Cursor(inside);
        const ohm::Reading near = ohm::PlanReading(r.Host(), ohm::ReadingMode::Cursor);
        ASSERT_TRUE(near.value);
        EXPECT_EQ(near.from, firstSteady);
        EXPECT_EQ(near.to, near.from);
        EXPECT_NE(near.note.find("the nearest point wholly in the fault"), std::string::npos)
            << near.note;
        // One past the clearing: the last position.
        r.Cursor(f.end);
        const ohm::Reading after = ohm::PlanReading(r.Host(), ohm::ReadingMode::Cursor);
        EXPECT_EQ(after.from, f.end - 1);
        // Wholly within the fault: at the cursor itself.
        for (int32_t at : {f.end - 1, firstSteady}) {
            r.Cursor(at);
            const ohm::Reading own = ohm::PlanReading(r.Host(), ohm::ReadingMode::Cursor);
            EXPECT_EQ(own.from, at);
            EXPECT_EQ(own.note.rfind("read at the cursor", 0), 0u) << own.note;
        }
        // In the healthy load before it: no distance comes from the load, the fault is read at
        // its first steady position.
        for (int32_t at : {f.start - 1, n * 5}) {
            r.Cursor(at);
            const ohm::Reading load = ohm::PlanReading(r.Host(), ohm::ReadingMode::Cursor);
            EXPECT_EQ(load.from, firstSteady);
            EXPECT_NE(load.note.find("the nearest point wholly in the fault"), std::string::npos)
                << load.note;
        }
    }
}

TEST(FaultReading, ShortFaultAndConstantsNoLineHas) {
    NetworkRecord r(50, 350, 18);
    ASSERT_TRUE(r.ok);
    const int32_t n = r.Host().N();
    // The fault's currents cut to just over a cycle: no position has both windows in it.
    RecordStore& st = Store();
    const int32_t cut = static_cast<int32_t>(r.ev.fault) + n + n / 8;
    for (int c = 0; c < kAnalogChannels; ++c)
        for (int32_t i = cut; i < static_cast<int32_t>(r.ev.phaseOpen[0]); ++i)
            st.Analog[c][st.StartIndex[c] + i] = 0;
    r.Cursor(static_cast<int32_t>(r.ev.fault) + n);
    for (ohm::ReadingMode mode : {ohm::ReadingMode::Fault, ohm::ReadingMode::Cursor}) {
        EXPECT_EQ(r.Row(mode, 290), "a phase : ------km");
        const std::string note = r.Row(mode, ohm::kReadingNoteY);
        EXPECT_NE(note.find("too short for a distance"), std::string::npos) << note;
    }

    // A record written elsewhere with constants no line has: dashes in every row and the
    // reason, whatever the values; the constants' texts stay short.
    NetworkRecord healthy(50, 350, 18);
    ASSERT_TRUE(healthy.ok);
    struct Bad {
        const char* name;
        float LineConstRecord::*field;
        float value;
        const char* reason;
    };
    const Bad bad[] = {
        {"X1 0", &LineConstRecord::x1, 0.0f, "Line constants: X1 must be above 0."},
        {"X1 negative", &LineConstRecord::x1, -0.4f, "Line constants: X1 must be above 0."},
        {"X0 negative", &LineConstRecord::x0, -1.2f, "Line constants: X0 must be above 0."},
        {"R1 negative", &LineConstRecord::r1, -0.06f, "Line constants: R1 must be 0 or more."},
        {"X1 huge", &LineConstRecord::x1, 1e30f,
         "Line constants: X1 must be at most 10 ohm per km."},
        {"R0 NaN", &LineConstRecord::r0, std::nanf(""),
         "Line constants: R0 must be a finite number."},
    };
    healthy.Cursor(static_cast<int32_t>(healthy.ev.fault) + 2 * n);
    for (const Bad& b : bad) {
        LineConstRecord line = healthy.line;
        line.*b.field = b.value;
        healthy.SetLine(line);
        const pic::Picture p = ohm::BuildPicture(healthy.Host(), {}, 488);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(rows::TextAt(p, 8, 290 + 20 * j).substr(9), " ------km") << b.name;
            EXPECT_EQ(rows::TextAt(p, 170, 290 + 20 * j).find("------km") != std::string::npos,
                      true)
                << b.name;
        }
        EXPECT_EQ(ohm::FormatFaultDistance(healthy.Host(), ohm::LoopKind::Earth, 0), "------km")
            << b.name;
        EXPECT_EQ(rows::TextAt(p, 8, ohm::kReadingNoteY), b.reason) << b.name;
        for (int k = 1; k <= 3; ++k)
            EXPECT_LE(ohm::FormatLineConstant(healthy.Host(), k).size(), 26u)
                << b.name << ": " << ohm::FormatLineConstant(healthy.Host(), k);
    }
    LineConstRecord line = healthy.line;
    line.x0 = -1.2f;
    line.x1 = 1e30f;
    healthy.SetLine(line);
    EXPECT_EQ(ohm::FormatLineConstant(healthy.Host(), 1), "Z0  =  0.20000 - j1.20000 ");
    EXPECT_EQ(ohm::FormatLineConstant(healthy.Host(), 2), "Z1  =  0.06000 + j1e+30");
}
