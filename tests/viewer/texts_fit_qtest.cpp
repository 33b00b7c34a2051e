// Every result window and list of the viewer and of its plug-ins, opened at its own size in the
// running viewer (offscreen, the real fonts), shows the whole of every text it draws: the
// measurement windows, each plug-in window, the status bar's panes, the RMS list, the AC and
// DC element pages and the relay page (their lists' columns against their captions and cells),
// and every dialog the frame's menus, the plug-in windows' menus and the pages open. A text
// drawn elided or with a mnemonic's "&" counts as cut. The record is a fault with long values:
// primary kV and kA, times of five digits, cursors on both sides of cursor 0.
#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QComboBox>
#include <QProcess>
#include <QStringEncoder>
#include <QtTest/QtTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "ElemConf/AcDcPages.h"
#include "ElemConf/ElemConfApi.h"
#include "ElemConf/YousoSheet.h"
#include "ElemConf/core/RelayCatalog.h"
#include "ElemConf/core/RelayPage.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "platform/FixedStr.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/ForeignNames.h"
#include "tests/support/StartedViewer.h"
#include "tests/viewer/MeasureCommands.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/core/PrintLayout.h"
#include "viewer/COndraApp.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/Measure.h"
#include "viewer/dialogs/ComtradeDialogs.h"
#include "viewer/measure/MeasureWindows.h"

using namespace viewer;
using testsupport::DrawnTexts;
using testsupport::NarrowColumns;
using testsupport::TextsOutside;

namespace {

std::string WriteLongValuesRecord(const std::string& dir) {
    SyntheticRecordOptions o;
    o.frequency = 4800;
    o.length = 60000;  // 12.5 s: times of five digits
    o.trigger = 50000;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    for (int c = 0; c < kAnalogChannels; ++c) {
        OscChannelRecord& r = st.Channels[c];
        // 66 kV feeders with a fault current of about 12 kA: line 1 in V and A, line 2 in kV
        // and kA; secondary values through ratios of 600 and 2000.
        const bool voltage = (c % 8) < 4;
        const bool second = c >= 8;
        r.Unit = voltage ? (second ? 128 : 0) : (second ? 129 : 1);
        r.Conv = voltage ? (second ? 210.0 : 0.21) : (second ? 1500.0 : 1.5);
        r.RatioOsc = voltage ? 600 : 2000;
        r.RatioRy = r.RatioOsc;
        std::snprintf(r.Name, sizeof r.Name, "Feeder %d Westbrook %s", c / 8 + 1,
                      SyntheticElementName(c));
    }
    ViewerState& d = st.Disp;
    d.Time = 49000;
    d.Active = 0;
    d.JikoFirst = 0;
    d.X_Width = 1.0;
    d.Y_Width = 0.2;
    // Cursor 0 in the fault, the others before and after it (negative and long differences).
    const int32_t at[kCursors] = {50100, 2000, 50196, 59000, 40000, 50300, 3000, 58000, 45000};
    for (int k = 0; k < kCursors; ++k) d.NewLine[k] = at[k], d.CursorOnOff[k] = 0;
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    const std::string path = dir + "long.osc";
    WriteFileAtomically(path, bytes.data(), bytes.size());
    return path;
}

int SlotOf(int templateId) {
    for (int i = 0; i < CMainFrame::kResultWindows; ++i)
        if (measure::TemplateOfSlot(i) == templateId) return i;
    return -1;
}

// A record's configuration ended with ten rows at 1000 Hz, its stamps and format, and parsed.
comtrade::Record WithRateAndStamps(comtrade::Record r) {
    std::string& t = r.cfgBytes;
    t += "50\r\n1\r\n1000,10\r\n01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.010000\r\n"
         "ASCII\r\n1\r\n";
    std::string error;
    std::vector<std::string> notes;
    comtrade::ParseConfig(reinterpret_cast<const uint8_t*>(t.data()), t.size(), r.cfg, error,
                          notes);
    return r;
}

// A COMTRADE record of another recorder with more channels than the store holds, long names,
// circuits, units and ranges: the selection dialog lists every one of them.
comtrade::Record LongComtradeRecord() {
    comtrade::Record r;
    std::string& t = r.cfgBytes;
    t = "Westbrook 275kV Substation,Feeder Protection Relay 7SA87,2013\r\n60,24A,36D\r\n";
    static const char* kPhase[3] = {"A", "B", "C"};
    for (int i = 0; i < 24; ++i)
        t += std::to_string(i + 1) + ",Westbrook Feeder " + std::to_string(i / 6 + 1) +
             (i % 6 < 3 ? " Voltage " : " Current ") + kPhase[i % 3] + "," + kPhase[i % 3] +
             ",Line Westbrook-Eastfield " + std::to_string(i / 6 + 1) + "," +
             (i % 6 < 3 ? "kV" : "kA") +
             ",0.000123456789,-0.5,0,-2147483647,2147483647,275000,110,P\r\n";
    for (int i = 0; i < 36; ++i)
        t += std::to_string(i + 1) + ",Breaker failure protection stage " + std::to_string(i + 1) +
             ",,Line Westbrook-Eastfield 1,0\r\n";
    return WithRateAndStamps(std::move(r));
}

// A record written by a Chinese recorder: its station, device, channel names, circuits and
// units in GB18030, which code page 932 cannot spell.
comtrade::Record Gb18030ComtradeRecord() {
    QStringEncoder gb("GB18030");
    const auto bytes = [&gb](const char* utf8) {
        const QByteArray b = gb.encode(QString::fromUtf8(utf8));
        return std::string(b.constData(), static_cast<size_t>(b.size()));
    };
    comtrade::Record r;
    std::string& t = r.cfgBytes;
    t = bytes("南瑞继保,220kV线路保护装置,1999") + "\r\n6,4A,2D\r\n";
    static const char* kNames[4] = {"系统A相电压", "系统B相电压", "系统C相电压", "线路零序电流"};
    static const char* kPhase[4] = {"A", "B", "C", "N"};
    for (int i = 0; i < 4; ++i)
        t += std::to_string(i + 1) + "," + bytes(kNames[i]) + "," + kPhase[i] + "," +
             bytes("220kV线路") + "," + (i < 3 ? "kV" : "A") +
             ",0.01,0,0,-32767,32767,2200,100,P\r\n";
    t += "1," + bytes("断路器跳闸") + ",," + bytes("220kV线路") + ",0\r\n";
    t += "2," + bytes("重合闸动作") + ",," + bytes("220kV线路") + ",0\r\n";
    return WithRateAndStamps(std::move(r));
}

// Each of the texts appears whole among those drawn. A text of several scripts is drawn in
// pieces (one for each run of a script), each where the one before it ends: they are joined.
QStringList TextsNotDrawn(const std::vector<testsupport::DrawnText>& drawn,
                          const QStringList& wanted, const QString& what) {
    QStringList joined;
    for (size_t i = 0; i < drawn.size(); ++i) {
        QString t = drawn[i].text;
        while (i + 1 < drawn.size() &&
               std::abs(drawn[i + 1].cell.bottom() - drawn[i].cell.bottom()) < 4 &&
               std::abs(drawn[i + 1].cell.left() - drawn[i].cell.right()) < 1.5)
            t += drawn[++i].text;
        joined << t;
    }
    QStringList out;
    for (const QString& w : wanted) {
        bool found = false;
        for (const QString& t : joined) found = found || t.contains(w);
        if (!found)
            out << QStringLiteral("%1: \"%2\" not drawn whole in:\n  %3")
                       .arg(what, w, joined.join(QStringLiteral("\n  ")));
    }
    return out;
}

std::set<QWidget*> VisibleDialogs() {
    std::set<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible()) out.insert(w);
    return out;
}

