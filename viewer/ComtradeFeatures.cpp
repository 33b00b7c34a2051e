#include "viewer/ComtradeFeatures.h"

#include <QApplication>
#include <QGuiApplication>

#include <sys/stat.h>

#include <vector>

#include "Quillet/Quillet.h"
#include "platform/Paths.h"
#include "platform/qt/MessageBox.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/FrameCore.h"
#include "viewer/dialogs/CtDialog.h"

std::string PrepareComtradeFolder() {
    const std::string folder = platform::NativePath("C:\\Comtrade");
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) mkdir(folder.c_str(), 0777);
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

namespace {

// The record is not saved first: the file on disk is exported.
void ExportComtrade(CMainFrame& frame) {
    std::string folder = PrepareComtradeFolder();
    std::string doc = Store().DocPath;
    int result;
    {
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
