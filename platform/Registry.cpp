#include "platform/Registry.h"

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <set>

namespace platform {
namespace {

// Value kinds as numbered in export files: hex(N) keeps N.
constexpr uint32_t kRawSz = 1;
constexpr uint32_t kRawExpandSz = 2;
constexpr uint32_t kRawBinary = 3;
constexpr uint32_t kRawDword = 4;

// One line of a key: a value, or a line we did not understand (a comment, a malformed value),
// kept as it was so that rewriting the file loses nothing a user wrote.
struct Entry {
    bool raw = false;
    std::string rawLine;  // UTF-8, as in the file
    std::string name;     // CP932; empty = the default value
    RegType type = RegType::String;
    uint32_t rawType = kRawSz;
    std::vector<uint8_t> data;  // String: CP932 bytes without NUL; others: the bytes
    // The value's line as the file had it (UTF-8), written back as it was while the value is
    // unchanged: a text with characters outside CP932 is not narrowed by someone else's write.
    std::string fileLine;
};

struct Key {
    std::string path;        // CP932, canonical root, no trailing backslash
    std::string fileHeader;  // the "[...]" line as the file had it (UTF-8); empty for new keys
    std::vector<Entry> entries;
};

struct Store {
    std::vector<Key> keys;
    std::vector<std::string> leading;  // lines before the first key (comments), UTF-8
    std::vector<std::string> unreadable;  // value lines of a key that could not be read, UTF-8
};

// ---- text helpers -------------------------------------------------------------------------

// "HKCU\Software\\X\" -> "HKEY_CURRENT_USER\Software\X"; empty when it has no usable root.
std::string CanonicalKey(const std::string& key) {
    std::string k;
    k.reserve(key.size());
    // Collapse repeated separators and accept '/' nowhere (it is a legal key character).
    for (size_t i = 0; i < key.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(key[i]);
        if (IsCp932LeadByte(c) && i + 1 < key.size()) {
            k += key[i];
            k += key[++i];
            continue;
        }
        if (c == '\\' && (k.empty() || k.back() == '\\')) continue;
        k += key[i];
    }
    while (!k.empty() && k.back() == '\\') k.pop_back();
    if (k.empty()) return {};
    static const struct {
        const char* shortName;
        const char* name;
    } kRoots[] = {
        {"hkcu", "HKEY_CURRENT_USER"},   {"hklm", "HKEY_LOCAL_MACHINE"},
        {"hkcr", "HKEY_CLASSES_ROOT"},   {"hku", "HKEY_USERS"},
        {"hkcc", "HKEY_CURRENT_CONFIG"},
    };
    const size_t rootSize = std::min(k.find('\\'), k.size());
    const std::string_view root = std::string_view(k).substr(0, rootSize);
    for (const auto& r : kRoots) {
        if (SameIgnoringCaseCp932(root, r.shortName) || SameIgnoringCaseCp932(root, r.name)) {
            k.replace(0, rootSize, r.name);
            return k;
        }
    }
    return {};
}

bool IsUnderOrSame(const std::string& keyFolded, const std::string& baseFolded) {
    if (keyFolded.size() < baseFolded.size()) return false;
    if (keyFolded.compare(0, baseFolded.size(), baseFolded) != 0) return false;
    return keyFolded.size() == baseFolded.size() || keyFolded[baseFolded.size()] == '\\';
}

std::vector<uint8_t> Utf8ToUtf16Le(const std::string& s) {
    std::vector<uint8_t> out;
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    char* src = const_cast<char*>(s.data());
    size_t left = s.size();
    char buf[1024];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.insert(out.end(), buf, dst);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        out.push_back('?');
        out.push_back(0);
        ++src;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// ---- parsing ------------------------------------------------------------------------------

// The parser reads each line in place and copies only what the store keeps.
std::string_view TrimView(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Reads a quoted string at s[pos] == '"' with \\ and \" escapes; pos ends after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view s, size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    std::string out;
    for (size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == '\\' || n == '"') {
                out += n;
                ++i;
                continue;
            }
            out += c;
            continue;
        }
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        out += c;
    }
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<uint8_t>> ParseHexList(std::string_view s) {
    std::vector<uint8_t> out;
    size_t i = 0;
    auto skipBlank = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    skipBlank();
    if (i == s.size()) return out;
    for (;;) {
        skipBlank();
        if (i + 1 >= s.size() + 0 && i >= s.size()) return std::nullopt;
        int hi = i < s.size() ? HexDigit(s[i]) : -1;
        int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
        if (hi < 0) return std::nullopt;
        if (lo < 0) {
            out.push_back(static_cast<uint8_t>(hi));
            i += 1;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + lo));
            i += 2;
        }
        skipBlank();
        if (i == s.size()) return out;
        if (s[i] != ',') return std::nullopt;
        ++i;
        skipBlank();
        if (i == s.size()) return out;  // a trailing comma
    }
}

