// Feeds arbitrary bytes to the INI reader and writer. Every input is read in memory, through
// the parser the file functions use; one input in four (first byte 1 modulo 4) also goes through
// a file: the file reader, the writer and a read of what it wrote.
#include <string_view>

#include "FuzzFile.h"
#include "platform/Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::IniText text(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string& section : text.SectionNames()) {
        for (const std::string& key : text.KeyNames(section)) {
            text.GetString(section, key, "");
            text.GetInt(section, key, -1);
        }
    }
    text.GetString("Set", "AppDir", "x");
    if (size == 0 || data[0] % 4 != 1) return 0;

    const std::string& file = FuzzScratchFile(".ini");
    WriteFuzzFile(file, data, size);
    for (const std::string& section : platform::IniSectionNames(file))
        platform::IniKeyNames(file, section);
    platform::IniGetString(file, "Set", "AppDir", "x");
    platform::IniWriteString(file, "Set", "Sleep", "5");
    platform::IniGetInt(file, "set", "SLEEP", 0);
    return 0;
}
