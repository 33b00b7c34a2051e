// The viewer started inside a test process (offscreen) as a user starts it from a command line,
// and ended as a user ends it: the record marked unchanged, every question on closing answered
// No. The Qt suites that drive the viewer's windows share it.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"

namespace testsupport {

// A fresh folder for one suite's viewer: the registry file and the drive root lie in it, and
// numbers are read and written with a '.'. Returns the folder with a trailing '/'.
std::string PrepareViewerArea(const std::string& tag);

class StartedViewer {
public:
    // Starts the viewer with these arguments after the program name; once it has started, its
    // frame is shown and exposed. A frame filter sees the frame's events from before the show.
    explicit StartedViewer(std::vector<std::string> args, QObject* frameFilter = nullptr);
    // Closes the frame (once) and lets the application go.
    ~StartedViewer();
    StartedViewer(const StartedViewer&) = delete;
    StartedViewer& operator=(const StartedViewer&) = delete;

    // Closes the frame of a viewer that started; a second call does nothing.
    void Close();
    // Closes the frame from inside the running event loop, as a click on its close box would, and
    // runs the application until it ends: the run's code, or 99 with `hung` set when the run has
    // not ended within ten seconds.
    int RunClosingTheFrame(bool& hung);
    // Closes, ends the application and deletes what was left for later deletion, so that the
    // windows the plug-ins close on their shut-down are gone when it returns.
    void End();

    CMainFrame* frame() const { return app ? app->Frame() : nullptr; }
    CWaveView* wave() const { return frame()->WaveView(); }

    std::unique_ptr<COndraApp> app = std::make_unique<COndraApp>();
    bool ok = false;  // the start succeeded

private:
    bool closed_ = false;
};

}  // namespace testsupport
