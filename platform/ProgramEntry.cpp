#include "platform/ProgramEntry.h"

#include <chrono>
#include <thread>

#include "platform/Paths.h"
#include "platform/Process.h"

namespace platform {

std::string IniPathForProgram(const std::string& programPath) {
    // A plain byte search is safe on UTF-8 names: no multi-byte character contains '.'.
    const size_t slash = programPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = programPath.rfind('.');
    if (dot != std::string::npos && dot > nameStart) return programPath.substr(0, dot) + ".INI";
    return programPath + ".INI";
}

void SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir) {
    return SpawnProcess(program, args, workDir).ok;
}

ProgramStart ProgramStartOf(int argc, char** argv) {
    ProgramStart s;
    if (argc > 0 && argv != nullptr) s.args.assign(argv, argv + argc);
    s.self = ExeFullPath();
    if (s.self.empty() && !s.args.empty()) s.self = s.args[0];
    s.iniPath = IniPathForProgram(s.self);
    return s;
}

}  // namespace platform