// Parses "name"=data or @=data into e. False for a malformed line. deleted is set for "name"=-.
bool ParseValueLine(std::string_view line, Entry& e, bool& deleted) {
    deleted = false;
    size_t pos = 0;
    std::string nameUtf8;
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto n = ReadQuoted(line, pos);
        if (!n) return false;
        nameUtf8 = std::move(*n);
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const std::string_view rest = line.substr(pos);
    e.name = Utf8ToCp932(nameUtf8);
    if (rest == "-") {
        deleted = true;
        return true;
    }
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        auto v = ReadQuoted(rest, p);
        if (!v || !TrimView(rest.substr(p)).empty()) return false;
        std::string cp = Utf8ToCp932(*v);
        e.type = RegType::String;
        e.rawType = kRawSz;
        e.data.assign(cp.begin(), cp.end());
        return true;
    }
    // The kind is told by its first characters ("dword:", "hex:", "hex(" up to 8 digits, ")" and
    // ":"), so only those are folded, not the whole value.
    const std::string lower = FoldCaseCp932(rest.substr(0, 15));
    if (lower.compare(0, 6, "dword:") == 0) {
        const std::string_view digits = TrimView(rest.substr(6));
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        e.type = RegType::Dword;
        e.rawType = kRawDword;
        e.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        return true;
    }
    if (lower.compare(0, 4, "hex:") == 0 || lower.compare(0, 4, "hex(") == 0) {
        uint32_t raw = kRawBinary;
        size_t colon;
        if (lower[3] == '(') {
            size_t close = lower.find(')');
            if (close == std::string::npos || close == 4 || close > 13) return false;
            raw = 0;
            for (size_t i = 4; i < close; ++i) {
                int d = HexDigit(lower[i]);
                if (d < 0) return false;
                raw = raw * 16 + static_cast<uint32_t>(d);
            }
            colon = close + 1;
            if (colon >= lower.size() || lower[colon] != ':') return false;
        } else {
            colon = 3;
        }
        auto bytes = ParseHexList(std::string_view(rest).substr(colon + 1));
        if (!bytes) return false;
        if (raw == kRawSz) {
            // A string stored as UTF-16 (what we write for texts with line breaks); a missing
            // terminator is fine, everything from the first NUL on is dropped.
            std::string u = Utf16LeToUtf8(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
            size_t nul = u.find('\0');
            if (nul != std::string::npos) u.resize(nul);
            std::string cp = Utf8ToCp932(u);
            e.type = RegType::String;
            e.rawType = kRawSz;
            e.data.assign(cp.begin(), cp.end());
            return true;
        }
        if (raw == kRawDword && bytes->size() == 4) {
            e.type = RegType::Dword;
            e.rawType = kRawDword;
            e.data = *bytes;
            return true;
        }
        e.type = RegType::Binary;
        e.rawType = raw;
        e.data = *bytes;
        return true;
    }
    return false;
}

// The file's text as UTF-8: a UTF-16 file converted into `converted`, any other file the bytes
// themselves after a UTF-8 byte order mark.
std::string_view DecodeFileText(const std::string& bytes, std::string& converted) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        converted = Utf16LeToUtf8(std::string_view(bytes).substr(2));
        return converted;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return std::string_view(bytes).substr(3);
    return bytes;
}

