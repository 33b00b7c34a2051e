// The viewer's windows on the offscreen platform: the application started on generated records,
// its menus, toolbars, status bar, cursor keys, mouse, zoom, selection, messages and pixels.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/QtTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "common/VectorPath.h"
#include "platform/Registry.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Draw.h"
#include "platform/qt/MessageBox.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "plugin/DlgHostData.h"
#include "viewer/Panes.h"
#include "viewer/PluginHost.h"
#include "viewer/ViewerMessages.h"
#include "viewer/WaveRender.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/StartupCore.h"
#include "record/ComputedChannels.h"
#include "record/OscFile.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/StartedViewer.h"

using namespace viewer;

namespace {

std::string g_dir;

// searchOnOpen: the file asks for the fault-time search after the record is shown (which moves
// cursors 0-2 and the origin).
std::string WriteRecord(const std::string& name, int frequency = 4800, int length = 9600,
                        bool searchOnOpen = false) {
    SyntheticRecordOptions o;
    o.frequency = frequency;
    o.length = length;
    o.trigger = length / 4;
    FillSyntheticRecord(o);
    // The file carries the display state of the store: write it as a fresh viewer would hold it.
    RecordStore& st = Store();
    st.Setting.SecondCycle = 0;
    ViewerState& d = st.Disp;
    d.Time = 0;
    d.Active = 1;
    d.ZOOM = 0;
    d.TimeMode = 0;
    d.RelayDisp = 0;
    d.JikoFirst = searchOnOpen ? 1 : 0;
    d.X_Width = 1.0;
    d.Y_Width = 0.2;
    for (int k = 0; k < kCursors; ++k) d.NewLine[k] = 0, d.CursorOnOff[k] = 0;
    for (int& v : d.Select) v = 0;
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    std::string path = g_dir + name;
    WriteFileAtomically(path, bytes.data(), bytes.size());
    return path;
}

void SetFlags(const std::map<std::string, std::string>& flags) {
    platform::RegDeleteKey(kFlagKey);
    for (const auto& [k, v] : flags) platform::RegSetString(kFlagKey, k, v);
}

// Records every window message the frame receives, in order.
class MessageSpy : public QObject {
public:
    std::vector<std::pair<uint32_t, uintptr_t>> seen;
    bool eventFilter(QObject*, QEvent* e) override {
        if (auto* m = platform::AsWindowMessage(e)) seen.emplace_back(m->msg, m->wParam);
        return false;
    }
};

using Viewer = testsupport::StartedViewer;

QStringList MenuTexts(QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) {
        if (a->isSeparator()) continue;
        out << a->text().section('\t', 0, 0);
        if (a->menu()) out << MenuTexts(a->menu());
    }
    return out;
}
QStringList AllMenuTexts(CMainFrame* f) {
    QStringList out;
    for (QAction* a : f->menuBar()->actions())
        if (a->menu()) out << MenuTexts(a->menu());
    return out;
}

QColor Bgr(uint32_t c) { return platform::ColorFromRgbRef(c); }

// In-process plug-ins for the frame's plug-in routes: slot 0 is an RMS window (kind 11), slot 1
// a locus window (kind 25). Each answers code 4 with its window state.
struct FakePluginState {
    bool rmsOpen = false, locusOpen = false;
    int locusAnswer5 = 1, locusAnswer6 = 0;
    std::vector<std::string> calls;
};
FakePluginState g_fake;
int FakeRmsInit(void*, char* name, DlgHostData*) {
    std::strcpy(name, "RMS fake");
    return 11;
}
int FakeRmsCmd(int code) {
    g_fake.calls.push_back("rms:cmd" + std::to_string(code));
    return code == 4 ? (g_fake.rmsOpen ? 1 : 0) : 1;
}
int FakeRmsMsg(int code) {
    g_fake.calls.push_back("rms:msg" + std::to_string(code));
    return 1;
}
int FakeLocusInit(void*, char* name, DlgHostData*) {
    std::strcpy(name, "Locus fake");
    return 25;
}
int FakeLocusCmd(int code) {
    g_fake.calls.push_back("locus:cmd" + std::to_string(code));
    if (code == 4) return g_fake.locusOpen ? 1 : 0;
    if (code == 5) return g_fake.locusAnswer5;
    if (code == 6) return g_fake.locusAnswer6;
    return 1;
}
int FakeLocusMsg(int code) {
    g_fake.calls.push_back("locus:msg" + std::to_string(code));
    return 1;
}
// Replaces the running viewer's plug-ins by the two fakes (their menu goes to a menu of its own).
void InstallFakePlugins(QWidget* frame, QMenu* menu) {
    g_fake = FakePluginState{};
    PluginHost::Reset();
    PluginHost::SetDiscovered(
        {PluginSlot{"rms", nullptr, reinterpret_cast<void*>(&FakeRmsCmd),
                    reinterpret_cast<void*>(&FakeRmsInit), reinterpret_cast<void*>(&FakeRmsMsg)},
         PluginSlot{"locus", nullptr, reinterpret_cast<void*>(&FakeLocusCmd),
                    reinterpret_cast<void*>(&FakeLocusInit),
                    reinterpret_cast<void*>(&FakeLocusMsg)}});
    PluginHost::FillHostData();
    PluginHost::OnFrameCreated(frame, menu);
    g_fake.calls.clear();
}
bool Called(const std::string& call) {
    return std::find(g_fake.calls.begin(), g_fake.calls.end(), call) != g_fake.calls.end();
}

}  // namespace

class ViewerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void precheckMessagesEndTheStart();
    void menusFollowTheFlags();
    void statusTimesAndCursorKeys();
    void cursorStepMovesOriginByWholeCycles();
    void dragAndDoubleClickClampTheCursor();
    void zoomCommandsAndLimits();
    void selectAllAndNamePane();
    void windowPosRoundTrip();
    void startOfRecordNoticesInOrder();
    void autoPrintNotices();
    void pluginClosedDispatch();
    void panesDrawTracesGridCursorsAndBoxes();
    void minMaxColumnsDrawTheSamePicture();
    void digitalLinesLightThePixelsOfThePainter();
    void keptTracesDrawTheWorkedOutPicture();
    void everyVectorPathDrawsTheSamePicture();
    void optionsAndPropertyAfterOk();
    void emptyDocumentDrawsOnlyCursors();
    void aboutBoxShowsTheVersion();
    void relayTimesAreLabelled();
    void refPhaseRoute();
    void phaseSequenceRoute();
    void editRelayElementsAnswersTheSender();
    void generatedRecordCarriesItsAxisAndCursors();
    void closingTheFrameEndsTheRun();
    void startingScaleFitsThePane();
    void keysCheckTheRuleWhenTheyRun();
    void saveAsksBeforeReplacingAnotherFile();
    void contextMenuTakesTheFrameRoute();
    void scrollingByChannelRows();
    void everyRouteRefreshesTheSameWay();
};

void ViewerWindowTest::initTestCase() { g_dir = testsupport::PrepareViewerArea("viewer_qtest"); }

void ViewerWindowTest::init() {
    platform::RegDeleteKey("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra");
    SetFlags({});
    COndraView::PrintLog().clear();
}

void ViewerWindowTest::precheckMessagesEndTheStart() {
    const std::string good = WriteRecord("good.osc");
    std::string bad = g_dir + "bad.osc";
    const uint8_t junk[4] = {0x12, 0x34, 0x56, 0x78};
    WriteFileAtomically(bad, junk, 4);
    struct Case {
        std::vector<std::string> args;
        QString text;
    };
    const Case cases[] = {
        {{g_dir + "x.txt"}, "Irregular file (Error: extension)"},
        {{"/p"}, "Irregular file (Error: extension)"},
        {{"\"" + good + "\""}, "Irregular file (Error: extension)"},
        {{g_dir + "missing.osc"},
         QString::fromStdString("Cannot open the file\n" + g_dir +
                                "missing.osc: the file or its folder is missing")},
        {{bad}, "Irregular file (Error: ID Information)\n\nword1: 3412h, word2: 7856h"},
    };
    for (const Case& c : cases) {
        platform::MessageBoxRecorder rec;
        COndraApp app;
        std::vector<char*> argv;
        static char name[] = "Ondra";
        argv.push_back(name);
        std::vector<std::string> args = c.args;
        for (std::string& a : args) argv.push_back(a.data());
        QVERIFY(!app.InitInstance(static_cast<int>(argv.size()), argv.data()));
        QCOMPARE(rec.Count(), size_t(1));
        QCOMPARE(QString::fromStdString(rec.Last().text), c.text);
        QCOMPARE(QString::fromStdString(rec.Last().caption), QString("Waveform Analysis"));
        QVERIFY(app.Frame() == nullptr);
    }
}

