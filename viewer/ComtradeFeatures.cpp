#include "viewer/ComtradeFeatures.h"

#include <QApplication>
#include <QGuiApplication>

#include <cerrno>
#include <string>

#include "Quillet/ComtradeWriter.h"
#include "Quillet/Quillet.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/qt/MessageBox.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/OutsidePrograms.h"
#include "viewer/dialogs/CtDialog.h"

namespace {

// The second line of a failed export: the folder or the file and why, from the writer's result
// and the errno it left (a folder that is not there to write into gives its own error).
std::string FailureLine(int result, const outside::ComtradeFolder& folder,
                        const std::string& source, int error) {
    std::string line;
    if (!folder.ok)
        line = platform::FileFailure(folder.native, platform::FailureCause(folder.error));
    else if (result == quillet::kInputUnreadable)
        line = platform::FileFailure(source, platform::FailureCause(error));
    else if (result == quillet::kInputCutOff)
        line = platform::FileFailure(source, platform::kCauseTooShort);
    else if (result == quillet::kNothingToExport)
        line = "The record has no samples or no sampling frequency.";
    else
        line = platform::FileFailure(folder.native, platform::FailureCause(error));
    return platform::Utf8ToCp932(line);
}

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
    int result = -1, error = 0;
    // A file in the folder's place is not replaced: the export fails.
    if (out.ok) {
        CWaitDlg wait(&frame);
        wait.show();
        QApplication::processEvents();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        errno = 0;
        result = QL_Quillet(source.data(), folder.data());
        error = errno;
        QGuiApplication::restoreOverrideCursor();
    }
    const std::string text =
        result == 0 ? std::string(outside::kComtradeDone)
                    : std::string(outside::kComtradeFailed) + "\n" +
                          FailureLine(result, out, source, error);
    platform::ShowMessageBox(&frame, text, platform::AppCaption(), platform::MB_OK);
}

}  // namespace

void InstallComtradeFeatures() {
    CMainFrame::SetCommandHandler(viewer::cmd::Comtrade, ExportComtrade);
}
