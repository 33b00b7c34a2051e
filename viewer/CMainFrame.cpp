/*
 * Runs the viewer's main window: three panes (channel numbers, names, waveforms) sharing one
 * vertical scroll bar, menus and toolbar actions, a ten-pane status bar and result windows built
 * on demand. Much of the behaviour is hooked in through setters that store functions in
 * function-local statics shared by every frame, so a hook set once serves all frames until it is
 * replaced. Commands from menu actions, plug-in items and WM_COMMAND messages to the frame go
 * through RunCommand, which first asks IsEnabled. Changes then go through OnStateChanged, whose
 * flags choose which panes repaint and whether the cursor-dependent windows refresh. OnCreate must
 * run before commands or messages arrive, because it builds the views they use.
 */
#include "viewer/CMainFrame.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QKeySequence>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <cstring>

#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "platform/Registry.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Text.h"
#include "viewer/COndraApp.h"
#include "viewer/CommandTables.h"
#ifdef ONDRA_HAVE_ELEMCONF
#include "ElemConf/ElemConfApi.h"
#endif
#include "viewer/COndraDoc.h"
#include "viewer/Panes.h"
#include "viewer/PluginHost.h"
#include "viewer/ViewerMessages.h"
#include "viewer/core/DialogRules.h"
#include "record/ChannelClip.h"
#include "record/ComputedChannels.h"
#include "record/OscFile.h"

using namespace viewer;

