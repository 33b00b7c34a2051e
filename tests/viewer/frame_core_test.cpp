#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/support/HalfTenthTimes.h"
#include "viewer/core/FrameCore.h"

using namespace viewer;

namespace {
ViewerState View(int cursor, int time, double x = 1.0) {
    ViewerState d{};
    d.Active = 0;
    d.NewLine[0] = cursor;
    d.Time = time;
    d.X_Width = x;
    d.Y_Width = 0.2;
    d.Start = 0;
    d.End = 9999;
    return d;
}
}  // namespace

TEST(StepCursor, Table) {
    // Record of 10000 samples, 80 samples per cycle, pane 1000 pixels wide.
    struct Case {
        int cursor, time, step;
        int wantCursor, wantTime;
        bool scrolled;
    };
    const Case cases[] = {
        {0, 0, -1, 0, 0, false},             // clamped at the first sample
        {9999, 8999, 1, 9999, 8999, false},  // and at the last (the origin is already at its end)
        {999, 0, 1, 1000, 80, true},         // a one-sample step over the right edge: a whole cycle
        {500, 0, 1, 501, 0, false},
        {100, 100, -1, 99, 20, true},  // back over the left edge
        {100, 100, -80, 20, 20, true},
        {9000, 8000, 80, 9080, 8160, true},
        {9900, 8900, 80, 9980, 8999, true},  // origin stops at End - visible samples
        {5000, 0, 1, 5001, 4080, true},      // several cycles in one step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.time << " " << c.step);
        ViewerState d = View(c.cursor, c.time);
        StepResult r = StepCursor(d, 10000, 80, 1000, c.step);
        EXPECT_EQ(d.NewLine[0], c.wantCursor);
        EXPECT_EQ(d.Time, c.wantTime);
        EXPECT_EQ(r.scrolled, c.scrolled);
        EXPECT_EQ(r.cursorOnly, !c.scrolled);
        EXPECT_EQ(r.scrollX, d.Time);
    }
}

TEST(StepCursor, DamagedRecordsNeverHang) {
    ViewerState d = View(500, 0);
    StepCursor(d, 10000, 0, 1000, 600);  // zero samples per cycle steps the origin by one
    EXPECT_EQ(d.NewLine[0], 1100);
    EXPECT_GT(d.Time, 0);
    ViewerState z = View(500, 0, 0.5);
    StepCursor(z, 10000, 80, 0, 1);  // a pane of width 0 with X below 1
    EXPECT_EQ(z.NewLine[0], 501);
    ViewerState bad = View(5, 0);
    bad.Active = 42;  // restored from a file
    StepCursor(bad, 10000, 80, 1000, 1);
    EXPECT_EQ(bad.NewLine[0], 6);
}

// A cursor time exactly at a half-tenth of a millisecond rounds up (the spectrum window's time
// label shows the same time the same way).
TEST(StatusTimes, HalfTenthRoundsUp) {
    for (const testtimes::HalfTenthTime& c : testtimes::kHalfTenthTimes) {
        int32_t cursors[kCursors] = {c.position};
        EXPECT_EQ(StatusTimeTexts(0, c.fs, 64, 0, cursors)[1], std::string("0:") + c.shown + "msec")
            << c.position << " at " << c.fs << " Hz";
    }
}

TEST(StatusTimes, MsecCycleAndRelative) {
    int32_t c[kCursors] = {480, 960, 0, 0, 0, 0, 0, 0, 0};
    auto t = StatusTimeTexts(0, 4800, 80, 4800, c);
    EXPECT_EQ(t[0], "1000.0msec from start");
    EXPECT_EQ(t[1], "0:100.0msec");
    EXPECT_EQ(t[2], "1:100.0msec");
    EXPECT_EQ(t[3], "2:-100.0msec");
    t = StatusTimeTexts(1, 4800, 80, 40, c);
    EXPECT_EQ(t[0], "0.5cycle from start");
    EXPECT_EQ(t[1], "0:6.0cycle");
    EXPECT_EQ(t[2], "1:6.0cycle");
    t = StatusTimeTexts(0, 0, 0, 100, c);
    EXPECT_EQ(t[0], "0.0msec from start");
    EXPECT_EQ(t[2], "1:0.0msec");
    t = StatusTimeTexts(1, 0, 0, 100, c);
    EXPECT_EQ(t[1], "0:0.0cycle");
}

