#include "Plg_SeqComp/SeqCompLines.h"

#include <cmath>
#include <string>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "plugin/ResultLook.h"
#include "plugin/ValueRules.h"

namespace seqcomp {

namespace {

// Fills inputs first .. first + 2 of the request from entries `entry` .. `entry` + 2 of the
// selected set; false when one of the three gives no value or none of them is above the noise
// floor (a dead set has no components).
bool FillGroup(const plugin::HostView& host, int selection, int entry, int32_t p, int first,
               SeqCalcRequest& req) {
    for (int k = 0; k < 3; ++k) {
        const int c = host.SetChannel(selection, entry + k);
        const OscChannelRecord* ch = host.Channel(c);
        const int16_t* win = host.Window(c, p);
        if (ch == nullptr || win == nullptr || !plugin::PhasorUsable(*ch)) return false;
        req.inputs[first + k] = win;
        req.corrections[first + k] = plugin::ChannelHosei(*ch);
        req.scales[first + k] = plugin::ChannelScale(*ch, host.HenseiType());
    }
    return plugin::AnyWindowHoldsSignal(req.inputs + first, 3, req.n);
}

// Voltage unit by Va's unit code: V or kV for codes 0 and 128, else no unit and no scaling.
double VoltageValue(int lang, uint16_t unit, double x, std::string& unitText) {
    if (unit == 0 || unit == 128) {
        if (x >= 1000.0) {
            unitText = GetLangText(lang, 9);
            return x / 1000.0;
        }
        unitText = GetLangText(lang, 7);
        return x;
    }
    unitText = GetLangText(lang, 5);
    return x;
}

// Current unit by Ia's unit code: A (mA below 1 A with both mA switches) for codes 1 and 129,
// mA below 1 A for code 113, else no unit and no scaling.
double CurrentValue(const plugin::HostView& host, uint16_t unit, double x, std::string& unitText) {
    const int lang = host.Language();
    const ViewerSettings* s = host.Setting();
    const bool ma = s != nullptr && s->Flag_Disp_mA == 1 && s->Disp_mA == 1;
    if (unit == 1 || unit == 129 || unit == 113) {
        if (std::fabs(x) < 1.0 && (unit == 113 || ma)) {
            unitText = GetLangText(lang, 229);
            return x * 1000.0;
        }
        unitText = GetLangText(lang, 6);
        return x;
    }
    unitText = GetLangText(lang, 5);
    return x;
}

}  // namespace

Table ComputeTable(const plugin::HostView& host) {
    Table t;
    int32_t p = 0;
    SeqCalcRequest req;
    if (!plugin::ReferenceRequestAtCursor(host, p, req)) return t;
    t.voltages = FillGroup(host, 0, kSouVa, p, 0, req);
    t.currents = FillGroup(host, 1, kSouIa, p, 3, req);
    // The angles are against the reference: none against a reference below the noise floor.
    t.angles = plugin::WindowHoldsSignal(req.reference, req.n);
    req.computeVoltages = t.voltages ? 1 : 0;
    req.computeCurrents = t.currents ? 1 : 0;
    CalcSymmetricalComponents(req);
    const int isouMode = host.IsouMode();
    for (int r = 0; r < kRows; ++r) {
        t.magnitude[r] = req.magnitudes[r];
        t.angle[r] = plugin::DisplayAngle(req.angles[r], isouMode);
    }
    return t;
}

pic::Picture BuildPicture(const plugin::HostView& host) {
    const int lang = host.Language();
    pic::Picture pic = plugin::ResultPicture(lang);
    pic.Text(
        8, 4,
        plugin::FormatText(GetLangText(lang, 48), plugin::RatioCaption(lang, host.HenseiType()),
                           plugin::AngleCaption(lang, host.IsouMode())));

    const Table t = ComputeTable(host);
    for (int r = 0; r < kRows; ++r) {
        const bool voltage = r < 3;
        const char* label = GetLangText(lang, 42 + r);
        std::string line;
        if (!(voltage ? t.voltages : t.currents)) {
            line = plugin::FormatText(GetLangText(lang, 49), label);
        } else {
            std::string unitText;
            const OscChannelRecord* ch =
                host.Channel(host.SetChannel(voltage ? 0 : 1, voltage ? kSouVa : kSouIa));
            const uint16_t unit = ch != nullptr ? ch->Unit : 0;
            double shown = 0.0;
            double before = 0.0;  // the value that chooses between angle and dashes
            if (voltage) {
                shown = before = VoltageValue(lang, unit, t.magnitude[r], unitText);
            } else {
                before = CurrentValue(host, unit, t.magnitude[r], unitText);
                shown = RoundToDigits(before, 2);
            }
            if (before >= 0.01 && t.angles)
                line = plugin::FormatText(GetLangText(lang, 51), label, shown, unitText.c_str(),
                                          t.angle[r]);
            else
                line = plugin::FormatText(GetLangText(lang, 50), label, shown, unitText.c_str());
        }
        pic.Text(8, kRowY[r], line);
    }

    pic.Text(8, kTimeLineY, plugin::TimeLine(host));
    return pic;
}

}  // namespace seqcomp
