// Plg_Rms inside the running viewer (offscreen): found beside the program, listed in the
// "&Analyze" menu, opened from it, repainted when the cursor moves, closed through the frame.
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QtTest/QtTest>

#include "Plg_Rms/RmsLines.h"
#include "plugin/Skeleton.h"
#include "tests/Plg_Rms/RmsWindowProbe.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FrameCore.h"
#include "record/OscFile.h"
#include "tests/support/StartedViewer.h"

class RmsInViewerTest : public QObject {
    Q_OBJECT
    std::string dir_;

private slots:
    void initTestCase() { dir_ = testsupport::PrepareViewerArea("plg_rms_viewer"); }

    void menuOpenRepaintClose() {
        SyntheticRecordOptions o;
        o.frequency = 4800;
        o.length = 9600;
        o.trigger = 4800;
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        const std::string path = dir_ + "rms.osc";
        QVERIFY(WriteFileAtomically(path, bytes.data(), bytes.size()));

        testsupport::StartedViewer v({path});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        QVERIFY(frame);

        // The menu, before Help, with the plug-in's item enabled while a record is loaded.
        QMenu* analyze = nullptr;
        const QList<QAction*> bar = frame->menuBar()->actions();
        for (int i = 0; i < bar.size(); ++i)
            if (bar[i]->text() == QStringLiteral("&Analyze")) {
                analyze = bar[i]->menu();
                QVERIFY(i + 1 < bar.size());
                QCOMPARE(bar[i + 1]->text(), QStringLiteral("&Help"));
            }
        QVERIFY(analyze);
        QAction* item = nullptr;
        for (QAction* a : analyze->actions())
            if (a->text() == QStringLiteral("RMS Value")) item = a;
        QVERIFY(item);
        const int id = item->data().toInt();
        QVERIFY(id >= 1104 && id <= 1123);
        QCOMPARE(PluginHost::Kind(id - 1104), 11);
        frame->UpdateCommandUI();
        QVERIFY(item->isEnabled());

        // A few cycles into the record, then open the window from the menu.
        for (int k = 0; k < 3; ++k) QVERIFY(frame->RunCommand(viewer::cmd::ForwardCycle));
        item->trigger();
        QCoreApplication::processEvents();
        QPointer<QDialog> w = FindRmsWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const pic::Picture lines = rms::BuildPicture(plugin::HostView(PluginHost::HostData()));
        QVERIFY2(lines.items()[1].text.find("deg.") != std::string::npos,
                 lines.items()[1].text.c_str());
        const QImage before = ExpectedRmsImage(*w);
        QCOMPARE(probe::Drawn(*w), before);

        // The cursor moves: the frame's refresh reaches the plug-in, which repaints new values.
        probe::PaintCounter counter;
        w->installEventFilter(&counter);
        for (int k = 0; k < 5; ++k) QVERIFY(frame->RunCommand(viewer::cmd::ForwardSample));
        QTRY_VERIFY(counter.paints > 0);
        w->removeEventFilter(&counter);
        const QImage after = ExpectedRmsImage(*w);
        QVERIFY(after != before);
        QCOMPARE(probe::Drawn(*w), after);

        // Esc asks the frame, which closes the window through the plug-in.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(FindRmsWindow() == nullptr);
        QTRY_VERIFY(w.isNull());

        // Opened again from the menu.
        item->trigger();
        QTRY_VERIFY(FindRmsWindow() != nullptr);

        v.End();
        // The frame's end shut the plug-in down with its window.
        QVERIFY(FindRmsWindow() == nullptr);
    }

    // The RMS window is a window of its own: closing the main window while it is open still
    // ends the run (the plug-in closes it on its shut-down) and the run's code is 0.
    void closingTheFrameEndsTheRunWithTheWindowOpen() {
        SyntheticRecordOptions o;
        o.frequency = 4800;
        o.length = 4800;
        o.trigger = 1200;
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        const std::string path = dir_ + "end.osc";
        QVERIFY(WriteFileAtomically(path, bytes.data(), bytes.size()));

        testsupport::StartedViewer v({path});
        QVERIFY(v.ok);
        QPointer<CMainFrame> frame = v.frame();
        QVERIFY(frame);
        QAction* item = nullptr;
        for (QAction* m : frame->menuBar()->actions())
            if (m->menu() && m->text() == QStringLiteral("&Analyze"))
                for (QAction* a : m->menu()->actions())
                    if (a->text() == QStringLiteral("RMS Value")) item = a;
        QVERIFY(item);
        frame->UpdateCommandUI();
        item->trigger();
        QTRY_VERIFY(FindRmsWindow() != nullptr);
        QPointer<QDialog> rms = FindRmsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(rms));

        Store().Setting.bModified = 0;
        bool hung = false;
        const int rc = v.RunClosingTheFrame(hung);
        QVERIFY(!hung);
        QCOMPARE(rc, 0);
        QVERIFY(!frame->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FindRmsWindow() == nullptr);
        QVERIFY(rms.isNull() || !rms->isVisible());
        v.End();
    }
};

QTEST_MAIN(RmsInViewerTest)
#include "rms_viewer_test.moc"