TEST(PrintRange, CursorsAndBlocks) {
    EXPECT_EQ(RecordBlocks(4800, 4800), 10);
    EXPECT_EQ(RecordBlocks(4801, 4800), 11);
    EXPECT_EQ(RecordBlocks(100, 0), 0);
    EXPECT_EQ(RecordBlocks(0, 1), 0);  // an empty record has no block, whatever the rate
    PrintRange r = CursorPrintRange(700, 700, 4800, 4800);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 10);
    r = CursorPrintRange(100, 2000, 4800, 4800);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 5);
    r = CursorPrintRange(2000, 1000, 4800, 4800);  // cursor 2 before cursor 0
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, 5);
    EXPECT_EQ(r.count(), 4);
    r = CursorPrintRange(4799, 4000, 4800, 4800);
    EXPECT_EQ(r.end, 10);
    r = CursorPrintRange(10, 20, 4800, 0.5);
    EXPECT_EQ(r.count(), 0);
}

// The fault-time window beside the fault, in the main window's free area (below its tool bar at
// 80, left of its vertical scroll bar, above its horizontal one), never over the fault: right of
// it where it fits, else left of it, else with the view moved by whole cycles (96 pixels here)
// until one fits; a fault longer than the room keeps its start and first cycle in sight.
TEST(FaultOrigin, WindowBesideTheFault) {
    struct Case {
        const char* what;
        int areaW, areaH, left, right, paneLeft, paneRight, w, h;
        int earlier, later;
        int x, y, cycles;
        bool clear;  // the window lies clear of the fault
    } cases[] = {
        {"room on the right", 1905, 960, 387, 758, 339, 1905, 690, 395, 50, 50, 766, 80, 0, true},
        {"room on the left only", 1265, 660, 1000, 1200, 339, 1265, 690, 395, 50, 50, 302, 80, 0,
         true},
        // A main window 1200 wide: 4 cycles back put the fault right of the window.
        {"the view moves back", 1185, 600, 387, 758, 339, 1185, 690, 395, 50, 50, 73, 80, -4, true},
        // Near the record's start (2 cycles back at most): 3 cycles forward, the fault staying
        // on the pane.
        {"forward when back is not enough", 1185, 600, 387, 758, 90, 1185, 690, 395, 2, 50, 478,
         80, 3, true},
        // 1366 x 768: the same fault on a wider pane.
        {"1366 x 768", 1351, 600, 387, 758, 339, 1351, 690, 395, 50, 50, 73, 80, -4, true},
        // A fault longer than any room: the window at the right edge, the fault's start in sight.
        {"a long fault", 1185, 600, 387, 1185, 339, 1185, 690, 395, 50, 50, 495, 80, 0, false},
        {"a long fault starting late", 1185, 600, 600, 1185, 339, 1185, 690, 395, 0, 0, 0, 80, 0,
         false},
        // Longer than the pane: 2 cycles back put its start right of the window.
        {"a fault longer than the pane", 1185, 600, 600, 2000, 339, 1185, 690, 395, 50, 50, 94, 80,
         -2, false},
        {"wider than the area", 600, 400, 100, 200, 50, 600, 690, 395, 50, 50, 0, 80, 0, false},
        // Taller than the area: still below the tool bar.
        {"taller than the area", 1905, 300, 387, 758, 339, 1905, 690, 395, 50, 50, 766, 80, 0,
         true},
    };
    for (const Case& c : cases) {
        BesideRequest r;
        r.areaX = 0;
        r.areaY = 80;
        r.areaW = c.areaW;
        r.areaH = c.areaH;
        r.left = c.left;
        r.right = c.right;
        r.paneLeft = c.paneLeft;
        r.paneRight = c.paneRight;
        r.w = c.w;
        r.h = c.h;
        r.cycle = 96;
        r.earlier = c.earlier;
        r.later = c.later;
        const WindowSpot s = PlaceBeside(r);
        EXPECT_EQ(s.x, c.x) << c.what;
        EXPECT_EQ(s.y, c.y) << c.what;
        EXPECT_EQ(s.cycles, c.cycles) << c.what;
        // Beside the fault where it was moved to, inside the area.
        if (c.clear) {
            const int left = c.left - s.cycles * 96, right = c.right - s.cycles * 96;
            EXPECT_TRUE(s.x + c.w + kBesideGap <= left || s.x >= right + kBesideGap) << c.what;
            EXPECT_TRUE(s.x >= 0 && s.x + c.w <= c.areaW) << c.what;
        }
    }
}

