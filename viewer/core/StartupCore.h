// Start-up rules of the viewer that need no window: the command line, the data folder, the check
// a record file passes before it is opened, and the search for analysis plug-ins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "plugin/PluginSlot.h"
#include "record/RecordStore.h"

namespace viewer {

// The print options and the record path of the viewer's command line (the arguments after the
// program name joined with single blanks; nothing is unquoted).
struct CommandLine {
    bool empty = true;  // no text at all: a new empty document
    int optP = 0;       // "/p"
    int optH = 0;       // "/h"
    int optR = 0;       // "/r"
    int ratio = 0;      // "/r" third character: 1 for '1'
    int layout = 0;     // "/r" fourth character: 1-4, else 0
    int exitAfter = 0;  // "/r" fifth character: 1 for '1'
    std::string path;
};
CommandLine ParseViewerCommandLine(std::string_view text);

// Joins argv[1..argc-1] with single blanks.
std::string JoinArguments(int argc, char** argv);

// The data folder ends with a backslash once it has at least two bytes. A final byte that is the
// second byte of a double-byte character is never taken for a backslash.
std::string NormalizeDataFolder(std::string folder);

enum class RecordKind { Waveform, CsvText, Comtrade, Refused };

struct PrecheckResult {
    RecordKind kind = RecordKind::Refused;
    std::string message;  // the box text when refused (UTF-8: the file's name as it is)
};

inline constexpr const char* kMsgBadExtension = "Irregular file (Error: extension)";
inline constexpr const char* kMsgCannotOpen = "Cannot open the file";

// Extension "osc" or "csv" (any case) after the last '.', then the first two little-endian words:
// 0x7341 0x0400 a waveform data file, 0xCF95 0x6493 a CSV text record. Bytes missing from a short
// file count as 0. A COMTRADE configuration or single-file record ("cfg", "cff") needs only to
// open: its reader says what is wrong with it.
PrecheckResult PrecheckRecordFile(const std::string& path);

// What the file at path is when a save of a waveform data file would replace one of another
// kind: "a CSV text record" (told by its first words, as above), "a COMTRADE record" (by its
// extension) or "a file of another kind"; empty when there is no file to read there (the save
// says what is wrong with the path) or it is a waveform data file.
std::string OtherKindOfFile(const std::string& path);

// How discovery reaches the file system and the loader (tests put fakes behind it).
class PluginLoader {
public:
    virtual ~PluginLoader() = default;
    // Full paths of the candidate files of dir, in the order to try them.
    virtual std::vector<std::string> List(const std::string& dir) = 0;
    virtual void* Load(const std::string& path) = 0;  // nullptr when it cannot be loaded
    virtual void* Find(void* handle, const char* name) = 0;
    virtual void Free(void* handle) = 0;
};

// The real loader: "Plg_*.so" in the folder, sorted by name; dlopen by absolute path.
class SystemPluginLoader : public PluginLoader {
public:
    std::vector<std::string> List(const std::string& dir) override;
    void* Load(const std::string& path) override;
    void* Find(void* handle, const char* name) override;
    void Free(void* handle) override;
};

inline constexpr int kPluginSlots = 20;

// Loads each candidate; keeps it only when "DlgCommand", "DlgInitialize" and "DlgMessage" are all
// exported (others are released at once). Stops loading once 20 slots are in use.
std::vector<PluginSlot> DiscoverPlugins(const std::string& dir, PluginLoader& loader);

// Reads one flag value as text (at most 31 bytes); false when it is missing or unreadable.
using FlagQuery = std::function<bool(const std::string& name, std::string& value)>;

inline constexpr const char* kFlagKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra";
inline constexpr const char* kSettingsKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";

// Every installation flag in its fixed order, with its parse kind, default and checks. "HenseiType"
// is asked for under its own name like the others (the real query reads it from the settings key).
// Grid, fault-adjust and digital-count flags land in the display state; "Flag_DateFormat" in
// dateFormat (left unchanged when the flag is missing).
void ReadFeatureFlags(const FlagQuery& query, ViewerSettings& s, ViewerState& d,
                      int32_t& dateFormat);

// The registry query the viewer uses: flags under the flag key, "HenseiType" under the settings
// key, each cut to 31 bytes. A text value is read as its text; a dword: value as its number (in
// signed decimal); a hex: value is bytes, not a flag, and reads as missing.
FlagQuery RegistryFlagQuery();

// Profile values "HCopy", "Isou", "JTime", "SecCyc" (then "Disp_mA" against flagDispMa): a missing
// or not accepted value takes its default, which is written back. The profile root must be set.
void ReadProfileOptions(ViewerSettings& s);

// The phase naming scheme (0 a/b/c, 1 r/s/t, 2 b/w/r) for use as a table index: "Flag_SouName"
// is read as its first character minus '0', so anything outside 0-2 counts as 0.
int PhaseNameScheme(const ViewerSettings& s);
void SettleDispMa(ViewerSettings& s);

// The empty relay settings: the four registrations named "Setting 1" to "Setting 4" and every
// element record empty (type -1, colour 0, all ten values `value`). The viewer starts with them
// at -1.0, before its first record; every new (empty) document gets them with 0.0.
void WriteInitialRelaySettings(RecordStore& s, double value = -1.0);

}  // namespace viewer
