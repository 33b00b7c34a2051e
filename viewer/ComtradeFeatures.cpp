#include "viewer/ComtradeFeatures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <cerrno>
#include <string>
#include <utility>

#include "Quillet/ComtradeWriter.h"
#include "Quillet/Quillet.h"
#include "common/MessageSink.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/core/ComtradeRoad.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/OutsidePrograms.h"
#include "viewer/dialogs/ComtradeDialogs.h"
#include "viewer/dialogs/CtDialog.h"

namespace fs = std::filesystem;

namespace {

// No one answers the selection dialog or the question for a data file in a run of scripted
// steps or without a screen (unless a test stands in for the user through the dialog hooks).
bool Unattended() {
    const char* steps = std::getenv("ONDRA_STEPS");
    if (steps && *steps) return true;
    return !platform::GetDialogHook() && !platform::GetFileDialogHook() &&
           !platform::BoxesCanBeAnswered();
}

// A waveform data file of the store under the record's own name in a folder of its own, for the
// export of a record that has none on disk; removed with the object.
class StoreSnapshot {
public:
    explicit StoreSnapshot(const std::string& recordPath) {
        std::error_code ec;
        folder_ = fs::temp_directory_path(ec) /
                  ("ondra-export-" + std::to_string(::getpid()));
        fs::remove_all(folder_, ec);
        if (!fs::create_directories(folder_, ec)) return;
        std::string stem = fs::path(recordPath).stem().string();
        if (stem.empty()) stem = "record";
        const std::string path = (folder_ / (stem + ".osc")).string();
        // Writing the bytes marks nothing: the record in the store stays as it was.
        RecordStore& st = Store();
        const int32_t modified = st.Setting.bModified;
        std::vector<uint8_t> bytes;
        OscFileWriter::Build(bytes);
        st.Setting.bModified = modified;
        if (platform::WriteFileAtomically(path, bytes.data(), bytes.size())) path_ = path;
    }
    ~StoreSnapshot() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    fs::path folder_;
    std::string path_;
};

// The second line of a failed export (UTF-8: the names as they are): the folder or the file and
// why, from the writer's result and the errno it left (a folder that is not there to write into
// gives its own error).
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
    return line;
}

// The export converts the waveform data file the record was last read from or written to; the
// record is not saved first. A COMTRADE record not saved yet has no such file: the store is
// written to a file of the record's name for the export. It runs only while "Flag_Ondra_Comtrade"
// is set, whichever route the command came by.
void ExportComtrade(CMainFrame& frame) {
    const RecordStore& st = Store();
    if (st.Setting.Flag_Ondra_Comtrade == 0) return;
    std::string source = st.RecordFile;
    std::unique_ptr<StoreSnapshot> snapshot;
    if (source.empty() && comtrade::CurrentImport().fromComtrade) {
        snapshot = std::make_unique<StoreSnapshot>(st.OpenedPath);
        source = snapshot->Path();
    }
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
        // The record's full texts and stamps where the source is the record in the store.
        const QL_FullTexts texts = outside::ComtradeExportTexts(
            st, comtrade::CurrentImport(), snapshot != nullptr || st.Setting.bModified == 0);
        result = QL_QuilletTexts(source.data(), folder.data(), &texts);
        error = errno;
        QGuiApplication::restoreOverrideCursor();
    }
    const std::string text =
        result == 0 ? std::string(outside::kComtradeDone)
                    : std::string(outside::kComtradeFailed) + "\n" +
                          FailureLine(result, out, source, error);
    platform::ShowMessageBoxUtf8(&frame, text, platform::AppCaption(), platform::MB_OK);
}

void OpenCommand(CMainFrame& frame) {
    const RecordStore& st = Store();
    platform::FileDialogRequest ask;
    ask.mode = platform::FileDialogRequest::Mode::Open;
    ask.caption = viewer::kOpenCaption;
    ask.start = st.OpenedFolder.empty() ? st.DataFolder : st.OpenedFolder;
    ask.filter = viewer::kOpenFilter;
    const std::string path = platform::AskFileName(&frame, ask);
    if (!path.empty()) OpenRecordFromUser(path);
}

