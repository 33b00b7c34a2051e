// Plg_Export inside the running viewer (offscreen): found beside the program, listed in the
// "&Analyze" menu, its dialog run from it; "Set Phase Seq." goes through the viewer's own
// command, and the file written holds the element the viewer set.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest/QtTest>

#include <clocale>
#include <cstdlib>
#include <memory>

#include "platform/FileIo.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "record/OscFile.h"
#include "platform/Encoding.h"
#include "tests/support/ForeignNames.h"
#include "tests/support/ScratchDir.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/PluginHost.h"

namespace {

// The viewer started on a record, its frame shown.
std::unique_ptr<COndraApp> StartViewer(const std::string& path) {
    auto app = std::make_unique<COndraApp>();
    static char name[] = "Ondra";
    std::string arg = path;
    char* argv[] = {name, arg.data()};
    if (!app->InitInstance(2, argv) || app->Frame() == nullptr) return nullptr;
    app->Frame()->show();
    if (!QTest::qWaitForWindowExposed(app->Frame())) return nullptr;
    return app;
}

// The plug-in's item in the "&Analyze" menu, or null.
QAction* StoreTextItem(CMainFrame& frame) {
    QAction* item = nullptr;
    for (QAction* m : frame.menuBar()->actions())
        if (m->menu() && m->text() == QStringLiteral("&Analyze"))
            for (QAction* a : m->menu()->actions())
                if (a->text() == QStringLiteral("Store &text")) item = a;
    return item;
}

// Fills the "Store Text" dialog for the instantaneous values of the first 10 ms and runs it.
int StoreFirstTenMs(QDialog& d) {
    d.findChild<QCheckBox*>("1004")->setChecked(true);
    d.findChild<QLineEdit*>("1018")->setText(QStringLiteral("10"));
    d.findChild<QPushButton*>("1020")->click();
    (void)QTest::qWaitFor([&] { return !d.isVisible(); });
    return d.result();
}

// Ends the viewer as a user would, answering No to saving.
void EndViewer(std::unique_ptr<COndraApp>& app) {
    Store().Setting.bModified = 0;
    platform::MessageBoxRecorder quiet;
    quiet.SetDefaultAnswer(platform::IDNO);
    app->Frame()->close();
    QCoreApplication::processEvents();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class ExportInViewerTest : public QObject {
    Q_OBJECT
    std::string dir_;

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        dir_ = testsupport::FreshDir("plg_export_viewer").string() + "/";
        setenv("ONDRA_REGISTRY", (dir_ + "registry.reg").c_str(), 1);
        setenv("ONDRA_DRIVE_ROOT", dir_.c_str(), 1);
    }

    void menuDialogPhaseSequenceAndFile() {
        SyntheticRecordOptions o;
        o.frequency = 3200;
        o.length = 3200;
        o.fault = false;
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        const std::string path = dir_ + "export.osc";
        QVERIFY(platform::WriteFileAtomically(path, bytes.data(), bytes.size()));

        std::unique_ptr<COndraApp> app = StartViewer(path);
        QVERIFY(app);
        CMainFrame* frame = app->Frame();
        QAction* item = StoreTextItem(*frame);
        QVERIFY(item);
        const int id = item->data().toInt();
        QVERIFY(id >= 1104 && id <= 1123);
        QCOMPARE(PluginHost::Kind(id - 1104), 91);
        frame->UpdateCommandUI();
        QVERIFY(item->isEnabled());

        // The viewer's phase-sequence dialog, answered: the second line's voltages.
        int sequenceDialogs = 0;
        CMainFrame::SetPhaseSequenceDialog([&](CMainFrame&, PluginHost::PhaseSequenceTables& t) {
            ++sequenceDialogs;
            t.SouDat[t.SouIndex[0]][0] = 8;
            return true;
        });
        const std::string csv = dir_ + "values.csv";
        QString before, after;
        int dialogs = 0;
        int fileDialogs = 0;
        platform::FileDialogHookScope file([&](const platform::FileDialogRequest&) {
            ++fileDialogs;
            return csv;
        });
        platform::DialogHookScope hook([&](QDialog& d) -> int {
            ++dialogs;
            d.show();
            before = d.findChild<QLabel*>("1022")->text();
            d.findChild<QPushButton*>("3")->click();
            after = d.findChild<QLabel*>("1022")->text();
            return StoreFirstTenMs(d);
        });
        platform::MessageBoxRecorder boxes;
        item->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs, 1);
        QCOMPARE(fileDialogs, 1);
        QCOMPARE(sequenceDialogs, 1);
        QCOMPARE(boxes.Count(), size_t(0));
        QCOMPARE(before, QStringLiteral("Va  :  1ch."));
        QCOMPARE(after, QStringLiteral("Va  :  9ch."));
        const std::string text = testsupport::ReadFile(csv);
        QVERIFY2(text.rfind("Channel setting\r\n,Va,Line2 Va,Va\r\n", 0) == 0, text.c_str());
        QVERIFY(text.find("\r\n   10.0,") != std::string::npos);
        CMainFrame::SetPhaseSequenceDialog(nullptr);
        EndViewer(app);
    }

    // Records of other makers: the file names each channel as the viewer shows it, in full (the
    // plug-in asks the viewer), in CP932 where CP932 spells every name and line, else in UTF-8
    // after a byte-order mark.
    void foreignNamesAreWrittenWhole() {
        for (const testsupport::ForeignNames& r : testsupport::ForeignNameRecords()) {
            const std::string path = testsupport::WriteForeignRecord(r, dir_);
            std::unique_ptr<COndraApp> app = StartViewer(path);
            QVERIFY(app);
            QAction* item = StoreTextItem(*app->Frame());
            QVERIFY(item);
            const std::string csv = dir_ + r.tag + ".csv";
            platform::FileDialogHookScope file([&](const platform::FileDialogRequest&) { return csv; });
            platform::DialogHookScope hook([&](QDialog& d) -> int {
                d.show();
                return StoreFirstTenMs(d);
            });
            platform::MessageBoxRecorder boxes;
            item->trigger();
            QCoreApplication::processEvents();
            const std::string text = testsupport::ReadFile(csv);
            // The element's voltages and currents, each with its name and line.
            bool fits = testsupport::Cp932Fits(r.circuit);
            for (const char* n : r.analog) fits = fits && testsupport::Cp932Fits(n);
            const auto bytes = [fits](const std::string& utf8) {
                return fits ? platform::Utf8ToCp932(utf8) : utf8;
            };
            const std::string head = (fits ? "" : "\xEF\xBB\xBF") +
                                     bytes(std::string("Channel setting\r\n,Va,") + r.analog[0] +
                                           "," + r.circuit + "\r\n");
            const QString shown = QString::fromStdString(fits ? platform::Cp932ToUtf8(text) : text);
            QVERIFY2(text.rfind(head, 0) == 0, qPrintable(shown));
            for (const char* n : r.analog)
                QVERIFY2(text.find(bytes(std::string(",") + n + "," + r.circuit + "\r\n")) !=
                             std::string::npos,
                         qPrintable(shown));
            QCOMPARE(fits, std::string(r.tag) == "cp1251");
            QVERIFY(text.find("\r\n   10.0,") != std::string::npos);
            EndViewer(app);
        }
    }
};

QTEST_MAIN(ExportInViewerTest)
#include "export_viewer_test.moc"
