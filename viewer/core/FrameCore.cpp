/*
 * Holds the frame's rules that need no window, all read from or written to the record store's
 * ViewerState and settings. Scales and the active cursor restored from a file pass through
 * EffectiveX, EffectiveY and EffectiveActive before they divide or index. StepCursor then moves a
 * cursor and scrolls by whole cycles. The print ranges, the fault-time origin and PlaceBeside turn
 * cursor positions into blocks, scroll positions and window spots. KeepAnalogAssignment must run
 * before the property dialog and ApplyAnalogAssignmentChanges after it, since the second compares
 * the store against the first's snapshot.
 */
#include "viewer/core/FrameCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/TimeText.h"
#include "record/ComputedChannels.h"
#include "record/SampleEnvelope.h"
#include "viewer/core/PrintLayout.h"

namespace viewer {

// Non-finite values are replaced before the clamp, because std::clamp would pass a NaN through
// unchanged.
double EffectiveX(const ViewerState& d) {
    double x = d.X_Width;
    if (!std::isfinite(x)) return 1.0;
    return std::clamp(x, kScaleLimits.minX, kScaleLimits.maxX);
}
double EffectiveY(const ViewerState& d) {
    double y = d.Y_Width;
    if (!std::isfinite(y)) return 0.2;
    return std::clamp(y, kScaleLimits.minY, kScaleLimits.maxY);
}

// Compares the stored widths against the limits, so for example an X_Width already at 10 disables
// Expand Time Axis.
bool ZoomCommandPossible(int id, const ViewerState& d) {
    switch (id) {
        case cmd::ExpandTime: return d.X_Width < kScaleLimits.maxX;
        case cmd::ShortenTime: return d.X_Width > kScaleLimits.minX;
        case cmd::ExpandAmp: return d.Y_Width < kScaleLimits.maxY;
        case cmd::ShortenAmp: return d.Y_Width > kScaleLimits.minY;
        default: return true;
    }
}

// A pane 800 pixels wide over 4000 samples gives 0.2 pixels per sample; over 200000 samples the
// 0.004 is raised to 0.01. Only the lower limit is applied here.
double FitTimeScale(int paneWidth, int commonLength) {
    if (commonLength <= 0) return 0;
    return std::max(static_cast<double>(paneWidth) / commonLength, kScaleLimits.minX);
}

Scales ZoomedScales(int id, const ViewerState& d, int paneWidth, int commonLength) {
    Scales s{EffectiveX(d), EffectiveY(d)};
    switch (id) {
        case cmd::TotalView:
            if (commonLength > 0)
                s.x = FitTimeScale(paneWidth, commonLength);
            else
                s.x = d.X_Width;
            break;
        // Each step doubles or halves from the effective scale and stops at the limit: 0.8 becomes
        // 1.6, while 8 becomes 10 rather than 16.
        case cmd::ExpandTime: s.x = std::min(s.x * 2, kScaleLimits.maxX); break;
        case cmd::ShortenTime: s.x = std::max(s.x / 2, kScaleLimits.minX); break;
        case cmd::ExpandAmp: s.y = std::min(s.y * 2, kScaleLimits.maxY); break;
        case cmd::ShortenAmp: s.y = std::max(s.y / 2, kScaleLimits.minY); break;
        case cmd::Standard: s = {kStandardX, kStandardY}; break;
        default: break;
    }
    return s;
}
// !(x > 0) also catches a NaN scale. The clamp to the int32 range comes before the cast because
// converting an out-of-range value is undefined.
int32_t SampleAtPixel(double docX, double x) {
    if (!(x > 0)) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(WholeSamples(docX / x), INT32_MIN, INT32_MAX));
}