// Texts drawn elided (a "…" in place of their end) or with the "&" of a mnemonic, which marks
// its letter and is never drawn.
QStringList GarbledTexts(const std::vector<testsupport::DrawnText>& texts, const QString& what) {
    QStringList out;
    for (const testsupport::DrawnText& t : texts) {
        if (t.text.contains(QChar(0x2026)))
            out << QStringLiteral("%1: \"%2\" elided").arg(what, t.text);
        if (t.text.contains('&'))
            out << QStringLiteral("%1: \"%2\" shows a mnemonic's &").arg(what, t.text);
    }
    return out;
}

// The texts of a window that lie outside its client area, are elided or show an "&"; none
// drawn at all is a fault too.
QStringList CutTexts(QWidget& w, const QString& what) {
    const auto texts = DrawnTexts(w);
    if (texts.empty()) return {what + QStringLiteral(": no text drawn")};
    return TextsOutside(texts, QRectF(w.rect()), what) + GarbledTexts(texts, what);
}

// Every list of a window, each column against its caption and cells.
QStringList NarrowColumnsOf(QWidget& w, const QString& what) {
    QStringList out;
    for (QTreeWidget* list : w.findChildren<QTreeWidget*>())
        if (list->isVisible()) out << NarrowColumns(*list, what + " " + list->objectName());
    return out;
}

// A dialog at its own size: its texts, its lists' columns and, for a sheet, every page.
QStringList DialogTexts(QDialog& dlg) {
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) return {dlg.windowTitle() + ": not shown"};
    const QString what = QStringLiteral("dialog \"%1\"").arg(dlg.windowTitle());
    QStringList out;
    if (auto* tabs = dlg.findChild<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            out << CutTexts(dlg, what + " page " + tabs->tabText(i))
                << NarrowColumnsOf(dlg, what + " page " + tabs->tabText(i));
        }
    } else {
        out << CutTexts(dlg, what) << NarrowColumnsOf(dlg, what);
    }
    return out;
}

