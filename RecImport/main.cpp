// RecImport: converts one recorder file and hands the result on (see RecImportApp.h).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RecImport/RecImportApp.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"

#ifdef ONDRA_WITH_QT
#include <QApplication>
#include <QMessageBox>
#include <QString>
#endif

namespace {

#ifdef ONDRA_WITH_QT
bool CanShowWindow() {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && (std::strcmp(qpa, "offscreen") == 0 || std::strcmp(qpa, "minimal") == 0)) return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
#endif

int g_argc = 0;
char** g_argv = nullptr;

void ShowMessage(const std::string& cp932) {
    const std::string text = platform::Cp932ToUtf8(cp932);
#ifdef ONDRA_WITH_QT
    if (CanShowWindow()) {
        QApplication app(g_argc, g_argv);
        std::setlocale(LC_NUMERIC, "C");
        QMessageBox::warning(nullptr, QStringLiteral("RecImport"), QString::fromStdString(text));
        return;
    }
#endif
    std::fprintf(stderr, "RecImport: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    std::vector<std::string> args(argv, argv + argc);
    std::string self = platform::ExeFullPath();
    if (self.empty() && argc > 0) self = argv[0];
    recimport::RecImportEnv env = recimport::PlatformRecImportEnv(recimport::IniPathForProgram(self));
    env.message = ShowMessage;
    return recimport::RunRecImport(args, env);
}
