// Plg_Phasor: vector maps of the selected voltage and current set, one window per cursor
// (kind 21).
#include "Plg_Phasor/CVectorDlg.h"
#include "common/LangText.h"

namespace {

class CPlg_PhasorApp {};
[[maybe_unused]] CPlg_PhasorApp theApp;

std::string MenuText(const plugin::HostView& host) { return GetLangText(host.Language(), 121); }
plugin::CursorResultObject* Create(QObject* host, int cursor) {
    return new CVectorDlg(host, cursor);
}

const plugin::CursorSetDefinition kDefinition{kKindVectorMap, &MenuText, &Create};

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::InitializeCursorSet(kDefinition, host, nameBuffer, data);
}

ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::CommandCursorSet(code); }

ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::MessageCursorSet(code); }
