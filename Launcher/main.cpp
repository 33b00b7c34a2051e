// Launcher: starts the viewer after a delay, passing its own arguments on (see LauncherApp.h).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Launcher/LauncherApp.h"
#include "platform/Paths.h"

#ifdef ONDRA_WITH_QT
#include <QApplication>
#include <QMessageBox>
#include <QString>
#endif

namespace {

int g_argc = 0;
char** g_argv = nullptr;

#ifdef ONDRA_WITH_QT
bool CanShowWindow() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && (std::strcmp(qpa, "offscreen") == 0 || std::strcmp(qpa, "minimal") == 0)) return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
#endif

void ShowMessage(const std::string& text, const std::string& caption) {
#ifdef ONDRA_WITH_QT
    if (CanShowWindow()) {
        QApplication app(g_argc, g_argv);
        std::setlocale(LC_NUMERIC, "C");
        QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
        return;
    }
#endif
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    std::vector<std::string> args(argv, argv + argc);
    std::string self = platform::ExeFullPath();
    if (self.empty() && argc > 0) self = argv[0];
    launcher::LauncherEnv env = launcher::PlatformLauncherEnv(launcher::IniPathForProgram(self));
    env.message = ShowMessage;
    return launcher::RunLauncher(args, env);
}
