/*
 * Wraps dlopen, dlsym and dlclose for plug-ins and lists candidate plug-in files in a folder; a
 * handle from LoadLibraryAbs goes to FindSymbol and finally to FreeLibrary, each tolerating a null
 * handle.
 */
#include "platform/DynLib.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

void* LoadLibraryAbs(const std::string& absolutePath, std::string* error) {
    // Clears any earlier error so the text read after a failed dlopen belongs to this call.
    dlerror();
    void* h = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr && error != nullptr) {
        const char* e = dlerror();
        *error = e ? e : "cannot load " + absolutePath;
    }
    return h;
}

void* FindSymbol(void* handle, const char* name) {
    if (handle == nullptr || name == nullptr) return nullptr;
    return dlsym(handle, name);
}

void FreeLibrary(void* handle) {
    if (handle != nullptr) dlclose(handle);
}

std::vector<std::string> ListFiles(const std::string& dir, const std::string& prefix,
                                   const std::string& suffix) {
    std::vector<std::string> names;
    // An empty dir means the current folder; the slash lets base + name form a path, e.g.
    // "plugins" gives "plugins/a.so".
    std::string base = dir.empty() ? "./" : dir;
    if (base.back() != '/') base += '/';
    DIR* d = opendir(base.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() < prefix.size() + suffix.size()) continue;
        if (n.compare(0, prefix.size(), prefix) != 0) continue;
        if (n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is kept; folders and unreadable
        // entries are skipped.
        if (stat((base + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (auto& n : names) n = base + n;
    return names;
}

}  // namespace platform
