#include "viewer/ComtradeFeatures.h"

#include <QApplication>
#include <QGuiApplication>

#include "Quillet/Quillet.h"
#include "platform/Paths.h"
#include "platform/qt/MessageBox.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/OutsidePrograms.h"
#include "viewer/dialogs/CtDialog.h"

namespace {

// The record is not saved first: the file on disk is exported.
void ExportComtrade(CMainFrame& frame) {
    const outside::ComtradeFolder out = outside::PrepareComtradeFolder();
    std::string folder = out.path;
    std::string doc = Store().DocPath;
    int result = -1;
    // A file in the folder's place is not replaced: the export fails.
    if (out.ok) {
        CWaitDlg wait(&frame);
        wait.show();
        QApplication::processEvents();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        result = QL_Quillet(doc.data(), folder.data());
        QGuiApplication::restoreOverrideCursor();
    }
    platform::ShowMessageBox(&frame,
                             result == 0 ? "Conversion is successful." : "Conversion is failure.",
                             platform::AppCaption(), platform::MB_OK);
}

}  // namespace

void InstallComtradeFeatures() {
    CMainFrame::SetCommandHandler(viewer::cmd::Comtrade, ExportComtrade);
}
