/*
 * Starts other programs through posix_spawn and waits for them. SpawnProcess builds the argument
 * vector and spawn attributes. WaitProcess and RunProcessAndWait either block in waitpid or poll
 * it with growing pauses up to a deadline. SpawnDetached hands the child to a detached thread that
 * reaps it. TerminateProcess and KillProcess only send a signal, so the caller must still wait for
 * the child.
 */
#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace platform {

SpawnResult SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir) {
    // The result starts as "not started", with pid 0 and no error.
    SpawnResult r{false, 0, 0};
    if (program.empty()) {
        r.error = ENOENT;
        return r;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // argv[0] is the program as given. The pointers stay valid because program and args outlive
    // the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!workDir.empty()) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
        // With an older C library no chdir action is added, and the child starts in this process's
        // folder.
        posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
#endif
    }
    // The child starts with default signal handling and an empty mask, whatever this process
    // ignores or blocks (a GUI ignores SIGPIPE, worker threads block signals).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // A name without '/' is looked up in PATH by posix_spawnp; a path is used as it is.
    bool path = program.find('/') == std::string::npos;
    int e = path ? posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), environ)
                 : posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns the error number rather than setting errno.
    if (e != 0) {
        r.error = e;
        return r;
    }
    r.ok = true;
    r.pid = pid;
    return r;
}

namespace {
int StatusOf(int st) {
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    // For example, a child ended by SIGKILL (9) gives 137. Any other status gives -1.
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}
}  // namespace

int WaitProcess(int pid, int timeoutMs) {
    if (pid <= 0) return -1;
    int st = 0;
    if (timeoutMs < 0) {
        for (;;) {
            // Blocks until the child ends, retrying after an interrupted wait. Any other failure,
            // such as a pid that is not our child, gives -1.
            pid_t r = waitpid(pid, &st, 0);
            if (r == pid) return StatusOf(st);
            if (r < 0 && errno == EINTR) continue;
            return -1;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Pauses grow 1, 2, 4, 8, 16, then 32 ms and stay there, each cut to the time left. A child's
    // end is therefore noticed within about 32 ms.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) return StatusOf(st);
        // A return of 0 means the child still runs.
        if (r < 0 && errno != EINTR) return -1;
        auto now = std::chrono::steady_clock::now();
        // With timeoutMs 0 the child is polled once and the result is -1 if it has not ended.
        if (now >= deadline) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left));
        if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
}

// Only positive pids are signalled, because 0 or a negative pid would signal a whole process
// group.
bool TerminateProcess(int pid) { return pid > 0 && kill(pid, SIGTERM) == 0; }

bool KillProcess(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

int RunProcessAndWait(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir, int timeoutMs, int* startError) {
    const SpawnResult r = SpawnProcess(program, args, workDir);
    if (startError) *startError = r.error;
    if (!r.ok) return -1;
    // The deadline is clamped at 0 so that it is never computed for a negative time-out, which
    // never reaches it anyway.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto pause = std::chrono::milliseconds(1);
    int st = 0;
    for (;;) {
        pid_t w = waitpid(r.pid, &st, timeoutMs < 0 ? 0 : WNOHANG);
        // Unlike WaitProcess, an end by signal gives -1 here, not 128 + signal.
        if (w == r.pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        if (w < 0 && errno != EINTR) return -1;
        if (timeoutMs < 0) continue;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left));
        if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
    // Outlived its time: ended for good and reaped.
    kill(r.pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends. Reaping the child keeps it from
    // staying behind as a zombie.
    while (waitpid(r.pid, &st, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

SpawnResult SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workDir) {
    SpawnResult r = SpawnProcess(program, args, workDir);
    if (r.ok) {
        // The thread captures only the pid and blocks until the child ends. It is detached, so
        // that no caller ever has to join it.
        std::thread([pid = r.pid] {
            int st = 0;
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return r;
}

}  // namespace platform
