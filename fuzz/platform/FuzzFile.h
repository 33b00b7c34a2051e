// Writes each fuzz input to one scratch file that the reader under test opens by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The scratch file lives in TMPDIR when it is set, else in memory (/dev/shm) where the system has
// it, so that an input costs the reader's work rather than the disk's; /tmp otherwise.
inline const std::string& FuzzScratchFile(const char* suffix) {
    static const std::string path = [suffix] {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = tmp && *tmp ? tmp : "/tmp";
        if (!(tmp && *tmp) && access("/dev/shm", W_OK | X_OK) == 0) folder = "/dev/shm";
        return folder + "/ondra-fuzz-" + std::to_string(getpid()) + suffix;
    }();
    // Removed at exit, with the lock file a store may keep beside it.
    static const bool removedAtExit = std::atexit([] {
                                          std::remove(path.c_str());
                                          std::remove((path + ".lock").c_str());
                                      }) == 0;
    (void)removedAtExit;
    return path;
}

// Whether this input also takes the target's file round trip: one input in kFuzzFileShare, picked
// by a hash of all its bytes. A test of one byte (the first, say) would not keep the share: the
// inputs that reach the file functions bring new coverage, so they fill the corpus, and their
// mutants keep that byte; a hash changes with any byte a mutation touches, so a mutant of such an
// input takes the file again only one time in kFuzzFileShare. An input is tested the same way at
// every run, so a saved crash replays through the same path.
constexpr uint32_t kFuzzFileShare = 64;

inline uint32_t FuzzInputHash(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

inline bool TakesFileRoundTrip(const uint8_t* data, size_t size) {
    return size > 0 && FuzzInputHash(data, size) % kFuzzFileShare == 0;
}

// Whether this input also takes a second check of one in kFuzzCheckShare inputs, by other bits
// of the same hash (so the share is independent of the file round trip's).
constexpr uint32_t kFuzzCheckShare = 8;

inline bool TakesSecondCheck(const uint8_t* data, size_t size) {
    return size > 0 && (FuzzInputHash(data, size) / kFuzzFileShare) % kFuzzCheckShare == 0;
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}