Key* FindKey(Store& s, const std::string& canonical) {
    for (Key& k : s.keys)
        if (SameIgnoringCaseCp932(k.path, canonical)) return &k;
    return nullptr;
}

Key& AddKey(Store& s, const std::string& canonical) {
    if (Key* k = FindKey(s, canonical)) return *k;
    Key k;
    k.path = canonical;
    s.keys.push_back(std::move(k));
    return s.keys.back();
}

void RemoveKeyTree(Store& s, const std::string& canonical) {
    std::string base = FoldCaseCp932(canonical);
    std::vector<Key> kept;
    for (Key& k : s.keys)
        if (!IsUnderOrSame(FoldCaseCp932(k.path), base)) kept.push_back(std::move(k));
    s.keys = std::move(kept);
}

Store Parse(const std::string& fileBytes) {
    Store s;
    std::string converted;
    const std::string_view text = DecodeFileText(fileBytes, converted);
    // Split into logical lines: a line ending in '\' continues on the next (hex lists). A line
    // is read in place in the text; only a line joined from several is made anew (in `joined`,
    // whose texts stay where they are while lines are added).
    std::vector<std::string_view> lines;
    std::list<std::string> joined;
    {
        std::string cur;
        bool cont = false;
        size_t i = 0;
        while (i <= text.size()) {
            size_t nl = text.find('\n', i);
            if (nl == std::string::npos) nl = text.size();
            std::string_view line = text.substr(i, nl - i);
            // Every carriage return at the end goes (the file is written back with bare line
            // feeds, and a kept line must read back as it was written).
            while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::string_view whole = line;  // the logical line so far
            if (cont) {
                cur += TrimView(line);
                whole = cur;
            }
            const std::string_view t = TrimView(whole);
            // Export files break long hex lists after a comma with a final backslash.
            if (t.size() >= 2 && t.compare(t.size() - 2, 2, ",\\") == 0) {
                cur.assign(t.substr(0, t.size() - 1));
                cont = true;
            } else {
                if (cont) {
                    joined.push_back(std::move(cur));
                    lines.push_back(joined.back());
                } else {
                    lines.push_back(line);
                }
                cur.clear();
                cont = false;
            }
            if (nl == text.size()) break;
            i = nl + 1;
        }
        if (cont) {
            joined.push_back(std::move(cur));
            lines.push_back(joined.back());
        }
    }

    Key* current = nullptr;
    bool skipKey = false;  // inside a section we cannot use (bad root): keep its lines raw
    bool first = true;
    for (const std::string_view raw : lines) {
        const std::string_view t = TrimView(raw);
        if (first) {
            first = false;
            if (t == "Windows Registry Editor Version 5.00" || t == "REGEDIT4") continue;
        }
        if (t.empty()) continue;
        if (t[0] == '[' && t.back() == ']') {
            std::string_view inner = t.substr(1, t.size() - 2);
            bool del = !inner.empty() && inner[0] == '-';
            if (del) inner.remove_prefix(1);
            std::string canonical = CanonicalKey(Utf8ToCp932(inner));
            if (canonical.empty()) {
                current = nullptr;
                skipKey = true;
                s.leading.emplace_back(raw);
                continue;
            }
            skipKey = false;
            if (del) {
                RemoveKeyTree(s, canonical);
                current = nullptr;
                continue;
            }
            current = &AddKey(s, canonical);
            if (current->fileHeader.empty()) current->fileHeader.assign(t);
            continue;
        }
        if (current == nullptr) {
            s.leading.emplace_back(raw);
            (void)skipKey;
            continue;
        }
        Entry e;
        bool deleted = false;
        if ((t[0] == '"' || t[0] == '@') && ParseValueLine(t, e, deleted)) {
            auto& es = current->entries;
            for (auto it = es.begin(); it != es.end(); ++it) {
                if (!it->raw && SameIgnoringCaseCp932(it->name, e.name)) {
                    es.erase(it);
                    break;
                }
            }
            if (!deleted) {
                e.fileLine.assign(t);
                es.push_back(std::move(e));
            }
            continue;
        }
        if (t[0] == '"' || t[0] == '@') s.unreadable.emplace_back(t);
        Entry r;
        r.raw = true;
        r.rawLine = raw;
        current->entries.push_back(std::move(r));
    }
    return s;
}

