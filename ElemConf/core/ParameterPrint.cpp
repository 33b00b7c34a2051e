/*
 * Renders the parameter-list print as pictures: one page for the AC or DC channel list, or a run
 * of pages for the relay settings. Each row is one fixed-width text line built by AcPrintLine,
 * DcPrintLine or RelayParameterLine, and LineY turns line positions into y in 0.1 mm. Both
 * builders read the sheet's data only through the SheetRefs they are given.
 */
#include "ElemConf/core/ParameterPrint.h"

#include <cmath>
#include <cstdio>

#include "common/Units.h"
#include "ElemConf/core/ElementPages.h"
#include "ElemConf/core/RelayPage.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"

namespace elemconf {

const char* const kParameterListBanner = "             ********  Parameter List  ********";
const char* const kRelayJobName = "Setting Relay";

namespace {

// Print names by colour code. Codes 1 to 6 and 9 to 14 carry the same six names in different
// orders, 8 is "Gray", and 7 and 15 print as two spaces.
const char* const kPrintColours[16] = {"Black", "Red",  "Green",  "Yellow", "Blue", "Purple",
                                       "Cyan",  "  ",   "Gray",   "Blue",   "Red",  "Purple",
                                       "Green", "Cyan", "Yellow", "  "};

// Formats into a 256-byte buffer; snprintf cuts off any longer output.
std::string Format(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

// Codes 1..25 come out left-aligned in three characters, so "Va" becomes "Va ". Code 0 and codes
// out of range print "---", which has the same width.
std::string PrintPhaseName(int scheme, int code) {
    if (code <= 0 || code >= kPhaseCodes) return "---";
    return Format("%-3s", PhaseName(scheme, code));
}

const char* PrintColourName(int code) {
    return code >= 0 && code < 16 ? kPrintColours[code] : "  ";
}

// Recorder unit names are cut to 7 CP932 bytes. Any code without a case here, 113 included, prints
// five spaces.
std::string PrintAcUnitText(uint16_t unit) {
    switch (unit) {
        case 0: return " V/mm";
        case 1: return " A/mm";
        case 128: return "kV/mm";
        case 129: return "kA/mm";
        default: break;
    }
    if (unit >= 144 && unit <= 255) return platform::Cp932Truncate(GetUnitNameByCode(unit), 7);
    return "     ";
}

std::string AcPrintLine(int channel, const OscChannelRecord& rec, int scheme) {
    const std::string name = platform::FixedStr(rec.Name);
    const std::string element = platform::FixedStr(rec.Element);
    // The fixed widths are: channel 2, name 32, element 12, phase 3, ratio 9 with two decimals,
    // and unit 5. %-Ns pads but does not cut, so a longer field pushes the later columns to the
    // right.
    std::string line = Format("%2d %-32s %-12s %-3s      %9.2lf %-5s ", channel + 1, name.c_str(),
                              element.c_str(), PrintPhaseName(scheme, rec.Elem).c_str(),
                              LoadF64(&rec.Calib), PrintAcUnitText(rec.Unit).c_str());
    line += rec.Line == 0 ? std::string("  -- ") : Format("  %2d ", static_cast<int>(rec.Line));
    line += Format("%-6s", PrintColourName(rec.color));
    line += rec.Pole == 0 ? " Posi." : " Nega.";
    line += Format("    %5d ", static_cast<int>(rec.RatioOsc));
    line += Format("%5d", static_cast<int>(rec.RatioRy));
    return line;
}

std::string DcPrintLine(int channel, const OscChannelRecord& rec) {
    const std::string name = platform::FixedStr(rec.Name);
    const std::string element = platform::FixedStr(rec.Element);
    return Format("%2d %-32s %-12s  ", channel + 1, name.c_str(), element.c_str()) +
           PrintColourName(rec.color);
}

// Example: name "X1", value 10 and unit 1 give "    X1:  10.00ohm ". %2s right-aligns units of two
// characters and leaves longer ones whole.
std::string RelayParameterLine(const RelayParameter& p, double value) {
    const std::string name = platform::FixedStr(p.name);
    return Format("%6s:%7.2f%2s ", name.c_str(), value, PrintUnitText(p.unit));
}

// NaN and values at or below -1e9 give -1000000000, and values above 1e9 give 1000000000, so the
// int cast never sees a double out of range. Example: position 54 at step -3.5 gives -189.
int LineY(double position, double lineStep) {
    const double y = std::trunc(position * lineStep);
    if (!(y > -1e9)) return -1000000000;
    if (y > 1e9) return 1000000000;
    return static_cast<int>(y);
}

pic::Picture BuildListPage(int32_t mode, const SheetRefs& sheet, const std::string& title,
                           double lineStep, const pic::Font& font, int scheme, int dcCount) {
    pic::Picture page(pic::Space::Page01mm);
    page.SetFont(font);
    auto line = [&](double position, const std::string& text) {
        page.Text(8, LineY(position, lineStep), text);
    };
    int o = 0;
    // The banner and title are added only for a negative step, and every other line then moves 80
    // positions further along.
    if (lineStep < 0) {
        o = 80;
        line(14, kParameterListBanner);
        line(54, Format("%s", title.c_str()));
    }
    if (mode == kPrintAc) {
        line(o + 14, "AC element");
        line(o + 34, std::string("Ch. Line name                       Element      Phase ") +
                         "Ratio(PT/CT) Unit  Line Color  Polarity (OSC) (Ry)");
        // Row c sits at o + 54 + 20c; channel index 3 under the banner is at 80 + 54 + 60 = 194. A
        // null sheet.ac prints the headings alone.
        if (sheet.ac)
            for (int c = 0; c < kAnalogChannels; ++c)
                line(o + 54 + 20 * c, AcPrintLine(c, sheet.ac[c], scheme));
    } else if (mode == kPrintDc) {
        line(o + 14, "DC element");
        line(o + 34, "Ch. Line Name                       Element       Color");
        // Any dcCount other than 32 prints 30 rows.
        const int n = dcCount == 32 ? 32 : 30;
        if (sheet.dc)
            for (int c = 0; c < n; ++c) line(o + 54 + 20 * c, DcPrintLine(c, sheet.dc[c]));
    }
    return page;
}

// Example: h = 50 gives d = 40 and limit = 2 x (50 + 880) = 1860.
RelayPrintLayout RelayLayout(int h) {
    RelayPrintLayout l;
    l.h = h;
    l.d = static_cast<int>(std::trunc(0.8 * h));
    l.limit = 2 * (h + 22 * l.d);
    return l;
}

std::vector<pic::Picture> BuildRelayPages(const SheetRefs& sheet, const std::string& title,
                                          double lineStep, int h, const pic::Font& font) {
    // Lines are placed at -LineY of a positive step, so the relay pages run the same way whatever
    // sign the caller's step has.
    const double step = std::fabs(lineStep);
    const RelayPrintLayout l = RelayLayout(h);
    // Without a sheet catalogue, the built-in catalogue supplies the type and parameter names.
    const RelayCatalogue& cat = sheet.catalogue ? *sheet.catalogue : BuiltInCatalogue();
    std::vector<pic::Picture> pages;
    bool open = false;
    long long counter = 0;

    auto at = [&](long long position, int x, const std::string& text) {
        pages.back().Text(x, -LineY(static_cast<double>(position), step), text);
    };
    // Each page puts the banner, title and job name at h, 2h and 4h, then resets counter to 3h.
    // The first body line, drawn at counter + 2h after one step of d, lands at 5h + d.
    auto startPage = [&] {
        pages.emplace_back(pic::Space::Page01mm);
        pages.back().SetFont(font);
        open = true;
        at(h, h, kParameterListBanner);
        at(2LL * h, h, Format("%s", title.c_str()));
        at(4LL * h, h, kRelayJobName);
        counter = 3LL * h;
    };
    auto body = [&](int x, const std::string& text) { at(counter + 2LL * h, x, text); };
    // A full page is ended; a new one follows unless the print has just finished.
    auto check = [&](bool finished, int nextType) {
        // A page ends only once counter has passed the limit, which is checked after each relay
        // and each registration, so a page can run past the limit by one relay's lines. The new
        // page gets one extra step of d when the next slot holds a type above 0.
        if (!open || counter <= l.limit) return;
        open = false;
        if (finished) return;
        startPage();
        if (nextType > 0) counter += l.d;
    };

    startPage();
    // For each registration: its name, then each printed slot with its type name and its used
    // parameters. Every line advances counter by d, and each relay adds one more spacer step.
    for (int reg = 0; reg < kRelayRegistrations; ++reg) {
        const RelayElementRecord* slots =
            sheet.relays ? sheet.relays + reg * kRelaysPerRegistration : nullptr;
        const std::string name = sheet.names
                                     ? platform::FixedStr(sheet.names[reg], kRegistrationNameSize)
                                     : std::string();
        counter += l.d;
        if (open) body(2 * h, name);
        // Only the slots from the first one up to the first empty slot (type below 0) are counted
        // and printed.
        int n = 0;
        while (slots && n < kRelaysPerRegistration && slots[n].type >= 0) ++n;
        for (int s = 0; s < n; ++s) {
            const RelayElementRecord& r = slots[s];
            counter += l.d;
            if (open) body(3 * h, RelayTypeName(cat, r.type));
            if (const RelayType* type = FindRelayType(cat, r.type)) {
                const int used = UsedParameterCount(*type);
                for (int i = 0; i < used; ++i) {
                    counter += l.d;
                    if (open)
                        body(4 * h, RelayParameterLine(type->params[i], LoadF64(&r.value[i])));
                }
            }
            counter += l.d;
            const bool last = s + 1 == n;
            check(last && reg == kRelayRegistrations - 1,
                  s + 1 < kRelaysPerRegistration ? slots[s + 1].type : -1);
        }
        check(reg == kRelayRegistrations - 1, -1);
    }
    return pages;
}

}  // namespace elemconf
