#include "platform/Ini.h"

#include "platform/Encoding.h"
#include "platform/FileIo.h"

#include <cerrno>
#include <filesystem>
#include <cstdint>

namespace platform {
namespace {

// The lines are kept in the file's own text: its CP932 bytes, or UTF-8 for a file with a byte
// order mark (UTF-16 converted), so that a rewrite gives back every line it did not change as the
// file had it. Names and values cross into the CP932 of the API where they are looked up.
struct IniFile {
    std::vector<std::string> lines;
    bool crlf = false;
    bool finalNewline = true;
    TextFileEncoding encoding = TextFileEncoding::Plain;
};

bool Utf8Lines(TextFileEncoding e) { return e != TextFileEncoding::Plain; }

// A CP932 name or value in the file's text, and back.
std::string ToFileText(TextFileEncoding e, std::string_view cp932) {
    return Utf8Lines(e) ? Cp932ToUtf8(cp932) : std::string(cp932);
}
std::string FromFileText(TextFileEncoding e, std::string_view text) {
    return Utf8Lines(e) ? Utf8ToCp932(text) : std::string(text);
}

// Lines of an INI file's bytes.
void ParseLines(std::string_view bytes, IniFile& f) {
    f.encoding = TextFileEncodingOf(bytes);
    const std::string text = TextFileText(bytes, f.encoding);
    const std::string_view data = text;
    f.finalNewline = data.empty() || data.back() == '\n';
    size_t i = 0;
    while (i < data.size()) {
        size_t nl = data.find('\n', i);
        if (nl == std::string::npos) nl = data.size();
        std::string l(data.substr(i, nl - i));
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
            f.crlf = true;
        }
        f.lines.push_back(std::move(l));
        i = nl + 1;
    }
}

bool ReadLines(const std::string& path, IniFile& f) {
    std::string data;
    if (!ReadWholeFile(IniFilePath(path), data)) return false;
    ParseLines(data, f);
    return true;
}

// The lookups pass every line of the file: what they only look at is read in place, and only
// what they give back is copied.
std::string_view TrimView(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// The section name of a "[name]" line (trimmed), or false.
bool SectionOf(std::string_view line, std::string_view& name) {
    std::string_view t = TrimView(line);
    if (t.size() < 2 || t[0] != '[') return false;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = TrimView(t.substr(1, close - 1));
    return true;
}

// The key and value of a "key=value" line.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = TrimView(line.substr(0, eq));
    if (key.empty() || key[0] == ';') return false;
    value = TrimView(line.substr(eq + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return true;
}

// The value's leading decimal integer, as IniGetInt reads it.
int LeadingInt(const std::string& v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    bool neg = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        neg = v[i] == '-';
        ++i;
    }
    uint32_t n = 0;  // wraps like the 32-bit original
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        n = n * 10u + static_cast<uint32_t>(v[i] - '0');
        ++i;
    }
    if (neg) n = 0u - n;
    return static_cast<int>(n);
}

std::vector<std::string> SectionNamesOf(const IniFile& f) {
    std::vector<std::string> out;
    for (const auto& l : f.lines) {
        std::string_view name;
        if (SectionOf(l, name)) out.push_back(FromFileText(f.encoding, name));
    }
    return out;
}

std::vector<std::string> KeyNamesOf(const IniFile& f, const std::string& section) {
    std::vector<std::string> out;
    const std::string wantedText = ToFileText(f.encoding, TrimView(section));
    const std::string_view wanted = wantedText;
    bool in = false, seen = false;
    for (const auto& l : f.lines) {
        std::string_view name;
        if (SectionOf(l, name)) {
            if (in) break;
            in = !seen && SameIgnoringCaseCp932(name, wanted);
            seen = seen || in;
            continue;
        }
        std::string_view k, v;
        if (in && KeyOf(l, k, v)) out.push_back(FromFileText(f.encoding, k));
    }
    return out;
}

bool LookupIn(const IniFile& f, const std::string& section, const std::string& key,
              std::string& value) {
    const std::string sectionText = ToFileText(f.encoding, TrimView(section));
    const std::string keyText = ToFileText(f.encoding, TrimView(key));
    const std::string_view wantedSection = sectionText;
    const std::string_view wantedKey = keyText;
    bool inSection = false;
    bool seenSection = false;
    for (const std::string& l : f.lines) {
        std::string_view name;
        if (SectionOf(l, name)) {
            if (inSection) return false;  // only the first matching section counts
            inSection = !seenSection && SameIgnoringCaseCp932(name, wantedSection);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (KeyOf(l, k, v) && SameIgnoringCaseCp932(k, wantedKey)) {
            value = FromFileText(f.encoding, v);
            return true;
        }
    }
    return false;
}

bool Lookup(const std::string& file, const std::string& section, const std::string& key,
            std::string& value) {
    IniFile f;
    return ReadLines(file, f) && LookupIn(f, section, key, value);
}

// File names are compared byte by byte with only the ASCII letters folded.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace

std::string IniFilePath(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(file);
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) return file;
    const std::string name = path.filename().string();
    if (name.empty()) return file;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!SameIgnoringAsciiCase(entry, name)) continue;
        if (found.empty() || entry < found) found = entry;
    }
    return found.empty() ? file : (path.has_parent_path() ? (folder / found).string() : found);
}

