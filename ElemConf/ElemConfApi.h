// The exports of libElemConf.so and the library's scoped resource rule.
//
// Calling order for a sheet: GetYousoInstAcDc() (element sheet) or GetYousoInstRy() (relay
// sheet); keep a ResourceScope on the returned module while the sheet exists; construct
// CYousoSheet with the caption; fill its pages' data; exec(); on Accepted read the data back;
// destroy the sheet. PrintInit() once, when the viewer's main window exists.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "common/Picture.h"

#include "ElemConf/ElemConfExport.h"
#include "ElemConf/core/LibraryState.h"

// Opaque handle of the library (what the sheet's resources are loaded through).
struct ElemConfModule;

namespace platform {
class MappedPainter;
}

namespace elemconf {

// The print request a page's Print button sends to the print window (wParam 0, lParam 0).
inline constexpr uint32_t kWmPrintParameters = 0x40A;

// What the viewer's parameter-list print hands PrintSetting. page gives the caller's print page
// (0.1 mm, y up) and is asked for only when a line is drawn on it, so the caller can start its
// job on first use; it may return null (the job could not start: nothing is drawn). font is the
// caller's current font (height in 0.1 mm). The relay settings print as a job of their own: then
// page is never asked for and printedElsewhere is set, and the caller's job ends without a page.
struct PrintDc {
    std::function<platform::MappedPainter*()> page;
    pic::Font font{"Courier New", 28};
    bool printedElsewhere = false;
};

}  // namespace elemconf

extern "C" {
// Set the page mask for the next sheet (7 all pages, 3 AC and DC, 4 relay only) and return the
// library's module handle.
ELEMCONF_EXPORT ElemConfModule* GetYousoInst();
ELEMCONF_EXPORT ElemConfModule* GetYousoInstAcDc();
ELEMCONF_EXPORT ElemConfModule* GetYousoInstRy();
// Stores the window that receives the print requests; returns it.
ELEMCONF_EXPORT QWidget* PrintInit(QWidget* frame);
// Prints the parameter list of the pending print mode: the AC or DC list on dc's page at
// positions y = trunc(p x lineStep), or the relay settings as the job "Setting Relay" on the
// default printer. The viewer passes -(text height + 4) / 20 of its font.
ELEMCONF_EXPORT void PrintSetting(elemconf::PrintDc* dc, double lineStep);
}

namespace elemconf {

// The library's state (page mask, print mode and title, last-sheet references, variant).
ELEMCONF_EXPORT LibraryState& ElemConfState();
// The window PrintInit stored, or null (also once it has been destroyed).
ELEMCONF_EXPORT QWidget* PrintWindow();
// The module handle GetYousoInst* return.
ELEMCONF_EXPORT ElemConfModule* ElemConfModuleHandle();
// The module whose resources are current; null when none was set.
ELEMCONF_EXPORT ElemConfModule* CurrentResourceModule();

// Records the print mode and title and sends the print request to the print window, waiting
// until it is handled; returns the window's answer (0 without a print window).
ELEMCONF_EXPORT intptr_t SendPrintRequest(int32_t mode, const std::string& titleCp932);

// Makes module the current resource module for its lifetime and restores the previous one.
class ELEMCONF_EXPORT ResourceScope {
public:
    explicit ResourceScope(ElemConfModule* module);
    ~ResourceScope();
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    ElemConfModule* m_saved;
};

}  // namespace elemconf
