// The "Store Text" dialog driven through its controls on the offscreen platform: the groups each
// mode enables, the element's channels, the checks of Save in their order, the file dialog and
// the file written.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QtTest>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "Plg_Export/CTextSaveDlg.h"
#include "Plg_Export/core/ExportCsv.h"
#include "platform/FileIo.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/HostDataFill.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"
#include "tools/recordgen/RecordGen.h"

namespace {

// Stands in for the viewer's main window: answers the phase-sequence command by selecting
// another voltage set for the element, as the viewer's dialog would.
class ViewerStub : public QObject {
public:
    // Holds the wParam of every WM_COMMAND the stub receives, in order;
    // elementChannelsAndPhaseSequence clears it before clicking so it can count exactly one.
    std::vector<uintptr_t> commands;

protected:
    // Consumes every window message and marks it handled, but only WM_COMMAND is recorded and
    // edits the store. The dialog then shows the 11 as "Va  : 12ch." and the -1 as "Io  : --ch.",
    // which is what elementChannelsAndPhaseSequence checks.
    bool event(QEvent* e) override {
        if (platform::WindowMessageEvent* m = platform::AsWindowMessage(e)) {
            if (m->msg == platform::WM_COMMAND) {
                commands.push_back(m->wParam);
                Store().Disp.SouDat[Store().Disp.SouIndex[0]][0] = 11;
                Store().Disp.SouDat[Store().Disp.SouIndex[1]][7] = -1;
            }
            m->handled = true;
            return true;
        }
        return QObject::event(e);
    }
};

// Controls are looked up by an object name equal to their numeric id. A missing control stops the
// whole run with qFatal rather than failing one check, since every later step would dereference
// it.
template <class W>
W* Find(QDialog& d, int id) {
    W* w = d.findChild<W*>(QString::number(id));
    if (w == nullptr) qFatal("control %d missing", id);
    return w;
}

}  // namespace

class ExportDialogTest : public QObject {
    Q_OBJECT

    uint8_t* lineConst_ = nullptr;
    // Filled by FillHostDataFrom in Fresh and read through Host(), so it must outlive each dialog
    // built on it; lineConst_ is handed over by address for the same fill.
    DlgHostData data_{};
    ViewerStub viewer_;
    std::filesystem::path dir_;

    // Wraps a pointer to data_, so every view, including the one used to build the expected CSV,
    // sees the record of the latest Fresh.
    plugin::HostView Host() const { return plugin::HostView(&data_); }

    // Order matters: the record is regenerated without a fault and the display and setting fields
    // are set before copying into data_. The dialog reads data_ in OnInitDialog, so filling
    // afterwards would leave it showing stale values. Assigning to d destroys any previous dialog.
    void Fresh(std::unique_ptr<CTextSaveDlg>& d) {
        SyntheticRecordOptions o;
        o.fault = false;
        FillSyntheticRecord(o);
        Store().Disp.Kijun_ch = 0;
        Store().Setting.Flag_Language = 1;
        Store().Setting.Flag_SouName = 0;
        plugin::FillHostDataFrom(Store(), data_, &lineConst_);
        d = std::make_unique<CTextSaveDlg>(Host(), &viewer_, kIdPhaseSequence);
        d->OnInitDialog();
        d->show();
    }
    // Selecting all first makes the typed keys replace the field instead of appending, so "2000"
    // typed over "999.7" stays "2000".
    static void Type(QDialog& d, int id, const char* text) {
        QLineEdit* e = Find<QLineEdit>(d, id);
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(text));
    }
    // A disabled button ignores click(), so the check records a failure instead of letting the
    // test pass on a click that did nothing.
    static void Click(QDialog& d, int id) {
        QAbstractButton* b = Find<QAbstractButton>(d, id);
        QVERIFY(b->isEnabled());
        b->click();
    }
    // Answers the file dialog with path (empty: cancelled); a request that is not the CSV save
    // is cancelled.
    static platform::FileDialogHook FileAnswer(std::string path, int* asked = nullptr) {
        // Every request is counted, including ones that get cancelled for not matching the CSV
        // save mode, suffix or filter.
        return [path, asked](const platform::FileDialogRequest& r) {
            if (asked != nullptr) ++*asked;
            if (r.mode != platform::FileDialogRequest::Mode::Save || r.defaultSuffix != "csv" ||
                r.filter != "CSV Files (*.csv)")
                return std::string();
            return path;
        };
    }

