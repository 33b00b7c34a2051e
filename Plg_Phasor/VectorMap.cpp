/*
 * Computes and draws the vector map of one cursor. Paint runs the chain Position, ComputeValues,
 * AutoScale (when on) and BuildPicture, then advances the continuous view. Start arms that view at
 * state 0, and Reset restores default settings with a 100 ms range beginning at the cursor's time.
 * Continuous::state drives the sequence: a negative state draws at the cursor's own position,
 * while 0 and above is a step index whose time start + state * step picks the sample. Slots 0–7 of
 * Values come from the channel sets and the entries from 8 hold line-to-line differences; the list
 * and the drawing treat a negative angle or magnitude as absent.
 */
#include "Plg_Phasor/VectorMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "common/TimeText.h"
#include "plugin/ResultLook.h"
#include "plugin/ValueRules.h"

namespace vectormap {

namespace {

// Label text ids per "Flag_SouName" set: 0-7 phase, 8-15 line-to-line, 16-23 sequence quantities.
constexpr int kLabels[3][24] = {
    {73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,
     85, 86, 87, 84, 42, 43, 44, 88, 45, 46, 47, 88},
    {89, 90, 91,  76, 92, 93, 94, 80, 95, 96, 97, 84,
     98, 99, 100, 84, 42, 43, 44, 88, 45, 46, 47, 88},
    {74,  101, 89,  76, 78, 102, 92, 80, 103, 104, 105, 84,
     106, 107, 108, 84, 42, 43,  44, 88, 45,  46,  47,  88},
};

// LabelScheme selects the row of kLabels, and index picks the text within it.
const char* Label(const plugin::HostView& host, int index) {
    return GetLangText(host.Language(), kLabels[host.LabelScheme()][index]);
}

// Values can be computed only with at least one sample in the window and a positive sampling rate.
bool Usable(const plugin::HostView& host) { return host.N() >= 1 && host.Fs() > 0.0; }

// Slots 0–3 read set 0 and slots 4–7 read set 1; the slot number is passed unchanged to either
// set.
int SlotChannel(const plugin::HostView& host, int slot) {
    return slot < 4 ? host.SetChannel(0, slot) : host.SetChannel(1, slot);
}

double Rad(double deg) { return deg * kCalcPi / 180.0; }

}  // namespace

// Returns milliseconds: sample 5000 at 10000 Hz gives 500 ms. A non-positive rate or a failed
// CursorPos gives 0.
double CursorTime(const plugin::HostView& host, int cursor) {
    int32_t p = 0;
    const double fs = host.Fs();
    if (!(fs > 0.0) || !host.CursorPos(cursor, p)) return 0.0;
    return static_cast<double>(p) * 1000.0 / fs;
}

// A negative state returns the cursor's position, or 0 if CursorPos fails. Otherwise the time
// start + state * step is turned into a sample and clamped: start 10, step 2, state 3 asks for 16
// ms. Non-finite or negative samples give 0, and samples past the end give length − 1.
int32_t Position(const plugin::HostView& host, int cursor, const Continuous& c) {
    int32_t p = 0;
    if (c.state < 0) {
        host.CursorPos(cursor, p);
        return p;
    }
    const double fs = host.Fs();
    const int32_t length = host.CommonLength();
    const double v = static_cast<double>(SampleAtTime(c.state * c.step + c.start, fs));
    if (!std::isfinite(v) || v < 0.0) return 0;
    if (v >= static_cast<double>(length)) return std::max(0, length - 1);
    return static_cast<int32_t>(v);
}

// Channels and the reference slot are always filled, so the list can name channels even when
// nothing can be computed. Magnitudes and angles need a usable host and p of at least N.
Values ComputeValues(const plugin::HostView& host, const Settings& s, int32_t p) {
    Values v;
    v.position = p;
    for (int k = 0; k < 8; ++k) v.entries[k].channel = SlotChannel(host, k);
    v.referenceSlot = host.ReferenceSlot();
    const int32_t n = host.N();
    v.usable = Usable(host) && p >= n;
    if (!v.usable) return v;
    const int henseiType = host.HenseiType();

    // The windows of the usable slots.
    const int16_t* win[8] = {};
    // A slot gets a window only when it has a channel, a record and PhasorUsable passes; win stays
    // null otherwise.
    const OscChannelRecord* rec[8] = {};
    for (int k = 0; k < 8; ++k) {
        rec[k] = host.Channel(v.entries[k].channel);
        if (v.entries[k].channel >= 0 && rec[k] != nullptr && plugin::PhasorUsable(*rec[k]))
            win[k] = host.Window(v.entries[k].channel, p);
    }
    const int r = v.referenceSlot;
    // The reference window needs only a valid reference slot with a channel and a record;
    // PhasorUsable is not asked here.
    const int16_t* refWin = r >= 0 ? (v.entries[r].channel >= 0 && rec[r] != nullptr
                                          ? host.Window(v.entries[r].channel, p)
                                          : nullptr)
                                   : nullptr;
    // The reference's correction is 0 when there is no reference window.
    const double refHosei = refWin != nullptr ? plugin::ChannelHosei(*rec[r]) : 0.0;
    // Angles are taken between windows above the noise floor only.
    const bool refSignal = plugin::WindowHoldsSignal(refWin, n);

    // Three-phase mode: each slot gets its RMS. Its angle is set only when both the reference and
    // the slot's window hold signal; otherwise it keeps its default.
    if (s.displayMode == 0) {
        for (int k = 0; k < 8; ++k) {
            if (win[k] == nullptr) continue;
            Entry& e = v.entries[k];
            e.magnitude = CalcRms(win[k], n, plugin::ChannelScaleMilli65(*rec[k], henseiType));
            if (refSignal && plugin::WindowHoldsSignal(win[k], n))
                e.angle =
                    CalcPhaseAngle(refWin, win[k], n, refHosei, plugin::ChannelHosei(*rec[k]));
        }
        // Each pair's difference lands in entry 8 + its first slot: {1, 2} fills entry 9 and {6,
        // 4} fills entry 14. Entries 11 and 15 are never filled.
        static const int kPairs[6][2] = {{0, 1}, {1, 2}, {2, 0}, {4, 5}, {5, 6}, {6, 4}};
        for (const auto& pair : kPairs) {
            const Entry& a = v.entries[pair[0]];
            const Entry& b = v.entries[pair[1]];
            Entry& e = v.entries[8 + pair[0]];
            // The channel is copied even when the pair is skipped, so the list can still look up
            // the channel's unit.
            e.channel = a.channel;
            if (a.channel < 0 || b.channel < 0 || a.angle < 0.0 || b.angle < 0.0) continue;
            plugin::PhasorDifference(a.magnitude, a.angle, b.magnitude, b.angle, e.magnitude,
                                     e.angle);
        }
        return v;
    }

    // Symmetrical components. Without a reference the magnitudes (which do not depend on the
    // orientation) are taken against any input wave, and no angle is shown.
    SeqCalcRequest q;
    q.n = n;
    // Inputs 0–2 are the voltage slots and 3–5 the current slots; slots 3 and 7 take no part. One
    // missing window turns off its whole set of three.
    const int slots[6] = {0, 1, 2, 4, 5, 6};
    bool volts = true;
    bool amps = true;
    for (int i = 0; i < 6; ++i) {
        const int k = slots[i];
        if (win[k] == nullptr) {
            (i < 3 ? volts : amps) = false;
            continue;
        }
        q.inputs[i] = win[k];
        q.corrections[i] = plugin::ChannelHosei(*rec[k]);
        q.scales[i] = plugin::ChannelScaleMilli65(*rec[k], henseiType);
    }
    // A set whose three windows are all below the noise floor has no components.
    if (volts && !plugin::AnyWindowHoldsSignal(q.inputs, 3, n)) volts = false;
    if (amps && !plugin::AnyWindowHoldsSignal(q.inputs + 3, 3, n)) amps = false;
    q.reference = refWin;
    q.referenceCorrection = refHosei;
    // Without a reference, the first input of a set still turned on serves as the reference for
    // the magnitudes.
    if (q.reference == nullptr)
        for (int i = 0; i < 6 && q.reference == nullptr; ++i)
            if ((i < 3 ? volts : amps) && q.inputs[i] != nullptr) q.reference = q.inputs[i];
    // With both sets turned off no reference is found, and v keeps only its channels.
    if (q.reference == nullptr) return v;
    q.computeVoltages = volts ? 1 : 0;
    q.computeCurrents = amps ? 1 : 0;
    CalcSymmetricalComponents(q);
    for (int i = 0; i < 6; ++i) {
        if (!(i < 3 ? volts : amps)) continue;
        Entry& e = v.entries[slots[i]];
        e.magnitude = q.magnitudes[i];
        // A fallback reference never holds signal here, because refSignal was taken from the null
        // refWin. So in that case no angle is set, and none is set for magnitudes below 0.01.
        if (refSignal && e.magnitude >= 0.01) e.angle = q.angles[i];
    }
    return v;
}

// Full scales never drop below 1, so a zero magnitude cannot become a divisor. Voltages 230, 231,
// 229 and 12 give a voltageFull of 231, shown as 23.1 per division. Entries from 8 on are not
// counted.
void AutoScale(Settings& s, const Values& v) {
    s.voltageFull = 1.0;
    s.currentFull = 1.0;
    for (int k = 0; k < 4; ++k) s.voltageFull = std::max(s.voltageFull, v.entries[k].magnitude);
    for (int k = 4; k < 8; ++k) s.currentFull = std::max(s.currentFull, v.entries[k].magnitude);
}

pic::Picture BuildPicture(const plugin::HostView& host, int cursor, const Settings& s,
                          const Values& v, double width, double height) {
    const int lang = host.Language();
    // u makes the kSquare-unit square fit the smaller side of the canvas; negative sizes give 0.
    const double u = std::max(0.0, std::min(width, height)) / kSquare;  // pixels per unit
    auto px = [u](double x, double y) { return pic::Point{x * u, y * u}; };
    const pic::Point label{10.0, 9.0};  // label offset in pixels

    pic::Picture p = plugin::ResultPicture(lang);
    p.SetPen(pic::kWhite);
    p.SetFill(pic::kWhite);
    p.Rect(0, 0, kSquare * u, kSquare * u);
    p.NoFill();

    // Axes, their labels, the ten division circles and the frame.
    const uint32_t purple = pic::Rgb(127, 0, 127);
    p.SetPen(purple);
    p.Line(0, kCentre * u, kSquare * u, kCentre * u);
    p.Line(kCentre * u, 0, kCentre * u, kSquare * u);
    // With IsouMode 1 the label ids swap in pairs, so each axis shows the other convention's text.
    const int lead[4] = {109, 110, 111, 112};
    const int lag[4] = {110, 109, 112, 111};
    const pic::Point axisAt[4] = {{2055, 1110}, {1110, 25}, {25, 1110}, {1110, 2100}};
    p.SetPen(pic::kBlack);
    for (int i = 0; i < 4; ++i) {
        const pic::Point q = px(axisAt[i].x, axisAt[i].y);
        p.Text(q.x, q.y, GetLangText(lang, host.IsouMode() == 1 ? lag[i] : lead[i]));
    }
    p.SetPen(purple, 0, pic::PenStyle::Dot);
    // Ten dotted circles, 100 units apart, around kCentre.
    for (int r = 100; r <= 1000; r += 100)
        p.Ellipse((kCentre - r) * u, (kCentre - r) * u, (kCentre + r) * u, (kCentre + r) * u);
    p.SetPen(pic::kBlack);
    p.Rect(0, 0, kSquare * u, kSquare * u);

    // Tips in the drawing's units, turned so that the reference lies on the convention's axis.
    const double rotation = host.IsouMode() * 90.0;
    auto tip = [&](int k, double full) {
        const Entry& e = v.entries[k];
        // A magnitude equal to full puts the tip kRadius units from the centre.
        const double m = kRadius * e.magnitude / full;
        return pic::Point{kCentre + m * std::cos(Rad(e.angle - rotation)),
                          kCentre + m * std::sin(Rad(e.angle - rotation))};
    };
    auto arrow = [&](pic::Point at, pic::Point towards) {
        // The arrowhead is two 80-unit strokes from at, 15 degrees on either side of the direction
        // towards the second point.
        const double dir = std::atan2(towards.y - at.y, towards.x - at.x);
        for (double turn : {15.0, -15.0}) {
            const double a = dir + Rad(turn);
            p.Line(at.x * u, at.y * u, (at.x + 80.0 * std::cos(a)) * u,
                   (at.y + 80.0 * std::sin(a)) * u);
        }
    };
    // Labels are black whatever the pen of their phasor.
    auto text = [&](pic::Point at, const char* t) {
        // The phasor's pen and width are put back after the black text.
        const pic::Pen pen = p.pen();
        p.SetPen(pic::kBlack);
        p.Text(at.x * u - label.x, at.y * u - label.y, t);
        p.SetPen(pen);
    };
    // When the values are not usable every angle reads as absent, so no phasor or triangle is
    // drawn.
    auto angleOf = [&](int k) { return v.usable ? v.entries[k].angle : -1.0; };

    // Line-to-line triangles between the phase tips.
    auto triangle = [&](int first, double full, uint32_t colour) {
        p.SetPen(colour, 10.0 * u);
        for (int j = first; j < first + 3; ++j) {
            if (angleOf(8 + j) < 0.0) continue;
            const int k = j == first + 2 ? first : j + 1;
            const pic::Point a = tip(j, full);
            const pic::Point b = tip(k, full);
            p.Line(a.x * u, a.y * u, b.x * u, b.y * u);
            text({(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}, Label(host, 8 + j));
            arrow(a, b);
        }
    };
    // Triangles are drawn only in three-phase mode, for a shown set whose phase+line option is
    // chosen.
    if (s.displayMode == 0 && s.showVoltage && s.voltageMode == 1)
        triangle(0, s.voltageFull, pic::Rgb(0, 0, 191));
    if (s.displayMode == 0 && s.showCurrent && s.currentMode == 1)
        triangle(4, s.currentFull, pic::Rgb(0, 191, 191));

    // Phasors from the centre (too small ones are listed but not drawn).
    auto phasors = [&](int first, double full, uint32_t colour) {
        for (int k = first; k < first + 4; ++k) {
            // Phasors under 0.2% of full are skipped: with full 1000, anything of 2 or less is not
            // drawn. The fourth slot of a set (3 or 7) is drawn in green.
            if (angleOf(k) < 0.0 || !(v.entries[k].magnitude / full > 0.002)) continue;
            p.SetPen(k == first + 3 ? pic::Rgb(0, 191, 0) : colour, 10.0 * u);
            const pic::Point a = tip(k, full);
            p.Line(a.x * u, a.y * u, kCentre * u, kCentre * u);
            const double dir = std::atan2(a.y - kCentre, a.x - kCentre);
            // The label sits 50 units beyond the tip, on the phasor's own direction.
            text({a.x + 50.0 * std::cos(dir), a.y + 50.0 * std::sin(dir)}, Label(host, k));
            arrow(a, {kCentre, kCentre});
        }
    };
    if (s.showVoltage) phasors(0, s.voltageFull, pic::Rgb(191, 0, 0));
    if (s.showCurrent) phasors(4, s.currentFull, pic::Rgb(191, 191, 0));

    // The list to the right of the square.
    p.SetPen(pic::kBlack);
    // The list begins 10 pixels right of the square, with rows 20 pixels apart.
    const double left = kSquare * u + 10.0;
    auto row = [&](int r, const std::string& t) { p.Text(left, 20.0 * r, t); };
    const bool threePhase = s.displayMode == 0;
    row(0, plugin::FormatText(GetLangText(lang, threePhase ? 113 : 114),
                              plugin::RatioCaption(lang, host.HenseiType()),
                              plugin::AngleCaption(lang, host.IsouMode())));
    Entry list[kEntries];
    int labels[kEntries];
    for (int j = 0; j < kEntries; ++j) {
        list[j] = v.entries[j];
        // In symmetrical mode both sets use the sequence labels 16 + (j % 8).
        labels[j] = threePhase ? j : 16 + (j % 8);
    }
    // Swapping puts the list in the order: phase voltages, voltage line-to-line (entries 8–11),
    // phase currents, current line-to-line (entries 12–15).
    if (threePhase)
        for (int j = 4; j < 8; ++j) {
            std::swap(list[j], list[j + 4]);
            std::swap(labels[j], labels[j + 4]);
        }
    const int count = threePhase ? 16 : 8;
    int r = 0;
    for (int j = 0; j < count; ++j) {
        // Rows 7 and 15 hold entries 11 and 15, which no pair fills, so they take no row.
        if (j == 7 || j == 15) continue;
        ++r;
        // r was already advanced, so slot 3 leaves one empty row between voltages and currents.
        if (!threePhase && j == 3) continue;  // an empty line between voltages and currents
        const Entry& e = list[j];
        const char* name = Label(host, labels[j]);
        std::string line;
        const OscChannelRecord* ch = host.Channel(e.channel);
        // A value is printed only for a usable computation with a known channel and a non-negative
        // magnitude; otherwise text 117 shows just the name.
        if (e.channel >= 0 && ch != nullptr && e.magnitude >= 0.0 && v.usable) {
            std::string unit;
            const double shown = plugin::ValueWithUnitOfBase(host, ch->Unit, e.magnitude, unit);
            if (e.angle >= 0.0)
                line = plugin::FormatText(GetLangText(lang, 115), name, shown, unit.c_str(),
                                          plugin::DisplayAngle(e.angle, host.IsouMode()));
            else
                line = plugin::FormatText(GetLangText(lang, 116), name, shown, unit.c_str());
        } else {
            line = plugin::FormatText(GetLangText(lang, 117), name);
        }
        // The reference row is marked by replacing the first character with '*'. The slot goes
        // through the swap first, so reference slot 5 marks row 9.
        if (threePhase && v.referenceSlot >= 0 && !line.empty() &&
            j == (v.referenceSlot < 4 ? v.referenceSlot : v.referenceSlot + 4))
            line[0] = '*';
        row(r, line);
    }
    if (!threePhase) ++r;  // one empty row before the scales
    // Full scales above 1000 are divided by 1000 and use text 9 as the unit instead of text 7: a
    // full scale of 5000 shows 0.5 per division.
    if (s.voltageFull > 1000.0)
        row(++r, plugin::FormatText(GetLangText(lang, 118), s.voltageFull / 1000.0 / 10.0,
                                    GetLangText(lang, 9)));
    else
        row(++r,
            plugin::FormatText(GetLangText(lang, 118), s.voltageFull / 10.0, GetLangText(lang, 7)));
    row(++r,
        plugin::FormatText(GetLangText(lang, 119), s.currentFull / 10.0, GetLangText(lang, 6)));
    const std::string origin = host.TimeMode() == 1 ? "Cursor0" : "Top";
    // The time line falls back to position 0 when the host has no usable window.
    row(++r, plugin::TimeLineAt(host, cursor, Usable(host) ? v.position : 0, origin));
    return p;
}

// Both per-division values must lie in [0.1, 100000]; amps are checked first, and NaN fails both
// tests.
int CheckScales(double voltsPerDiv, double ampsPerDiv) {
    if (!(ampsPerDiv >= 0.1 && ampsPerDiv <= 100000.0)) return 210;
    if (!(voltsPerDiv >= 0.1 && voltsPerDiv <= 100000.0)) return 211;
    return 0;
}

// The checks run in order and return the first failing text id. With fs 1000 and length 2000,
// start may go up to 2000 ms, and end must fall on sample 1999 or earlier.
int CheckContinuous(const plugin::HostView& host, const ContinuousEntry& e) {
    const double fs = host.Fs();
    const double length = host.CommonLength();
    if (!(fs > 0.0)) return 67;
    if (!(e.start >= 0.0 && e.start <= length * 1000.0 / fs)) return 67;
    // The end lands in a sample of the record (the last one's time as its field shows it too).
    if (!(e.end >= 0.0 && static_cast<double>(SampleAtTime(e.end, fs)) <= length - 1.0)) return 68;
    if (e.end < e.start) return 69;
    // The step must be positive and finite, and the refresh between 1 and 9999999 hundreds of
    // milliseconds.
    if (!(e.step > 0.0) || !std::isfinite(e.step)) return 70;
    // The field takes at most seven digits (a refresh period of 11.5 days).
    if (e.refreshUnits <= 0 || e.refreshUnits > 9999999) return 71;
    return 0;
}

// Keeps the time's own shortest text when it is no more than two characters longer than the text
// of its sample; otherwise uses the sample's text.
std::string TimeFieldText(const plugin::HostView& host, double ms) {
    const double fs = host.Fs();
    if (!(fs > 0.0)) return plugin::ShortestNumber(ms);
    const double sample = static_cast<double>(SampleAtTime(ms, fs));
    const std::string own = plugin::ShortestNumber(ms);
    // Samples beyond ±2e9 cannot become an int32_t, so the own text is returned for them.
    if (!(std::fabs(sample) <= 2.0e9)) return own;
    // A time as short as a typed one (at most two characters longer than the sample's own text)
    // is kept as it stands, so that the steps after it stay where they were.
    const std::string text = plugin::SampleTimeText(static_cast<int32_t>(sample), fs);
    return own.size() <= text.size() + 2 ? own : text;
}

// A failed CursorPos leaves that end at sample 0.
void BetweenCursors(const plugin::HostView& host, int cursor, std::string& start,
                    std::string& end) {
    int32_t p0 = 0, p = 0;
    host.CursorPos(0, p0);
    host.CursorPos(cursor, p);
    start = plugin::SampleTimeText(p0, host.Fs());
    end = plugin::SampleTimeText(p, host.Fs());
}

void AllArea(const plugin::HostView& host, std::string& start, std::string& end) {
    const int32_t length = host.CommonLength();
    // Starting at sample N matches the p >= N that ComputeValues requires.
    start = plugin::SampleTimeText(host.N(), host.Fs());
    end = plugin::SampleTimeText(std::max(length - 1, 0), host.Fs());
}

// Reset also returns the state to the Continuous default, which is what later decides whether the
// cursor position or a step is drawn.
void VectorMap::Reset(const plugin::HostView& host) {
    settings_ = Settings{};
    continuous_ = Continuous{};
    continuous_.start = CursorTime(host, cursor_);
    continuous_.end = continuous_.start + 100.0;
    values_ = Values{};
}

pic::Picture VectorMap::Paint(const plugin::HostView& host, double width, double height,
                              bool& ended) {
    ended = false;
    // The values are computed for the current state before it advances; values_ stays available to
    // Model() users until the next paint.
    values_ = ComputeValues(host, settings_, Position(host, cursor_, continuous_));
    if (settings_.autoScale) AutoScale(settings_, values_);
    pic::Picture p = BuildPicture(host, cursor_, settings_, values_, width, height);
    Continuous& c = continuous_;
    if (c.state >= 0) {
        // The test uses the state just drawn. With start 0, step 10 and end 25, the paints show 0,
        // 10, 20 and 30 ms, and the paint at 30 ms sets ended.
        if (c.state * c.step + c.start > c.end) {
            c.state = -1;
            ended = true;
        } else {
            ++c.state;
        }
    }
    return p;
}

// Refuses when the host has no usable window. The refresh is stored in milliseconds, so 5 units
// become 500, and state 0 starts the sequence at the start time.
bool VectorMap::Start(const plugin::HostView& host, const ContinuousEntry& e) {
    if (!Usable(host)) return false;
    continuous_.start = e.start;
    continuous_.end = e.end;
    continuous_.step = e.step;
    continuous_.refresh = static_cast<int32_t>(e.refreshUnits * 100);
    continuous_.state = 0;
    return true;
}

}  // namespace vectormap
