#include "platform/Registry.h"

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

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
    // A raw line as in the file; for a value, its line as the file had it, written back as it was
    // while the value is unchanged (a text with characters outside CP932 is not narrowed by someone
    // else's write), empty for a value set since. UTF-8, in the text its store holds.
    std::string_view line;
    std::string name;  // CP932; empty = the default value
    RegType type = RegType::String;
    uint32_t rawType = kRawSz;
    std::vector<uint8_t> data;  // String: CP932 bytes without NUL; others: the bytes
};

struct Key {
    std::string path;             // CP932, canonical root, no trailing backslash
    std::string_view fileHeader;  // the "[...]" line as the file had it; empty for new keys
    std::vector<Entry> entries;
};

// The lines kept as the file had them are read in place in the file's text (UTF-8), which the
// store holds on the heap (so that it stays where it is when the store moves) or, for a store
// that only lives while its caller holds the text, views; only a line joined from several is
// made anew, in `joined`.
struct Store {
    std::unique_ptr<const std::string> owned;
    std::string_view text;
    std::list<std::string> joined;
    std::vector<Key> keys;
    std::vector<std::string_view> leading;     // lines before the first key (comments)
    std::vector<std::string_view> unreadable;  // value lines of a key that could not be read
};

// ---- text helpers -------------------------------------------------------------------------

// "HKCU\Software\\X\" -> "HKEY_CURRENT_USER\Software\X"; empty when it has no usable root. The
// key is CP932: the second byte of a double-byte character may be 0x5C, which is no separator.
std::string CanonicalKey(std::string_view key) {
    static const struct {
        const char* shortName;
        const char* name;
    } kRoots[] = {
        {"hkcu", "HKEY_CURRENT_USER"},   {"hklm", "HKEY_LOCAL_MACHINE"},
        {"hkcr", "HKEY_CLASSES_ROOT"},   {"hku", "HKEY_USERS"},
        {"hkcc", "HKEY_CURRENT_CONFIG"},
    };
    // The root is the first name, in ASCII ('/' is a legal key character, no separator).
    const size_t from = key.find_first_not_of('\\');
    if (from == std::string_view::npos) return {};
    const size_t rootEnd = std::min(key.find('\\', from), key.size());
    const std::string_view root = key.substr(from, rootEnd - from);
    const char* rootName = nullptr;
    for (const auto& r : kRoots) {
        if (SameIgnoringCaseCp932(root, r.shortName) || SameIgnoringCaseCp932(root, r.name)) {
            rootName = r.name;
            break;
        }
    }
    if (rootName == nullptr) return {};
    std::string k = rootName;
    k.reserve(k.size() + key.size() - rootEnd);
    // Repeated separators collapse and a final one goes.
    bool separator = false;  // the last byte added is a separator
    for (size_t i = rootEnd; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (c == '\\') {
            if (!separator) k += '\\';
            separator = true;
            continue;
        }
        separator = false;
        k += key[i];
        if (IsCp932LeadByte(c) && i + 1 < key.size()) k += key[++i];
    }
    if (separator) k.pop_back();
    return k;
}

// Where the first name of a CP932 key path ends: its first separator, or its size.
size_t FirstSeparator(std::string_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\') return i;
        if (IsCp932LeadByte(c)) ++i;
    }
    return path.size();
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
// The text is a view of s where it has no escape, else it is built in `unescaped`.
std::optional<std::string_view> ReadQuoted(std::string_view s, size_t& pos,
                                           std::string& unescaped) {
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    const size_t from = pos + 1;
    const size_t stop = s.find_first_of("\"\\", from);
    if (stop == std::string_view::npos) return std::nullopt;
    if (s[stop] == '"') {
        pos = stop + 1;
        return s.substr(from, stop - from);
    }
    unescaped.assign(s.substr(from, stop - from));
    for (size_t i = stop; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == '\\' || n == '"') {
                unescaped += n;
                ++i;
                continue;
            }
            unescaped += c;
            continue;
        }
        if (c == '"') {
            pos = i + 1;
            return std::string_view(unescaped);
        }
        unescaped += c;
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
    std::string unescaped;
    std::string_view nameUtf8;
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto n = ReadQuoted(line, pos, unescaped);
        if (!n) return false;
        nameUtf8 = *n;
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
        auto v = ReadQuoted(rest, p, unescaped);
        if (!v || !TrimView(rest.substr(p)).empty()) return false;
        e.type = RegType::String;
        e.rawType = kRawSz;
        if (AllAscii(*v)) {
            e.data.assign(v->begin(), v->end());
        } else {
            const std::string cp = Utf8ToCp932(*v);
            e.data.assign(cp.begin(), cp.end());
        }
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
            e.data = std::move(*bytes);
            return true;
        }
        e.type = RegType::Binary;
        e.rawType = raw;
        e.data = std::move(*bytes);
        return true;
    }
    return false;
}