TEST(FaultOrigin, WholeCyclesAndSmallScroll) {
    FaultOrigin o = FaultTimeOrigin(1000, 80, 1.0);
    EXPECT_EQ(o.time, 960);
    EXPECT_EQ(o.scrollX, 960);
    o = FaultTimeOrigin(1000, 80, 0.5);
    EXPECT_EQ(o.scrollX, 480);
    EXPECT_EQ(o.time, 960);
    o = FaultTimeOrigin(200, 80, 0.01);  // scroll 1.6 -> below 2 becomes 0
    EXPECT_EQ(o.scrollX, 0);
    EXPECT_EQ(o.time, 0);
    o = FaultTimeOrigin(1000, 0, 1.0);  // damaged record: no division by zero
    EXPECT_EQ(o.time, 1000);
}

// The origin of the fault-time view at a scale whose scroll position is a whole number of
// pixels keeps its whole cycle: 7 pixels at X 0.07 are sample 100, not 99.
TEST(FaultOrigin, ScrollOfAWholeSampleKeepsIt) {
    const struct {
        double x;
        int n;
    } cases[] = {{0.07, 100}, {0.03, 100}, {0.09, 100}, {0.7, 10}, {2.3, 10}, {0.3, 10}};
    for (const auto& c : cases)
        for (int k = 1; k < 300; ++k) {
            const int time = k * c.n;
            const FaultOrigin o = FaultTimeOrigin(time + c.n / 2, c.n, c.x);
            // Only where the scroll position is the sample's own pixel.
            if (o.scrollX == 0 || o.scrollX != std::lround(time * c.x)) continue;
            ASSERT_EQ(o.time, time) << c.x << " " << k;
            ASSERT_EQ(SampleAtPixel(o.scrollX, c.x), time) << c.x << " " << k;
        }
    EXPECT_EQ(SampleAtPixel(700, 0.07), 10000);  // samples shown on a pane of 700 pixels
    EXPECT_EQ(SampleAtPixel(5, 2.0), 2);
    EXPECT_EQ(SampleAtPixel(-5, 2.0), -2);
    EXPECT_EQ(SampleAtPixel(5, 0.0), 0);
    EXPECT_EQ(SampleAtPixel(1e12, 0.01), INT32_MAX);
}

TEST(InvertChannel, NegatesAndStaysInTheBuffer) {
    std::vector<int16_t> buf(kMaxSamples + 8, 5);
    buf[0] = -32768;
    buf[1] = 32767;
    buf[2] = 0;
    InvertChannel(buf.data(), kMaxSamples + 1000);  // a damaged Length
    EXPECT_EQ(buf[0], 32767);
    EXPECT_EQ(buf[1], -32767);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[kMaxSamples - 1], -5);
    EXPECT_EQ(buf[kMaxSamples], 5);
    InvertChannel(buf.data(), -4);
    EXPECT_EQ(buf[0], 32767);
}

