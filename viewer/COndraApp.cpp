/*
 * Starts the viewer and ends its run. InitInstance fills the record store's program paths, data
 * folder and settings from the profile and feature flags, installs the features, makes the
 * document template, registers the plug-ins it finds, and then opens either a new document or the
 * record named on the command line before the frame's initial update. The single application
 * object is reached through TheApp by way of a global pointer that the constructor sets. Run
 * drives the Qt event loop until the main frame emits Closed, and ExitInstance then releases the
 * last report. The About box takes its version text from the registry.
 */
#include "viewer/COndraApp.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DocView.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraDoc.h"
#include "viewer/Features.h"
#include "viewer/PluginHost.h"
#include "record/RecordStore.h"
#include "record/Report.h"

namespace {
// Set by the constructor and cleared by the destructor only while it still points to that object;
// TheApp dereferences it without a check.
COndraApp* g_app = nullptr;
constexpr const char* kAppTitle = "Waveform Analysis";
constexpr const char* kVersionKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Version\\KQ";
}  // namespace

COndraApp& TheApp() { return *g_app; }

COndraApp::COndraApp() { g_app = this; }
COndraApp::~COndraApp() {
    // The template is released while TheApp still refers to this object.
    template_.reset();
    if (g_app == this) g_app = nullptr;
}

CMainFrame* COndraApp::Frame() const {
    return template_ ? static_cast<CMainFrame*>(template_->GetFrame()) : nullptr;
}

bool COndraApp::InitInstance(int argc, char** argv) {
    platform::SetAppCaption(kAppTitle);
    // Sockets and OLE need no start-up here.
    platform::SetProfileRoot("VB and VBA Program Settings", "Ondra");
    RecordStore& st = Store();
    st.ExePath = platform::ExeFullPath();
    st.ExeDir = platform::ExeDir();
    std::string folder = viewer::NormalizeDataFolder(
        platform::GetProfileString("Path", "DataPath", "C:\\OscData\\"));
    st.DataFolder = platform::NativePath(folder);
    // The trailing slash lets the folder serve as a path prefix, so "C:/OscData" becomes
    // "C:/OscData/"; an empty folder stays empty.
    if (!st.DataFolder.empty() && st.DataFolder.back() != '/') st.DataFolder += '/';
    viewer::ReadProfileOptions(st.Setting);
    // This value is the default that ReadFeatureFlags receives along with the settings.
    st.DateFormat = 1;
    viewer::ReadFeatureFlags(viewer::RegistryFlagQuery(), st.Setting, st.Disp, st.DateFormat);
    viewer::SettleDispMa(st.Setting);

    InstallFeatures();
    template_ = std::make_unique<platform::DocTemplate>(
        [] { return std::make_unique<COndraDoc>(); }, [] { return new CMainFrame(); }, "New data");
    template_->SetDefaultExtension(".osc");

    PluginHost::FillHostData();
    // The count stays zero while discovery runs and afterwards holds the number of slots found.
    st.Setting.nAnalysis = 0;
    viewer::SystemPluginLoader loader;
    std::vector<PluginSlot> found = viewer::DiscoverPlugins(st.ExeDir, loader);
    st.Setting.nAnalysis = static_cast<int32_t>(found.size());
    PluginHost::SetDiscovered(std::move(found));

    // The frame's first record, new or opened, starts from the initial relay settings.
    viewer::WriteInitialRelaySettings(st);

    options_ = viewer::ParseViewerCommandLine(viewer::JoinArguments(argc, argv));
    // With no record named, a new document is started; a named path goes through the same precheck
    // as any other open.
    if (options_.empty) {
        if (!template_->Start()) return false;
    } else if (!OpenDocumentFile(options_.path)) {
        return false;
    }
    Frame()->InitialUpdate();
    return true;
}

bool COndraApp::OpenDocumentFile(const std::string& path) {
    viewer::PrecheckResult r = viewer::PrecheckRecordFile(path);
    if (r.kind == viewer::RecordKind::Refused) {
        platform::ShowMessageBoxUtf8(Frame(), r.message, kAppTitle, platform::MB_OK);
        return false;
    }
    // With no frame yet, as at start-up, the template makes one and opens the path in it; once a
    // frame exists, later opens reuse it.
    if (Frame() == nullptr) return template_->Start(path);
    return template_->Open(path);
}

int COndraApp::Run() {
    // Closing the main window ends the run, whatever other windows are still open (and only that:
    // the run does not wait for the last window nor end with it).
    QMetaObject::Connection end;
    if (CMainFrame* frame = Frame())
        end = QObject::connect(frame, &CMainFrame::Closed, frame,
                               [frame] { QCoreApplication::exit(frame->ExitStatus()); });
    // Turning off quit-on-last-window keeps the loop running until the main frame's Closed signal
    // ends it with the frame's exit status. The previous setting is restored once exec returns.
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    const int rc = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    QObject::disconnect(end);
    ExitInstance();
    return rc;
}

int COndraApp::ExitInstance() {
    // The last record's report: its text and the tables parsed from it.
    Store().Report.clear();
    Store().Report.shrink_to_fit();
    ClearReportTables();
    return 0;
}

QWidget* CreateAboutDialog(QWidget* parent) {
    auto* dlg = new QDialog(parent);
    dlg->setObjectName("100");
    dlg->setWindowTitle("About Waveform Analysis");
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(new QLabel("Waveform Analysis System", dlg));
    auto* version = new QLineEdit(dlg);
    version->setObjectName("1181");
    version->setReadOnly(true);
    std::string text;
    // A failed query leaves the field empty instead of holding partial text.
    if (!platform::RegQueryString(kVersionKey, "Version", text)) text.clear();
    version->setText(platform::FromCp932(text));
    layout->addWidget(version);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    layout->addWidget(buttons);
    return dlg;
}

void ShowAboutBox(QWidget* parent) {
    // The cast holds because CreateAboutDialog always builds a QDialog; the dialog is deleted once
    // its modal run ends.
    auto* dlg = static_cast<QDialog*>(CreateAboutDialog(parent));
    platform::ExecDialog(*dlg);
    delete dlg;
}