void ViewerWindowTest::menusFollowTheFlags() {
    const std::string path = WriteRecord("menus.osc");
    {
        SetFlags({{"Flag_Fl", "0"}, {"Flag_PrintSetup", "word"}});
        Viewer v({path});
        QVERIFY(v.ok);
        QStringList t = AllMenuTexts(v.frame());
        QVERIFY(t.contains("FL"));
        QVERIFY(!v.frame()->Action(cmd::Fl)->isEnabled());
        QVERIFY(!v.frame()->RunCommand(cmd::Fl));
        QVERIFY(!t.contains("P&rint Setup..."));
        QVERIFY(t.contains("&Open..."));
        QVERIFY(!t.contains("&COMTRADE"));
        QVERIFY(!t.contains("Adjust CT"));
        QVERIFY(!t.contains("Difference Voltage Value"));
        QVERIFY(!t.contains("Difference Voltage Setting"));
        QVERIFY(!t.contains("Load Characteristics"));
        QVERIFY(!t.contains("Print Numerical Data"));
        QVERIFY(t.contains("Fault estimation"));
        QVERIFY(t.contains("Tot&al View"));
        QVERIFY(v.frame()->Action(cmd::UnitMsec)->isChecked());
        QVERIFY(!v.frame()->Action(cmd::UnitCycle)->isChecked());
        QVERIFY(v.frame()->Action(cmd::TotalView)->isEnabled());
        QVERIFY(!v.frame()->Action(cmd::Harmonics) ||
                v.frame()->Action(cmd::Harmonics)->isEnabled());
        QCOMPARE(v.frame()->ToolBar(0)->windowTitle(), QString("File"));
        QCOMPARE(v.frame()->ToolBar(1)->windowTitle(), QString("Cursor"));
        QCOMPARE(v.frame()->ToolBar(2)->windowTitle(), QString("Measure"));
    }
    {
        SetFlags({{"Flag_Fl", "2"},
                  {"Flag_Ondra_Comtrade", "1"},
                  {"Flag_CTHosei", "1"},
                  {"Flag_DiffVolt", "1"},
                  {"Flag_Vesktoku", "1"},
                  {"Flag_No_JikoSuitei", "1"},
                  {"Flag_PrintPSNumeric", "1"},
                  {"Flag_No_Harmonics", "1"}});
        Viewer v({path});
        QVERIFY(v.ok);
        QStringList t = AllMenuTexts(v.frame());
        QVERIFY(!t.contains("FL"));
        QVERIFY(t.contains("P&rint Setup..."));
        QVERIFY(t.contains("&COMTRADE"));
        QVERIFY(t.contains("Adjust CT"));
        QVERIFY(!v.frame()->Action(cmd::AdjustCt)->isEnabled());  // only 7 enables it
        QVERIFY(t.contains("Difference Voltage Value"));
        QVERIFY(t.contains("Load Characteristics"));
        QVERIFY(t.contains("Dentyuken new model(condier omission)"));
        QVERIFY(!t.contains("Fault estimation"));
        QVERIFY(t.contains("Print Numerical Data"));
        QVERIFY(!v.frame()->Action(cmd::Harmonics)->isEnabled());
        v.frame()->RunCommand(cmd::UnitCycle);
        QVERIFY(v.frame()->Action(cmd::UnitCycle)->isChecked());
        QVERIFY(!v.frame()->Action(cmd::UnitMsec)->isChecked());
    }
}