// The file's text as UTF-8: a UTF-16 file converted (and held by the store), any other file the
// bytes themselves after a UTF-8 byte order mark.
void TakeFileText(Store& s, std::string_view bytes) {
    const TextFileEncoding encoding = TextFileEncodingOf(bytes);
    if (encoding == TextFileEncoding::Utf16Le || encoding == TextFileEncoding::Utf16Be) {
        s.owned = std::make_unique<const std::string>(TextFileText(bytes, encoding));
        s.text = *s.owned;
        return;
    }
    s.text = encoding == TextFileEncoding::Utf8 ? bytes.substr(3) : bytes;
}

Key* FindKey(Store& s, std::string_view canonical) {
    for (Key& k : s.keys)
        if (SameIgnoringCaseCp932(k.path, canonical)) return &k;
    return nullptr;
}

Key& AddKey(Store& s, std::string canonical) {
    if (Key* k = FindKey(s, canonical)) return *k;
    Key k;
    k.path = std::move(canonical);
    s.keys.push_back(std::move(k));
    return s.keys.back();
}

// Whether path is base or under it, ignoring case as keys match.
bool IsUnderOrSameIgnoringCase(std::string_view path, std::string_view base) {
    return path.size() >= base.size() && SameIgnoringCaseCp932(path.substr(0, base.size()), base) &&
           (path.size() == base.size() || path[base.size()] == '\\');
}

void RemoveKeyTree(Store& s, std::string_view canonical) {
    s.keys.erase(
        std::remove_if(s.keys.begin(), s.keys.end(),
                       [&](const Key& k) { return IsUnderOrSameIgnoringCase(k.path, canonical); }),
        s.keys.end());
}

// Where each key and each value read so far stands, by its folded name, so that reading a file
// costs what its size does: a key or value named again is found at once, not by passing every
// one before it. The arrays run beside the store's keys.
struct ParseIndex {
    std::unordered_map<std::string, size_t> keys;  // folded path -> index in Store::keys
    std::vector<std::unordered_map<std::string, size_t>> values;  // folded name -> entry index
    std::vector<std::vector<size_t>> replaced;  // entries a later line of the same name replaced
};

Key& AddKeyIndexed(Store& s, ParseIndex& x, std::string canonical) {
    auto [it, added] = x.keys.try_emplace(FoldCaseCp932(canonical), s.keys.size());
    if (!added) return s.keys[it->second];
    Key k;
    k.path = std::move(canonical);
    s.keys.push_back(std::move(k));
    x.values.emplace_back();
    x.replaced.emplace_back();
    return s.keys.back();
}

// A "[-key]" line: the key and its subkeys go, with what the index holds of them.
void RemoveKeyTreeIndexed(Store& s, ParseIndex& x, std::string_view canonical) {
    size_t to = 0;
    for (size_t from = 0; from < s.keys.size(); ++from) {
        if (IsUnderOrSameIgnoringCase(s.keys[from].path, canonical)) continue;
        if (to != from) {
            s.keys[to] = std::move(s.keys[from]);
            x.values[to] = std::move(x.values[from]);
            x.replaced[to] = std::move(x.replaced[from]);
        }
        ++to;
    }
    if (to == s.keys.size()) return;
    s.keys.resize(to);
    x.values.resize(to);
    x.replaced.resize(to);
    x.keys.clear();
    for (size_t i = 0; i < s.keys.size(); ++i) x.keys.emplace(FoldCaseCp932(s.keys[i].path), i);
}

// Reads one logical line (trimmed: t) into the store; current is the index of the key it is in
// (npos before the first usable key).
void ParseLine(Store& s, ParseIndex& x, std::string_view raw, std::string_view t, size_t& current) {
    constexpr size_t kNone = std::string::npos;
    if (t[0] == '[' && t.back() == ']') {
        std::string_view inner = t.substr(1, t.size() - 2);
        const bool del = !inner.empty() && inner[0] == '-';
        if (del) inner.remove_prefix(1);
        std::string canonical =
            AllAscii(inner) ? CanonicalKey(inner) : CanonicalKey(Utf8ToCp932(inner));
        if (canonical.empty()) {
            // A section we cannot use (bad root): its lines are kept raw, before the keys.
            current = kNone;
            s.leading.push_back(raw);
            return;
        }
        if (del) {
            RemoveKeyTreeIndexed(s, x, canonical);
            current = kNone;
            return;
        }
        Key& k = AddKeyIndexed(s, x, std::move(canonical));
        if (k.fileHeader.empty()) k.fileHeader = t;
        current = static_cast<size_t>(&k - s.keys.data());
        return;
    }
    if (current == kNone) {
        s.leading.push_back(raw);
        return;
    }
    auto& es = s.keys[current].entries;
    Entry e;
    bool deleted = false;
    if ((t[0] == '"' || t[0] == '@') && ParseValueLine(t, e, deleted)) {
        // A value named again replaces the earlier one, which is dropped at the end.
        auto& names = x.values[current];
        const std::string folded = FoldCaseCp932(e.name);
        if (auto it = names.find(folded); it != names.end()) {
            x.replaced[current].push_back(it->second);
            names.erase(it);
        }
        if (!deleted) {
            e.line = t;
            names.emplace(folded, es.size());
            es.push_back(std::move(e));
        }
        return;
    }
    if (t[0] == '"' || t[0] == '@') s.unreadable.push_back(t);
    Entry r;
    r.raw = true;
    r.line = raw;
    es.push_back(std::move(r));
}

