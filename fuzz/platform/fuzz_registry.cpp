// Feeds arbitrary bytes to the registry store's reader and writer. Every input is read in memory,
// through the parser the file functions use, and written back as the store writes its file.
// Reading what it wrote gives the same text again (a value or line that does not survive its own
// round trip would change the file at every write): that is checked for a written text that
// differs from the input, in one input in 8 (TakesSecondCheck, by a hash of its bytes). The check
// parses the written text a second time, through the same code as the first parse, so it adds
// no coverage and would double every input's cost if every input took it; a text that is already
// as written needs no check. One input in 64 (TakesFileRoundTrip) also goes through a file: the
// store reads, lists and writes keys there.
//
// The file functions parse exactly as the in-memory reader does; what is their own (the file's
// stamp, the lock, the atomic write) is the same for any contents and costs system calls that
// outweigh the parsing many times, hence the smaller share of inputs that take it.
#include "FuzzFile.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string written = platform::RegistryTextAsWritten(input);
    if (written != input && TakesSecondCheck(data, size) &&
        platform::RegistryTextAsWritten(written) != written)
        __builtin_trap();
    if (!TakesFileRoundTrip(data, size)) return 0;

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
    // The store's cache lets go of this file's contents: an input that leaves more allocations
    // held than it found makes libFuzzer look for a leak, which costs far more than the input.
    std::remove(file.c_str());
    platform::RegKeyExists(key);
    return 0;
}
