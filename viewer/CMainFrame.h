// The viewer's main window: menus, toolbars, status bar, the three-pane splitter, the modeless
// result windows, the command table and the viewer's window messages.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <array>
#include <functional>
#include <map>

#include "platform/qt/DocView.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FrameCore.h"

class COndraView;
class CYousoView;
class CWaveView;
class QAction;
class QWheelEvent;

class CMainFrame : public platform::DocFrame {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    bool OnCreate() override;

    // The whole command route: menus, toolbars, accelerators and WM_COMMAND. A disabled command
    // does not run; false then.
    bool RunCommand(int id);
    bool IsEnabled(int id) const;
    // Enabled and checked states of every action, from the command table (Paste's only with the
    // clipboard asked).
    void UpdateCommandUI(bool withClipboard = true);

    // What changed in the record store or its display state; every route that changes it (keys,
    // toolbar, menu, mouse, plug-in commands, dialogs, window messages) ends in OnStateChanged.
    enum StateChange : unsigned {
        kStateCursor = 1,     // a cursor moved or another became current: status times, result
                              // windows, cursor window, plug-ins, the cursor lines
        kStateScale = 2,      // the origin or a scale: status times, the panes redrawn
        kStateData = 4,       // the values or the way they are shown: all of the above
        kStateSelection = 8,  // what the panes mark (selected channels, zoom mode, change times)
    };
    void OnStateChanged(unsigned what);

    void RefreshCursorState();
    void UpdateStatusTimes();
    bool ClampCurrentCursor();
    void CloseResultWindows();
    // Repaints the three panes (erase = full repaint of the waveform pane).
    void RepaintFrame();
    // The framework's initial update of the panes, after a record or a new document is shown.
    void InitialUpdate();

    COndraView* NumberView() const { return numberView_; }
    CYousoView* NameView() const { return nameView_; }
    CWaveView* WaveView() const { return waveView_; }
    QAction* Action(int id) const;
    QLabel* StatusPane(int i) const { return statusPanes_[i - 1]; }  // panes 1 to 10
    QToolBar* ToolBar(int i) const { return toolbars_[i]; }
    QMenu* AnalyzeMenu() const { return analyzeMenu_; }

    // Result windows 0 to 9 (created on demand by the factory that the measuring code sets).
    static constexpr int kResultWindows = 10;
    static int ResultTemplateId(int index);
    QWidget* ResultWindow(int index) const;
    void OpenResultWindow(int index);
    using ResultFactory = std::function<QWidget*(int index, CMainFrame* frame)>;
    static void SetResultFactory(ResultFactory f);
    // The builder of one slot's window, for a feature that owns that slot; it takes precedence
    // over the factory for that slot.
    static void SetResultSlotBuilder(int index, ResultFactory f);

    // Actions that later parts of the viewer provide (dialogs, printing, clipboard, outside
    // programs). Until one is set the command does nothing visible.
    static void SetCommandHandler(int id, std::function<void(CMainFrame&)> handler);
    static void SetMessageHandler(uint32_t msg, std::function<void(CMainFrame&, uintptr_t)> h);
    // A file dropped on the main window (its local path); nothing happens while none is set.
    static void SetFileDropHandler(std::function<void(CMainFrame&, const std::string&)> h);
    // Options and Property dialogs: fill/take the values, true on OK.
    struct OptionValues {
        int prnMode, isouMode, jikoTime, secondCycle, henseiType;
    };
    static void SetOptionsDialog(std::function<bool(CMainFrame&, OptionValues&)> dlg);
    static void SetPropertyDialog(std::function<bool(CMainFrame&, std::string& comment)> dlg);
    // Fault-time search (menu and start of record): true when it found a fault (cursor 0 set).
    static void SetFaultSearch(std::function<bool(CMainFrame&, bool automatic)> search);
    // Reference-phase and phase-sequence dialogs: edit the values handed in, true on OK. While
    // none is set the command behaves as if the dialog was cancelled.
    using RefPhaseDialog =
        std::function<bool(CMainFrame&, int32_t& kijunCh, int32_t& kijunCh2, int mask)>;
    static void SetRefPhaseDialog(RefPhaseDialog dlg);
    using PhaseSequenceDialog =
        std::function<bool(CMainFrame&, PluginHost::PhaseSequenceTables& tables)>;
    static void SetPhaseSequenceDialog(PhaseSequenceDialog dlg);
    // Index of the phase window among the result windows.
    static constexpr int kPhaseWindow = 3;

    // The wheel over any pane: channel rows vertically, the time axis with Shift or sideways.
    void WheelOverPane(QWheelEvent* e);

    // The "/r" digits of the command line (ratio side and print layout) used by the prints.
    int ratioDigit = 0;
    int layoutDigit = 0;

    // The program's exit status once the window is closed: 0, or 1 when the print that was to
    // end the run ("/r" with its exit digit) failed.
    int ExitStatus() const { return exitStatus_; }
    // Jobs that commands have set to run a little later (the hard copy waits for the menu to
    // vanish) and that have not run yet.
    int PendingJobs() const { return pendingJobs_; }

signals:
    // The main window was closed for good: result windows gone, plug-ins shut down. The program
    // ends here.
    void Closed();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    int exitStatus_ = 0;
    int pendingJobs_ = 0;

    QAction* MakeAction(int id, const QString& text, QMenu* menu);
    void BuildMenus();
    void BuildToolbars();
    void BuildStatusBar();
    void BuildAccelerators();
    void RestoreWindowPos();
    void SaveWindowPos();
    void CursorStep(int step);
    bool DoPrint(int kind);
    void Options();
    void Property();
    void FaultTimeCommand();
    void SetRefPhase();
    void SetPhaseSequence();

    intptr_t OnPluginClosed(uintptr_t w, intptr_t);
    intptr_t OnCursorChanged(uintptr_t, intptr_t);
    intptr_t OnRescaleWave(uintptr_t, intptr_t);
    intptr_t OnRefreshCursors(uintptr_t, intptr_t);
    intptr_t OnScrollToOrigin(uintptr_t, intptr_t);
    intptr_t OnPrintCursorRange(uintptr_t, intptr_t);
    intptr_t OnUpdateStatus(uintptr_t, intptr_t);
    intptr_t OnAutoPrint(uint32_t msg, uintptr_t w);
    intptr_t OnCommandMessage(uintptr_t w, intptr_t);

    COndraView* numberView_ = nullptr;
    CYousoView* nameView_ = nullptr;
    CWaveView* waveView_ = nullptr;
    std::array<QLabel*, 10> statusPanes_{};
    std::array<QToolBar*, 3> toolbars_{};
    std::map<int, QAction*> actions_;
    QMenu* analyzeMenu_ = nullptr;
    std::array<QPointer<QWidget>, kResultWindows> results_{};
    bool maximizeOnShow_ = false;
    bool shownOnce_ = false;
    int wheelRest_ = 0;  // wheel turn below one notch, kept for the next event
};
