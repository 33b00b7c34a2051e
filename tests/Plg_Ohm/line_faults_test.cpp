// The fault locator on faults of a line fed from both ends (the generator's line model, converted
// as the converter converts it): every reading's windows lie after the inception's first half
// cycle and before the first change of the network (a pole opening at either end), the reading
// from the fault's steady stretch is the reactance method's result for that steady state (which
// is not the true distance where a fault resistance meets load flow and the far end's infeed),
// and the window says why it shows no distance, or how it read one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "tests/Plg_Ohm/ConvertedRecord.h"
#include "tools/recgen/LineModel.h"

namespace {

using C = std::complex<double>;
using ohm::LoopKind;
using ohm::ReadingMode;
using ohmtest::Km;

struct Line {
    explicit Line(const recgen::LineModel& m, uint16_t fs = 4800, double seconds = 0.5) : model(m) {
        const recgen::RecorderSpec spec =
            recgen::LineSpec(m, static_cast<uint32_t>(fs * seconds), fs, &ev);
        rec = std::make_unique<ohmtest::ConvertedRecord>(
            spec, static_cast<float>(m.R0), static_cast<float>(m.X0), static_cast<float>(m.R1),
            static_cast<float>(m.X1));
    }
    plugin::HostView Host() const { return rec->Host(); }
    int32_t N() const { return Host().N(); }
    // The reading's positions: none before the inception's first half cycle and the windows
    // ending before the first change the currents show (a pole opening whose step in the
    // relay's currents is more than 5 % of the fault current and 100 A, 40 counts; a smaller
    // one lies within the recorder's noise or moves the reading less than the tolerances here).
    int32_t FirstAllowed() const {
        return static_cast<int32_t>(ev.fault) + N() / 2 + ohm::DistanceSpan(N()) - 1;
    }
    int32_t LastAllowed() const {
        const recgen::LineState& fault = ev.states.at(1);
        double largest = 0;
        for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(fault.i[k]));
        for (size_t s = 2; s < ev.states.size(); ++s)
            for (int k = 0; k < 3; ++k)
                if (std::abs(ev.states[s].i[k] - ev.states[s - 1].i[k]) >
                    std::max(0.05 * largest, 100.0))
                    return static_cast<int32_t>(ev.states[s].start) - 1;
        return Host().CommonLength() - 1;
    }
    // The reactance method on the steady state `s` (the model's phasors at the relay).
    double Method(size_t s, LoopKind kind, int j) const {
        const recgen::LineState& st = ev.states.at(s);
        const C z1(model.R1, model.X1), z0(model.R0, model.X0);
        if (kind == LoopKind::PhaseToPhase) {
            const int k = (j + 1) % 3;
            return ((st.v[j] - st.v[k]) / (st.i[j] - st.i[k])).imag() / model.X1;
        }
        const C i0 = st.i[0] + st.i[1] + st.i[2];
        return (st.v[j] * std::conj(i0)).imag() /
               ((z1 * st.i[j] + (z0 - z1) / 3.0 * i0) * std::conj(i0)).imag();
    }

    recgen::LineModel model;
    recgen::LineEvents ev;
    std::unique_ptr<ohmtest::ConvertedRecord> rec;
};

// The loops a protection engineer reads for a fault kind: the faulted phase's earth loop for a
// fault of one phase to earth, else the loops between the faulted phases.
std::vector<std::pair<LoopKind, int>> FaultLoops(const std::string& kind) {
    std::vector<int> ph;
    for (char c : kind)
        if (c >= 'a' && c <= 'c') ph.push_back(c - 'a');
    if (ph.size() == 1) return {{LoopKind::Earth, ph[0]}};
    std::vector<std::pair<LoopKind, int>> out;
    for (int j = 0; j < 3; ++j) {
        const bool a = std::find(ph.begin(), ph.end(), j) != ph.end();
        const bool b = std::find(ph.begin(), ph.end(), (j + 1) % 3) != ph.end();
        if (a && b) out.push_back({LoopKind::PhaseToPhase, j});
    }
    return out;
}

// Reads the record as the window opens on it (the cursor a cycle into the fault, where the
// viewer's search puts it) and checks the reading's positions and its distances against the
// method on the fault's steady state.
void ExpectSteadyReading(Line& l, double tolerance, const std::string& tag) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(l.rec->ok);
    const int32_t n = l.N();
    l.rec->Cursor(static_cast<int32_t>(l.ev.fault) + n);
    const ohm::Reading r = ohm::PlanReading(l.Host(), ReadingMode::Fault);
    ASSERT_TRUE(r.value) << r.note;
    EXPECT_GE(r.from, l.FirstAllowed()) << r.note;
    EXPECT_LE(r.to, l.LastAllowed()) << r.note;
    for (const auto& [kind, j] : FaultLoops(l.model.fault)) {
        const std::string row = l.rec->Loop(ReadingMode::Fault, kind, j);
        EXPECT_NEAR(Km(row), l.Method(1, kind, j), tolerance) << row << "; " << r.note;
    }
}