// Opens every enabled plug-in window from the "&Analyze" menu (a modal dialog on the way is
// cancelled) and hands each new window, shown, to look; returns them.
std::vector<QPointer<QWidget>> OpenPluginWindows(CMainFrame& frame,
                                                 const std::function<void(QWidget&)>& look) {
    std::vector<QPointer<QWidget>> opened;
    platform::DialogHookScope hook([](QDialog&) { return int(QDialog::Rejected); });
    for (QAction* bar : frame.menuBar()->actions()) {
        if (bar->text() != QStringLiteral("&Analyze") || bar->menu() == nullptr) continue;
        for (QAction* a : bar->menu()->actions()) {
            if (a->isSeparator() || !a->data().isValid()) continue;
            frame.UpdateCommandUI();
            if (!a->isEnabled()) continue;
            const std::set<QWidget*> before = VisibleDialogs();
            a->trigger();
            QCoreApplication::processEvents();
            for (QWidget* w : VisibleDialogs()) {
                if (before.count(w)) continue;
                if (!QTest::qWaitForWindowExposed(w)) qWarning() << w->windowTitle() << "not shown";
                look(*w);
                opened.emplace_back(w);
            }
        }
    }
    return opened;
}

// Runs the RMS list and hands its view, shown at its own size, to look; false when the list's
// view was not there.
bool LookAtRmsList(CMainFrame& frame, const std::function<void(QWidget&)>& look) {
    bool saw = false;
    platform::DialogHookScope hook([&](QDialog& dlg) {
        dlg.show();
        if (QTest::qWaitForWindowExposed(&dlg))
            if (auto* view = dlg.findChild<QWidget*>(QStringLiteral("RmsList"))) {
                saw = true;
                look(*view);
            }
        return int(QDialog::Accepted);
    });
    return frame.RunCommand(cmd::RmsList) && saw;
}

// Closes each window with Esc, as a user would; false when one stays up.
bool CloseWithEscape(std::vector<QPointer<QWidget>>& windows) {
    for (QPointer<QWidget>& w : windows) {
        if (w.isNull()) continue;
        QTest::keyClick(w, Qt::Key_Escape);
        if (!QTest::qWaitFor([&] { return w.isNull() || !w->isVisible(); })) return false;
    }
    return true;
}

// The texts of a PDF's pages (pdftotext), its lines joined by blanks ("" when unreadable).
QString PdfText(const std::string& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).replace('\n', ' ');
}

QStringList Utf8List(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& t : texts) out << QString::fromStdString(t);
    return out;
}

// The actions of a menu bar and its menus (submenus included), in order.
QList<QAction*> MenuActions(QWidget& w) {
    QList<QAction*> out;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            if (a->menu() != nullptr)
                walk(a->menu()->actions());
            else
                out << a;
        }
    };
    for (QMenuBar* bar : w.findChildren<QMenuBar*>()) walk(bar->actions());
    return out;
}

}  // namespace

class TextsFitTest : public QObject {
    Q_OBJECT
    std::string dir_;

private slots:
    void initTestCase() {
        dir_ = testsupport::PrepareViewerArea("viewer_texts_fit");
        measure::InstallMeasureWindows();
    }

    // The check itself: a label narrower than its text is found, a wide one is not.
    void aCutTextIsFound() {
        QLabel label(QStringLiteral("180.0msec from start"));
        label.setFixedWidth(40);
        QCOMPARE(CutTexts(label, "narrow").size(), 1);
        label.setFixedWidth(label.sizeHint().width());
        QVERIFY2(CutTexts(label, "wide").isEmpty(), qPrintable(CutTexts(label, "wide").join('\n')));
    }