TEST(MenuPlan, Flags) {
    ViewerSettings s{};
    s.Flag_PrintSetup = 1;
    MenuPlan p = MakeMenuPlan(s);
    EXPECT_TRUE(p.printSetup);
    EXPECT_FALSE(p.comtrade);
    EXPECT_FALSE(p.adjustCt);
    EXPECT_FALSE(p.diffVolt);
    EXPECT_FALSE(p.loadCharacteristics);
    EXPECT_TRUE(p.fl);
    EXPECT_TRUE(p.flGreyed);
    EXPECT_TRUE(p.faultEstimation);
    EXPECT_FALSE(p.printNumeric);
    EXPECT_TRUE(p.open);
    s.Flag_Fl = 2;
    s.Flag_CTHosei = 7;
    s.Flag_Vesktoku = 2;  // only 1 keeps the submenu
    s.Flag_No_JikoSuitei = 3;
    p = MakeMenuPlan(s);
    EXPECT_FALSE(p.fl);
    EXPECT_TRUE(p.adjustCt);
    EXPECT_FALSE(p.loadCharacteristics);
    EXPECT_FALSE(p.faultEstimation);
    s.Flag_Fl = 1;
    p = MakeMenuPlan(s);
    EXPECT_TRUE(p.fl);
    EXPECT_FALSE(p.flGreyed);
}

TEST(CommandRules, EnableAndCheck) {
    RecordStore& st = Store();
    CommandContext c{&st, false};
    st.Disp.X_Width = 10.0;
    st.Disp.Y_Width = 0.2;
    EXPECT_EQ(CommandEnabled(cmd::TotalView, c), 0);
    EXPECT_EQ(CommandEnabled(cmd::Options, c), 1);
    EXPECT_EQ(CommandEnabled(cmd::Open, c), 1);
    EXPECT_EQ(CommandEnabled(12345, c), -1);
    EXPECT_EQ(CommandEnabled(cmd::LineConstants, c), 0);  // the record's: none without one
    st.Disp.FileExist = 1;
    EXPECT_EQ(CommandEnabled(cmd::TotalView, c), 1);
    EXPECT_EQ(CommandEnabled(cmd::LineConstants, c), 1);
    EXPECT_EQ(CommandEnabled(cmd::ExpandTime, c), 0);  // at the largest time scale
    EXPECT_EQ(CommandEnabled(cmd::ShortenTime, c), 1);
    EXPECT_EQ(CommandEnabled(cmd::Save, c), 0);
    st.Setting.bModified = 1;
    EXPECT_EQ(CommandEnabled(cmd::Save, c), 1);
    EXPECT_EQ(CommandEnabled(cmd::Fl, c), 0);
    st.Setting.Flag_Fl = 1;
    EXPECT_EQ(CommandEnabled(cmd::Fl, c), 1);
    EXPECT_EQ(CommandEnabled(cmd::AdjustCt, c), 0);
    st.Setting.Flag_CTHosei = 7;
    EXPECT_EQ(CommandEnabled(cmd::AdjustCt, c), 1);
    EXPECT_EQ(CommandEnabled(cmd::FaultEstimation, c), 0);
    st.Channels[0].Sample = 3840;
    EXPECT_EQ(CommandEnabled(cmd::FaultEstimation, c), 1);
    // The COMTRADE export needs its flag, whatever route the command takes (the menu item only
    // shows for 1).
    for (int flag : {0, 1, 2}) {
        st.Setting.Flag_Ondra_Comtrade = flag;
        EXPECT_EQ(CommandEnabled(cmd::Comtrade, c), flag != 0 ? 1 : 0) << flag;
    }
    st.Disp.FileExist = 2;
    EXPECT_EQ(CommandEnabled(cmd::Comtrade, c), 0);
    st.Disp.FileExist = 1;
    EXPECT_EQ(CommandEnabled(cmd::Paste, c), 0);
    c.clipboardHasChannels = true;
    EXPECT_EQ(CommandEnabled(cmd::Paste, c), 1);
    st.Disp.Active = 2;
    EXPECT_EQ(CommandChecked(cmd::Cursor[2], c), 1);
    st.Disp.ZOOM = 1;
    EXPECT_EQ(CommandChecked(cmd::Cursor[2], c), 0);
    EXPECT_EQ(CommandChecked(cmd::ExpandArea, c), 1);
    EXPECT_EQ(CommandChecked(cmd::UnitMsec, c), 1);
    EXPECT_EQ(CommandChecked(cmd::Options, c), -1);
}

