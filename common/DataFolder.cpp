/*
 * Resolves the folder for each data kind from a text value stored in the registry, falling back to
 * a built-in default. An out-of-range kind maps to the default kind's folder. Otherwise the kind's
 * key is created if needed and its value read. A failed read writes the default back only when the
 * value is absent, and the default is returned either way. GetDataFolderPath appends a file name
 * and converts the result with platform::NativePath.
 */
#include "common/DataFolder.h"

#include <vector>

#include "common/RegAccess.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {

struct FolderKind {
    const char* key;
    const char* value;
    const char* folder;  // default
};

// This table is indexed by kind. The last two kinds share one key and differ only in the value
// name.
const FolderKind kKinds[kDataFolderKinds] = {
    {"Software\\VB and VBA Program Settings\\Vardex\\QV52", "Path", "c:\\data\\QV52\\"},
    {"Software\\VB and VBA Program Settings\\Vardex\\FL", "Path", "c:\\data\\FL\\"},
    {"Software\\VB and VBA Program Settings\\Vardex\\RY", "Path", "c:\\data\\ry\\"},
    {"Software\\VB and VBA Program Settings\\Vardex\\ERR", "Path", "c:\\data\\ERR\\"},
    {"Software\\VB and VBA Program Settings\\Vardex\\OSC", "Path", "c:\\data\\OSC\\"},
    {"Software\\VB and VBA Program Settings\\Vardex\\SET", "Path", "c:\\com\\"},
    {"Software\\VB and VBA Program Settings\\Merrow\\Path", "DataPath", "c:\\OscData\\"},
    {"Software\\VB and VBA Program Settings\\Merrow\\Path", "ExePath", "c:\\Quenara\\"},
};
// Index of the entry whose folder answers an out-of-range kind.
constexpr int kDefaultKind = 6;
constexpr size_t kFolderBufferSize = 256;

}  // namespace

std::string GetExeFullPath() { return platform::ExeFullPath(); }

std::string GetExeDir() { return platform::ExeDir(); }

std::string GetDataFolderText(int kind) {
    if (kind < 0 || kind >= kDataFolderKinds) return kKinds[kDefaultKind].folder;
    const FolderKind& k = kKinds[kind];
    CRegAccess reg;
    const std::string key = reg.FullKey(k.key);
    // If the key cannot be created, the default is returned and nothing is written.
    if (!platform::RegCreateKey(key)) return k.folder;
    std::string folder;
    // The read is limited to kFolderBufferSize bytes, so a longer stored value fails here.
    if (reg.QueryText(k.key, k.value, kFolderBufferSize, folder)) return folder;
    // Only a missing value gets the default written back; one that exists but cannot be used
    // (too long for the folder buffer) is left for the user to mend.
    platform::RegType type;
    std::vector<uint8_t> data;
    if (!platform::RegQueryValue(key, k.value, type, data)) {
        const std::string def = k.folder;
        // The length passed includes the terminating NUL of the string.
        reg.SetValue(k.key, k.value, reinterpret_cast<const uint8_t*>(def.c_str()),
                     static_cast<uint32_t>(def.size() + 1));
    }
    // Even after writing the default, the default text is returned without reading the value back.
    return k.folder;
}

std::string GetDataFolderPath(int kind, const std::string& fileName) {
    return platform::NativePath(GetDataFolderText(kind) + fileName);
}