    void everyWindowShowsAllItsTexts() {
        testsupport::StartedViewer v({WriteLongValuesRecord(dir_)});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        ViewerSettings& s = Store().Setting;
        s.HenseiType = 0;
        s.Flag_PF = 1;
        s.Flag_FL2 = 1;
        s.Flag_DiffVolt = 1;
        // The line constants of line 1 (currents and voltages of set 1, the parallel line's
        // residual current in set 2), for the fault locator's lines.
        const uint16_t sets[4] = {1, 2, 1, 0};
        const float constants[6] = {0.41234f, 1.23456f, 0.05432f, 0.39876f, 0.12345f, 0.67890f};
        Store().LineConst.assign(32, 0);
        std::memcpy(Store().LineConst.data(), sets, sizeof sets);
        std::memcpy(Store().LineConst.data() + 8, constants, sizeof constants);
        s.LineConstCount = 1;
        platform::MessageBoxRecorder boxes;
        QStringList cut;
        QStringList seen;  // the titles of the dialogs looked at

        // The measurement windows of the viewer.
        std::vector<testsupport::MeasureCommand> measures(std::begin(testsupport::kMeasureCommands),
                                                          std::end(testsupport::kMeasureCommands));
        measures.push_back({cmd::DiffVoltValue, 199, "Difference Voltage Value"});
        for (const testsupport::MeasureCommand& m : measures) {
            QVERIFY2(frame->RunCommand(m.command), m.caption);
            QWidget* w = frame->ResultWindow(SlotOf(m.templateId));
            QVERIFY2(w, m.caption);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            cut << CutTexts(*w, QString::fromLatin1(m.caption));
        }
        // The Phase window's first line where the reference carries no signal at the cursor
        // (a reference of two digits whose samples are zero), in either language.
        {
            constexpr int kSilent = kAnalogChannels - 1;
            std::vector<int16_t> kept(Store().Analog[kSilent],
                                      Store().Analog[kSilent] + kMaxSamples);
            std::fill(Store().Analog[kSilent], Store().Analog[kSilent] + kMaxSamples, int16_t{0});
            const int32_t reference = Store().Disp.Kijun_ch;
            Store().Disp.Kijun_ch = kSilent;
            QWidget* w = frame->ResultWindow(SlotOf(measure::kPhaseTemplate));
            QVERIFY(w);
            for (int language : {1, 0}) {
                s.Flag_Language = language;
                const QString what =
                    QStringLiteral("Phase, silent reference, language %1").arg(language);
                const auto texts = DrawnTexts(*w);
                const QString line = language == 1 ? QStringLiteral(" Ref 16: no signal")
                                                   : QString::fromUtf8(" 基準16CH:信号なし");
                // A line may be drawn in pieces of one font each.
                QString all;
                for (const auto& t : texts) all += t.text;
                QVERIFY2(all.startsWith(line), qPrintable(what + ": " + all));
                cut << CutTexts(*w, what);
            }
            s.Flag_Language = 1;
            Store().Disp.Kijun_ch = reference;
            std::copy(kept.begin(), kept.end(), Store().Analog[kSilent]);
        }

        // Each plug-in window, opened from the "&Analyze" menu (a modal dialog on the way is
        // cancelled), in its plain layout and in its larger one (power factor, fault locator);
        // Esc closes it again between the two.
        for (int larger : {0, 1}) {
            s.Flag_PF = larger;
            s.Flag_FL2 = larger;
            std::vector<QPointer<QWidget>> opened =
                OpenPluginWindows(*frame, [&](QWidget& w) { cut << CutTexts(w, w.windowTitle()); });
            QVERIFY2(opened.size() >= 6, qPrintable(QString::number(opened.size())));
            // The dialogs each window's own menus open (printing and leaving left out).
            {
                platform::DialogHookScope check([&](QDialog& dlg) {
                    cut << DialogTexts(dlg);
                    seen << dlg.windowTitle();
                    return int(QDialog::Rejected);
                });
                for (QPointer<QWidget>& w : opened) {
                    if (w.isNull()) continue;
                    for (QAction* a : MenuActions(*w)) {
                        const QString t = a->text();
                        if (t.contains("Print") || t.contains("xit") || t.contains("Close") ||
                            t.contains("Copy") || !a->isEnabled() || w.isNull())
                            continue;
                        a->trigger();
                        QCoreApplication::processEvents();
                    }
                }
            }
            QVERIFY(CloseWithEscape(opened));
        }

        // The line-constant dialog on the record's line and its record editor, each at its own
        // size; then the impedance window when no record is for its sets (it names them).
        {
            QStringList seen;
            platform::DialogHookScope hook([&](QDialog& dlg) {
                dlg.show();
                if (QTest::qWaitForWindowExposed(&dlg)) {
                    seen << dlg.windowTitle();
                    cut << CutTexts(dlg, dlg.windowTitle());
                    if (auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("1501"))) {
                        cut << NarrowColumns(*list, dlg.windowTitle());
                        list->setCurrentItem(list->topLevelItem(0));
                        if (auto* edit = dlg.findChild<QPushButton*>(QStringLiteral("1503")))
                            edit->click();
                    }
                }
                return int(QDialog::Rejected);
            });
            QVERIFY(frame->RunCommand(cmd::LineConstants));
            QCOMPARE(seen, (QStringList{"Line Constants", "Line Constant"}));
        }
        {
            // The impedance window when no record is for its sets (it names them), and with
            // constants no line has, as another program may have stored them (it says so): every
            // text stays inside the window whatever the values.
            s.Flag_FL2 = 1;
            const float wild[6] = {-123456.7f, -1.2f, 1e30f, -3.4e38f, 1e20f, -98765.4f};
            struct Case {
                const char* name;
                std::function<void(bool)> set;  // true: the case's state, false: back
                const char* says;
            };
            const Case cases[] = {
                {"Impedance,FL without line constants",
                 [](bool on) { Store().Disp.SouIndex[1] = on ? 1 : 0; },
                 "add them with Settings > Line Constants..."},
                {"Impedance,FL with constants no line has",
                 [&](bool on) {
                     std::memcpy(Store().LineConst.data() + 8, on ? wild : constants, sizeof wild);
                 },
                 "Line constants: R0 must be 0 or more."},
            };
            for (const Case& c : cases) {
                c.set(true);
                platform::DialogHookScope hook([](QDialog&) { return int(QDialog::Rejected); });
                QPointer<QWidget> imp;
                for (QAction* bar : frame->menuBar()->actions())
                    if (bar->text() == QStringLiteral("&Analyze") && bar->menu())
                        for (QAction* a : bar->menu()->actions())
                            // The menu text is the one of the start (the plain layout's).
                            if (a->text().startsWith(QStringLiteral("&Impedance"))) {
                                const std::set<QWidget*> before = VisibleDialogs();
                                a->trigger();
                                QCoreApplication::processEvents();
                                for (QWidget* w : VisibleDialogs())
                                    if (!before.count(w)) imp = w;
                            }
                QVERIFY2(imp, c.name);
                QVERIFY(QTest::qWaitForWindowExposed(imp));
                QStringList texts;
                for (const testsupport::DrawnText& d : DrawnTexts(*imp)) texts << d.text;
                QVERIFY2(texts.contains(QString::fromLatin1(c.says)),
                         qPrintable(QString(c.name) + "\n" + texts.join('\n')));
                cut << CutTexts(*imp, QString::fromLatin1(c.name));
                QTest::keyClick(imp, Qt::Key_Escape);
                QTRY_VERIFY(imp.isNull() || !imp->isVisible());
                c.set(false);
            }
        }

