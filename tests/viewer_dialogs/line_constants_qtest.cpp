// Settings > Line Constants... in the running viewer (offscreen) on the demo's record as the
// converter writes it: the impedance window with the fault locator on names the constants it
// lacks, the dialog driven through its controls adds the demo line's constants for the faulted
// line's sets, the open window repaints with the fault distance, and Save keeps the records.
// The record editor refuses what it cannot take with a message and stays open; Cancel leaves
// the record alone.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "RecImport/Convert.h"
#include "common/MessageSink.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/Skeleton.h"
#include "record/LineConstants.h"
#include "record/OscFile.h"
#include "tests/support/StartedViewer.h"
#include "tools/recgen/RecorderFileBuilder.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/FrameCore.h"
#include "viewer/dialogs/LineConstDialog.h"

using namespace viewer;

namespace {

std::string g_dir;
std::string g_record;  // the demo's record as the converter wrote it
constexpr double kFaultKm = 18.0;

template <class T = QWidget>
T* Ctl(QWidget& d, int id) {
    return d.findChild<T*>(QString::number(id));
}

void Click(QWidget& d, int id) {
    auto* b = Ctl<QAbstractButton>(d, id);
    QVERIFY2(b, qPrintable(QString::number(id)));
    b->click();
}

void Type(QDialog& d, int id, const char* text) {
    auto* e = Ctl<QLineEdit>(d, id);
    QVERIFY2(e, qPrintable(QString::number(id)));
    e->setText(QString::fromLatin1(text));
}

// The demo line's constants, per km as the converted record's primary values need them.
void EnterDemoLine(QDialog& d) {
    const char* z[6] = {"0.20", "1.20", "0.06", "0.40", "0", "0"};
    for (int k = 0; k < 6; ++k) Type(d, lcdlg::kFirstValue + k, z[k]);
}

// Selects the item of a set list that stands for `set`.
void ChooseSet(QDialog& d, int id, int set) {
    auto* c = Ctl<QComboBox>(d, id);
    QVERIFY2(c, qPrintable(QString::number(id)));
    const int at = c->findData(set);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("set %1 in list %2").arg(set).arg(id)));
    c->setCurrentIndex(at);
}

QString ChannelName(int c) {
    return QString::fromLatin1(platform::FixedStr(Store().Channels[c].Name).c_str()).trimmed();
}

// The set list's label of the currents (or voltages) of a set, from the record's channel names.
QString Label(int set, int firstEntry) {
    QStringList names;
    for (int k = 0; k < 3; ++k) names << ChannelName(Store().Disp.SouDat[set - 1][firstEntry + k]);
    return names.join('/') + QStringLiteral(" of set %1").arg(set);
}

QWidget* VisibleWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// Opens the plug-in window whose menu text this is, from the "&Analyze" menu.
QWidget* OpenAnalysis(CMainFrame* frame, const QString& menuText, const QString& title) {
    for (QAction* bar : frame->menuBar()->actions()) {
        if (bar->text() != QStringLiteral("&Analyze") || bar->menu() == nullptr) continue;
        for (QAction* a : bar->menu()->actions())
            if (a->text() == menuText) {
                frame->UpdateCommandUI();
                a->trigger();
                QCoreApplication::processEvents();
            }
    }
    QWidget* w = VisibleWindow(title);
    return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

// The texts the window painted last.
QString Painted(QWidget* w) {
    return QString::fromLatin1(w->property(plugin::kPictureTextsProperty).toByteArray());
}

double EarthLoopA(const QString& texts) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"((?:^|\n)a phase :\s*(-?[0-9.]+)km)")).match(texts);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

