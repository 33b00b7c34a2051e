/*
 * Registers the frame's clipboard and outside-program commands: copy, cut, copy of an element
 * group, paste, fault locating, fault estimation, six characteristics loaders and the start of a
 * second viewer process. Each handler works on the record store and reports back through the
 * frame's state change, a repaint or a message box. Channel blocks travel on the clipboard in
 * their own format. A clipboard watcher refreshes the command UI of every main frame, so that
 * Paste's enabled state follows what the clipboard holds. These commands do nothing visible until
 * InstallChannelFeatures has run.
 */
#include "viewer/ChannelFeatures.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include "common/DataFolder.h"
#include "platform/Process.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/LocalMessage.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/WindowMessage.h"
#include "record/ChannelClip.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/OutsidePrograms.h"
#include "viewer/core/PaneCore.h"

namespace {

void Box(CMainFrame* owner, const std::string& text) {
    platform::ShowMessageBox(owner, text, platform::AppCaption(), platform::MB_OK);
}

// After the time axis moved: the waveform pane keeps its place in samples, the panes redraw.
void AfterRealign(CMainFrame& frame) {
    // Rescaling comes before the state change so that the redraw uses the new time axis.
    if (frame.WaveView()) frame.WaveView()->Rescale();
    frame.OnStateChanged(CMainFrame::kStateCursor | CMainFrame::kStateData);
}

void Copy(CMainFrame&, const std::vector<int>& channels) {
    std::vector<uint8_t> block = clip::BuildChannelClip(Store(), channels);
    if (!block.empty()) platform::ClipboardPutBytes(clip::kClipFormat, block);
}

void Paste(CMainFrame& frame) {
    RecordStore& st = Store();
    std::vector<uint8_t> block;
    // Without a block in the clip format nothing is pasted, but the steps after this block still
    // run.
    if (platform::ClipboardGetBytes(clip::kClipFormat, block)) {
        const clip::PasteReport r = clip::PasteChannelClip(st, block.data(), block.size());
        if (const char* msg = clip::PasteMessage(r.outcome)) Box(&frame, msg);
        if (r.outcome == clip::PasteOutcome::Pasted) {
            // A paste that created a new record resets the document's path and gives it the "New
            // data" title.
            if (r.newRecord && frame.GetDocument()) {
                frame.GetDocument()->SetPathName(st.DocPath);
                frame.GetDocument()->SetTitle("New data");
            }
            const viewer::PrintRange pr =
                viewer::RecordPrintRange(st, 0, 0);
            // The number pane's print start and count follow the record's print range after the
            // paste.
            if (frame.NumberView()) {
                frame.NumberView()->m_nPrintStart = pr.start;
                frame.NumberView()->m_nPrintCount = pr.count();
            }
            AfterRealign(frame);
        }
    }
    // Whatever the outcome: standard scale, the record counts as modified.
    if (frame.WaveView())
        platform::PostMessage(frame.WaveView(), platform::WM_COMMAND, viewer::cmd::Standard, 0);
    st.Setting.bModified = 1;
    frame.RepaintFrame();
}

void FaultLocate(CMainFrame& frame) {
    RecordStore& st = Store();
    // The locator reads the file: it must be current, and a failed save stops here.
    if (frame.GetDocument()) frame.GetDocument()->SetPathName(st.DocPath);
    // With no template, or when the save fails, the locator is never contacted.
    if (!frame.GetTemplate() || !frame.GetTemplate()->Save()) return;
    const std::string path = st.DocPath;
    auto send = [](const std::vector<uint8_t>& request, int32_t& reply) {
        // No server listening is "not found" at once; a server that took the request gets long
        // to answer.
        return platform::SendLocalMessage(outside::kLocatorServer, 0, request, 60000, &reply, 0);
    };
    auto run = [](const outside::Command& c, int timeoutMs) {
        return platform::RunProcessAndWait(c.program, c.args, "", timeoutMs);
    };
    const int ok =
        outside::PassFileToLocator(outside::ReadLocatorSettings(), path, st.Disp.NewLine[0],
                                   st.Disp.NewLine[1], st.Disp.NewLine[2], send, run);
    // Only a result of 1 counts as success; every other value shows the missed message.
    Box(&frame, ok == 1 ? outside::kLocatorDone : outside::kLocatorMissed);
}

void Estimate(CMainFrame& frame) {
    // Estimation runs synchronously under a wait cursor, which is restored before any message box
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const outside::EstimationOutcome r = outside::EstimateFault(Store(), GetDataFolderPath(7, ""));
    QApplication::restoreOverrideCursor();
    switch (r.kind) {
        case outside::EstimationOutcome::Shown:
            // A shown result uses its own caption and no owner window. The NoIo and TooEarly texts
            // use the frame's box, and Silent shows nothing.
            platform::ShowMessageBox(nullptr, r.text, outside::kEstimationCaption, platform::MB_OK);
            break;
        case outside::EstimationOutcome::NoIo:
        case outside::EstimationOutcome::TooEarly: Box(&frame, r.text); break;
        case outside::EstimationOutcome::Silent: break;
    }
}

void LoadCharacteristics(CMainFrame& frame, int model) {
    const outside::Command c =
        outside::LoadCharacteristicsCommand(outside::VeskFolder(), Store().OpenedPath, model);
    // The loader runs detached, so only a failure to start it is reported.
    if (!platform::SpawnDetached(c.program, c.args, "").ok) Box(&frame, outside::kLoadCharMissed);
}

void NewProcess(CMainFrame& frame) {
    const std::string exe = GetExeFullPath();
    // Starts another instance of the same executable with no arguments. On failure two boxes
    // appear, first the reason and then the path.
    const platform::SpawnResult r = platform::SpawnDetached(exe, {}, "");
    if (r.ok) return;
    Box(&frame, outside::NewProcessFailureText(r.error));
    Box(&frame, exe);
}

}  // namespace