void ViewerWindowTest::statusTimesAndCursorKeys() {
    Viewer v({WriteRecord("status.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    QCOMPARE(st.SamplingFrequency, 4800.0);
    st.Disp.NewLine[0] = 480;
    st.Disp.NewLine[1] = 960;
    v.frame()->UpdateStatusTimes();
    QCOMPARE(v.frame()->StatusPane(2)->text(), QString("0:100.0msec"));
    QCOMPARE(v.frame()->StatusPane(3)->text(), QString("1:100.0msec"));
    // Ctrl+0 selects cursor 0 (checked on the toolbar), Right moves it one sample.
    QTest::keyClick(v.frame(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(st.Disp.Active, 0);
    QVERIFY(v.frame()->Action(cmd::Cursor[0])->isChecked());
    QVERIFY(!v.frame()->Action(cmd::Cursor[1])->isChecked());
    QTest::keyClick(v.frame(), Qt::Key_Right);
    QCOMPARE(st.Disp.NewLine[0], 481);
    QTest::keyClick(v.frame(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(st.Disp.NewLine[0], 481 + 96);
    QTest::keyClick(v.frame(), Qt::Key_Left);
    QCOMPARE(st.Disp.NewLine[0], 480 + 96);
    QCOMPARE(v.frame()->StatusPane(2)->text(), QString("0:120.0msec"));
    QCOMPARE(v.frame()->StatusPane(3)->text(), QString("1:80.0msec"));
    st.Disp.NewLine[0] = 0;
    QTest::keyClick(v.frame(), Qt::Key_Left);
    QCOMPARE(st.Disp.NewLine[0], 0);
}

void ViewerWindowTest::cursorStepMovesOriginByWholeCycles() {
    Viewer v({WriteRecord("step.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    const int w = v.wave()->ClientWidth();
    QVERIFY(w > 100);
    QCOMPARE(st.Disp.X_Width, 1.0);
    st.Disp.Active = 0;
    st.Disp.Time = 0;
    st.Disp.NewLine[0] = w - 1;
    QVERIFY(v.frame()->RunCommand(cmd::ForwardSample));
    QCOMPARE(st.Disp.NewLine[0], w);
    QCOMPARE(st.Disp.Time, 96);
    QCOMPARE(v.wave()->HScroll(), 96);
    QCOMPARE(v.frame()->StatusPane(1)->text(), QString("20.0msec from start"));
    // Inside the pane only the cursor lines are redrawn.
    QVERIFY(v.frame()->RunCommand(cmd::BackSample));
    QVERIFY(v.wave()->CursorOnlyPending());
    QCOMPARE(st.Disp.Time, 96);
    st.Disp.NewLine[0] = 96;
    QVERIFY(v.frame()->RunCommand(cmd::BackSample));
    QCOMPARE(st.Disp.Time, 0);
}

void ViewerWindowTest::dragAndDoubleClickClampTheCursor() {
    Viewer v({WriteRecord("drag.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    QWidget* vp = v.wave()->viewport();
    st.Disp.Active = 1;
    st.Disp.NewLine[0] = 200;
    st.Disp.NewLine[2] = 600;
    v.wave()->FullRepaint();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(202, 50));
    QCOMPARE(st.Disp.Active, 0);
    QCOMPARE(st.Disp.NewLine[0], 202);
    QTest::mouseMove(vp, QPoint(300, 50));
    QCOMPARE(st.Disp.NewLine[0], 300);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
    QCOMPARE(st.Disp.NewLine[0], 300);
    QCOMPARE(v.frame()->StatusPane(2)->text(), QString("0:62.5msec"));
    // At the smallest time scale the pane is far wider than the record: the drag stops at the end.
    while (v.frame()->RunCommand(cmd::ShortenTime)) QCoreApplication::processEvents();
    QCOMPARE(st.Disp.X_Width, 0.01);
    QCoreApplication::processEvents();
    const int x = static_cast<int>(300 * 0.01) - v.wave()->HScroll();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(x, 50));
    QTest::mouseMove(vp, QPoint(vp->width() - 2, 50));
    QCOMPARE(st.Disp.NewLine[0], st.CommonLength - 1);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(vp->width() - 2, 50));
    QCOMPARE(st.Disp.NewLine[0], st.CommonLength - 1);
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(vp->width() - 1, 50));
    QVERIFY(st.Disp.NewLine[0] <= st.CommonLength - 1);
}

void ViewerWindowTest::zoomCommandsAndLimits() {
    Viewer v({WriteRecord("zoom.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    CMainFrame* f = v.frame();
    int n = 0;
    while (f->RunCommand(cmd::ExpandTime)) {
        QCoreApplication::processEvents();
        ++n;
    }
    QCOMPARE(n, 4);  // 1 -> 2 -> 4 -> 8 -> 10
    QCOMPARE(st.Disp.X_Width, 10.0);
    f->UpdateCommandUI();
    QVERIFY(!f->Action(cmd::ExpandTime)->isEnabled());
    while (f->RunCommand(cmd::ExpandAmp)) QCoreApplication::processEvents();
    QCOMPARE(st.Disp.Y_Width, 1.0);
    while (f->RunCommand(cmd::ShortenAmp)) QCoreApplication::processEvents();
    QCOMPARE(st.Disp.Y_Width, 0.01);
    QVERIFY(f->RunCommand(cmd::Standard));
    QCoreApplication::processEvents();
    QCOMPARE(st.Disp.X_Width, 1.0);
    QCOMPARE(st.Disp.Y_Width, 0.2);
    QCOMPARE(f->SharedVScrollBar()->maximum(), std::max(880 - v.wave()->viewport()->height(), 1));
    QVERIFY(f->RunCommand(cmd::TotalView));
    QCoreApplication::processEvents();
    QCOMPARE(st.Disp.X_Width, std::max(double(v.wave()->ClientWidth()) / st.CommonLength, 0.01));
    QCOMPARE(st.Disp.Time, 0);
    // Rubber band: a zero-size rectangle gives the largest scales.
    QVERIFY(f->RunCommand(cmd::ExpandArea));
    QVERIFY(f->Action(cmd::ExpandArea)->isChecked());
    QWidget* vp = v.wave()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(st.Disp.X_Width, 10.0);
    QCOMPARE(st.Disp.Y_Width, 1.0);
    QCOMPARE(st.Disp.ZOOM, 0);
    QVERIFY(f->RunCommand(cmd::Standard));
    QCoreApplication::processEvents();
    QVERIFY(f->RunCommand(cmd::ExpandArea));
    const int w = v.wave()->ClientWidth();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(vp, QPoint(10 + w / 2, 90));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10 + w / 2, 90));
    QVERIFY(qAbs(st.Disp.X_Width - 2.0) < 0.05);
    QCOMPARE(st.Disp.Time, static_cast<int>(v.wave()->HScroll() / st.Disp.X_Width));
}

void ViewerWindowTest::selectAllAndNamePane() {
    Viewer v({WriteRecord("select.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    QVERIFY(v.frame()->RunCommand(cmd::SelectAll));
    for (int i = 0; i < 46; ++i) QCOMPARE(st.Disp.Select[i], 1);
    QCOMPARE(st.Disp.Select[46], 0);
    QVERIFY(v.frame()->RunCommand(cmd::SelectAll));
    for (int i = 0; i < 48; ++i) QCOMPARE(st.Disp.Select[i], 0);
    QWidget* names = v.frame()->NameView();
    QTest::mouseClick(names, Qt::LeftButton, Qt::NoModifier, QPoint(40, AnalogCentre(2, 0.2)));
    QCOMPARE(st.Disp.Select[2], 1);
    QTest::mouseClick(names, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, AnalogCentre(4, 0.2)));
    for (int i = 0; i < 16; ++i) QCOMPARE(st.Disp.Select[i], int(i >= 2 && i <= 4));
    // The band is drawn in yellow behind a selected row.
    QImage img = names->grab().toImage();
    QCOMPARE(img.pixelColor(250, AnalogCentre(3, 0.2) + 5), Bgr(kSelectBand));
    QCOMPARE(img.pixelColor(250, AnalogCentre(6, 0.2) + 5), QColor(Qt::white));
    QTest::mouseClick(names, Qt::LeftButton, Qt::NoModifier, QPoint(40, 4));  // no row
    for (int i = 0; i < 48; ++i) QCOMPARE(st.Disp.Select[i], 0);
}

void ViewerWindowTest::windowPosRoundTrip() {
    const std::string path = WriteRecord("pos.osc");
    {
        Viewer v({path});
        QVERIFY(v.ok);
        v.frame()->setGeometry(50, 60, 900, 650);
        QCoreApplication::processEvents();
    }
    QCOMPARE(QString::fromStdString(platform::GetProfileString("Settings", "WindowPos", "")),
             QString("0,1,-1,-1,-1,-1,50,60,950,710"));
    {
        Viewer v({path});
        QVERIFY(v.ok);
        QCOMPARE(v.frame()->geometry(), QRect(50, 60, 900, 650));
    }
    platform::WriteProfileString("Settings", "WindowPos", "1,2,3");
    {
        Viewer v({path});
        QVERIFY(v.ok);
        QCOMPARE(v.frame()->size(), QSize(1200, 740));
    }
}

void ViewerWindowTest::startOfRecordNoticesInOrder() {
    const std::string path = WriteRecord("notices.osc", 4800, 9600, true);
    MessageSpy spy;
    Viewer v({"/p " + path}, &spy);
    QVERIFY(v.ok);
    QCoreApplication::processEvents();
    std::vector<uint32_t> order;
    for (auto& [m, w] : spy.seen)
        if (m >= WM_PLUGIN_CLOSED && m <= WM_AUTO_PRINT_WAVE && m != WM_UPDATE_STATUS &&
            m != WM_CURSOR_CHANGED)
            order.push_back(m);
    const std::vector<uint32_t> want = {WM_FIND_FAULT_TIME, WM_RESCALE_WAVE, WM_SCROLL_TO_ORIGIN,
                                        WM_PRINT_CURSOR_RANGE};
    QCOMPARE(order, want);
    QCOMPARE(Store().Disp.JikoFirst, 0);
    QVERIFY(!ViewRestoreRequested());
    QCOMPARE(TheApp().Options().optP, 0);
    QCOMPARE(COndraView::PrintLog().size(), size_t(1));
    QCOMPARE(COndraView::PrintLog()[0].kind, 32840);
    // The range kept afterwards is the whole record: 9600 samples at 4800 Hz are 20 blocks.
    QCOMPARE(v.frame()->NumberView()->m_nPrintKind, 0);
}

void ViewerWindowTest::autoPrintNotices() {
    const std::string path = WriteRecord("auto.osc");
    struct Case {
        std::string option;
        uint32_t msg;
        int kind;
        uintptr_t wParam;
    };
    const Case cases[] = {{"/r131", WM_AUTO_PRINT_WAVE, 32853, 1},
                          {"/r020", WM_AUTO_PRINT_NUMERIC, 32842, 0},
                          {"/r1x0", WM_AUTO_PRINT_NUMERIC, 32842, 0}};
    // Unattended, as such runs print: into a PDF file, asking nothing.
    setenv("ONDRA_PRINT_PDF", (g_dir + "auto.pdf").c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("ONDRA_PRINT_PDF"); }
    } unset;
    for (const Case& c : cases) {
        COndraView::PrintLog().clear();
        MessageSpy spy;
        platform::MessageBoxRecorder quiet;
        Viewer v({c.option, path}, &spy);
        QVERIFY(v.ok);
        QCoreApplication::processEvents();
        bool found = false;
        for (auto& [m, w] : spy.seen)
            if (m == c.msg) {
                found = true;
                QCOMPARE(w, c.wParam);
            }
        QVERIFY(found);
        QCOMPARE(COndraView::PrintLog().size(), size_t(1));
        QCOMPARE(COndraView::PrintLog()[0].kind, c.kind);
        QCOMPARE(COndraView::PrintLog()[0].start, 0);
        QCOMPARE(COndraView::PrintLog()[0].count, 20);
        if (c.wParam == 1) {
            QTRY_VERIFY(!v.frame()->isVisible());  // exit after printing, without asking to save
            QCOMPARE(quiet.Count(), size_t(0));
            v.ok = false;
        }
    }
}

void ViewerWindowTest::pluginClosedDispatch() {
    Viewer v({WriteRecord("closed.osc")});
    QVERIFY(v.ok);
    CMainFrame::SetResultFactory([](int, CMainFrame* f) {
        auto* w = new QWidget(f, Qt::Window);
        w->resize(100, 100);
        return w;
    });
    QVERIFY(v.frame()->RunCommand(cmd::Instantaneous));
    QPointer<QWidget> w = v.frame()->ResultWindow(4);
    QVERIFY(w);
    QVERIFY(v.frame()->RunCommand(cmd::Rms));
    QVERIFY(v.frame()->ResultWindow(2));
    platform::SendMessage(v.frame(), WM_PLUGIN_CLOSED, 9999, 0);  // nobody's id
    platform::SendMessage(v.frame(), WM_PLUGIN_CLOSED, 1104, 0);  // no plug-in loaded
    QVERIFY(v.frame()->ResultWindow(4));
    platform::PostMessage(v.frame(), WM_PLUGIN_CLOSED, 140, 0);  // the instantaneous window
    QTRY_VERIFY(w.isNull());
    QVERIFY(v.frame()->ResultWindow(4) == nullptr);
    QVERIFY(v.frame()->ResultWindow(2));
    // A plug-in's WM_COMMAND takes the same route, enable rule included.
    platform::SendMessage(v.frame(), platform::WM_COMMAND, cmd::SelectAll, 0);
    QCOMPARE(Store().Disp.Select[0], 1);
    CMainFrame::SetResultFactory(nullptr);
}

void ViewerWindowTest::panesDrawTracesGridCursorsAndBoxes() {
    SetFlags({{"Flag_Grid_Y_Enable", "1"}, {"Flag_Grid_X_Enable", "1"}, {"Flag_Grid_Color", "1"}});
    Viewer v({WriteRecord("pixels.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    CWaveView* wave = v.wave();
    QCOMPARE(wave->HScroll(), 0);
    QCOMPARE(v.frame()->VScrollPos(), 0);
    // Channel 0 in colour code 9 (blue); channel 5 flat, with a grid 20 pixels above and below.
    st.Channels[0].color = 9;
    for (int i = 0; i < kMaxSamples; ++i) st.Analog[5][i] = 0;
    StoreF64(&st.Channels[5].Conv, 2560.0);
    st.Disp.GridPosition = 10.0;
    for (int k = 0; k < kCursors; ++k) st.Disp.CursorOnOff[k] = 1;
    st.Disp.CursorOnOff[0] = 0;
    st.Disp.NewLine[0] = 300;
    wave->FullRepaint();
    wave->RenderNow();
    const QImage& img = wave->Shown();
    const int s = 150;
    const int y0 =
        AnalogCentre(0, 0.2) - static_cast<int>(st.Analog[0][st.StartIndex[0] + s] * 0.2 / 256);
    QCOMPARE(img.pixelColor(s, y0), QColor(0, 0, 0xBF));
    const int c5 = AnalogCentre(5, 0.2);
    QCOMPARE(img.pixelColor(200, c5), Bgr(AnalogColour(st.Channels[5].color)));
    QCOMPARE(img.pixelColor(200, c5 - 20), Bgr(0xBFBFBF));
    QCOMPARE(img.pixelColor(200, c5 + 20), Bgr(0xBFBFBF));
    QCOMPARE(img.pixelColor(200, c5 - 10), QColor(Qt::white));
    QCOMPARE(img.pixelColor(480, c5 - 10), Bgr(0xBFBFBF));       // 0.1 s at 4800 Hz
    QCOMPARE(img.pixelColor(300, c5 - 10), QColor(0, 0xFF, 0));  // XOR of 0xFF00FF on white
    // A cursor-only repaint moves the XOR line and restores the picture under it.
    st.Disp.NewLine[0] = 320;
    wave->CursorOnlyRepaint();
    wave->RenderNow();
    QCOMPARE(wave->Shown().pixelColor(300, c5 - 10), QColor(Qt::white));
    QCOMPARE(wave->Shown().pixelColor(320, c5 - 10), QColor(0, 0xFF, 0));
    // Channel-number box of the Va channel of the selected voltage set, in its colour.
    const int va = st.Disp.SouDat[st.Disp.SouIndex[0]][kSouVa];
    QVERIFY(va >= 0 && va < 16);
    st.Channels[va].color = 9;
    QImage num = v.frame()->NumberView()->grab().toImage();
    QCOMPARE(num.pixelColor(3, AnalogCentre(va, 0.2)), QColor(0, 0, 0xBF));
    QCOMPARE(num.pixelColor(28, AnalogCentre(va, 0.2)), QColor(Qt::white));
}

void ViewerWindowTest::minMaxColumnsDrawTheSamePicture() {
    // Dense noise: many samples per column. The reduced trace must light the same pixels as the
    // polyline through every sample: every column with a span, a mix of columns with and without
    // (two or three samples a column, a span of one sample first), and none.
    std::vector<int16_t> buf(40000);  // as many samples as the lowest scale draws (400 / 0.01)
    uint32_t r = 12345;
    for (auto& v : buf) {
        r = r * 1103515245u + 12345u;
        v = static_cast<int16_t>((r >> 8) % 20000) - 10000;
    }
    for (double x : {0.01, 0.05, 0.3, 0.4, 0.45, 0.5, 1.0, 3.0}) {
        QImage a(420, 200, QImage::Format_RGB32), b(420, 200, QImage::Format_RGB32);
        a.fill(Qt::white);
        b.fill(Qt::white);
        const double scale = 0.2 / 256 * 8;
        const int n = static_cast<int>(400 / x);
        std::vector<Pt> reduced, full;
        std::vector<ColumnSpan> spans, none;
        BuildTrace(buf.data(), 0, {0, n}, x, 0, 100, scale, reduced, spans);
        for (int s = 0; s < n; ++s)
            full.push_back({static_cast<int>(s * x), 100 - static_cast<int>(buf[s] * scale)});
        DrawTrace(a, full, none, 0x000000);
        DrawTrace(b, reduced, spans, 0x000000);
        if (x <= 0.05) QVERIFY(reduced.size() <= full.size() / 5);
        QCOMPARE(b, a);
        int black = 0;
        for (int yy = 0; yy < a.height(); ++yy)
            for (int xx = 0; xx < a.width(); ++xx) black += a.pixel(xx, yy) == 0xFF000000u;
        QVERIFY(black > 400);
    }
    // The trace of the pane is the same whether a segment runs up or down.
    QImage up(50, 50, QImage::Format_RGB32), down(50, 50, QImage::Format_RGB32);
    up.fill(Qt::white);
    down.fill(Qt::white);
    DrawTrace(up, {{3, 40}, {20, 2}}, {}, 0);
    DrawTrace(down, {{20, 2}, {3, 40}}, {}, 0);
    QCOMPARE(up, down);
    QCOMPARE(up.pixel(3, 40), 0xFF000000u);
    QCOMPARE(up.pixel(20, 2), 0xFF000000u);
}

void ViewerWindowTest::digitalLinesLightThePixelsOfThePainter() {
    // The strokes and bars of the digital channels, drawn straight into the image, against the
    // pen the pane draws its lines with: one-pixel strokes, strokes and bars running over every
    // edge of the image or lying wholly outside it, both directions, lines on top of each other
    // in two colours, every colour a digital channel takes, and the XOR cursors over them.
    const std::vector<QLine> lines = {
        {10, 10, 10, 10}, {12, 3, 12, 5},   {14, 5, 14, 3},   {16, -2, 16, 1},  {18, 38, 18, 41},
        {20, -9, 20, -7}, {22, 40, 22, 42}, {-1, 7, -1, 9},   {60, 7, 60, 9},   {59, 7, 59, 9},
        {0, 20, 0, 22},   {3, 30, 9, 30},   {9, 31, 3, 31},   {-4, 33, 2, 33},  {55, 34, 70, 34},
        {-5, 39, 65, 39}, {-5, 0, 65, 0},   {30, 12, 30, 16}, {30, 14, 30, 18}, {28, 15, 34, 15}};
    for (int code : {0, 10, 13, 14}) {
        const uint32_t bgr = DigitalColour(code);
        QImage direct(60, 40, QImage::Format_RGB32), painted(60, 40, QImage::Format_RGB32);
        direct.fill(Qt::white);
        painted.fill(Qt::white);
        {
            QPainter p(&painted);
            p.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(Bgr(bgr));
            pen.setWidth(1);
            pen.setCosmetic(true);
            pen.setStyle(Qt::SolidLine);
            pen.setCapStyle(Qt::SquareCap);
            p.setPen(pen);
            p.drawLines(lines.data(), static_cast<int>(lines.size()));
            p.setPen(Bgr(0xBFBF00));
            p.drawLine(30, 15, 30, 15);
            p.drawLine(29, 15, 31, 15);
        }
        {
            QPainter p(&direct);  // drawn into while a painter is open, as the pane does
            DrawLines(direct, lines, bgr);
            DrawLines(direct, {{30, 15, 30, 15}, {29, 15, 31, 15}}, 0xBFBF00);
        }
        RecordStore st{};
        st.Disp.X_Width = 1.0;
        st.Disp.Y_Width = 0.2;
        for (int k = 0; k < kCursors; ++k) {
            st.Disp.CursorOnOff[k] = 0;
            st.Disp.NewLine[k] = 10 + 2 * k;
        }
        int lastA[kCursors], lastB[kCursors];
        DrawCursorsXor(direct, st, {0, 0}, lastA);
        DrawCursorsXor(painted, st, {0, 0}, lastB);
        QCOMPARE(direct, painted);
        QVERIFY(direct != QImage(60, 40, QImage::Format_RGB32));
    }
}

void ViewerWindowTest::keptTracesDrawTheWorkedOutPicture() {
    // A full-length record at Total View, repainted as the pane is scrolled, its amplitude and
    // colours changed: each picture drawn from the traces kept from the repaint before equals
    // the one worked out afresh from the samples (whose pass over the samples sets the image
    // white as it goes), and both the one drawn from a copy of the store, whose traces are worked
    // out each time and kept nowhere. The steps clip the traces at the top, the bottom and the
    // left of the image (and channels lie on top of each other at the larger amplitude); a wide
    // and low image is set white by that pass nearly whole, a narrow and tall one only in part.
    // Every image starts out in another colour, so a pixel left unset shows.
    SyntheticRecordOptions o;
    o.length = kMaxSamples;
    o.frequency = 4800;
    o.trigger = kMaxSamples / 4;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    st.Disp.FileExist = 1;
    st.Disp.DcChannelsShown = 30;
    constexpr int kW = 1400, kH = 300;
    st.Disp.X_Width = static_cast<double>(kW) / kMaxSamples;
    for (int k = 0; k < kAnalogChannels; ++k) st.Channels[k].color = 8 + k % 8;
    // Channel 2 steps from column to column (spans of one pixel joined by lines).
    for (int s = 0; s + st.StartIndex[2] < kMaxSamples; ++s)
        st.Analog[2][st.StartIndex[2] + s] =
            static_cast<int16_t>(static_cast<int>(s * st.Disp.X_Width) % 7 * 3000 - 9000);
    struct Step {
        int scrollX, scrollY;
        double y;
        int colourOf3;
    };
    // Channel k's centre lies at document row (k + 1) x 256 x Y: scrolled to 102 at 0.2 and to
    // 512 at 1.0 channel 1 runs over the top of the image, to 213 at 1.0 over its bottom.
    const Step steps[] = {{0, 0, 0.2, 9},    {0, 0, 0.2, 9},     {0, 37, 0.2, 9}, {0, 102, 0.2, 12},
                          {3, 102, 0.2, 12}, {0, 0, 0.2, 12},    {0, 0, 1.0, 12}, {0, 213, 1.0, 12},
                          {0, 512, 1.0, 13}, {11, 400, 1.0, 13}, {0, 0, 0.2, 14}};
    bool topCut = false, bottomCut = false;
    NoteAnalogSamplesChanged();
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{kW, kH}, Size{600, 1300}}) {
        auto blank = [&] {
            QImage img(size.w, size.h, QImage::Format_RGB32);
            img.fill(0xFF123456u);
            return img;
        };
        for (const Step& c : steps) {
            st.Disp.Y_Width = c.y;
            st.Channels[3].color = c.colourOf3;
            const WaveViewport vp{c.scrollX, c.scrollY};
            QImage kept = blank(), fresh = blank(), worked = blank();
            RenderWaveLayer(kept, st, vp, nullptr);
            NoteAnalogSamplesChanged();
            RenderWaveLayer(fresh, st, vp, nullptr);
            QCOMPARE(kept, fresh);
            const auto copy = std::make_unique<RecordStore>(st);
            RenderWaveLayer(worked, *copy, vp, nullptr);
            QCOMPARE(fresh, worked);
            auto rowDrawn = [&](int y) {
                for (int x = 0; x < size.w; ++x)
                    if (fresh.pixel(x, y) != 0xFFFFFFFFu) return true;
                return false;
            };
            topCut = topCut || rowDrawn(0);
            bottomCut = bottomCut || rowDrawn(size.h - 1);
        }
        // Nothing in view: the image is as white as Qt's fill makes it.
        QImage none = blank(), white(size.w, size.h, QImage::Format_RGB32);
        white.fill(Qt::white);
        NoteAnalogSamplesChanged();
        RenderWaveLayer(none, st, {0, 100000}, nullptr);
        QCOMPARE(none, white);
    }
    QVERIFY(topCut);
    QVERIFY(bottomCut);
}

void ViewerWindowTest::everyVectorPathDrawsTheSamePicture() {
    // A full-length noisy record with its relay operating times shown, at Total View in panes of
    // several widths (columns read from their samples and from the levels) and at the standard
    // scale: each vector path this processor runs, taken as a processor without the wider ones
    // would take it, draws the picture of the widest, pixel for pixel.
    SyntheticRecordOptions o;
    o.length = kMaxSamples;
    o.frequency = 4800;
    o.trigger = kMaxSamples / 4;
    o.noise = 3;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    st.Disp.FileExist = 1;
    st.Disp.DcChannelsShown = 30;
    st.Disp.RelayDisp = 1;
    st.Disp.Y_Width = 0.2;
    const vectorpath::Path before = vectorpath::Current();
    const struct {
        int w, h;
        double x;
        int scrollX;
    } views[] = {{1920, 1080, 1920.0 / kMaxSamples, 0},
                 {1366, 700, 1366.0 / kMaxSamples, 0},
                 {600, 500, 600.0 / kMaxSamples, 0},
                 {1200, 800, 1.0, kMaxSamples / 4 - 300}};
    for (const auto& view : views) {
        st.Disp.X_Width = view.x;
        QImage widest;
        for (int p = static_cast<int>(vectorpath::Supported()); p >= 0; --p) {
            vectorpath::Force(static_cast<vectorpath::Path>(p));
            NoteAnalogSamplesChanged();
            QImage img(view.w, view.h, QImage::Format_RGB32);
            img.fill(0xFF123456u);
            RenderWaveLayer(img, st, {view.scrollX, 0}, nullptr);
            if (widest.isNull())
                widest = img;
            else
                QVERIFY2(img == widest, qPrintable(QString("path %1 at %2 px").arg(p).arg(view.w)));
        }
    }
    vectorpath::Force(before);
    st.Disp.RelayDisp = 0;
}

void ViewerWindowTest::optionsAndPropertyAfterOk() {
    Viewer v({WriteRecord("options.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    platform::WriteProfileInt("Settings", "SecCyc", 7);
    bool asked = false;
    CMainFrame::SetOptionsDialog([&](CMainFrame&, CMainFrame::OptionValues& o) {
        asked = true;
        // The stored out-of-range unit was rewritten before the dialog opened.
        if (platform::GetProfileInt("Settings", "SecCyc", -1) != 0) return false;
        o.prnMode = 1;
        o.isouMode = 0;
        o.jikoTime = 0;
        o.secondCycle = 1;
        o.henseiType = 2;
        return true;
    });
    QVERIFY(v.frame()->RunCommand(cmd::Options));
    QVERIFY(asked);
    QCOMPARE(st.Setting.SecondCycle, 1);
    QCOMPARE(st.Setting.HenseiType, 2);
    QCOMPARE(platform::GetProfileInt("Settings", "HCopy", -1), 1);
    QCOMPARE(platform::GetProfileInt("Settings", "Isou", -1), 0);
    QCOMPARE(platform::GetProfileInt("Settings", "JTime", -1), 0);
    QCOMPARE(platform::GetProfileInt("Settings", "SecCyc", -1), 1);
    std::string hensei;
    QVERIFY(platform::RegQueryString(kSettingsKey, "HenseiType", hensei));
    QCOMPARE(QString::fromStdString(hensei), QString("2"));
    QVERIFY(v.frame()->StatusPane(2)->text().endsWith("cycle"));
    CMainFrame::SetOptionsDialog(nullptr);

    // Property: a changed pole inverts that channel (clamped to the buffer); without element or
    // line changes the phase sets stay as they were set by hand.
    st.Analog[1][0] = -32768;
    st.Analog[1][1] = 1000;
    st.Channels[1].Length = kMaxSamples + 500;  // damaged
    st.Disp.SouDat[0][kSouVa] = 5;
    st.Setting.bModified = 0;
    CMainFrame::SetPropertyDialog([&](CMainFrame&, std::string& comment) {
        comment = std::string(60, 'c');
        st.Channels[1].Pole ^= 1;
        return true;
    });
    QVERIFY(v.frame()->RunCommand(cmd::Property));
    QCOMPARE(st.Analog[1][0], int16_t(32767));
    QCOMPARE(st.Analog[1][1], int16_t(-1000));
    QCOMPARE(st.Disp.SouDat[0][kSouVa], 5);
    QCOMPARE(st.Setting.bModified, 1);
    QCOMPARE(std::string(st.Header.Comment), std::string(40, 'c'));
    // An element change rebuilds the phase sets from the channel records.
    CMainFrame::SetPropertyDialog([&](CMainFrame&, std::string&) {
        st.Channels[0].Elem = st.Channels[0].Elem;  // unchanged
        st.Channels[2].Line = static_cast<uint16_t>(st.Channels[2].Line + 1);
        return true;
    });
    QVERIFY(v.frame()->RunCommand(cmd::Property));
    QVERIFY(st.Disp.SouDat[0][kSouVa] != 5);
    CMainFrame::SetPropertyDialog(nullptr);
}

void ViewerWindowTest::emptyDocumentDrawsOnlyCursors() {
    Viewer v({});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    QCOMPARE(st.Disp.FileExist, 0);
    QCOMPARE(st.CommonLength, 0);
    QCOMPARE(st.Header.Length, 0);  // the frame's 3200 does not survive into the new document
    QVERIFY(!v.frame()->RunCommand(cmd::TotalView));
    v.wave()->RunCommand(cmd::TotalView);  // straight to the pane: no division by the count
    QVERIFY(std::isfinite(st.Disp.X_Width));
    QCOMPARE(v.frame()->StatusPane(1)->text(), QString("0.0msec from start"));
    for (int k = 0; k < kCursors; ++k) st.Disp.CursorOnOff[k] = k == 0 ? 0 : 1;
    st.Disp.NewLine[0] = 10;
    st.Disp.X_Width = 1.0;
    v.wave()->FullRepaint();
    v.wave()->RenderNow();
    const QImage& img = v.wave()->Shown();
    QCOMPARE(img.pixelColor(10, 30), QColor(0, 0xFF, 0));
    QCOMPARE(img.pixelColor(40, AnalogCentre(0, 0.2)), QColor(Qt::white));
    QCOMPARE(QString::fromStdString(v.frame()->GetDocument()->GetTitle()), QString("New data"));
}

void ViewerWindowTest::aboutBoxShowsTheVersion() {
    const char* key = "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Version\\KQ";
    platform::RegDeleteKey(key);
    std::unique_ptr<QWidget> none(CreateAboutDialog(nullptr));
    QCOMPARE(none->findChild<QLineEdit*>("1181")->text(), QString());
    platform::RegSetString(key, "Version", "KQ1234-05");
    std::unique_ptr<QWidget> dlg(CreateAboutDialog(nullptr));
    QCOMPARE(dlg->windowTitle(), QString("About Waveform Analysis"));
    QCOMPARE(dlg->findChild<QLineEdit*>("1181")->text(), QString("KQ1234-05"));
}

void ViewerWindowTest::relayTimesAreLabelled() {
    Viewer v({WriteRecord("relay.osc")});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    const int change = FirstChange(st, 0);  // the trip contact
    QVERIFY(change > 100);
    for (int k = 0; k < kCursors; ++k) st.Disp.CursorOnOff[k] = 1;
    v.wave()->SetHScroll(change - 50);
    const int scroll = v.wave()->HScroll();
    const int y = DigitalPairLine(0, 0.2) - v.frame()->VScrollPos();
    auto inkAboveTheLine = [&] {
        v.wave()->FullRepaint();
        v.wave()->RenderNow();
        const QImage& img = v.wave()->Shown();
        int ink = 0;
        for (int yy = y - 14; yy < y - 5; ++yy)
            for (int xx = change - scroll + 2; xx < change - scroll + 40; ++xx)
                ink += img.pixelColor(xx, yy) != QColor(Qt::white);
        return ink;
    };
    QCOMPARE(inkAboveTheLine(), 0);
    QVERIFY(v.frame()->RunCommand(cmd::RelayTime));
    QVERIFY(v.frame()->Action(cmd::RelayTime)->isChecked());
    QVERIFY(inkAboveTheLine() > 10);  // "%3.1f" of the change time, over the first channel's line
    QVERIFY(v.frame()->RunCommand(cmd::RelayTime));
    QCOMPARE(inkAboveTheLine(), 0);
}

void ViewerWindowTest::refPhaseRoute() {
    Viewer v({WriteRecord("refphase.osc")});
    QVERIFY(v.ok);
    QMenu menu;
    InstallFakePlugins(v.frame(), &menu);
    std::vector<int> masks;
    int answer = 1;  // 1 OK, 0 Cancel
    CMainFrame::SetRefPhaseDialog([&](CMainFrame&, int32_t& ch, int32_t& ch2, int mask) {
        masks.push_back(mask);
        ch = 2;
        ch2 = 5;
        return answer == 1;
    });
    Store().Disp.Kijun_ch = 0;
    Store().Disp.Kijun_ch2 = 0;

    // Neither the phase window nor a plug-in window: no dialog.
    QVERIFY(v.frame()->RunCommand(cmd::RefPhase));
    QVERIFY(masks.empty());
    QVERIFY(Called("rms:cmd4"));

    // The phase window is result window 3; an open RMS plug-in window adds 2.
    CMainFrame::SetResultFactory([](int, CMainFrame* f) { return new QWidget(f, Qt::Window); });
    QVERIFY(v.frame()->RunCommand(cmd::Phase));
    QVERIFY(v.frame()->ResultWindow(CMainFrame::kPhaseWindow));
    g_fake.rmsOpen = true;
    answer = 0;
    g_fake.calls.clear();
    QVERIFY(v.frame()->RunCommand(cmd::RefPhase));
    QCOMPARE(masks, (std::vector<int>{3}));
    QCOMPARE(Store().Disp.Kijun_ch, 0);  // cancelled: nothing taken back, nothing refreshed
    QVERIFY(!Called("rms:msg1"));

    answer = 1;
    g_fake.calls.clear();
    platform::SendMessage(v.frame(), platform::WM_COMMAND, cmd::RefPhase, 0);  // as a plug-in asks
    QCOMPARE(masks.size(), size_t(2));
    QCOMPARE(Store().Disp.Kijun_ch, 2);
    QCOMPARE(Store().Disp.Kijun_ch2, 5);
    QVERIFY(Called("rms:msg1"));  // the cursor state was refreshed

    // Without a dialog the command is a cancelled one.
    CMainFrame::SetRefPhaseDialog(nullptr);
    Store().Disp.Kijun_ch = 0;
    g_fake.calls.clear();
    QVERIFY(v.frame()->RunCommand(cmd::RefPhase));
    QCOMPARE(Store().Disp.Kijun_ch, 0);
    QVERIFY(!Called("rms:msg1"));

    CMainFrame::SetResultFactory(nullptr);
    PluginHost::Reset();
}

void ViewerWindowTest::phaseSequenceRoute() {
    Viewer v({WriteRecord("phaseseq.osc")});
    QVERIFY(v.ok);
    QMenu menu;
    InstallFakePlugins(v.frame(), &menu);
    platform::MessageBoxRecorder boxes;
    int dialogs = 0;
    CMainFrame::SetPhaseSequenceDialog([&](CMainFrame&, PluginHost::PhaseSequenceTables& t) {
        ++dialogs;
        t.SouIndex[0] = 1;
        return true;
    });

    // No locus window: the dialog runs, no plug-in is asked beyond code 4, no message.
    Store().Disp.SouIndex[0] = 0;
    Store().Disp.KisekiFirst = 0;
    QVERIFY(v.frame()->RunCommand(cmd::PhaseSeq));
    QCOMPARE(dialogs, 1);
    QCOMPARE(Store().Disp.SouIndex[0], 1);
    QCOMPARE(Store().Disp.KisekiFirst, 1);
    QVERIFY(!Called("locus:cmd5") && !Called("locus:cmd6"));
    QVERIFY(Called("rms:msg1"));  // refreshed after OK
    QCOMPARE(boxes.Count(), size_t(0));

    // An open locus window that cannot use a measured phase: code 5 before and after, code 6
    // answered 0 (no repaint of it), and the message over the frame.
    g_fake.locusOpen = true;
    g_fake.locusAnswer5 = 0;
    g_fake.calls.clear();
    platform::SendMessage(v.frame(), platform::WM_COMMAND, cmd::PhaseSeq, 0);
    QCOMPARE(dialogs, 2);
    QCOMPARE(std::count(g_fake.calls.begin(), g_fake.calls.end(), std::string("locus:cmd5")), 2);
    QVERIFY(Called("locus:cmd6"));
    QCOMPARE(boxes.Count(), size_t(1));
    QCOMPARE(boxes.Last().text, std::string("Unregisitered item is included in phases measured "
                                            "phase\nChange a phase measuring"));
    QCOMPARE(boxes.Last().caption, std::string("Waveform Analysis"));

    // Without a dialog: cancelled, the tables stay, the locus checks still run.
    CMainFrame::SetPhaseSequenceDialog(nullptr);
    Store().Disp.SouIndex[0] = 0;
    QVERIFY(v.frame()->RunCommand(cmd::PhaseSeq));
    QCOMPARE(Store().Disp.SouIndex[0], 0);
    QCOMPARE(boxes.Count(), size_t(2));
    PluginHost::Reset();
}

void ViewerWindowTest::editRelayElementsAnswersTheSender() {
    Viewer v({WriteRecord("relaysheet.osc")});
    QVERIFY(v.ok);
    QCOMPARE(platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS, 2, 0), intptr_t{0});
    int asked = -1;
    PluginHost::SetRelaySheetRunner([&](int registration) {
        asked = registration;
        return intptr_t{0x10000 | registration};
    });
    QCOMPARE(platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS, 3, 0), intptr_t{0x10003});
    QCOMPARE(asked, 3);
    PluginHost::SetRelaySheetRunner(nullptr);
}

void ViewerWindowTest::generatedRecordCarriesItsAxisAndCursors() {
    SyntheticRecordOptions o;
    o.frequency = 4800;
    o.length = 9600;
    o.trigger = 2400;
    o.cursorsAtTrigger = true;
    const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
    const std::string path = g_dir + "cursors.osc";
    QVERIFY(WriteFileAtomically(path, bytes.data(), bytes.size()));
    Viewer v({path});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    QCOMPARE(st.CommonLength, 9600);
    QCOMPARE(st.Disp.Start, 0);
    QCOMPARE(st.Disp.End, 9600);
    for (int k = 0; k < kCursors; ++k) QCOMPARE(st.Disp.NewLine[k], 2400 + 12 * k);
    // With the common axis in the file the cursor keys move the origin.
    st.Disp.Active = 8;
    st.Disp.Time = 0;
    st.Disp.NewLine[8] = v.wave()->ClientWidth() - 1;
    QVERIFY(v.frame()->RunCommand(cmd::ForwardCycle));
    QVERIFY(st.Disp.Time > 0);
    QCOMPARE(st.Disp.Time % 96, 0);
}

// Closing the main window ends the event loop even while a result window and plug-ins are
// open: the window goes, every plug-in gets code 3 in slot order, the run returns 0.
void ViewerWindowTest::closingTheFrameEndsTheRun() {
    Viewer v({WriteRecord("close.osc")});
    QVERIFY(v.ok);
    CMainFrame* f = v.frame();
    QMenu menu;
    InstallFakePlugins(f, &menu);
    CMainFrame::SetResultFactory([](int, CMainFrame* frame) {
        auto* w = new QWidget(frame, Qt::Window);
        w->resize(100, 100);
        return w;
    });
    QVERIFY(f->RunCommand(cmd::Instantaneous));
    QPointer<QWidget> result = f->ResultWindow(4);
    QVERIFY(result && result->isVisible());
    QSignalSpy closed(f, &CMainFrame::Closed);
    Store().Setting.bModified = 0;
    g_fake.calls.clear();
    bool hung = false;
    const int rc = v.RunClosingTheFrame(hung);
    QVERIFY(!hung);
    QCOMPARE(rc, 0);
    QCOMPARE(closed.count(), 1);
    QVERIFY(result.isNull());
    QVERIFY(!f->isVisible());
    const std::vector<std::string> want = {"rms:cmd3", "locus:cmd3"};
    QCOMPARE(g_fake.calls, want);
    CMainFrame::SetResultFactory(nullptr);
}

// The starting time scale is fitted at the pane's size once the frame is shown: with
// "Flag_ViewAll" 1 the record spans the pane, without it a record shorter than the pane is still
// stretched to the right edge, a longer one keeps the standard scale.
void ViewerWindowTest::startingScaleFitsThePane() {
    struct Case {
        const char* viewAll;
        int length;
        bool wholeRecord;  // X = pane width / samples; otherwise the standard 1.0
    };
    const Case cases[] = {
        {"1", 600, true}, {"0", 600, true}, {"1", 9600, true}, {"0", 9600, false}};
    for (const Case& c : cases) {
        SyntheticRecordOptions o;
        o.frequency = 4800;
        o.length = c.length;
        o.trigger = c.length / 4;
        // As the converter writes it: no parameter block, so no view is restored.
        const std::vector<uint8_t> bytes = MakeConverterStyleFile(o);
        const std::string path = g_dir + "fit" + std::to_string(c.length) + ".osc";
        QVERIFY(WriteFileAtomically(path, bytes.data(), bytes.size()));
        SetFlags({{"Flag_ViewAll", c.viewAll}});
        // No fault-time search on opening: it would scroll to the fault.
        platform::WriteProfileInt("Settings", "JTime", 0);
        Viewer v({path});
        QVERIFY(v.ok);
        const RecordStore& st = Store();
        QCOMPARE(st.CommonLength, c.length);
        const int w = v.wave()->ClientWidth();
        QCOMPARE(w, 864);  // the frame's starting size
        QCOMPARE(st.Disp.X_Width, c.wholeRecord ? FitTimeScale(w, c.length) : 1.0);
        QCOMPARE(v.wave()->HScroll(), 0);
        QCOMPARE(v.wave()->horizontalScrollBar()->maximum(),
                 std::max(WaveDocWidth(c.length, st.Disp.X_Width), w + 1) - w);
    }
}

// A key, a toolbar button and a WM_COMMAND read the enable rule when they run: Ctrl+S saves as
// soon as a plug-in has marked the record modified, without any refresh of the menus first.
void ViewerWindowTest::keysCheckTheRuleWhenTheyRun() {
    Viewer v({WriteRecord("keys.osc")});
    QVERIFY(v.ok);
    CMainFrame* f = v.frame();
    RecordStore& st = Store();
    bool asked = false;
    v.app->Template()->SetSavePathPrompt([&asked](platform::Document&) {
        asked = true;
        return std::string();
    });
    const std::string target = f->GetDocument()->GetPathName();
    QVERIFY(!target.empty());
    st.Setting.bModified = 0;
    f->UpdateCommandUI();
    QVERIFY(!f->Action(cmd::SaveMenu)->isEnabled());
    std::filesystem::remove(target);

    // Not modified: the key reaches the route, which refuses it.
    QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(!std::filesystem::exists(target));

    // Modified behind the frame's back, as a plug-in does.
    st.Setting.bModified = 1;
    QVERIFY(!f->Action(cmd::SaveMenu)->isEnabled());
    QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(std::filesystem::exists(target));
    QVERIFY(!asked);

    // The toolbar button follows as soon as the program waits for input.
    st.Setting.bModified = 0;
    f->UpdateCommandUI();
    QWidget* button = f->ToolBar(0)->widgetForAction(f->Action(cmd::SaveMenu));
    QVERIFY(button && !button->isEnabled());
    st.Setting.bModified = 1;
    QTestEventLoop idle;
    idle.enterLoopMSecs(50);
    QVERIFY(button->isEnabled());

    // A plug-in's WM_COMMAND for a disabled command does nothing.
    std::filesystem::remove(target);
    st.Setting.bModified = 0;
    platform::SendMessage(f, platform::WM_COMMAND, cmd::Save, 0);
    QCoreApplication::processEvents();
    QVERIFY(!std::filesystem::exists(target));
    st.Setting.bModified = 1;
    platform::SendMessage(f, platform::WM_COMMAND, cmd::Save, 0);
    QVERIFY(std::filesystem::exists(target));
}

// Save writes to the record's save path; a file already there that the record was not read
// from (an earlier merge of the same date, say) is replaced only after Yes, as Save As asks.
// The record's own file is saved again without a question. A file there of another kind than a
// waveform data file is asked about once, the question saying what it is (for the record's own
// file too: viewer_run_qtest).
void ViewerWindowTest::saveAsksBeforeReplacingAnotherFile() {
    struct Case {
        const char* name;
        bool present;  // the save path holds another file already
        int answer;    // to the question, when asked
        bool written;
        bool text = false;  // that file is a text, not a record
    };
    const Case cases[] = {
        {"fresh", false, platform::IDOK, true},
        {"keep", true, platform::IDNO, false},
        {"replace", true, platform::IDYES, true},
        {"replace text", true, platform::IDYES, true, true},
    };
    const auto put = [](const std::string& path, const std::string& bytes) {
        return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size());
    };
    // Another record (made before the viewer starts: making it fills the record store).
    const std::vector<uint8_t> otherBytes = MakeSyntheticOscFile(SyntheticRecordOptions{});
    const std::string other(otherBytes.begin(), otherBytes.end());
    // The viewer's record is in the file, not the other one.
    const auto isRecord = [&other](const std::string& path) {
        return std::filesystem::exists(path) &&
               PrecheckRecordFile(path).kind == RecordKind::Waveform &&
               testsupport::ReadFile(path) != other;
    };
    for (const Case& c : cases) {
        Viewer v({WriteRecord(std::string("ask_") + c.name + ".osc")});
        QVERIFY(v.ok);
        CMainFrame* f = v.frame();
        const std::string target = Store().DocPath;
        QVERIFY(target != Store().RecordFile);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::remove(target);
        if (c.present) QVERIFY(put(target, c.text ? std::string("notes\n") : other));
        platform::MessageBoxRecorder boxes;
        boxes.Answer(c.answer);
        Store().Setting.bModified = 1;
        QVERIFY(f->RunCommand(cmd::SaveMenu));
        QTRY_VERIFY(boxes.Count() > 0 || isRecord(target));
        QCoreApplication::processEvents();
        if (c.present) {
            QCOMPARE(boxes.Count(), size_t(1));
            QCOMPARE(QString::fromStdString(boxes.Last().text),
                     QString::fromStdString(
                         target + (c.text ? " is a file of another kind, not a waveform data "
                                            "file.\nDo you want to replace it?"
                                          : " already exists.\nDo you want to replace it?")));
            QCOMPARE(boxes.Last().buttons & platform::MB_TYPEMASK, platform::MB_YESNO);
            QCOMPARE(boxes.Last().buttons & platform::MB_DEFMASK, platform::MB_DEFBUTTON2);
        } else {
            QCOMPARE(boxes.Count(), size_t(0));
        }
        QCOMPARE(isRecord(target), c.written);
        QCOMPARE(testsupport::ReadFile(target) == other, c.present && !c.written);
        if (!c.written) continue;
        // Now the record's own file: saved again without a question.
        boxes.Clear();
        QVERIFY(put(target, other));
        Store().Setting.bModified = 1;
        QVERIFY(f->RunCommand(cmd::SaveMenu));
        QTRY_VERIFY(isRecord(target));
        QCOMPARE(boxes.Count(), size_t(0));
        Store().Setting.bModified = 0;
    }
}

// The pane's context menu greys what the frame's rule refuses and runs the chosen item through
// the frame.
void ViewerWindowTest::contextMenuTakesTheFrameRoute() {
    Viewer v({WriteRecord("context.osc")});
    QVERIFY(v.ok);
    CMainFrame* f = v.frame();
    while (f->RunCommand(cmd::ExpandTime)) QCoreApplication::processEvents();
    QCOMPARE(Store().Disp.X_Width, 10.0);
    QStringList greyed;
    int menus = 0;
    platform::MenuHookScope pick([&](QMenu& menu) -> QAction* {
        ++menus;
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && !a->isEnabled()) greyed << a->objectName();
        return menu.findChild<QAction*>("32813");
    });
    QTest::keyClick(v.wave(), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(menus, 1);
    QCOMPARE(greyed, QStringList{"32814"});
    QTRY_COMPARE(Store().Disp.X_Width, 5.0);
}

// Wheel notches and scroll-bar arrows move the panes by channel rows, the page keys by the pane's
// height, over each of the three panes alike.
void ViewerWindowTest::scrollingByChannelRows() {
    Viewer v({WriteRecord("scroll.osc")});
    QVERIFY(v.ok);
    CMainFrame* f = v.frame();
    QVERIFY(f->RunCommand(cmd::ExpandAmp));
    QCoreApplication::processEvents();
    QCOMPARE(Store().Disp.Y_Width, 0.4);
    const int row = AnalogCentre(0, 0.4);
    QScrollBar* bar = f->SharedVScrollBar();
    const int page = v.wave()->viewport()->height();
    QCOMPARE(bar->singleStep(), row);
    QCOMPARE(bar->pageStep(), page);
    QVERIFY(bar->maximum() > page + 2 * row);
    auto wheel = [](QWidget* w, int turn) {
        const QPointF at(10, 10);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    };
    f->SetVScrollPos(0);
    wheel(bar, -120);  // the same over the shared bar
    QCOMPARE(f->VScrollPos(), row);
    QWidget* panes[] = {f->NumberView(), f->NameView(), v.wave()->viewport()};
    for (QWidget* pane : panes) {
        const QByteArray name = pane->objectName().toLatin1();
        f->SetVScrollPos(0);
        wheel(pane, -120);
        QVERIFY2(f->VScrollPos() == row, name.constData());
        wheel(pane, -60);  // half a notch waits for the other half
        QVERIFY2(f->VScrollPos() == row, name.constData());
        wheel(pane, -60);
        QVERIFY2(f->VScrollPos() == 2 * row, name.constData());
        wheel(pane, 120);
        QVERIFY2(f->VScrollPos() == row, name.constData());
        f->SetVScrollPos(0);
        QTest::keyClick(pane, Qt::Key_PageDown);
        QVERIFY2(f->VScrollPos() == page, name.constData());
        QTest::keyClick(pane, Qt::Key_PageUp);
        QVERIFY2(f->VScrollPos() == 0, name.constData());
    }
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(f->VScrollPos(), row);
    // The panes draw at the new position.
    QCoreApplication::processEvents();
    QCOMPARE(v.wave()->Shown().size(), v.wave()->viewport()->size());
}

// A key, a toolbar button, a plug-in's WM_COMMAND, a mouse drag and a dialog's OK end in the same
// refresh: the status times, the cursor buttons and DlgMessage(1) to every plug-in.
void ViewerWindowTest::everyRouteRefreshesTheSameWay() {
    Viewer v({WriteRecord("routes.osc")});
    QVERIFY(v.ok);
    CMainFrame* f = v.frame();
    QMenu menu;
    InstallFakePlugins(f, &menu);
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    QVERIFY(f->RunCommand(cmd::Cursor[0]));
    d.Time = 0;
    d.NewLine[0] = 200;
    f->WaveView()->SetHScroll(0);
    CMainFrame::SetOptionsDialog([](CMainFrame&, CMainFrame::OptionValues&) { return true; });
    QWidget* vp = v.wave()->viewport();
    QWidget* forward = f->ToolBar(1)->widgetForAction(f->Action(cmd::ForwardSample));
    QVERIFY(forward);
    struct Route {
        const char* name;
        std::function<void()> run;
        int cursor0;  // where cursor 0 is afterwards
    };
    const Route routes[] = {
        {"key", [&] { QTest::keyClick(f, Qt::Key_Right); }, 201},
        {"toolbar", [&] { QTest::mouseClick(forward, Qt::LeftButton); }, 202},
        {"WM_COMMAND",
         [&] { platform::SendMessage(f, platform::WM_COMMAND, cmd::ForwardSample, 0); }, 203},
        {"drag",
         [&] {
             f->WaveView()->RenderNow();
             QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(203, 50));
             QTest::mouseMove(vp, QPoint(250, 50));
             QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(250, 50));
         },
         250},
        {"dialog OK", [&] { QVERIFY(f->RunCommand(cmd::Options)); }, 250},
    };
    for (const Route& r : routes) {
        g_fake.calls.clear();
        f->StatusPane(2)->setText(QString());
        r.run();
        QCoreApplication::processEvents();
        QVERIFY2(d.NewLine[0] == r.cursor0, r.name);
        QVERIFY2(Called("rms:msg1") && Called("locus:msg1"), r.name);
        const auto texts = StatusTimeTexts(st.Setting.SecondCycle, st.SamplingFrequency,
                                           st.SamplesPerCycle, d.Time, d.NewLine);
        QVERIFY2(f->StatusPane(2)->text() == QString::fromStdString(texts[1]), r.name);
        QVERIFY2(f->Action(cmd::Cursor[0])->isChecked(), r.name);
        QVERIFY2(!f->Action(cmd::Cursor[1])->isChecked(), r.name);
    }
    CMainFrame::SetOptionsDialog(nullptr);
}

QTEST_MAIN(ViewerWindowTest)
#include "viewer_qtest.moc"
