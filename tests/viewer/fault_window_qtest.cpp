// The fault-start window that the automatic fault search opens lies inside the main window, beside
// the fault where there is room, so that the hard copy of the main window holds it whole. Run
// under a real X server (Xvfb) where the build has one, where windows have their true places on a
// screen wider than the main window; on the offscreen platform otherwise.
#include <QScreen>
#include <QtTest/QtTest>

#include "tests/support/StartedViewer.h"
#include "tests/viewer/FaultRecord.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/core/Measure.h"
#include "viewer/core/FrameCore.h"
#include "viewer/measure/MeasureWindows.h"

namespace {

std::string g_dir;

int FaultSlot() {
    for (int i = 0; i < CMainFrame::kResultWindows; ++i)
        if (measure::TemplateOfSlot(i) == measure::kFaultStartTemplate) return i;
    return -1;
}

QString Text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class FaultWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        g_dir = testsupport::PrepareViewerArea("viewer_fault_window");
        measure::InstallMeasureWindows();
    }

    // At each time scale the fault stretch ends elsewhere on the pane: the window is inside the
    // main window every time, and right of the fault wherever the main window leaves it room.
    void insideTheMainWindowBesideTheFault() {
        QFETCH(double, xWidth);
        testsupport::StartedViewer v(
            {testsupport::WriteFaultRecord(g_dir + "fault.osc", true, xWidth)});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        QTRY_VERIFY(frame->ResultWindow(FaultSlot()) != nullptr);
        QWidget* w = frame->ResultWindow(FaultSlot());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        const QRect outer = frame->frameGeometry();
        const QRect inner = w->frameGeometry();
        const QString where = "window " + Text(inner) + " in frame " + Text(outer) + " on screen " +
                              Text(w->screen()->geometry());
        QVERIFY2(outer.contains(inner), qPrintable(where));

        // Right of the fault's end (cursor 2) when the frame has room for it there.
        const ViewerState& d = Store().Disp;
        QWidget* port = v.wave()->viewport();
        const int end =
            port->mapToGlobal(QPoint(static_cast<int>(d.NewLine[2] * viewer::EffectiveX(d) -
                                                      v.wave()->HScroll()),
                                     0))
                .x();
        if (end + viewer::kBesideGap + inner.width() <= outer.right() + 1)
            QVERIFY2(inner.x() >= end, qPrintable(where + " fault end " + QString::number(end)));
    }
    void insideTheMainWindowBesideTheFault_data() {
        QTest::addColumn<double>("xWidth");
        QTest::newRow("0.1") << 0.1;
        QTest::newRow("0.5") << 0.5;
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }
};

QTEST_MAIN(FaultWindowTest)
#include "fault_window_qtest.moc"
