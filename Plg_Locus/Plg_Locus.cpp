// Plg_Locus: the locus of a fault on the impedance and related planes with the relay
// characteristics of a registration (kind 25).
#include "Plg_Locus/CKisekiDlg.h"

namespace {

// The plug-in's application object: nothing to do beyond existing once per module.
class CPlg_LocusApp {};
[[maybe_unused]] CPlg_LocusApp theApp;

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::Initialize(LocusDefinition(), host, nameBuffer, data);
}

ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::Command(code); }

ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::Message(code); }
