/*
 * Captures a window's on-screen rectangle and prints it as a one-page image plan through a print
 * job. Print runs Capture, then PrintImage. A colour key of -1 keeps the colours, and any other
 * key selects the grey reduction. The mode picks the printer (the suite's or the system default)
 * and whether the print dialog is shown first.
 */
#include "viewer/print/PrnScreen.h"

#include <QAbstractPrintDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include "platform/qt/Dialog.h"
#include "platform/qt/Printing.h"
#include "platform/qt/WindowRect.h"
#include "record/RecordStore.h"
#include "viewer/print/PrintEngine.h"

QImage CPrnScreen::Capture(QWidget* window, int64_t colourKey) {
    if (window == nullptr) return {};
    double sx = 1.0, sy = 1.0;
    // Fills sx and sy with the display's scale, which stay 1.0 when not set.
    const QRect r = platform::GetWindowRectDwm(window, &sx, &sy);
    const bool keep = colourKey == -1;
    return printing::CaptureWindowRect(
        window, r, sx, sy, keep ? printing::Reduction::None : printing::Reduction::Greys,
        static_cast<uint32_t>(colourKey & 0xFFFFFF));
}

bool CPrnScreen::PrintImage(QWidget* window, const QImage& image, const char* docName, int mode) {
    if (image.isNull()) return false;
    // A given document name wins, then the window title, and with neither the job has an empty
    // name.
    const QString name = docName != nullptr  ? QString::fromLocal8Bit(docName)
                         : window != nullptr ? window->windowTitle()
                                             : QString();
    // The suite's printer is used only outside the default and dialog modes, and only while
    // Flag_PrintSetup is 1.
    const bool suite =
        mode != kModeDefault && mode != kModeDialog && Store().Setting.Flag_PrintSetup == 1;
    platform::PrintJob job(
        name, suite ? platform::PrinterChoice::Suite : platform::PrinterChoice::SystemDefault);
    job.SetDialogParent(window);
    // When the chosen printer cannot be used, nothing is printed and false is returned.
    if (!job.Target().Available()) return false;
    // Without a printer the PDF file dialog stands for the print dialog.
    if (mode == kModeDialog && !job.Target().AsksForPdf()) {
        QPrintDialog dlg(&job.Printer(), window);
        // The dialog offers no file, selection or page options, since the job is a single whole
        // image.
        dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        if (platform::ExecDialog(dlg) != QDialog::Accepted) return false;
    }
    printing::PagePlan plan;
    plan.pages = 1;
    plan.image = image;
    // The orientation of Print Setup, unless the print dialog was just asked.
    if (mode != kModeDialog) plan.orientation = printing::SetupOrientation();
    return printing::PaintPlan(job, plan, window);
}

bool CPrnScreen::Print(QWidget* window, const char* docName, int mode, int64_t colourKey) {
    // The picture printed is the one captured here, whatever the clipboard holds by then.
    const QImage image = Capture(window, colourKey);
    // A failed capture gives a null image, which PrintImage turns into false without starting a
    // job.
    return PrintImage(window, image, docName, mode);
}