QAction* SettingsCommand(CMainFrame* frame, const QString& text) {
    for (QAction* bar : frame->menuBar()->actions())
        if (bar->text() == QStringLiteral("&Settings") && bar->menu())
            for (QAction* a : bar->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The line-constant block of a waveform data file as it lies in the file (head included).
std::vector<uint8_t> LineConstBlock(const std::vector<uint8_t>& file) {
    if (file.size() < sizeof(OscFileHeader) + sizeof(OscDirectory)) return {};
    OscDirectory dir;
    std::memcpy(&dir, file.data() + sizeof(OscFileHeader), sizeof dir);
    const uint32_t at = dir.Offset[kBlockLineConst];
    if (at == kBlockAbsent || at + sizeof(LineConstHeader) > file.size()) return {};
    LineConstHeader head;
    std::memcpy(&head, file.data() + at, sizeof head);
    if (head.total > file.size() - at) return {};
    return std::vector<uint8_t>(file.begin() + at, file.begin() + at + head.total);
}

std::vector<uint8_t> StoreBlock() {
    const RecordStore& s = Store();
    std::vector<uint8_t> b(sizeof(LineConstHeader) + s.LineConst.size());
    std::memcpy(b.data(), &s.LineConstHead, sizeof s.LineConstHead);
    if (!s.LineConst.empty())
        std::memcpy(b.data() + sizeof s.LineConstHead, s.LineConst.data(), s.LineConst.size());
    return b;
}

}  // namespace

class LineConstantsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        g_dir = testsupport::PrepareViewerArea("viewer_line_constants");
        // The demo's record: recgen's line and fault, converted as RecImport converts it.
        recgen::NetworkModel model;
        model.secondFeeder = true;
        model.faultSeconds = 0.350;
        model.distanceKm = kFaultKm;
        const uint16_t fs = 4800;
        const std::string src = g_dir + "fault.rec";
        QVERIFY(recgen::WriteFileBytes(
            src, recgen::BuildRecorderFile(recgen::NetworkSpec(model, fs * 5 / 2, fs))));
        std::string msg;
        QCOMPARE(recimport::ConvertRecorderFile(src, g_dir + "vyldata", g_record, msg, 0, {}, {}),
                 1);
        // The fault locator's layout, as the README tells a user to turn it on.
        std::ofstream reg(g_dir + "registry.reg", std::ios::app);
        reg << "\n[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
               "\"Flag_FL2\"=\"1\"\n";
    }

    void demoFaultDistanceThroughTheDialog();
    void refusedEntriesKeepTheEditorOpen_data();
    void refusedEntriesKeepTheEditorOpen();
    void cancelAndUnchangedOkLeaveTheRecord();
};

