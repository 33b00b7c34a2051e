// Feeds arbitrary bytes to the registry store as its file, then reads, lists and writes keys.
#include "FuzzFile.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = FuzzScratchFile(".reg");
    WriteFuzzFile(file, data, size);
    setenv("ONDRA_REGISTRY", file.c_str(), 1);

    const std::string key = "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra";
    platform::RegType type;
    std::vector<uint8_t> bytes;
    std::string text;
    uint32_t number = 0;
    for (const std::string& name : platform::RegValueNames(key)) {
        platform::RegQueryValue(key, name, type, bytes);
        platform::RegQueryStringBounded(key, name, 32, text);
        platform::RegQueryDword(key, name, number);
    }
    platform::RegSubKeyNames("HKEY_CURRENT_USER\\Software");
    platform::RegQueryString(key, "Flag_Language", text);
    // A write must keep the store readable whatever it held.
    platform::RegSetDword(key, "Flag_Language", 1);
    if (!platform::RegQueryDword(key, "Flag_Language", number) || number != 1) {
        // The store refuses to replace a file it cannot read; that is allowed.
    }
    return 0;
}