private slots:
    void initTestCase() {
        // Numbers such as "999.7" and "100.0" are compared as text, so the C locale fixes the
        // decimal point.
        std::setlocale(LC_NUMERIC, "C");
        dir_ = testsupport::FreshDir("plg_export_dialog");
    }

    void initialStateAndGroups() {
        std::unique_ptr<CTextSaveDlg> d;
        Fresh(d);
        // A fresh dialog has start 0, end 999.7 (the record's end), interval 0, the first mode
        // radio checked, 16 channels listed from "1", and Save as the default button.
        QCOMPARE(d->windowTitle(), QStringLiteral("Store Text"));
        QCOMPARE(Find<QLineEdit>(*d, 1017)->text(), QStringLiteral("0"));
        QCOMPARE(Find<QLineEdit>(*d, 1018)->text(), QStringLiteral("999.7"));
        QCOMPARE(Find<QLineEdit>(*d, 1019)->text(), QStringLiteral("0"));
        QVERIFY(Find<QRadioButton>(*d, 1000)->isChecked());
        QCOMPARE(Find<QComboBox>(*d, 1034)->count(), 16);
        QCOMPARE(Find<QComboBox>(*d, 1034)->currentText(), QStringLiteral("1"));
        QVERIFY(Find<QPushButton>(*d, 1020)->isDefault());

        // Item check boxes grouped by the mode that enables them; expect(m) asserts that only the
        // group and items of mode m are enabled, and the channel combo only in mode 2.
        const int element[] = {1004, 1007, 1010, 1014, 1015, 1016};
        const int all[] = {1005, 1008, 1011};
        const int one[] = {1006, 1009, 1012, 1013};
        auto expect = [&](int m) {
            QCOMPARE(Find<QGroupBox>(*d, 1031)->isEnabled(), m == 0);
            QCOMPARE(Find<QGroupBox>(*d, 1032)->isEnabled(), m == 1);
            QCOMPARE(Find<QGroupBox>(*d, 1033)->isEnabled(), m == 2);
            for (int id : element) QCOMPARE(Find<QCheckBox>(*d, id)->isEnabled(), m == 0);
            for (int id : all) QCOMPARE(Find<QCheckBox>(*d, id)->isEnabled(), m == 1);
            for (int id : one) QCOMPARE(Find<QCheckBox>(*d, id)->isEnabled(), m == 2);
            QCOMPARE(Find<QComboBox>(*d, 1034)->isEnabled(), m == 2);
        };
        expect(0);
        // Going 0 to 2 to 1 to 0 leaves every mode once from a different one, so no group keeps an
        // enabled state from the mode before.
        Click(*d, 1002);
        expect(2);
        QCOMPARE(d->mode, 2);
        Click(*d, 1001);
        expect(1);
        Click(*d, 1000);
        expect(0);

        // "All" fills the whole record back in.
        Type(*d, 1017, "5");
        Type(*d, 1018, "6");
        // 1035 restores both ends of the range, 5 and 6 becoming 0 and 999.7.
        Click(*d, 1035);
        QCOMPARE(Find<QLineEdit>(*d, 1017)->text(), QStringLiteral("0"));
        QCOMPARE(Find<QLineEdit>(*d, 1018)->text(), QStringLiteral("999.7"));
    }

    void elementChannelsAndPhaseSequence() {
        std::unique_ptr<CTextSaveDlg> d;
        Fresh(d);
        // Channel numbers are padded to two places: "Va  :  1ch." against "Io  : 16ch.".
        QCOMPARE(Find<QLabel>(*d, 1022)->text(), QStringLiteral("Va  :  1ch."));
        QCOMPARE(Find<QLabel>(*d, 1026)->text(), QStringLiteral("Ia  :  5ch."));
        QCOMPARE(Find<QLabel>(*d, 1030)->text(), QStringLiteral("Io  : 16ch."));
        // The mode-2 channel goes back to 1 when the element is shown again.
        Click(*d, 1002);
        // Index 6 is picked so that the later return to "1" shows a reset rather than an untouched
        // combo.
        Find<QComboBox>(*d, 1034)->setCurrentIndex(6);
        viewer_.commands.clear();
        // Button 3 sends one WM_COMMAND with kIdPhaseSequence to the viewer, which changes the
        // store before the labels are read again.
        Click(*d, 3);
        QCOMPARE(viewer_.commands.size(), size_t(1));
        QCOMPARE(viewer_.commands[0], uintptr_t(kIdPhaseSequence));
        QCOMPARE(Find<QLabel>(*d, 1022)->text(), QStringLiteral("Va  : 12ch."));
        QCOMPARE(Find<QLabel>(*d, 1029)->text(), QStringLiteral("Io  : --ch."));
        QCOMPARE(Find<QComboBox>(*d, 1034)->currentText(), QStringLiteral("1"));
    }

    void saveChecksInOrder() {
        std::unique_ptr<CTextSaveDlg> d;
        Fresh(d);
        int asked = 0;
        platform::FileDialogHookScope files(FileAnswer({}, &asked));
        platform::MessageBoxRecorder boxes;
        // Each step mends the previous fault and meets the next.
        Type(*d, 1017, "-1");
        Type(*d, 1018, "2000");
        Type(*d, 1019, "-1");
        Click(*d, 1020);  // no item
        Find<QCheckBox>(*d, 1007)->setChecked(true);
        Click(*d, 1020);  // start below 0
        Type(*d, 1017, "30");
        Click(*d, 1020);  // end past the record
        Type(*d, 1018, "20");
        Click(*d, 1020);  // start after end
        Type(*d, 1017, "10");
        Click(*d, 1020);  // negative interval
        Type(*d, 1019, "x");
        Click(*d, 1020);  // no number
        const std::vector<std::string> expected = {
            "Set items",
            "Enter time from 0 msec for start time",
            "Enter time by 999.7 msec for end time",
            "Enter a earlier number of time for start time than end time",
            "Enter time more than 0 msec for interval",
            "Please enter a number.",
        };
        QCOMPARE(boxes.Texts(), expected);
        // No failing check opens the file dialog.
        QCOMPARE(asked, 0);
        // Items of another mode do not count.
        Click(*d, 1001);
        Type(*d, 1019, "0");
        boxes.Clear();
        Click(*d, 1020);
        QCOMPARE(boxes.Texts(), std::vector<std::string>{"Set items"});
        // An interval of 0 is accepted: the file dialog comes (and is cancelled here).
        Find<QCheckBox>(*d, 1011)->setChecked(true);
        boxes.Clear();
        // With interval 0 and one mode-1 item every check passes; the cancelled file dialog raises
        // no message. The wait lets any deferred close run before the dialog is checked to still
        // be visible.
        Click(*d, 1020);
        QCOMPARE(boxes.Count(), size_t(0));
        QCOMPARE(asked, 1);
        QTest::qWait(10);
        QVERIFY(d->isVisible());
    }

    void goodSaveWritesTheTextAndCloses() {
        std::unique_ptr<CTextSaveDlg> d;
        Fresh(d);
        const std::string path = (dir_ / "good.csv").string();
        platform::FileDialogHookScope files(FileAnswer(path));
        platform::MessageBoxRecorder boxes;
        Click(*d, 1002);
        // Index 4 is channel 5, matching channelNumber below.
        Find<QComboBox>(*d, 1034)->setCurrentIndex(4);
        Find<QCheckBox>(*d, 1006)->setChecked(true);
        Find<QCheckBox>(*d, 1013)->setChecked(true);
        Find<QCheckBox>(*d, 1004)->setChecked(true);  // an item of another mode: ignored
        Type(*d, 1017, "100");
        Type(*d, 1018, "200");
        Type(*d, 1019, "20");
        Click(*d, 1020);
        QCOMPARE(boxes.Count(), size_t(0));
        // The dialog closes asynchronously, so the check is retried until it is hidden.
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));

        // The expected bytes come from WriteCsv with the options the mode-2 selections stand for,
        // so the file must match the core writer byte for byte.
        textexport::ExportOptions o;
        o.mode = textexport::kModeOne;
        o.channelNumber = 5;
        o.start = 100;
        o.end = 200;
        o.interval = 20;
        o.items[textexport::kItemInstant] = true;
        o.items[textexport::kItemHarmonics] = true;
        std::string expected;
        QVERIFY(textexport::WriteCsv(Host(), o, [&](std::string_view b) {
            expected.append(b);
            return true;
        }));
        const std::string got = testsupport::ReadFile(path);
        QCOMPARE(got, expected);
        // With start 100, end 200 and interval 20, rows at both 100.0 and 200.0 show that both
        // ends of the range are written.
        QVERIFY(got.find(",5ch,Line1 Ia,Ia\r\n") != std::string::npos);
        QVERIFY(got.find("\r\n  100.0,") != std::string::npos);
        QVERIFY(got.find("\r\n  200.0,") != std::string::npos);
    }

    void failedWritesAreReportedAndKeepTheDialog() {
        std::unique_ptr<CTextSaveDlg> d;
        Fresh(d);
        platform::MessageBoxRecorder boxes;
        // One element item is enough to pass every check, so each Save reaches the file dialog.
        Find<QCheckBox>(*d, 1004)->setChecked(true);
        {
            // A folder that does not exist.
            const std::string missing = (dir_ / "missing" / "a.csv").string();
            platform::FileDialogHookScope files(FileAnswer(missing));
            Click(*d, 1020);
            QCOMPARE(boxes.Texts(),
                     std::vector<std::string>{"Cannot open the file\n" + missing +
                                              ": the file or its folder is missing"});
            QTest::qWait(10);
            QVERIFY(d->isVisible());
        }
        {
            // The disk fills while writing: the old file stays as it was.
            const std::filesystem::path old = dir_ / "old.csv";
            testsupport::WriteFile(old, "old contents");
            // Only the Write step fails, with ENOSPC. The hook is removed before the comparisons
            // so a failing check cannot leave it set for later saves.
            platform::SetAtomicWriteFault([](platform::AtomicWriteStep step, const std::string&) {
                return step == platform::AtomicWriteStep::Write ? ENOSPC : 0;
            });
            platform::FileDialogHookScope files(FileAnswer(old.string()));
            boxes.Clear();
            Click(*d, 1020);
            platform::SetAtomicWriteFault({});
            QCOMPARE(boxes.Texts(),
                     std::vector<std::string>{"Cannot open the file\n" + old.string() +
                                              ": no space left on the disk"});
            QTest::qWait(10);
            QVERIFY(d->isVisible());
            // The failed write must leave the existing file untouched.
            QCOMPARE(testsupport::ReadFile(old), std::string("old contents"));
        }
    }
};

// Creates the QApplication and runs each private slot in declaration order.
QTEST_MAIN(ExportDialogTest)
#include "export_dialog_test.moc"
