#include "viewer/dialogs/DialogFeatures.h"

#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/core/FrameCore.h"
#include "viewer/dialogs/CtFeatures.h"

void InstallDialogFeatures() {
    CMainFrame::SetCommandHandler(viewer::cmd::About, [](CMainFrame& f) { ShowAboutBox(&f); });
    InstallCtCorrection();
}