        // The status bar's time panes.
        frame->OnStateChanged(CMainFrame::kStateCursor);
        for (int i = 1; i <= 10; ++i) {
            auto* pane = frame->statusBar()->findChild<QLabel*>(QStringLiteral("pane%1").arg(i));
            QVERIFY(pane);
            QVERIFY(!pane->text().isEmpty());
            cut << TextsOutside(DrawnTexts(*pane), QRectF(pane->contentsRect()),
                                QStringLiteral("status pane %1").arg(i));
        }

        // The RMS list at its own size.
        QVERIFY(LookAtRmsList(*frame, [&](QWidget& view) {
            cut << CutTexts(view, QStringLiteral("List RMS Value"));
        }));

        // The AC and DC element lists with the record's channels, as the settings sheet shows
        // them.
        {
            elemconf::ResourceScope resources(GetYousoInstAcDc());
            CYousoSheet sheet("Set Element", nullptr, 0);
            sheet.m_acPage.data.title = "Westbrook 66kV";
            sheet.m_dcPage.data.title = "Westbrook 66kV";
            std::memcpy(sheet.m_acPage.data.channels, Store().Channels,
                        sizeof sheet.m_acPage.data.channels);
            std::memcpy(sheet.m_dcPage.data.channels, Store().Channels + kAnalogChannels,
                        sizeof sheet.m_dcPage.data.channels);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            cut << NarrowColumns(*sheet.m_acPage.list(), QStringLiteral("AC list"));
            sheet.tabs()->setCurrentIndex(1);
            QTRY_VERIFY(sheet.m_dcPage.list()->isVisible());
            cut << NarrowColumns(*sheet.m_dcPage.list(), QStringLiteral("DC list"));
            cut << CutTexts(sheet.m_dcPage, QStringLiteral("DC page"));
            // The editors of both pages.
            {
                platform::DialogHookScope check([&](QDialog& dlg) {
                    cut << DialogTexts(dlg);
                    seen << dlg.windowTitle();
                    return int(QDialog::Rejected);
                });
                sheet.m_dcPage.list()->setCurrentItem(sheet.m_dcPage.list()->topLevelItem(0));
                QMetaObject::invokeMethod(sheet.m_dcPage.findChild<QAbstractButton*>("1009"),
                                          "click");
                sheet.tabs()->setCurrentIndex(0);
                QCoreApplication::processEvents();
                cut << CutTexts(sheet.m_acPage, QStringLiteral("AC page"));
                sheet.m_acPage.list()->setCurrentItem(sheet.m_acPage.list()->topLevelItem(0));
                QMetaObject::invokeMethod(sheet.m_acPage.findChild<QAbstractButton*>("1000"),
                                          "click");
            }
            sheet.hide();
        }
        // The COMTRADE channel selection, and the import notes (their lines within the width of
        // their scroll area, however many; the window's button below them).
        {
            const comtrade::Record record = LongComtradeRecord();
            QCOMPARE(int(record.cfg.analog.size()), 24);
            CComtradeSelectDlg select(record, comtrade::DefaultSelection(record), frame);
            select.show();
            QVERIFY(QTest::qWaitForWindowExposed(&select));
            cut << CutTexts(select, QStringLiteral("Select COMTRADE Channels"));
            cut << NarrowColumns(*select.AnalogList(), QStringLiteral("COMTRADE analog list"));
            cut << NarrowColumns(*select.DigitalList(), QStringLiteral("COMTRADE digital list"));
            select.hide();

            comtrade::ImportInfo& info = comtrade::CurrentImport();
            const comtrade::ImportInfo kept = info;
            info.fromComtrade = true;
            info.revision = 2013;
            info.path = std::string(dir_) + "records/Westbrook/2024-01-02/feeder-protection-7.cfg";
            info.startStamp = "02/01/2024,03:04:05.123456789";
            info.triggerStamp = "02/01/2024,03:04:05.223456789";
            info.timeCode = "-5h30";
            info.localCode = "+10h45";
            for (int i = 0; i < 24; ++i)
                info.notes.push_back("analog " + std::to_string(i + 1) + " 'Westbrook Feeder " +
                                     std::to_string(i / 6 + 1) +
                                     " Voltage': requantized to 16 bits, step 0.000123456789 kV, "
                                     "largest error 0.0000617283945 kV");
            QWidget* notes = dialogs::ShowImportNotes(frame);
            QVERIFY(QTest::qWaitForWindowExposed(notes));
            QWidget* view = dialogs::ImportNotesView();
            cut << TextsOutside(DrawnTexts(*view), QRectF(view->rect()),
                                QStringLiteral("Import notes"));
            QVERIFY(view->mapTo(notes, QPoint(view->width(), 0)).x() <= notes->width());
            auto* buttons = notes->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            cut << CutTexts(*buttons, QStringLiteral("Import notes button"));
            notes->hide();
            info = kept;
        }
        // The same windows with a Chinese recorder's names (GB18030 in its file) and the notes
        // of a Portuguese one: every character drawn, none a box or a question mark.
        {
            const comtrade::Record record = Gb18030ComtradeRecord();
            QCOMPARE(int(record.cfg.analog.size()), 4);
            comtrade::Selection sel = comtrade::DefaultSelection(record);
            sel.codePage = "GB18030";
            CComtradeSelectDlg select(record, sel, frame);
            select.show();
            QVERIFY(QTest::qWaitForWindowExposed(&select));
            const QString what = QStringLiteral("Select COMTRADE Channels (GB18030)");
            const auto drawn = DrawnTexts(select);
            cut << CutTexts(select, what) << testsupport::MissingGlyphs(drawn, what);
            cut << TextsNotDrawn(drawn,
                                 QStringList{QString::fromUtf8("系统A相电压"),
                                             QString::fromUtf8("线路零序电流"),
                                             QString::fromUtf8("220kV线路"),
                                             QString::fromUtf8("重合闸动作")},
                                 what);
            cut << NarrowColumns(*select.AnalogList(), what + " analog list");
            cut << NarrowColumns(*select.DigitalList(), what + " digital list");
            select.hide();

            comtrade::ImportInfo& info = comtrade::CurrentImport();
            const comtrade::ImportInfo kept = info;
            info = comtrade::ImportInfo();
            info.fromComtrade = true;
            info.revision = 1999;
            info.path = "/records/南瑞继保/220kV线路.cfg";
            info.notes = {"station name in full: Estação de Medição",
                          "analog 1 '系统A相电压' of circuit '220kV线路': their full texts are "
                          "above, the store holds 32 bytes of code page 932"};
            info.header = "Relatório de falta: 220kV线路, Medição São João";
            QWidget* notes = dialogs::ShowImportNotes(frame);
            QVERIFY(QTest::qWaitForWindowExposed(notes));
            QWidget* view = dialogs::ImportNotesView();
            const auto texts = DrawnTexts(*view);
            const QString notesWhat = QStringLiteral("Import notes (GB18030, Latin-1)");
            cut << TextsOutside(texts, QRectF(view->rect()), notesWhat)
                << testsupport::MissingGlyphs(texts, notesWhat)
                << TextsNotDrawn(texts,
                                 QStringList{QString::fromUtf8("Estação de Medição"),
                                             QString::fromUtf8("'系统A相电压'"),
                                             QString::fromUtf8("南瑞继保/220kV线路.cfg"),
                                             QString::fromUtf8("Medição São João")},
                                 notesWhat);
            notes->hide();
            info = kept;
        }

