// The measurement windows in the running viewer (offscreen): each opens from its command, draws
// its picture, follows a cursor step, ignores Enter and closes through its close request; the RMS
// list and the difference-voltage setting run modally; the fault-time search runs after a record
// is shown and from its menu command.
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QtTest>

#include "platform/Registry.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "plugin/HostView.h"
#include "plugin/Skeleton.h"
#include "record/OscFile.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/PluginProbe.h"
#include "tests/support/StartedViewer.h"
#include "tests/viewer/FaultRecord.h"
#include "tests/viewer/MeasureCommands.h"
#include "tests/viewer/ThreePhaseComtrade.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/ComtradeFeatures.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FaultTime.h"
#include "viewer/Panes.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/Measure.h"
#include "viewer/measure/MeasureWindows.h"

using namespace viewer;

namespace {

std::string g_dir;

std::string WriteRecord(const std::string& name, bool searchOnOpen) {
    return testsupport::WriteFaultRecord(g_dir + name, searchOnOpen);
}

using Viewer = testsupport::StartedViewer;

int SlotOf(int templateId) {
    for (int i = 0; i < CMainFrame::kResultWindows; ++i)
        if (measure::TemplateOfSlot(i) == templateId) return i;
    return -1;
}

// What a window should show: its picture on its background.
QImage Expected(QWidget& w, int templateId) {
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(w.palette().color(QPalette::Window));
    QPainter p(&img);
    const plugin::HostView host(PluginHost::HostData());
    platform::RenderPicture(p, templateId == measure::kFaultStartTemplate
                                   ? measure::BuildFaultStartPicture(host)
                                   : measure::BuildMeasurePicture(templateId, host));
    p.end();
    return img;
}
QImage Drawn(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
// What the window's own paints left on the screen (the offscreen platform's backing store),
// without painting it again as grab() does.
QImage OnScreen(QWidget& w) {
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}
QList<QByteArray> TextsOf(QWidget& w) {
    return w.property(plugin::kPictureTextsProperty).toByteArray().split('\n');
}

}  // namespace

class MeasureWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        g_dir = testsupport::PrepareViewerArea("viewer_measure");
        measure::InstallMeasureWindows();
    }

    void eachWindowOpensFollowsAndCloses() {
        Viewer v({WriteRecord("plain.osc", false)});
        QVERIFY(v.ok);
        for (const testsupport::MeasureCommand& c : testsupport::kMeasureCommands) {
            QVERIFY2(v.frame()->RunCommand(c.command), c.caption);
            QPointer<QWidget> w = v.frame()->ResultWindow(SlotOf(c.templateId));
            QVERIFY2(w, c.caption);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QCOMPARE(w->windowTitle(), QString::fromLatin1(c.caption));
            QCOMPARE(Drawn(*w), Expected(*w, c.templateId));
            // A cursor step repaints it with the values at the new position.
            const QImage before = Drawn(*w);
            QVERIFY(v.frame()->RunCommand(cmd::ForwardCycle));
            QVERIFY(v.frame()->RunCommand(cmd::ForwardSample));
            QCoreApplication::processEvents();
            QTRY_COMPARE(Drawn(*w), Expected(*w, c.templateId));
            QVERIFY2(Drawn(*w) != before, c.caption);
            // Enter leaves it open; Esc asks the frame, which destroys it.
            QTest::keyClick(w, Qt::Key_Return);
            QCoreApplication::processEvents();
            QVERIFY(w && w->isVisible());
            QTest::keyClick(w, Qt::Key_Escape);
            QTRY_VERIFY(w.isNull());
            QVERIFY(v.frame()->ResultWindow(SlotOf(c.templateId)) == nullptr);
            // Opening again creates it anew.
            QVERIFY(v.frame()->RunCommand(c.command));
            QVERIFY(v.frame()->ResultWindow(SlotOf(c.templateId)) != nullptr);
        }
        // The harmonics window's first row shows values at the cursor of a 50 Hz record.
        const plugin::HostView host(PluginHost::HostData());
        int32_t p = 0;
        QVERIFY(host.ActivePos(p));
        QVERIFY(measure::HarmonicsRow(host, 0, p).find('%') != std::string::npos);
    }

    // Every measurement window open: a cursor step by the keys repaints in each window only what
    // changed, and its pixels come out as a whole repaint of its new picture makes them, a text
    // that got shorter leaving nothing of the old behind. A window whose values do not follow
    // that cursor gets no paint at all and keeps its pixels.
    void cursorStepRepaintsOnlyWhatChanged() {
        Viewer v({WriteRecord("steps.osc", false)});
        QVERIFY(v.ok);
        std::vector<std::pair<int, QPointer<QWidget>>> windows;  // template, window
        for (const testsupport::MeasureCommand& c : testsupport::kMeasureCommands) {
            QVERIFY2(v.frame()->RunCommand(c.command), c.caption);
            windows.emplace_back(c.templateId, v.frame()->ResultWindow(SlotOf(c.templateId)));
        }
        for (int templateId : {measure::kFaultStartTemplate, measure::kDiffVoltTemplate}) {
            v.frame()->OpenResultWindow(SlotOf(templateId));
            windows.emplace_back(templateId, v.frame()->ResultWindow(SlotOf(templateId)));
        }
        // Cursor 3 (Ctrl+3) a cycle and a few samples in: the one-cycle windows show values.
        Store().Disp.NewLine[3] = 100;
        v.frame()->activateWindow();
        QTest::keyClick(v.frame(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(Store().Disp.Active, 3);
        for (auto& [templateId, w] : windows) {
            QVERIFY(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QTRY_COMPARE(OnScreen(*w), Expected(*w, templateId));
        }
        // The fault-start window reads cursors 0 to 2 only.
        QWidget* still = v.frame()->ResultWindow(SlotOf(measure::kFaultStartTemplate));
        probe::PaintCounter counter;
        still->installEventFilter(&counter);
        const QList<QByteArray> stillTexts = TextsOf(*still);
        const QImage stillPixels = OnScreen(*still);
        QWidget* frequency = v.frame()->ResultWindow(SlotOf(measure::kFrequencyTemplate));
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int32_t at;  // cursor 3 after the step
        };
        // Back a cycle (no whole cycle before the cursor: the one-cycle rows turn to their dash
        // form), a sample on, then cycles on until the frequency rows turn from their dashes
        // to the shorter values.
        const Step steps[] = {{Qt::Key_Left, Qt::ShiftModifier, 4},
                              {Qt::Key_Right, Qt::NoModifier, 5},
                              {Qt::Key_Right, Qt::ShiftModifier, 101},
                              {Qt::Key_Right, Qt::ShiftModifier, 197},
                              {Qt::Key_Right, Qt::ShiftModifier, 293},
                              {Qt::Key_Right, Qt::ShiftModifier, 389}};
        bool shorter = false;
        for (const Step& step : steps) {
            const QList<QByteArray> before = TextsOf(*frequency);
            QTest::keyClick(v.frame(), step.key, step.modifiers);
            QCOMPARE(Store().Disp.NewLine[3], step.at);
            for (auto& [templateId, w] : windows)
                QTRY_COMPARE_WITH_TIMEOUT(OnScreen(*w), Expected(*w, templateId), 10000);
            // Every text of the window is still published after a partial paint.
            const QList<QByteArray> after = TextsOf(*frequency);
            QCOMPARE(after.size(), before.size());
            shorter = shorter || after[1].size() < before[1].size();
        }
        QVERIFY(shorter);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(TextsOf(*still), stillTexts);
        QCOMPARE(OnScreen(*still), stillPixels);
        // The window painted only its changes: uncovered, it paints whole and shows the same.
        const QImage partial = OnScreen(*frequency);
        frequency->repaint();
        QCOMPARE(OnScreen(*frequency), partial);
    }

    // A minimized window builds no values while the cursor steps, and shows the values of the
    // new position once it is restored.
    void aMinimizedWindowShowsFreshValuesOnceRestored() {
        Viewer v({WriteRecord("minimized.osc", false)});
        QVERIFY(v.ok);
        QVERIFY(v.frame()->RunCommand(cmd::ForwardCycle));
        QVERIFY(v.frame()->RunCommand(testsupport::kMeasureCommands[0].command));
        const int templateId = testsupport::kMeasureCommands[0].templateId;
        QPointer<QWidget> w = v.frame()->ResultWindow(SlotOf(templateId));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(OnScreen(*w), Expected(*w, templateId));
        const QList<QByteArray> shown = TextsOf(*w);
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        for (int i = 0; i < 3; ++i) QVERIFY(v.frame()->RunCommand(cmd::ForwardSample));
        QVERIFY(v.frame()->RunCommand(cmd::ForwardCycle));
        QCoreApplication::processEvents();
        QCOMPARE(TextsOf(*w), shown);
        w->showNormal();
        QTRY_VERIFY(!w->isMinimized());
        QTRY_COMPARE(OnScreen(*w), Expected(*w, templateId));
        QVERIFY(TextsOf(*w) != shown);
    }

    void faultSearchAfterTheRecordIsShown() {
        Viewer v({WriteRecord("search.osc", true)});
        QVERIFY(v.ok);
        QTRY_VERIFY(v.frame()->ResultWindow(SlotOf(measure::kFaultStartTemplate)) != nullptr);
        QWidget* w = v.frame()->ResultWindow(SlotOf(measure::kFaultStartTemplate));
        QCOMPARE(w->windowTitle(), QStringLiteral("Fault Time and RMS Value"));
        const ViewerState& d = Store().Disp;
        QVERIFY2(d.NewLine[0] > 2300 && d.NewLine[0] < 2500, std::to_string(d.NewLine[0]).c_str());
        QVERIFY(d.NewLine[1] > d.NewLine[0]);
        QVERIFY(d.NewLine[2] > d.NewLine[1]);
        const int n = Store().SamplesPerCycle;
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The view starts on a whole cycle half a cycle before cursor 0, or whole cycles earlier
        // where the window needs the room beside the fault; cursor 0 stays on the pane.
        QCoreApplication::processEvents();
        QCOMPARE(d.Time % n, 0);
        QVERIFY(d.Time <= ((d.NewLine[0] - n / 2) / n) * n);
        const double x = (d.NewLine[0] - d.Time) * viewer::EffectiveX(d);
        QVERIFY(x >= 0 && x < v.frame()->WaveView()->viewport()->width());
        QCOMPARE(Drawn(*w), Expected(*w, measure::kFaultStartTemplate));
    }

    // Records opened one after another, by File > Open and by a drop: each starts from its own
    // cursors, never from those the record before left (cursor 0 past a short record's end, a
    // fault time of the record before). Where the search finds nothing the window says so.
    void eachRecordOpenedStartsFromItsOwnCursors() {
        Viewer v({WriteRecord("first.osc", true)});
        QVERIFY(v.ok);
        const int slot = SlotOf(measure::kFaultStartTemplate);
        auto firstLine = [&]() -> QByteArray {
            QWidget* w = v.frame()->ResultWindow(slot);
            return w ? TextsOf(*w).value(0) : QByteArray();
        };
        QTRY_VERIFY(firstLine().startsWith("Fault time :"));
        QVERIFY(Store().Disp.NewLine[2] > 2400);

        // A healthy record as the converter writes it: no cursors of its own.
        SyntheticRecordOptions o;
        o.frequency = 4800;
        o.length = 2400;
        o.fault = false;
        const std::string healthy = g_dir + "healthy.osc";
        const std::vector<uint8_t> bytes = MakeConverterStyleFile(o);
        QVERIFY(WriteFileAtomically(healthy, bytes.data(), bytes.size()));
        // The search on opening is on (the record before brought its own option).
        Store().Setting.JikoTime = 1;
        OpenRecordFromUser(healthy);
        QCOMPARE(Store().OpenedPath, healthy);
        QTRY_COMPARE(firstLine(), QByteArray("No fault found: cursor 1 at 0.0ms"));
        for (int k = 0; k < kCursors; ++k) QCOMPARE(Store().Disp.NewLine[k], 0);
        QCOMPARE(Store().Disp.Active, 1);

        // A record of another recorder, 33 ms long, dropped on the window: cursor 1 a cycle in
        // (its trigger lies in the first cycle), the others at its start.
        const testrec::ComtradeTexts t =
            testrec::ThreePhaseComtrade(33, 15, "BUS", "LINE", [](int, int) { return 1.0; });
        const std::string cfg = g_dir + "short.cfg";
        QVERIFY(WriteFileAtomically(cfg, reinterpret_cast<const uint8_t*>(t.cfg.data()),
                                    t.cfg.size()));
        QVERIFY(WriteFileAtomically(g_dir + "short.dat",
                                    reinterpret_cast<const uint8_t*>(t.dat.data()), t.dat.size()));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(cfg))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(v.frame(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        Store().Setting.JikoTime = 1;
        QCoreApplication::sendEvent(v.frame(), &drop);
        QTRY_COMPARE(Store().OpenedPath, cfg);
        QTRY_COMPARE(firstLine(),
                     QByteArray("No fault found: cursor 1 at 20.0ms, the trigger at 15.0ms"));
        QCOMPARE(Store().Disp.NewLine[0], 0);
        QCOMPARE(Store().Disp.NewLine[1], 20);
        QCOMPARE(Store().Disp.NewLine[2], 0);
    }

    // A record of another recorder with a dip at its trigger: the window names the trigger
    // beside the fault's times, within the window.
    void faultWindowNamesTheTrigger() {
        const testrec::ComtradeTexts t = testrec::ThreePhaseComtrade(
            400, 300, "BUS", "LINE", [](int i, int n) {
                const bool fault = n >= 300 && n < 360;
                return fault && i == 0 ? 0.5 : fault && i == 3 ? 4.0 : 1.0;
            });
        const std::string cfg = g_dir + "dip.cfg";
        QVERIFY(WriteFileAtomically(cfg, reinterpret_cast<const uint8_t*>(t.cfg.data()),
                                    t.cfg.size()));
        QVERIFY(WriteFileAtomically(g_dir + "dip.dat",
                                    reinterpret_cast<const uint8_t*>(t.dat.data()), t.dat.size()));
        Viewer v({cfg});
        QVERIFY(v.ok);
        const int slot = SlotOf(measure::kFaultStartTemplate);
        QTRY_VERIFY(v.frame()->ResultWindow(slot) != nullptr);
        QWidget* w = v.frame()->ResultWindow(slot);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY(TextsOf(*w).contains("Trigger : 300.0ms"));
        QVERIFY(TextsOf(*w).contains("the fault holds it"));
        const QStringList outside = testsupport::TextsOutside(
            testsupport::DrawnTexts(*w), QRectF(w->rect()), w->windowTitle());
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join('\n')));
    }

    void faultTimeCommandAndItsBox() {
        Viewer v({WriteRecord("manual.osc", false)});
        QVERIFY(v.ok);
        QString shown;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                if (auto* t = dlg.findChild<QLabel*>("1084")) shown = t->text();
                return int(QDialog::Accepted);
            });
            QVERIFY(v.frame()->RunCommand(cmd::FaultTime));
        }
        QVERIFY2(shown.startsWith("lowest ch. of under -volt. ratio: 1ch."), qPrintable(shown));
        QVERIFY(shown.contains("msec"));
        QVERIFY(Store().Disp.NewLine[0] > 2300);

        // A healthy record: the message, no box, no cursor moves.
        for (int c = 0; c < 16; ++c)
            for (int i = 0; i < kMaxSamples; ++i) Store().Analog[c][i] = i % 96 < 48 ? 1000 : -1000;
        for (int k = 0; k < kCursors; ++k) Store().Disp.NewLine[k] = 100 + k;
        platform::MessageBoxRecorder boxes;
        bool boxShown = false;
        platform::DialogHookScope hook([&](QDialog&) {
            boxShown = true;
            return int(QDialog::Accepted);
        });
        QVERIFY(v.frame()->RunCommand(cmd::FaultTime));
        QCOMPARE(int(boxes.Boxes().size()), 1);
        QCOMPARE(QByteArray(boxes.Boxes()[0].text.c_str()),
                 QByteArray("Voltage drop was not found out"));
        QVERIFY(!boxShown);
        for (int k = 0; k < kCursors; ++k) QCOMPARE(Store().Disp.NewLine[k], 100 + k);
    }

    void rmsListAndDifferenceSetting() {
        Viewer v({WriteRecord("list.osc", false)});
        QVERIFY(v.ok);
        // The list: its page and its Print button, which asks the frame for the list page.
        bool sawList = false;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                sawList = dlg.windowTitle() == QStringLiteral("List RMS Value") &&
                          dlg.findChild<QPushButton*>("32876") != nullptr;
                return int(QDialog::Accepted);
            });
            QVERIFY(v.frame()->RunCommand(cmd::RmsList));
        }
        QVERIFY(sawList);

        // The setting: stored bytes outside the channels show clamped; OK stores the choices.
        ViewerSettings& s = Store().Setting;
        s.Flag_DiffVolt = 1;
        s.Vn_ch[0][0] = -4;
        s.Vn_ch[1][3] = 40;
        int first = -1, last = -1;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                first = dlg.findChild<QComboBox*>("2130")->currentIndex();
                last = dlg.findChild<QComboBox*>("2137")->currentIndex();
                dlg.findChild<QComboBox*>("2134")->setCurrentIndex(8);
                return int(QDialog::Accepted);
            });
            QVERIFY(v.frame()->RunCommand(cmd::DiffVoltSetting));
        }
        QCOMPARE(first, 0);
        QCOMPARE(last, 15);
        QCOMPARE(int(s.Vn_ch[1][0]), 8);
        QCOMPARE(int(s.Vn_ch[0][0]), 0);
        // Cancel changes nothing.
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                dlg.findChild<QComboBox*>("2134")->setCurrentIndex(3);
                return int(QDialog::Rejected);
            });
            QVERIFY(v.frame()->RunCommand(cmd::DiffVoltSetting));
        }
        QCOMPARE(int(s.Vn_ch[1][0]), 8);
    }
};

QTEST_MAIN(MeasureWindowTest)
#include "measure_qtest.moc"
