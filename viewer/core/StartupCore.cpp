/*
 * Holds the viewer's start-up rules that need no window. Command-line text, built by JoinArguments
 * from argv, is split into print options and a record path. A record file is checked first by its
 * extension and then by its first two little-endian words, and OtherKindOfFile reuses the same
 * word test. Plug-ins are found through the PluginLoader interface, and only those exporting all
 * three entry points are kept. Flags are read through a FlagQuery, which RegistryFlagQuery backs
 * with the registry, and profile options write back any default they take.
 */
#include "viewer/core/StartupCore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/DynLib.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace viewer {

// Each option is recognised only by characters at fixed positions. Because `at` yields '\0' past
// the end, a bare "/r" gives ratio 0, layout 0, exitAfter 0 and an empty path. "/r131 x.osc" gives
// ratio 1, layout 3, exitAfter 1 and the path "x.osc", which starts at index 6.
CommandLine ParseViewerCommandLine(std::string_view text) {
    CommandLine cl;
    if (text.empty()) return cl;
    cl.empty = false;
    auto at = [&](size_t i) -> char { return i < text.size() ? text[i] : '\0'; };
    auto from = [&](size_t i) -> std::string {
        return i < text.size() ? std::string(text.substr(i)) : std::string();
    };
    if (at(0) == '/' && at(1) == 'p') {
        cl.optP = 1;
        // Index 2 is skipped whatever it holds, so "/pX" gives an empty path.
        cl.path = from(3);
    } else if (at(0) == '/' && at(1) == 'h') {
        cl.optH = 1;
        cl.path = from(3);
    } else if (at(0) == '/' && at(1) == 'r') {
        cl.optR = 1;
        cl.ratio = at(2) == '1' ? 1 : 0;
        char l = at(3);
        cl.layout = (l >= '1' && l <= '4') ? l - '0' : 0;
        cl.exitAfter = at(4) == '1' ? 1 : 0;
        cl.path = from(6);
    } else {
        // Any other text becomes the whole path, including text that starts with '/' followed by
        // another letter.
        cl.path = std::string(text);
    }
    return cl;
}

// With no arguments the result is "", which ParseViewerCommandLine reads as an empty document.
std::string JoinArguments(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) out += ' ';
        out += argv[i];
    }
    return out;
}

// Folders of 0 or 1 byte come back unchanged. "C:" becomes "C:\" and "C:\" stays as it is. If the
// last byte does not start a character, it is a trail byte, and a backslash is added even when
// that byte equals '\'.
std::string NormalizeDataFolder(std::string folder) {
    if (folder.size() < 2) return folder;
    size_t last = folder.size() - 1;
    bool trailByte = platform::Cp932CharStart(folder, last) != last;
    if (trailByte || folder[last] != '\\') folder += '\\';
    return folder;
}