int ScrollPositionOf(int32_t time, double x) {
    const double v = static_cast<double>(time) * x;
    // v == v is false only for a NaN, which would otherwise reach the cast.
    if (!(v == v)) return 0;
    return static_cast<int>(
        std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
int EffectiveActive(const ViewerState& d) {
    // Active indexes NewLine, which holds kCursors entries, so an index outside that range falls
    // back to cursor 0.
    return (d.Active >= 0 && d.Active < kCursors) ? d.Active : 0;
}

bool ClampCurrentCursor(ViewerState& d, int commonLength) {
    int a = EffectiveActive(d);
    int32_t& c = d.NewLine[a];
    int32_t before = c;
    // The upper bound is applied first, so a commonLength of 0 gives -1 and then 0. The cursor
    // therefore never ends negative.
    if (c >= commonLength) c = commonLength - 1;
    if (c < 0) c = 0;
    return c == before;
}

StepResult StepCursor(ViewerState& d, int commonLength, int samplesPerCycle, int paneWidth,
                      int step) {
    StepResult r;
    const int a = EffectiveActive(d);
    const double X = EffectiveX(d);
    const int n = std::max(samplesPerCycle, 1);
    // The sum is widened to 64 bits so that a cursor near INT32_MAX plus a step cannot overflow
    // before the clamp.
    int64_t moved = static_cast<int64_t>(d.NewLine[a]) + step;
    d.NewLine[a] = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
    ClampCurrentCursor(d, commonLength);
    const int cursor = d.NewLine[a];
    // The cursor's pixel column relative to the origin, at the effective scale.
    auto xOf = [&] { return static_cast<int64_t>((static_cast<double>(cursor) - d.Time) * X); };
    // How many samples the pane shows, which is used to hold the origin no later than End -
    // visible.
    const int visible = SampleAtPixel(paneWidth, X);
    auto settle = [&] {
        d.Time = std::max(d.Time, d.Start);
        if (static_cast<int64_t>(d.Time) + visible >= d.End) d.Time = d.End - visible;
        // A record shorter than the pane keeps its origin at the start, never before it.
        d.Time = std::max(d.Time, d.Start);
    };
    const int32_t timeBefore = d.Time;
    int64_t x = xOf();
    if (step < 0) {
        // The origin moves by whole cycles until the cursor's pixel is inside the pane. Example
        // with 32 samples per cycle, X 1, an 800-pixel pane, origin 0 and cursor 810: one move
        // gives origin 32 and pixel 778, and the loop stops.
        while (x < 0) {
            int32_t before = d.Time;
            d.Time -= n;
            settle();
            x = xOf();
            // When settle leaves the origin unchanged at an end of the record, the loop stops even
            // though the cursor is still outside.
            if (d.Time == before) break;
        }
    } else {
        while (x >= paneWidth) {
            int32_t before = d.Time;
            d.Time += n;
            settle();
            x = xOf();
            if (d.Time == before) break;
        }
    }
    r.scrolled = d.Time != timeBefore;
    r.cursorOnly = !r.scrolled;
    r.scrollX = ScrollPositionOf(d.Time, X);
    return r;
}

std::array<std::string, 10> StatusTimeTexts(int secondCycle, double f, int n, int origin,
                                            const int32_t (&cursors)[kCursors]) {
    auto t = [&](int p, int from) -> int64_t {
        // A time is 0 when its unit has no valid divisor: a frequency not above 0 for msec, or no
        // samples per cycle for cycles.
        if (secondCycle == 0 ? !(f > 0) : n <= 0) return 0;
        // CursorTimeTenths gives tenths, so a value of 125 prints as "12.5msec".
        return static_cast<int64_t>(CursorTimeTenths(p, from, 1, secondCycle, f, n));
    };
    const char* unit = secondCycle == 0 ? "msec" : "cycle";
    std::array<std::string, 10> out;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%3.1f%s from start", t(origin, 0) / 10.0, unit);
    out[0] = buf;
    for (int k = 0; k < kCursors; ++k) {
        // Cursor 0 is measured from the record's start and cursors 1 to 8 from cursor 0.
        const int64_t v = t(cursors[k], k == 0 ? 0 : cursors[0]);
        std::snprintf(buf, sizeof buf, "%d:%3.1f%s", k, v / 10.0, unit);
        out[1 + k] = buf;
    }
    return out;
}

int RecordBlocks(int commonLength, double f) {
    if (!(f > 0) || commonLength < 1) return 0;
    // Each block holds f / 10 samples. For example, 1920 samples at 1920 Hz give trunc(1919 x 10 /
    // 1920 + 1) = 10 blocks.
    return static_cast<int>((commonLength - 1) * 10.0 / f + 1);
}

PrintRange CursorPrintRange(int cursor0, int cursor2, int commonLength, double f) {
    PrintRange r;
    // A frequency below 1, or a NaN, returns the empty range 0 to 0.
    if (!(f >= 1)) return r;
    const int b = RecordBlocks(commonLength, f);
    if (cursor0 == cursor2) {
        r.end = b;
        return r;
    }
    const int lo = std::min(cursor0, cursor2), hi = std::max(cursor0, cursor2);
    // Traced with cursors 400 and 900 at 1920 Hz: start is floor(2.08) - 1 = 1 and end is
    // floor(4.69) + 1 = 5, which is then held within 0 and the record's block count.
    r.start = std::max(0, static_cast<int>(std::floor(lo * 10.0 / f)) - 1);
    r.end = std::min(b, static_cast<int>(std::floor(hi * 10.0 / f)) + 1);
    return r;
}

int RecordPrintBlocks(const RecordStore& st) {
    return RecordBlocks(st.CommonLength, printing::PrintFrequency(st.Header));
}

PrintRange RecordPrintRange(const RecordStore& st, int cursor0, int cursor2) {
    return CursorPrintRange(cursor0, cursor2, st.CommonLength, printing::PrintFrequency(st.Header));
}

FaultOrigin FaultTimeOrigin(int cursor0, int samplesPerCycle, double xWidth) {
    FaultOrigin o;
    const int n = std::max(samplesPerCycle, 1);
    double x = std::isfinite(xWidth) ? std::clamp(xWidth, 0.01, 10.0) : 1.0;
    // Integer division rounds cursor0 - n/2 down to a multiple of n toward zero. With 32 samples
    // per cycle, cursor 100 gives origin 64, and cursor 10 gives origin 0.
    int time = ((cursor0 - n / 2) / n) * n;
    int scroll = static_cast<int>(time * x);
    // A scroll of under two pixels snaps to the record's start.
    if (scroll < 2) scroll = 0;
    o.scrollX = scroll;
    // The origin is recomputed from the pixel scroll so that the origin and the scroll bar agree
    // at the scale used.
    o.time = SampleAtPixel(scroll, x);
    return o;
}

WindowSpot PlaceBeside(const BesideRequest& r) {
    WindowSpot spot;
    const int areaRight = r.areaX + r.areaW;
    spot.y = r.areaY;
    // The view may move only when one cycle has a positive, finite pixel width.
    const bool moves = r.cycle > 0 && std::isfinite(r.cycle);
    // The first cycle of the stretch, at least, stays in sight beside a window at the right edge.
    const int lead = std::max(kBesideGap, moves ? static_cast<int>(std::ceil(r.cycle)) : 0);
    // Right or left of the whole stretch, moved by shift pixels.
    auto clear = [&](int left, int right, int& x) {
        // Right of the stretch is tried before left, both keeping kBesideGap pixels from it.
        if (right + kBesideGap + r.w <= areaRight) {
            x = right + kBesideGap;
            return true;
        }
        if (left - kBesideGap - r.w >= r.areaX) {
            x = left - kBesideGap - r.w;
            return true;
        }
        return false;
    };
    // Clear of the stretch's start at least: at the right edge with its first cycle left of it,
    // or left of it.
    auto start = [&](int left, int, int& x) {
        // This fallback applies only while the stretch's start is on the pane.
        if (left < r.paneLeft || left >= r.paneRight) return false;
        if (left + lead <= areaRight - r.w) {
            x = areaRight - r.w;
            return true;
        }
        if (left - kBesideGap - r.w >= r.areaX) {
            x = left - kBesideGap - r.w;
            return true;
        }
        return false;
    };
    // The fewest whole cycles the view moves (back before forward) for a spot that fits; the
    // stretch as the pane shows it without a move, and whole on the pane after one.
    auto search = [&](bool whole) {
        auto fits = [&](int left, int right, int& x) {
            return whole ? clear(left, right, x) : start(left, right, x);
        };
        // The first try is without a move, using the stretch as clipped to the pane.
        if (fits(std::max(r.left, r.paneLeft), std::min(r.right, r.paneRight), spot.x)) return true;
        if (!moves) return false;
        // A move count past the area's width in cycles cannot help, and the cap of 1e6 keeps the
        // cast in range when cycles are tiny.
        const int most = static_cast<int>(std::min(1e6, r.areaW / r.cycle)) + 1;
        for (int m = 1; m <= most; ++m)
            for (int cycles : {-m, m}) {
                if (cycles < -r.earlier || cycles > r.later) continue;
                // Moving the view forward shifts the stretch left on screen, hence the negated
                // shift.
                const int shift = static_cast<int>(std::lround(-cycles * r.cycle));
                const int left = r.left + shift, right = r.right + shift;
                // The whole-stretch search needs both ends on the pane after the move, while the
                // start-only search needs only the start.
                if (left < r.paneLeft || (whole && right > r.paneRight)) continue;
                if (fits(left, right, spot.x)) {
                    spot.cycles = cycles;
                    return true;
                }
            }
        return false;
    };
    // The whole-stretch search comes before the start-only one, and the area's left is the spot
    // when both fail.
    if (!search(true) && !search(false)) spot.x = r.areaX;
    // A window wider than the area ends at areaX, because the max is taken after the min.
    spot.x = std::max(r.areaX, std::min(spot.x, areaRight - r.w));
    return spot;
}

void InvertChannel(int16_t* samples, int32_t length) {
    const int n = ClampLength(length);
    for (int i = 0; i < n; ++i)
        samples[i] = samples[i] == -32768 ? int16_t{32767} : static_cast<int16_t>(-samples[i]);
}

AnalogAssignment KeepAnalogAssignment(const RecordStore& s) {
    AnalogAssignment a;
    for (int i = 0; i < kAnalogChannels; ++i) {
        a.pole[i] = s.Channels[i].Pole;
        a.elem[i] = s.Channels[i].Elem;
        a.line[i] = s.Channels[i].Line;
    }
    return a;
}

void ApplyAnalogAssignmentChanges(RecordStore& s, const AnalogAssignment& before) {
    bool inverted = false, reassigned = false;
    for (int i = 0; i < kAnalogChannels; ++i) {
        const OscChannelRecord& r = s.Channels[i];
        if (r.Pole != before.pole[i]) {
            InvertChannel(s.Analog[i], r.Length);
            NoteAnalogSamplesChanged(i);
            inverted = true;
        }
        if (r.Elem != before.elem[i] || r.Line != before.line[i]) reassigned = true;
    }
    // The phase sets are rebuilt before the line-to-line and residual channels are computed from
    // them.
    if (reassigned) BuildPhaseSetsFromChannels();
    if (reassigned || inverted) {
        BuildLineToLineChannels();
        BuildResidualChannel();
    }
}

MenuPlan MakeMenuPlan(const ViewerSettings& s) {
    MenuPlan p;
    p.printSetup = s.Flag_PrintSetup == 1;
    p.comtrade = s.Flag_Ondra_Comtrade == 1;
    // The CT adjustment item stays for flag values 1 and 7 only; its command is enabled only for
    // 7.
    p.adjustCt = s.Flag_CTHosei == 1 || s.Flag_CTHosei == 7;
    p.diffVolt = s.Flag_DiffVolt != 0;
    p.loadCharacteristics = s.Flag_Vesktoku == 1;
    // FL is removed only for flag value 2 and greyed for 0.
    p.fl = s.Flag_Fl != 2;
    p.flGreyed = s.Flag_Fl == 0;
    p.faultEstimation = s.Flag_No_JikoSuitei == 0;
    p.open = true;
    p.printNumeric = s.Flag_PrintPSNumeric == 1;
    return p;
}

int CursorOfCommand(int id) {
    for (int i = 0; i < kCursors; ++i)
        if (cmd::Cursor[i] == id) return i;
    return -1;
}

int CommandEnabled(int id, const CommandContext& c) {
    // c.store is dereferenced without a check, so it must point to a store.
    const RecordStore& st = *c.store;
    const ViewerState& d = st.Disp;
    const ViewerSettings& s = st.Setting;
    // rec is true for any nonzero FileExist, while rec1 requires exactly 1; several commands need
    // the latter.
    const bool rec = d.FileExist != 0;
    const bool rec1 = d.FileExist == 1;
    if (CursorOfCommand(id) >= 0) return rec;
    // Ids 32893 to 32898 inclusive are the six load-characteristic commands.
    if (id >= cmd::LoadChar1 && id <= cmd::LoadChar6) return s.Flag_Vesktoku != 0 && rec;
    switch (id) {
        case cmd::NewProcess:
        case cmd::New:
        case cmd::PrintRmsList:
        case cmd::Exit:
        case cmd::Toolbars:
        case cmd::StatusBar:
        case cmd::UnitMsec:
        case cmd::UnitCycle:
        case cmd::SelectCursor:
        case cmd::Options:
        case cmd::Open:
        case cmd::About: return 1;
        case cmd::SaveMenu:
        case cmd::Save: return rec && s.bModified == 1;
        case cmd::Comtrade: return rec1 && s.Flag_Ondra_Comtrade != 0;
        case cmd::PrintNumeric: return rec1;
        case cmd::SaveAsMenu:
        case cmd::SaveAs:
        case cmd::Property:
        case cmd::PrintSetup:
        case cmd::PrintPreview:
        case cmd::HardCopy:
        case cmd::PrintWave:
        case cmd::Cut:
        case cmd::Copy:
        case cmd::CopyElements:
        case cmd::SelectAll:
        case cmd::AdjustTime:
        case cmd::ExpandArea:
        case cmd::TotalView:
        case cmd::Standard:
        case cmd::RefPhase:
        case cmd::LineConstants:
        case cmd::Instantaneous:
        case cmd::Rms:
        case cmd::Phase:
        case cmd::Frequency:
        case cmd::CursorTime:
        case cmd::TimeFromCursor0:
        case cmd::RelayTime:
        case cmd::FaultTime:
        case cmd::RmsList:
        case cmd::BackCycle:
        case cmd::BackSample:
        case cmd::ForwardSample:
        case cmd::ForwardCycle: return rec;
        case cmd::Paste: return c.clipboardHasChannels;
        case cmd::AdjustCt: return rec1 && s.Flag_CTHosei == 7;
        case cmd::ExpandTime:
        case cmd::ShortenTime:
        case cmd::ExpandAmp:
        case cmd::ShortenAmp: return rec && ZoomCommandPossible(id, d);
        case cmd::PhaseSeq: return rec && s.Flag_No_SojyunSet != 1;
        case cmd::DiffVoltSetting:
        case cmd::DiffVoltValue: return rec && s.Flag_DiffVolt != 0;
        case cmd::Harmonics: return rec1 && s.Flag_No_Harmonics == 0;
        case cmd::FaultEstimation:
            return rec1 && st.Channels[0].Sample == 3840 && s.Flag_No_JikoSuitei == 0;
        case cmd::Fl: return rec1 && s.Flag_Fl != 0;
        default: return -1;
    }
}

int CommandChecked(int id, const CommandContext& c) {
    const ViewerState& d = c.store->Disp;
    const ViewerSettings& s = c.store->Setting;
    int k = CursorOfCommand(id);
    // A cursor item shows checked only while it is the active cursor and ZOOM is 0.
    if (k >= 0) return d.Active == k && d.ZOOM == 0;
    switch (id) {
        case cmd::ExpandArea: return d.ZOOM != 0;
        case cmd::UnitMsec: return s.SecondCycle == 0;
        case cmd::UnitCycle: return s.SecondCycle == 1;
        case cmd::TimeFromCursor0: return d.TimeMode == 1;
        case cmd::RelayTime: return d.RelayDisp == 1;
        default: return -1;
    }
}

}  // namespace viewer