void LineConstantsTest::demoFaultDistanceThroughTheDialog() {
    testsupport::StartedViewer v({g_record});
    QVERIFY(v.ok);
    CMainFrame* frame = v.frame();
    RecordStore& st = Store();
    QCOMPARE(st.Setting.Flag_FL2, 1);
    QCOMPARE(st.Setting.LineConstCount, 0);
    // The sets the windows show: the faulted line's voltages and currents.
    const int pt = st.Disp.SouIndex[0] + 1, ct = st.Disp.SouIndex[1] + 1;
    QVERIFY(ct >= 1 && ct <= 10 && pt >= 1 && pt <= 10);

    // Without constants the window says which are missing and where they are entered.
    QWidget* imp =
        OpenAnalysis(frame, QStringLiteral("&Impedance,FL"), QStringLiteral("Impedance,FL"));
    QVERIFY(imp);
    QTRY_VERIFY(!Painted(imp).isEmpty());
    QVERIFY2(Painted(imp).contains(
                 QStringLiteral("No line constants for CT set %1 and PT set %2:").arg(ct).arg(pt)),
             qPrintable(Painted(imp)));
    QVERIFY2(Painted(imp).contains(QStringLiteral("add them with Settings > Line Constants...")),
             qPrintable(Painted(imp)));

    // The command, from the Settings menu: Add... with the demo line's constants, then OK.
    QAction* command = SettingsCommand(frame, QStringLiteral("&Line Constants..."));
    QVERIFY(command);
    frame->UpdateCommandUI();
    QVERIFY(command->isEnabled());
    st.Setting.bModified = 0;
    int lists = 0, editors = 0;
    QStringList offered;
    QString row;
    {
        platform::MessageBoxRecorder boxes;
        platform::DialogHookScope hook([&](QDialog& d) -> int {
            if (d.objectName() == QString::number(lcdlg::kEditDialog)) {
                ++editors;
                auto* cts = Ctl<QComboBox>(d, lcdlg::kCtSet);
                if (!cts) return QDialog::Rejected;
                for (int i = 0; i < cts->count(); ++i) offered << cts->itemText(i);
                // The sets the windows show are proposed.
                if (cts->currentData().toInt() != ct) return QDialog::Rejected;
                if (Ctl<QComboBox>(d, lcdlg::kPtSet)->currentData().toInt() != pt)
                    return QDialog::Rejected;
                ChooseSet(d, lcdlg::kOtherCtSet, 0);
                EnterDemoLine(d);
                Click(d, 1);
                return d.result();
            }
            ++lists;
            auto* list = Ctl<QTreeWidget>(d, lcdlg::kList);
            if (!list || list->topLevelItemCount() != 0) return QDialog::Rejected;
            Click(d, lcdlg::kAdd);
            if (list->topLevelItemCount() != 1) return QDialog::Rejected;
            for (int c = 0; c < list->columnCount(); ++c)
                row += list->topLevelItem(0)->text(c) + QLatin1Char('|');
            Click(d, 1);
            return d.result();
        });
        command->trigger();
        QCOMPARE(boxes.Count(), size_t(0));
    }
    QCOMPARE(lists, 1);
    QCOMPARE(editors, 1);
    // The faulted line's currents offered by their channels' names.
    QVERIFY2(offered.contains(Label(ct, kSouIa)), qPrintable(offered.join('\n')));
    QCOMPARE(row, Label(ct, kSouIa) + "|none|" + Label(pt, kSouVa) + "|0|0.2|1.2|0.06|0.4|0|0|");

    // In the record, as the window reads it; the record counts as changed.
    QCOMPARE(st.Setting.LineConstCount, 1);
    QCOMPARE(st.Setting.bModified, 1);
    const std::vector<LineConstRecord> held = StoredLineConstants(st);
    QCOMPARE(held.size(), size_t(1));
    QCOMPARE(int(held[0].ctSet), ct);
    QCOMPARE(int(held[0].ptSet), pt);
    QCOMPARE(held[0].x1, 0.40f);

    // The open window repainted with the distance: earth loop a at the generator's 18 km
    // (the fault current's decaying offset moves a one-cycle reading by about 3 %).
    QTRY_VERIFY2(!std::isnan(EarthLoopA(Painted(imp))), qPrintable(Painted(imp)));
    const double km = EarthLoopA(Painted(imp));
    QVERIFY2(std::abs(km - kFaultKm) <= 0.03 * kFaultKm, qPrintable(Painted(imp)));
    QVERIFY2(Painted(imp).contains(QStringLiteral(" (Setting CT:%1-0 PT:%2)").arg(ct).arg(pt)),
             qPrintable(Painted(imp)));
    QVERIFY(!Painted(imp).contains(QStringLiteral("No line constants")));

    // Save keeps them: the file's block is the store's, and a load gives them back.
    const std::vector<uint8_t> block = StoreBlock();
    QCOMPARE(block.size(), size_t(12 + 32));
    const std::string target = frame->GetDocument()->GetPathName();
    QVERIFY(!target.empty());
    std::filesystem::remove(target);
    {
        platform::MessageBoxRecorder boxes;
        platform::SendMessage(frame, platform::WM_COMMAND, cmd::Save, 0);
    }
    QVERIFY(std::filesystem::exists(target));
    QVERIFY(LineConstBlock(ReadAll(target)) == block);
    ReplaceLineConstants(st, {});
    SilentSink sink;
    QVERIFY(OscFileReader(sink).LoadFile(target));
    QVERIFY(StoreBlock() == block);
    QCOMPARE(st.Setting.LineConstCount, 1);
}

