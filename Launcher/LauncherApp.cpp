#include "Launcher/LauncherApp.h"

#include <chrono>
#include <thread>

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace launcher {

std::string IniPathForProgram(const std::string& programPath) {
    // A plain byte search is safe on UTF-8 names: no multi-byte character contains '.'.
    const size_t slash = programPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = programPath.rfind('.');
    if (dot != std::string::npos && dot > nameStart) return programPath.substr(0, dot) + ".INI";
    return programPath + ".INI";
}

FailureText StartFailureText(int language) {
    if (language == 1) return {"Could not start.", "Error"};
    return {"起動出来ませんでした", "エラー"};
}

int RunLauncher(const std::vector<std::string>& args, const LauncherEnv& env) {
    const std::string& ini = env.iniPath;
    const int sleep = platform::IniGetInt(ini, "Set", "Sleep", 1000);
    if (env.sleepMs) env.sleepMs(sleep < 0 ? 0 : sleep);
    const std::string appDir =
        platform::NativePath(platform::IniGetString(ini, "Set", "AppDir", "C:\\Quenara"));
    const std::string appFullPath = platform::NativePath(
        platform::IniGetString(ini, "Set", "AppFullPath", "C:\\Quenara\\Ondra.exe"));
    const std::vector<std::string> viewerArgs(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    if (env.spawn && env.spawn(appFullPath, viewerArgs, appDir)) return 0;
    const FailureText t = StartFailureText(platform::IniGetInt(ini, "Set", "Language", 0));
    if (env.message) env.message(t.text, t.caption);
    return 1;
}

LauncherEnv PlatformLauncherEnv(const std::string& iniPath) {
    LauncherEnv env;
    env.iniPath = iniPath;
    env.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    env.spawn = [](const std::string& program, const std::vector<std::string>& args,
                   const std::string& workDir) {
        return platform::SpawnProcess(program, args, workDir).ok;
    };
    return env;
}

}  // namespace launcher
