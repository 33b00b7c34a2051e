// Loading plug-ins and looking up their entry points.
#pragma once

#include <string>
#include <vector>

namespace platform {

// dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL). Returns nullptr and, when error is given, sets it to
// dlerror()'s text on failure.
void* LoadLibraryAbs(const std::string& absolutePath, std::string* error);
void* FindSymbol(void* handle, const char* name);
void FreeLibrary(void* handle);

// Regular files of dir whose names start with prefix and end with suffix (case-sensitive), as
// full paths (dir + name), sorted by name. dir may end with '/' or not. Missing dir: empty.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& prefix,
                                   const std::string& suffix);

}  // namespace platform
