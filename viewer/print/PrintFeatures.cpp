#include "viewer/print/PrintFeatures.h"

#include "platform/qt/Dialog.h"
#include "platform/qt/Printing.h"
#include "record/DocPaths.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/ViewerMessages.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/PrintLayout.h"
#include "viewer/print/Print16chDlg.h"
#include "viewer/print/PrintEngine.h"
#include "viewer/print/PrintSetupDlg.h"
#include "viewer/print/PrnScreen.h"

namespace {

// Print Setup: the printer and orientation of the suite's one printer settings value.
void PrintSetup(CMainFrame& frame) {
    CPrintSetupDlg dlg(&frame);
    platform::ExecDialog(dlg);
}

void PrintWaveRange(CMainFrame& frame) {
    RecordStore& st = Store();
    COndraView* view = frame.NumberView();
    const int blocks = viewer::RecordPrintBlocks(st);
    CPrint16chDlg dlg(&frame, view->m_nPrintStart, view->m_nPrintCount, blocks,
                      st.Setting.Flag_PrintSetup != 0);
    dlg.onPrintSetup = [&frame] { PrintSetup(frame); };
    const int result = platform::ExecDialog(dlg);
    view->m_nPrintStart = dlg.Start();
    view->m_nPrintCount = dlg.Count();
    if (result == QDialog::Accepted) {
        view->m_nPrintKind = printing::kKindWave;
        view->Print();
    }
}

// The screen printer: the frame with the grey reduction (colour key 0xC0C0C0) when HCopy is 0,
// printed in a job of its own. The pane's print kind is left at 0.
void ScreenPrint(CMainFrame& frame) {
    const int prnMode = Store().Setting.PrnMode;
    CPrnScreen screen;
    screen.Print(&frame, nullptr, CPrnScreen::kModeSuite, prnMode == 0 ? 0xC0C0C0 : -1);
    frame.NumberView()->m_nPrintKind = printing::kKindNone;
}

}  // namespace

void InstallPrintFeatures() {
    // A print to a PDF file proposes the record's name in the record's folder.
    platform::SetPdfProposal([] { return BesideTheRecord(".pdf"); });
    COndraView::SetPrintEngine(
        [](COndraView& view, bool preview) { return printing::RunPrintJob(view, preview); });
    CMainFrame::SetCommandHandler(viewer::cmd::PrintWave, &PrintWaveRange);
    CMainFrame::SetCommandHandler(viewer::cmd::PrintSetup, &PrintSetup);
    // The settings library's Print buttons: the parameter list is printed by this pane.
    CMainFrame::SetMessageHandler(viewer::WM_PRINT_PARAMETERS, [](CMainFrame& frame, uintptr_t) {
        frame.NumberView()->m_nPrintKind = printing::kKindParameters;
        frame.NumberView()->Print();
    });
    CMainFrame::SetCommandHandler(viewer::cmd::HardCopy, [](CMainFrame& frame) {
        if (Store().Setting.Flag_UseNewHardCopy == 1) {
            ScreenPrint(frame);
        } else {
            frame.NumberView()->m_nPrintKind = printing::kKindHardCopy;
            frame.NumberView()->Print();
        }
    });
}
