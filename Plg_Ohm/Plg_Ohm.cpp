// Plg_Ohm: the seven loop impedances at the active cursor, with compensation and, with
// "Flag_FL2" 1, the fault distances from the record's line constants (kind 14).
#include "Plg_Ohm/CImpDlg.h"

namespace {

// The plug-in's application object: nothing to do beyond existing once per module.
class CPlg_OhmApp {};
[[maybe_unused]] CPlg_OhmApp theApp;

plugin::ResultObject* Create(QObject* host) { return new CImpDlg(host); }

const plugin::Definition kDefinition{kKindImpedance, &ohm::MenuText, &Create};

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::Initialize(kDefinition, host, nameBuffer, data);
}

ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::Command(code); }

ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::Message(code); }
