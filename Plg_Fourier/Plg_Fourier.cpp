// Plg_Fourier: the frequency spectrum of one channel as a waterfall (kind 22).
#include "Plg_Fourier/CSpectorDlg.h"

namespace {

class CPlg_FourierApp {};
[[maybe_unused]] CPlg_FourierApp theApp;

std::string MenuText(const plugin::HostView&) { return "Frequency &Spectrum"; }
plugin::ResultObject* Create(QObject* host) { return new CSpectorDlg(host); }

const plugin::Definition kDefinition{kKindSpectrum, &MenuText, &Create};

CSpectorDlg* Window() { return static_cast<CSpectorDlg*>(plugin::State().object); }

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::Initialize(kDefinition, host, nameBuffer, data);
}

ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::Command(code); }

// While a range error waits to be seen, the window takes no repaint requests: every code that is
// not the command id is answered 1 and ignored.
ONDRA_PLUGIN_API int DlgMessage(int code) {
    CSpectorDlg* w = plugin::State().initialized ? Window() : nullptr;
    if (w != nullptr && w->ErrorPending() &&
        (code < kPluginCommandFirst || code > kPluginCommandLast))
        return 1;
    return plugin::Message(code);
}
