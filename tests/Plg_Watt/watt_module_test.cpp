// The real Plg_Watt.so loaded with dlopen into a Qt host and driven through its three entry
// points as the viewer drives it; the power-factor variant's larger window.
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>

#include "platform/qt/Fonts.h"
#include "Plg_Watt/WattLines.h"
#include "tests/support/PluginProbe.h"
#include "tests/plugin/SineRecord.h"
#include "viewer/PluginHost.h"

// The slots run in declaration order on one loaded module. initTestCase initialises it once, and
// each later slot opens the window with Open and leaves it closed with CloseByHost, so the next
// slot starts with no window.
class WattModuleTest : public QObject {
    Q_OBJECT

    probe::HostFrame host_;
    probe::Module m_;
    QPointer<QDialog> window_;
    const QString title_ = QStringLiteral("Power");

    // The expected image, built from the host data through the library's picture builder, so it
    // follows Flag_PF and the cursor just as the module does.
    QImage Expected() {
        return probe::Expected(*window_,
                               watt::BuildPicture(plugin::HostView(PluginHost::HostData())));
    }
    // A failing QCOMPARE or QVERIFY here returns only from this helper. The failure is still
    // recorded, but the calling slot goes on.
    void Open() {
        QCOMPARE(m_.cmd(1), 1);
        window_ = probe::FindWindow(title_);
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }
    // host_.got is never cleared, so each close adds to the same list; back() reads the request
    // from this close, not an earlier one.
    void CloseByHost() {
        QTest::keyClick(window_, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!host_.got.empty());
        QCOMPARE(host_.got.back().msg, uint32_t(0x405));
        // The same number given to msg(1107) in initTestCase.
        QCOMPARE(host_.got.back().wParam, uintptr_t(1107));
        QCOMPARE(m_.cmd(2), 1);
        QCOMPARE(m_.cmd(4), 0);
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        testrec::FillSineRecord(Store());
        PluginHost::FillHostData();
        m_ = probe::Load("Plg_Watt.so");
        QVERIFY2(m_.ok(), m_.error.c_str());
        char name[kPluginNameSize];
        std::memset(name, 0xAA, sizeof name);
        QCOMPARE(m_.init(&host_, name, const_cast<DlgHostData*>(PluginHost::HostData())), 13);
        QCOMPARE(QByteArray(name), QByteArray("Power"));
        QCOMPARE(m_.msg(1107), 1);
    }

    void templateSizeAndCursorStep() {
        Open();
        QCOMPARE(window_->size(), platform::DialogUnitsToPixels(151, 69));
        QCOMPARE(m_.cmd(1), 1);
        QCOMPARE(probe::FindWindow(title_), window_.data());
        const QImage before = Expected();
        QCOMPARE(probe::Drawn(*window_), before);

        probe::PaintCounter counter;
        window_->installEventFilter(&counter);
        Store().Disp.NewLine[1] = testrec::kN - 1;  // into the first cycle: dashes
        QCOMPARE(m_.msg(1), 1);
        QTRY_VERIFY(counter.paints > 0);
        window_->removeEventFilter(&counter);
        const QImage after = Expected();
        QVERIFY(after != before);
        QCOMPARE(probe::Drawn(*window_), after);
        // Moves the cursor off the value that gave dashes before the window closes, so the next
        // slot opens on a picture with values.
        Store().Disp.NewLine[1] = 320;
        CloseByHost();
    }

    void powerFactorVariantIsLarger() {
        // Set before Open, because the window's size is checked as it opens; the power-factor
        // picture carries two more rows.
        Store().Setting.Flag_PF = 1;
        Open();
        QCOMPARE(window_->size(), platform::DialogUnitsToPixels(151, 69) + QSize(30, 40));
        QCOMPARE(probe::Drawn(*window_), Expected());
        CloseByHost();
        Store().Setting.Flag_PF = 0;
        // Called last, after the window is closed and the flag restored.
        QCOMPARE(m_.cmd(3), 1);
    }
};

QTEST_MAIN(WattModuleTest)
#include "watt_module_test.moc"
