// The "Adjust CT" dialog on the offscreen platform: a correction of a generated saturated record
// previewed and written with OK, left alone with Cancel (also while the fit runs), the refusals
// with their messages, the command route of the frame and the ask-to-save after a correction.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "tests/ctfit/SaturatedRecord.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraDoc.h"
#include "viewer/core/FrameCore.h"
#include "viewer/dialogs/CtDialog.h"
#include "viewer/dialogs/CtFeatures.h"

using ct_test::kCtChannel;

namespace {

template <class T>
T* Control(QWidget& dlg, const char* id) {
    T* w = dlg.findChild<T*>(QString::fromLatin1(id));
    if (w == nullptr) qFatal("control %s missing", id);
    return w;
}

std::vector<int16_t> ChannelSamples(int n) {
    return std::vector<int16_t>(Store().Analog[kCtChannel], Store().Analog[kCtChannel] + n);
}

int CountColour(const QImage& img, QColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).rgb() == c.rgb()) ++n;
    return n;
}

// A record with the saturated current on channel 4 (Calib = Conv = 160, so the preview shows the
// wave at a readable height) and the cursors around 0..1500 (cursor 1 before cursor 0).
ct_test::Samples Record() {
    ct_test::Samples s = ct_test::FillSaturatedRecord(4000, 160.0);
    Store().Disp.NewLine[0] = 1500;
    Store().Disp.NewLine[1] = 0;
    return s;
}

// Runs the event loop until the fit has ended.
bool WaitForFit(CSaturationRevisionDlg& dlg) {
    QElapsedTimer t;
    t.start();
    while (dlg.Fitting() && t.elapsed() < 20000) QTest::qWait(5);
    return !dlg.Fitting();
}

}  // namespace

class CtDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        const char* base = std::getenv("ONDRA_TEST_TMP");
        std::string dir = (base && *base ? std::string(base) : std::string("/tmp"));
        ::mkdir(dir.c_str(), 0755);
        dir += "/ctfit_qt-" + std::to_string(getpid()) + "/";
        ::mkdir(dir.c_str(), 0755);
        dir_ = dir;
        setenv("ONDRA_REGISTRY", (dir + "registry.reg").c_str(), 1);
        setenv("ONDRA_DRIVE_ROOT", dir.c_str(), 1);
        platform::SetAppCaption("Waveform Analysis");
    }

    void init() { Store().ExeDir = dir_; }

    // Preview draws the recorded wave, the fit sections and the corrected curve; OK writes the
    // fitted samples over the range and nothing beyond it.
    void previewAndOkWriteTheFit() {
        Record();
        const std::vector<int16_t> before = ChannelSamples(4000);
        platform::MessageBoxRecorder boxes;
        CSaturationRevisionDlg dlg(Store());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(Control<QComboBox>(dlg, "1156")->currentText(), QString("5"));
        QCOMPARE(Control<QLineEdit>(dlg, "1063")->text(), QString("0"));
        QCOMPARE(Control<QLineEdit>(dlg, "1192")->text(), QString("375"));
        QCOMPARE(Control<QLineEdit>(dlg, "1185")->text(), QString("20000"));
        QCOMPARE(Control<QLineEdit>(dlg, "1186")->text(), QString("0.01"));
        QCOMPARE(Control<QLineEdit>(dlg, "1188")->text(), QString("310"));
        auto* ok = Control<QPushButton>(dlg, "1");
        auto* preview = Control<QPushButton>(dlg, "1190");
        QVERIFY(!ok->isEnabled());
        QVERIFY(preview->isDefault());

        QTest::mouseClick(preview, Qt::LeftButton);
        QVERIFY(WaitForFit(dlg));
        QCOMPARE(boxes.Count(), size_t(0));
        QVERIFY(ok->isEnabled());
        QCOMPARE(Control<QLabel>(dlg, "1193")->text(), QString());
        // Results rounded to 2 decimals (tau to 4).
        const FitVector& a = dlg.Session().parameters();
        QVERIFY(std::fabs(a[1] - 8000 * 1.41421356237) < 2);
        QCOMPARE(Control<QLineEdit>(dlg, "1194")->text().toStdString(),
                 FormatFieldDouble(RoundHalfAwayFromZero(a[1], 2)));
        QCOMPARE(Control<QLineEdit>(dlg, "1196")->text().toStdString(),
                 FormatFieldDouble(RoundHalfAwayFromZero(a[3], 2)));
        QCOMPARE(Control<QLineEdit>(dlg, "1195")->text(), QString("0.05"));
        QCOMPARE(Control<QLineEdit>(dlg, "1198")->text(), QString("0.3"));
        QCOMPARE(ChannelSamples(4000), before);  // nothing written before OK

        // The preview frame shows the three layers in the settings' default colours.
        QWidget* frame = Control<QWidget>(dlg, "1191");
        const QImage img = frame->grab().toImage();
        QVERIFY(CountColour(img, QColor(192, 255, 255)) > 1000);  // fit sections
        QVERIFY(CountColour(img, QColor(0, 0, 255)) > 50);        // recorded wave
        QVERIFY(CountColour(img, QColor(255, 0, 0)) > 100);       // corrected curve
        QVERIFY(CountColour(img, QColor(192, 192, 192)) > 50);    // range border

        // A field that no longer holds a number keeps the dialog open and the samples as they
        // were; once mended, OK writes.
        Control<QLineEdit>(dlg, "1189")->setText("x");
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(boxes.Texts(), std::vector<std::string>{"Please enter a number."});
        QVERIFY(dlg.isVisible());
        QCOMPARE(ChannelSamples(4000), before);
        Control<QLineEdit>(dlg, "1189")->setText("0");
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const std::vector<int16_t> after = ChannelSamples(4000);
        for (int p = 0; p < 1500; ++p)
            QVERIFY(std::fabs(after[p] - ct_test::Primary(ct_test::RecordWave(), p / 4000.0)) <= 4);
        QVERIFY(std::equal(after.begin() + 1500, after.end(), before.begin() + 1500));
        QCOMPARE(Store().SamplesCorrected, 1);
        QCOMPARE(Store().Setting.bModified, 0);
    }

    // AC only: the written samples hold only the cosine term.
    void acOnlyWritesTheCosineTerm() {
        Record();
        platform::MessageBoxRecorder boxes;
        CSaturationRevisionDlg dlg(Store());
        dlg.show();
        QTest::mouseClick(Control<QPushButton>(dlg, "1190"), Qt::LeftButton);
        QVERIFY(WaitForFit(dlg));
        Control<QCheckBox>(dlg, "1199")->click();
        const FitVector a = dlg.Session().parameters();
        Control<QPushButton>(dlg, "1")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        for (int p : {0, 100, 777, 1499})
            QCOMPARE(Store().Analog[kCtChannel][p],
                     CtRawOfValue(CtFittedValue(a, p / 4000.0, true), 160.0, 160.0));
    }

    void cancelLeavesTheSamples() {
        Record();
        const std::vector<int16_t> before = ChannelSamples(4000);
        platform::MessageBoxRecorder boxes;
        CSaturationRevisionDlg dlg(Store());
        dlg.show();
        QTest::mouseClick(Control<QPushButton>(dlg, "1190"), Qt::LeftButton);
        QVERIFY(WaitForFit(dlg));
        QVERIFY(Control<QPushButton>(dlg, "1")->isEnabled());
        QTest::mouseClick(Control<QPushButton>(dlg, "2"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(ChannelSamples(4000), before);
        QCOMPARE(Store().SamplesCorrected, 0);
    }

    // A fit that does not converge over a long range runs for seconds: the status shows its
    // progress while the event loop runs, Preview and OK are disabled meanwhile, and Cancel
    // stops it without writing.
    void cancelWhileTheFitRuns() {
        ct_test::FillSaturatedRecord(130000, 160.0);
        const std::vector<int16_t> before = ChannelSamples(130000);
        platform::MessageBoxRecorder boxes;
        CSaturationRevisionDlg dlg(Store());
        dlg.show();
        Control<QLineEdit>(dlg, "1063")->setText("0");
        Control<QLineEdit>(dlg, "1192")->setText("25000");
        Control<QLineEdit>(dlg, "1188")->setText("320");
        QTest::mouseClick(Control<QPushButton>(dlg, "1190"), Qt::LeftButton);
        QVERIFY(dlg.Fitting());
        QTRY_VERIFY_WITH_TIMEOUT(Control<QLabel>(dlg, "1193")->text().startsWith("Wait... "), 5000);
        QVERIFY(dlg.Fitting());
        QVERIFY(!Control<QPushButton>(dlg, "1190")->isEnabled());
        QVERIFY(!Control<QPushButton>(dlg, "1")->isEnabled());
        QVERIFY(!Control<QComboBox>(dlg, "1156")->isEnabled());
        QTest::mouseClick(Control<QPushButton>(dlg, "2"), Qt::LeftButton);
        QVERIFY(!dlg.Fitting());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(boxes.Count(), size_t(0));
        QCOMPARE(ChannelSamples(130000), before);
    }

    // A range without usable sections fails with the solve's message and keeps the last
    // progress; OK stays disabled.
    void failedFitKeepsOkDisabled() {
        Record();
        std::memset(Store().Analog[kCtChannel] + 2000, 0, 1500 * sizeof(int16_t));
        platform::MessageBoxRecorder boxes;
        CSaturationRevisionDlg dlg(Store());
        dlg.show();
        Control<QLineEdit>(dlg, "1063")->setText("500");
        Control<QLineEdit>(dlg, "1192")->setText("250");
        QTest::mouseClick(Control<QPushButton>(dlg, "1190"), Qt::LeftButton);
        QVERIFY(WaitForFit(dlg));
        QCOMPARE(boxes.Texts(), std::vector<std::string>{"GAUSS Method Failed"});
        QCOMPARE(boxes.Last().caption, std::string("Waveform Analysis"));
        QCOMPARE(Control<QLabel>(dlg, "1193")->text(), QString("Wait... 100%"));
        QVERIFY(!Control<QPushButton>(dlg, "1")->isEnabled());
        QCOMPARE(Control<QLineEdit>(dlg, "1194")->text(), QString("0"));
    }

    // Input the correction refuses: each with its message, no fit started, nothing written.
    void refusals() {
        Record();
        const std::vector<int16_t> before = ChannelSamples(4000);
        struct Case {
            const char* field;
            const char* text;
            const char* message;
        };
        const Case cases[] = {
            {"1063", "abc", "Please enter a number."}, {"1187", "", "Please enter a number."},
            {"1192", "1000", "Scope is not correct"},  // x(end) beyond the channel
            {"1192", "0", "Scope is not correct"},     {"1063", "-1", "Scope is not correct"},
            {"1156", "1", "Select current element"},   {"1156", "17", "channel is not correct"},
        };
        for (const Case& c : cases) {
            platform::MessageBoxRecorder boxes;
            CSaturationRevisionDlg dlg(Store());
            if (std::strcmp(c.field, "1156") == 0) {
                auto* list = Control<QComboBox>(dlg, "1156");
                list->setEditable(true);
                list->setEditText(c.text);
            } else {
                Control<QLineEdit>(dlg, c.field)->setText(c.text);
            }
            QTest::mouseClick(Control<QPushButton>(dlg, "1190"), Qt::LeftButton);
            QVERIFY2(!dlg.Fitting(), c.message);
            QCOMPARE(boxes.Texts(), std::vector<std::string>{c.message});
            QVERIFY(!Control<QPushButton>(dlg, "1")->isEnabled());
        }
        QCOMPARE(ChannelSamples(4000), before);
    }

    void noCurrentChannelCloses() {
        Record();
        for (int c = 0; c < kAnalogChannels; ++c) Store().Channels[c].Unit = 0;
        platform::MessageBoxRecorder boxes;
        CSaturationRevisionDlg dlg(Store());
        dlg.show();
        QCOMPARE(boxes.Texts(), std::vector<std::string>{"Current Element is not exist"});
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void settingsFileGivesStartValuesAndColours() {
        Record();
        {
            std::ofstream ini(dir_ + "_CTHosei.ini", std::ios::binary);
            ini << "[Parameters]\r\nIdc=12345\r\n[ColorHosei]\r\nR=0\r\nG=200\r\nB=0\r\n";
        }
        platform::MessageBoxRecorder boxes;
        CSaturationRevisionDlg dlg(Store());
        dlg.show();
        QCOMPARE(Control<QLineEdit>(dlg, "1185")->text(), QString("12345"));
        QTest::mouseClick(Control<QPushButton>(dlg, "1190"), Qt::LeftButton);
        QVERIFY(WaitForFit(dlg));
        const QImage img = Control<QWidget>(dlg, "1191")->grab().toImage();
        QVERIFY(CountColour(img, QColor(0, 200, 0)) > 100);
        QCOMPARE(CountColour(img, QColor(255, 0, 0)), 0);
        std::remove((dir_ + "_CTHosei.ini").c_str());
    }

    // The frame's "Adjust CT" command opens the dialog once installed, and only while the
    // command table enables it; OK repaints and the record then asks to be saved on close.
    void commandOpensTheDialogAndCloseAsksToSave() {
        Record();
        CMainFrame frame;
        QVERIFY(frame.OnCreate());
        InstallCtCorrection();
        Store().Disp.FileExist = 1;
        platform::MessageBoxRecorder quiet;
        int shown = 0;
        platform::DialogHookScope hook([&](QDialog& d) {
            ++shown;
            auto* dlg = qobject_cast<CSaturationRevisionDlg*>(&d);
            if (dlg == nullptr) return int(QDialog::Rejected);
            Control<QPushButton>(d, "1190")->click();
            if (!WaitForFit(*dlg)) return int(QDialog::Rejected);
            Control<QPushButton>(d, "1")->click();
            return d.result();
        });
        Store().Setting.Flag_CTHosei = 1;
        QVERIFY(!frame.RunCommand(viewer::cmd::AdjustCt));
        QCOMPARE(shown, 0);
        Store().Setting.Flag_CTHosei = 7;
        QVERIFY(frame.RunCommand(viewer::cmd::AdjustCt));
        QCOMPARE(shown, 1);
        QCOMPARE(Store().SamplesCorrected, 1);
        QCOMPARE(Store().Setting.bModified, 0);

        COndraDoc doc;
        {
            platform::MessageBoxRecorder boxes;
            boxes.Answer(platform::IDNO);
            QVERIFY(doc.SaveModified());
            QCOMPARE(boxes.Count(), size_t(1));
            QVERIFY(boxes.Last().text.rfind("Save changes to", 0) == 0);
        }
        QVERIFY(doc.OnNewDocument());
        QCOMPARE(Store().SamplesCorrected, 0);
        Store().Setting.bModified = 0;
        {
            platform::MessageBoxRecorder boxes;
            QVERIFY(doc.SaveModified());
            QCOMPARE(boxes.Count(), size_t(0));
        }
    }

    void waitNoticeIgnoresEnterAndEsc() {
        CWaitDlg wait;
        wait.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wait));
        QCOMPARE(wait.parentWidget(), static_cast<QWidget*>(nullptr));
        QVERIFY(!wait.isModal());
        QTest::keyClick(&wait, Qt::Key_Escape);
        QTest::keyClick(&wait, Qt::Key_Return);
        QVERIFY(wait.isVisible());
        QVERIFY(!(wait.windowFlags() & Qt::WindowCloseButtonHint));
        QStringList texts;
        for (QLabel* l : wait.findChildren<QLabel*>()) texts << l->text();
        QCOMPARE(texts, (QStringList{"Operating...", "Please wait for a moment."}));
        QCOMPARE(wait.windowTitle(), QString("Operating..."));
    }

private:
    std::string dir_;
};

QTEST_MAIN(CtDialogTest)
#include "ct_dialog_qtest.moc"
