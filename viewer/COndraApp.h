// The viewer's application object: start-up (profile, feature flags, data folder, plug-ins,
// command line), the open check of record files, and the end of the run.
#pragma once

#include <memory>
#include <string>

#include "viewer/core/StartupCore.h"

class QWidget;
class CMainFrame;
namespace platform {
class DocTemplate;
}

class COndraApp {
public:
    COndraApp();
    ~COndraApp();

    // False ends the program (no frame could be made, or the record on the command line could not
    // be opened). argv[1..] is the command line.
    bool InitInstance(int argc, char** argv);
    // The event loop of a started viewer, until the main window is closed; then ExitInstance.
    // The exit code of the program.
    int Run();
    int ExitInstance();
    // The check every record file passes, then the single-document open. False after a message.
    bool OpenDocumentFile(const std::string& path);

    CMainFrame* Frame() const;
    platform::DocTemplate* Template() const { return template_.get(); }
    viewer::CommandLine& Options() { return options_; }

private:
    std::unique_ptr<platform::DocTemplate> template_;
    viewer::CommandLine options_;
};

// The one application object of the process (valid between its construction and destruction).
COndraApp& TheApp();

// The About box (modal).
void ShowAboutBox(QWidget* parent);
// The About box, built but not shown.
QWidget* CreateAboutDialog(QWidget* parent);
