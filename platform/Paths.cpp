/*
 * Maps program paths to native ones and finds the user's and the program's folders. HomeDir falls
 * back from $HOME to the password entry and then to "/". ConfigDir and NativePath both build on
 * HomeDir, and NativePath uses it as the drive root when $ONDRA_DRIVE_ROOT is empty. ExeDir cuts
 * the file name off ExeFullPath, and EnsureDirectory creates each missing level of a folder in
 * turn.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only slashes after the first character go, so "/" stays "/" and "/home/u//" becomes "/home/u".
std::string StripSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string HomeDir() {
    std::string h = Env("HOME");
    if (h.empty()) {
        if (const passwd* pw = getpwuid(getuid())) {
            if (pw->pw_dir) h = pw->pw_dir;
        }
    }
    if (h.empty()) h = "/";
    return StripSlash(h);
}

std::string ConfigDir() {
    std::string c = Env("XDG_CONFIG_HOME");
    // Only an absolute $XDG_CONFIG_HOME counts; a relative one falls back to the home folder.
    if (!c.empty() && c[0] == '/') return StripSlash(c);
    // With home "/" this gives "/.config" rather than "//.config".
    return HomeDir() == "/" ? "/.config" : HomeDir() + "/.config";
}

std::string NativePath(const std::string& path) {
    std::string p = path;
    // For example, "C:\OscData\x.osc" with root "/home/u" becomes "C:/OscData/x.osc", then rest
    // "/OscData/x.osc", giving "/home/u/OscData/x.osc".
    bool drive = p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':';
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 4) {
        std::string tail = p.substr(p.size() - 4);
        // Only the last four bytes are lowered, in ASCII, so that ".EXE" and ".Exe" match too.
        for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail == ".exe") p.resize(p.size() - 4);
    }
    if (!drive) return p;
    std::string root = Env("ONDRA_DRIVE_ROOT");
    root = root.empty() ? HomeDir() : StripSlash(root);
    std::string rest = p.substr(2);
    if (rest.empty() || rest == "/") return root == "/" ? "/" : root + "/";
    // "C:foo" has no separator after the drive and still maps to <root>/foo.
    if (rest[0] != '/') rest = "/" + rest;
    return root == "/" ? rest : root + rest;
}

std::string ExeFullPath() {
    std::vector<char> buf(4096);
    for (;;) {
        // readlink writes no terminating NUL and returns the full buffer size when the name may be
        // cut. A result that fills the buffer is therefore retried with double the room.
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        // Gives up once a buffer larger than 1 MiB has been tried.
        if (buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

std::string ExeDir() {
    std::string p = ExeFullPath();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    return p.substr(0, slash + 1);
}

bool EnsureDirectory(const std::string& nativeDir) {
    if (nativeDir.empty()) return false;
    std::string d = nativeDir;
    struct stat st;
    if (stat(d.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        // errno is set so that a caller can report why a file stands where the folder should be.
        errno = ENOTDIR;
        return false;
    }
    // Each prefix ending before a '/' or at the end is made in turn: "/a/b" makes "/a" and then
    // "/a/b". Empty prefixes and those ending in a doubled slash are skipped.
    for (size_t i = 1; i <= d.size(); ++i) {
        if (i == d.size() || d[i] == '/') {
            std::string part = d.substr(0, i);
            if (part.empty() || part.back() == '/') continue;
            // EEXIST is not a failure, since a level may already exist. The final stat below
            // decides whether a folder is there.
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        }
    }
    if (stat(d.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

std::string FileNameOf(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace platform