// ---- writing ------------------------------------------------------------------------------

std::string Quote(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

void AppendHex(std::string& out, const std::string& prefix, const std::vector<uint8_t>& bytes) {
    out += prefix;
    size_t col = prefix.size();
    static const char* digits = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
        col += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++col;
            if (col > 76) {
                out += "\\\n  ";
                col = 2;
            }
        }
    }
    out += '\n';
}

bool NeedsUtf16(const std::string& utf8) {
    for (unsigned char c : utf8)
        if (c < 0x20 && c != '\t') return true;
    return false;
}

std::string Serialize(const Store& s) {
    std::string out = "Windows Registry Editor Version 5.00\n\n";
    for (const std::string& l : s.leading) {
        out += l;
        out += '\n';
    }
    if (!s.leading.empty()) out += "\n";
    for (const Key& k : s.keys) {
        if (k.fileHeader.empty()) {
            out += '[';
            out += Cp932ToUtf8(k.path);
            out += ']';
        } else {
            out += k.fileHeader;
        }
        out += '\n';
        for (const Entry& e : k.entries) {
            if (e.raw || !e.fileLine.empty()) {
                out += e.raw ? e.rawLine : e.fileLine;
                out += '\n';
                continue;
            }
            std::string name = e.name.empty() ? "@" : Quote(Cp932ToUtf8(e.name));
            if (e.type == RegType::String) {
                std::string v = Cp932ToUtf8(std::string(e.data.begin(), e.data.end()));
                if (NeedsUtf16(v)) {
                    std::vector<uint8_t> w = Utf8ToUtf16Le(v);
                    w.push_back(0);
                    w.push_back(0);
                    AppendHex(out, name + "=hex(1):", w);
                } else {
                    out += name + "=" + Quote(v) + "\n";
                }
            } else if (e.type == RegType::Dword && e.data.size() == 4) {
                uint32_t v =
                    static_cast<uint32_t>(e.data[0]) | static_cast<uint32_t>(e.data[1]) << 8 |
                    static_cast<uint32_t>(e.data[2]) << 16 | static_cast<uint32_t>(e.data[3]) << 24;
                char buf[32];
                std::snprintf(buf, sizeof buf, "dword:%08x", v);
                out += name + "=" + buf + "\n";
            } else if (e.rawType == kRawBinary) {
                AppendHex(out, name + "=hex:", e.data);
            } else {
                char buf[32];
                std::snprintf(buf, sizeof buf, "=hex(%x):", e.rawType);
                AppendHex(out, name + buf, e.data);
            }
        }
        out += "\n";
    }
    return out;
}

// ---- the file and its cache ---------------------------------------------------------------

struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp StampOf(const std::string& path) {
    FileStamp f;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        f.exists = true;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.size = st.st_size;
        f.mtime = st.st_mtim;
    }
    return f;
}

std::mutex& StoreMutex() {
    static std::mutex m;
    return m;
}

struct Cache {
    std::string path;
    FileStamp stamp;
    bool loaded = false;
    Store store;
};

Cache& TheCache() {
    static Cache c;
    return c;
}

std::string CurrentPath() {
    const char* env = std::getenv("ONDRA_REGISTRY");
    if (env != nullptr && *env != '\0') return env;
    return ConfigDir() + "/ondra/registry.reg";
}

// Says on standard error, once per run for each such line, that a value line of the settings
// file cannot be read: the value is then missing to every program, and a user who wrote it would
// otherwise never know (caller holds the mutex). The line itself is kept in the file.
void WarnUnreadableValues(const std::string& path, const std::vector<std::string>& lines) {
    static std::set<std::string> told;
    for (const std::string& line : lines) {
        if (told.size() >= 64 || !told.insert(path + '\n' + line).second) continue;
        std::fprintf(stderr,
                     "%s: the settings file %s has a value it cannot read, which is ignored: %s "
                     "(a value is \"text\", dword: with 1 to 8 hexadecimal digits, or hex: "
                     "bytes)\n",
                     program_invocation_short_name, path.c_str(), line.c_str());
    }
}

