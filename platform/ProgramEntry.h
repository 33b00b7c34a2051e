// The one entry of the small programs (the launcher and the converter) and what they share: their
// INI file beside the program, the process bindings (wait, start another program) and one message
// box without owner.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The INI file of a program: the extension of its file name replaced by ".INI", or ".INI"
// appended when the name has none.
std::string IniPathForProgram(const std::string& programPath);

// Process bindings: waits ms milliseconds (none below 0); starts a program with an argument
// vector in workDir without waiting for it, true when it was started.
void SleepMs(int ms);

// A wait in milliseconds read from a program's INI file as IniGetInt reads it (def when the key
// is missing or empty), bounded to 0 .. kLongestWaitMs: a value outside (a negative one, or one
// no one means to wait, such as 99999999999) gives the nearer bound, and standard error says so,
// so that a mistyped value neither waits for ever nor is followed without a word.
inline constexpr int kLongestWaitMs = 60000;
int IniGetWaitMs(const std::string& iniFile, const std::string& section, const std::string& key,
                 int def);
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir);

struct ProgramStart {
    std::vector<std::string> args;  // the command line, args[0] the program as started
    std::string self;               // the program's file (args[0] when unknown)
    std::string iniPath;            // IniPathForProgram(self)
};
ProgramStart ProgramStartOf(int argc, char** argv);

// Shown once and waited for where a window can be shown (a display, not the offscreen or minimal
// platform); otherwise "caption: text" on standard error. Texts are UTF-8.
enum class MessageKind { Warning, Error };
void ShowProgramMessage(const std::string& text, const std::string& caption, MessageKind kind);

// What a small program's main() does: run gets the command line and the INI file's path; its
// result is the exit status. (Defined in the program_main library, with the message box.)
int RunProgram(int argc, char** argv, const std::function<int(const ProgramStart&)>& run);

}  // namespace platform