std::string IniGetString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& def) {
    std::string v;
    return Lookup(file, section, key, v) ? v : def;
}

int IniGetInt(const std::string& file, const std::string& section, const std::string& key,
              int def) {
    std::string v;
    if (!Lookup(file, section, key, v) || v.empty()) return def;
    return LeadingInt(v);
}

bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
    IniFile f;
    bool existed = ReadLines(file, f);
    // A file that is there but cannot be read is never replaced by one holding only this key.
    if (!existed && errno != ENOENT) return false;
    std::string sec = Trim(section);
    std::string k = Trim(key);
    if (sec.empty() || k.empty()) return false;
    // A line break would write lines of its own into the file.
    for (const std::string* t : std::initializer_list<const std::string*>{&sec, &k, &value})
        if (t->find_first_of("\r\n") != std::string::npos) return false;
    if (k.find('=') != std::string::npos || sec.find(']') != std::string::npos) return false;
    // The lines are edited in the file's own text.
    sec = ToFileText(f.encoding, sec);
    k = ToFileText(f.encoding, k);
    const std::string valueText = ToFileText(f.encoding, value);
    std::string newLine = k + "=" + valueText;

    // Find the first matching section and, in it, the first matching key.
    long secStart = -1, lastContent = -1, keyLine = -1;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        std::string_view name;
        if (SectionOf(f.lines[i], name)) {
            if (secStart >= 0) break;
            if (SameIgnoringCaseCp932(name, sec)) {
                secStart = static_cast<long>(i);
                lastContent = static_cast<long>(i);
            }
            continue;
        }
        if (secStart < 0) continue;
        if (!TrimView(f.lines[i]).empty()) lastContent = static_cast<long>(i);
        std::string_view lk, lv;
        if (KeyOf(f.lines[i], lk, lv) && SameIgnoringCaseCp932(lk, k)) {
            keyLine = static_cast<long>(i);
            break;
        }
    }
    if (keyLine >= 0) {
        // Keep the key's spelling as the file has it.
        const std::string& old = f.lines[static_cast<size_t>(keyLine)];
        std::string oldKey = Trim(std::string_view(old).substr(0, old.find('=')));
        f.lines[static_cast<size_t>(keyLine)] = oldKey + "=" + valueText;
    } else if (secStart >= 0) {
        f.lines.insert(f.lines.begin() + lastContent + 1, newLine);
    } else {
        if (!f.lines.empty() && !Trim(f.lines.back()).empty()) f.lines.push_back("");
        f.lines.push_back("[" + sec + "]");
        f.lines.push_back(newLine);
    }
    std::string eol = f.crlf ? "\r\n" : "\n";
    std::string text;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        text += f.lines[i];
        if (i + 1 < f.lines.size() || f.finalNewline || !existed) text += eol;
    }
    return WriteFileAtomically(IniFilePath(file), TextFileBytes(text, f.encoding), 0644);
}

std::vector<std::string> IniSectionNames(const std::string& file) {
    IniFile f;
    if (!ReadLines(file, f)) return {};
    return SectionNamesOf(f);
}

std::vector<std::string> IniKeyNames(const std::string& file, const std::string& section) {
    IniFile f;
    if (!ReadLines(file, f)) return {};
    return KeyNamesOf(f, section);
}

struct IniText::Parsed : IniFile {};

IniText::IniText(std::string_view bytes) : m_file(std::make_shared<Parsed>()) {
    ParseLines(bytes, *m_file);
}

std::string IniText::GetString(const std::string& section, const std::string& key,
                               const std::string& def) const {
    std::string v;
    return LookupIn(*m_file, section, key, v) ? v : def;
}

int IniText::GetInt(const std::string& section, const std::string& key, int def) const {
    std::string v;
    if (!LookupIn(*m_file, section, key, v) || v.empty()) return def;
    return LeadingInt(v);
}

std::vector<std::string> IniText::SectionNames() const { return SectionNamesOf(*m_file); }

std::vector<std::string> IniText::KeyNames(const std::string& section) const {
    return KeyNamesOf(*m_file, section);
}

}  // namespace platform
