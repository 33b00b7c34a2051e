#include "viewer/COndraDoc.h"

#include <filesystem>
#include <utility>

#include "common/MessageSink.h"
#include "common/TraceLog.h"
#include "platform/Encoding.h"
#include "platform/qt/MessageBox.h"
#include "record/Comtrade.h"
#include "record/ComputedChannels.h"
#include "record/DocPaths.h"
#include "record/OscFile.h"
#include "record/ShownNames.h"
#include "record/RecordStore.h"
#include "viewer/ComtradeFeatures.h"
#include "viewer/core/StartupCore.h"

namespace {
// Texts of the record readers and writers go to a message box of the viewer.
class BoxSink : public MessageSink {
public:
    void Show(std::string_view text) override {
        platform::ShowMessageBox(nullptr, std::string(text), platform::AppCaption(),
                                 platform::MB_OK);
    }
    void ShowUtf8(std::string_view text) override {
        platform::ShowMessageBoxUtf8(nullptr, std::string(text), platform::AppCaption(),
                                     platform::MB_OK);
    }
};
}  // namespace

bool COndraDoc::OnNewDocument() {
    if (!Document::OnNewDocument()) return false;
    DocPathsOnNewDocument();
    ResetRecordForNewDocument();
    viewer::WriteInitialRelaySettings(Store(), 0.0);
    Store().SamplesCorrected = 0;
    ShowImportNotesOfLoadedRecord();
    return true;
}

bool COndraDoc::OnOpenDocument(const std::string& path) {
    DocPathsBeforeOpen(path);
    BoxSink sink;
    // A record from another recorder behaves as a CSV text record: it has no waveform data file
    // until it is saved into the data folder.
    if (comtrade::IsComtradePath(path)) {
        if (!LoadComtradeRecord(path, sink)) return false;
        Store().SamplesCorrected = 0;
        DocPathsAfterOpen(path, true);
        ShowImportNotesOfLoadedRecord();
        return true;
    }
    static CTraceLog trace;
    OscFileReader reader(sink, [](const std::string& line) { trace.WriteLine(line); });
    if (!reader.LoadFile(path)) return false;
    Store().SamplesCorrected = 0;
    DocPathsAfterOpen(path, reader.WasCsv());
    ShowImportNotesOfLoadedRecord();
    return true;
}

bool COndraDoc::OnSaveDocument(const std::string& path) {
    // A file of another kind (the CSV text record the record was read from, say) is never
    // replaced by a waveform data file without asking, whichever way the save came; with No the
    // default, a run where no one answers refuses, the question saying why.
    const std::string agreed = std::exchange(replaceAgreed_, std::string());
    const std::string other = viewer::OtherKindOfFile(path);
    if (!other.empty() && path != agreed && !MayReplaceOtherKind(path, other)) return false;
    DocPathsBeforeSave(path);
    BoxSink sink;
    OscFileWriter writer(sink);
    // Names shown in full that code page 932 cannot spell go into the file with '?': the record
    // is saved, and the save says so once.
    const std::string unkept = names::UnkeptNamesMessage(names::NamesCp932CannotKeep());
    if (!writer.SaveFile(path)) return false;
    DocPathsAfterSave(path);
    Store().SamplesCorrected = 0;
    SetModified(false);
    if (!unkept.empty())
        platform::ShowMessageBox(GetFrame(), unkept, platform::AppCaption(),
                                 platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

bool COndraDoc::MayReplaceOtherKind(const std::string& path, const std::string& kind) {
    const std::string text = platform::Utf8ToCp932(path) + " is " + kind +
                             ", not a waveform data file.\nDo you want to replace it?";
    return platform::ShowMessageBox(GetFrame(), text, platform::AppCaption(),
                                    platform::MB_YESNO | platform::MB_ICONEXCLAMATION |
                                        platform::MB_DEFBUTTON2) == platform::IDYES;
}

bool COndraDoc::MayReplace(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    // One question: what the file is, where it is no waveform data file.
    if (const std::string other = viewer::OtherKindOfFile(path); !other.empty()) {
        if (!MayReplaceOtherKind(path, other)) return false;
        replaceAgreed_ = path;
        return true;
    }
    const std::string& own = Store().RecordFile;
    if (!own.empty() && std::filesystem::equivalent(path, own, ec)) return true;
    // The question the file dialog of Save As asks, with No as the default.
    const std::string text = platform::Utf8ToCp932(path) + " already exists.\nDo you want to replace it?";
    return platform::ShowMessageBox(GetFrame(), text, platform::AppCaption(),
                                    platform::MB_YESNO | platform::MB_ICONEXCLAMATION |
                                        platform::MB_DEFBUTTON2) == platform::IDYES;
}

bool COndraDoc::SaveModified() {
    // Corrected samples are not marked modified, yet they would be lost without a save.
    if (Store().Setting.bModified == 1 || Store().SamplesCorrected == 1) {
        SetModified(true);
        SetPathName(Store().DocPath);
    }
    return Document::SaveModified();
}

void COndraDoc::SetPathName(const std::string& path) {
    Document::SetPathName(DocPathsSetPathName(path));
}

void COndraDoc::SetTitle(const std::string& title) {
    Document::SetTitle(FormatDocumentTitle(title));
}

void COndraDoc::RebuildPhaseSetsFromChannels() { BuildPhaseSetsFromChannels(); }
