// The real Plg_Phasor.so loaded with dlopen into a Qt host (offscreen) with the three-phase sine
// record: nine windows, one per cursor; the phasor map of a fault checked at pixels; the
// continuous view stepping over a range and ending with its message; its timer and indicator
// ending with the window; code 12 and the order of close requests.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QtTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/TimeText.h"
#include "Plg_Phasor/VectorMap.h"
#include "platform/DynLib.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "tests/plugin/SineRecord.h"
#include "tests/support/PluginProbe.h"
#include "viewer/PluginHost.h"

namespace {

QDialog* VectorWindow(int cursor) {
    return probe::FindWindow(QStringLiteral("Vector - Cursor%1").arg(cursor));
}

int VectorWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Vector - Cursor"))) ++n;
    return n;
}

QDialog* Indicator() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w))
            if (d->isVisible() && (d->windowFlags() & Qt::WindowStaysOnTopHint) &&
                d->windowTitle() == QStringLiteral("Display Continuously"))
                return d;
    return nullptr;
}

QImage Grab(QWidget* w) { return probe::Drawn(*w).copy(probe::Canvas(w)); }

// What the canvas should show for a position, with the window's default settings.
QImage Expected(QWidget* w, int cursor, int32_t position) {
    const QRect c = probe::Canvas(w);
    const plugin::HostView host(PluginHost::HostData());
    vectormap::Settings s;
    const vectormap::Values v = vectormap::ComputeValues(host, s, position);
    vectormap::AutoScale(s, v);
    QPixmap pm(c.size());
    pm.fill(w->palette().color(QPalette::Window));
    QPainter p(&pm);
    platform::RenderPicture(p, vectormap::BuildPicture(host, cursor, s, v, c.width(), c.height()));
    p.end();
    return pm.toImage().convertToFormat(QImage::Format_RGB32);
}

// Fills the continuous-view dialog and presses OK.
platform::DialogHook ContinuousEntry(const char* start, const char* end, const char* step,
                                     const char* refresh) {
    return [=](QDialog& d) -> int {
        QList<QLineEdit*> e = d.findChildren<QLineEdit*>();
        if (e.size() != 4) return QDialog::Rejected;
        e[0]->setText(start);
        e[1]->setText(end);
        e[2]->setText(step);
        e[3]->setText(refresh);
        d.accept();
        return d.result();
    };
}

}  // namespace

class PhasorModuleTest : public QObject {
    Q_OBJECT

    probe::HostFrame host_;
    probe::Module m_;

