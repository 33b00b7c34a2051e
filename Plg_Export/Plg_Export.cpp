// Plg_Export: calculated values of a time range written to a CSV file (kind 91). The plug-in keeps
// no window: its command runs the modal "Store Text" dialog inside the call.
#include "Plg_Export/CTextSaveDlg.h"
#include "common/LangText.h"
#include "platform/qt/MessageBox.h"
#include "plugin/Skeleton.h"

namespace {

// The plug-in's application object: nothing to do beyond existing once per module.
class CPlg_ExportApp {};
[[maybe_unused]] CPlg_ExportApp theApp;

// The module's object: opening runs the dialog to its end; there is never a window to close,
// query or repaint.
class ExportObject : public plugin::ResultObject {
public:
    explicit ExportObject(QObject* host) : ResultObject(host) {}

    void Open() override {
        const plugin::HostView host = plugin::Host();
        if (host.Fs() == 0.0) {
            platform::ShowMessageBox(nullptr, GetLangText(host.Language(), 164), "Plg_Export",
                                     platform::MB_OK);
            return;
        }
        CTextSaveDlg dlg(host, Host(), host.Data()->cmdPhaseSequence);
        dlg.mode = textexport::kModeElement;
        dlg.DoModal();
    }
    void Close() override {}
    bool Invalidate() override { return false; }

    QString Title() const override { return QStringLiteral("Store Text"); }
    int WidthDlu() const override { return 0; }
    int HeightDlu() const override { return 0; }
};

std::string MenuText(const plugin::HostView& host) { return GetLangText(host.Language(), 163); }
plugin::ResultObject* Create(QObject* host) { return new ExportObject(host); }

const plugin::Definition kDefinition{kKindExport, &MenuText, &Create};

}  // namespace

ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data) {
    return plugin::Initialize(kDefinition, host, nameBuffer, data);
}

// Every code answers 0.
ONDRA_PLUGIN_API int DlgCommand(int code) {
    plugin::Command(code);
    return 0;
}

ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::Message(code); }
