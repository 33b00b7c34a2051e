#include "platform/Ini.h"

namespace platform {
std::string IniGetString(const std::string&, const std::string&, const std::string&, const std::string& def) { return def; }
int IniGetInt(const std::string&, const std::string&, const std::string&, int def) { return def; }
bool IniWriteString(const std::string&, const std::string&, const std::string&, const std::string&) { return false; }
std::vector<std::string> IniSectionNames(const std::string&) { return {}; }
std::vector<std::string> IniKeyNames(const std::string&, const std::string&) { return {}; }
}  // namespace platform
