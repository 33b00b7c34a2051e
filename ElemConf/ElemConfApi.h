// The exports of libElemConf.so and the library's scoped resource rule.
//
// Calling order for a sheet: GetYousoInstAcDc() (element sheet) or GetYousoInstRy() (relay
// sheet); keep a ResourceScope on the returned module while the sheet exists; construct
// CYousoSheet with the caption; fill its pages' data; exec(); on Accepted read the data back;
// destroy the sheet. PrintInit() once, when the viewer's main window exists.
#pragma once

#include <QWidget>

#include "ElemConf/ElemConfExport.h"
#include "ElemConf/core/LibraryState.h"

// Opaque handle of the library (what the sheet's resources are loaded through).
struct ElemConfModule;

extern "C" {
// Set the page mask for the next sheet (7 all pages, 3 AC and DC, 4 relay only) and return the
// library's module handle.
ELEMCONF_EXPORT ElemConfModule* GetYousoInst();
ELEMCONF_EXPORT ElemConfModule* GetYousoInstAcDc();
ELEMCONF_EXPORT ElemConfModule* GetYousoInstRy();
// Stores the window that receives the print requests; returns it.
ELEMCONF_EXPORT QWidget* PrintInit(QWidget* frame);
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
