/*
 * Holds the library's process-wide singletons as function-local statics: one module record that
 * points at the library state, the print window, and the current resource module. The
 * GetYousoInst* functions set the page mask and each returns the same module pointer.
 */
#include <QPointer>

#include "ElemConf/ElemConfApi.h"

struct ElemConfModule {
    elemconf::LibraryState* state;
};

namespace {

ElemConfModule& Module() {
    static ElemConfModule module{&elemconf::LibState()};
    return module;
}

// A QPointer, so PrintWindow reads null once the stored window is destroyed.
QPointer<QWidget>& PrintWindowRef() {
    static QPointer<QWidget> window;
    return window;
}

ElemConfModule*& CurrentModuleRef() {
    static ElemConfModule* current = nullptr;
    return current;
}

ElemConfModule* SetMask(uint32_t mask) {
    elemconf::LibState().pageMask = mask;
    return &Module();
}

}  // namespace

extern "C" {

ElemConfModule* GetYousoInst() { return SetMask(elemconf::kPageAll); }
ElemConfModule* GetYousoInstAcDc() { return SetMask(elemconf::kPageAc | elemconf::kPageDc); }
ElemConfModule* GetYousoInstRy() { return SetMask(elemconf::kPageRelay); }

QWidget* PrintInit(QWidget* frame) {
    PrintWindowRef() = frame;
    return frame;
}

}  // extern "C"

namespace elemconf {

LibraryState& ElemConfState() { return LibState(); }
QWidget* PrintWindow() { return PrintWindowRef().data(); }
ElemConfModule* ElemConfModuleHandle() { return &Module(); }
ElemConfModule* CurrentResourceModule() { return CurrentModuleRef(); }

// Each scope saves the current module and puts it back when it ends, so nested scopes unwind in
// order.
ResourceScope::ResourceScope(ElemConfModule* module) : m_saved(CurrentModuleRef()) {
    CurrentModuleRef() = module;
}

ResourceScope::~ResourceScope() { CurrentModuleRef() = m_saved; }

}  // namespace elemconf