recgen::LineModel Model(const std::string& kind, double km, double ohm) {
    recgen::LineModel m;
    m.fault = kind;
    m.distanceKm = km;
    m.faultOhm = ohm;
    return m;
}

}  // namespace

// A 50-ohm three-phase fault near the far end of a heavily loaded 220 kV line: the relay's
// currents stay below twice the load and there is no residual current, yet the stretch is found
// and read in its steady state, where the method gives one distance in all three loops.
TEST(LineFaults, SmallFaultCurrentOnAHeavyLoad) {
    recgen::LineModel m = Model("abc", 108, 50);
    m.loadAmps = 1000;
    m.loadAngleDeg = 5;
    m.localOpenSeconds = 0.1;
    m.remoteOpenSeconds = 0.1;
    Line l(m);
    ASSERT_TRUE(l.rec->ok);
    // What makes this record: a fault current below twice the load, no residual current.
    const recgen::LineState& load = l.ev.states[0];
    const recgen::LineState& fault = l.ev.states[1];
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::abs(fault.i[k]), 2.0 * std::abs(load.i[k]));
    EXPECT_LT(std::abs(fault.i[0] + fault.i[1] + fault.i[2]), 1.0);
    // The method in the steady fault: one distance, well short of the fault's 108 km.
    const double steady = l.Method(1, LoopKind::PhaseToPhase, 0);
    for (int j = 1; j < 3; ++j) EXPECT_NEAR(l.Method(1, LoopKind::PhaseToPhase, j), steady, 0.05);
    EXPECT_LT(steady, 100.0);
    ExpectSteadyReading(l, 0.2, "abc 50 ohm 108 km");
    for (ReadingMode mode : {ReadingMode::Fault, ReadingMode::Cursor})
        EXPECT_EQ(l.rec->Note(mode).rfind("no fault current", 0), std::string::npos)
            << l.rec->Note(mode);
    // At the cursor a cycle into the fault: the first position wholly in its steady stretch.
    const ohm::Reading at = ohm::PlanReading(l.Host(), ReadingMode::Cursor);
    ASSERT_TRUE(at.value) << at.note;
    EXPECT_EQ(at.from, at.to);
    EXPECT_GE(at.from, l.FirstAllowed());
    EXPECT_LE(at.from, l.FirstAllowed() + l.N() / 8) << at.note;
}

// Faults whose poles open one after the other: a bolted three-phase fault and a bolted fault of
// two phases to earth. Read by default and at a cursor after the clearing, the windows stop
// before the first pole opens and the faulted loops read the fault's distance.
TEST(LineFaults, PolesOpeningApart) {
    struct Case {
        const char* kind;
        double km;
    };
    for (const Case& c : {Case{"abc", 30}, Case{"abg", 3}, Case{"bcg", 42}}) {
        recgen::LineModel m = Model(c.kind, c.km, 0);
        m.lineKm = 60;
        m.localOpenSeconds = 0.1;
        m.remoteOpenSeconds = 0.105;
        Line l(m);
        const std::string tag = std::string(c.kind) + " " + std::to_string(c.km) + " km";
        ASSERT_TRUE(l.rec->ok) << tag;
        // The poles open apart: the first one at least a sixth of a cycle before the last.
        const auto& open = l.ev.localOpen;
        EXPECT_GT(*std::max_element(open.begin(), open.end()) -
                      *std::min_element(open.begin(), open.end()),
                  static_cast<uint32_t>(l.N() / 6))
            << tag;
        ExpectSteadyReading(l, std::max(0.02 * c.km, 0.15), tag);
        // After the clearing, at the cursor: the last position before the first pole opened.
        l.rec->Cursor(static_cast<int32_t>(*std::max_element(open.begin(), open.end())) + l.N());
        const ohm::Reading at = ohm::PlanReading(l.Host(), ReadingMode::Cursor);
        ASSERT_TRUE(at.value) << tag << ": " << at.note;
        EXPECT_LE(at.from, l.LastAllowed()) << tag << ": " << at.note;
        EXPECT_GE(at.from, l.LastAllowed() - l.N() / 8) << tag << ": " << at.note;
        for (const auto& [kind, j] : FaultLoops(c.kind)) {
            const std::string row = l.rec->Loop(ReadingMode::Cursor, kind, j);
            EXPECT_NEAR(Km(row), c.km, std::max(0.02 * c.km, 0.15)) << tag << ": " << row;
        }
    }
}

