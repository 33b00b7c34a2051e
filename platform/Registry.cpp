#include "platform/Registry.h"

namespace platform {
bool RegCreateKey(const std::string&) { return false; }
bool RegKeyExists(const std::string&) { return false; }
bool RegQueryValue(const std::string&, const std::string&, RegType&, std::vector<uint8_t>&) { return false; }
bool RegQueryString(const std::string&, const std::string&, std::string&) { return false; }
bool RegQueryStringBounded(const std::string&, const std::string&, size_t, std::string&) { return false; }
bool RegQueryDword(const std::string&, const std::string&, uint32_t&) { return false; }
bool RegSetString(const std::string&, const std::string&, const std::string&) { return false; }
bool RegSetDword(const std::string&, const std::string&, uint32_t) { return false; }
bool RegSetBinary(const std::string&, const std::string&, const std::vector<uint8_t>&) { return false; }
bool RegDeleteValue(const std::string&, const std::string&) { return false; }
bool RegDeleteKey(const std::string&) { return false; }
std::vector<std::string> RegValueNames(const std::string&) { return {}; }
std::vector<std::string> RegSubKeyNames(const std::string&) { return {}; }
std::string RegistryFilePath() { return {}; }
void SetProfileRoot(const std::string&, const std::string&) {}
std::string ProfileKey(const std::string&) { return {}; }
std::string GetProfileString(const std::string&, const std::string&, const std::string& def) { return def; }
int GetProfileInt(const std::string&, const std::string&, int def) { return def; }
bool WriteProfileString(const std::string&, const std::string&, const std::string&) { return false; }
bool WriteProfileInt(const std::string&, const std::string&, int) { return false; }
bool GetProfileBinary(const std::string&, const std::string&, std::vector<uint8_t>&) { return false; }
bool WriteProfileBinary(const std::string&, const std::string&, const std::vector<uint8_t>&) { return false; }
}  // namespace platform
