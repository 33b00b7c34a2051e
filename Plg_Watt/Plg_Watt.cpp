// Plg_Watt: three-phase active and reactive power at the active cursor, and the power factor
// with "Flag_PF" 1 (kind 13).
#include "Plg_Watt/CDenryokuDlg.h"
#include "common/LangText.h"

namespace {

// The plug-in's application object: nothing to do beyond existing once per module.
class CPlg_WattApp {};
[[maybe_unused]] CPlg_WattApp theApp;

std::string MenuText(const plugin::HostView& host) { return GetLangText(host.Language(), 65); }
plugin::ResultObject* Create(QObject* host) { return new CDenryokuDlg(host); }

const plugin::Definition kDefinition{kKindPower, &MenuText, &Create};

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::Initialize(kDefinition, host, nameBuffer, data);
}

ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::Command(code); }

ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::Message(code); }
