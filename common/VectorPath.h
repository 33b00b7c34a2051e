// Which vector instructions the code with a choice of paths takes: the widest the processor has,
// or a narrower one where ONDRA_VECTOR_PATH says so ("avx2", "sse2" or "scalar"; read once, at
// the first question). Every such choice asks here, so that one setting runs each path, as an
// older processor would: the tests take every path and compare what they give.
#pragma once

namespace vectorpath {

enum class Path { Scalar = 0, Sse2 = 1, Avx2 = 2 };

// The widest path this processor runs.
Path Supported();
// The path in force: Supported(), lowered by ONDRA_VECTOR_PATH or by Force.
Path Current();
inline bool UseAvx2() { return Current() >= Path::Avx2; }
inline bool UseSse2() { return Current() >= Path::Sse2; }

// The path named by a setting's text ("avx2", "sse2", "scalar", any case); false for another
// text.
bool Parse(const char* text, Path& path);
// Puts `path` in force (at most Supported()): for tests that take each path in one process.
// Returns the path in force before.
Path Force(Path path);

}  // namespace vectorpath
