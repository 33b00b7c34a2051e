/*
 * Builds the frame's command surfaces from fixed tables: three toolbars, the key list, and the
 * menu bar with its items. A menu plan taken from the store's settings decides which optional
 * items exist. Each top-level menu refreshes the command state just before it opens. The toolbars
 * add the actions returned by MakeAction for each table id, then BuildToolbars renames and tunes
 * the cursor and step actions. Keys get separate actions of their own that call RunCommand with
 * the table's id, so menus, buttons and keys all reach one command route.
 */
#include "viewer/CommandTables.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "common/LineConstRecord.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/FrameCore.h"

using namespace viewer;

namespace viewer {

// Entries with id 0 become separators in BuildToolbars, so 0 must never be a real command id. The
// table is a function-local static: it is built once, on the first call, and every caller shares
// it.
const std::vector<ToolbarTable>& Toolbars() {
    static const std::vector<ToolbarTable> t = {
        {"File",
         {{cmd::NewProcess, "New"},
          {cmd::SaveMenu, "Save"},
          {0, ""},
          {cmd::PrintWave, "Print"},
          {cmd::HardCopy, "Hard Copy"}}},
        {"Cursor",
         {{cmd::BackCycle, "<<"},
          {cmd::BackSample, "<"},
          {0, ""},
          {cmd::Cursor[0], "0"},
          {cmd::Cursor[1], "1"},
          {cmd::Cursor[2], "2"},
          {cmd::Cursor[3], "3"},
          {cmd::Cursor[4], "4"},
          {cmd::Cursor[5], "5"},
          {cmd::Cursor[6], "6"},
          {cmd::Cursor[7], "7"},
          {cmd::Cursor[8], "8"},
          {cmd::ExpandArea, "Zoom"},
          {0, ""},
          {cmd::ForwardSample, ">"},
          {cmd::ForwardCycle, ">>"}}},
        {"Measure",
         {{cmd::Instantaneous, "Inst"},
          {cmd::Rms, "RMS"},
          {cmd::Phase, "Phase"},
          {0, ""},
          {cmd::Frequency, "Freq"},
          {cmd::Harmonics, "Harm"}}},
    };
    return t;
}

const std::vector<AcceleratorKey>& Accelerators() {
    // The vector is filled inside a lambda so the loop below can append to it before the static is
    // fixed.
    static const std::vector<AcceleratorKey> t = [] {
        // Cut, Copy and Paste each appear twice, so each of them gets two key actions that run the
        // same command.
        std::vector<AcceleratorKey> k = {
            {cmd::New, QKeySequence("Ctrl+N")},
            {cmd::Open, QKeySequence("Ctrl+O")},
            {cmd::Save, QKeySequence("Ctrl+S")},
            {cmd::Cut, QKeySequence("Ctrl+X")},
            {cmd::Cut, QKeySequence("Shift+Del")},
            {cmd::Copy, QKeySequence("Ctrl+C")},
            {cmd::Copy, QKeySequence("Ctrl+Ins")},
            {cmd::Paste, QKeySequence("Ctrl+V")},
            {cmd::Paste, QKeySequence("Shift+Ins")},
            {cmd::BackCycle, QKeySequence(Qt::SHIFT | Qt::Key_Left)},
            {cmd::BackSample, QKeySequence(Qt::Key_Left)},
            {cmd::ForwardSample, QKeySequence(Qt::Key_Right)},
            {cmd::ForwardCycle, QKeySequence(Qt::SHIFT | Qt::Key_Right)},
        };
        // Ctrl+0 to Ctrl+3, also on the numeric keypad, select cursors 0 to 3.
        for (int c = 0; c < 4; ++c) {
            // Qt's digit keys are consecutive from Key_0, so c = 2 gives Key_2.
            const Qt::Key digit = Qt::Key(Qt::Key_0 + c);
            const Qt::KeyboardModifiers keypad = Qt::ControlModifier | Qt::KeypadModifier;
            k.push_back(
                {cmd::Cursor[c], QKeySequence(QKeyCombination(Qt::ControlModifier, digit))});
            // With the keypad modifier the combination matches only the numeric keypad's digit, so
            // both forms are added. The loop adds 8 entries, for 21 in total.
            k.push_back({cmd::Cursor[c], QKeySequence(QKeyCombination(keypad, digit))});
        }
        return k;
    }();
    return t;
}

}  // namespace viewer