        // The relay sheet at its own size with relays of long ranges and names, each selected
        // in turn (the parameter list follows), and the page's dialogs.
        {
            elemconf::ResourceScope resources(GetYousoInstRy());
            CYousoSheet sheet("Relay");
            elemconf::RyPageData& d = sheet.m_ryPage.data;
            for (auto& reg : d.relays)
                for (auto& slot : reg) elemconf::ClearRelaySlot(slot);
            const int types[] = {0, 3, 23, 45, 13, 21, 59, 67};
            for (int i = 0; i < 8; ++i)
                QVERIFY(elemconf::MakeNewRelay(elemconf::BuiltInCatalogue(), types[i],
                                               d.relays[0][i]));
            for (int r = 0; r < kRelayRegistrations; ++r)
                std::snprintf(d.names[r], sizeof d.names[r], "Westbrook line %d", r + 1);
            d.title = "Westbrook 66kV";
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            auto* relays = sheet.m_ryPage.findChild<QListWidget*>("1016");
            QVERIFY(relays);
            for (int i = 0; i < 8; ++i) {
                relays->setCurrentRow(i);
                QCoreApplication::processEvents();
                const QString what = QStringLiteral("relay page, type %1").arg(types[i]);
                cut << CutTexts(sheet.m_ryPage, what) << NarrowColumnsOf(sheet.m_ryPage, what);
            }
            relays->setCurrentRow(1);
            auto* parameters = sheet.m_ryPage.findChild<QTreeWidget*>("1022");
            QVERIFY(parameters);
            parameters->setCurrentItem(parameters->topLevelItem(0));
            platform::DialogHookScope check([&](QDialog& dlg) {
                cut << DialogTexts(dlg);
                seen << dlg.windowTitle();
                return int(QDialog::Rejected);
            });
            for (int id : {1017, 1025, 1026, 1024})  // Add, Edit name, Parameter, Colour
                QMetaObject::invokeMethod(
                    sheet.m_ryPage.findChild<QAbstractButton*>(QString::number(id)), "click");
            sheet.hide();
        }

