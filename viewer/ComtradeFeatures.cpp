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

// The export converts the waveform data file the record was last read from or written to; the
// record is not saved first. It runs only while "Flag_Ondra_Comtrade" is set, whichever route the
// command came by.
void ExportComtrade(CMainFrame& frame) {
    const RecordStore& st = Store();
    if (st.Setting.Flag_Ondra_Comtrade == 0) return;
    std::string source = st.RecordFile;
    if (source.empty()) {
        platform::ShowMessageBox(
            &frame, std::string(outside::kComtradeFailed) + "\n" + outside::kComtradeNoFile,
            platform::AppCaption(), platform::MB_OK);
        return;
    }
    const outside::ComtradeFolder out = outside::PrepareComtradeFolder();
    std::string folder = out.path;
    int result = -1;
    // A file in the folder's place is not replaced: the export fails.
    if (out.ok) {
        CWaitDlg wait(&frame);
        wait.show();
        QApplication::processEvents();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        result = QL_Quillet(source.data(), folder.data());
        QGuiApplication::restoreOverrideCursor();
    }
    platform::ShowMessageBox(&frame, result == 0 ? outside::kComtradeDone : outside::kComtradeFailed,
                             platform::AppCaption(), platform::MB_OK);
}

}  // namespace

void InstallComtradeFeatures() {
    CMainFrame::SetCommandHandler(viewer::cmd::Comtrade, ExportComtrade);
}