void CMainFrame::BuildMenus() {
    // The plan is read once, while the menus are built. An item it leaves out is never created
    // here, so a later change of settings does not add that item to these menus.
    const MenuPlan plan = MakeMenuPlan(Store().Setting);
    QMenuBar* bar = menuBar();
    auto menu = [&](const char* title) {
        QMenu* m = bar->addMenu(QString::fromLatin1(title));
        // The refresh runs on every opening, so enabled and checked marks show the state at that
        // moment rather than the state when the menus were built.
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
        return m;
    };
    QMenu* file = menu("&File");
    // The text after the tab is only the hint shown in the menu. The key itself comes from the
    // separate actions made in BuildAccelerators.
    MakeAction(cmd::NewProcess, "&New\tCtrl+N", file);
    if (plan.open) MakeAction(cmd::Open, "&Open...\tCtrl+O", file);
    MakeAction(cmd::SaveMenu, "&Save\tCtrl+S", file);
    MakeAction(cmd::SaveAsMenu, "Save &As...", file);
    if (plan.comtrade) MakeAction(cmd::Comtrade, "&COMTRADE", file);
    file->addSeparator();
    MakeAction(cmd::Property, "Property", file);
    file->addSeparator();
    if (plan.printSetup) MakeAction(cmd::PrintSetup, "P&rint Setup...", file);
    MakeAction(cmd::PrintPreview, "Print Pre&view", file);
    // Submenus are added directly, without the refresh hook; the parent menu's refresh has already
    // run before a submenu can be opened.
    QMenu* print = file->addMenu("&Print");
    MakeAction(cmd::HardCopy, "&Hard Copy", print);
    MakeAction(cmd::PrintWave, "Print Waveform Data", print);
    if (plan.printNumeric) MakeAction(cmd::PrintNumeric, "Print Numerical Data", print);
    file->addSeparator();
    MakeAction(cmd::Exit, "E&xit", file);

    QMenu* edit = menu("&Edit");
    MakeAction(cmd::Cut, "Cu&t\tCtrl+X", edit);
    MakeAction(cmd::Copy, "&Copy\tCtrl+C", edit);
    MakeAction(cmd::CopyElements, "Copy All of E&lements", edit);
    MakeAction(cmd::Paste, "&Paste\tCtrl+V", edit);
    edit->addSeparator();
    MakeAction(cmd::SelectAll, "Select &All", edit);
    edit->addSeparator();
    MakeAction(cmd::AdjustTime, "Adjust Time Axis", edit);
    if (plan.adjustCt) MakeAction(cmd::AdjustCt, "Adjust CT", edit);

    QMenu* view = menu("&View");
    MakeAction(cmd::ExpandArea, "Expand the &Area", view)->setCheckable(true);
    view->addSeparator();
    MakeAction(cmd::TotalView, "Tot&al View", view);
    MakeAction(cmd::ExpandTime, "E&xpand Time Axis", view);
    MakeAction(cmd::ShortenTime, "Shorten Time Axis", view);
    view->addSeparator();
    MakeAction(cmd::ExpandAmp, "Expand Amplitude", view);
    MakeAction(cmd::ShortenAmp, "Shorten Amplitude", view);
    view->addSeparator();
    MakeAction(cmd::Standard, "Standard", view);
    view->addSeparator();
    MakeAction(cmd::Toolbars, "&Toolbar...", view);
    MakeAction(cmd::StatusBar, "&Status Bar", view)->setCheckable(true);

    QMenu* settings = menu("&Settings");
    QMenu* unit = settings->addMenu("Unit for &Time Display");
    MakeAction(cmd::UnitMsec, "&msec", unit)->setCheckable(true);
    MakeAction(cmd::UnitCycle, "&cycle", unit)->setCheckable(true);
    MakeAction(cmd::RefPhase, "Set Ref. Phase...", settings);
    MakeAction(cmd::PhaseSeq, "Set Phase &Sequence...", settings);
    MakeAction(cmd::LineConstants, kLineConstMenuText, settings);
    if (plan.diffVolt) MakeAction(cmd::DiffVoltSetting, "Difference Voltage Setting", settings);
    settings->addSeparator();
    MakeAction(cmd::SelectCursor, "Select &Cursor...", settings);
    settings->addSeparator();
    MakeAction(cmd::Options, "&Options...", settings);

    QMenu* measure = menu("&Measure");
    MakeAction(cmd::Instantaneous, "In&stantaneous Value", measure);
    MakeAction(cmd::Rms, "RMS &Value", measure);
    MakeAction(cmd::Phase, "Phase", measure);
    MakeAction(cmd::Frequency, "&Frequency", measure);
    MakeAction(cmd::Harmonics, "&Harmonics", measure);
    measure->addSeparator();
    MakeAction(cmd::CursorTime, "Time between &Cursors", measure);
    MakeAction(cmd::TimeFromCursor0, "&Time from Cursor0", measure)->setCheckable(true);
    MakeAction(cmd::RelayTime, "&Relay operating time", measure)->setCheckable(true);
    measure->addSeparator();
    MakeAction(cmd::FaultTime, "Fault-time Calculation", measure);
    MakeAction(cmd::RmsList, "&List RMS Value...", measure);
    if (plan.faultEstimation) MakeAction(cmd::FaultEstimation, "Fault estimation", measure);
    if (plan.fl) {
        QAction* sep = measure->addSeparator();
        // The separator is added whenever FL is shown, but it is disabled when the plan marks FL
        // as greyed.
        sep->setEnabled(!plan.flGreyed);
        MakeAction(cmd::Fl, "FL", measure);
    }
    if (plan.loadCharacteristics) {
        measure->addSeparator();
        QMenu* load = measure->addMenu("Load Characteristics");
        static const char* kLoad[6] = {
            "Voltage Dynamic Chacteristics", "Y-method model No.8",
            "Y-method model No.9",           "Y-method model No.9(Beta s=0)",
            "Dentyuken new model",           "Dentyuken new model(condier omission)"};
        // The six load-characteristic ids are taken as consecutive from LoadChar1: i = 0 gives
        // LoadChar1 with kLoad[0], and i = 5 gives LoadChar1 + 5 with kLoad[5].
        for (int i = 0; i < 6; ++i) MakeAction(cmd::LoadChar1 + i, kLoad[i], load);
    }
    if (plan.diffVolt) {
        measure->addSeparator();
        MakeAction(cmd::DiffVoltValue, "Difference Voltage Value", measure);
    }

    // The Analyze menu is owned by the frame and kept in analyzeMenu_, but it is not added to the
    // bar here, so Help follows Measure.
    analyzeMenu_ = new QMenu(QStringLiteral("&Analyze"), this);
    QMenu* help = menu("&Help");
    MakeAction(cmd::About, "&About...", help);
}