// The far end opens 30 ms before the relay's end: the reading comes from before that opening,
// where the method reads the steady fault fed from both ends, not from the opening's transient.
TEST(LineFaults, FarEndOpeningFirst) {
    recgen::LineModel m = Model("ag", 45, 20);
    m.loadAmps = 900;
    m.remoteOpenSeconds = 0.06;
    m.localOpenSeconds = 0.09;
    Line l(m);
    ASSERT_TRUE(l.rec->ok);
    const uint32_t farOpen = *std::min_element(l.ev.remoteOpen.begin(), l.ev.remoteOpen.end());
    const uint32_t nearOpen = *std::min_element(l.ev.localOpen.begin(), l.ev.localOpen.end());
    EXPECT_EQ(l.ev.firstChange, farOpen);
    EXPECT_GT(nearOpen, farOpen + static_cast<uint32_t>(l.N()));
    ExpectSteadyReading(l, 0.2, "ag 45 km, far end first");
    // The far end's opening moves the method's reading: the stretch after it is another state.
    EXPECT_GT(std::abs(l.Method(2, LoopKind::Earth, 0) - l.Method(1, LoopKind::Earth, 0)), 0.5);
}

// A fault that changes its kind: read before the change, from the first kind's steady stretch;
// a change within the cycle and a half after the inception leaves no window for it.
TEST(LineFaults, FaultChangingItsKind) {
    struct Case {
        double after;
        bool read;
    };
    for (const Case& c : {Case{0.08, true}, Case{0.022, false}}) {
        recgen::LineModel m = Model("ag", 50, 1);
        m.evolveTo = "abg";
        m.localOpenSeconds = m.remoteOpenSeconds = 0.14;
        m.evolveSeconds = c.after;
        Line l(m);
        ASSERT_TRUE(l.rec->ok);
        ASSERT_EQ(l.ev.firstChange, l.ev.evolve);
        l.rec->Cursor(static_cast<int32_t>(l.ev.evolve) + l.N());
        const ohm::Reading r = ohm::PlanReading(l.Host(), ReadingMode::Fault);
        const std::string note = l.rec->Note(ReadingMode::Fault);
        if (c.read) {
            ExpectSteadyReading(l, 0.5, "ag, then abg");
            EXPECT_EQ(note.rfind("fault ", 0), 0u) << note;
        } else {
            EXPECT_FALSE(r.value) << note;
            EXPECT_NE(note.find("too short for a distance"), std::string::npos) << note;
            EXPECT_EQ(l.rec->Loop(ReadingMode::Cursor, LoopKind::Earth, 0), "a phase : ------km");
        }
    }
}

// The locator's table on the line model: every fault kind, near and far, bolted and through a
// resistance, load both ways, 50 and 60 Hz at 24 to 96 samples a cycle, with the far end fed or
// a load only, voltages from the bus or the line side, with and without a residual channel.
TEST(LineFaults, EveryKindReadsTheMethodInTheSteadyStretch) {
    struct Rate {
        double frequency;
        uint16_t fs;
    };
    const Rate rates[] = {{50, 1200}, {50, 2400}, {50, 4800}, {60, 1920}, {60, 3840}, {60, 5760}};
    const char* kinds[] = {"ag", "bg", "cg", "ab", "bc", "ca", "abg", "bcg", "cag", "abc"};
    int k = 0;
    for (const char* kind : kinds)
        for (double km : {6.0, 60.0, 114.0})
            for (double ohm : {0.0, 10.0}) {
                const Rate rate = rates[k % 6];
                recgen::LineModel m = Model(kind, km, ohm);
                m.frequency = rate.frequency;
                m.loadAngleDeg = (k % 2) ? 180.0 + 15.0 : 15.0;
                m.loadAmps = 200.0 + 100.0 * (k % 9);
                m.faultSeconds = 0.2 + 0.0013 * (k % 7);
                m.localOpenSeconds = 0.08 + 0.002 * (k % 3);
                m.remoteOpenSeconds = 0.07 + 0.003 * (k % 5);
                m.remoteSource = k % 7 != 3;
                m.lineSideVt = k % 4 == 1;
                m.residualChannel = k % 5 != 2;
                ++k;
                Line l(m, rate.fs, 0.45);
                ExpectSteadyReading(l, std::max(0.015 * km, 0.3),
                                    std::string(kind) + " " + std::to_string(km) + " km " +
                                        std::to_string(ohm) + " ohm " + std::to_string(rate.fs) +
                                        " Hz rate, case " + std::to_string(k));
            }
}

