// Feeds arbitrary bytes to the INI reader and writer. Every input is read in memory, through
// the parser the file functions use; one input in 64 (TakesFileRoundTrip, by a hash of its bytes)
// also goes through a file: the file reader, the writer and a read of what it wrote.
//
// An input's cost follows its size: each lookup reads the lines from the file's start, so the
// target looks up a bounded number of sections (the first kLookedUp names and the last, which
// meet every rule a section name has: case, blanks, a repeated name found at its first place)
// and a bounded number of keys in each (the first and the last, which between them meet every
// rule of a section's lines), rather than every key of every section, whose cost would grow with
// the square of the file. The file functions parse exactly as the in-memory reader does; what is
// their own (reading, the atomic write) is the same for any section or key, and costs system
// calls that outweigh the parsing many times, hence the smaller share of inputs that take it.
#include <string_view>

#include "FuzzFile.h"
#include "platform/Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::IniText text(std::string_view(reinterpret_cast<const char*>(data), size));
    constexpr size_t kLookedUp = 4;
    const std::vector<std::string> sections = text.SectionNames();
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i >= kLookedUp && i + 1 != sections.size()) continue;
        const std::string& section = sections[i];
        const std::vector<std::string> keys = text.KeyNames(section);
        if (keys.empty()) continue;
        for (const std::string* key : {&keys.front(), &keys.back()}) {
            text.GetString(section, *key, "");
            text.GetInt(section, *key, -1);
        }
    }
    text.GetString("Set", "AppDir", "x");
    if (!TakesFileRoundTrip(data, size)) return 0;

    const std::string& file = FuzzScratchFile(".ini");
    WriteFuzzFile(file, data, size);
    const std::vector<std::string> inFile = platform::IniSectionNames(file);
    if (!inFile.empty()) platform::IniKeyNames(file, inFile.front());
    platform::IniWriteString(file, "Set", "Sleep", "5");
    platform::IniGetInt(file, "set", "SLEEP", 0);
    return 0;
}