void LineConstantsTest::refusedEntriesKeepTheEditorOpen_data() {
    QTest::addColumn<int>("edit");      // -1: Add..., else the list's row to edit
    QTest::addColumn<int>("field");     // control id to change (0: none)
    QTest::addColumn<QString>("text");  // what is typed into it
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");  // the control that has the focus afterwards

    const QString noSet =
        QStringLiteral("Phase set 7 has no currents.\nChoose a CT set of this record.");
    QTest::newRow("a set the record does not have")
        << 0 << 0 << QString() << noSet << lcdlg::kCtSet;
    QTest::newRow("R0 not a number")
        << -1 << lcdlg::kFirstValue << QStringLiteral("0.2 ohm")
        << QStringLiteral("Enter a number for R0 (ohm per km).") << lcdlg::kFirstValue;
    QTest::newRow("X0 empty") << -1 << lcdlg::kFirstValue + 1 << QString()
                              << QStringLiteral("Enter a number for X0 (ohm per km).")
                              << lcdlg::kFirstValue + 1;
    QTest::newRow("X1 zero") << -1 << lcdlg::kFirstValue + 3 << QStringLiteral("0")
                             << QStringLiteral("X1 must be above 0.") << lcdlg::kFirstValue + 3;
    QTest::newRow("X1 negative") << -1 << lcdlg::kFirstValue + 3 << QStringLiteral("-0.4")
                                 << QStringLiteral("X1 must be above 0.") << lcdlg::kFirstValue + 3;
    QTest::newRow("R1 infinite") << -1 << lcdlg::kFirstValue + 2 << QStringLiteral("inf")
                                 << QStringLiteral("R1 must be a finite number.")
                                 << lcdlg::kFirstValue + 2;
    QTest::newRow("Xm beyond the float range")
        << -1 << lcdlg::kFirstValue + 5 << QStringLiteral("1e39")
        << QStringLiteral("Xm must be a finite number.") << lcdlg::kFirstValue + 5;
    QTest::newRow("Rm without a parallel line")
        << -1 << lcdlg::kFirstValue + 4 << QStringLiteral("0.05")
        << QStringLiteral(
               "Rm and Xm need the other feeder's currents.\n"
               "Choose an other-feeder CT set, or enter 0 for both.")
        << lcdlg::kOtherCtSet;
    QTest::newRow("X1 NaN") << -1 << lcdlg::kFirstValue + 3 << QStringLiteral("nan")
                            << QStringLiteral("X1 must be a finite number.")
                            << lcdlg::kFirstValue + 3;
    QTest::newRow("X0 negative") << -1 << lcdlg::kFirstValue + 1 << QStringLiteral("-1.2")
                                 << QStringLiteral("X0 must be above 0.") << lcdlg::kFirstValue + 1;
    QTest::newRow("R0 negative") << -1 << lcdlg::kFirstValue << QStringLiteral("-0.2")
                                 << QStringLiteral("R0 must be 0 or more.") << lcdlg::kFirstValue;
    QTest::newRow("X1 1e30") << -1 << lcdlg::kFirstValue + 3 << QStringLiteral("1e30")
                             << QStringLiteral("X1 must be at most 10 ohm per km.")
                             << lcdlg::kFirstValue + 3;
}

// The list holds a record naming set 7, which the record lacks; each row opens the editor on it
// or on a new record with the demo line's constants and one field spoilt, presses OK, and reads
// the box and the editor still open; then Cancel, Cancel: nothing changed.
void LineConstantsTest::refusedEntriesKeepTheEditorOpen() {
    QFETCH(int, edit);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, focus);
    testsupport::StartedViewer v({g_record});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    LineConstRecord stale;
    stale.ctSet = 7;
    stale.ptSet = static_cast<uint16_t>(st.Disp.SouIndex[0] + 1);
    stale.x1 = 0.4f;
    ReplaceLineConstants(st, {stale});
    st.Setting.bModified = 0;
    const std::vector<uint8_t> before = StoreBlock();

    platform::MessageBoxRecorder boxes;
    bool refusedAndOpen = false;
    QString focused;
    platform::DialogHookScope hook([&](QDialog& d) -> int {
        if (d.objectName() == QString::number(lcdlg::kEditDialog)) {
            d.show();
            if (edit < 0) EnterDemoLine(d);
            if (field != 0) Type(d, field, text.toLatin1().constData());
            QSignalSpy finished(&d, &QDialog::finished);
            Click(d, 1);
            refusedAndOpen = finished.isEmpty() && d.isVisible();
            if (QWidget* f = d.focusWidget()) focused = f->objectName();
            Click(d, 2);
            return d.result();
        }
        auto* list = Ctl<QTreeWidget>(d, lcdlg::kList);
        if (!list || list->topLevelItemCount() != 1) return QDialog::Rejected;
        if (edit >= 0) {
            list->setCurrentItem(list->topLevelItem(edit));
            Click(d, lcdlg::kEdit);
        } else {
            Click(d, lcdlg::kAdd);
        }
        if (list->topLevelItemCount() != 1) return QDialog::Accepted;  // a record was taken
        Click(d, 2);
        return d.result();
    });
    QVERIFY(v.frame()->RunCommand(cmd::LineConstants));
    QCOMPARE(boxes.Count(), size_t(1));
    QCOMPARE(QString::fromStdString(boxes.Last().text), message);
    QVERIFY(refusedAndOpen);
    QCOMPARE(focused, QString::number(focus));
    QVERIFY(StoreBlock() == before);
    QCOMPARE(st.Setting.bModified, 0);
}