void CMainFrame::BuildToolbars() {
    int index = 0;
    for (const ToolbarTable& t : Toolbars()) {
        QToolBar* tb = new QToolBar(QString::fromLatin1(t.title), this);
        // QMainWindow's saveState and restoreState identify toolbars by object name, so each table
        // title doubles as that key.
        tb->setObjectName(QString::fromLatin1(t.title));
        tb->setMovable(true);
        tb->setAllowedAreas(Qt::AllToolBarAreas);
        addToolBar(Qt::TopToolBarArea, tb);
        for (const ToolbarButton& b : t.buttons) {
            if (b.id == 0) {
                tb->addSeparator();
                continue;
            }
            // No menu is passed here, so the action is made without being placed in a menu; the
            // toolbar is what shows it.
            QAction* a = MakeAction(b.id, QString::fromLatin1(b.label), nullptr);
            // Every non-gap entry in the current tables has a non-empty label, so the toolbar's
            // short label always replaces the icon text. For example, the Print button shows
            // "Print" even though its menu text reads "Print Waveform Data".
            if (a->iconText().isEmpty() || a->iconText().contains('&') || b.label[0] != '\0')
                a->setIconText(QString::fromLatin1(b.label));
            tb->addAction(a);
        }
        // Slots are filled in table order: 0 for File, 1 for Cursor, 2 for Measure.
        toolbars_[index++] = tb;
    }
    // This must run after the loop above, which made the cursor actions through the Cursor
    // toolbar. The buttons keep their digit icon text while the menu text becomes "Cursor k".
    for (int k = 0; k < kCursors; ++k) {
        QAction* a = Action(cmd::Cursor[k]);
        a->setText(QStringLiteral("Cursor %1").arg(k));
        a->setCheckable(true);
    }
    Action(cmd::BackCycle)->setStatusTip("Return 1 cyc.");
    Action(cmd::BackSample)->setStatusTip("Return 1 sample");
    Action(cmd::ForwardSample)->setStatusTip("Advance 1 sample");
    Action(cmd::ForwardCycle)->setStatusTip("Advance 1 cyc.");
}

// Each key has an action of its own that stays enabled: a key whose command is disabled at that
// moment reaches the route and is refused there, and one whose command became enabled since the
// last update of the menus runs.
void CMainFrame::BuildAccelerators() {
    for (const AcceleratorKey& k : Accelerators()) {
        auto* a = new QAction(this);
        // Keys that share a command, such as the two Cut keys, give actions with the same object
        // name and data.
        a->setObjectName(QStringLiteral("key%1").arg(k.id));
        a->setData(k.id);
        a->setShortcut(k.key);
        // A window shortcut fires whenever any widget inside the frame window has focus, not only
        // the waveform pane.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, id = k.id] { RunCommand(id); });
        // Adding the action to the frame makes its shortcut live without showing it in any menu or
        // toolbar.
        addAction(a);
    }
}
