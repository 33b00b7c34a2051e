/*
 * Computes three-phase P and Q at the active cursor and draws them, with the power factor when
 * Flag_PF is 1. ComputeTable starts from the reference request at the cursor and adds the three
 * voltages of set 0 and the three currents of set 1 as inputs 0-5. It returns an empty table at
 * the first missing or unusable channel, or when a whole group is below the noise floor.
 * BuildPicture derives the power factor and its angle from P and Q only when it draws.
 */
#include "Plg_Watt/WattLines.h"

#include <cmath>
#include <string>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "plugin/ResultLook.h"
#include "plugin/ValueRules.h"

namespace watt {

bool ShowsPowerFactor(const plugin::HostView& host) {
    const ViewerSettings* s = host.Setting();
    return s != nullptr && s->Flag_PF == 1;
}

Table ComputeTable(const plugin::HostView& host) {
    Table t;
    int32_t p = 0;
    SeqCalcRequest req;
    if (!plugin::ReferenceRequestAtCursor(host, p, req)) return t;
    for (int k = 0; k < 6; ++k) {
        // k 0-2 are the voltages of set 0 and k 3-5 the currents of set 1, so k = 4 reads
        // SetChannel(1, kSouIa + 1).
        const int c = k < 3 ? host.SetChannel(0, kSouVa + k) : host.SetChannel(1, kSouIa + k - 3);
        const OscChannelRecord* ch = host.Channel(c);
        const int16_t* win = host.Window(c, p);
        if (ch == nullptr || win == nullptr || !plugin::PhasorUsable(*ch)) return t;
        req.inputs[k] = win;
        req.corrections[k] = plugin::ChannelHosei(*ch);
        // Currents use ChannelScaleMilli65 and voltages use ChannelScale.
        req.scales[k] = k < 3 ? plugin::ChannelScale(*ch, host.HenseiType())
                              : plugin::ChannelScaleMilli65(*ch, host.HenseiType());
    }
    // A line whose voltages or currents are all below the noise floor carries no power.
    if (!plugin::AnyWindowHoldsSignal(req.inputs, 3, req.n) ||
        !plugin::AnyWindowHoldsSignal(req.inputs + 3, 3, req.n))
        return t;
    CalcThreePhasePower(req);
    t.values = true;
    // CalcThreePhasePower leaves P in magnitudes[0] and Q in magnitudes[1].
    t.p = req.magnitudes[0];
    t.q = req.magnitudes[1];
    return t;
}

namespace {

std::string PowerLine(int lang, int labelId, int unitId, bool have, double x) {
    const char* label = GetLangText(lang, labelId);
    // Without values the line is text 57 showing only the label.
    if (!have) return plugin::FormatText(GetLangText(lang, 57), label);
    std::string prefix;
    // MetricPrefix scales the value, and its prefix is joined to the unit text.
    const double scaled = plugin::MetricPrefix(lang, x, prefix);
    const std::string unit = plugin::Format("%s%s", prefix.c_str(), GetLangText(lang, unitId));
    return plugin::FormatText(GetLangText(lang, 58), label, RoundToDigits(scaled, 2), unit.c_str());
}

}  // namespace

pic::Picture BuildPicture(const plugin::HostView& host) {
    return BuildPicture(host, ComputeTable(host));
}

pic::Picture BuildPicture(const plugin::HostView& host, const Table& t) {
    const int lang = host.Language();
    pic::Picture pic = plugin::ResultPicture(lang);
    pic.Text(8, 5, plugin::RatioCaption(lang, host.HenseiType()));

    pic.Text(8, 24, PowerLine(lang, 53, 55, t.values, t.p));
    pic.Text(8, 44, PowerLine(lang, 54, 56, t.values, t.q));

    const bool pf = ShowsPowerFactor(host);
    if (pf) {
        // This is the apparent power: P = 3 and Q = 4 give s = 5, a factor of 60 and an angle of
        // about 53.13 degrees.
        const double s = std::sqrt(t.p * t.p + t.q * t.q);
        if (!t.values || s == 0.0) {
            pic.Text(8, 64, plugin::FormatText(GetLangText(lang, 57), GetLangText(lang, 238)));
            pic.Text(8, 84, plugin::FormatText(GetLangText(lang, 57), GetLangText(lang, 240)));
        } else {
            // Using |P| keeps the factor between 0 and 100 whatever the sign of P, while atan2
            // keeps the sign of Q in the angle.
            const double factor = RoundToDigits(std::fabs(t.p) * 100.0 / s, 2);
            const double angle = RoundToDigits(std::atan2(t.q, t.p) * 180.0 / kCalcPi, 2);
            pic.Text(8, 64,
                     plugin::FormatText(GetLangText(lang, 241), GetLangText(lang, 238), factor,
                                        GetLangText(lang, 239)));
            pic.Text(8, 84,
                     plugin::FormatText(GetLangText(lang, 241), GetLangText(lang, 240), angle,
                                        GetLangText(lang, 17)));
        }
    }
    // The time line moves down to 124, below the two power-factor rows.
    pic.Text(8, pf ? 124 : 84, plugin::TimeLine(host));
    return pic;
}

}  // namespace watt
