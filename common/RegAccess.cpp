/*
 * Reads and writes registry values under a root and value type that the object holds. Every call
 * builds its path with FullKey and creates or opens the key before touching the value. Failures
 * report kRegFailed rather than throwing. QueryText builds on QueryValue, and ReadRegistryDouble
 * uses a default current-user instance with QueryText.
 */
#include "common/RegAccess.h"

#include <cstdio>
#include <cstring>
#include <vector>

using platform::RegType;

// Only stores the settings; no key is opened until a query or a write.
int CRegAccess::SetRootKey(RegRoot root, RegType valueType) {
    m_root = root;
    m_valueType = valueType;
    return 0;
}

std::string CRegAccess::FullKey(const std::string& subKey) const {
    // "Software\\X" under the current user gives "HKEY_CURRENT_USER\\Software\\X". A leading
    // backslash is not doubled, and an empty subKey gives the root alone.
    std::string key = m_root == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    if (!subKey.empty()) {
        if (subKey.front() != '\\') key += '\\';
        key += subKey;
    }
    return key;
}

uint32_t CRegAccess::QueryValue(const std::string& subKey, const std::string& valueName,
                                uint8_t* buffer, uint32_t size) {
    const std::string key = FullKey(subKey);
    // Reading also creates the key when it is missing, as the header states.
    if (!platform::RegCreateKey(key)) return kRegFailed;
    RegType type = RegType::String;
    std::vector<uint8_t> data;
    if (!platform::RegQueryValue(key, valueName, type, data)) return kRegFailed;
    // A string value must reach the caller terminated, even if the store handed it over
    // without its NUL.
    if (type == RegType::String && (data.empty() || data.back() != 0)) data.push_back(0);
    // The size check comes after the NUL is appended, so the terminator counts against size. A
    // null buffer passes only for an empty value.
    if (data.size() > size || (data.size() > 0 && buffer == nullptr)) return kRegFailed;
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return static_cast<uint32_t>(data.size());
}

bool CRegAccess::QueryText(const std::string& subKey, const std::string& valueName,
                           size_t bufferSize, std::string& out) {
    // A size of kRegFailed or more could not be told apart from the failure result once narrowed
    // to 32 bits.
    if (bufferSize == 0 || bufferSize >= kRegFailed) return false;
    std::vector<uint8_t> buffer(bufferSize, 0);
    const uint32_t n =
        QueryValue(subKey, valueName, buffer.data(), static_cast<uint32_t>(bufferSize));
    if (n == kRegFailed) return false;
    // The text ends at the first NUL; a value that fills the whole buffer without one is
    // terminated in its last byte, as a fixed buffer would be.
    size_t len = 0;
    // For example, an 8-byte value with no NUL and bufferSize 8 gives n = 8 and limit = 7, so the
    // text keeps the first 7 bytes.
    const size_t limit = n < bufferSize ? n : bufferSize - 1;
    while (len < limit && buffer[len] != 0) ++len;
    out.assign(reinterpret_cast<const char*>(buffer.data()), len);
    return true;
}

uint32_t CRegAccess::SetValue(const std::string& subKey, const std::string& valueName,
                              const uint8_t* data, uint32_t size) {
    // A size equal to kRegFailed is refused because returning it would read as failure.
    if (size == kRegFailed || (size > 0 && data == nullptr)) return kRegFailed;
    const std::string key = FullKey(subKey);
    if (!platform::RegCreateKey(key)) return kRegFailed;
    bool ok = false;
    switch (m_valueType) {
        case RegType::String: {
            // The string written is cut at the first NUL or at size bytes, whichever comes first.
            size_t len = 0;
            while (len < size && data[len] != 0) ++len;
            ok = platform::RegSetString(key, valueName,
                                        std::string(reinterpret_cast<const char*>(data), len));
            break;
        }
        case RegType::Dword: {
            // The first four bytes form the little-endian number; any further bytes are ignored,
            // yet size is still returned.
            if (size < 4) return kRegFailed;
            const uint32_t v =
                static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
            ok = platform::RegSetDword(key, valueName, v);
            break;
        }
        case RegType::Binary:
            ok = platform::RegSetBinary(key, valueName, std::vector<uint8_t>(data, data + size));
            break;
    }
    return ok ? size : kRegFailed;
}

int ReadRegistryDouble(double* out, const std::string& subKey, const std::string& valueName,
                       double def) {
    CRegAccess reg;
    std::string text;
    double v = 0.0;
    // sscanf takes the leading number and ignores what follows it, so "2.5 Hz" yields 2.5.
    // Unreadable or non-numeric text falls back to def.
    if (reg.QueryText(subKey, valueName, 256, text) && std::sscanf(text.c_str(), "%le", &v) == 1) {
        if (out) *out = v;
        return 1;
    }
    if (out) *out = def;
    return 0;
}