// Where the window has no distance, or a reading of less than a steady cycle, it says so.
TEST(LineFaults, WhatTheWindowSaysWithoutASteadyReading) {
    // A healthy record: no fault, whatever the cursor.
    recgen::LineModel healthy = Model("", 45, 0);
    Line h(healthy);
    ASSERT_TRUE(h.rec->ok);
    for (int32_t at : {0, h.N() * 3, h.N() * 10})
        for (ReadingMode mode : {ReadingMode::Fault, ReadingMode::Cursor}) {
            h.rec->Cursor(at);
            EXPECT_EQ(h.rec->Note(mode), "no fault found on this record") << at;
            EXPECT_EQ(h.rec->Loop(mode, LoopKind::Earth, 0), "a phase : ------km") << at;
            EXPECT_EQ(h.rec->Loop(mode, LoopKind::PhaseToPhase, 1), "bc phase : ------km") << at;
        }

    // A fault cleared quickly: its steady stretch is shorter than a cycle (read, and said so),
    // or shorter than the windows after the first half cycle (no distance, and why).
    struct Short {
        double openSeconds;
        bool read;
    };
    for (const Short& s : {Short{0.040, true}, Short{0.026, false}}) {
        recgen::LineModel m = Model("ag", 30, 0);
        m.lineKm = 60;
        m.localOpenSeconds = m.remoteOpenSeconds = s.openSeconds;
        Line l(m);
        ASSERT_TRUE(l.rec->ok);
        l.rec->Cursor(static_cast<int32_t>(l.ev.fault) + l.N());
        const int32_t length = static_cast<int32_t>(l.ev.firstChange - l.ev.fault);
        const int32_t n = l.N();
        const std::string note = l.rec->Note(ReadingMode::Fault);
        const std::string row = l.rec->Loop(ReadingMode::Fault, LoopKind::Earth, 0);
        if (s.read) {
            ASSERT_GT(length, n / 2 + ohm::DistanceSpan(n));
            ASSERT_LT(length, n / 2 + ohm::DistanceSpan(n) + n);
            EXPECT_NE(note.find("less than a steady cycle"), std::string::npos) << note;
            // Read early, in the decaying offset: near the distance, not at it.
            EXPECT_NEAR(Km(row), 30.0, 4.0) << row;
            const ohm::Reading r = ohm::PlanReading(l.Host(), ReadingMode::Fault);
            EXPECT_GE(r.from, l.FirstAllowed());
            EXPECT_LE(r.to, l.LastAllowed());
        } else {
            ASSERT_LT(length, n / 2 + ohm::DistanceSpan(n));
            ASSERT_GT(length, ohm::DistanceSpan(n));
            EXPECT_EQ(row, "a phase : ------km");
            EXPECT_NE(note.find("too short for a distance"), std::string::npos) << note;
            EXPECT_EQ(l.rec->Loop(ReadingMode::Cursor, LoopKind::Earth, 0), "a phase : ------km");
        }
    }
}

// Without a residual-current channel the earth loops take Ia + Ib + Ic and say so; with one they
// read the same.
TEST(LineFaults, EarthLoopsWithoutAResidualChannel) {
    // The store holds one record at a time: the rows of the record with its residual channel
    // first.
    recgen::LineModel m = Model("bg", 40, 2);
    std::vector<std::string> own;
    {
        Line with(m);
        ASSERT_TRUE(with.rec->ok);
        with.rec->Cursor(static_cast<int32_t>(with.ev.fault) + with.N());
        for (ReadingMode mode : {ReadingMode::Fault, ReadingMode::Cursor})
            for (int j = 0; j < 3; ++j) own.push_back(with.rec->Loop(mode, LoopKind::Earth, j));
        EXPECT_EQ(rows::TextAt(with.rec->Picture(ReadingMode::Fault), 8, 270), "ground fault");
    }
    m.residualChannel = false;
    Line without(m);
    ASSERT_TRUE(without.rec->ok);
    EXPECT_EQ(without.Host().SetChannel(1, kSouI0), -1);
    without.rec->Cursor(static_cast<int32_t>(without.ev.fault) + without.N());
    size_t row = 0;
    for (ReadingMode mode : {ReadingMode::Fault, ReadingMode::Cursor})
        for (int j = 0; j < 3; ++j, ++row) {
            const std::string sum = without.rec->Loop(mode, LoopKind::Earth, j);
            EXPECT_FALSE(std::isnan(Km(sum))) << sum;
            EXPECT_NEAR(Km(sum), Km(own[row]), 0.011) << own[row] << " / " << sum;
        }
    EXPECT_NEAR(Km(without.rec->Loop(ReadingMode::Fault, LoopKind::Earth, 1)), 40.0, 1.0);
    EXPECT_EQ(rows::TextAt(without.rec->Picture(ReadingMode::Fault), 8, 270),
              "ground, I0=Ia+Ib+Ic");
}
