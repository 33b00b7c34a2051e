/*
 * Helpers shared by the small programs. ProgramStartOf collects the command line, finds the
 * program's own file through ExeFullPath (falling back to argv[0]), and derives the INI path
 * beside it with IniPathForProgram. IniGetWaitMs reads a wait from that INI file, clamped to 0 ..
 * kLongestWaitMs. StartProgram starts another program and reports only whether it started.
 */
#include "platform/ProgramEntry.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace platform {

std::string IniPathForProgram(const std::string& programPath) {
    // A plain byte search is safe on UTF-8 names: no multi-byte character contains '.'.
    const size_t slash = programPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = programPath.rfind('.');
    // Only a dot inside the file name counts. "/opt/a.b/prog" gives "/opt/a.b/prog.INI", "/x/.cfg"
    // gives "/x/.cfg.INI", and "/x/Kestrel.exe" gives "/x/Kestrel.INI".
    if (dot != std::string::npos && dot > nameStart) return programPath.substr(0, dot) + ".INI";
    return programPath + ".INI";
}

void SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int IniGetWaitMs(const std::string& iniFile, const std::string& section, const std::string& key,
                 int def) {
    const std::string text = IniGetString(iniFile, section, key, std::string());
    // A missing key and an empty value both give def, since the default passed to IniGetString is
    // empty.
    if (text.empty()) return def;
    // The leading decimal number as IniGetInt reads it, without its 32-bit wrap: a value too
    // large for an int must not come back as some other wait.
    size_t i = text.find_first_not_of(" \t");
    // A value of only blanks gives def. A value without digits, such as "abc", gives 0, as it
    // would from IniGetInt.
    if (i == std::string::npos) return def;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    long long ms = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (ms <= kLongestWaitMs) ms = ms * 10 + (text[i] - '0');
    if (negative) ms = -ms;
    if (ms >= 0 && ms <= kLongestWaitMs) return static_cast<int>(ms);
    // A negative value such as "-5" gives 0, and one past the limit gives kLongestWaitMs.
    const int bounded = ms < 0 ? 0 : kLongestWaitMs;
    std::fprintf(stderr,
                 "%s: %s=%s in [%s] of %s is outside 0 to %d milliseconds; waiting %d "
                 "milliseconds\n",
                 program_invocation_short_name, key.c_str(), text.c_str(), section.c_str(),
                 iniFile.c_str(), kLongestWaitMs, bounded);
    std::fflush(stderr);
    return bounded;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir) {
    // Only whether the program started is kept; the errno of a failed start is dropped.
    return SpawnProcess(program, args, workDir).ok;
}

ProgramStart ProgramStartOf(int argc, char** argv) {
    ProgramStart s;
    if (argc > 0 && argv != nullptr) s.args.assign(argv, argv + argc);
    s.self = ExeFullPath();
    // When /proc/self/exe cannot be read, argv[0] is used, which may be relative or a bare name.
    if (s.self.empty() && !s.args.empty()) s.self = s.args[0];
    // With neither available, self is empty and the INI path is just ".INI".
    s.iniPath = IniPathForProgram(s.self);
    return s;
}

}  // namespace platform