// Drops the entries later lines replaced, keeping the others in file order.
void DropReplaced(Store& s, ParseIndex& x) {
    for (size_t k = 0; k < s.keys.size(); ++k) {
        std::vector<size_t>& gone = x.replaced[k];
        if (gone.empty()) continue;
        std::sort(gone.begin(), gone.end());
        auto& es = s.keys[k].entries;
        size_t to = 0, g = 0;
        for (size_t from = 0; from < es.size(); ++from) {
            if (g < gone.size() && gone[g] == from) {
                ++g;
                continue;
            }
            if (to != from) es[to] = std::move(es[from]);
            ++to;
        }
        es.resize(to);
    }
}

// The store of a file's bytes; it views them, so the caller keeps them while the store lives.
Store Parse(std::string_view fileBytes) {
    Store s;
    TakeFileText(s, fileBytes);
    const std::string_view text = s.text;
    // Logical lines: a line ending in '\' continues on the next (hex lists). Each is read as it
    // is found.
    ParseIndex index;
    size_t current = std::string::npos;
    bool first = true;
    auto take = [&](std::string_view raw) {
        const std::string_view t = TrimView(raw);
        if (first) {
            first = false;
            if (t == "Windows Registry Editor Version 5.00" || t == "REGEDIT4") return;
        }
        if (!t.empty()) ParseLine(s, index, raw, t, current);
    };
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
                s.joined.push_back(std::move(cur));
                take(s.joined.back());
            } else {
                take(line);
            }
            cur.clear();
            cont = false;
        }
        if (nl == text.size()) break;
        i = nl + 1;
    }
    if (cont) {
        s.joined.push_back(std::move(cur));
        take(s.joined.back());
    }
    DropReplaced(s, index);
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
    out.reserve(s.text.size() + 64);
    for (const std::string_view l : s.leading) {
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
            if (e.raw || !e.line.empty()) {
                out += e.line;
                out += '\n';
                continue;
            }
            std::string name = e.name.empty() ? "@" : Quote(Cp932ToUtf8(e.name));
            if (e.type == RegType::String) {
                std::string v = Cp932ToUtf8(std::string(e.data.begin(), e.data.end()));
                if (NeedsUtf16(v)) {
                    const std::string w = Utf8ToUtf16Le(v) + std::string(2, '\0');
                    AppendHex(out, name + "=hex(1):", std::vector<uint8_t>(w.begin(), w.end()));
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
void WarnUnreadableValues(const std::string& path, const std::vector<std::string_view>& lines) {
    static std::set<std::string> told;
    for (const std::string_view line : lines) {
        if (told.size() >= 64) return;
        std::string said = path + '\n';
        said += line;
        if (!told.insert(std::move(said)).second) continue;
        std::fprintf(stderr,
                     "%s: the settings file %s has a value it cannot read, which is ignored: %.*s "
                     "(a value is \"text\", dword: with 1 to 8 hexadecimal digits, or hex: "
                     "bytes)\n",
                     program_invocation_short_name, path.c_str(), static_cast<int>(line.size()),
                     line.data());
    }
}

Store LoadFrom(const std::string& path, bool* unreadable = nullptr) {
    auto bytes = std::make_unique<std::string>();
    if (!ReadWholeFile(path, *bytes)) {
        if (unreadable != nullptr) *unreadable = errno != ENOENT;
        return Store{};
    }
    if (unreadable != nullptr) *unreadable = false;
    Store s = Parse(*bytes);
    if (!s.owned) s.owned = std::move(bytes);  // the text its lines view
    WarnUnreadableValues(path, s.unreadable);
    return s;
}

// The store as the file holds it now (caller holds the mutex).
Store& Current() {
    Cache& c = TheCache();
    std::string path = CurrentPath();
    FileStamp st = StampOf(path);
    if (!c.loaded || c.path != path || !(c.stamp == st)) {
        c.store = Store{};  // the old contents go first: a large file is not held twice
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
                e.line = {};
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
    out.line = {};  // a view of the store's text, which the copy does not keep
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
    for (const Key& k : s.keys)
        if (IsUnderOrSameIgnoringCase(k.path, canonical)) return true;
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
    for (const Key& k : s.keys) {
        if (k.path.size() <= canonical.size() + 1 || !IsUnderOrSameIgnoringCase(k.path, canonical))
            continue;
        const std::string_view rest = std::string_view(k.path).substr(canonical.size() + 1);
        const std::string_view child = rest.substr(0, FirstSeparator(rest));
        bool seen = false;
        for (const auto& n : names) seen = seen || SameIgnoringCaseCp932(n, child);
        if (!seen) names.emplace_back(child);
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