// What the next load of a COMTRADE record takes in place of asking (set by a load again in
// another code page).
comtrade::LoadChoices& PendingChoices() {
    static comtrade::LoadChoices choices;
    return choices;
}

}  // namespace

bool LoadComtradeRecord(const std::string& path, MessageSink& sink) {
    // A load again in another code page brings what it keeps; any other load starts afresh.
    comtrade::LoadChoices choices = std::exchange(PendingChoices(), comtrade::LoadChoices());
    const bool unattended = Unattended();
    // A configuration without a data file of its own name: the user may point at the one it
    // goes with (the dialog starts in the record's folder); an unattended run is refused with
    // the data files the folder holds.
    if (!unattended && choices.dataPath.empty() && comtrade::NeedsDataFile(path)) {
        platform::FileDialogRequest ask;
        ask.mode = platform::FileDialogRequest::Mode::Open;
        ask.caption = viewer::kDataFileCaption;
        ask.start = fs::path(path).parent_path().string();
        ask.filter = viewer::kDataFileFilter;
        choices.dataPath = platform::AskFileName(TheApp().Frame(), ask);
        if (choices.dataPath.empty()) return false;  // cancelled: the record held stays
    }
    comtrade::SelectionChooser choose;
    if (!unattended)
        choose = [](const comtrade::Record& r, comtrade::Selection& sel) {
            return dialogs::ChooseComtradeChannels(r, sel, TheApp().Frame());
        };
    return comtrade::LoadComtrade(path, sink, choose, choices);
}

bool ReopenComtradeRecord(const std::string& codePage) {
    const comtrade::ImportInfo& info = comtrade::CurrentImport();
    if (!info.fromComtrade) return false;
    comtrade::LoadChoices choices;
    choices.dataPath = info.dataPath;
    choices.selection = info.selection;
    choices.selection->codePage = codePage;
    // A reference of the phase angles the user chose since the load stays.
    const ViewerState& d = Store().Disp;
    if (d.Kijun_ch != info.reference || d.Kijun_ch2 != info.referenceSlot) {
        choices.reference = d.Kijun_ch;
        choices.referenceSlot = d.Kijun_ch2;
    }
    const std::string path = info.path;
    PendingChoices() = choices;
    OpenRecordFromUser(path);
    // A load that did not start (the user kept a modified record) leaves nothing pending.
    PendingChoices() = comtrade::LoadChoices();
    return comtrade::CurrentImport().fromComtrade && comtrade::CurrentImport().path == path &&
           comtrade::CurrentImport().selection.codePage == codePage;
}

void ShowImportNotesOfLoadedRecord() {
    const comtrade::ImportInfo& info = comtrade::CurrentImport();
    if (info.fromComtrade && !platform::BoxesCanBeAnswered()) {
        for (const std::string& line : viewer::ImportNoteLines(info))
            std::fprintf(stderr, "%s: %s\n", viewer::kImportNotesCaption, line.c_str());
    }
    const bool wanted = viewer::ImportNotesWanted(info);
    // After the event loop took over: a record on the command line is read before the main
    // window is up.
    QTimer::singleShot(0, qApp, [wanted] {
        QWidget* open = dialogs::ImportNotesWindow();
        if (wanted || (open && open->isVisible() && comtrade::CurrentImport().fromComtrade))
            dialogs::ShowImportNotes(TheApp().Frame());
        else if (open)
            open->hide();
    });
}

void OpenRecordFromUser(const std::string& path) {
    CMainFrame* frame = TheApp().Frame();
    if (TheApp().OpenDocumentFile(path) && frame) frame->InitialUpdate();
}

void InstallComtradeFeatures() {
    CMainFrame::SetCommandHandler(viewer::cmd::Comtrade, ExportComtrade);
    dialogs::SetReopenHandler([](const std::string& codePage) { ReopenComtradeRecord(codePage); });
    CMainFrame::SetCommandHandler(viewer::cmd::Open, OpenCommand);
    CMainFrame::SetFileDropHandler(
        [](CMainFrame&, const std::string& path) { OpenRecordFromUser(path); });
}