void LineConstantsTest::cancelAndUnchangedOkLeaveTheRecord() {
    testsupport::StartedViewer v({g_record});
    QVERIFY(v.ok);
    RecordStore& st = Store();
    LineConstRecord r;
    r.ctSet = static_cast<uint16_t>(st.Disp.SouIndex[1] + 1);
    r.ptSet = static_cast<uint16_t>(st.Disp.SouIndex[0] + 1);
    r.ratioFlag = 3;  // a value the check box does not show: kept while it is left alone
    r.x0 = 1.2f;
    r.x1 = 0.4f;
    ReplaceLineConstants(st, {r});
    // Bytes past the last whole record, as a file may carry them.
    st.LineConst.resize(40, 0xEE);
    st.LineConstHead.total = 12 + 40;
    st.Setting.bModified = 0;
    const std::vector<uint8_t> before = StoreBlock();

    // Delete, then Cancel.
    {
        platform::DialogHookScope hook([&](QDialog& d) -> int {
            auto* list = Ctl<QTreeWidget>(d, lcdlg::kList);
            if (!list) return QDialog::Rejected;
            list->setCurrentItem(list->topLevelItem(0));
            Click(d, lcdlg::kDelete);
            if (list->topLevelItemCount() != 0) return QDialog::Accepted;
            Click(d, 2);
            return d.result();
        });
        QVERIFY(v.frame()->RunCommand(cmd::LineConstants));
    }
    QVERIFY(StoreBlock() == before);
    QCOMPARE(st.Setting.bModified, 0);

    // Edit... on the first record with the editor driven by `editor`, then OK.
    auto editFirst = [&](const std::function<void(QDialog&)>& editor) {
        platform::DialogHookScope hook([&](QDialog& d) -> int {
            if (d.objectName() == QString::number(lcdlg::kEditDialog)) {
                editor(d);
                Click(d, 1);
                return d.result();
            }
            auto* list = Ctl<QTreeWidget>(d, lcdlg::kList);
            if (!list) return QDialog::Rejected;
            list->setCurrentItem(list->topLevelItem(0));
            Click(d, lcdlg::kEdit);
            Click(d, 1);
            return d.result();
        });
        return v.frame()->RunCommand(cmd::LineConstants);
    };

    // Edit... and OK on both without changing a thing: the record as it was.
    QVERIFY(editFirst([](QDialog&) {}));
    QVERIFY(StoreBlock() == before);
    QCOMPARE(st.Setting.bModified, 0);

    // The ratio box ticked: 1, and the record changed.
    bool wasClear = false;
    QVERIFY(editFirst([&](QDialog& d) {
        auto* box = Ctl<QCheckBox>(d, lcdlg::kRatio);
        wasClear = box && !box->isChecked();
        if (box) box->setChecked(true);
    }));
    QVERIFY(wasClear);
    QCOMPARE(StoredLineConstants(st).at(0).ratioFlag, uint16_t(1));
    QCOMPARE(st.Setting.bModified, 1);
    QCOMPARE(st.LineConstHead.total, uint32_t(12 + 32));
}

QTEST_MAIN(LineConstantsTest)
#include "line_constants_qtest.moc"
