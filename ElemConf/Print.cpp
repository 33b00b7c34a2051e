// The parameter-list print: the print request of the pages' Print buttons and PrintSetting,
// which draws the pictures of ElemConf/core on the caller's page or on its own job.
#include <QString>

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/core/ElementPages.h"
#include "ElemConf/core/LibraryState.h"
#include "ElemConf/core/ParameterPrint.h"
#include "ElemConf/core/SheetData.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Printing.h"
#include "platform/qt/WindowMessage.h"

namespace {

// The job's font: the default printer's, a fixed-pitch face of 12 points (4.2 mm cell).
constexpr int kRelayFontHeight = 42;

void PrintRelaySettings(const elemconf::LibraryState& st, double lineStep) {
    platform::PrintJob job(QString::fromLatin1(elemconf::kRelayJobName),
                           platform::PrinterChoice::SystemDefault);
    QWidget* window = elemconf::PrintWindow();
    job.SetDialogParent(window);
    // A job that does not start says why (a cancelled choice of a PDF file says nothing);
    // nothing is drawn.
    if (!job.Begin()) {
        if (!job.Failure().empty())
            platform::ShowMessageBoxUtf8(window, job.Failure(), platform::AppCaption(),
                                         platform::MB_OK);
        return;
    }
    const pic::Font font{"Courier New", kRelayFontHeight, false, false, 100, true};
    const auto pages =
        elemconf::BuildRelayPages(st.last, st.printTitle, lineStep, kRelayFontHeight, font);
    platform::MappedPainter page(job.Painter(), job.DpiX(), job.DpiY(), 0.1);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !job.NewPage()) break;
        platform::RenderPicture(page, pages[i]);
    }
    job.End();
}

}  // namespace

extern "C" void PrintSetting(elemconf::PrintDc* dc, double lineStep) {
    const elemconf::LibraryState& st = elemconf::ElemConfState();
    const int scheme = elemconf::ReadPhaseScheme();
    const int dcCount = elemconf::ReadDcChannelCount();
    if (st.printMode == elemconf::kPrintRelay) {
        if (dc) dc->printedElsewhere = true;
        PrintRelaySettings(st, lineStep);
        return;
    }
    if (!dc || !dc->page) return;
    const pic::Picture picture = elemconf::BuildListPage(st.printMode, st.last, st.printTitle,
                                                         lineStep, dc->font, scheme, dcCount);
    if (picture.empty()) return;
    platform::MappedPainter* page = dc->page();
    if (!page) return;
    platform::RenderPicture(*page, picture);
}

namespace elemconf {

intptr_t SendPrintRequest(int32_t mode, const std::string& titleCp932) {
    LibraryState& st = ElemConfState();
    st.printMode = mode;
    st.SetPrintTitle(titleCp932);
    QWidget* window = PrintWindow();
    if (!window) return 0;
    return platform::SendMessage(window, kWmPrintParameters, 0, 0);
}

}  // namespace elemconf
