// The windows of a COMTRADE record's way in, offscreen: the channel selection dialog (picks, the
// limits of the store, another code page for the names), the import notes window, and the roads
// that reach them in the viewer (File > Open through the file dialog, a file dropped on the main
// window).
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "Plg_Rms/RmsLines.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "plugin/Skeleton.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/ForeignNames.h"
#include "tests/support/StartedViewer.h"
#include "viewer/ComtradeFeatures.h"
#include "viewer/PluginHost.h"
#include "viewer/core/ComtradeRoad.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/Measure.h"
#include "viewer/core/OutsidePrograms.h"
#include "viewer/dialogs/ComtradeDialogs.h"
#include "viewer/dialogs/PropertyDialog.h"

namespace fs = std::filesystem;
using namespace viewer;

namespace {

// A configuration of na analog channels (three-phase voltages and currents of feeders) and nd
// digital ones, 1000 Hz at 50 Hz; channel 1's name is "Caf\xe9" in an 8-bit code page.
std::string Config(int na, int nd) {
    std::string t = "Westbrook,R7,1999\r\n" + std::to_string(na + nd) + "," + std::to_string(na) +
                    "A," + std::to_string(nd) + "D\r\n";
    static const char* kPhase[3] = {"A", "B", "C"};
    for (int i = 0; i < na; ++i) {
        const bool voltage = (i / 3) % 2 == 0;
        const std::string name = i == 0 ? "Caf\xe9" : (voltage ? "V" : "I") + std::to_string(i + 1);
        t += std::to_string(i + 1) + "," + name + "," + kPhase[i % 3] + ",Feeder" +
             std::to_string(i / 6 + 1) + "," + (voltage ? "kV" : "A") +
             ",0.01,0,0,-32767,32767,1,1,P\r\n";
    }
    for (int i = 0; i < nd; ++i) t += std::to_string(i + 1) + ",Bit" + std::to_string(i + 1) + ",,,0\r\n";
    t += "50\r\n1\r\n1000,40\r\n01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.010000\r\n"
         "ASCII\r\n1\r\n";
    return t;
}

// The data rows: sines with a quarter-count fraction, so the mapping requantizes and says so.
std::string Data(int na, int nd) {
    std::string d;
    for (int n = 0; n < 40; ++n) {
        d += std::to_string(n + 1) + "," + std::to_string(n * 1000);
        for (int c = 0; c < na; ++c)
            d += "," + std::to_string(std::lround(8000 * std::sin(n * 0.314159 + c))) + ".25";
        for (int c = 0; c < nd; ++c) d += n > 20 && c % 2 ? ",1" : ",0";
        d += "\r\n";
    }
    return d;
}

comtrade::Record MakeRecord(int na, int nd) {
    comtrade::Record r;
    r.cfgBytes = Config(na, nd);
    std::string error;
    std::vector<std::string> notes;
    const bool ok = comtrade::ParseConfig(reinterpret_cast<const uint8_t*>(r.cfgBytes.data()),
                                          r.cfgBytes.size(), r.cfg, error, notes);
    if (!ok) qFatal("%s", error.c_str());
    const std::string d = Data(na, nd);
    if (!comtrade::ParseData(r.cfg, reinterpret_cast<const uint8_t*>(d.data()), d.size(), r.data,
                             error, notes))
        qFatal("%s", error.c_str());
    return r;
}

std::string WriteRecord(const std::string& dir, const std::string& name, int na, int nd) {
    std::ofstream(dir + name + ".cfg", std::ios::binary) << Config(na, nd);
    std::ofstream(dir + name + ".dat", std::ios::binary) << Data(na, nd);
    return dir + name + ".cfg";
}

int Checked(QTreeWidget* list) {
    int n = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        n += list->topLevelItem(i)->checkState(0) == Qt::Checked;
    return n;
}

void SetChecked(QTreeWidget* list, int row, bool on) {
    list->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

class ComtradeWindowsTest : public QObject {
    Q_OBJECT
    std::string dir_;

private slots:
    void initTestCase() { dir_ = testsupport::PrepareViewerArea("viewer_comtrade_windows"); }

    // Every channel listed with its fields, the default checked; a pick changes the selection,
    // in the order of the checks.
    void selectionListsEveryChannelAndTakesPicks() {
        const comtrade::Record r = MakeRecord(18, 34);
        const comtrade::Selection initial = comtrade::DefaultSelection(r);
        CComtradeSelectDlg dlg(r, initial);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeWidget* analog = dlg.AnalogList();
        QTreeWidget* digital = dlg.DigitalList();
        QCOMPARE(analog->objectName(), QStringLiteral("1320"));
        QCOMPARE(analog->topLevelItemCount(), 18);
        QCOMPARE(digital->topLevelItemCount(), 34);
        QCOMPARE(Checked(analog), 16);
        QCOMPARE(Checked(digital), 32);
        QCOMPARE(analog->columnCount(), 6);
        const QTreeWidgetItem* second = analog->topLevelItem(1);
        QCOMPARE(second->text(0), QStringLiteral("2"));
        QCOMPARE(second->text(1), QStringLiteral("V2"));
        QCOMPARE(second->text(2), QStringLiteral("B"));
        QCOMPARE(second->text(3), QStringLiteral("Feeder1"));
        QCOMPARE(second->text(4), QStringLiteral("kV"));
        QVERIFY(!second->text(5).isEmpty());  // the range
        QStringList narrow = testsupport::NarrowColumns(*analog, QStringLiteral("analog")) +
                             testsupport::NarrowColumns(*digital, QStringLiteral("digital"));
        QVERIFY2(narrow.isEmpty(), qPrintable(narrow.join('\n')));

        // Channel 1 out, the first one the default left out in: it comes last.
        int left = -1;
        for (int i = 0; i < 18 && left < 0; ++i)
            if (analog->topLevelItem(i)->checkState(0) != Qt::Checked) left = i;
        QVERIFY(left >= 0);
        SetChecked(analog, initial.analog[0], false);
        SetChecked(analog, left, true);
        SetChecked(digital, initial.digital[3], false);
        comtrade::Selection want = initial;
        want.analog.erase(want.analog.begin());
        want.analog.push_back(left);
        want.digital.erase(want.digital.begin() + 3);
        QCOMPARE(dlg.Selection().analog, want.analog);
        QCOMPARE(dlg.Selection().digital, want.digital);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // A check past 16 analog or 32 digital channels is taken back with a message; OK without an
    // analog channel is refused.
    void selectionRefusesMoreThanTheStoreHolds() {
        const comtrade::Record r = MakeRecord(18, 34);
        const comtrade::Selection initial = comtrade::DefaultSelection(r);
        CComtradeSelectDlg dlg(r, initial);
        platform::MessageBoxRecorder boxes;
        struct Case {
            QTreeWidget* list;
            int limit;
            const char* message;
        } cases[] = {{dlg.AnalogList(), 16, kMsgTooManyAnalog},
                     {dlg.DigitalList(), 32, kMsgTooManyDigital}};
        for (const Case& c : cases) {
            boxes.Clear();
            int row = 0;
            while (c.list->topLevelItem(row)->checkState(0) == Qt::Checked) ++row;
            SetChecked(c.list, row, true);
            QCOMPARE(boxes.Texts(), std::vector<std::string>{c.message});
            QCOMPARE(c.list->topLevelItem(row)->checkState(0), Qt::Unchecked);
            QCOMPARE(Checked(c.list), c.limit);
        }
        QCOMPARE(dlg.Selection().analog, initial.analog);
        QCOMPARE(dlg.Selection().digital, initial.digital);
        boxes.Clear();
        for (int i = 0; i < 18; ++i) SetChecked(dlg.AnalogList(), i, false);
        dlg.show();
        dlg.accept();
        QCOMPARE(boxes.Texts(), std::vector<std::string>{kMsgNoAnalog});
        QVERIFY(dlg.isVisible());
    }

    // Another code page decodes the names again; the checks stay.
    void selectionDecodesNamesInTheCodePageChosen() {
        const comtrade::Record r = MakeRecord(18, 34);
        CComtradeSelectDlg dlg(r, comtrade::DefaultSelection(r));
        QComboBox* pages = dlg.CodePageBox();
        QCOMPARE(pages->count(), int(comtrade::CodePages().size()));
        QVERIFY(pages->currentText() != QStringLiteral("UTF-8"));  // the byte E9 alone is no UTF-8
        const int checked = Checked(dlg.AnalogList());
        for (const char* page : {"CP1252/Latin-1", "CP1251"}) {
            const int at = pages->findText(QString::fromLatin1(page));
            QVERIFY2(at >= 0, page);
            pages->setCurrentIndex(at);
            const std::string want = comtrade::DecodeText("Caf\xe9", page);
            QCOMPARE(dlg.AnalogList()->topLevelItem(0)->text(1), QString::fromStdString(want));
            QCOMPARE(dlg.Selection().codePage, std::string(page));
            QCOMPARE(Checked(dlg.AnalogList()), checked);
        }
        QCOMPARE(dlg.AnalogList()->topLevelItem(0)->text(1), QString::fromUtf8("Caf\xd0\xb9"));
    }

    // The notes window lists the record's stamps and notes, every line within its width (long
    // ones wrapped), and publishes them for the scripted steps.
    void notesWindowShowsEveryNote() {
        comtrade::ImportInfo& info = comtrade::CurrentImport();
        info = comtrade::ImportInfo();
        info.fromComtrade = true;
        info.path = "/records/far/away/relay7.cfg";
        info.revision = 2013;
        info.startStamp = "02/01/2024,03:04:05.000000123";
        info.localCode = "+5h30";
        std::string longNote = "52 digital channels left out:";
        for (int i = 17; i < 69; ++i) longNote += " " + std::to_string(i) + " 'Breaker " + std::to_string(i) + "'";
        info.notes = {longNote, "analog 3 'Ic': requantized to 16 bits"};
        QWidget* w = dialogs::ShowImportNotes(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QString::fromLatin1(kImportNotesCaption));
        QWidget* view = dialogs::ImportNotesView();
        QVERIFY(view);
        const auto drawn = testsupport::DrawnTexts(*view);
        QVERIFY(drawn.size() > 6);
        const QStringList cut = testsupport::TextsOutside(
            drawn, QRectF(0, 0, view->width(), view->height()), QStringLiteral("notes"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QVERIFY(view->width() <= w->width());
        const QString texts =
            QString::fromLatin1(w->property(plugin::kPictureTextsProperty).toByteArray());
        QVERIFY(texts.contains(QStringLiteral("Start: 02/01/2024,03:04:05.000000123")));
        QVERIFY(texts.contains(QStringLiteral("Local code: +5h30")));
        QVERIFY(texts.contains(QStringLiteral("'Breaker 68'")));
        QVERIFY(texts.contains(QStringLiteral("- analog 3 'Ic': requantized to 16 bits")));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());
        info = comtrade::ImportInfo();
    }

    // The notes window reads the record again in the code page chosen there: the channels
    // picked in the selection stay (the dialog is not offered again), the names take the new
    // code page, and the window shows it.
    void notesWindowReadsTheRecordAgainInAnotherCodePage() {
        const std::string many = WriteRecord(dir_, "again", 18, 34);
        testsupport::StartedViewer v({});
        QVERIFY(v.ok);
        int offered = 0;
        platform::DialogHookScope dialogs([&](QDialog& d) {
            auto* select = qobject_cast<CComtradeSelectDlg*>(&d);
            if (!select) return int(QDialog::Rejected);
            ++offered;
            SetChecked(select->AnalogList(), 1, false);  // V2 left out
            return int(QDialog::Accepted);
        });
        OpenRecordFromUser(many);
        QCOMPARE(offered, 1);
        const comtrade::Selection picked = comtrade::CurrentImport().selection;
        QVERIFY(picked.codePage != "CP1251");
        QTRY_VERIFY(dialogs::ImportNotesWindow() && dialogs::ImportNotesWindow()->isVisible());
        QWidget* w = dialogs::ImportNotesWindow();
        auto* pages = w->findChild<QComboBox*>(QStringLiteral("1328"));
        auto* again = w->findChild<QPushButton*>(QStringLiteral("1329"));
        QVERIFY(pages && again);
        QCOMPARE(pages->currentText(), QString::fromStdString(picked.codePage));
        QCOMPARE(pages->count(), int(comtrade::CodePages().size()));
        pages->setCurrentText(QStringLiteral("CP1251"));
        // A reference of the phase angles the user chose since the open stays.
        Store().Disp.Kijun_ch = 5;
        Store().Disp.Kijun_ch2 = 6;
        again->click();
        QCOMPARE(offered, 1);
        QCOMPARE(Store().Disp.Kijun_ch, 5);
        QCOMPARE(Store().Disp.Kijun_ch2, 6);
        QCOMPARE(comtrade::CurrentImport().selection.analog, picked.analog);
        QCOMPARE(comtrade::CurrentImport().selection.digital, picked.digital);
        QCOMPARE(comtrade::CurrentImport().selection.codePage, std::string("CP1251"));
        QCOMPARE(Store().OpenedPath, many);
        bool found = false;
        for (int c = 0; c < kAnalogChannels; ++c) {
            const std::string name = Store().Channels[c].Name;
            QVERIFY2(name != "V2", "V2 was left out");
            found = found || name == platform::Utf8ToCp932(comtrade::DecodeText("Caf\xe9", "CP1251"));
        }
        QVERIFY2(found, "channel 1 in CP1251");
        const auto texts = [w] {
            return QString::fromUtf8(w->property(plugin::kPictureTextsProperty).toByteArray());
        };
        QTRY_VERIFY2(texts().contains(QStringLiteral("Code page of the names: CP1251")),
                     qPrintable(texts()));
        QCOMPARE(pages->currentText(), QStringLiteral("CP1251"));
        w->hide();
    }

    // A record whose first channel is dead, opened in the viewer: the Phase window and the RMS
    // plug-in take the voltage set's phase A as their reference and show every live channel's
    // angle at the cursor the open leaves.
    void anOpenedRecordTakesALiveReference() {
        std::string cfg = "Westbrook,R7,1999\r\n7,7A,0D\r\n";
        const char* names[7] = {"Spare", "Va", "Vb", "Vc", "Ia", "Ib", "Ic"};
        for (int i = 0; i < 7; ++i)
            cfg += std::to_string(i + 1) + "," + names[i] + ",,," + (i >= 4 ? "A" : "kV") +
                   ",0.01,0,0,-32767,32767,1,1,P\r\n";
        cfg += "50\r\n1\r\n1000,400\r\n01/02/2024,03:04:05.000000\r\n"
               "01/02/2024,03:04:05.200000\r\nASCII\r\n1\r\n";
        std::string dat;
        for (int n = 0; n < 400; ++n) {
            dat += std::to_string(n + 1) + "," + std::to_string(n * 1000) + "," +
                   std::to_string(n % 3 - 1);
            for (int c = 1; c < 7; ++c)
                dat += "," + std::to_string(std::lround(
                                 8000 * std::sin(2 * M_PI * (n / 20.0 - ((c - 1) % 3) / 3.0))));
            dat += "\r\n";
        }
        const std::string path = dir_ + "deadfirst.cfg";
        std::ofstream(path, std::ios::binary) << cfg;
        std::ofstream(dir_ + "deadfirst.dat", std::ios::binary) << dat;
        testsupport::StartedViewer v({});
        QVERIFY(v.ok);
        OpenRecordFromUser(path);
        QCOMPARE(Store().OpenedPath, path);
        QTRY_VERIFY(Store().Disp.JikoFirst == 0);
        QCoreApplication::processEvents();
        QCOMPARE(Store().Disp.Kijun_ch, 1);
        QCOMPARE(Store().Disp.Kijun_ch2, 0);
        const plugin::HostView host(PluginHost::HostData());
        int32_t p = -1;
        QVERIFY(measure::MeasurePos(host, p));
        for (int c = 1; c < 7; ++c) {
            const std::string row = measure::PhaseRow(host, c, p);
            QVERIFY2(row.find("deg.") != std::string::npos, row.c_str());
        }
        const std::string caption = measure::PhaseCaption(host);
        QVERIFY2(caption.find("angle") != std::string::npos, caption.c_str());
        const rms::Table t = rms::ComputeTable(host);
        for (int row : {0, 1, 2, 8, 9, 10})
            QVERIFY2(t.rows[row].angle >= 0, qPrintable(QString::number(row)));
        if (auto* w = dialogs::ImportNotesWindow()) w->hide();
    }

    // A configuration whose data file has another name (two of the shared records): on the
    // desktop the user is asked for it, in a file dialog in the record's folder, and the record
    // opens with it (and opens again with it in another code page, not asked twice); Cancel
    // keeps the record held. Where no one can answer, the open is refused with the data files
    // the folder holds.
    void aDataFileOfAnotherNameIsAskedFor() {
        const fs::path samples = ONDRA_COMTRADE_SAMPLES "/python-comtrade";
        if (!fs::is_directory(samples)) QSKIP("the COMTRADE samples are not there");
        testsupport::StartedViewer v({});
        QVERIFY(v.ok);
        for (const char* name : {"sample_ascii_utf-8.cfg", "sample_sub_char.cfg"}) {
            const fs::path folder = fs::path(dir_) / ("other-data-" + std::string(name));
            fs::create_directories(folder);
            const fs::path cfg = folder / name, dat = folder / "sample_ascii.dat";
            fs::remove(cfg);
            fs::remove(dat);
            fs::create_symlink(samples / name, cfg);
            fs::create_symlink(samples / "sample_ascii.dat", dat);
            QVERIFY(comtrade::NeedsDataFile(cfg.string()));

            // Cancelled: the record held stays.
            const std::string held = Store().OpenedPath;
            std::vector<platform::FileDialogRequest> asked;
            {
                platform::FileDialogHookScope files([&](const platform::FileDialogRequest& r) {
                    asked.push_back(r);
                    return std::string();
                });
                OpenRecordFromUser(cfg.string());
            }
            QCOMPARE(asked.size(), size_t(1));
            QCOMPARE(asked[0].mode, platform::FileDialogRequest::Mode::Open);
            QCOMPARE(asked[0].caption, std::string(kDataFileCaption));
            QCOMPARE(fs::path(asked[0].start), folder);
            QCOMPARE(asked[0].filter, std::string(kDataFileFilter));
            QCOMPARE(Store().OpenedPath, held);

            // Answered: the record opens with that data file.
            {
                platform::FileDialogHookScope files([&](const platform::FileDialogRequest& r) {
                    asked.push_back(r);
                    return dat.string();
                });
                OpenRecordFromUser(cfg.string());
                QCOMPARE(asked.size(), size_t(2));
                QCOMPARE(Store().OpenedPath, cfg.string());
                QVERIFY(Store().Header.Length > 0);
                QCOMPARE(comtrade::CurrentImport().dataPath, dat.string());
                QVERIFY(ReopenComtradeRecord("CP1251"));
                QCOMPARE(asked.size(), size_t(2));
                QCOMPARE(comtrade::CurrentImport().dataPath, dat.string());
            }

            // Unattended (no one to answer a dialog): refused, naming the data file there is.
            platform::MessageBoxRecorder boxes;
            OpenRecordFromUser(cfg.string());
            QCOMPARE(boxes.Count(), size_t(1));
            QVERIFY2(boxes.Last().shown.find("sample_ascii.dat") != std::string::npos,
                     boxes.Last().shown.c_str());
            QCOMPARE(comtrade::CurrentImport().selection.codePage, std::string("CP1251"));
        }
        if (auto* w = dialogs::ImportNotesWindow()) w->hide();
    }

    // File > Open asks for every kind of record; a COMTRADE record with more channels than the
    // store holds is offered to the selection dialog, loads what was picked and opens its notes by
    // itself. A record dropped on the main window opens the same way.
    void openAndDropReachTheRecord() {
        const std::string many = WriteRecord(dir_, "many", 18, 34);
        const std::string few = WriteRecord(dir_, "few", 6, 2);
        testsupport::StartedViewer v({});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        QVERIFY(frame->IsEnabled(cmd::Open));
        std::vector<platform::FileDialogRequest> asked;
        platform::FileDialogHookScope files([&](const platform::FileDialogRequest& r) {
            asked.push_back(r);
            return many;
        });
        int offered = 0;
        platform::DialogHookScope dialogs([&](QDialog& d) {
            auto* select = qobject_cast<CComtradeSelectDlg*>(&d);
            if (!select) return int(QDialog::Rejected);
            ++offered;
            SetChecked(select->AnalogList(), 0, false);  // the first voltage of feeder 1
            return int(QDialog::Accepted);
        });
        QVERIFY(frame->RunCommand(cmd::Open));
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].mode, platform::FileDialogRequest::Mode::Open);
        QCOMPARE(asked[0].filter, std::string(kOpenFilter));
        QCOMPARE(offered, 1);
        QCOMPARE(Store().Disp.FileExist, 1);
        QCOMPARE(Store().OpenedPath, many);
        QVERIFY(Store().RecordFile.empty());  // saved only into "Merged_data"
        const std::string merged = Store().DataFolder + "Merged_data/many.osc";
        QCOMPARE(Store().SavePath, merged);
        for (int c = 0; c < kAnalogChannels; ++c)
            QVERIFY2(std::string(Store().Channels[c].Name) != "Caf\xe9", "channel 1 was left out");
        QTRY_VERIFY(dialogs::ImportNotesWindow() && dialogs::ImportNotesWindow()->isVisible());
        QVERIFY(frame->IsEnabled(cmd::Property));

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(few))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &drop);
        QTRY_COMPARE(Store().OpenedPath, few);
        QCOMPARE(offered, 1);  // six channels need no choice
        QCOMPARE(Store().Header.Sample, 1000);

        // The properties show the full stamps.
        {
            CPropertyDlg property(Store(), "");
            auto* start = property.findChild<QLabel*>(QStringLiteral("1326"));
            auto* trigger = property.findChild<QLabel*>(QStringLiteral("1327"));
            QVERIFY(start && trigger);
            QCOMPARE(start->text(), QStringLiteral("01/02/2024,03:04:05.000000"));
            QCOMPARE(trigger->text(), QStringLiteral("01/02/2024,03:04:05.010000"));
        }

        // File > COMTRADE exports the record before it was ever saved, under its own name, and
        // leaves it unmodified.
        Store().Setting.Flag_Ondra_Comtrade = 1;
        Store().Setting.bModified = 0;
        platform::MessageBoxRecorder boxes;
        QVERIFY(frame->RunCommand(cmd::Comtrade));
        QCOMPARE(boxes.Texts(), std::vector<std::string>{outside::kComtradeDone});
        const std::string exported = dir_ + "Comtrade/few.cfg";
        QVERIFY2(fs::is_regular_file(exported), exported.c_str());
        std::ifstream in(exported, std::ios::binary);
        std::string first;
        std::getline(in, first);
        QVERIFY2(first.rfind("Westbrook,", 0) == 0, first.c_str());
        QCOMPARE(Store().Setting.bModified, 0);
        QVERIFY(Store().RecordFile.empty());
    }