namespace {

// The index of an entry is the index into results_. The template id is also what OnPluginClosed
// compares with a closed window's message argument.
struct ResultWindowInfo {
    int templateId;
    int commandId;
};
// In construction order.
const ResultWindowInfo kResults[CMainFrame::kResultWindows] = {
    {131, cmd::Frequency},     {132, cmd::Harmonics},    {185, cmd::Rms},        {141, cmd::Phase},
    {140, cmd::Instantaneous}, {172, cmd::CursorTime},   {162, cmd::AdjustTime}, {194, 0},
    {195, cmd::SelectCursor},  {199, cmd::DiffVoltValue}};

// A function-local static exists on first use whatever the order of static initialisation. This
// builder is the fallback for every slot without a builder of its own.
CMainFrame::ResultFactory& Factory() {
    static CMainFrame::ResultFactory f;
    return f;
}
// Per-slot builders; a set entry takes precedence over the shared factory for that index only.
std::array<CMainFrame::ResultFactory, CMainFrame::kResultWindows>& SlotBuilders() {
    static std::array<CMainFrame::ResultFactory, CMainFrame::kResultWindows> b;
    return b;
}
// Keyed by command id. RunCommand uses these for SaveAs, PrintWave and HardCopy in place of the
// built-in code, and for any id no case covers.
std::map<int, std::function<void(CMainFrame&)>>& Handlers() {
    static std::map<int, std::function<void(CMainFrame&)>> h;
    return h;
}
// Keyed by message number. event() consults these only for messages its fixed map does not
// dispatch; the WM_FIND_FAULT_TIME entry is looked up from inside the map.
std::map<uint32_t, std::function<void(CMainFrame&, uintptr_t)>>& MessageHandlers() {
    static std::map<uint32_t, std::function<void(CMainFrame&, uintptr_t)>> h;
    return h;
}
// While this is empty, dragEnterEvent refuses every drag and dropEvent ignores drops.
std::function<void(CMainFrame&, const std::string&)>& DropHandler() {
    static std::function<void(CMainFrame&, const std::string&)> h;
    return h;
}
// The first local file among the dropped ones (empty when there is none).
std::string DroppedFile(const QMimeData* mime) {
    // Non-local URLs are skipped; toStdString gives the path as UTF-8.
    if (mime == nullptr || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile().toStdString();
    return {};
}
// Returns true when the dialog was accepted and edits the values in place. Options() changes
// nothing when this is empty or returns false.
std::function<bool(CMainFrame&, CMainFrame::OptionValues&)>& OptionsDialog() {
    static std::function<bool(CMainFrame&, CMainFrame::OptionValues&)> f;
    return f;
}
// Edits the record comment in place; true means OK.
std::function<bool(CMainFrame&, std::string&)>& PropertyDialog() {
    static std::function<bool(CMainFrame&, std::string&)> f;
    return f;
}
// The flag is false from FaultTimeCommand and true from the WM_FIND_FAULT_TIME fallback; a true
// result lets FaultTimeCommand scroll to the fault.
std::function<bool(CMainFrame&, bool)>& FaultSearch() {
    static std::function<bool(CMainFrame&, bool)> f;
    return f;
}

// Called through the lambda in SetRefPhase; that lambda returns false while no dialog is set.
CMainFrame::RefPhaseDialog& RefPhaseDlg() {
    static CMainFrame::RefPhaseDialog f;
    return f;
}
// Called through the lambda in SetPhaseSequence, with the same false-when-empty rule.
CMainFrame::PhaseSequenceDialog& PhaseSequenceDlg() {
    static CMainFrame::PhaseSequenceDialog f;
    return f;
}

}  // namespace

// The views, menus and status panes are built in OnCreate, not here.
CMainFrame::CMainFrame() = default;

// Deletes any result window still open, then shuts the plug-ins down. After a close that
// closeEvent accepted, the entries are already null and only the shutdown call remains.
CMainFrame::~CMainFrame() {
    for (auto& w : results_) delete w.data();
    PluginHost::Shutdown();
}

// An index outside the table gives 0.
int CMainFrame::ResultTemplateId(int index) {
    return (index >= 0 && index < kResultWindows) ? kResults[index].templateId : 0;
}
// Null for an index out of range or for a slot whose window is not open.
QWidget* CMainFrame::ResultWindow(int index) const {
    return (index >= 0 && index < kResultWindows) ? results_[index].data() : nullptr;
}
// These setters write the shared statics, so they affect every frame and may be called before
// OnCreate.
void CMainFrame::SetResultFactory(ResultFactory f) { Factory() = std::move(f); }
// An index out of range is ignored without notice.
void CMainFrame::SetResultSlotBuilder(int index, ResultFactory f) {
    if (index >= 0 && index < kResultWindows) SlotBuilders()[index] = std::move(f);
}
// A second handler for the same id replaces the first.
void CMainFrame::SetCommandHandler(int id, std::function<void(CMainFrame&)> h) {
    Handlers()[id] = std::move(h);
}
void CMainFrame::SetMessageHandler(uint32_t msg, std::function<void(CMainFrame&, uintptr_t)> h) {
    MessageHandlers()[msg] = std::move(h);
}
void CMainFrame::SetFileDropHandler(std::function<void(CMainFrame&, const std::string&)> h) {
    DropHandler() = std::move(h);
}
void CMainFrame::SetOptionsDialog(std::function<bool(CMainFrame&, OptionValues&)> d) {
    OptionsDialog() = std::move(d);
}
void CMainFrame::SetPropertyDialog(std::function<bool(CMainFrame&, std::string&)> d) {
    PropertyDialog() = std::move(d);
}
void CMainFrame::SetFaultSearch(std::function<bool(CMainFrame&, bool)> s) {
    FaultSearch() = std::move(s);
}
void CMainFrame::SetRefPhaseDialog(RefPhaseDialog d) { RefPhaseDlg() = std::move(d); }
void CMainFrame::SetPhaseSequenceDialog(PhaseSequenceDialog d) {
    PhaseSequenceDlg() = std::move(d);
}

// Null for any id never passed to MakeAction.
QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// One action per id: a repeated call reuses the existing action, ignores the new text and only
// adds it to another menu, so menu and toolbar entries share enable and check state. The object
// name is the decimal id.
QAction* CMainFrame::MakeAction(int id, const QString& text, QMenu* menu) {
    QAction* a = Action(id);
    if (a == nullptr) {
        a = new QAction(text, this);
        a->setData(id);
        a->setObjectName(QString::number(id));
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        actions_[id] = a;
    }
    if (menu) menu->addAction(a);
    return a;
}

bool CMainFrame::OnCreate() {
    // Everything below depends on the base window existing; a failure there stops creation.
    if (!DocFrame::OnCreate()) return false;
    RecordStore& st = Store();
    resize(1200, 740);  // until a stored placement says otherwise
    // A stored placement may resize the window and request maximising.
    RestoreWindowPos();
    setAcceptDrops(true);
    BuildMenus();
    BuildToolbars();
    BuildStatusBar();
    BuildAccelerators();

    // Client area: channel numbers, channel names, waveforms.
    numberView_ = new COndraView(this);
    nameView_ = new CYousoView(this);
    waveView_ = new CWaveView(this);
    SetPanes(numberView_, nameView_, waveView_);
    SharedVScrollBar()->installEventFilter(this);  // its wheel moves rows as over the panes
    // Only the waveform pane grows with the window. With the starting width of 1200, the sizes are
    // 32, 280 and 870; the last is never below 100.
    if (QSplitter* sp = Splitter()) {
        sp->setStretchFactor(0, 0);
        sp->setStretchFactor(1, 0);
        sp->setStretchFactor(2, 1);
        sp->setSizes({32, 280, std::max(width() - 330, 100)});
    }

    // Starting state before any record loads: cursor 1 active, time mode 0, relay display off,
    // every cursor shown (0 is the shown state that RefreshCursorState reads), and a length of
    // 3200 samples.
    ViewerState& d = st.Disp;
    d.Active = 1;
    d.TimeMode = 0;
    d.RelayDisp = 0;
    for (int& c : d.CursorOnOff) c = 0;
    st.Header.Length = 3200;

    // Plug-ins fill the analyze menu. It is placed before &Help only if it received any items, and
    // it is appended at the end when no &Help menu is found.
    PluginHost::OnFrameCreated(this, analyzeMenu_);
    if (!analyzeMenu_->actions().isEmpty()) {
        QAction* help = nullptr;
        for (QAction* m : menuBar()->actions())
            if (m->text() == QStringLiteral("&Help")) help = m;
        menuBar()->insertMenu(help, analyzeMenu_);
    }
    // Plug-in items go through the same command route as every other command.
    connect(analyzeMenu_, &QMenu::triggered, this, [this](QAction* a) {
        // Only plug-in ids run here. Viewer actions already reach RunCommand through their own
        // triggered connection, so a viewer action in this menu does not run twice.
        bool ok = false;
        int id = a->data().toInt(&ok);
        if (ok && id >= cmd::PluginFirst && id <= cmd::PluginLast) RunCommand(id);
    });
    // Opening the menu refreshes the enable states, including the clipboard check.
    connect(analyzeMenu_, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });

