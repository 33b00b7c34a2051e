// The COMTRADE writer over hostile waveform data files. Every input is loaded in memory and both
// files are built from it (inputs whose first byte is odd patch a well-formed record, as the
// record readers' targets do, in place in a kept copy of the base record); one input in 64
// (last byte 3 modulo 64) goes the whole way through the library's entry point instead: the
// input written as a data file into a scratch folder of its own and the files written there.
// That folder then holds the input, the settings store (kept there too, from the first input
// on) and either both files (success) or neither (any failure), and nothing else. The way
// through files costs several times an input built in memory (the writes, the folder's listing),
// and the inputs that take it fill the corpus with mutants that keep their last byte, hence the
// small share.
//
// An input whose first byte is even is the data file itself after that byte (the byte picks the
// ratio side in either case).
//
// Built files: the configuration file is CR LF lines and its channel counts give the data
// file's record size, which divides the data file's size.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../record/FuzzInput.h"
#include "Quillet/ComtradeWriter.h"
#include "Quillet/Quillet.h"

namespace {

// The scratch folder (in TMPDIR, else in memory where the system has it), removed at exit with
// what is left in it.
const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string parent = tmp && *tmp ? tmp : "/tmp";
        if (!(tmp && *tmp) && access("/dev/shm", W_OK | X_OK) == 0) parent = "/dev/shm";
        std::string pattern = parent + "/ondra-fuzz-quillet-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        // No registry file: the ratio side is the default.
        setenv("ONDRA_REGISTRY", (pattern + "/registry").c_str(), 1);
        return pattern;
    }();
    static const bool removedAtExit = std::atexit([] {
                                          if (DIR* d = opendir(folder.c_str())) {
                                              while (dirent* e = readdir(d))
                                                  if (e->d_name[0] != '.')
                                                      std::remove((folder + "/" + e->d_name).c_str());
                                              closedir(d);
                                          }
                                          rmdir(folder.c_str());
                                      }) == 0;
    (void)removedAtExit;
    return folder;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

void CheckFiles(const quillet::ComtradeFiles& f) {
    if (f.cfg.size() < 2 || f.cfg.compare(f.cfg.size() - 2, 2, "\r\n") != 0) __builtin_trap();
    for (size_t at = f.cfg.find('\n'); at != std::string::npos; at = f.cfg.find('\n', at + 1))
        if (at == 0 || f.cfg[at - 1] != '\r') __builtin_trap();
    const size_t line2 = f.cfg.find("\r\n") + 2;
    size_t total = 0, analog = 0, digital = 0;
    if (std::sscanf(f.cfg.c_str() + line2, "%zu,%zuA,%zuD", &total, &analog, &digital) != 3 ||
        total != analog + digital)
        __builtin_trap();
    const size_t record = 8 + 2 * analog + 2 * ((digital + 15) / 16);
    if (f.datSize == 0 || f.datSize % record != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The settings store the library reads goes to the scratch folder before any input runs.
    const std::string& folder = ScratchFolder();
    std::optional<PatchedOscRecord> patched;
    if (size > 0 && (data[0] & 1)) patched.emplace(data, size);
    const uint8_t* file = patched ? patched->data() : size > 0 ? data + 1 : data;
    const size_t fileSize = patched ? patched->size() : size > 0 ? size - 1 : 0;
    if (size == 0 || data[size - 1] % 64 != 3) {
        quillet::ComtradeFiles files;
        const int side = size > 0 ? (data[0] >> 1) % 3 : 0;
        if (quillet::BuildComtradeOfFile(file, fileSize, side, files) == quillet::kExported)
            CheckFiles(files);
        return 0;
    }

    std::string input = folder + "/record.osc";
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        if (fileSize > 0) std::fwrite(file, 1, fileSize, f);
        std::fclose(f);
    }
    std::string output = folder + "/";
    const int result = QL_Quillet(input.data(), output.data());
    bool cfg = false, dat = false;
    for (const std::string& name : Entries(folder)) {
        if (name == "record.cfg")
            cfg = true;
        else if (name == "record.dat")
            dat = true;
        else if (name != "record.osc" && name != "registry" && name != "registry.lock")
            __builtin_trap();  // a file of another name (a left-over temporary file)
    }
    if (result == 0 ? !(cfg && dat) : (cfg || dat)) __builtin_trap();
    std::remove((folder + "/record.cfg").c_str());
    std::remove((folder + "/record.dat").c_str());
    return 0;
}