    // A record whose names code page 932 cannot spell is saved all the same, its names with '?',
    // and the save says so once: how many names it could not keep. A record whose names all fit
    // saves without a word.
    void aSaveSaysWhichNamesItCannotKeep() {
        testsupport::StartedViewer v({});
        QVERIFY(v.ok);
        for (const testsupport::ForeignNames& r : testsupport::ForeignNameRecords()) {
            const std::string cfg = testsupport::WriteForeignRecord(r, dir_);
            OpenRecordFromUser(cfg);
            QCOMPARE(Store().OpenedPath, cfg);
            // Station and device once, the circuit with each of the eight channels.
            int unkept = (testsupport::Cp932Fits(r.station) ? 0 : 1) +
                         (testsupport::Cp932Fits(r.device) ? 0 : 1) +
                         (testsupport::Cp932Fits(r.circuit) ? 0 : 8);
            for (const char* n : r.analog) unkept += testsupport::Cp932Fits(n) ? 0 : 1;
            for (const char* n : r.digital) unkept += testsupport::Cp932Fits(n) ? 0 : 1;
            QVERIFY(unkept > 0);
            const fs::path saved = fs::path(dir_) / (std::string(r.tag) + ".osc");
            fs::remove(saved);
            platform::MessageBoxRecorder boxes;
            QVERIFY(v.frame()->GetTemplate()->SaveAs(saved.string()));
            QVERIFY2(fs::is_regular_file(saved), saved.c_str());
            const std::string want =
                std::to_string(unkept) +
                " names hold characters a waveform data file cannot keep: they are saved with '?'";
            QCOMPARE(boxes.Texts(), std::vector<std::string>{want});
            // Renamed to names that fit, it saves without a word.
            RecordStore& st = Store();
            platform::FixedStrCopy(st.Header.SSName, "Station");
            platform::FixedStrCopy(st.Header.GroupName, "Relay");
            for (int c = 0; c < kStoredChannels; ++c) {
                platform::FixedStrCopy(st.Channels[c].Name, "Ch" + std::to_string(c));
                platform::FixedStrCopy(st.Channels[c].Element, "Line");
            }
            boxes.Clear();
            QVERIFY(v.frame()->GetTemplate()->SaveAs(saved.string()));
            QCOMPARE(boxes.Count(), size_t(0));
        }
    }
};

QTEST_MAIN(ComtradeWindowsTest)
#include "comtrade_windows_qtest.moc"
