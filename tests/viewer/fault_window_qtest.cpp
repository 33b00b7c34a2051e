// The fault-start window that the automatic fault search opens hides neither the fault (cursor 0
// to cursor 2) nor the main window's menu, tool bar and scroll bars, and lies inside the main
// window, so that the hard copy of the main window holds it whole. Run under a real X server with
// a window manager (Xvfb at 1920 x 1080 and at 1366 x 768, openbox), where windows have their true
// frames and places; on the offscreen platform otherwise.
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QtTest/QtTest>

#include "tests/support/StartedViewer.h"
#include "tests/support/WindowManager.h"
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
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            const QString missing = wm_.Start();
            if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        }
        g_dir = testsupport::PrepareViewerArea("viewer_fault_window");
        measure::InstallMeasureWindows();
    }
    void cleanupTestCase() { wm_.Stop(); }

    // At each time scale the fault stretch ends elsewhere on the pane: the window is inside the
    // main window every time, over none of its bars, and clear of the fault wherever the pane
    // leaves room for both.
    void clearOfTheFaultAndTheBars() {
        QFETCH(double, xWidth);
        testsupport::StartedViewer v(
            {testsupport::WriteFaultRecord(g_dir + "fault.osc", true, xWidth)});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        QTRY_VERIFY(frame->ResultWindow(FaultSlot()) != nullptr);
        QWidget* w = frame->ResultWindow(FaultSlot());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Under a window manager: until the window has its frame where it was put.
        if (testsupport::WindowManagerRunning())
            QTRY_VERIFY(w->frameGeometry().size() != w->size());
        QCoreApplication::processEvents();
        const QRect outer = frame->frameGeometry();
        const QRect inner = w->frameGeometry();
        const QString where = "window " + Text(inner) + " in frame " + Text(outer) + " on screen " +
                              Text(w->screen()->geometry());
        QVERIFY2(outer.contains(inner), qPrintable(where));

        // None of the main window's bars under it.
        std::vector<QWidget*> bars = {frame->menuBar(), frame->SharedVScrollBar(),
                                      v.wave()->horizontalScrollBar()};
        for (QToolBar* t : frame->findChildren<QToolBar*>()) bars.push_back(t);
        for (QWidget* bar : bars) {
            if (!bar->isVisible()) continue;
            const QRect r(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            QVERIFY2(!inner.intersects(r),
                     qPrintable(where + " over " + bar->metaObject()->className() + " " + Text(r)));
        }

        // Clear of the fault (as the pane shows it now) where the main window has room for both
        // and the view can move the fault to where there is room; else clear of its start where
        // that is possible.
        const ViewerState& d = Store().Disp;
        QWidget* port = v.wave()->viewport();
        auto screenX = [&](int32_t sample) {
            return port->mapToGlobal(QPoint(static_cast<int>(sample * viewer::EffectiveX(d) -
                                                             v.wave()->HScroll()),
                                            0))
                .x();
        };
        const int start = screenX(d.NewLine[0]), end = screenX(d.NewLine[2]);
        const QRect screen = w->screen()->availableGeometry();
        const int areaLeft = std::max(frame->centralWidget()->mapToGlobal(QPoint(0, 0)).x(),
                                      screen.left());
        const int areaRight =
            std::min(frame->SharedVScrollBar()->mapToGlobal(QPoint(0, 0)).x(), screen.right() + 1);
        const int gap = viewer::kBesideGap, width = inner.width();
        // The pixels the view may still move the fault right (back) and left (forward).
        const int back = v.wave()->HScroll();
        const int forward = v.wave()->horizontalScrollBar()->maximum() - v.wave()->HScroll();
        const bool clearPossible = end + gap + width <= areaRight + forward ||
                                   start - gap - width >= areaLeft - back;
        const bool startPossible = start - gap - width >= areaLeft - back || start < areaRight - width;
        const QString fault =
            where + " fault " + QString::number(start) + "-" + QString::number(end);
        if (end - start + width + 2 * gap <= areaRight - areaLeft && clearPossible)
            QVERIFY2(inner.right() < start || inner.left() > end, qPrintable(fault));
        else if (startPossible)
            QVERIFY2(inner.left() > start || inner.right() < start, qPrintable(fault));
    }
    void clearOfTheFaultAndTheBars_data() {
        QTest::addColumn<double>("xWidth");
        QTest::newRow("0.1") << 0.1;
        QTest::newRow("0.5") << 0.5;
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }

private:
    testsupport::WindowManager wm_;
};

QTEST_MAIN(FaultWindowTest)
#include "fault_window_qtest.moc"
