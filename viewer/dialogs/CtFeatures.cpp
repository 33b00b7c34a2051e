#include "viewer/dialogs/CtFeatures.h"

#include "platform/qt/Dialog.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/FrameCore.h"
#include "viewer/dialogs/CtDialog.h"

void InstallCtCorrection() {
    // The command table enables the command only with "Flag_CTHosei" 7 and a record open.
    CMainFrame::SetCommandHandler(viewer::cmd::AdjustCt, [](CMainFrame& frame) {
        CSaturationRevisionDlg dlg(Store(), &frame);
        if (platform::ExecDialog(dlg) == QDialog::Accepted)
            frame.OnStateChanged(CMainFrame::kStateData);
    });
}
