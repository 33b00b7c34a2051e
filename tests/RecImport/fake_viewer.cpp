// Stands in for the viewer in program tests: writes its working folder and its arguments, one
// per line, to the file named by FAKE_VIEWER_LOG (through a temporary file and a rename, so a
// reader sees all of it or nothing).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* log = std::getenv("FAKE_VIEWER_LOG");
    if (!log) return 2;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 3;
    const std::string tmp = std::string(log) + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 4;
    std::fprintf(f, "cwd=%s\n", cwd);
    for (int i = 0; i < argc; ++i) std::fprintf(f, "argv=%s\n", argv[i]);
    std::fclose(f);
    return std::rename(tmp.c_str(), log) == 0 ? 0 : 5;
}