TEST(ScrollPosition, RestoredOriginsStayWithinTheIntRange) {
    EXPECT_EQ(ScrollPositionOf(960, 0.5), 480);
    EXPECT_EQ(ScrollPositionOf(333, 0.01), 3);
    EXPECT_EQ(ScrollPositionOf(INT32_MAX, 10.0), INT32_MAX);
    EXPECT_EQ(ScrollPositionOf(INT32_MIN, 10.0), INT32_MIN);
    EXPECT_EQ(ScrollPositionOf(5, std::nan("")), 0);
}

// Each zoom command from a few starting scales: the new scales, and whether the command may run
// (the same limits for the menu, the toolbar and the pane's context menu).
TEST(ZoomCommands, ScalesAndLimits) {
    struct Case {
        int id;
        double x, y;        // scales before (as stored)
        int width, length;  // pane width, samples
        double newX, newY;
        bool possible;
    };
    const Case cases[] = {
        {cmd::ExpandTime, 1.0, 0.2, 800, 9600, 2.0, 0.2, true},
        {cmd::ExpandTime, 8.0, 0.2, 800, 9600, 10.0, 0.2, true},
        {cmd::ExpandTime, 10.0, 0.2, 800, 9600, 10.0, 0.2, false},
        {cmd::ShortenTime, 0.015, 0.2, 800, 9600, 0.01, 0.2, true},
        {cmd::ShortenTime, 0.01, 0.2, 800, 9600, 0.01, 0.2, false},
        {cmd::ExpandAmp, 1.0, 0.6, 800, 9600, 1.0, 1.0, true},
        {cmd::ExpandAmp, 1.0, 1.0, 800, 9600, 1.0, 1.0, false},
        {cmd::ShortenAmp, 1.0, 0.015, 800, 9600, 1.0, 0.01, true},
        {cmd::ShortenAmp, 1.0, 0.01, 800, 9600, 1.0, 0.01, false},
        {cmd::TotalView, 1.0, 0.4, 864, 600, 1.44, 0.4, true},
        {cmd::TotalView, 1.0, 0.4, 100, 132096, 0.01, 0.4, true},  // never below the limit
        {cmd::TotalView, 3.0, 0.4, 864, 0, 3.0, 0.4, true},        // no samples: X stays
        {cmd::Standard, 7.0, 0.9, 864, 600, 1.0, 0.2, true},
        // Scales restored from a file may be anything: the zoom starts from the clamped ones.
        {cmd::ExpandTime, 1e9, 0.2, 800, 9600, 10.0, 0.2, false},
        {cmd::ShortenAmp, 1.0, -5.0, 800, 9600, 1.0, 0.01, false},
    };
    for (const Case& c : cases) {
        ViewerState d{};
        d.X_Width = c.x;
        d.Y_Width = c.y;
        const Scales s = ZoomedScales(c.id, d, c.width, c.length);
        SCOPED_TRACE(::testing::Message() << "command " << c.id << " x " << c.x << " y " << c.y);
        EXPECT_DOUBLE_EQ(s.x, c.newX);
        EXPECT_DOUBLE_EQ(s.y, c.newY);
        EXPECT_EQ(ZoomCommandPossible(c.id, d), c.possible);
        EXPECT_GE(s.x, kScaleLimits.minX);
        EXPECT_LE(s.x, kScaleLimits.maxX);
    }
    EXPECT_DOUBLE_EQ(FitTimeScale(864, 600), 1.44);
    EXPECT_DOUBLE_EQ(FitTimeScale(98, 600), 98.0 / 600);
    EXPECT_DOUBLE_EQ(FitTimeScale(10, 100000), 0.01);
    EXPECT_EQ(FitTimeScale(864, 0), 0.0);
}
