/*
 * Registers the viewer's dialogs with the main frame and the plug-in host in one call. These are
 * the command handlers for About, Toolbars, the CT correction and the line constants, the builders
 * of two result slots, the dialogs the frame runs on demand, and a relay-sheet runner that opens
 * on the current record store.
 */
#include "viewer/dialogs/DialogFeatures.h"

#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FrameCore.h"
#include "viewer/dialogs/CtFeatures.h"
#include "viewer/dialogs/LineConstDialog.h"
#include "viewer/dialogs/PropertyDialog.h"
#include "viewer/dialogs/SettingsDialogs.h"

namespace {
// The frame's result slots of the time-axis adjustment (162) and the cursor selection (195).
constexpr int kTimeAxisSlot = 6;
constexpr int kCursorSlot = 8;
}  // namespace

void InstallDialogFeatures() {
    CMainFrame::SetCommandHandler(viewer::cmd::About, [](CMainFrame& f) { ShowAboutBox(&f); });
    CMainFrame::SetResultSlotBuilder(kTimeAxisSlot, &dialogs::CreateTimeAxisWindow);
    CMainFrame::SetResultSlotBuilder(kCursorSlot, &dialogs::CreateCursorWindow);
    CMainFrame::SetRefPhaseDialog(&dialogs::RunRefPhaseDialog);
    CMainFrame::SetPhaseSequenceDialog(&dialogs::RunPhaseSequenceDialog);
    CMainFrame::SetOptionsDialog(&dialogs::RunOptionsDialog);
    CMainFrame::SetPropertyDialog(&dialogs::RunPropertyDialog);
    CMainFrame::SetCommandHandler(viewer::cmd::Toolbars, &dialogs::RunToolbarDialog);
    PluginHost::SetRelaySheetRunner(
        [](int registration) { return dialogs::RunRelaySheet(Store(), registration); });
    // Each of these two features sets its own command handler.
    InstallCtCorrection();
    dialogs::InstallLineConstants();
}
