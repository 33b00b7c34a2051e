/*
 * Builds the RMS and phase table at the active cursor and draws it as text lines. ComputeTable
 * first gives each row its channel. If the cursor is at least one cycle in, it then computes the
 * reference row's RMS, then each phase row's RMS and angle against that reference, and last each
 * line-to-line row from its two phase rows, so the line rows must be handled after the phase rows.
 * BuildPicture recomputes the table on every call and turns each row except 7 and 15 into one
 * language-text line, starting the reference row's line with '*'.
 */
#include "Plg_Rms/RmsLines.h"

#include <cmath>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "plugin/ResultLook.h"
#include "plugin/ValueRules.h"

namespace rms {

namespace {

bool AcceptedUnit(uint16_t unit) {
    return unit == 0 || unit == 1 || unit == 65 || unit == 113 || unit == 128 || unit == 129;
}

bool PhaseRow(int row) { return (row >= 0 && row <= 3) || (row >= 8 && row <= 11); }
bool LineRow(int row) { return (row >= 4 && row <= 6) || (row >= 12 && row <= 14); }

// Channel of a row: voltage rows from the selected voltage set, current rows from the selected
// main-feeder current set; rows 7 and 15 have none.
int RowChannel(const plugin::HostView& host, int row) {
    if (row >= 0 && row <= 3) return host.SetChannel(0, row);
    // A line-to-line row carries the channel of the first phase of its pair: row 5 (bc) reads set
    // 0 entry 1.
    if (row >= 4 && row <= 6) return host.SetChannel(0, row - 4);
    // Current rows read entries 4-7 of set 1, so row 9 is SetChannel(1, 5), and line row 13 is
    // also SetChannel(1, 5).
    if (row >= 8 && row <= 11) return host.SetChannel(1, row - 4);
    if (row >= 12 && row <= 14) return host.SetChannel(1, row - 8);
    return -1;
}

// Line-to-line partner: a-b, b-c, c-a.
int Partner(int row) { return (row % 4 == 2) ? row - 2 : row + 1; }

}  // namespace

Table ComputeTable(const plugin::HostView& host) {
    Table t;
    for (int r = 0; r < kRows; ++r) t.rows[r].channel = RowChannel(host, r);

    const int refSlot = host.ReferenceSlot();
    // Slots 0-3 are rows 0-3; higher slots skip the four voltage line rows, so slot 5 becomes row
    // 9.
    if (refSlot >= 0) t.referenceRow = refSlot < 4 ? refSlot : refSlot + 4;

    const int32_t n = host.N();
    int32_t p = 0;
    // Without a cycle length, an active position or a position at least N, every row keeps its
    // channel but no value (-1.0).
    if (!host.ActivePos(p) || p < n || n < 1) return t;  // every row keeps no value
    const int henseiType = host.HenseiType();
    const int isouMode = host.IsouMode();

    // The reference RMS (no Conv test). A reference below the noise floor gives no angle.
    const int16_t* refWin = nullptr;
    bool refSignal = false;
    double refHosei = 0.0;
    if (t.referenceRow >= 0) {
        const int rc = t.rows[t.referenceRow].channel;
        const OscChannelRecord* ch = host.Channel(rc);
        refWin = host.Window(rc, p);
        if (ch != nullptr && refWin != nullptr) {
            // The reference's RMS is taken without the unit and PhasorUsable checks that the phase
            // rows get.
            t.referenceRms = CalcRms(refWin, n, plugin::ChannelScale(*ch, henseiType));
            refHosei = plugin::ChannelHosei(*ch);
            refSignal = plugin::WindowHoldsSignal(refWin, n);
        }
    }

    for (int r = 0; r < kRows; ++r) {
        if (!PhaseRow(r)) continue;
        RowValues& v = t.rows[r];
        const OscChannelRecord* ch = host.Channel(v.channel);
        const int16_t* win = host.Window(v.channel, p);
        // A missing channel or window, or a unit code outside the accepted list, leaves the row's
        // magnitude at -1.0.
        if (ch == nullptr || win == nullptr || !AcceptedUnit(ch->Unit)) continue;
        v.magnitude = plugin::PhasorUsable(*ch)
                          ? CalcRms(win, n, plugin::ChannelScale(*ch, henseiType))
                          : -1.0;
        // An angle needs a reference window holding signal and both RMS values at least 0.01, so
        // an unusable channel's -1.0 never gets one.
        if (refWin != nullptr && refSignal && t.referenceRms >= 0.01 && v.magnitude >= 0.01 &&
            plugin::WindowHoldsSignal(win, n)) {
            const double lag = CalcPhaseAngle(refWin, win, n, refHosei, plugin::ChannelHosei(*ch));
            v.angle = plugin::DisplayAngle(lag, isouMode);
        }
    }

    for (int r = 0; r < kRows; ++r) {
        if (!LineRow(r)) continue;
        // The partner wraps around: row 6 gives q = 4, so row 6 is taken from phase rows 2 and 0.
        const int q = Partner(r);
        RowValues& v = t.rows[r];
        const RowValues& a = t.rows[r - 4];
        const RowValues& b = t.rows[q - 4];
        // Phase angles exist only with magnitudes of at least 0.01, so a line value is never built
        // from a -1.0 magnitude.
        if (v.channel < 0 || t.rows[q].channel < 0 || a.angle < 0.0 || b.angle < 0.0) continue;
        plugin::PhasorDifference(a.magnitude, a.angle, b.magnitude, b.angle, v.magnitude, v.angle);
    }
    return t;
}

pic::Picture BuildPicture(const plugin::HostView& host) {
    const int lang = host.Language();
    pic::Picture pic = plugin::ResultPicture(lang);

    const std::string head = plugin::FormatText("%s%s", GetLangText(lang, 35),
                                                plugin::RatioCaption(lang, host.HenseiType()));
    pic.Text(
        8, 4,
        plugin::FormatText("%s %s", head.c_str(), plugin::AngleCaption(lang, host.IsouMode())));

    const Table t = ComputeTable(host);
    const int scheme = host.LabelScheme();
    for (int r = 0; r < kRows; ++r) {
        if (r == 7 || r == 15) continue;
        const RowValues& v = t.rows[r];
        const char* label = plugin::PhaseLabel(lang, scheme, r);
        std::string unitText = GetLangText(lang, 5);
        double shown = v.magnitude;
        // Without a channel, the magnitude is shown as computed, with language text 5 as its unit.
        if (const OscChannelRecord* ch = host.Channel(v.channel))
            shown = plugin::ValueWithUnit(host, ch->Unit, v.magnitude, unitText);
        std::string line;
        // Text 38 takes only the label; text 37 adds the value, unit and angle; text 36 adds the
        // value and unit.
        if (v.magnitude < 0.0)
            line = plugin::FormatText(GetLangText(lang, 38), label);
        else if (v.angle >= 0.0)
            line =
                plugin::FormatText(GetLangText(lang, 37), label, shown, unitText.c_str(), v.angle);
        else
            line = plugin::FormatText(GetLangText(lang, 36), label, shown, unitText.c_str());
        // The line's first character is overwritten with '*', not inserted before it.
        if (r == t.referenceRow && !line.empty()) line[0] = '*';
        // Row r is drawn at y = 24 + 20r, so row 8 is at 184.
        pic.Text(8, 24 + 20 * r, line);
    }

    pic.Text(8, kTimeLineY, plugin::TimeLine(host));
    return pic;
}

}  // namespace rms
