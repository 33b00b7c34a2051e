// The viewer program.
#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/ScriptedSteps.h"
#include "platform/FileIo.h"

int main(int argc, char** argv) {
    // A save past the file-size limit is a failed save, not the end of the program.
    platform::IgnoreFileSizeSignal();
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    COndraApp app;
    if (!app.InitInstance(argc, argv)) return 1;
    CMainFrame* frame = app.Frame();
    frame->show();
    // ONDRA_SCREENSHOT names a PNG file: once the window has painted, the viewer saves its own
    // window there and ends (for runs without anyone at the screen).
    if (const char* shot = std::getenv("ONDRA_SCREENSHOT"); shot && *shot) {
        QString path = QString::fromLocal8Bit(shot);
        QTimer::singleShot(1500, frame, [frame, path] {
            bool ok = frame->grab().save(path, "PNG");
            std::fprintf(stderr, ok ? "screenshot saved: %s\n" : "screenshot failed: %s\n",
                         path.toLocal8Bit().constData());
            QApplication::exit(ok ? 0 : 2);
        });
    }
    // ONDRA_STEPS: steps for a run without anyone at the screen (see ScriptedSteps.h).
    if (const char* steps = std::getenv("ONDRA_STEPS"); steps && *steps)
        RunScriptedSteps(frame, steps);
    return app.Run();
}