void InstallChannelFeatures() {
    using namespace viewer;
    CMainFrame::SetCommandHandler(
        cmd::Copy, [](CMainFrame& f) { Copy(f, clip::CopyChannelList(Store().Disp)); });
    CMainFrame::SetCommandHandler(cmd::Cut, [](CMainFrame& f) {
        clip::CutResult r = clip::CutChannels(Store());
        if (!r.block.empty()) platform::ClipboardPutBytes(clip::kClipFormat, r.block);
        AfterRealign(f);
    });
    CMainFrame::SetCommandHandler(cmd::CopyElements, [](CMainFrame& f) {
        RecordStore& st = Store();
        const int c = clip::CopyAllSourceChannel(st.Disp);
        // A negative index means there is no source channel, so nothing is selected or copied.
        if (c < 0) return;
        // The element group is selected first, so the copy below takes the selected analog
        // channels, group included.
        SelectElementGroup(st, c);
        f.OnStateChanged(CMainFrame::kStateSelection);
        Copy(f, clip::SelectedAnalogChannels(st.Disp));
    });
    CMainFrame::SetCommandHandler(cmd::Paste, Paste);
    CMainFrame::SetCommandHandler(cmd::Fl, FaultLocate);
    CMainFrame::SetCommandHandler(cmd::FaultEstimation, Estimate);
    // Models 1 to 6 map to LoadChar1 through LoadChar1+5; for example, LoadChar1+2 loads model 3.
    // Each lambda captures its own m by value.
    for (int m = 1; m <= 6; ++m)
        CMainFrame::SetCommandHandler(cmd::LoadChar1 + m - 1,
                                      [m](CMainFrame& f) { LoadCharacteristics(f, m); });
    CMainFrame::SetCommandHandler(cmd::NewProcess, NewProcess);

    // Paste follows what the clipboard offers, in every frame of the process.
    if (QClipboard* board = QGuiApplication::clipboard())
        QObject::connect(board, &QClipboard::dataChanged, board, [] {
            // Every top-level main frame refreshes its command UI, including the clipboard check.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* frame = qobject_cast<CMainFrame*>(w)) frame->UpdateCommandUI(true);
        });
}
