// Starting other programs: always posix_spawn with an argument vector, never a shell, so blanks
// and shell characters in arguments reach the program literally.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct SpawnResult {
    bool ok;    // the program was started
    int pid;    // its process id (0 when not started)
    int error;  // errno of the failure (ENOENT for a missing program), 0 on success
};

// program: a path (NativePath applied by the caller) or a bare name looked up in PATH.
// args: argv[1..]. workDir: the child's current folder; empty inherits ours.
SpawnResult SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir);

// Waits for the child to end and reaps it. Returns its exit status (128 + signal number when a
// signal ended it), or -1 on time-out (the child keeps running) or error.
// timeoutMs -1 waits without time-out; 0 only polls.
int WaitProcess(int pid, int timeoutMs);

// Sends SIGTERM; true when the signal was delivered. The caller still waits for the child.
bool TerminateProcess(int pid);

// Sends SIGKILL.
bool KillProcess(int pid);

// Starts the program and waits for it at most timeoutMs (-1 without time-out). Returns its exit
// code; -1 when it could not be started, was ended by a signal, or outlived the time-out (it is
// then killed and reaped). startError (when given) receives the errno of a failed start.
int RunProcessAndWait(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, int timeoutMs, int* startError = nullptr);

// Starts the program without waiting for it; it keeps running after this process ends. The child
// is reaped in the background, so that it leaves no zombie behind.
SpawnResult SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workDir);

}  // namespace platform