Store LoadFrom(const std::string& path, bool* unreadable = nullptr) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        if (unreadable != nullptr) *unreadable = errno != ENOENT;
        return Store{};
    }
    if (unreadable != nullptr) *unreadable = false;
    Store s = Parse(bytes);
    WarnUnreadableValues(path, s.unreadable);
    return s;
}

// The store as the file holds it now (caller holds the mutex).
Store& Current() {
    Cache& c = TheCache();
    std::string path = CurrentPath();
    FileStamp st = StampOf(path);
    if (!c.loaded || c.path != path || !(c.stamp == st)) {
        c.store = LoadFrom(path);
        c.path = path;
        c.stamp = st;
        c.loaded = true;
    }
    return c.store;
}

// Says once per run, on standard error, that the store's file cannot be written: the settings of
// this run are then not kept, and nothing else tells the user (caller holds the mutex).
void WarnWriteFailed(const std::string& path, int error) {
    static bool warned = false;
    if (warned) return;
    warned = true;
    std::fprintf(
        stderr,
        "%s: the settings file %s cannot be written (%s); settings changed now are not kept\n",
        program_invocation_short_name, path.c_str(), std::strerror(error));
}

// Runs change() on the file's current contents under the file lock and writes the result back
// atomically. change returns false when nothing is to be written (the result is then false too
// unless keepResult).
template <class F>
bool Modify(F change) {
    std::lock_guard<std::mutex> guard(StoreMutex());
    std::string path = CurrentPath();
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) EnsureDirectory(path.substr(0, slash));
    std::string lockPath = path + ".lock";
    int lfd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lfd < 0) {
        WarnWriteFailed(path, errno);
        return false;
    }
    while (flock(lfd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            WarnWriteFailed(path, errno);
            close(lfd);
            return false;
        }
    }
    // A file that exists but cannot be read is never replaced by one without its contents.
    bool unreadable = false;
    Store s = LoadFrom(path, &unreadable);
    if (unreadable) WarnWriteFailed(path, errno);
    bool ok = !unreadable && change(s);
    if (ok) {
        ok = WriteFileAtomically(path, Serialize(s), 0600);
        if (!ok) {
            WarnWriteFailed(path, errno);
        } else {
            Cache& c = TheCache();
            c.store = std::move(s);
            c.path = path;
            c.stamp = StampOf(path);
            c.loaded = true;
        }
    }
    flock(lfd, LOCK_UN);
    close(lfd);
    return ok;
}

const Entry* FindEntry(const Key& k, const std::string& name) {
    std::string n = name == "@" ? std::string() : name;
    for (const Entry& e : k.entries)
        if (!e.raw && SameIgnoringCaseCp932(e.name, n)) return &e;
    return nullptr;
}

bool SetValue(const std::string& key, const std::string& name, RegType type, uint32_t rawType,
              std::vector<uint8_t> data) {
    std::string canonical = CanonicalKey(key);
    if (canonical.empty()) return false;
    std::string n = name == "@" ? std::string() : name;
    return Modify([&](Store& s) {
        Key& k = AddKey(s, canonical);
        for (Entry& e : k.entries) {
            if (!e.raw && SameIgnoringCaseCp932(e.name, n)) {
                e.type = type;
                e.rawType = rawType;
                e.data = std::move(data);
                e.fileLine.clear();
                return true;
            }
        }
        Entry e;
        e.name = n;
        e.type = type;
        e.rawType = rawType;
        e.data = std::move(data);
        k.entries.push_back(std::move(e));
        return true;
    });
}

// Copies the entry out under the mutex.
bool GetEntry(const std::string& key, const std::string& name, Entry& out) {
    std::string canonical = CanonicalKey(key);
    if (canonical.empty()) return false;
    std::lock_guard<std::mutex> guard(StoreMutex());
    Store& s = Current();
    const Key* k = FindKey(s, canonical);
    if (k == nullptr) return false;
    const Entry* e = FindEntry(*k, name);
    if (e == nullptr) return false;
    out = *e;
    return true;
}

