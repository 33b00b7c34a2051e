// The real Plg_Ohm.so loaded with dlopen into a Qt host: its window with button 1000, the two
// compensation dialogs (found and filled by their control ids, message boxes answered by the
// recorder), the repaint with the entered values and the fault-locator layout.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>
#include <functional>

#include "platform/qt/Fonts.h"
#include "Plg_Ohm/OhmLines.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "tests/support/PluginProbe.h"
#include "tests/Plg_SeqComp/PictureRows.h"
#include "tests/plugin/SineRecord.h"
#include "viewer/PluginHost.h"

class OhmModuleTest : public QObject {
    Q_OBJECT

    probe::HostFrame host_;
    probe::Module m_;
    QPointer<QDialog> window_;

    // The part of the window above its button, as drawn and as the picture says.
    QImage DrawnTable() {
        QPushButton* b = Button();
        return probe::Drawn(*window_).copy(0, 0, window_->width(), b ? b->y() : 0);
    }
    QImage ExpectedTable(const ohm::Compensation& comp) {
        QPushButton* b = Button();
        const pic::Picture picture =
            ohm::BuildPicture(plugin::HostView(PluginHost::HostData()), comp, window_->width());
        return probe::Expected(*window_, picture).copy(0, 0, window_->width(), b ? b->y() : 0);
    }
    QPushButton* Button() { return window_ ? window_->findChild<QPushButton*>("1000") : nullptr; }
    void Open(const QString& title) {
        QCOMPARE(m_.cmd(1), 1);
        window_ = probe::FindWindow(title);
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }
    void CloseByHost() {
        QTest::keyClick(window_, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(host_.got.back().wParam, uintptr_t(1108));
        QCOMPARE(m_.cmd(2), 1);
        QCOMPARE(m_.cmd(4), 0);
    }
    // Clicks button 1000 and runs `fill` on the dialog it opens, answered through the dialog hook.
    void RunDialog(const std::function<void(QDialog&)>& fill) {
        bool ran = false;
        platform::DialogHookScope hook([&](QDialog& d) {
            QPointer<QDialog> dlg(&d);
            ran = true;
            dlg->show();
            fill(*dlg);
            if (dlg.isNull()) return int(QDialog::Rejected);
            if (dlg->isVisible()) dlg->reject();
            return dlg->result();
        });
        QTest::mouseClick(Button(), Qt::LeftButton);
        QVERIFY(ran);
    }
    static void Set(QDialog& dlg, const char* id, const char* text) {
        auto* e = dlg.findChild<QLineEdit*>(id);
        QVERIFY2(e, id);
        e->setText(QString::fromLatin1(text));
    }
    static void Ok(QDialog& dlg) {
        QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        testrec::FillSineRecord(Store());
        // A residual current, so that the compensation shows.
        rows::SetSine(Store(), 7, testrec::kCurrAmp, 30.0);
        PluginHost::FillHostData();
        m_ = probe::Load("Plg_Ohm.so");
        QVERIFY2(m_.ok(), m_.error.c_str());
        char name[kPluginNameSize];
        std::memset(name, 0xAA, sizeof name);
        QCOMPARE(m_.init(&host_, name, const_cast<DlgHostData*>(PluginHost::HostData())), 14);
        QCOMPARE(QByteArray(name), QByteArray("&Impedance"));
        QCOMPARE(m_.msg(1108), 1);
    }

    void windowDrawsTheLoopsAndFollowsTheCursor() {
        Open("Impedance");
        QCOMPARE(window_->size(), platform::DialogUnitsToPixels(325, 174));
        QPushButton* b = Button();
        QVERIFY(b);
        QCOMPARE(b->text(), QStringLiteral("&Setting Calculation"));
        QVERIFY(b->y() > 204 + 13);  // below the time line
        QVERIFY(b->geometry().bottom() < window_->height());
        QCOMPARE(m_.cmd(1), 1);  // left as it is
        const QImage before = ExpectedTable({});
        QCOMPARE(DrawnTable(), before);

        probe::PaintCounter counter;
        window_->installEventFilter(&counter);
        Store().Disp.NewLine[1] += 16;
        QCOMPARE(m_.msg(1), 1);
        QTRY_VERIFY(counter.paints > 0);
        window_->removeEventFilter(&counter);
        QVERIFY(ExpectedTable({}) != before);
        QCOMPARE(DrawnTable(), ExpectedTable({}));
        Store().Disp.NewLine[1] = 320;
        window_->update();
    }

    void compensationDialogChecksAndStores() {
        platform::MessageBoxRecorder boxes;
        RunDialog([&](QDialog& dlg) {
            QCOMPARE(dlg.objectName(), QStringLiteral("130"));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Setting Calculation of Impedance"));
            for (const char* id : {"1001", "1002", "1003", "1004"})
                QCOMPARE(dlg.findChild<QLineEdit*>(id)->text(), QStringLiteral("0"));
            // A text that is no number is refused before any range check.
            Set(dlg, "1001", "2000");
            Set(dlg, "1003", "abc");
            Ok(dlg);
            QVERIFY(dlg.isVisible());
            QCOMPARE(boxes.Count(), size_t(1));
            QCOMPARE(QByteArray(boxes.Last().text.c_str()), QByteArray("Please enter an integer."));
            QCOMPARE(QByteArray(boxes.Last().caption.c_str()), QByteArray("Plg_Ohm"));
            // Then the ranges, in field order.
            Set(dlg, "1003", "0");
            Set(dlg, "1002", "-1");
            Ok(dlg);
            QVERIFY(dlg.isVisible());
            QCOMPARE(
                QByteArray(boxes.Last().text.c_str()),
                QByteArray(
                    "As for real number of the main feeder, enter a number \nfrom 0 among 1000"));
            Set(dlg, "1001", "150");
            Ok(dlg);
            QCOMPARE(QByteArray(boxes.Last().text.c_str()),
                     QByteArray("As for imaginary number of the main feeder, enter a number \nfrom "
                                "0 among 1000"));
            Set(dlg, "1002", "150");
            Set(dlg, "1004", "1000");
            Ok(dlg);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(boxes.Count(), size_t(3));
        });
        ohm::Compensation comp;
        comp.mainRe = comp.mainIm = 150;
        comp.otherIm = 1000;
        QVERIFY(ExpectedTable(comp) != ExpectedTable({}));
        QTRY_COMPARE(DrawnTable(), ExpectedTable(comp));

        // Opened again: the dialog shows the values; Cancel keeps them.
        RunDialog([&](QDialog& dlg) {
            QCOMPARE(dlg.findChild<QLineEdit*>("1001")->text(), QStringLiteral("150"));
            QCOMPARE(dlg.findChild<QLineEdit*>("1004")->text(), QStringLiteral("1000"));
            Set(dlg, "1001", "7");
            QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
        });
        QCOMPARE(DrawnTable(), ExpectedTable(comp));

        // A new window starts from 0 again.
        CloseByHost();
        Open("Impedance");
        QCOMPARE(DrawnTable(), ExpectedTable({}));
    }

    void utilityVariantDialog() {
        platform::MessageBoxRecorder boxes;
        Store().Setting.Flag_Denryoku = 2;
        RunDialog([&](QDialog& dlg) {
            QCOMPARE(dlg.objectName(), QStringLiteral("131"));
            QVERIFY(dlg.findChild<QLineEdit*>("1001") == nullptr);
            Set(dlg, "1002", "30");
            Set(dlg, "1003", "1001");
            Ok(dlg);
            QVERIFY(dlg.isVisible());
            QCOMPARE(QByteArray(boxes.Last().text.c_str()),
                     QByteArray("As for the other feeder, enter a number \nfrom 0 among 1000"));
            Set(dlg, "1003", "0");
            Ok(dlg);
            QVERIFY(!dlg.isVisible());
        });
        ohm::Compensation comp;
        comp.mainRe = comp.mainIm = 90;
        QTRY_COMPARE(DrawnTable(), ExpectedTable(comp));
        RunDialog([&](QDialog& dlg) {
            QCOMPARE(dlg.findChild<QLineEdit*>("1002")->text(), QStringLiteral("30"));
            QCOMPARE(dlg.findChild<QLineEdit*>("1003")->text(), QStringLiteral("0"));
            dlg.reject();
        });
        Store().Setting.Flag_Denryoku = 0;
        CloseByHost();
    }

    void faultLocatorLayout() {
        Store().Setting.Flag_FL2 = 1;
        Open("Impedance,FL");
        QCOMPARE(window_->size(), platform::DialogUnitsToPixels(325, 174) + QSize(0, 120));
        // The button lies in the free band between the last loop (its text from y 164) and the
        // separator at y 260.
        QVERIFY2(Button()->y() >= 164 + 20, qPrintable(QString::number(Button()->y())));
        QVERIFY(Button()->geometry().bottom() < 260);
        QCOMPARE(DrawnTable(), ExpectedTable({}));
        // Below the button: the fault-locator block and the time line.
        const pic::Picture picture =
            ohm::BuildPicture(plugin::HostView(PluginHost::HostData()), {}, window_->width());
        const QRect below(0, Button()->geometry().bottom() + 1, window_->width(),
                          window_->height() - Button()->geometry().bottom() - 1);
        QCOMPARE(probe::Drawn(*window_).copy(below),
                 probe::Expected(*window_, picture).copy(below));
        CloseByHost();
        Store().Setting.Flag_FL2 = 0;
    }

    // "Read at the cursor": clear at each opening, it switches the distances from the fault's
    // steady stretch to the cursor and back, and the window repaints at once.
    void readingAtTheCursorBox() {
        RecordStore& st = Store();
        st.Setting.Flag_FL2 = 1;
        const uint16_t sets[4] = {1, 0, 1, 0};
        const float z[6] = {0.1f, 1.0f, 0.02f, 0.3f, 0.0f, 0.0f};
        st.LineConst.assign(kLineConstRecordSize, 0);
        std::memcpy(st.LineConst.data(), sets, sizeof sets);
        std::memcpy(st.LineConst.data() + sizeof sets, z, sizeof z);
        st.Setting.LineConstCount = 1;
        // A fault on the line: Ia four times the load from sample 1600 to 1900, the cursor on
        // the healthy load before it.
        for (int i = 1600; i < 1900; ++i)
            st.Analog[4][i] = static_cast<int16_t>(st.Analog[4][i] * 4);
        PluginHost::FillHostData();  // the table follows the record's line constants
        Open("Impedance,FL");
        auto* box = window_->findChild<QCheckBox*>("ReadAtCursor");
        QVERIFY(box);
        QVERIFY(!box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("Read at the &cursor"));
        // In the band above the separator, clear of the button.
        QVERIFY(box->y() >= 164 + 20 && box->geometry().bottom() < 260);
        QVERIFY(!box->geometry().intersects(Button()->geometry()));
        const plugin::HostView host(PluginHost::HostData());
        auto expected = [&](ohm::ReadingMode mode) {
            return probe::Expected(*window_, ohm::BuildPicture(host, {}, window_->width(), mode))
                .copy(0, 261, window_->width(), window_->height() - 261);
        };
        auto drawn = [&] {
            return probe::Drawn(*window_).copy(0, 261, window_->width(), window_->height() - 261);
        };
        QVERIFY(expected(ohm::ReadingMode::Fault) != expected(ohm::ReadingMode::Cursor));
        QCOMPARE(drawn(), expected(ohm::ReadingMode::Fault));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(box->isChecked());
        QTRY_COMPARE(drawn(), expected(ohm::ReadingMode::Cursor));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QTRY_COMPARE(drawn(), expected(ohm::ReadingMode::Fault));
        box->setChecked(true);
        CloseByHost();
        Open("Impedance,FL");
        box = window_->findChild<QCheckBox*>("ReadAtCursor");
        QVERIFY(box && !box->isChecked());
        CloseByHost();
        testrec::FillSineRecord(st);
        rows::SetSine(st, 7, testrec::kCurrAmp, 30.0);
        st.LineConst.clear();
        st.Setting.LineConstCount = 0;
        st.Setting.Flag_FL2 = 0;
        PluginHost::FillHostData();
    }

    // The viewer ends while the dialog is open: dialog, window and object go, nothing is touched
    // afterwards.
    void shutdownWhileTheDialogIsOpen() {
        Open("Impedance");
        QPointer<QDialog> seen;
        RunDialog([&](QDialog& dlg) {
            seen = &dlg;
            QCOMPARE(m_.cmd(3), 1);
        });
        QVERIFY(seen.isNull());
        QVERIFY(window_.isNull());
        QCOMPARE(m_.cmd(4), 0);
        QVERIFY(probe::FindWindow(QStringLiteral("Impedance")) == nullptr);
    }
};

QTEST_MAIN(OhmModuleTest)
#include "ohm_module_test.moc"
