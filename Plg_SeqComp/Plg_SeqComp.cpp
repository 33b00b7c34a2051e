// Plg_SeqComp: positive-, negative- and zero-sequence voltages and currents at the active cursor
// (kind 12).
#include "Plg_SeqComp/CTaishoDlg.h"
#include "common/LangText.h"

namespace {

// The plug-in's application object: nothing to do beyond existing once per module.
class CPlg_SeqCompApp {};
[[maybe_unused]] CPlg_SeqCompApp theApp;

std::string MenuText(const plugin::HostView& host) { return GetLangText(host.Language(), 52); }
plugin::ResultObject* Create(QObject* host) { return new CTaishoDlg(host); }

const plugin::Definition kDefinition{kKindSymmetrical, &MenuText, &Create};

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::Initialize(kDefinition, host, nameBuffer, data);
}

ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::Command(code); }

ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::Message(code); }
