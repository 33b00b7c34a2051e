// The real Plg_Export.so loaded with dlopen into a Qt host, driven through its three entry points
// as the viewer drives it: its modal dialog is run through the platform's dialog hook, filled in
// through its controls, and saves a file.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QtTest>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DynLib.h"
#include "plugin/DlgHostData.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/PluginHost.h"

// QtTest runs these slots in declaration order. Later slots rely on earlier ones:
// initialiseAndMessages hands over the host data, and shutdownAnswersZero has to come last.
class ExportModuleTest : public QObject {
    Q_OBJECT

    QObject host_;
    // These are resolved once in initTestCase. If any stays null, the QVERIFY there fails, and a
    // failing initTestCase stops QtTest from running the remaining slots.
    DlgInitializeFn init_ = nullptr;
    DlgCommandFn cmd_ = nullptr;
    DlgMessageFn msg_ = nullptr;

private slots:
    void initTestCase() {
        // The expected texts such as "999.7" and "   40.0," use a point as the decimal separator,
        // which locale-aware number formatting only gives under the C numeric locale.
        std::setlocale(LC_NUMERIC, "C");
        SyntheticRecordOptions o;
        o.fault = false;
        FillSyntheticRecord(o);
        Store().Setting.Flag_Language = 1;
        PluginHost::FillHostData();
        // The library is looked for beside the test executable, not on the loader's search path.
        const std::string path =
            QCoreApplication::applicationDirPath().toStdString() + "/Plg_Export.so";
        std::string error;
        void* lib = platform::LoadLibraryAbs(path, &error);
        QVERIFY2(lib != nullptr, error.c_str());
        init_ = reinterpret_cast<DlgInitializeFn>(platform::FindSymbol(lib, "DlgInitialize"));
        cmd_ = reinterpret_cast<DlgCommandFn>(platform::FindSymbol(lib, "DlgCommand"));
        msg_ = reinterpret_cast<DlgMessageFn>(platform::FindSymbol(lib, "DlgMessage"));
        QVERIFY(init_ && cmd_ && msg_);
        // Only the three entry points may be exported; a helper such as CalcRms found here would
        // mean an internal symbol is visible.
        QVERIFY(platform::FindSymbol(lib, "CalcRms") == nullptr);
    }

    void initialiseAndMessages() {
        // Both the command and the message entry point are called before DlgInitialize, and both
        // must answer 0 there.
        QCOMPARE(cmd_(1), 0);
        QCOMPARE(msg_(1104), 0);
        char name[kPluginNameSize];
        // Because the buffer is filled with 0xAA bytes, the name comparison only passes if
        // DlgInitialize writes its own terminator.
        std::memset(name, 0xAA, sizeof name);
        QCOMPARE(init_(&host_, name, const_cast<DlgHostData*>(PluginHost::HostData())), 91);
        QCOMPARE(QByteArray(name), QByteArray("Store &text"));
        // Once initialised, message 1107 is answered with 1, while messages 1 and 1124 and the
        // commands tried next stay at 0.
        QCOMPARE(msg_(1107), 1);
        QCOMPARE(msg_(1), 0);
        QCOMPARE(msg_(1124), 0);
        for (int code : {2, 4, 5, 6, 12, 99}) QCOMPARE(cmd_(code), 0);
    }

    void noRecordShowsTheNoDataText() {
        // A sampling frequency of 0 makes the record count as absent here. The old rate is saved
        // and put back right after the command, so later slots see the real rate.
        const double fs = Store().SamplingFrequency;
        Store().SamplingFrequency = 0.0;
        int dialogs = 0;
        // This hook counts dialogs and rejects any that appear, so the test shows the no-data path
        // stops before the dialog opens.
        platform::DialogHookScope hook([&](QDialog&) -> int {
            ++dialogs;
            return static_cast<int>(QDialog::Rejected);
        });
        platform::MessageBoxRecorder boxes;
        QCOMPARE(cmd_(1), 0);
        Store().SamplingFrequency = fs;
        QCOMPARE(boxes.Texts(),
                 std::vector<std::string>{"No data.\nOpen file, or paste a channel"});
        QCOMPARE(dialogs, 0);
    }

    void commandRunsTheDialogToAFile() {
        // A fresh directory keeps an old out.csv from passing the content checks.
        const std::string path = (testsupport::FreshDir("plg_export_module") / "out.csv").string();
        std::vector<QString> seen;
        bool startedInElementMode = false;
        QString endField;
        int fileDialogs = 0;
        // Answers the save dialog with the scratch path without showing it; the count proves it is
        // asked exactly once.
        platform::FileDialogHookScope file([&](const platform::FileDialogRequest&) {
            ++fileDialogs;
            return path;
        });
        platform::DialogHookScope hook([&](QDialog& d) -> int {
            seen.push_back(d.windowTitle());
            // The dialog is shown so its controls take typed keys and so isVisible can later tell
            // when it has closed itself.
            d.show();
            // Controls are found by object names that are their numeric IDs. Their initial state
            // is read before anything is changed.
            startedInElementMode = d.findChild<QRadioButton*>("1000")->isChecked();
            endField = d.findChild<QLineEdit*>("1018")->text();
            d.findChild<QCheckBox*>("1007")->setChecked(true);
            d.findChild<QCheckBox*>("1015")->setChecked(true);
            QLineEdit* end = d.findChild<QLineEdit*>("1018");
            // Selecting all and then typing replaces the default end time 999.7 with 40 through
            // key events, as a user would edit it.
            end->selectAll();
            QTest::keyClicks(end, "40");
            QTest::mouseClick(d.findChild<QPushButton*>("1020"), Qt::LeftButton);
            // A good save closes the dialog once control is back in the event loop.
            (void)QTest::qWaitFor([&] { return !d.isVisible(); });
            return d.result();
        });
        platform::MessageBoxRecorder boxes;
        QCOMPARE(cmd_(1), 0);
        QCOMPARE(boxes.Count(), size_t(0));
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0], QStringLiteral("Store Text"));
        QCOMPARE(fileDialogs, 1);
        QVERIFY(startedInElementMode);
        QCOMPARE(endField, QStringLiteral("999.7"));
        const std::string text = testsupport::ReadFile(path);
        // rfind starting at position 0 can only match at the start, so this checks that the file
        // begins with the channel setting block.
        QVERIFY(text.rfind("Channel setting\r\n,Va,Line1 Va,Va\r\n", 0) == 0);
        QVERIFY(text.find("\r\n[msec],Va[V],") != std::string::npos);
        QVERIFY(text.find(",Active power[W],React. power[Var]\r\n") != std::string::npos);
        // Rows for each sample up to 40 ms (interval 0): 129 rows.
        size_t rows = 0;
        // Every CRLF after "[msec]" is counted, so the header's own line end supplies the 1 added
        // to the 129 data rows.
        for (size_t at = text.find("[msec]");
             (at = text.find("\r\n", at + 1)) != std::string::npos;)
            ++rows;
        QCOMPARE(rows, size_t(1 + 129));
        QVERIFY(text.find("\r\n   40.0,") != std::string::npos);
    }

    void shutdownAnswersZero() {
        // After command 3, both entry points answer 0 again, just as before initialisation.
        QCOMPARE(cmd_(3), 0);
        QCOMPARE(cmd_(1), 0);
        QCOMPARE(msg_(1104), 0);
    }
};

QTEST_MAIN(ExportModuleTest)
#include "export_module_test.moc"
