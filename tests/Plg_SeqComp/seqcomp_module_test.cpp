// The real Plg_SeqComp.so loaded with dlopen into a Qt host and driven through its three entry
// points as the viewer drives it, with a three-phase record in the record store.
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>

#include "platform/qt/Fonts.h"
#include "Plg_SeqComp/SeqCompLines.h"
#include "tests/support/PluginProbe.h"
#include "tests/plugin/SineRecord.h"
#include "viewer/PluginHost.h"

// QtTest runs these private slots in declaration order, and they share state: m_ is loaded in
// initTestCase, and window_ is opened in one slot and closed in the next, so a slot cannot be run
// alone or moved.
class SeqCompModuleTest : public QObject {
    Q_OBJECT

    probe::HostFrame host_;
    // The loaded library, reached through init, cmd and msg, which stand for the module's three
    // entry points.
    probe::Module m_;
    // QPointer drops to null when the dialog is deleted, so later slots can tell a closed window
    // from a live one.
    QPointer<QDialog> window_;
    const QString title_ = QStringLiteral("Symmetrical component");

    // The picture the window should show right now, built from the same host data the module
    // reads, so comparing it with the drawn window checks the module's drawing for the record's
    // current state.
    QImage Expected() {
        return probe::Expected(*window_,
                               seqcomp::BuildPicture(plugin::HostView(PluginHost::HostData())));
    }

private slots:
    void initTestCase() {
        // With the C numeric locale, numbers formatted into the picture use a decimal point in
        // both the module and the expected image.
        std::setlocale(LC_NUMERIC, "C");
        testrec::FillSineRecord(Store());
        PluginHost::FillHostData();
        m_ = probe::Load("Plg_SeqComp.so");
        QVERIFY2(m_.ok(), m_.error.c_str());
        // Only the entry points are looked up: the computation must not be exported from the
        // library under that name.
        QVERIFY(platform::FindSymbol(m_.lib, "CalcSymmetricalComponents") == nullptr);
    }

    void initialiseGivesKindAndMenuText() {
        char name[kPluginNameSize];
        // QByteArray(name) reads up to the first NUL, so if the module left any 0xAA filler, the
        // name would not compare equal.
        std::memset(name, 0xAA, sizeof name);
        QCOMPARE(m_.init(&host_, name, const_cast<DlgHostData*>(PluginHost::HostData())), 12);
        QCOMPARE(QByteArray(name), QByteArray("Symme&trical Component"));
        // The same number comes back later as the wParam of the close request the module sends the
        // host.
        QCOMPARE(m_.msg(1106), 1);
    }

    void opensDrawsAndFollowsTheCursor() {
        // 0 while no window is open, as again once it is closed.
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.cmd(1), 1);
        window_ = probe::FindWindow(title_);
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QCOMPARE(window_->size(), platform::DialogUnitsToPixels(226, 159));
        QCOMPARE(m_.cmd(1), 1);  // brought to the front, the same window
        QCOMPARE(probe::FindWindow(title_), window_.data());
        const QImage before = Expected();
        QCOMPARE(probe::Drawn(*window_), before);

        probe::PaintCounter counter;
        window_->installEventFilter(&counter);
        Store().Disp.NewLine[1] += 16;  // a quarter cycle: every angle moves by 90
        // 1 while the window is open and follows the cursor; after closing, the same call gives 0.
        QCOMPARE(m_.msg(1), 1);
        // The filter is installed before the message, so this waits until the repaint has been
        // counted, not just scheduled.
        QTRY_VERIFY(counter.paints > 0);
        window_->removeEventFilter(&counter);
        const QImage after = Expected();
        // Makes sure the cursor move really changed the picture, so the comparison that follows is
        // not trivially true.
        QVERIFY(after != before);
        QCOMPARE(probe::Drawn(*window_), after);
    }

    void closesThroughTheHost() {
        QTest::keyClick(window_, Qt::Key_Return);  // nothing
        QVERIFY(host_.got.empty());
        QTest::keyClick(window_, Qt::Key_Escape);
        // Lets the events queued by the key press run before the host's list of received messages
        // is read.
        QCoreApplication::processEvents();
        QCOMPARE(host_.got.size(), size_t(1));
        QCOMPARE(host_.got[0].msg, uint32_t(0x405));
        QCOMPARE(host_.got[0].wParam, uintptr_t(1106));
        // The module closes its window only when the host answers the request with cmd(2); cmd(3)
        // comes after it, and then no window remains.
        QCOMPARE(m_.cmd(2), 1);
        QCOMPARE(m_.cmd(4), 0);
        QCOMPARE(m_.msg(1), 0);
        QCOMPARE(m_.cmd(3), 1);
        QVERIFY(probe::FindWindow(title_) == nullptr);
    }
};

QTEST_MAIN(SeqCompModuleTest)
#include "seqcomp_module_test.moc"