    void OpenCursor(int c) {
        Store().Disp.Active = c;
        QCOMPARE(m_.cmd(1), 1);
        QVERIFY(VectorWindow(c));
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        testrec::FillSineRecord(Store());
        PluginHost::FillHostData();
        m_ = probe::Load("Plg_Phasor.so");
        QVERIFY2(m_.ok(), m_.error.c_str());
        // Nothing but the three entry points is visible.
        QVERIFY(platform::FindSymbol(m_.lib, "CalcHarmonicRmsTable") == nullptr);
        QVERIFY(platform::FindSymbol(m_.lib, "_ZN6plugin5StateEv") == nullptr);
        QCOMPARE(m_.msg(1), 0);  // before initialisation
        char name[kPluginNameSize] = {};
        QCOMPARE(m_.init(static_cast<QObject*>(&host_), name,
                         const_cast<DlgHostData*>(PluginHost::HostData())),
                 21);
        QCOMPARE(QByteArray(name), QByteArray("&Vector map"));
        QCOMPARE(m_.msg(1109), 1);
        QCOMPARE(m_.msg(1), 1);  // with or without a window
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.cmd(7), 0);
    }

    // A fault: the voltage of phase b collapses to a fifth and its current triples.
    void phasorMapOfAFault() {
        for (int n = 0; n < testrec::kLength; ++n) {
            Store().Analog[1][n] = int16_t(Store().Analog[1][n] / 5);
            Store().Analog[5][n] = int16_t(std::lround(
                15000.0 * std::sin(2 * 3.14159265358979 * n / testrec::kN - 2.0944 - 1.3)));
        }
        OpenCursor(1);
        QDialog* w = VectorWindow(1);
        QVERIFY(w->parentWidget() == &host_);  // owned by the viewer's main window
        QVERIFY(w->isWindow());
        QVERIFY(probe::MenuAction(w, QStringLiteral("Display &Continuously")));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const int bar = probe::Canvas(w).top();
        w->resize(1400, 800 + bar);
        QTRY_COMPARE(probe::Canvas(w).size(), QSize(1400, 800));
        QCOMPARE(m_.cmd(1), 1);  // the same cursor: brought forward only
        QCOMPARE(VectorWindows(), 1);

        const QImage img = Grab(w);
        QCOMPARE(img, Expected(w, 1, 320));
        const QString file =
            qEnvironmentVariable("ONDRA_TEST_TMP", QDir::tempPath()) + "/phasor_map.png";
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(img.save(file));
        // The square is 800 pixels (0.3636 per unit). Lag convention: Va (the reference, full
        // scale) points up in red, Ib (the largest current, full scale) lies at lag 150 + 74.5
        // degrees, Ia at lag 30 reaches a third of the radius, in yellow; the purple axes cross at
        // the centre; the list begins right of the square.
        const double u = 800.0 / 2200.0;
        auto at = [&](double x, double y) { return img.pixelColor(int(x * u), int(y * u)); };
        QCOMPARE(at(1100, 500), QColor(191, 0, 0));
        QCOMPARE(at(1100, 1100 + 300), QColor(127, 0, 127));
        QCOMPARE(at(2100, 1100), QColor(127, 0, 127));
        const double ia = (30.0 - 90.0) * 3.14159265359 / 180.0;
        QCOMPARE(at(1100 + 200 * std::cos(ia), 1100 + 200 * std::sin(ia)), QColor(191, 191, 0));
        QCOMPARE(at(300, 300), QColor(Qt::white));
        QCOMPARE(img.pixelColor(805, 5), w->palette().color(QPalette::Window));
    }

    // Every window follows its own cursor; one window per cursor, nine at most.
    void nineWindows() {
        const QImage one = Grab(VectorWindow(1));
        Store().Disp.NewLine[5] = 320 + 16;
        OpenCursor(5);
        QCOMPARE(VectorWindows(), 2);
        QCOMPARE(m_.msg(1), 1);
        QCOMPARE(Grab(VectorWindow(1)), one);  // cursor 1's window still shows cursor 1
        for (int c = 0; c < 9; ++c) OpenCursor(c);
        QCOMPARE(VectorWindows(), 9);
        QCOMPARE(m_.cmd(4), 1);
        Store().Disp.Active = 12;  // no such cursor: nothing opens
        QCOMPARE(m_.cmd(1), 0);
        QCOMPARE(VectorWindows(), 9);
        Store().Disp.Active = 1;
    }

    // From 0 to 100 ms in steps of 20 ms: every paint draws one step, 0, 20, ... 100 and 120 ms,
    // then the view ends with its message after the paint.
    void continuousViewStepsAndEnds() {
        QDialog* w = VectorWindow(1);
        {
            platform::DialogHookScope hook(ContinuousEntry("0", "100", "20", "9999999"));
            probe::MenuAction(w, QStringLiteral("Display &Continuously"))->trigger();
        }
        QDialog* ind = Indicator();
        QVERIFY(ind);
        QVERIFY(!w->isEnabled());
        platform::MessageBoxRecorder boxes;
        for (int step = 0; step <= 6; ++step) {
            const QImage shown = Grab(w);  // one paint
            QVERIFY2(shown == Expected(w, 1, 64 * step), qPrintable(QString::number(step)));
        }
        QCOMPARE(boxes.Count(), size_t(0));
        QTRY_COMPARE(boxes.Count(), size_t(1));
        QCOMPARE(QByteArray(boxes.Last().text.c_str()), QByteArray("End of continous view"));
        QCOMPARE(QByteArray(boxes.Last().caption.c_str()), QByteArray("Plg_Phasor"));
        QVERIFY(Indicator() == nullptr);
        QVERIFY(w->isEnabled());
        QCOMPARE(Grab(w), Expected(w, 1, 320));  // the cursor again

        // Driven by the timer alone (refresh 100 ms).
        {
            platform::DialogHookScope hook(ContinuousEntry("0", "40", "20", "1"));
            probe::MenuAction(w, QStringLiteral("Display &Continuously"))->trigger();
        }
        QVERIFY(Indicator());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Count(), size_t(2), 5000);
        QVERIFY(Indicator() == nullptr);
    }

    void continuousDialogRefusesBadRanges() {
        QDialog* w = VectorWindow(1);
        platform::MessageBoxRecorder boxes;
        bool stayed = false;
        {
            platform::DialogHookScope hook([&](QDialog& d) -> int {
                QList<QLineEdit*> e = d.findChildren<QLineEdit*>();
                e[0]->setText("50");
                e[1]->setText("40");
                d.accept();
                stayed = d.result() != QDialog::Accepted;
                // "All area" starts one cycle in and ends at the last sample.
                for (QPushButton* b : d.findChildren<QPushButton*>())
                    if (b->text() == QStringLiteral("&All area")) b->click();
                boxes.Answer(platform::IDOK);
                return e[0]->text() == QStringLiteral(" 20.0") &&
                               e[1]->text() == QStringLiteral("999.7")
                           ? QDialog::Rejected
                           : -1;
            });
            probe::MenuAction(w, QStringLiteral("Display &Continuously"))->trigger();
        }
        QVERIFY(stayed);
        QCOMPARE(boxes.Count(), size_t(1));
        QCOMPARE(QByteArray(boxes.Last().text.c_str()),
                 QByteArray("Start time is set after End time"));
        QVERIFY(Indicator() == nullptr);
    }

    // Cancel in the indicator stops the view without a message.
    void indicatorCancel() {
        QDialog* w = VectorWindow(2);
        platform::MessageBoxRecorder boxes;
        {
            platform::DialogHookScope hook(ContinuousEntry("0", "900", "20", "1"));
            probe::MenuAction(w, QStringLiteral("Display &Continuously"))->trigger();
        }
        QDialog* ind = Indicator();
        QVERIFY(ind);
        QPointer<QDialog> guard(ind);
        ind->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(w->isEnabled());
        QTest::qWait(300);
        QCOMPARE(boxes.Count(), size_t(0));
    }

    // Code 12 closes the windows of cursors 1-8 with the continuous view running in one of them:
    // its timer and indicator go with it and no message follows. Cursor 0's window stays.
    void code12ClosesEightWindows() {
        platform::MessageBoxRecorder boxes;
        {
            platform::DialogHookScope hook(ContinuousEntry("0", "900", "20", "1"));
            probe::MenuAction(VectorWindow(3), QStringLiteral("Display &Continuously"))->trigger();
        }
        QPointer<QDialog> ind = Indicator();
        QVERIFY(ind);
        QCOMPARE(m_.cmd(12), 1);
        QCOMPARE(VectorWindows(), 1);
        QVERIFY(VectorWindow(0));
        QTRY_VERIFY(ind.isNull());
        QTest::qWait(300);
        QCOMPARE(boxes.Count(), size_t(0));
        QCOMPARE(m_.cmd(4), 1);
    }

    // At 4800 Hz a cursor at sample 1024 lies at 213.333... ms: the continuous-view dialog shows
    // the shortest time that reads back to that sample, so that an unchanged OK keeps the start.
    void continuousDialogShowsTimesThatReadBack() {
        struct Restore {
            int32_t cursor = Store().Disp.NewLine[7];
            ~Restore() {
                Store().Disp.NewLine[7] = cursor;
                Store().SamplingFrequency = testrec::kFs;
            }
        } restore;
        Store().SamplingFrequency = 4800.0;
        Store().Disp.NewLine[7] = 1024;
        OpenCursor(7);
        QStringList shown;
        {
            platform::DialogHookScope hook([&](QDialog& d) -> int {
                for (QLineEdit* e : d.findChildren<QLineEdit*>()) shown << e->text();
                return QDialog::Rejected;
            });
            probe::MenuAction(VectorWindow(7), QStringLiteral("Display &Continuously"))->trigger();
        }
        QCOMPARE(shown.size(), 4);
        const double start = 1024 * 1000.0 / 4800.0;
        QCOMPARE(shown.at(0), QStringLiteral("213.4"));
        QCOMPARE(SampleAtTime(shown.at(0).toDouble(), 4800.0), 1024);
        QCOMPARE(SampleAtTime(shown.at(1).toDouble(), 4800.0), SampleAtTime(start + 100.0, 4800.0));
        QCOMPARE(shown.at(2), QStringLiteral("20"));
        host_.got.clear();
        QTest::keyClick(VectorWindow(7), Qt::Key_Escape);
        QTRY_COMPARE(host_.got.size(), size_t(1));  // the close request
        QCOMPARE(m_.cmd(2), 1);
        QVERIFY(VectorWindow(7) == nullptr);
    }

    // Close requests are answered oldest first, one window per code 2.
    void closeRequestsInOrder() {
        OpenCursor(4);
        OpenCursor(6);
        host_.got.clear();
        QTest::keyClick(VectorWindow(6), Qt::Key_Escape);
        QTest::keyClick(VectorWindow(4), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(host_.got.size(), size_t(2));
        QCOMPARE(host_.got[0].msg, uint32_t(0x405));
        QCOMPARE(host_.got[0].wParam, uintptr_t(1109));
        QCOMPARE(VectorWindows(), 3);  // until the host answers
        QCOMPARE(m_.cmd(2), 1);
        QVERIFY(VectorWindow(6) == nullptr);
        QVERIFY(VectorWindow(4));
        QCOMPARE(m_.cmd(2), 1);
        QVERIFY(VectorWindow(4) == nullptr);
        QCOMPARE(m_.cmd(2), 1);  // nothing pending
        QVERIFY(VectorWindow(0));
    }

    void menuCommandsReachTheHost() {
        QDialog* w = VectorWindow(0);
        host_.got.clear();
        probe::MenuAction(w, QStringLiteral("Setting Ref. Phase"))->trigger();
        probe::MenuAction(w, QStringLiteral("Setting Phase &Sequence"))->trigger();
        QCOMPARE(host_.got.size(), size_t(2));  // sent at once
        QCOMPARE(host_.got[0].wParam, uintptr_t(32824));
        QCOMPARE(host_.got[1].wParam, uintptr_t(32818));
        probe::MenuAction(w, QStringLiteral("&Print"))->trigger();
        QCOMPARE(host_.got.size(), size_t(2));  // posted
        QTRY_COMPARE(host_.got.size(), size_t(3));
        QCOMPARE(host_.got[2].wParam, uintptr_t(32839));
        QCOMPARE(host_.got[2].msg, platform::WM_COMMAND);

        // Setting Vector refuses 0.05 A/div and keeps open.
        platform::MessageBoxRecorder boxes;
        bool stayed = false;
        {
            platform::DialogHookScope hook([&](QDialog& d) -> int {
                QList<QLineEdit*> e = d.findChildren<QLineEdit*>();
                e[1]->setText("0.05");
                d.accept();
                stayed = d.result() != QDialog::Accepted;
                return QDialog::Rejected;
            });
            probe::MenuAction(w, QStringLiteral("Setting &Vector"))->trigger();
        }
        QVERIFY(stayed);
        QCOMPARE(QByteArray(boxes.Last().text.c_str()),
                 QByteArray("Enter a number of 0.1 - 100000 for current"));
    }

    void shutdownWithAViewRunning() {
        {
            platform::DialogHookScope hook(ContinuousEntry("0", "900", "20", "1"));
            probe::MenuAction(VectorWindow(0), QStringLiteral("Display &Continuously"))->trigger();
        }
        QPointer<QDialog> ind = Indicator();
        QVERIFY(ind);
        QCOMPARE(m_.cmd(3), 1);
        QCOMPARE(VectorWindows(), 0);
        QTRY_VERIFY(ind.isNull());
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.cmd(1), 0);
        QCOMPARE(m_.msg(1), 0);
    }
};

QTEST_MAIN(PhasorModuleTest)
#include "phasor_module_test.moc"
