// File > COMTRADE in the viewer (offscreen) on a record opened from COMTRADE files and not saved
// yet: the exported record, read back by the project's own reader, has the opened record's
// names in full and its stamps below the second, and loads with the same trigger row; a channel
// renamed in the viewer is exported under its new name.
#include <QtTest/QtTest>

#include <filesystem>
#include <string>

#include "platform/FixedStr.h"
#include "platform/qt/MessageBox.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"
#include "tests/support/StartedViewer.h"
#include "tests/viewer_comtrade/SampleRecords.h"
#include "viewer/ComtradeFeatures.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/OutsidePrograms.h"

namespace fs = std::filesystem;

namespace {

std::string Decoded(const comtrade::Record& r, const std::string& bytes) {
    return comtrade::DecodeText(bytes, comtrade::GuessCodePage(r.cfgBytes));
}

}  // namespace

class ComtradeExportInViewerTest : public QObject {
    Q_OBJECT
    std::string dir_;

private slots:
    void initTestCase() {
        if (!fs::is_directory(samples::Dir())) QSKIP("the COMTRADE samples are not there");
        dir_ = testsupport::PrepareViewerArea("viewer_comtrade_export");
    }

    void exportKeepsNamesStampsAndTriggerRow() {
        // Latin-1 names the store's code page cannot hold, stamps to the microsecond.
        const fs::path cfg =
            samples::Link(fs::path(dir_) / "record", "python-comtrade/sample_iso8859-1.cfg", nullptr);
        comtrade::Record opened;
        std::string error;
        QVERIFY2(comtrade::ReadRecord(cfg.string(), opened, error), error.c_str());

        platform::MessageBoxRecorder boxes;
        testsupport::StartedViewer v({cfg.string()});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        QCOMPARE(st.OpenedPath, cfg.string());
        const int32_t triggerRow = st.Header.DataSample;
        st.Setting.Flag_Ondra_Comtrade = 1;
        const fs::path out = fs::path(outside::PrepareComtradeFolder().path) / "sample_iso8859-1.cfg";

        // As opened, then with channel 2 renamed in the viewer (the new name wins).
        comtrade::Record asOpened;
        for (const char* renamed : {static_cast<const char*>(nullptr), "Feeder IB"}) {
            if (renamed) platform::FixedStrCopy(st.Channels[1].Name, renamed);
            boxes.Clear();
            QVERIFY(v.frame()->RunCommand(viewer::cmd::Comtrade));
            QCOMPARE(boxes.Texts(), std::vector<std::string>{outside::kComtradeDone});
            comtrade::Record back;
            QVERIFY2(comtrade::ReadRecord(out.string(), back, error), error.c_str());
            QCOMPARE(Decoded(back, back.cfg.station), Decoded(opened, opened.cfg.station));
            QCOMPARE(Decoded(back, back.cfg.device), Decoded(opened, opened.cfg.device));
            QCOMPARE(Decoded(back, back.cfg.analog.at(0).name),
                     Decoded(opened, opened.cfg.analog.at(0).name));
            QCOMPARE(Decoded(back, back.cfg.analog.at(1).name),
                     renamed ? std::string(renamed) : Decoded(opened, opened.cfg.analog.at(1).name));
            const comtrade::Stamp* pairs[2][2] = {{&back.cfg.start, &opened.cfg.start},
                                                  {&back.cfg.trigger, &opened.cfg.trigger}};
            for (const auto& pair : pairs) {
                QVERIFY(pair[0]->valid);
                QCOMPARE(pair[0]->second, pair[1]->second);
                QCOMPARE(pair[0]->nanoseconds / 1000, pair[1]->nanoseconds / 1000);
            }
            if (!renamed) asOpened = back;
        }
        // The exported record loads with the opened record's trigger row.
        QVERIFY2(comtrade::MapIntoStore(asOpened, comtrade::DefaultSelection(asOpened), error),
                 error.c_str());
        QCOMPARE(Store().Header.DataSample, triggerRow);
    }
};

QTEST_MAIN(ComtradeExportInViewerTest)
#include "comtrade_export_qtest.moc"
