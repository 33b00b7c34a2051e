// Plg_Rms: RMS values and phase angles at the active cursor (kind 11).
#include "Plg_Rms/CJikkochiDlg.h"
#include "common/LangText.h"

namespace {

// The plug-in's application object: nothing to do beyond existing once per module.
class CPlg_RmsApp {};
[[maybe_unused]] CPlg_RmsApp theApp;

std::string MenuText(const plugin::HostView& host) { return GetLangText(host.Language(), 39); }
plugin::ResultObject* Create(QObject* host) { return new CJikkochiDlg(host); }

const plugin::Definition kDefinition{kKindRms, &MenuText, &Create};

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::Initialize(kDefinition, host, nameBuffer, data);
}

ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::Command(code); }

ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::Message(code); }
