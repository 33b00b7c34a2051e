// Registry access for the settings the deliverables share, over the platform's per-user store.
// Failures never raise: they report kRegFailed and every caller falls back to its default.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Registry.h"

constexpr uint32_t kRegFailed = 0xFFFFFFFFu;

enum class RegRoot { CurrentUser, LocalMachine };

class CRegAccess {
public:
    CRegAccess() = default;  // current user, string values

    // Sets the root and the type that SetValue writes; always 0.
    int SetRootKey(RegRoot root, platform::RegType valueType);

    // Creates or opens subKey (relative to the root, "Software\\...") and reads the value into
    // buffer. Returns the byte count read (a string value counts its terminating NUL), or
    // kRegFailed when the key cannot be opened, the value is missing, or it does not fit in size
    // bytes. A string value read here is always NUL-terminated within size.
    uint32_t QueryValue(const std::string& subKey, const std::string& valueName, uint8_t* buffer,
                        uint32_t size);

    // Reads a value the way a caller with a buffer of bufferSize bytes sees it as text: the bytes
    // up to the first NUL, never more than bufferSize - 1 of them (a value that comes without a
    // terminating NUL is terminated). False when the key or value cannot be read.
    bool QueryText(const std::string& subKey, const std::string& valueName, size_t bufferSize,
                   std::string& out);

    // Creates or opens subKey and writes size bytes of data with the stored value type (a string
    // value is the bytes up to the first NUL). Returns size, or kRegFailed on failure.
    uint32_t SetValue(const std::string& subKey, const std::string& valueName, const uint8_t* data,
                      uint32_t size);

    // The full key path of subKey under the current root.
    std::string FullKey(const std::string& subKey) const;

private:
    RegRoot m_root = RegRoot::CurrentUser;
    platform::RegType m_valueType = platform::RegType::String;
};

// Reads up to 256 bytes of the value as text; when it exists and parses as a number ("%le"),
// *out is the number and the result 1; else *out := def and the result 0.
int ReadRegistryDouble(double* out, const std::string& subKey, const std::string& valueName,
                       double def);
