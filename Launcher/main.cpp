// Launcher: starts the viewer after a delay, passing its own arguments on (see LauncherApp.h).
#include "Launcher/LauncherApp.h"
#include "platform/ProgramEntry.h"

int main(int argc, char** argv) {
    return platform::RunProgram(argc, argv, [](const platform::ProgramStart& start) {
        launcher::LauncherEnv env = launcher::PlatformLauncherEnv(start.iniPath);
        env.message = [](const std::string& text, const std::string& caption) {
            platform::ShowProgramMessage(text, caption, platform::MessageKind::Error);
        };
        return launcher::RunLauncher(start.args, env);
    });
}
