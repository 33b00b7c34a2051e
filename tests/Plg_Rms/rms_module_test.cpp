// The real Plg_Rms.so loaded with dlopen into a Qt host, driven through its three entry points
// as the viewer drives it, with a three-phase record in the record store.
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>
#include <vector>

#include "platform/qt/Fonts.h"
#include "Plg_Rms/RmsLines.h"
#include "platform/DynLib.h"
#include "plugin/Skeleton.h"
#include "tests/Plg_Rms/RmsWindowProbe.h"
#include "tests/plugin/SineRecord.h"
#include "viewer/PluginHost.h"
#include "tests/support/ScratchDir.h"

class RmsModuleTest : public QObject {
    Q_OBJECT

    probe::HostFrame host_;
    probe::Module m_;
    QPointer<QDialog> window_;

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        testrec::FillSineRecord(Store());
        PluginHost::FillHostData();
        m_ = probe::Load("Plg_Rms.so");
        QVERIFY2(m_.ok(), m_.error.c_str());
        // Nothing but the three entry points is visible.
        QVERIFY(platform::FindSymbol(m_.lib, "_ZN6plugin5StateEv") == nullptr);
        QVERIFY(platform::FindSymbol(m_.lib, "CalcRms") == nullptr);
    }

    void callsBeforeInitialisationAnswerZero() {
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.cmd(1), 0);
        QCOMPARE(m_.msg(1104), 0);
        QCOMPARE(m_.msg(1), 0);
        QVERIFY(FindRmsWindow() == nullptr);
    }

    void initialiseFillsTheNameBuffer() {
        char name[kPluginNameSize];
        std::memset(name, 0xAA, sizeof name);
        QCOMPARE(m_.init(static_cast<QObject*>(&host_), name,
                         const_cast<DlgHostData*>(PluginHost::HostData())),
                 11);
        QCOMPARE(QByteArray(name), QByteArray("RMS Value"));
        for (size_t i = std::strlen("RMS Value"); i < sizeof name; ++i) QCOMPARE(name[i], '\0');
    }

    void callingOrder() {
        QCOMPARE(m_.cmd(4), 0);     // no window yet
        QCOMPARE(m_.msg(1), 0);     // nothing to repaint
        QCOMPARE(m_.msg(1105), 1);  // own id
        QCOMPARE(m_.msg(1124), 0);  // not an id: the own id stays 1105
        QCOMPARE(m_.msg(1103), 0);
        QCOMPARE(m_.cmd(5), 0);
        QCOMPARE(m_.cmd(12), 0);
        QCOMPARE(m_.cmd(1), 1);
        QCOMPARE(m_.cmd(4), 1);
        window_ = FindRmsWindow();
        QVERIFY(window_);
        QVERIFY(window_->parentWidget() == &host_);  // owned by the viewer's main window
        QVERIFY(window_->isWindow());
        QCOMPARE(window_->size(), platform::DialogUnitsToPixels(203, 257));
        QCOMPARE(m_.cmd(1), 1);  // an open window is left as it is
        QCOMPARE(FindRmsWindow(), window_.data());
        QCOMPARE(m_.msg(1), 1);
    }

    void enterDoesNothing() {
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QTest::keyClick(window_, Qt::Key_Return);
        QTest::keyClick(window_, Qt::Key_Enter);
        QCoreApplication::processEvents();
        QVERIFY(window_ && window_->isVisible());
        QVERIFY(host_.got.empty());
        QCOMPARE(m_.cmd(4), 1);
    }

    void escAndCloseBoxAskTheHost() {
        QTest::keyClick(window_, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(host_.got.size(), size_t(1));
        QCOMPARE(host_.got[0].msg, uint32_t(0x405));
        QCOMPARE(host_.got[0].wParam, uintptr_t(1105));
        QCOMPARE(host_.got[0].lParam, intptr_t(0));
        QVERIFY(window_ && window_->isVisible());  // stays until the host answers
        QCOMPARE(m_.cmd(4), 1);

        window_->close();  // the close box
        QCoreApplication::processEvents();
        QCOMPARE(host_.got.size(), size_t(2));
        QCOMPARE(host_.got[1].wParam, uintptr_t(1105));
        QVERIFY(window_ && window_->isVisible());

        // The host's answer: code 2.
        QCOMPARE(m_.cmd(2), 1);
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.msg(1), 0);
        QVERIFY(FindRmsWindow() == nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window_.isNull());
        QCOMPARE(m_.cmd(2), 1);  // closing again is harmless
    }

    void paintsTheTableAndFollowsTheCursor() {
        host_.got.clear();
        QCOMPARE(m_.cmd(1), 1);
        window_ = FindRmsWindow();
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        const QImage before = ExpectedRmsImage(*window_);
        QImage blank(before.size(), QImage::Format_RGB32);
        blank.fill(window_->palette().color(QPalette::Window));
        QVERIFY(before != blank);
        QCOMPARE(probe::Drawn(*window_), before);

        probe::PaintCounter counter;
        window_->installEventFilter(&counter);
        // The cursor moves by a quarter cycle: every phase angle changes.
        Store().Disp.NewLine[1] += 16;
        QCOMPARE(m_.msg(1), 1);
        QTRY_VERIFY(counter.paints > 0);
        window_->removeEventFilter(&counter);
        const QImage after = ExpectedRmsImage(*window_);
        QVERIFY(after != before);
        QCOMPARE(probe::Drawn(*window_), after);

        // Into the first cycle: the dash rows.
        Store().Disp.NewLine[1] = testrec::kN - 1;
        const pic::Picture lines = rms::BuildPicture(plugin::HostView(PluginHost::HostData()));
        QCOMPARE(QByteArray(lines.items()[2].text.c_str()),
                 QByteArray(" Vb : ----------     ----------"));
        QCOMPARE(probe::Drawn(*window_), ExpectedRmsImage(*window_));
        Store().Disp.NewLine[1] = 320;
    }

    // A second instance of the module (a copy under another name) whose initialisation fails
    // answers 0 to everything that follows and opens no window.
    void failedInitialisationAnswersZero() {
        const QString dir =
            QString::fromStdString(testsupport::FreshDir("plg_rms_module").string());
        const QString copy = dir + "/Plg_Rms_copy.so";
        QFile::remove(copy);
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/Plg_Rms.so", copy));
        const probe::Module second = probe::LoadFrom(copy.toStdString());
        QVERIFY2(second.lib != nullptr, second.error.c_str());
        const DlgInitializeFn init = second.init;
        const DlgCommandFn cmd = second.cmd;
        const DlgMessageFn msg = second.msg;
        QVERIFY(cmd != m_.cmd);  // its own module state
        char name[kPluginNameSize] = {};
        QCOMPARE(init(static_cast<QObject*>(&host_), name, nullptr), 0);
        QCOMPARE(name[0], '\0');
        QCOMPARE(msg(1106), 0);
        QCOMPARE(cmd(1), 0);
        QCOMPARE(cmd(4), 0);
        QCOMPARE(msg(1), 0);
        QCOMPARE(cmd(2), 0);
        QCOMPARE(cmd(3), 0);
        QCOMPARE(FindRmsWindow(), window_.data());  // only the first instance's window
    }

    void shutdownDeletesTheWindow() {
        QCOMPARE(m_.cmd(3), 1);
        QVERIFY(window_.isNull());
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.cmd(1), 0);
        QCOMPARE(m_.msg(1), 0);
        QCOMPARE(m_.msg(1104), 0);
        QVERIFY(FindRmsWindow() == nullptr);
    }
};

QTEST_MAIN(RmsModuleTest)
#include "rms_module_test.moc"
