// The windows the viewer opens beside its main window (every measurement window, every plug-in's
// window and their companions, the import notes, the wait notice) belong to the main window:
// under a real X server with a window manager (Xvfb and openbox), each is transient for the main
// window, stays above it after a click in the waveform pane, and is minimised with it.
//
// The window manager's view is read from the X server itself: xprop for the stacking order
// (_NET_CLIENT_LIST_STACKING, bottom to top), WM_TRANSIENT_FOR and WM_STATE, xdotool for a real
// click and for minimising, so what is checked is what a user sees.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest/QtTest>

#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "platform/qt/Dialog.h"
#include "tests/support/StartedViewer.h"
#include "tests/support/WindowManager.h"
#include "tests/viewer/FaultRecord.h"
#include "tests/viewer/MeasureCommands.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/dialogs/ComtradeDialogs.h"
#include "viewer/dialogs/CtDialog.h"
#include "viewer/measure/MeasureWindows.h"

namespace {

std::string g_dir;

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString Hex(WId id) { return QStringLiteral("0x%1").arg(static_cast<qulonglong>(id), 0, 16); }

// The managed client windows, bottom to top, as the window manager stacks them.
std::vector<WId> Stacking() {
    const QString out = Run("xprop", {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
    std::vector<WId> ids;
    const QRegularExpression re("0x[0-9a-fA-F]+");
    for (auto it = re.globalMatch(out.section('#', 1)); it.hasNext();)
        ids.push_back(static_cast<WId>(it.next().captured(0).toULongLong(nullptr, 16)));
    return ids;
}

// The window a window is transient for (0 when none).
WId TransientFor(WId id) {
    const QString out = Run("xprop", {"-id", Hex(id), "WM_TRANSIENT_FOR"});
    const QRegularExpressionMatch m = QRegularExpression("window id # (0x[0-9a-fA-F]+)").match(out);
    return m.hasMatch() ? static_cast<WId>(m.captured(1).toULongLong(nullptr, 16)) : 0;
}

// "Normal", "Iconic" or "Withdrawn".
QString WmState(WId id) {
    const QString out = Run("xprop", {"-id", Hex(id), "WM_STATE"});
    const QRegularExpressionMatch m = QRegularExpression("window state: (\\w+)").match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString Describe(QWidget* w) {
    return QStringLiteral("\"%1\" (%2)").arg(w->windowTitle(), Hex(w->winId()));
}

std::set<QWidget*> VisibleWindows() {
    std::set<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Desktop) out.insert(w);
    return out;
}

class PressCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++count;
        return false;
    }
};

}  // namespace

class WindowStackingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString missing = wm_.Start();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("xdotool is not installed (scripts/setup installs it)");
        g_dir = testsupport::PrepareViewerArea("viewer_window_stacking");
        // The features whose windows are looked at too: the difference voltage and the locus
        // window's vector companion.
        std::ofstream(g_dir + "registry.reg")
            << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
               "\"Flag_DiffVolt\"=\"1\"\n\"Flag_KisekiPlus\"=\"1\"\n";
        measure::InstallMeasureWindows();
    }

    void cleanupTestCase() { wm_.Stop(); }

    // Every window opened beside the main window is the main window's: transient for it, above
    // it after a click in the waveform pane, minimised with it.
    void everyWindowStaysWithTheMainWindow() {
        // The search on opening opens the fault-start window.
        testsupport::StartedViewer v({testsupport::WriteFaultRecord(g_dir + "fault.osc", true)});
        QVERIFY(v.ok);
        CMainFrame* frame = v.frame();
        std::vector<QPointer<QWidget>> opened;
        auto collect = [&](const std::set<QWidget*>& before) {
            QCoreApplication::processEvents();
            for (QWidget* w : VisibleWindows())
                if (!before.count(w) && w != frame) opened.emplace_back(w);
        };
        QTRY_VERIFY(VisibleWindows().size() > 1);
        collect({});

        // The measurement windows.
        std::vector<testsupport::MeasureCommand> measures(std::begin(testsupport::kMeasureCommands),
                                                          std::end(testsupport::kMeasureCommands));
        measures.push_back({viewer::cmd::DiffVoltValue, 199, "Difference Voltage Value"});
        for (const testsupport::MeasureCommand& m : measures) {
            const std::set<QWidget*> before = VisibleWindows();
            QVERIFY2(frame->RunCommand(m.command), m.caption);
            collect(before);
        }
        // Every plug-in's window from the "&Analyze" menu (a modal dialog on the way is
        // cancelled), the locus window's companion with it.
        {
            platform::DialogHookScope hook([](QDialog&) { return int(QDialog::Rejected); });
            for (QAction* bar : frame->menuBar()->actions()) {
                if (bar->text() != QStringLiteral("&Analyze") || bar->menu() == nullptr) continue;
                for (QAction* a : bar->menu()->actions()) {
                    if (a->isSeparator() || !a->data().isValid()) continue;
                    frame->UpdateCommandUI();
                    if (!a->isEnabled()) continue;
                    const std::set<QWidget*> before = VisibleWindows();
                    a->trigger();
                    collect(before);
                }
            }
        }
        // The vector map's continuous display and its notice, over the whole record.
        for (const QPointer<QWidget>& w : std::vector<QPointer<QWidget>>(opened)) {
            if (!w || !w->windowTitle().startsWith("Vector - Cursor")) continue;
            auto* bar = w->findChild<QMenuBar*>();
            QVERIFY(bar);
            for (QAction* a : bar->actions()) {
                if (a->text() != QStringLiteral("Display &Continuously")) continue;
                platform::DialogHookScope hook([](QDialog& d) {
                    if (auto* all = d.findChild<QPushButton*>("4")) all->click();
                    d.accept();
                    return d.result();
                });
                const std::set<QWidget*> before = VisibleWindows();
                a->trigger();
                collect(before);
            }
            break;
        }
        // The import notes and the wait notice.
        {
            const std::set<QWidget*> before = VisibleWindows();
            dialogs::ShowImportNotes(frame);
            collect(before);
        }
        CWaitDlg wait(frame);
        {
            const std::set<QWidget*> before = VisibleWindows();
            wait.show();
            collect(before);
        }

        QStringList titles;
        for (const QPointer<QWidget>& w : opened) {
            QVERIFY(w);
            titles << w->windowTitle();
        }
        // Each kind is there: what the search for windows found is what the check covers.
        for (const char* title :
             {"Instantaneous Value", "RMS Value", "Phase", "Frequency", "Harmonics(%)",
              "Time between Cursors", "Difference Voltage Value", "Fault Time and RMS Value",
              "Symmetrical component", "Power", "Impedance", "Display Frequency Spectrum",
              "Locus (R-X plane)", "Setting vector for locus diagram", "Vector - Cursor1",
              "Display Continuously", "Import notes", "Operating..."})
            QVERIFY2(titles.contains(QString::fromLatin1(title)),
                     qPrintable(QString::fromLatin1(title) + " not among " + titles.join(", ")));

        // All are mapped and managed.
        for (const QPointer<QWidget>& w : opened) QVERIFY(QTest::qWaitForWindowExposed(w));
        const WId main = frame->winId();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const std::vector<WId> s = Stacking();
                for (const QPointer<QWidget>& w : opened)
                    if (std::find(s.begin(), s.end(), w->winId()) == s.end()) return false;
                return std::find(s.begin(), s.end(), main) != s.end();
            }(),
            20000);

        QStringList notOwned;
        for (const QPointer<QWidget>& w : opened)
            if (TransientFor(w->winId()) != main) notOwned << Describe(w);
        QVERIFY2(notOwned.isEmpty(), qPrintable("not transient for the main window " + Hex(main) +
                                                 ": " + notOwned.join(", ")));

        // A real click in the waveform pane, where no other window lies.
        QWidget* port = v.wave()->viewport();
        QPoint spot(-1, -1);
        for (int y = port->height() / 8; y < port->height() && spot.x() < 0; y += port->height() / 8)
            for (int x = port->width() / 16; x < port->width(); x += port->width() / 16) {
                const QPoint g = port->mapToGlobal(QPoint(x, y));
                bool covered = false;
                for (const QPointer<QWidget>& w : opened)
                    covered = covered || w->frameGeometry().contains(g);
                if (!covered) {
                    spot = g;
                    break;
                }
            }
        QVERIFY2(spot.x() >= 0, "every spot of the waveform pane is covered by a window");
        PressCounter presses;
        port->installEventFilter(&presses);
        Run("xdotool", {"mousemove", "--sync", QString::number(spot.x()), QString::number(spot.y()),
                        "click", "1"});
        // The click reached the pane and the frame is active.
        QTRY_VERIFY_WITH_TIMEOUT(presses.count > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(frame->isActiveWindow(), 10000);
        QTest::qWait(200);  // the window manager restacks after the focus change
        const std::vector<WId> stack = Stacking();
        const auto at = [&stack](WId id) {
            return static_cast<int>(std::find(stack.begin(), stack.end(), id) - stack.begin());
        };
        QStringList behind;
        for (const QPointer<QWidget>& w : opened)
            if (at(w->winId()) < at(main)) behind << Describe(w);
        QVERIFY2(behind.isEmpty(),
                 qPrintable("behind the main window after a click in the pane: " + behind.join(", ")));

        // Minimised with the main window.
        Run("xdotool", {"windowminimize", Hex(main)});
        QTRY_COMPARE_WITH_TIMEOUT(WmState(main), QStringLiteral("Iconic"), 10000);
        QStringList shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                shown.clear();
                for (const QPointer<QWidget>& w : opened)
                    if (WmState(w->winId()) == QLatin1String("Normal")) shown << Describe(w);
                return shown.isEmpty();
            }(),
            10000);
        QVERIFY2(shown.isEmpty(),
                 qPrintable("still shown with the main window minimised: " + shown.join(", ")));
        frame->showNormal();
        wait.hide();
    }

private:
    testsupport::WindowManager wm_;
};

QTEST_MAIN(WindowStackingTest)
#include "window_stacking_qtest.moc"
