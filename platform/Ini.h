// INI files with the semantics of the Windows private-profile functions:
// - sections ("[name]") and keys ("key=value") match ignoring ASCII case; the first match wins;
// - the value is the text after the first '=', trimmed of blanks and tabs; a value wrapped in
//   matching double (or single) quotes loses them;
// - a missing file, section or key gives the default;
// - lines starting with ';' are comments.
// A file without a byte order mark is read as bytes (CP932 text stays as it is); one with a mark
// is UTF-8 or UTF-16 (LE or BE), read as the registry store reads its file (TextFileEncodingOf),
// its names and values converted to CP932 at these functions and a rewrite keeping the file's
// encoding. CR LF and LF line ends are both accepted.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The file the functions below read and write for file: file itself when there is one by that
// name, else the entry of its folder whose name matches it ignoring ASCII case (the first in
// byte order when several do), as on the file systems these settings files come from; else
// file (a write then creates it under that name).
std::string IniFilePath(const std::string& file);

std::string IniGetString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& def);

// The value's leading decimal integer (optional sign after blanks); 0 when the value has none;
// def when the key is missing.
int IniGetInt(const std::string& file, const std::string& section, const std::string& key, int def);

// Replaces the first matching key's line, or adds the key at the end of the section (the section
// at the end of the file); keeps every other line as it was. Creates the file. The write is
// atomic (WriteFileAtomically: a link's target is replaced, a read-only file is refused). False
// when the file cannot be read or written, or when the section, key or value holds a line break
// (or the key an '=', the section a ']'), which would corrupt it.
bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

// The section names, and the key names of one section, in file order.
std::vector<std::string> IniSectionNames(const std::string& file);
std::vector<std::string> IniKeyNames(const std::string& file, const std::string& section);

// The same reads over the bytes of an INI file held in memory, parsed as the functions above
// parse the file they read.
class IniText {
public:
    explicit IniText(std::string_view bytes);
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def) const;
    int GetInt(const std::string& section, const std::string& key, int def) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(const std::string& section) const;

private:
    struct Parsed;
    std::shared_ptr<Parsed> m_file;
};

}  // namespace platform
