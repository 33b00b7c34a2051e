#include "viewer/print/PrintFeatures.h"

#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrinter>

#include "platform/qt/Dialog.h"
#include "platform/qt/Printing.h"
#include "record/RecordStore.h"
#include "viewer/CMainFrame.h"
#include "viewer/Panes.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/PrintLayout.h"
#include "viewer/print/Print16chDlg.h"
#include "viewer/print/PrintEngine.h"

namespace {

// Print Setup: the page layout of the suite's one printer settings value.
void PrintSetup(CMainFrame& frame) {
    QPrinter printer(QPrinter::HighResolution);
    platform::ConfigurePrinter(printer);
    printer.setPageOrientation(platform::SuitePrinterSettings().orientation);
    QPageSetupDialog dlg(&printer, &frame);
    if (platform::ExecDialog(dlg) == QDialog::Accepted)
        platform::SuitePrinterSettings().orientation = printer.pageLayout().orientation();
}

void PrintWaveRange(CMainFrame& frame) {
    RecordStore& st = Store();
    COndraView* view = frame.NumberView();
    const int blocks = printing::PrintBlocks(st.CommonLength, printing::PrintFrequency(st.Header));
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
    QImage image = printing::CaptureFrame(
        &frame, prnMode == 0 ? printing::Reduction::Greys : printing::Reduction::None);
    if (image.isNull()) return;
    printing::PagePlan plan;
    plan.pages = 1;
    plan.image = image;
    platform::PrintJob job(Store().DataFolder + "/print.pdf", frame.windowTitle());
    printing::PaintPlan(job.Printer(), plan);
    frame.NumberView()->m_nPrintKind = printing::kKindNone;
}

}  // namespace

void InstallPrintFeatures() {
    COndraView::SetPrintEngine(
        [](COndraView& view, bool preview) { printing::RunPrintJob(view, preview); });
    CMainFrame::SetCommandHandler(viewer::cmd::PrintWave, &PrintWaveRange);
    CMainFrame::SetCommandHandler(viewer::cmd::PrintSetup, &PrintSetup);
    CMainFrame::SetCommandHandler(viewer::cmd::HardCopy, [](CMainFrame& frame) {
        if (Store().Setting.Flag_UseNewHardCopy == 1) {
            ScreenPrint(frame);
        } else {
            frame.NumberView()->m_nPrintKind = printing::kKindHardCopy;
            frame.NumberView()->Print();
        }
    });
}
