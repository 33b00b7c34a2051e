/*
 * Runs the launcher sequence through the bound LauncherEnv functions: INI settings, the wait, the
 * start of the viewer, and a message on failure. This lets the sequence run without real
 * processes.
 */
#include "Launcher/LauncherApp.h"

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/ProgramEntry.h"

namespace launcher {

FailureText StartFailureText(int language) {
    if (language == 1) return {"Could not start.", "Error"};
    return {"起動出来ませんでした", "エラー"};
}

int RunLauncher(const std::vector<std::string>& args, const LauncherEnv& env) {
    const std::string& ini = env.iniPath;
    // The wait, the folder and the program come from the Set section, with the built-in defaults
    // when a key is missing.
    const int sleep = platform::IniGetWaitMs(ini, "Set", "Sleep", 1000);
    if (env.sleepMs) env.sleepMs(sleep);
    const std::string appDir =
        platform::NativePath(platform::IniGetString(ini, "Set", "AppDir", "C:\\Quenara"));
    const std::string appFullPath = platform::NativePath(
        platform::IniGetString(ini, "Set", "AppFullPath", "C:\\Quenara\\Ondra.exe"));
    // Everything after args[0] is passed on; an empty args gives no viewer arguments.
    const std::vector<std::string> viewerArgs(args.size() > 1 ? args.begin() + 1 : args.end(),
                                              args.end());
    // A missing spawn binding counts as a failed start. A missing message binding only skips the
    // message.
    if (env.spawn && env.spawn(appFullPath, viewerArgs, appDir)) return 0;
    const FailureText t = StartFailureText(platform::IniGetInt(ini, "Set", "Language", 0));
    if (env.message) env.message(t.text, t.caption);
    return 1;
}

LauncherEnv PlatformLauncherEnv(const std::string& iniPath) {
    LauncherEnv env;
    env.iniPath = iniPath;
    env.sleepMs = platform::SleepMs;
    // message stays unbound here.
    env.spawn = platform::StartProgram;
    return env;
}

}  // namespace launcher
