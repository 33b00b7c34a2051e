// The small programs' entry and message box (platform/ProgramEntry.h). Without Qt in the build,
// messages go to standard error only.
#include "platform/ProgramEntry.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef ONDRA_WITH_QT
#include <QApplication>
#include <QMessageBox>
#include <QString>
#endif

namespace platform {
namespace {

// Stored by RunProgram so that ShowProgramMessage can build its own QApplication; while null,
// messages go to standard error.
int g_argc = 0;
char** g_argv = nullptr;

#ifdef ONDRA_WITH_QT
bool CanShowWindow() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    // The offscreen and minimal platforms show no window anyone sees, and without an X11 or
    // Wayland display there is no screen.
    if (qpa && (std::strcmp(qpa, "offscreen") == 0 || std::strcmp(qpa, "minimal") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
#endif

}  // namespace

void ShowProgramMessage(const std::string& text, const std::string& caption, MessageKind kind) {
#ifdef ONDRA_WITH_QT
    if (CanShowWindow() && g_argv != nullptr) {
        // The application exists only for this one box and ends with it.
        QApplication app(g_argc, g_argv);
        // Puts numeric formatting back to C, which constructing the application may take from the
        // environment.
        std::setlocale(LC_NUMERIC, "C");
        const QString c = QString::fromStdString(caption), t = QString::fromStdString(text);
        if (kind == MessageKind::Error)
            QMessageBox::critical(nullptr, c, t);
        else
            QMessageBox::warning(nullptr, c, t);
        return;
    }
#endif
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

int RunProgram(int argc, char** argv, const std::function<int(const ProgramStart&)>& run) {
    g_argc = argc;
    g_argv = argv;
    return run(ProgramStartOf(argc, argv));
}

}  // namespace platform