        // Every dialog of the frame's menus, cancelled once it has been looked at.
        {
            platform::DialogHookScope check([&](QDialog& dlg) {
                cut << DialogTexts(dlg);
                seen << dlg.windowTitle();
                return int(QDialog::Rejected);
            });
            for (QAction* a : MenuActions(*frame)) {
                const QString t = a->text();
                const bool opensDialog = t.contains("...") || t == "Property" ||
                                         t == "Adjust Time Axis" || t == "Adjust CT" ||
                                         t == "Difference Voltage Setting";
                if (!opensDialog || t.startsWith("&Open") || t.startsWith("Save")) continue;
                frame->UpdateCommandUI();
                if (!a->isEnabled()) continue;
                a->trigger();
                QCoreApplication::processEvents();
            }
        }
        qInfo().noquote() << "dialogs looked at:" << seen.join(", ");
        for (const char* title : {"Display Continuously", "Setting Frequency Spectrum",
                                  "Setting Locus", "Setting AC Element", "Setting DC Element",
                                  "Add Relay", "Change Name", "Relay Parameter", "Property",
                                  "Print Setup", "Options"})
            QVERIFY2(seen.contains(QString::fromLatin1(title)), title);
        for (const QString& line : cut) qWarning().noquote() << line;  // every one, untruncated
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 texts cut").arg(cut.size())));
    }

    // Records of other makers whose names code page 932 cannot keep (a Chinese, a Russian and
    // Ukrainian, a Portuguese one): each of their names is drawn whole, every character with a
    // font that has it, wherever the viewer shows or prints a name (the name pane, the title,
    // the RMS list, the fault-start window, the property and phase-set dialogs, the recorder and
    // time-expanded pages), and every window, plug-in window and dialog keeps its texts inside.
    void everyWindowShowsForeignNamesWhole() {
        for (const testsupport::ForeignNames& r : testsupport::ForeignNameRecords()) {
            const QString tag = QString::fromLatin1(r.tag);
            const std::string cfg = testsupport::WriteForeignRecord(r, dir_);
            testsupport::StartedViewer v({cfg});
            QVERIFY2(v.ok, r.tag);
            CMainFrame* frame = v.frame();
            platform::MessageBoxRecorder boxes;
            QStringList cut;
            const QStringList channels = Utf8List({r.analog[0], r.analog[1], r.analog[2],
                                                   r.analog[3], r.analog[4], r.analog[5],
                                                   r.digital[0], r.digital[1]});
            const QString circuit = QString::fromUtf8(r.circuit);
            const QString station = QString::fromUtf8(r.station);
            const QString device = QString::fromUtf8(r.device);

            // The name pane: every channel's name and line.
            QWidget* names = frame->findChild<QWidget*>(QStringLiteral("CYousoView"));
            QVERIFY(names);
            names->update();
            QCoreApplication::processEvents();
            {
                const auto drawn = DrawnTexts(*names);
                const QString what = tag + " name pane";
                cut << TextsNotDrawn(drawn, channels + QStringList{circuit}, what)
                    << testsupport::MissingGlyphs(drawn, what);
            }
            // The title names the device.
            if (!frame->windowTitle().contains(device))
                cut << tag + " title: " + frame->windowTitle();

            // The measurement windows and the fault-start window.
            for (const testsupport::MeasureCommand& m : testsupport::kMeasureCommands) {
                QVERIFY2(frame->RunCommand(m.command), m.caption);
                QWidget* w = frame->ResultWindow(SlotOf(m.templateId));
                QVERIFY2(w, m.caption);
                QVERIFY(QTest::qWaitForWindowExposed(w));
                const auto drawn = DrawnTexts(*w);
                cut << CutTexts(*w, tag + " " + m.caption)
                    << testsupport::MissingGlyphs(drawn, tag + " " + m.caption);
            }
            {
                platform::DialogHookScope hook([](QDialog&) { return int(QDialog::Accepted); });
                QVERIFY(frame->RunCommand(cmd::FaultTime));
            }
            // The fault-start window ("Fault Time and RMS Value", template 194).
            QWidget* start = frame->ResultWindow(SlotOf(194));
            QVERIFY2(start, r.tag);
            QVERIFY(QTest::qWaitForWindowExposed(start));
            {
                const QString what = tag + " Fault Time and RMS Value";
                const auto drawn = DrawnTexts(*start);
                cut << CutTexts(*start, what) << testsupport::MissingGlyphs(drawn, what)
                    << TextsNotDrawn(drawn, channels.mid(0, 6), what);
            }
            // The RMS list.
            QVERIFY(LookAtRmsList(*frame, [&](QWidget& view) {
                const QString what = tag + " List RMS Value";
                const auto drawn = DrawnTexts(view);
                cut << CutTexts(view, what) << testsupport::MissingGlyphs(drawn, what)
                    << TextsNotDrawn(drawn, channels.mid(0, 6) + QStringList{circuit}, what);
            }));

            // Each plug-in window, opened from the "&Analyze" menu and closed again.
            {
                std::vector<QPointer<QWidget>> opened = OpenPluginWindows(*frame, [&](QWidget& w) {
                    const QString what = tag + " " + w.windowTitle();
                    cut << CutTexts(w, what) << testsupport::MissingGlyphs(DrawnTexts(w), what);
                });
                QVERIFY2(opened.size() >= 6, qPrintable(QString::number(opened.size())));
                QVERIFY(CloseWithEscape(opened));
            }

            // The property dialog names the station and the group; the phase-set dialog names
            // each set after its first channel.
            {
                QStringList dialogs;
                platform::DialogHookScope check([&](QDialog& dlg) {
                    dlg.show();
                    if (!QTest::qWaitForWindowExposed(&dlg)) return int(QDialog::Rejected);
                    const QString what = tag + " dialog " + dlg.windowTitle();
                    dialogs << dlg.windowTitle();
                    const auto drawn = DrawnTexts(dlg);
                    cut << CutTexts(dlg, what) << testsupport::MissingGlyphs(drawn, what);
                    if (dlg.windowTitle() == QStringLiteral("Property"))
                        cut << TextsNotDrawn(drawn, {station, device}, what);
                    if (dlg.objectName() == QStringLiteral("CSojunDlg") ||
                        dlg.windowTitle().contains(QStringLiteral("Phase"))) {
                        QStringList sets;
                        for (QComboBox* box : dlg.findChildren<QComboBox*>())
                            for (int i = 0; i < box->count(); ++i) sets << box->itemText(i);
                        for (const QString& want : {channels[0], channels[3]})
                            if (!sets.contains(want))
                                cut << what + ": no set named \"" + want + "\" in " +
                                           sets.join(QStringLiteral(", "));
                    }
                    return int(QDialog::Rejected);
                });
                QVERIFY(frame->RunCommand(cmd::Property));
                QVERIFY(frame->RunCommand(cmd::PhaseSeq));
                QCOMPARE(dialogs.size(), 2);
            }

            // The recorder page and the time-expanded page, printed to a PDF.
            for (int kind : {printing::kKindWave, printing::kKindNumeric}) {
                const std::string pdf = dir_ + r.tag + "_" + std::to_string(kind) + ".pdf";
                std::remove(pdf.c_str());
                setenv("ONDRA_PRINT_PDF", pdf.c_str(), 1);
                COndraView* view = frame->NumberView();
                view->m_nPrintStart = 0;
                view->m_nPrintCount = 2;
                view->m_nPrintKind = kind;
                view->Print();
                QTRY_VERIFY_WITH_TIMEOUT(!PdfText(pdf).isEmpty(), 10000);
                unsetenv("ONDRA_PRINT_PDF");
                const QString text = PdfText(pdf);
                const QString what = tag + (kind == printing::kKindWave ? " recorder page"
                                                                        : " time-expanded page");
                QStringList wanted = channels.mid(0, 6) + QStringList{station, device};
                if (kind == printing::kKindWave) wanted << circuit;
                for (const QString& w : wanted)
                    if (!text.contains(w)) cut << what + ": \"" + w + "\" not printed in " + text;
            }

            for (const QString& line : cut) qWarning().noquote() << line;
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: %2 texts cut or names not whole")
                                                   .arg(tag)
                                                   .arg(cut.size())));
            Store().Setting.bModified = 0;
            boxes.SetDefaultAnswer(platform::IDNO);
        }
    }
};

QTEST_MAIN(TextsFitTest)
#include "texts_fit_qtest.moc"
