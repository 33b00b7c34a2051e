// The per-user registry store. Every program of the suite keeps its settings in one text file in
// the syntax of registry export files:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Flag\Ondra]
//   "Flag_Language"="1"
//   "HCopy"=dword:0000001e
//   "Block"=hex:01,02,03
//   @="default value"
//
// The file is $XDG_CONFIG_HOME/ondra/registry.reg (default ~/.config/ondra/registry.reg); the
// environment variable ONDRA_REGISTRY names another file. The store re-reads the file whenever
// that variable or the file's modification time changes, so programs running side by side see
// each other's writes. Writes take an exclusive lock (flock on "<file>.lock"), re-read the file
// under the lock, and replace it atomically (WriteFileAtomically: a link's target is replaced, a
// read-only file is refused). The first write of a run that fails says so on standard error.
//
// Key paths are full paths, "HKEY_CURRENT_USER\\Software\\..." (or "HKCU\\..."; the machine-wide
// root "HKEY_LOCAL_MACHINE" / "HKLM" is kept too). Keys and value names match ignoring ASCII case.
// "@" or the empty name is the key's default value. The file is read as UTF-8, or as UTF-16 (LE or
// BE) with a byte-order mark, as INI files are (TextFileEncodingOf), and always written as UTF-8;
// strings at this API are code page 932 bytes (the system's own text) and are converted to and
// from UTF-8 in the file. Reading or writing the file costs what its size does.
//
// No function throws; failures return false and leave the output untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class RegType { String, Dword, Binary };

// Creates the key (and its parents) when missing; true when it exists afterwards.
bool RegCreateKey(const std::string& key);
bool RegKeyExists(const std::string& key);

// Reads a value as the Windows API returns it: String data is the CP932 bytes followed by one NUL;
// Dword data is 4 little-endian bytes; Binary data is the bytes (hex(N): kinds read as Binary).
bool RegQueryValue(const std::string& key, const std::string& name, RegType& type,
                   std::vector<uint8_t>& data);

// A String value (without its NUL; a value that holds NUL bytes ends at the first one). A Dword
// value is not a string: false.
bool RegQueryString(const std::string& key, const std::string& name, std::string& out);

// Like RegQueryString, then cut to at most bufferSize - 1 bytes: what a caller with a fixed
// buffer of bufferSize bytes gets, always terminated. bufferSize 0 gives the empty text.
bool RegQueryStringBounded(const std::string& key, const std::string& name, size_t bufferSize,
                           std::string& out);

// A Dword value, or a Binary value of exactly 4 bytes (little-endian).
bool RegQueryDword(const std::string& key, const std::string& name, uint32_t& out);

// Each setter creates the key when missing and replaces a value of any type.
bool RegSetString(const std::string& key, const std::string& name, const std::string& value);
bool RegSetDword(const std::string& key, const std::string& name, uint32_t value);
bool RegSetBinary(const std::string& key, const std::string& name,
                  const std::vector<uint8_t>& value);

// Removes one value; false when it was not there.
bool RegDeleteValue(const std::string& key, const std::string& name);
// Removes a key with its values and subkeys; false when it was not there.
bool RegDeleteKey(const std::string& key);

// The names of a key's values (as stored, in file order) and of its direct subkeys.
std::vector<std::string> RegValueNames(const std::string& key);
std::vector<std::string> RegSubKeyNames(const std::string& key);

// The file the store reads and writes now.
std::string RegistryFilePath();

// Profile functions of the application class library, under
// "HKEY_CURRENT_USER\Software\<root>\<program>\<section>". Strings are String values;
// WriteProfileInt writes a Dword; GetProfileInt reads a Dword (or a String holding a decimal
// number, for hand-edited files) and gives def otherwise.
void SetProfileRoot(const std::string& root,
                    const std::string& program);  // e.g. ("VB and VBA Program Settings", "Ondra")
std::string ProfileKey(const std::string& section);  // the full key of a section
std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& def);
int GetProfileInt(const std::string& section, const std::string& entry, int def);
bool WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& value);
bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
bool GetProfileBinary(const std::string& section, const std::string& entry,
                      std::vector<uint8_t>& out);
bool WriteProfileBinary(const std::string& section, const std::string& entry,
                        const std::vector<uint8_t>& value);

// The text the store writes back for a file holding fileBytes (its keys, values and kept lines
// as read), without touching the file: reading that text again gives the same text.
std::string RegistryTextAsWritten(const std::string& fileBytes);

}  // namespace platform
