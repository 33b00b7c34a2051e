#include "Plg_Export/core/ExportCsv.h"

#include "platform/Encoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "calc/Calc.h"
#include "common/LangText.h"
#include "common/Units.h"
#include "plugin/ValueRules.h"

namespace textexport {

// "," and v as "%<width>.<precision>f", in one piece.
void AppendCell(std::string& out, double v, int width, int precision);

namespace {

// Label texts of the element mode's nine entries (Va Vb Vc Vo Ia Ib Ic Io, other-feeder Io) per
// label scheme.
constexpr int kElementLabelIds[3][9] = {
    {144, 145, 146, 147, 148, 149, 150, 151, 152},
    {153, 154, 155, 147, 156, 157, 158, 151, 152},
    {145, 159, 153, 147, 149, 160, 156, 151, 152},
};

const char kEmpty9[] = ",         ";
// Step counts up to here are exact in a double.
constexpr double kExactSteps = 9007199254740992.0;
const char kEmpty12[] = ",            ";

bool ItemOn(const ExportOptions& opts, int item) {
    if (item < 0 || item >= kItemCount || !opts.items[item]) return false;
    if (item == kItemHarmonics) return opts.mode == kModeOne;
    if (item == kItemSymmetrical || item == kItemPower || item == kItemImpedance)
        return opts.mode == kModeElement;
    return true;
}

double Conv(const OscChannelRecord& ch) {
    return LoadF64(reinterpret_cast<const char*>(&ch) + offsetof(OscChannelRecord, Conv));
}

bool Usable(const OscChannelRecord& ch) { return IsPhaseUsableChannel(ch); }

bool RecorderUnit(uint16_t unit) { return unit >= 144 && unit <= 255; }

bool BothMilliSwitches(const plugin::HostView& host) {
    const ViewerSettings* s = host.Setting();
    return s != nullptr && s->Flag_Disp_mA == 1 && s->Disp_mA == 1;
}

// Appends piece while the line stays within the limit; false when it did not fit.
bool AppendWithin(std::string& line, const std::string& piece) {
    if (line.size() + piece.size() > kLineLimit) return false;
    line += piece;
    return true;
}

// What the three-phase items take of their channels, looked up once per export: the element's
// voltage and current slots (Va Vb Vc Vo at kSouVa + i, Ia Ib Ic Io at kSouIa + i) and the
// reference channel, Disp.Kijun_ch.
struct PhaseChannels {
    struct Slot {
        int channel = -1;
        bool usable = false;  // a channel with Conv > 0
        double hosei = 0.0;
        double scale = 0.0;
        // Power and impedance take their currents in amperes, as their windows do (a unit-65
        // current is in mA).
        double scaleAmperes = 0.0;
        bool small = false;  // a current with five decimals in the sequence components
    };
    Slot slot[8];
    int reference = -1;
    bool haveReference = false;
    double referenceHosei = 0.0;
    int32_t n = 0;
    int isou = 0;
};

PhaseChannels SetupPhaseChannels(const plugin::HostView& host) {
    PhaseChannels pc;
    const int hensei = host.HenseiType();
    const bool milli = BothMilliSwitches(host);
    for (int slot = 0; slot < 8; ++slot) {
        PhaseChannels::Slot& s = pc.slot[slot];
        s.channel = slot < kSouIa ? host.SetChannel(0, slot) : host.SetChannel(1, slot);
        const OscChannelRecord* ch = host.Channel(s.channel);
        if (ch == nullptr) continue;
        s.usable = plugin::ChannelUsable(*ch);
        s.hosei = plugin::ChannelHosei(*ch);
        s.scale = plugin::ChannelScale(*ch, hensei);
        s.scaleAmperes = plugin::ChannelScaleMilli65(*ch, hensei);
        s.small = slot >= kSouIa && (milli || ch->Unit == 113);
    }
    pc.reference = host.ReferenceChannel();
    if (const OscChannelRecord* ch = host.Channel(pc.reference)) {
        pc.haveReference = true;
        pc.referenceHosei = plugin::ChannelHosei(*ch);
    }
    pc.n = host.N();
    pc.isou = host.IsouMode();
    return pc;
}

// One input of a three-phase or impedance request: a slot's window at p with its correction and
// scale; false when the channel is missing, has Conv <= 0 or has no whole window.
struct Input {
    const int16_t* window = nullptr;
    double hosei = 0.0;
    double scale = 0.0;
};

bool GetInput(const plugin::HostView& host, const PhaseChannels& pc, int slot, int32_t p,
              Input& in, bool amperes = false) {
    const PhaseChannels::Slot& s = pc.slot[slot];
    if (!s.usable) return false;
    const int16_t* win = host.Window(s.channel, p);
    if (win == nullptr) return false;
    in.window = win;
    in.hosei = s.hosei;
    in.scale = amperes ? s.scaleAmperes : s.scale;
    return true;
}

// The reference wave of the three-phase items: the reference channel's window at p; false
// without one (no such analog channel, or no whole cycle before p).
bool GetReference(const plugin::HostView& host, const PhaseChannels& pc, int32_t p, Input& ref) {
    if (!pc.haveReference) return false;
    const int16_t* win = host.Window(pc.reference, p);
    if (win == nullptr) return false;
    ref.window = win;
    ref.hosei = pc.referenceHosei;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cells, each appended to the row

void AppendEmpty(std::string& out, bool small) { out += small ? kEmpty12 : kEmpty9; }

// ",%9.2f", or ",%12.5f" for a small current.
void AppendNumber(std::string& out, bool small, double v) {
    AppendCell(out, v, small ? 12 : 9, small ? 5 : 2);
}

void AppendHarmonics(std::string& out, const plugin::HostView& host, int c, int32_t p) {
    const OscChannelRecord* ch = host.Channel(c);
    const bool small = SmallCurrent(host, ch);
    auto none = [&] {
        AppendEmpty(out, small);
        for (int k = 0; k < 10; ++k) AppendEmpty(out, false);
    };
    const int32_t n = host.N();
    const int16_t* win = host.Window(c, p);
    if (ch == nullptr || win == nullptr || !(Conv(*ch) > 0.0) || !Usable(*ch)) return none();
    const double scale = plugin::ChannelScale(*ch, host.HenseiType());
    const double base = CalcHarmonicRms(win, n, scale, 1);
    if (std::fabs(base) < 1e-5) return none();
    // Below the limit at the recorder's secondary the harmonics are not taken.
    const ViewerSettings* s = host.Setting();
    const int cls = UnitClass(ch);
    double limit = 0.0;
    if (s != nullptr && cls == 1) limit = s->Flag_A_Ham_Limit;
    if (s != nullptr && cls == 0) limit = s->Flag_V_Ham_Limit;
    if (CalcRms(win, n, plugin::ChannelScale(*ch, 1)) < limit) return none();
    AppendNumber(out, small, base);
    for (int order = 2; order <= 11; ++order)
        AppendNumber(out, false, CalcHarmonicRms(win, n, scale, order) / base * 100.0);
}

void AppendSymmetrical(std::string& out, const plugin::HostView& host, const PhaseChannels& pc,
                       int32_t p) {
    SeqCalcRequest req;
    Input ref;
    const bool haveRef = p >= pc.n && GetReference(host, pc, p, ref);
    bool volts = haveRef, amps = haveRef;
    for (int k = 0; k < 6; ++k) {
        Input in;
        if (!GetInput(host, pc, k < 3 ? kSouVa + k : kSouIa + k - 3, p, in)) {
            (k < 3 ? volts : amps) = false;
            continue;
        }
        req.inputs[k] = in.window;
        req.corrections[k] = in.hosei;
        req.scales[k] = in.scale;
    }
    if (volts || amps) {
        req.reference = ref.window;
        req.referenceCorrection = ref.hosei;
        req.n = pc.n;
        req.computeVoltages = volts ? 1 : 0;
        req.computeCurrents = amps ? 1 : 0;
        CalcSymmetricalComponents(req);
    }
    for (int r = 0; r < 6; ++r) {
        const bool voltage = r < 3;
        if (!(voltage ? volts : amps)) {
            AppendEmpty(out, false);
            AppendEmpty(out, false);
            continue;
        }
        const bool small = !voltage && pc.slot[kSouIa + r - 3].small;
        AppendNumber(out, small, req.magnitudes[r]);
        AppendNumber(out, false, plugin::DisplayAngle(req.angles[r], pc.isou));
    }
}

void AppendPower(std::string& out, const plugin::HostView& host, const PhaseChannels& pc,
                 int32_t p) {
    auto none = [&] {
        AppendEmpty(out, false);
        AppendEmpty(out, false);
    };
    Input ref;
    if (p < pc.n || !GetReference(host, pc, p, ref)) return none();
    SeqCalcRequest req;
    for (int k = 0; k < 6; ++k) {
        Input in;
        if (!GetInput(host, pc, k < 3 ? kSouVa + k : kSouIa + k - 3, p, in, k >= 3)) return none();
        req.inputs[k] = in.window;
        req.corrections[k] = in.hosei;
        req.scales[k] = in.scale;
    }
    req.reference = ref.window;
    req.referenceCorrection = ref.hosei;
    req.n = pc.n;
    CalcThreePhasePower(req);
    AppendNumber(out, false, RoundToDigits(req.magnitudes[0], 2));
    AppendNumber(out, false, RoundToDigits(req.magnitudes[1], 2));
}

void AppendImpedances(std::string& out, const plugin::HostView& host, const PhaseChannels& pc,
                      int32_t p) {
    Input ref;
    const bool haveRef = p >= pc.n && GetReference(host, pc, p, ref);
    // Inputs per quantity: Za Zb Zc Zo from (V_i, I_i); Zab Zbc Zca from (V_j, I_j, V_k, I_k).
    auto one = [&](const int* slots, int count, uint8_t kind) {
        auto none = [&] {
            AppendEmpty(out, false);
            AppendEmpty(out, false);
        };
        if (!haveRef) return none();
        CalcRequest req;
        req.reference = ref.window;
        req.referenceCorrection = ref.hosei;
        req.n = pc.n;
        req.rectangular = 0;
        req.trueRms = 0;
        for (int k = 0; k < count; ++k) {
            const int slot = slots[k];
            Input in;
            if (!GetInput(host, pc, slot, p, in, slot >= kSouIa)) return none();
            req.inputs[k] = in.window;
            req.corrections[k] = in.hosei;
            req.scales[k] = in.scale;
        }
        // No residual-current compensation.
        for (int k = 4; k < 8; ++k) req.corrections[k] = 0.0;
        req.kind = kind;
        CalcByKind(req);
        if (!(req.B >= 0.0)) return none();
        AppendNumber(out, false, req.A);
        AppendNumber(out, false, plugin::DisplayAngle(req.B, pc.isou));
    };
    for (int i = 0; i < 4; ++i) {
        const int slots[2] = {kSouVa + i, kSouIa + i};
        one(slots, 2, kCalcKindImpedance);
    }
    for (int i = 0; i < 3; ++i) {
        const int j = i, k = (i + 1) % 3;
        const int slots[4] = {kSouVa + j, kSouIa + j, kSouVa + k, kSouIa + k};
        one(slots, 4, kCalcKindImpedanceLineToLine);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

// "00" "01" ... "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v rounded to precision decimals (at most 5) as a whole number of units of the last decimal,
// when a double product decides it: the product v x 10^precision is off the exact one by at most
// half a unit in its last place, so unless it lies within a few of those of a half, it rounds
// to the whole number the exact product rounds to. False near halves and for large values.
bool ScaledInteger(double v, int precision, int64_t& units) {
    static constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
    if (precision < 0 || precision > 5 || !(std::fabs(v) < 1e9)) return false;
    const double x = std::fabs(v) * kPowers[precision];
    // x is below 2^63: the conversion truncates, which is the floor of a value not below 0.
    const int64_t whole = static_cast<int64_t>(x);
    const double frac = x - static_cast<double>(whole);  // exact
    if (std::fabs(frac - 0.5) <= 1e-9 * (x + 1.0)) return false;
    units = whole + (frac > 0.5 ? 1 : 0);
    return true;
}

}  // namespace

namespace {

// Writes v as "%<width>.<precision>f" into dst (room for 400 bytes); its length.
size_t FormatFixed(char* dst, double v, int width, int precision) {
    int64_t units = 0;
    if (ScaledInteger(v, precision, units)) {
        // The digits of the whole number from the last, two at a time, at least precision + 1 of
        // them, the point before the last precision; a minus sign whenever v has one (printf
        // writes "-0.00" too). They end a field of blanks, so that the padded text is its last
        // max(width, length) bytes.
        static constexpr char kBlanks[] = "                                                ";
        char field[48];
        std::memcpy(field, kBlanks, sizeof field);
        char* const end = field + 32;
        char* d = end;
        uint64_t u = static_cast<uint64_t>(units);
        auto pair = [&] {
            d -= 2;
            std::memcpy(d, kDigitPairs + 2 * (u % 100), 2);
            u /= 100;
        };
        for (int k = precision; k >= 2; k -= 2) pair();
        if (precision % 2 != 0) {
            *--d = static_cast<char>('0' + u % 10);
            u /= 10;
        }
        if (precision > 0) *--d = '.';
        while (u >= 100) pair();
        if (u >= 10) {
            pair();
        } else {
            *--d = static_cast<char>('0' + u);
        }
        if (std::signbit(v)) *--d = '-';
        const size_t n = static_cast<size_t>(end - d);
        const size_t length = width > 0 && n < static_cast<size_t>(width) ? width : n;
        if (length <= 16) {
            // One fixed-size copy; the bytes past the length are scratch (dst has the room).
            std::memcpy(dst, end - length, 16);
        } else if (length <= 32) {
            std::memcpy(dst, end - length, length);
        } else {
            std::memset(dst, ' ', length - n);
            std::memcpy(dst + length - n, d, n);
        }
        return length;
    }
    // Room for the longest fixed form of a finite double with the precisions the cells use.
    char digits[352];
    size_t n = 0;
    if (std::isfinite(v) && precision >= 0 && precision <= 17) {
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v,
                                                     std::chars_format::fixed, precision);
        if (r.ec != std::errc()) return 0;
        n = static_cast<size_t>(r.ptr - digits);
    } else {
        return 0;
    }
    const size_t pad = width > 0 && n < static_cast<size_t>(width) ? width - n : 0;
    std::memset(dst, ' ', pad);
    std::memcpy(dst + pad, digits, n);
    return pad + n;
}

// Writes "," and v as "%<width>.<precision>f" into dst (room for 402 bytes; widths below 48);
// its length.
size_t PutCell(char* dst, double v, int width, int precision) {
    dst[0] = ',';
    if (const size_t n = FormatFixed(dst + 1, v, width, precision)) return n + 1;
    // Infinities and NaN: printf's own text.
    const std::string text = plugin::Format("%*.*f", width, precision, v);
    std::memcpy(dst + 1, text.data(), std::min<size_t>(text.size(), 401));
    return std::min<size_t>(text.size(), 401) + 1;
}

}  // namespace

void AppendFixed(std::string& out, double v, int width, int precision) {
    char text[400];
    if (width >= 0 && width < 48) {
        if (const size_t n = FormatFixed(text, v, width, precision)) {
            out.append(text, n);
            return;
        }
    }
    // Infinities, NaN and precisions or widths the fast path does not take: printf's own text.
    out += plugin::Format("%*.*f", width, precision, v);
}

void AppendCell(std::string& out, double v, int width, int precision) {
    char text[402];
    out.append(text, PutCell(text, v, width, precision));
}

// ---------------------------------------------------------------------------------------------
// Channel table and classes

ChannelTable SetupChannelTable(const plugin::HostView& host, int mode, int channelNumber) {
    ChannelTable t;
    for (int& c : t.channel) c = -1;
    if (mode == kModeElement) {
        t.count = 9;
        for (int e = 0; e < 4; ++e) t.channel[e] = host.SetChannel(0, kSouVa + e);
        for (int e = 4; e < 8; ++e) t.channel[e] = host.SetChannel(1, e);
        t.channel[8] = host.SetChannel(2, kSouI0Other);
        const int scheme = host.LabelScheme();
        for (int e = 0; e < 9; ++e)
            t.label[e] = GetLangText(host.Language(), kElementLabelIds[scheme][e]);
    } else if (mode == kModeAll) {
        t.count = 16;
        for (int c = 0; c < 16; ++c) {
            t.channel[c] = c;
            t.label[c] = plugin::Format(",%dch", c + 1);
        }
    } else {
        t.count = 1;
        const int c = channelNumber < 1 ? -1 : channelNumber > 16 ? 15 : channelNumber - 1;
        t.channel[0] = c;
        t.label[0] = plugin::Format(",%dch", c + 1);
    }
    return t;
}

int UnitClass(const OscChannelRecord* ch) {
    if (ch == nullptr) return 2;
    switch (ch->Unit) {
        case 0:
        case 128: return 0;
        case 1:
        case 65:
        case 113:
        case 129: return 1;
        default: return 2;
    }
}

const char* UnitLetter(int unitClass) { return unitClass == 0 ? "V" : unitClass == 1 ? "A" : "-"; }

bool SmallCurrent(const plugin::HostView& host, const OscChannelRecord* ch) {
    if (ch == nullptr) return false;
    return ch->Unit == 113 || (BothMilliSwitches(host) && UnitClass(ch) == 1);
}

// ---------------------------------------------------------------------------------------------
// Header

bool NamesNeedUtf8(const plugin::HostView& host, const ChannelTable& table) {
    for (int e = 0; e < table.count; ++e) {
        if (host.Channel(table.channel[e]) == nullptr) continue;
        if (!names::Cp932Spells(host.ChannelName(table.channel[e])) ||
            !names::Cp932Spells(host.CircuitName(table.channel[e])))
            return true;
    }
    return false;
}

std::string ChannelSettingBlock(const plugin::HostView& host, const ChannelTable& table,
                                bool utf8) {
    // Language texts and labels are CP932; in a UTF-8 text they are converted.
    const auto text = [utf8](const std::string& cp932) {
        return utf8 ? platform::Cp932ToUtf8(cp932) : cp932;
    };
    const auto name = [utf8](const std::string& shown) {
        return utf8 ? shown : platform::Utf8ToCp932(shown);
    };
    std::string out = text(GetLangText(host.Language(), 129));
    for (int e = 0; e < table.count; ++e) {
        const bool used = host.Channel(table.channel[e]) != nullptr;
        out += text(table.label[e]);
        out += ',';
        if (used) out += name(host.ChannelName(table.channel[e]));
        out += ',';
        if (used) out += name(host.CircuitName(table.channel[e]));
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

HeaderLines BuildHeaderLines(const plugin::HostView& host, const ChannelTable& table,
                             const ExportOptions& opts) {
    const int lang = host.Language();
    const std::string ratio = plugin::RatioCaption(lang, host.HenseiType());
    HeaderLines h;
    h.caption = GetLangText(lang, 130);
    h.columns = "[msec]";

    // The per-entry items: one column per table entry, the caption over the first.
    auto perEntry = [&](int item, int captionId, bool withRatio) {
        if (!ItemOn(opts, item)) return;
        for (int e = 0; e < table.count; ++e) {
            const OscChannelRecord* ch = host.Channel(table.channel[e]);
            const std::string column =
                item == kItemFrequency
                    ? plugin::Format("%s[Hz]", table.label[e].c_str())
                    : plugin::Format("%s[%s]", table.label[e].c_str(), UnitLetter(UnitClass(ch)));
            if (!AppendWithin(h.columns, column)) break;
        }
        for (int e = 0; e < table.count; ++e) {
            const std::string piece =
                e == 0 ? std::string(GetLangText(lang, captionId)) + (withRatio ? ratio : "") : ",";
            if (!AppendWithin(h.caption, piece)) break;
        }
    };
    perEntry(kItemInstant, 131, true);
    perEntry(kItemRms, 132, true);
    perEntry(kItemFrequency, 133, false);

    if (ItemOn(opts, kItemHarmonics)) {
        const OscChannelRecord* ch = host.Channel(table.channel[0]);
        if (table.channel[0] >= 0) {
            const int cls = UnitClass(ch);
            AppendWithin(h.columns, GetLangText(lang, cls == 0 ? 232 : cls == 1 ? 233 : 134));
        }
        AppendWithin(h.caption,
                     plugin::Format("%s%s,,,,,,,,,,", GetLangText(lang, 135), ratio.c_str()));
    }
    if (ItemOn(opts, kItemSymmetrical)) {
        AppendWithin(h.columns, GetLangText(lang, 136));
        AppendWithin(h.caption,
                     plugin::Format("%s%s,,,,,,,,,,,", GetLangText(lang, 137), ratio.c_str()));
    }
    if (ItemOn(opts, kItemPower)) {
        AppendWithin(h.columns, GetLangText(lang, 138));
        AppendWithin(h.caption, plugin::Format("%s%s,", GetLangText(lang, 139), ratio.c_str()));
    }
    if (ItemOn(opts, kItemImpedance)) {
        AppendWithin(h.columns, GetLangText(lang, 140 + host.LabelScheme()));
        AppendWithin(h.caption,
                     plugin::Format("%s%s,,,,,,,,,,,,,", GetLangText(lang, 143), ratio.c_str()));
    }
    return h;
}

// ---------------------------------------------------------------------------------------------
// Rows

std::string BuildRow(const plugin::HostView& host, const ChannelTable& table,
                     const ExportOptions& opts, int32_t p) {
    std::string row;
    AppendRow(row, host, table, opts, p);
    return row;
}

namespace {

// The rows of one export. What each table entry's cells take of its channel (scale, decimals,
// whether it has values) is worked out once; the per-entry cells of a row are written into a
// buffer of the line's size and join the text in one piece.
class RowWriter {
public:
    RowWriter(const plugin::HostView& host, const ChannelTable& table, const ExportOptions& opts)
        : host_(host), table_(table), opts_(opts), n_(host.N()), fs_(host.Fs()) {
        instant_ = ItemOn(opts, kItemInstant);
        rms_ = ItemOn(opts, kItemRms);
        frequency_ = ItemOn(opts, kItemFrequency);
        symmetrical_ = ItemOn(opts, kItemSymmetrical);
        power_ = ItemOn(opts, kItemPower);
        impedance_ = ItemOn(opts, kItemImpedance);
        if (symmetrical_ || power_ || impedance_) phase_ = SetupPhaseChannels(host);
        const int hensei = host.HenseiType();
        for (int e = 0; e < table.count; ++e) {
            Entry& en = entries_[e];
            en.channel = table.channel[e];
            const OscChannelRecord* ch = host.Channel(en.channel);
            if (ch == nullptr) continue;
            en.small = SmallCurrent(host, ch);
            // The scale divides by Conv: a channel without a conversion factor has no value.
            en.instant = Conv(*ch) > 0.0;
            en.frequency = Usable(*ch);
            en.rms = en.instant && en.frequency;
            en.scale = plugin::ChannelScale(*ch, hensei);
            en.recorder = RecorderUnit(ch->Unit);
            en.offset = ch->Offset;
        }
    }

    void Append(std::string& out, int32_t p) {
        ++row_;
        const size_t begin = out.size();
        AppendFixed(out, fs_ > 0.0 ? p * 1000.0 / fs_ : 0.0, 7, 1);
        const size_t used = out.size() - begin;
        size_t at = 0;
        // The per-entry cells stop at the first one that would take the row past the line limit.
        auto perEntry = [&](bool on, auto cell) {
            if (!on) return;
            for (int e = 0; e < table_.count; ++e) {
                const size_t before = at;
                at += cell(cells_ + at, e, entries_[e], p);
                if (used + at > kLineLimit) {
                    at = before;
                    break;
                }
            }
        };
        perEntry(instant_, [this](char* d, int, const Entry& en, int32_t q) {
            const int16_t* s = en.instant ? host_.Sample(en.channel, q) : nullptr;
            if (s == nullptr) return PutEmpty(d, en.small);
            double v = *s * en.scale;
            if (en.recorder) v += en.offset;
            return PutNumber(d, en.small, RoundToDigits(v, en.small ? 5 : 2));
        });
        // The RMS of a window is its raw RMS times the scale; the raw RMS is kept for the
        // frequency cell, whose check of the wave's size takes the same one.
        perEntry(rms_, [this](char* d, int e, const Entry& en, int32_t q) {
            const int16_t* win = en.rms ? host_.Window(en.channel, q) : nullptr;
            if (win == nullptr) return PutEmpty(d, en.small);
            rawRms_[e] = CalcRms(win, n_, 1.0);
            rawRmsRow_[e] = row_;
            return PutNumber(d, en.small, rawRms_[e] * en.scale);
        });
        perEntry(frequency_, [this](char* d, int e, const Entry& en, int32_t q) {
            double f = -1.0;
            if (en.frequency)
                f = rawRmsRow_[e] == row_
                        ? plugin::CalcFrequencyZeroCrossAtRms(host_, en.channel, q, rawRms_[e])
                        : plugin::CalcFrequencyZeroCross(host_, en.channel, q);
            if (!(f > 0.0)) return PutEmpty(d, false);
            return PutNumber(d, false, f);
        });
        out.append(cells_, at);
        if (ItemOn(opts_, kItemHarmonics)) AppendHarmonics(out, host_, table_.channel[0], p);
        if (symmetrical_) AppendSymmetrical(out, host_, phase_, p);
        if (power_) AppendPower(out, host_, phase_, p);
        if (impedance_) AppendImpedances(out, host_, phase_, p);
    }

private:
    struct Entry {
        int channel = -1;
        bool small = false;      // five decimals
        bool instant = false;    // values: Conv > 0
        bool rms = false;        // and a phase channel
        bool frequency = false;  // a phase channel
        bool recorder = false;   // instantaneous values add the offset
        double scale = 0.0;
        double offset = 0.0;
    };

    static size_t PutEmpty(char* d, bool small) {
        const size_t n = small ? sizeof kEmpty12 - 1 : sizeof kEmpty9 - 1;
        std::memcpy(d, small ? kEmpty12 : kEmpty9, n);
        return n;
    }
    // ",%9.2f", or ",%12.5f" for a small current.
    static size_t PutNumber(char* d, bool small, double v) {
        return PutCell(d, v, small ? 12 : 9, small ? 5 : 2);
    }

    const plugin::HostView& host_;
    const ChannelTable& table_;
    const ExportOptions& opts_;
    const int32_t n_;
    const double fs_;
    bool instant_ = false, rms_ = false, frequency_ = false;
    bool symmetrical_ = false, power_ = false, impedance_ = false;
    PhaseChannels phase_;
    Entry entries_[kTableSize];
    // The raw RMS of each entry's window and the row it was taken in (rows counted from 1).
    uint64_t row_ = 0;
    double rawRms_[kTableSize] = {};
    uint64_t rawRmsRow_[kTableSize] = {};
    // A row's per-entry cells: up to the line limit, and room for one more cell past it (a cell
    // is at most a comma and 400 bytes).
    char cells_[kLineLimit + 402];
};

}  // namespace

void AppendRow(std::string& out, const plugin::HostView& host, const ChannelTable& table,
               const ExportOptions& opts, int32_t p) {
    RowWriter(host, table, opts).Append(out, p);
}

void ForEachRowPosition(const plugin::HostView& host, const ExportOptions& opts,
                        const std::function<bool(int32_t p)>& row) {
    const double fs = host.Fs();
    const int32_t length = host.CommonLength();
    if (!(fs > 0.0) || length < 1 || !std::isfinite(opts.start) || !std::isfinite(opts.end)) return;
    const double interval = opts.interval == 0.0 ? 1000.0 / fs : opts.interval;
    if (!(interval > 0.0) || !std::isfinite(interval)) return;
    const int32_t last = length - 1;

    // The time of step k, whether it is still within the end, and its position (never past the
    // last sample of the common axis).
    auto time = [&](double k) { return opts.start + k * interval; };
    auto within = [&](double d) { return opts.end * 10.0 >= std::trunc(d * 10.0 + 0.5); };
    auto position = [&](double d) {
        const double q = std::trunc(d * fs / 1000.0 + 0.5);
        if (q >= last) return static_cast<int64_t>(last);
        if (q <= std::numeric_limits<int32_t>::min())
            return static_cast<int64_t>(std::numeric_limits<int32_t>::min());
        return static_cast<int64_t>(q);
    };

    double k = 0.0;
    int64_t previous = std::numeric_limits<int64_t>::min();
    while (within(time(k))) {
        const int64_t p = position(time(k));
        if (p != previous) {
            if (!row(static_cast<int32_t>(p))) return;
            previous = p;
        }
        if (p >= last) return;  // every later step lands on the last sample again
        // Steps that land on the same position write nothing: go straight to the first step
        // whose position is past p (the step estimate is corrected by the exact test).
        double next = std::ceil(((p + 0.5) * 1000.0 / fs - opts.start) / interval);
        if (!(next < kExactSteps)) {
            // Steps finer than a double can count: the positions follow sample by sample, each
            // reached at the time its rounding starts.
            for (int64_t q = p + 1; q <= last; ++q) {
                const double d = std::max(opts.start, (q - 0.5) * 1000.0 / fs);
                if (!within(d) || !row(static_cast<int32_t>(q))) return;
            }
            return;
        }
        if (!(next > k)) next = k + 1.0;
        while (next - 1.0 > k && position(time(next - 1.0)) > p) next -= 1.0;
        while (position(time(next)) <= p && within(time(next))) next += 1.0;
        k = next;
    }
}

bool WriteCsv(const plugin::HostView& host, const ExportOptions& opts,
              const std::function<bool(std::string_view bytes)>& put) {
    const ChannelTable table = SetupChannelTable(host, opts.mode, opts.channelNumber);
    const bool utf8 = NamesNeedUtf8(host, table);
    std::string out = utf8 ? std::string("\xEF\xBB\xBF") : std::string();
    out += ChannelSettingBlock(host, table, utf8);
    const HeaderLines h = BuildHeaderLines(host, table, opts);
    out += utf8 ? platform::Cp932ToUtf8(h.caption) : h.caption;
    out += "\r\n";
    out += utf8 ? platform::Cp932ToUtf8(h.columns) : h.columns;
    out += "\r\n";
    bool ok = true;
    RowWriter rows(host, table, opts);
    ForEachRowPosition(host, opts, [&](int32_t p) {
        rows.Append(out, p);
        out += "\r\n";
        if (out.size() >= 65536) {
            ok = put(out);
            out.clear();
        }
        return ok;
    });
    if (ok && !out.empty()) ok = put(out);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Options

double EndLimitMs(double fs, int32_t commonLength) {
    if (!(fs > 0.0)) return 0.0;
    return std::trunc((commonLength - 1.0) * 1000.0 / fs * 10.0 + 0.5) / 10.0;
}

std::string AllEndText(double fs, int32_t commonLength) {
    return plugin::Format("%3.1f", fs > 0.0 ? (commonLength - 1.0) * 1000.0 / fs : 0.0);
}

int CheckOptions(const ExportOptions& opts, double fs, int32_t commonLength) {
    bool any = false;
    for (int i = 0; i < kItemCount; ++i) any = any || ItemOn(opts, i);
    if (!any) return 122;
    if (opts.mode == kModeOne && (opts.channelNumber < 1 || opts.channelNumber > 16)) return 123;
    if (opts.start < 0.0) return 124;
    if (opts.end > EndLimitMs(fs, commonLength)) return 125;
    if (opts.start > opts.end) return 126;
    if (opts.interval < 0.0) return 127;
    return 0;
}

}  // namespace textexport