// ---- profile root -------------------------------------------------------------------------

struct ProfileRoot {
    std::string root = "VB and VBA Program Settings";
    std::string program;
    bool set = false;
};

ProfileRoot& Profile() {
    static ProfileRoot p;
    return p;
}

}  // namespace

bool RegCreateKey(const std::string& key) {
    std::string canonical = CanonicalKey(key);
    if (canonical.empty()) return false;
    if (RegKeyExists(canonical)) return true;
    return Modify([&](Store& s) {
        AddKey(s, canonical);
        return true;
    });
}

bool RegKeyExists(const std::string& key) {
    std::string canonical = CanonicalKey(key);
    if (canonical.empty()) return false;
    if (canonical.find('\\') == std::string::npos) return true;  // a root always exists
    std::lock_guard<std::mutex> guard(StoreMutex());
    Store& s = Current();
    std::string base = FoldCaseCp932(canonical);
    for (const Key& k : s.keys)
        if (IsUnderOrSame(FoldCaseCp932(k.path), base)) return true;
    return false;
}

bool RegQueryValue(const std::string& key, const std::string& name, RegType& type,
                   std::vector<uint8_t>& data) {
    Entry e;
    if (!GetEntry(key, name, e)) return false;
    type = e.type;
    data = std::move(e.data);
    if (type == RegType::String) data.push_back(0);
    return true;
}

bool RegQueryString(const std::string& key, const std::string& name, std::string& out) {
    Entry e;
    if (!GetEntry(key, name, e)) return false;
    if (e.type == RegType::String) {
        std::string v(e.data.begin(), e.data.end());
        size_t nul = v.find('\0');
        if (nul != std::string::npos) v.resize(nul);
        out = std::move(v);
        return true;
    }
    if (e.type == RegType::Binary && e.rawType == kRawExpandSz) {
        std::string u = Utf16LeToUtf8(
            std::string_view(reinterpret_cast<const char*>(e.data.data()), e.data.size()));
        size_t nul = u.find('\0');
        if (nul != std::string::npos) u.resize(nul);
        out = Utf8ToCp932(u);
        return true;
    }
    return false;
}

bool RegQueryStringBounded(const std::string& key, const std::string& name, size_t bufferSize,
                           std::string& out) {
    std::string v;
    if (!RegQueryString(key, name, v)) return false;
    if (bufferSize == 0)
        v.clear();
    else if (v.size() > bufferSize - 1)
        v.resize(bufferSize - 1);
    out = std::move(v);
    return true;
}

bool RegQueryDword(const std::string& key, const std::string& name, uint32_t& out) {
    Entry e;
    if (!GetEntry(key, name, e)) return false;
    if (e.type == RegType::String || e.data.size() != 4) return false;
    out = static_cast<uint32_t>(e.data[0]) | static_cast<uint32_t>(e.data[1]) << 8 |
          static_cast<uint32_t>(e.data[2]) << 16 | static_cast<uint32_t>(e.data[3]) << 24;
    return true;
}

bool RegSetString(const std::string& key, const std::string& name, const std::string& value) {
    std::string v = value;
    size_t nul = v.find('\0');
    if (nul != std::string::npos) v.resize(nul);
    return SetValue(key, name, RegType::String, kRawSz, std::vector<uint8_t>(v.begin(), v.end()));
}