namespace {
// The kind the first two little-endian words of an open file tell (Refused for neither); the
// descriptor is closed. Bytes missing from a short file count as 0.
RecordKind KindOfFirstWords(int fd, uint16_t& w1, uint16_t& w2) {
    // Reads are retried after EINTR and stop at end of file or on error. Unread bytes stay 0, so a
    // 3-byte file has a zero high byte in w2.
    unsigned char b[4] = {0, 0, 0, 0};
    for (size_t got = 0; got < sizeof b;) {
        const ssize_t n = ::read(fd, b + got, sizeof b - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // The words are built from bytes, so the host's byte order plays no part: the bytes 41 73 00
    // 04 give w1 0x7341 and w2 0x0400.
    w1 = static_cast<uint16_t>(b[0] | (b[1] << 8));
    w2 = static_cast<uint16_t>(b[2] | (b[3] << 8));
    if (w1 == 0x7341 && w2 == 0x0400) return RecordKind::Waveform;
    if (w1 == 0xCF95 && w2 == 0x6493) return RecordKind::CsvText;
    return RecordKind::Refused;
}

// What follows the path's last '.', in lower case; empty without a '.'.
std::string LowerExtension(const std::string& path) {
    // Only ASCII A–Z are lowered, so the bytes of double-byte characters are left untouched.
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool HasComtradeExtension(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext == "cfg" || ext == "cff";
}
}  // namespace

// KindOfFirstWords closes the descriptor. The words are tested before the extension, so a ".cfg"
// file that starts with the CSV words is reported as a CSV text record.
std::string OtherKindOfFile(const std::string& path) {
    const int fd = platform::OpenFileForReading(path);
    if (fd < 0) return {};
    uint16_t w1 = 0, w2 = 0;
    switch (KindOfFirstWords(fd, w1, w2)) {
        case RecordKind::Waveform: return {};
        case RecordKind::CsvText: return "a CSV text record";
        default: break;
    }
    return HasComtradeExtension(path) ? "a COMTRADE record" : "a file of another kind";
}

// After the extension check, the kind comes from the words alone. For example, "a.csv" that starts
// with the waveform words is returned as Waveform. COMTRADE files are closed unread.
PrecheckResult PrecheckRecordFile(const std::string& path) {
    PrecheckResult r;
    const std::string ext = LowerExtension(path);
    const bool comtrade = HasComtradeExtension(path);
    if (ext != "osc" && ext != "csv" && !comtrade) {
        r.message = kMsgBadExtension;
        return r;
    }
    // A named pipe or any file that is no regular file is refused at once, not waited on; a
    // folder is said to be one.
    const int fd = platform::OpenFileForReading(path);
    if (fd < 0) {
        r.message = std::string(kMsgCannotOpen) + "\n" +
                    platform::FileFailure(path, platform::FailureCause(errno));
        return r;
    }
    if (comtrade) {
        ::close(fd);
        r.kind = RecordKind::Comtrade;
        return r;
    }
    uint16_t w1 = 0, w2 = 0;
    r.kind = KindOfFirstWords(fd, w1, w2);
    if (r.kind == RecordKind::Refused) {
        char words[64];
        // Each word is printed as four upper-case hex digits, so an empty file reads "word1:
        // 0000h, word2: 0000h".
        std::snprintf(words, sizeof words, "word1: %04hXh, word2: %04hXh", w1, w2);
        r.message = std::string("Irregular file (Error: ID Information)\n\n") + words;
    }
    return r;
}

std::vector<std::string> SystemPluginLoader::List(const std::string& dir) {
    return platform::ListFiles(dir, "Plg_", ".so");
}
void* SystemPluginLoader::Load(const std::string& path) {
    return platform::LoadLibraryAbs(path, nullptr);
}
void* SystemPluginLoader::Find(void* handle, const char* name) {
    return platform::FindSymbol(handle, name);
}
void SystemPluginLoader::Free(void* handle) { platform::FreeLibrary(handle); }

// The slot limit is checked before each load, so no library past the twentieth kept one is opened.
// A failed load or a missing symbol uses no slot. Kept handles stay open and are carried by their
// slots.
std::vector<PluginSlot> DiscoverPlugins(const std::string& dir, PluginLoader& loader) {
    std::vector<PluginSlot> slots;
    for (const std::string& file : loader.List(dir)) {
        if (static_cast<int>(slots.size()) >= kPluginSlots) break;
        void* h = loader.Load(file);
        if (h == nullptr) continue;
        void* cmd = loader.Find(h, "DlgCommand");
        void* init = loader.Find(h, "DlgInitialize");
        void* msg = loader.Find(h, "DlgMessage");
        if (cmd == nullptr || init == nullptr || msg == nullptr) {
            loader.Free(h);
            continue;
        }
        slots.push_back(PluginSlot{file, h, cmd, init, msg});
    }
    return slots;
}

}  // namespace viewer

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/FixedStr.h"
#include "platform/Registry.h"

namespace viewer {
namespace {

// sscanf reads only a leading number, so "12abc" gives 12 and text without a number gives 0.
int ParseInt(const std::string& v) {
    int x = 0;
    if (std::sscanf(v.c_str(), "%d", &x) != 1) return 0;
    return x;
}
double ParseReal(const std::string& v) {
    double x = 0.0;
    if (std::sscanf(v.c_str(), "%lf", &x) != 1) return 0.0;
    return x;
}
// This is the first byte minus '0', not a range-checked digit. "7x" gives 7, "a" gives 49 and
// empty text gives -48. PhaseNameScheme later maps anything outside 0–2 to 0.
int ParseDigit(const std::string& v) {
    return static_cast<int>(static_cast<unsigned char>(v.empty() ? '\0' : v[0])) - '0';
}

}  // namespace

void ReadFeatureFlags(const FlagQuery& query, ViewerSettings& s, ViewerState& d,
                      int32_t& dateFormat) {
    // The name and the value are read through the same two texts for every flag.
    std::string n, v;
    // v is cleared before each query so that a failed query leaves no text from the previous flag.
    auto get = [&](const char* name) {
        n.assign(name);
        v.clear();
        if (!query(n, v)) return false;
        if (v.size() > 31) v.resize(31);
        return true;
    };
    auto intFlag = [&](const char* name, int def) { return get(name) ? ParseInt(v) : def; };
    auto digitFlag = [&](const char* name, int def) { return get(name) ? ParseDigit(v) : def; };
    auto realFlag = [&](const char* name, double def) { return get(name) ? ParseReal(v) : def; };
    // When emptyIsDefault is set, a stored empty text also falls back to def. Flag_Company and
    // Flag_Stamp pass false, so they stay empty.
    auto textFlag = [&](const char* name, char(&field)[kFlagTextSize], const char* def,
                        bool emptyIsDefault) {
        if (!get(name) || (emptyIsDefault && v.empty())) v.assign(def);
        platform::FixedStrCopy(field, v);
    };

    // Only exactly 1 gives 1; a stored 2 becomes 0.
    s.Flag_Disp_mA = intFlag("Flag_Disp_mA", 0) == 1 ? 1 : 0;
    s.Flag_Denryoku = intFlag("Flag_Denryoku", 0);
    s.Flag_SouName = digitFlag("Flag_SouName", 0);
    s.Flag_Fl = digitFlag("Flag_Fl", 0);
    s.Flag_KisekiPlus = digitFlag("Flag_KisekiPlus", 0);
    s.HenseiType = intFlag("HenseiType", 0);
    s.Flag_Language = intFlag("Flag_Language", 1);
    s.Flag_Relay = intFlag("Flag_Relay", 0);
    s.Flag_DataDump = intFlag("Flag_DataDump", 0);
    s.Flag_A_Ham_Limit = realFlag("Flag_A_Ham_Limit", 0.0);
    s.Flag_V_Ham_Limit = realFlag("Flag_V_Ham_Limit", 0.0);
    s.Flag_ViewAll = intFlag("Flag_ViewAll", 0);
    s.Flag_No_SojyunSet = intFlag("Flag_No_SojyunSet", 0);
    s.Flag_No_JikoSuitei = intFlag("Flag_No_JikoSuitei", 0);
    s.Flag_Vesktoku = intFlag("Flag_Vesktoku", 0);
    s.Flag_Grid_Y_Enable = intFlag("Flag_Grid_Y_Enable", 0);
    s.Flag_Grid_X_Enable = intFlag("Flag_Grid_X_Enable", 0);
    d.GridColor = intFlag("Flag_Grid_Color", 0);
    if (d.GridColor < 0) d.GridColor = 0;
    d.GridKind = intFlag("Flag_Grid_Kind", 0);
    if (d.GridKind < 0) d.GridKind = 0;
    // The value is stored in tenths and made positive: "25" and "-25" both give 2.5, and a missing
    // flag gives 10.0.
    d.GridPosition = get("Flag_Grid_Position") ? ParseInt(v) / 10.0 : 10.0;
    if (d.GridPosition < 0) d.GridPosition = -d.GridPosition;
    d.GridCenterLine = intFlag("Flag_Grid_CenterLine", 0);
    s.Flag_Kouseichi = intFlag("Flag_Kouseichi", 0);
    textFlag("Flag_Company", s.Flag_Company, "", false);
    s.Flag_StampVersion = intFlag("Flag_StampVersion", 0);
    textFlag("Flag_Stamp", s.Flag_Stamp, "", false);
    s.Flag_Ondra_Adjust = intFlag("Flag_Ondra_Adjust", 0);
    textFlag("Flag_Print_JikoTime", s.Flag_Print_JikoTime, "Fault time", true);
    textFlag("Flag_Print_MinVoltage", s.Flag_Print_MinVoltage, "Minimum voltage point", true);
    d.JikoAdjust = intFlag("Flag_Jiko_Adjust", 0);
    s.Flag_UseNewHardCopy = intFlag("Flag_UseNewHardCopy", 0);
    s.Flag_No_Harmonics = intFlag("Flag_No_Harmonics", 0);
    s.Flag_CTHosei = intFlag("Flag_CTHosei", 0);
    // Anything but 32 gives 30, so 31 becomes 30.
    d.DcChannelsShown = intFlag("Flag_DCDispCH", 30) == 32 ? 32 : 30;
    s.Flag_Ondra_Comtrade = intFlag("Flag_Ondra_Comtrade", 0);
    s.Flag_TimeOfRefVal = realFlag("Flag_TimeOfRefVal", 0.15);
    // Written so that a text read as "nan" is refused as well.
    if (!(s.Flag_TimeOfRefVal >= 0.025 && s.Flag_TimeOfRefVal <= 0.15)) s.Flag_TimeOfRefVal = 0.15;
    s.Flag_PrintSetup = intFlag("Flag_PrintSetup", 1);
    if (get("Flag_DateFormat")) {
        // The whole text must be the number 1; "1x" or "2" give day/month/year.
        char* end = nullptr;
        // strtol skips leading whitespace, so " 1" is accepted as 1.
        long x = std::strtol(v.c_str(), &end, 10);
        dateFormat = (end != v.c_str() && *end == '\0' && x == 1) ? 1 : 0;
    }
    s.Flag_DiffVolt = intFlag("Flag_DiffVolt", 0);
    s.Flag_FL2 = intFlag("Flag_FL2", 0);
    s.Flag_PrintPSNumeric = intFlag("Flag_PrintPSNumeric", 0);
    s.Flag_PF = intFlag("Flag_PF", 0);
}

FlagQuery RegistryFlagQuery() {
    return [](const std::string& name, std::string& value) {
        const char* key = name == "HenseiType" ? kSettingsKey : kFlagKey;
        // A dword: value is its number, written as the signed decimal a text value would hold.
        platform::RegType type = platform::RegType::String;
        std::vector<uint8_t> data;
        // A dword whose data is not 4 bytes long reads as missing and is not tried again as text.
        if (platform::RegQueryValue(key, name, type, data) && type == platform::RegType::Dword) {
            if (data.size() != 4) return false;
            // The bytes are assembled little-endian and then read as signed: FF FF FF FF gives
            // "-1".
            const uint32_t d = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                               static_cast<uint32_t>(data[2]) << 16 |
                               static_cast<uint32_t>(data[3]) << 24;
            value = std::to_string(static_cast<int32_t>(d));
            return true;
        }
        if (platform::RegQueryStringBounded(key, name, 32, value)) return true;
        if (type == platform::RegType::Binary && !data.empty()) {
            // Bytes are no number: the flag keeps its default, and the user who wrote it hears
            // why (once per flag and run).
            static std::set<std::string> told;
            // The set lives for the whole process, and insert(...).second is true only the first
            // time a name is added, so each flag is reported at most once.
            if (told.insert(name).second)
                std::fprintf(stderr,
                             "%s: the setting \"%s\" is hex: bytes, not a number; it is "
                             "ignored (write it as \"1\" or dword:00000001)\n",
                             program_invocation_short_name, name.c_str());
        }
        return false;
    };
}

// -1 is never an accepted value, so a missing entry, like a stored 2, takes the default and the
// default is written back. SettleDispMa reads both Flag_Disp_mA and Disp_mA, so it must run after
// this and after ReadFeatureFlags.
void ReadProfileOptions(ViewerSettings& s) {
    auto option = [](const char* entry, int def) {
        int v = platform::GetProfileInt("Settings", entry, -1);
        if (v != 0 && v != 1) {
            v = def;
            platform::WriteProfileInt("Settings", entry, v);
        }
        return v;
    };
    s.PrnMode = option("HCopy", 0);
    s.IsouMode = option("Isou", 1);
    s.JikoTime = option("JTime", 1);
    s.SecondCycle = option("SecCyc", 0);
    s.Disp_mA = option("Disp_mA", 0);
}

int PhaseNameScheme(const ViewerSettings& s) {
    return (s.Flag_SouName >= 0 && s.Flag_SouName <= 2) ? s.Flag_SouName : 0;
}

// The profile is written only when Disp_mA actually changes to 0.
void SettleDispMa(ViewerSettings& s) {
    if (s.Flag_Disp_mA != 1 && s.Disp_mA != 0) {
        s.Disp_mA = 0;
        platform::WriteProfileInt("Settings", "Disp_mA", 0);
    }
}

// Each name buffer is zeroed in full before it is printed, so the bytes after the text are 0.
// Registrations are numbered from 1.
void WriteInitialRelaySettings(RecordStore& s, double value) {
    for (int g = 0; g < kRelayRegistrations; ++g) {
        std::memset(s.RelayName[g], 0, kRegistrationNameSize);
        std::snprintf(s.RelayName[g], kRegistrationNameSize, "Setting %d", g + 1);
    }
    for (RelayElementRecord& r : s.Relay) {
        r.type = -1;
        r.color = 0;
        // Every element of each record is set to the same value, so the default -1.0 leaves all of
        // them at -1.0.
        for (double& v : r.value) v = value;
    }
}

}  // namespace viewer
