/*
 * Turns settings held in samples into spectrum traces and draws them as a waterfall. Paint first
 * checks the settings against the record. While the host's SpectorFirst flag is 1, Paint clears
 * the flag, builds sine and cosine tables for a window of 16 cycles and computes one trace per
 * position, latest position first. A failed check records its text once, and painting stays
 * blocked until the window clears it. ToEntry and FromEntry convert between samples and the
 * dialog's milliseconds, 1-based channel and cursor pair. WaterfallPicture stretches the fixed
 * logical space over the given pixel size.
 */
#include "Plg_Fourier/SpectrumModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>

#include "calc/Calc.h"
#include "common/TimeText.h"
#include "plugin/ValueRules.h"

namespace spectrum {

namespace {

const char* const kTail =
    "\nSpectrum diagram cannot be displayed.\r\n"
    "Change parameter at the menu\"Setting spectrum\".";

std::string Error(const char* reason) { return std::string(reason) + kTail; }

// Positions beyond this are outside every record (and keep the checks' sums in range).
constexpr double kPositionBound = 1.0e9;

}  // namespace

// The channel is the reference channel, or 0 when there is none. The range runs from cursor 0 to
// the active cursor, or to cursor 1 when the active cursor is 0 or there is none.
Settings InitialSettings(const plugin::HostView& host) {
    Settings s;
    const int ref = host.ReferenceChannel();
    s.channel = ref >= 0 ? ref : 0;
    int active = host.ActiveCursor();
    if (active < 0) active = 0;
    const int second = active == 0 ? 1 : active;
    int32_t start = 0;
    int32_t end = 0;
    host.CursorPos(0, start);
    host.CursorPos(second, end);
    // The two positions are ordered, whichever cursor is on the left.
    if (end < start) std::swap(start, end);
    s.start = start;
    s.end = end;
    s.rangeMode = 0;
    s.firstCursor = 0;
    s.secondCursor = second;
    // The step is floor(D/15)+1, where D is end minus start. This makes D/step below 15, so there
    // are at most 15 positions. For example, D = 300 gives step 21 and 300/21 = 14, which makes 15
    // positions; D = 0 gives step 1 and one position.
    s.step = static_cast<int32_t>(
        std::trunc((static_cast<double>(end) - static_cast<double>(start)) / 15.0 + 1.0));
    return s;
}

std::string CheckSettings(const Settings& s, const plugin::HostView& host) {
    // The checks are made in order and the first one that fails gives the text. The start must be
    // at least 16 cycles of N samples into the record.
    const int64_t n = host.N();
    // Without a cycle length or sampling frequency no start position can be far enough in.
    if (n < 1 || !(host.Fs() > 0.0) || s.start < 16 * n)
        return Error(
            "For the reason the start time is set less than 16cycles from the top of data");
    if (s.start > s.end)
        return Error("For the reason the start time is set behind the ending time");
    if (s.step < 1) return Error("For the reason the step value is set as negative number");
    // (end − start)/step may be at most 15. For example, 1000 to 1300 in steps of 20 gives 15 and
    // passes.
    if ((static_cast<int64_t>(s.end) - s.start) / s.step > 15)
        return Error("For the reason the screen number is over 15");
    if (s.end > static_cast<int64_t>(host.CommonLength()) - 1)
        return Error("For the reason the ending time is set behind the end of data");
    return {};
}

// The positions are built from the last one down to start, so the latest becomes trace 0, the
// front trace. For example, 1000 to 1300 in steps of 100 gives 1300, 1200, 1100, 1000. The list is
// empty for a step below 1 or a reversed range, and it is capped at kMaxSpectra.
std::vector<int32_t> Positions(const Settings& s) {
    std::vector<int32_t> out;
    if (s.step < 1 || s.end < s.start) return out;
    const int64_t count = (static_cast<int64_t>(s.end) - s.start) / s.step;
    for (int64_t k = count; k >= 0 && out.size() < static_cast<size_t>(kMaxSpectra); --k)
        out.push_back(static_cast<int32_t>(s.start + k * s.step));
    return out;
}

void BuildTables(int32_t n, std::vector<double>& cosTable, std::vector<double>& sinTable) {
    cosTable.clear();
    sinTable.clear();
    if (n < 1) return;
    const size_t m = static_cast<size_t>(n) * 16;
    cosTable.resize(m);
    sinTable.resize(m);
    for (size_t j = 0; j < m; ++j) {
        // 0.0625 is 1/16, so entry j holds the angle 2πj/(16n): one full turn over the 16n samples
        // of the window. Tables left empty when n < 1 make ComputeTrace draw a flat trace.
        const double a = 2.0 * static_cast<double>(j) * kCalcPi * 0.0625 / n;
        cosTable[j] = std::cos(a);
        sinTable[j] = std::sin(a);
    }
}

Trace ComputeTrace(const plugin::HostView& host, int channel, int32_t position, int k,
                   const std::vector<double>& cosTable, const std::vector<double>& sinTable) {
    Trace t;
    t.position = position;
    const int32_t n = host.N();
    double amplitude[kBins] = {};
    const OscChannelRecord* ch = host.Channel(channel);
    // A window is fetched only when the tables match this n; otherwise the trace stays flat.
    const int16_t* win = n >= 1 && cosTable.size() == static_cast<size_t>(n) * 16
                             ? host.WindowOf(channel, position, static_cast<int64_t>(n) * 16)
                             : nullptr;
    if (ch != nullptr && win != nullptr) {
        const char* raw = reinterpret_cast<const char*>(ch);
        const double calib = LoadF64(raw + offsetof(OscChannelRecord, Calib));
        const double conv = LoadF64(raw + offsetof(OscChannelRecord, Conv));
        // A channel without a positive divisor has no scale: it counts as no signal.
        const double scale = conv > 0.0 ? calib * kCalcSqrt2 / conv : 0.0;
        const double f =
            std::isfinite(scale)
                ? CalcHarmonicRmsTable(win, n, scale, 16, cosTable.data(), sinTable.data())
                : 0.0;
        // A window of noise alone (below the noise floor) has no spectrum: a flat trace.
        const int32_t m = n * 16;
        const bool signal = scale > 0.0 && std::isfinite(f) &&
                            plugin::SignalAboveFloor(CalcRms(win, m, 1.0), f / scale);
        // Each bin b from 1 up is divided by f, the value at b = 16, where the tables turn once
        // per N samples. A value of f below 0.01 leaves every bin at 0.
        if (f >= 0.01 && std::isfinite(f) && signal)
            for (int b = 1; b < kBins; ++b)
                amplitude[b] =
                    CalcHarmonicRmsTable(win, n, scale, b, cosTable.data(), sinTable.data()) / f;
    }
    // Trace k is moved 16 units left and 8 units down for each step of k. Its height is base −
    // 200·ratio, so a ratio of 1 on trace 0 reaches y 56, the 100% line. The clamp keeps large
    // ratios within the drawing's coordinates.
    const double base = 256.0 + 8.0 * k;
    for (int b = 1; b < kBins; ++b) {
        const double y = std::clamp(std::trunc(base - 200.0 * amplitude[b]), -1.0e6, 1.0e6);
        t.pts[static_cast<size_t>(b)] = {256.0 - 16.0 * k + 2.0 * b, y};
    }
    // The first point and the replaced last point lie on the baseline, so the filled polygon
    // closes along it.
    t.pts[0] = {256.0 - 16.0 * k, base};
    t.pts[kBins - 1] = {640.0 - 16.0 * k, base};
    return t;
}

// Gives 0 when fs is not positive.
double SamplesToMs(int32_t samples, double fs) {
    return fs > 0.0 ? static_cast<double>(samples) * 1000.0 / fs : 0.0;
}

int32_t MsToSamples(double ms, double fs) {
    const double v = static_cast<double>(SampleAtTime(ms, fs));
    // The clamp keeps the int32 cast defined for any number of milliseconds.
    return static_cast<int32_t>(std::clamp(v, -kPositionBound, kPositionBound));
}

SettingsEntry ToEntry(const Settings& s, const plugin::HostView& host) {
    SettingsEntry e;
    const double fs = host.Fs();
    // The times as the dialog shows them: each reads back to its own sample.
    auto shown = [fs](int32_t samples) {
        return std::strtod(plugin::SampleTimeText(samples, fs).c_str(), nullptr);
    };
    e.startMs = shown(s.start);
    e.endMs = shown(s.end);
    e.stepMs = shown(s.step);
    // The channel is stored 0-based and shown 1-based.
    e.channel = s.channel + 1;
    e.rangeMode = s.rangeMode;
    e.latestCursor = s.secondCursor;
    e.previousCursor = s.firstCursor;
    return e;
}

std::string CheckEntry(const SettingsEntry& e) {
    if (e.channel < 1 || e.channel > 16)
        return plugin::Format("Set values from 1 to %d for display channels", 16);
    return {};
}

Settings FromEntry(const SettingsEntry& e, const plugin::HostView& host) {
    Settings s;
    const double fs = host.Fs();
    s.start = MsToSamples(e.startMs, fs);
    s.end = MsToSamples(e.endMs, fs);
    s.step = MsToSamples(e.stepMs, fs);
    s.channel = e.channel - 1;
    s.rangeMode = e.rangeMode;
    s.firstCursor = e.previousCursor;
    s.secondCursor = e.latestCursor;
    // In cursor mode the typed start and end are replaced by the cursor positions, put in order;
    // the step always comes from the typed msec. For example, cursors at 5000 and 2000 give start
    // 2000 and end 5000.
    if (s.rangeMode == 0) {
        int32_t a = 0;
        int32_t b = 0;
        host.CursorPos(s.firstCursor, a);
        host.CursorPos(s.secondCursor, b);
        if (b < a) std::swap(a, b);
        s.start = a;
        s.end = b;
    }
    return s;
}

void SelectCursorPair(SettingsEntry& e, int c) {
    // Choosing the latest cursor again changes nothing; otherwise the pair shifts by one.
    if (c != e.latestCursor) {
        e.previousCursor = e.latestCursor;
        e.latestCursor = c;
    }
}

void SpectrumModel::Reset(const plugin::HostView& host) {
    settings_ = InitialSettings(host);
    traces_.clear();
    drawn_ = false;
    // Clearing the error state lets a reopened window paint.
    errorPending_ = false;
    errorDue_ = false;
    errorText_.clear();
}

bool SpectrumModel::Paint(const plugin::HostView& host) {
    // drawn_ stays false unless this paint succeeds, so Picture then gives a blank.
    drawn_ = false;
    if (errorPending_) return false;
    const std::string error = CheckSettings(settings_, host);
    if (!error.empty()) {
        // An error is recorded only on a paint that was asked to recompute, and that paint clears
        // the flag. Later paints with the same settings return false without a new box until Apply
        // sets the flag again. The text is cut to 255 characters.
        if (host.SpectorFirst() == 1) {
            host.SetSpectorFirst(0);
            errorText_ = error.substr(0, 255);
            errorPending_ = true;
            errorDue_ = true;
        }
        return false;
    }
    // Otherwise the traces of the last compute are kept. The tables are built once and shared by
    // every position.
    if (host.SpectorFirst() == 1) {
        host.SetSpectorFirst(0);
        std::vector<double> cosTable;
        std::vector<double> sinTable;
        BuildTables(host.N(), cosTable, sinTable);
        traces_.clear();
        const std::vector<int32_t> positions = Positions(settings_);
        for (size_t k = 0; k < positions.size(); ++k)
            traces_.push_back(ComputeTrace(host, settings_.channel, positions[k],
                                           static_cast<int>(k), cosTable, sinTable));
        ++recomputes_;
    }
    drawn_ = true;
    return true;
}

void SpectrumModel::Apply(const Settings& s, const plugin::HostView& host) {
    settings_ = s;
    // Nothing is checked here; the next Paint checks the settings.
    host.SetSpectorFirst(1);
}

bool SpectrumModel::TakeErrorToShow() {
    // A one-shot: only the first call after an error returns true.
    const bool due = errorDue_;
    errorDue_ = false;
    return due;
}

pic::Picture SpectrumModel::Picture(double width, double height, double fs) const {
    if (!drawn_) return pic::Picture(pic::Space::Pixels);
    return WaterfallPicture(traces_, width, height, fs);
}

pic::Picture WaterfallPicture(const std::vector<Trace>& traces, double width, double height,
                              double fs) {
    pic::Picture p(pic::Space::Pixels);
    // Logical coordinates are scaled separately in x and y, and the white fill clears the whole
    // area first.
    const double sx = width / kLogicalWidth;
    const double sy = height / kLogicalHeight;
    auto at = [&](double x, double y) { return pic::Point{x * sx, y * sy}; };

    p.SetPen(pic::kWhite);
    p.SetFill(pic::kWhite);
    p.Rect(0, 0, width, height);
    p.NoFill();

    // The font follows the mapping in both directions, as the drawing does.
    pic::Font font;
    font.face = "Courier New";
    font.fixedPitch = true;
    font.height = 12.0 * sy;
    // widthPercent keeps the glyphs stretched as the drawing is. For example, sx = 2 and sy = 1
    // gives 200; the value never falls below 1.
    font.widthPercent =
        sy > 0.0 ? std::max(1, static_cast<int>(std::lround(100.0 * sx / sy))) : 100;
    p.SetFont(font);
    p.SetPen(pic::kBlack);

    // There are 13 slanted grid lines, from x 256 to 640 in steps of 32. With bins 2 units apart,
    // each step spans 16 bins, and the labels 1 to 11 mark those steps.
    for (int h = 0; h <= 12; ++h) {
        const double x = 256.0 + 32.0 * h;
        p.Polyline({at(x, 56), at(x, 256), at(x - 240, 376), at(x - 240, 400)});
        if (h >= 1 && h <= 11) {
            const pic::Point q = at(x - 245, 403);
            p.Text(q.x, q.y, plugin::Format("%d", h));
        }
    }
    // The level lines lie at y 56, 106, 156 and 206. These match base − 200·ratio of trace 0 for
    // ratios 1, 0.75, 0.5 and 0.25.
    const int percent[4] = {100, 75, 50, 25};
    for (int i = 0; i < 4; ++i) {
        const double y = 56.0 + 50.0 * i;
        const pic::Point a = at(256, y);
        const pic::Point b = at(640, y);
        p.Line(a.x, a.y, b.x, b.y);
        const pic::Point q = at(645, y - 3);
        p.Text(q.x, q.y, plugin::Format("%d%%", percent[i]));
    }

    for (size_t i = 0; i < traces.size(); ++i) {
        const int k = static_cast<int>(i);
        const double y = 256.0 + 8.0 * k;
        const pic::Point a = at(640.0 - 16.0 * k, y);
        // The tick runs 8 units past even traces and 72 units past odd ones, so the time labels of
        // neighbouring traces alternate position.
        const pic::Point b = at(648.0 - 16.0 * k + 64.0 * (k % 2), y);
        p.NoFill();
        p.Line(a.x, a.y, b.x, b.y);
        std::vector<pic::Point> poly;
        poly.reserve(kBins);
        for (const pic::Point& q : traces[i].pts) poly.push_back(at(q.x, q.y));
        // Red stays at 192 while blue falls by 12 for each trace, stopping at 0. For example,
        // trace 0 is (192, 0, 192) and trace 16 is (192, 0, 0).
        p.SetFill(pic::Rgb(192, 0, static_cast<uint8_t>(std::max(0, 192 - 12 * k))));
        p.Polygon(std::move(poly));
        p.NoFill();
        const pic::Point q = at(654.0 - 16.0 * k + 64.0 * (k % 2), 250.0 + y - 256.0);
        // In tenths rounded as the viewer's status bar rounds them, half a tenth up.
        const double tenths = fs > 0.0 ? CursorTimeTenths(traces[i].position, 0, 0, 0, fs, 0) : 0;
        p.Text(q.x, q.y, plugin::Format("%-1.1fms", tenths / 10.0));
    }
    return p;
}

}  // namespace spectrum
