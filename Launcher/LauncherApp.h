// The launcher: waits the configured time, then starts the viewer with the launcher's own
// arguments, in the configured folder, without waiting for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace launcher {

struct LauncherEnv {
    std::string iniPath;
    std::function<void(int ms)> sleepMs;
    std::function<bool(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workDir)>
        spawn;
    // One message box without owner; texts are UTF-8.
    std::function<void(const std::string& text, const std::string& caption)> message;
};

struct FailureText {
    std::string text, caption;
};
// "Language" 1: English; any other value: Japanese.
FailureText StartFailureText(int language);

// args[0] is the launcher itself; args[1..] go to the viewer unchanged (none when there are
// none). Returns 0 when the viewer was started, 1 otherwise.
int RunLauncher(const std::vector<std::string>& args, const LauncherEnv& env);

// The real program's process bindings; the INI file is platform::IniPathForProgram of the
// program; message is left for the caller to bind.
LauncherEnv PlatformLauncherEnv(const std::string& iniPath);

}  // namespace launcher