    UpdateCommandUI();
    // As the menus do before they open, the toolbar buttons follow the enable rule whenever the
    // program waits for input (a plug-in may have changed what the rule reads). The clipboard is
    // asked only when a menu opens.
    if (auto* loop = QAbstractEventDispatcher::instance())
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { UpdateCommandUI(false); });
#ifdef ONDRA_HAVE_ELEMCONF
    PrintInit(this);  // the settings library's print requests come to this window
#endif
    return true;
}

// Ten sunken label panes, the first 120 wide and the rest 80. As permanent widgets they sit at the
// right of the bar. UpdateStatusTimes fills them by index.
void CMainFrame::BuildStatusBar() {
    QStatusBar* sb = statusBar();
    for (int i = 0; i < 10; ++i) {
        QLabel* l = new QLabel(sb);
        l->setObjectName(QStringLiteral("pane%1").arg(i + 1));
        l->setFixedWidth(i == 0 ? 120 : 80);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sb->addPermanentWidget(l);
        statusPanes_[i] = l;
    }
}

// A plug-in command is enabled only while a file is loaded and the plug-in agrees. Other commands
// use CommandEnabled, where only 1 means enabled; the clipboard is asked only for Paste.
bool CMainFrame::IsEnabled(int id) const {
    if (id >= cmd::PluginFirst && id <= cmd::PluginLast)
        return Store().Disp.FileExist != 0 && PluginHost::IsPluginCommandEnabled(id);
    CommandContext c{&Store(), false};
    if (id == cmd::Paste) c.clipboardHasChannels = platform::ClipboardHasFormat(clip::kClipFormat);
    return CommandEnabled(id, c) == 1;
}

// A negative result from CommandEnabled or CommandChecked leaves that property of the action
// untouched. Paste is refreshed only when withClipboard is true, so the idle refresh never queries
// the clipboard.
void CMainFrame::UpdateCommandUI(bool withClipboard) {
    CommandContext c{&Store(), false};
    for (auto& [id, a] : actions_) {
        if (id == cmd::Paste) {
            if (withClipboard) a->setEnabled(IsEnabled(id));
            continue;
        }
        int e = CommandEnabled(id, c);
        if (e >= 0) a->setEnabled(e == 1);
        int k = CommandChecked(id, c);
        if (k >= 0) a->setChecked(k == 1);
    }
    // The check follows the bar's real visibility rather than a command rule.
    if (QAction* sb = Action(cmd::StatusBar)) sb->setChecked(statusBar()->isVisible());
    // Before the frame's creation there is no analyze menu yet.
    for (QAction* a : analyzeMenu_ ? analyzeMenu_->actions() : QList<QAction*>()) {
        bool ok = false;
        int id = a->data().toInt(&ok);
        if (ok && id >= cmd::PluginFirst && id <= cmd::PluginLast) a->setEnabled(IsEnabled(id));
    }
}

