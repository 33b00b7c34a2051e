// Feeds arbitrary bytes to the INI reader and writer.
#include "FuzzFile.h"
#include "platform/Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = FuzzScratchFile(".ini");
    WriteFuzzFile(file, data, size);
    for (const std::string& section : platform::IniSectionNames(file)) {
        for (const std::string& key : platform::IniKeyNames(file, section)) {
            platform::IniGetString(file, section, key, "");
            platform::IniGetInt(file, section, key, -1);
        }
    }
    platform::IniGetString(file, "Set", "AppDir", "x");
    platform::IniWriteString(file, "Set", "Sleep", "5");
    platform::IniGetInt(file, "set", "SLEEP", 0);
    return 0;
}
