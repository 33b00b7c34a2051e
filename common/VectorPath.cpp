/*
 * Picks the instruction path for vectorised code. Detect checks the processor, and InForce holds
 * the path in use as an atomic int. That value starts as the detected path, lowered by the
 * environment setting, and Force later replaces it. Paths are ordered Scalar < Sse2 < Avx2, so
 * std::min picks the narrower one.
 */
#include "common/VectorPath.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <strings.h>

namespace vectorpath {

namespace {

Path Detect() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) return Path::Avx2;
#endif
#if defined(__SSE2__)
    return Path::Sse2;
#else
    return Path::Scalar;
#endif
}

std::atomic<int>& InForce() {
    static std::atomic<int> path = [] {
        Path p = Detect();
        Path asked;
        // An absent or unknown setting keeps the detected path, and min lowers a wider setting to
        // the detected one.
        if (Parse(std::getenv("ONDRA_VECTOR_PATH"), asked)) p = std::min(p, asked);
        return static_cast<int>(p);
    }();
    return path;
}

}  // namespace

Path Supported() {
    static const Path p = Detect();
    return p;
}

Path Current() { return static_cast<Path>(InForce().load(std::memory_order_relaxed)); }

bool Parse(const char* text, Path& path) {
    if (text == nullptr) return false;
    if (strcasecmp(text, "avx2") == 0) {
        path = Path::Avx2;
    } else if (strcasecmp(text, "sse2") == 0) {
        path = Path::Sse2;
    } else if (strcasecmp(text, "scalar") == 0) {
        path = Path::Scalar;
    } else {
        return false;
    }
    return true;
}

Path Force(Path path) {
    const Path before = Current();
    // Relaxed order is enough, since this int is the only value published.
    InForce().store(static_cast<int>(std::min(path, Supported())), std::memory_order_relaxed);
    return before;
}

}  // namespace vectorpath