// The window is built on first use with the slot's builder, or else the shared factory. Nothing
// happens when neither is set or the builder returns null. A window that is already open is shown
// and brought to the front. The index comes from the kResults loop in RunCommand.
void CMainFrame::OpenResultWindow(int index) {
    QWidget* w = results_[index].data();
    if (w == nullptr) {
        const ResultFactory& build = SlotBuilders()[index] ? SlotBuilders()[index] : Factory();
        if (!build) return;
        w = build(index, this);
        if (w == nullptr) return;
        results_[index] = w;
        w->show();
    } else {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

// A selection change repaints all three panes in full.
void CMainFrame::RepaintFrame() { OnStateChanged(kStateSelection); }

// Cursor, scale or data changes update the status times. Scale, data or selection changes repaint
// every pane in full, and a cursor-only change redraws just the cursor lines. For example,
// kStateCursor alone gives status times, CursorOnlyRepaint and RefreshCursorState. Command states
// are refreshed in every case.
void CMainFrame::OnStateChanged(unsigned what) {
    if (what & (kStateCursor | kStateScale | kStateData)) UpdateStatusTimes();
    if (what & (kStateScale | kStateData | kStateSelection)) {
        if (numberView_) numberView_->update();
        if (nameView_) nameView_->update();
        if (waveView_) waveView_->FullRepaint();
    } else if ((what & kStateCursor) && waveView_) {
        waveView_->CursorOnlyRepaint();
    }
    if (what & (kStateCursor | kStateData))
        RefreshCursorState();  // command states included
    else
        UpdateCommandUI();
}

void CMainFrame::WheelOverPane(QWheelEvent* e) {
    const QPoint turn = e->angleDelta();
    e->accept();
    // A Shift turn or any horizontal turn scrolls the waveform time axis instead of the rows.
    if ((e->modifiers() & Qt::ShiftModifier) || turn.x() != 0) {
        QCoreApplication::sendEvent(waveView_->horizontalScrollBar(), e);
        return;
    }
    // One notch (120) is one channel row; smaller turns add up.
    wheelRest_ += turn.y();
    // Integer division keeps the remainder for the next event. For example, two turns of 60 give
    // one notch on the second, and -200 gives -1 notch with -80 left over.
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches != 0) {
        QScrollBar* bar = SharedVScrollBar();
        // A positive turn (away from the user) lowers the bar value, moving the rows up by one
        // single step per notch.
        SetVScrollPos(bar->value() - notches * bar->singleStep());
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    // The wheel event is consumed here, so the bar never applies its own step.
    if (e->type() == QEvent::Wheel && watched == SharedVScrollBar()) {
        WheelOverPane(static_cast<QWheelEvent*>(e));
        return true;
    }
    return DocFrame::eventFilter(watched, e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
    // Without this acceptance the drag shows no drop target and dropEvent is not called.
    if (DropHandler() && !DroppedFile(e->mimeData()).empty()) e->acceptProposedAction();
}

// A dropped file opens as File > Open opens it, once the drop itself is over.
void CMainFrame::dropEvent(QDropEvent* e) {
    const std::string path = DroppedFile(e->mimeData());
    if (path.empty() || !DropHandler()) return;
    e->acceptProposedAction();
    // Deferred to the event loop, with the path copied into the lambda. The handler is checked
    // again because it may have been cleared before the timer fires.
    QTimer::singleShot(0, this, [this, path] {
        if (DropHandler()) DropHandler()(*this, path);
    });
}

void CMainFrame::keyPressEvent(QKeyEvent* e) {
    // The page keys move the three panes by the height of the waveform pane.
    if ((e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Modifier-free presses only, keypad allowed; the shared bar moves all three panes
        // together.
        SharedVScrollBar()->triggerAction(e->key() == Qt::Key_PageUp
                                              ? QAbstractSlider::SliderPageStepSub
                                              : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    DocFrame::keyPressEvent(e);
}

bool CMainFrame::RunCommand(int id) {
    // A disabled command does nothing and returns false. Every enabled id returns true, even when
    // no code handles it.
    if (!IsEnabled(id)) return false;
    RecordStore& st = Store();
    ViewerState& d = st.Disp;
    if (id >= cmd::PluginFirst && id <= cmd::PluginLast) {
        PluginHost::RunPluginCommand(id);
        return true;
    }
    // Checks run in a fixed order: plug-in ids, then cursor-selection commands, then result-window
    // commands, then the switch. Selecting a cursor also clears ZOOM.
    const int cursor = CursorOfCommand(id);
    if (cursor >= 0) {
        d.Active = cursor;
        d.ZOOM = 0;
        OnStateChanged(kStateCursor);
        return true;
    }
    for (int i = 0; i < kResultWindows; ++i)
        if (kResults[i].commandId == id) {
            OpenResultWindow(i);
            return true;
        }
    // The handler is looked up once and used by SaveAs, PrintWave and the default case.
    auto handler = Handlers().find(id);
    switch (id) {
        case cmd::New:
            // The panes are re-initialised only when the template reports a new document.
            if (auto* t = GetTemplate(); t && t->New()) InitialUpdate();
            return true;
        case cmd::SaveMenu:
            // The path is set now, and the save itself is posted so that it runs later from the
            // event loop; SaveAsMenu does the same with SavePath.
            if (GetDocument()) GetDocument()->SetPathName(st.DocPath);
            platform::PostMessage(this, platform::WM_COMMAND, cmd::Save, 0);
            return true;
        case cmd::Save:
            if (auto* t = GetTemplate()) t->Save();
            return true;
        case cmd::SaveAsMenu:
            if (GetDocument()) GetDocument()->SetPathName(st.SavePath);
            platform::PostMessage(this, platform::WM_COMMAND, cmd::SaveAs, 0);
            return true;
        case cmd::SaveAs:
            // A registered handler replaces the built-in dialog. The built-in dialog starts at the
            // document's path and lists .osc files; an empty answer (cancel) saves nothing.
            if (handler != Handlers().end()) {
                handler->second(*this);
            } else if (auto* t = GetTemplate()) {
                platform::FileDialogRequest ask;
                ask.start = GetDocument()->GetPathName();
                ask.filter = "Waveform data(*.osc)";
                const std::string path = platform::AskFileName(this, ask);
                if (!path.empty()) t->SaveAs(path);
            }
            return true;
        case cmd::PrintPreview: {
            // Preview uses the wave print kind.
            NumberView()->m_nPrintKind = cmd::PrintWave;
            NumberView()->Preview();
            return true;
        }
        case cmd::PrintWave: {
            // The range dialog belongs to the printing code; without it the current range prints.
            if (handler != Handlers().end())
                handler->second(*this);
            else
                DoPrint(cmd::PrintWave);
            return true;
        }
        case cmd::PrintNumeric:
            // These globals are set before printing; 32842 is the same print kind OnAutoPrint uses
            // for numeric output.
            layoutDigit = 1;
            ratioDigit = st.Setting.HenseiType;
            DoPrint(32842);
            return true;
        case cmd::PrintRmsList: DoPrint(cmd::PrintRmsList); return true;
        // close() goes through closeEvent, which saves the placement and may refuse.
        case cmd::Exit: close(); return true;
        case cmd::SelectAll:
            ToggleSelectAll(d, d.DcChannelsShown);
            OnStateChanged(kStateSelection);
            return true;
        case cmd::ExpandArea:
            // ZOOM stays 1 until a cursor-selection command resets it to 0.
            d.ZOOM = 1;
            OnStateChanged(kStateSelection);
            return true;
        case cmd::TotalView:
        case cmd::ExpandTime:
        case cmd::ShortenTime:
        case cmd::ExpandAmp:
        case cmd::ShortenAmp:
        case cmd::Standard:
            // Posted to the waveform view, which handles the command after the current event.
            platform::PostMessage(waveView_, platform::WM_COMMAND, static_cast<uintptr_t>(id), 0);
            return true;
        case cmd::StatusBar:
            statusBar()->setVisible(!statusBar()->isVisible());
            UpdateCommandUI();
            return true;
        case cmd::UnitMsec:
        case cmd::UnitCycle:
            // UnitCycle stores 1 and UnitMsec stores 0.
            st.Setting.SecondCycle = id == cmd::UnitCycle ? 1 : 0;
            OnStateChanged(kStateData);
            return true;
        case cmd::TimeFromCursor0:
            // Toggles between 1 and 0; any value other than 1 becomes 1. RelayDisp below follows
            // the same rule.
            d.TimeMode = d.TimeMode != 1 ? 1 : 0;
            OnStateChanged(kStateData);
            return true;
        case cmd::RelayTime:
            d.RelayDisp = d.RelayDisp != 1 ? 1 : 0;
            OnStateChanged(kStateSelection);
            return true;
        case cmd::FaultTime: FaultTimeCommand(); return true;
        case cmd::RefPhase: SetRefPhase(); return true;
        case cmd::PhaseSeq: SetPhaseSequence(); return true;
        case cmd::Options: Options(); return true;
        case cmd::Property: Property(); return true;
        // pendingJobs_ counts the job until the timer fires after one second. The handler is
        // looked up when the timer fires, not when the command runs.
        case cmd::HardCopy:
            // Wait for the menu to vanish, then print (or capture) the frame.
            ++pendingJobs_;
            QTimer::singleShot(1000, this, [this] {
                if (auto h = Handlers().find(cmd::HardCopy); h != Handlers().end())
                    h->second(*this);
                else
                    DoPrint(cmd::HardCopy);
                --pendingJobs_;
            });
            return true;
        // A cycle step is SamplesPerCycle samples (64 at 3200 Hz) and never less than one sample.
        case cmd::BackCycle: CursorStep(-std::max(st.SamplesPerCycle, 1)); return true;
        case cmd::BackSample: CursorStep(-1); return true;
        case cmd::ForwardSample: CursorStep(1); return true;
        case cmd::ForwardCycle: CursorStep(std::max(st.SamplesPerCycle, 1)); return true;
        default:
            if (handler != Handlers().end()) handler->second(*this);
            return true;
    }
}

bool CMainFrame::DoPrint(int kind) {
    NumberView()->m_nPrintKind = kind;
    // The result tells OnAutoPrint whether printing succeeded.
    return NumberView()->Print();
}

void CMainFrame::CursorStep(int step) {
    RecordStore& st = Store();
    // StepCursor reports whether the view must scroll to keep the cursor in view and where it
    // should scroll to.
    StepResult r =
        StepCursor(st.Disp, st.CommonLength, st.SamplesPerCycle, waveView_->ClientWidth(), step);
    if (r.scrolled) waveView_->SetHScroll(r.scrollX);
    // Only the cursor lines change while the cursor stays in view.
    OnStateChanged(r.cursorOnly ? kStateCursor : kStateCursor | kStateScale);
}

bool CMainFrame::ClampCurrentCursor() {
    // Returns what the shared clamp reports, using the record's common length.
    return viewer::ClampCurrentCursor(Store().Disp, Store().CommonLength);
}

void CMainFrame::UpdateStatusTimes() {
    const RecordStore& st = Store();
    // Ten texts built from the unit setting, rate, time origin and cursor positions; a missing
    // pane is skipped.
    auto texts = StatusTimeTexts(st.Setting.SecondCycle, st.SamplingFrequency, st.SamplesPerCycle,
                                 st.Disp.Time, st.Disp.NewLine);
    for (int i = 0; i < 10; ++i) {
        QLabel* l = statusPanes_[i];
        if (!l) continue;
        // Clearing and repainting first forces the pane to redraw before the new text is set.
        l->setText(QString());
        l->repaint();
        const QString text = QString::fromLatin1(texts[i].c_str());
        // A pane keeps its width and widens once to the whole of a longer time.
        const QFontMetrics fm = l->fontMetrics();
        // Room for the text plus one 'x' and the frame on both sides; a pane only ever widens,
        // never shrinks back.
        const int need = fm.horizontalAdvance(text) + fm.horizontalAdvance(QLatin1Char('x')) +
                         2 * l->frameWidth();
        if (need > l->width()) l->setFixedWidth(need);
        l->setText(text);
        l->repaint();
    }
}

void CMainFrame::RefreshCursorState() {
    // The measurement windows repaint what changed in their pictures.
    for (int i : {0, 1, 4, 3, 2, 5, 7})
        if (QWidget* w = results_[i].data()) platform::ShowFreshValues(w);
    if (QWidget* w = results_[8].data()) {
        const ViewerState& d = Store().Disp;
        auto set = [&](int id, bool on) {
            if (auto* b = w->findChild<QAbstractButton*>(QString::number(id))) b->setChecked(on);
        };
        // For each cursor, the radio of the active cursor is checked, and the show/hide pair
        // mirrors CursorOnOff, where 0 means shown and 1 means hidden.
        for (int k = 0; k < kCursors; ++k) {
            set(dlg::kCursorRadioFirst + k, k == d.Active);
            set(dlg::kCursorShowIds[k], d.CursorOnOff[k] == 0);
            set(dlg::kCursorHiddenIds[k], d.CursorOnOff[k] == 1);
        }
        w->update();
    }
    if (QWidget* w = results_[9].data()) platform::ShowFreshValues(w);
    UpdateCommandUI();  // the cursor buttons follow the current cursor
    // Plug-ins learn of the move after the viewer's own windows have updated.
    PluginHost::NotifyCursorMoved();
}

void CMainFrame::CloseResultWindows() {
    // Slots 0 to 8 are deleted at once, then the plug-ins' windows are closed, then slot 9.
    for (int i = 0; i < 9; ++i)
        if (QWidget* w = results_[i].data()) {
            delete w;
            results_[i] = nullptr;
        }
    PluginHost::CloseResultWindows();
    if (QWidget* w = results_[9].data()) {
        delete w;
        results_[9] = nullptr;
    }
}

void CMainFrame::FaultTimeCommand() {
    // Nothing moves unless a search is set and reports success.
    if (!FaultSearch() || !FaultSearch()(*this, false)) return;
    RecordStore& st = Store();
    FaultOrigin o = FaultTimeOrigin(st.Disp.NewLine[0], st.SamplesPerCycle, EffectiveX(st.Disp));
    waveView_->SetHScroll(o.scrollX);
    // The position is read back from the view, which may differ from what was requested. A
    // position below 2 counts as 0, and the time origin is that position divided by EffectiveX;
    // for example, a scroll of 1 gives origin 0.
    int scroll = waveView_->HScroll();
    if (scroll < 2) scroll = 0;
    st.Disp.Time = static_cast<int>(scroll / EffectiveX(st.Disp));
    OnStateChanged(kStateCursor | kStateScale);
}

void CMainFrame::SetRefPhase() {
    // Tells the plug-in host whether the phase window is open. The panes update only when the host
    // reports a change.
    const bool phaseWindow = ResultWindow(kPhaseWindow) != nullptr;
    auto dialog = [this](int32_t& ch, int32_t& ch2, int mask) {
        return RefPhaseDlg() ? RefPhaseDlg()(*this, ch, ch2, mask) : false;
    };
    if (!PluginHost::SetRefPhase(phaseWindow, dialog)) return;
    OnStateChanged(kStateData);
}

void CMainFrame::SetPhaseSequence() {
    auto dialog = [this](PluginHost::PhaseSequenceTables& t) {
        return PhaseSequenceDlg() ? PhaseSequenceDlg()(*this, t) : false;
    };
    // The host calls the change callback itself, so nothing is repainted here.
    PluginHost::SetPhaseSequence(
        dialog, [this] { OnStateChanged(kStateData); }, this);
}

void CMainFrame::Options() {
    RecordStore& st = Store();
    // A stored SecCyc other than 0 or 1 is reset to 0 before the dialog opens.
    int sec = platform::GetProfileInt("Settings", "SecCyc", 0);
    if (sec != 0 && sec != 1) platform::WriteProfileInt("Settings", "SecCyc", 0);
    OptionValues v{st.Setting.PrnMode, st.Setting.IsouMode, st.Setting.JikoTime,
                   st.Setting.SecondCycle, st.Setting.HenseiType};
    if (!OptionsDialog() || !OptionsDialog()(*this, v)) return;
    // Settings and profile change only after the dialog is accepted. HenseiType goes to the
    // settings key as a string, not as a profile integer.
    st.Setting.PrnMode = v.prnMode;
    st.Setting.IsouMode = v.isouMode;
    st.Setting.JikoTime = v.jikoTime;
    st.Setting.SecondCycle = v.secondCycle;
    st.Setting.HenseiType = v.henseiType;
    platform::WriteProfileInt("Settings", "HCopy", v.prnMode);
    platform::WriteProfileInt("Settings", "Isou", v.isouMode);
    platform::WriteProfileInt("Settings", "JTime", v.jikoTime);
    platform::WriteProfileInt("Settings", "SecCyc", v.secondCycle);
    platform::RegSetString(kSettingsKey, "HenseiType", std::to_string(v.henseiType));
    OnStateChanged(kStateData);
}

void CMainFrame::Property() {
    RecordStore& st = Store();
    std::string comment = platform::FixedStr(st.Header.Comment);
    const AnalogAssignment before = KeepAnalogAssignment(st);
    const bool ok = PropertyDialog() && PropertyDialog()(*this, comment);
    if (ok) {
        st.Setting.bModified = 1;
        // The comment is marked modified only on OK and is cut to 40 by Cp932Truncate before it
        // fills the fixed header field.
        platform::FixedStrCopy(st.Header.Comment, platform::Cp932Truncate(comment, 40));
    }
    // The element sheet writes the channel records back when it closes with OK, also when the
    // property dialog is then cancelled: the samples and phase sets follow the records either way.
    const AnalogAssignment after = KeepAnalogAssignment(st);
    // The assignments are compared byte for byte. Samples and phase sets are moved only when the
    // channel records actually changed.
    const bool reassigned = std::memcmp(&before, &after, sizeof before) != 0;
    if (reassigned) ApplyAnalogAssignmentChanges(st, before);
    if (ok || reassigned) OnStateChanged(kStateData);
}

// Number pane, name pane, then waveform pane, and the command states last.
void CMainFrame::InitialUpdate() {
    numberView_->OnInitialUpdate();
    nameView_->OnInitialUpdate();
    waveView_->OnInitialUpdate();
    UpdateCommandUI();
}

void CMainFrame::RestoreWindowPos() {
    std::string text = platform::GetProfileString("Settings", "WindowPos", "");
    unsigned flags = 0, show = 0;
    int v[8];
    char tail = 0;
    // Ten fields are required: flags, show state, four unused values, then left, top, right and
    // bottom. A trailing character makes the count 11 and rejects the text. For example,
    // "0,1,-1,-1,-1,-1,10,20,1210,760" gives a 1200 by 740 window at 10,20.
    int n = std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%c", &flags, &show, &v[0],
                        &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &tail);
    if (n != 10) return;
    const int w = v[6] - v[4], h = v[7] - v[5];
    if (w <= 0 || h <= 0) return;
    setGeometry(v[4], v[5], w, h);
    // The window is maximised for show state 3 or flag bit 2.
    maximizeOnShow_ = show == 3 || (flags & 2) != 0;
    if (maximizeOnShow_) setWindowState(windowState() | Qt::WindowMaximized);
}

void CMainFrame::SaveWindowPos() {
    // A minimised window keeps the placement saved before.
    if (isMinimized()) return;
    const bool max = isMaximized();
    // A maximised window stores its normal geometry with flags 2 and show 3, otherwise 0 and 1.
    // Right and bottom are left plus width and top plus height, so RestoreWindowPos gets the same
    // size back.
    QRect r = max ? normalGeometry() : geometry();
    if (!r.isValid()) r = geometry();
    char buf[128];
    std::snprintf(buf, sizeof buf, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", max ? 2u : 0u, max ? 3u : 1u,
                  -1, -1, -1, -1, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    platform::WriteProfileString("Settings", "WindowPos", buf);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    SaveWindowPos();
    DocFrame::closeEvent(e);
    // If the base class refuses the close, every window stays open and nothing below runs.
    if (!e->isAccepted()) return;
    // Closing the main window ends the program, also while result windows of the viewer or the
    // plug-ins are open: the viewer's windows go, every plug-in is shut down in slot order, then
    // whoever runs the program ends it.
    for (auto& w : results_) {
        // Entries are nulled so the destructor finds nothing left to delete.
        delete w.data();
        w = nullptr;
    }
    PluginHost::Shutdown();
    emit Closed();
}

void CMainFrame::showEvent(QShowEvent* e) {
    DocFrame::showEvent(e);
    // The scale is fitted only on the first show, not on later restores.
    if (shownOnce_) return;
    shownOnce_ = true;
    // The panes have their size only now: the starting time scale is fitted to it.
    if (waveView_) waveView_->FitStartingScale();
}

bool CMainFrame::event(QEvent* e) {
    // The map is built once. Its messages are dispatched before the registered message handlers,
    // so SetMessageHandler cannot replace them, except WM_FIND_FAULT_TIME, whose entry looks its
    // handler up itself.
    static const platform::MessageMap<CMainFrame> map =
        platform::MessageMap<CMainFrame>()
            .On(WM_PLUGIN_CLOSED, &CMainFrame::OnPluginClosed)
            .On(WM_CURSOR_CHANGED, &CMainFrame::OnCursorChanged)
            .On(WM_RESCALE_WAVE, &CMainFrame::OnRescaleWave)
            .On(WM_REFRESH_CURSORS, &CMainFrame::OnRefreshCursors)
            .On(WM_SCROLL_TO_ORIGIN, &CMainFrame::OnScrollToOrigin)
            .On(WM_PRINT_CURSOR_RANGE, &CMainFrame::OnPrintCursorRange)
            .On(WM_UPDATE_STATUS, &CMainFrame::OnUpdateStatus)
            .On(WM_FIND_FAULT_TIME,
                platform::MessageMap<CMainFrame>::Fn([](CMainFrame* f, uintptr_t w, intptr_t) {
                    // The search and its fault-start window belong to the fault-time code.
                    if (auto it = MessageHandlers().find(WM_FIND_FAULT_TIME);
                        it != MessageHandlers().end())
                        it->second(*f, w);
                    else if (FaultSearch())
                        FaultSearch()(*f, true);
                    // Returns 0 whether or not a search ran.
                    return intptr_t{0};
                }))
            .On(WM_AUTO_PRINT_NUMERIC,
                platform::MessageMap<CMainFrame>::Fn([](CMainFrame* f, uintptr_t w, intptr_t) {
                    return f->OnAutoPrint(WM_AUTO_PRINT_NUMERIC, w);
                }))
            .On(WM_AUTO_PRINT_WAVE,
                platform::MessageMap<CMainFrame>::Fn([](CMainFrame* f, uintptr_t w, intptr_t) {
                    return f->OnAutoPrint(WM_AUTO_PRINT_WAVE, w);
                }))
            .On(WM_EDIT_RELAY_ELEMENTS,
                platform::MessageMap<CMainFrame>::Fn([](CMainFrame*, uintptr_t w, intptr_t) {
                    return PluginHost::OnEditRelayElements(w);
                }))
            .On(kMsgRecordName,
                platform::MessageMap<CMainFrame>::Fn([](CMainFrame*, uintptr_t w, intptr_t) {
                    return PluginHost::OnRecordName(w);
                }))
            .On(platform::WM_COMMAND, &CMainFrame::OnCommandMessage);
    if (map.Dispatch(this, e)) return true;
    // Any other window message goes to a registered handler, which receives only wParam and is
    // marked handled.
    if (platform::WindowMessageEvent* m = platform::AsWindowMessage(e)) {
        auto it = MessageHandlers().find(m->msg);
        if (it != MessageHandlers().end()) {
            it->second(*this, m->wParam);
            m->handled = true;
            return true;
        }
    }
    return DocFrame::event(e);
}

intptr_t CMainFrame::OnPluginClosed(uintptr_t w, intptr_t) {
    // The plug-in host gets the message first. Otherwise w is matched against the template ids,
    // and the matching window is hidden and deleted from the event loop.
    if (PluginHost::OnPluginClosed(w)) return 0;
    for (int i = 0; i < kResultWindows; ++i)
        if (static_cast<uintptr_t>(kResults[i].templateId) == w) {
            if (QWidget* win = results_[i].data()) {
                win->hide();
                win->deleteLater();
                results_[i] = nullptr;
            }
            return 0;
        }
    return 0;
}
intptr_t CMainFrame::OnCursorChanged(uintptr_t, intptr_t) {
    OnStateChanged(kStateCursor);
    return 0;
}
intptr_t CMainFrame::OnRescaleWave(uintptr_t, intptr_t) {
    waveView_->Rescale();
    OnStateChanged(kStateScale);
    return 0;
}
intptr_t CMainFrame::OnRefreshCursors(uintptr_t, intptr_t) {
    OnStateChanged(kStateCursor | kStateSelection);
    return 0;
}
intptr_t CMainFrame::OnScrollToOrigin(uintptr_t, intptr_t) {
    // The restore request is cleared, and the view scrolls back to the stored time origin.
    ViewRestoreRequested() = false;
    const ViewerState& d = Store().Disp;
    waveView_->SetHScroll(ScrollPositionOf(d.Time, EffectiveX(d)));
    OnStateChanged(kStateCursor | kStateScale);
    return 0;
}
intptr_t CMainFrame::OnPrintCursorRange(uintptr_t, intptr_t) {
    const RecordStore& st = Store();
    // The print range runs from cursor 0 to cursor 2.
    PrintRange r = RecordPrintRange(st, st.Disp.NewLine[0], st.Disp.NewLine[2]);
    numberView_->m_nPrintStart = r.start;
    numberView_->m_nPrintCount = r.count();
    DoPrint(cmd::PrintWave);
    return 0;
}
intptr_t CMainFrame::OnUpdateStatus(uintptr_t, intptr_t) {
    UpdateStatusTimes();
    return 0;
}
intptr_t CMainFrame::OnAutoPrint(uint32_t msg, uintptr_t w) {
    RecordStore& st = Store();
    // Prints every block, using the wave or numeric kind chosen by the message.
    const int b = RecordPrintBlocks(st);
    numberView_->m_nPrintStart = 0;
    numberView_->m_nPrintCount = b;
    const bool printed = DoPrint(msg == WM_AUTO_PRINT_WAVE ? 32853 : 32842);
    // A w of 1 asks for a print followed by exit. The modified flag is cleared before Exit is
    // posted, and a failed print leaves exit status 1.
    if (w == 1) {
        // A run that was to print and end tells whoever started it that the print failed.
        if (!printed) exitStatus_ = 1;
        st.Setting.bModified = 0;
        platform::PostMessage(this, platform::WM_COMMAND, cmd::Exit, 0);
    }
    return 0;
}
intptr_t CMainFrame::OnCommandMessage(uintptr_t w, intptr_t) {
    // The command id is the low word of wParam.
    RunCommand(static_cast<int>(platform::LoWord(w)));
    return 0;
}