bool RegSetDword(const std::string& key, const std::string& name, uint32_t value) {
    return SetValue(key, name, RegType::Dword, kRawDword,
                    {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

bool RegSetBinary(const std::string& key, const std::string& name,
                  const std::vector<uint8_t>& value) {
    return SetValue(key, name, RegType::Binary, kRawBinary, value);
}

bool RegDeleteValue(const std::string& key, const std::string& name) {
    std::string canonical = CanonicalKey(key);
    if (canonical.empty()) return false;
    std::string n = name == "@" ? std::string() : name;
    return Modify([&](Store& s) {
        Key* k = FindKey(s, canonical);
        if (k == nullptr) return false;
        for (auto it = k->entries.begin(); it != k->entries.end(); ++it) {
            if (!it->raw && SameIgnoringCaseCp932(it->name, n)) {
                k->entries.erase(it);
                return true;
            }
        }
        return false;
    });
}

bool RegDeleteKey(const std::string& key) {
    std::string canonical = CanonicalKey(key);
    if (canonical.empty() || canonical.find('\\') == std::string::npos) return false;
    return Modify([&](Store& s) {
        size_t before = s.keys.size();
        RemoveKeyTree(s, canonical);
        return s.keys.size() != before;
    });
}

std::vector<std::string> RegValueNames(const std::string& key) {
    std::vector<std::string> names;
    std::string canonical = CanonicalKey(key);
    if (canonical.empty()) return names;
    std::lock_guard<std::mutex> guard(StoreMutex());
    Store& s = Current();
    if (const Key* k = FindKey(s, canonical))
        for (const Entry& e : k->entries)
            if (!e.raw) names.push_back(e.name);
    return names;
}

std::vector<std::string> RegSubKeyNames(const std::string& key) {
    std::vector<std::string> names;
    std::string canonical = CanonicalKey(key);
    if (canonical.empty()) return names;
    std::lock_guard<std::mutex> guard(StoreMutex());
    Store& s = Current();
    std::string base = FoldCaseCp932(canonical);
    for (const Key& k : s.keys) {
        std::string f = FoldCaseCp932(k.path);
        if (f.size() <= base.size() + 1 || !IsUnderOrSame(f, base) || f == base) continue;
        std::string rest = k.path.substr(canonical.size() + 1);
        std::string child = rest.substr(0, rest.find('\\'));
        bool seen = false;
        for (const auto& n : names) seen = seen || SameIgnoringCaseCp932(n, child);
        if (!seen) names.push_back(child);
    }
    return names;
}

std::string RegistryFilePath() { return CurrentPath(); }

// ---- profile ------------------------------------------------------------------------------

void SetProfileRoot(const std::string& root, const std::string& program) {
    std::lock_guard<std::mutex> guard(StoreMutex());
    Profile().root = root;
    Profile().program = program;
    Profile().set = true;
}

std::string ProfileKey(const std::string& section) {
    std::string root, program;
    {
        std::lock_guard<std::mutex> guard(StoreMutex());
        root = Profile().root;
        program = Profile().program;
        if (!Profile().set) {
            program = FileNameOf(ExeFullPath());
        }
    }
    std::string k = "HKEY_CURRENT_USER\\Software";
    if (!root.empty()) k += "\\" + root;
    if (!program.empty()) k += "\\" + program;
    if (!section.empty()) k += "\\" + section;
    return k;
}

std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& def) {
    std::string v;
    if (RegQueryString(ProfileKey(section), entry, v)) return v;
    return def;
}

int GetProfileInt(const std::string& section, const std::string& entry, int def) {
    std::string key = ProfileKey(section);
    uint32_t d = 0;
    if (RegQueryDword(key, entry, d)) return static_cast<int>(d);
    std::string s;
    if (RegQueryString(key, entry, s)) {
        const char* p = s.c_str();
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end != p && errno == 0 && Trim(end).empty() && v >= INT32_MIN && v <= INT32_MAX)
            return static_cast<int>(v);
    }
    return def;
}

bool WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& value) {
    return RegSetString(ProfileKey(section), entry, value);
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    return RegSetDword(ProfileKey(section), entry, static_cast<uint32_t>(value));
}

bool GetProfileBinary(const std::string& section, const std::string& entry,
                      std::vector<uint8_t>& out) {
    RegType t;
    std::vector<uint8_t> d;
    if (!RegQueryValue(ProfileKey(section), entry, t, d) || t != RegType::Binary) return false;
    out = std::move(d);
    return true;
}

bool WriteProfileBinary(const std::string& section, const std::string& entry,
                        const std::vector<uint8_t>& value) {
    return RegSetBinary(ProfileKey(section), entry, value);
}

std::string RegistryTextAsWritten(const std::string& fileBytes) {
    return Serialize(Parse(fileBytes));
}

}  // namespace platform
