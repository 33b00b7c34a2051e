// Handing the record to programs outside the suite, without windows: the fault locator (a
// running locator server reached by a local message, or the locator program started and waited
// for), the fault estimation program with its "a.txt" record, the load-characteristics program
// and a new viewer process. Every program is started with an argument vector, never a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Quillet/Quillet.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"

namespace outside {

// ---- Fault locator ----

inline constexpr const char* kLocatorServer = "Kestrel Server";
inline constexpr const char* kLocatorSection = "ConvQuenaraToFl";
inline constexpr const char* kDefaultLocator = "c:\\fl\\bin\\Kestrel.exe";
inline constexpr int kLocatorTimeoutMs = 30000;
inline constexpr size_t kLocatorRequestSize = 272;  // i32 cursors 0, 1, 2, char[260] path
inline constexpr size_t kLocatorPathSize = 260;

inline constexpr const char* kLocatorDone = "Calling FL program has been completed";
inline constexpr const char* kLocatorMissed = "Calling FL program has been missed";

// The request for the locator server; false (out untouched) when the path does not fit with its
// terminating zero (more than 259 bytes): a cut path would name another file.
bool BuildLocatorRequest(int32_t c0, int32_t c1, int32_t c2, const std::string& path,
                         std::vector<uint8_t>& out);

struct Command {
    std::string program;            // native path, or a bare name looked up in PATH
    std::vector<std::string> args;  // argv[1..]
};
// The locator program (as stored, mapped here) with the record path and the three cursors.
Command LocatorCommand(const std::string& exePathName, const std::string& path, int32_t c0,
                       int32_t c1, int32_t c2);

struct LocatorSettings {
    int execMode = 0;         // non-zero: hand the record to the running server
    std::string exePathName;  // the program to start otherwise
};
LocatorSettings ReadLocatorSettings();

// How the request reaches a running server: true when a server took the block, reply its answer.
using LocatorSend = std::function<bool(const std::vector<uint8_t>& request, int32_t& reply)>;
// How the locator program is run: its exit code, -1 when it could not be started or timed out.
using ProcessRun = std::function<int(const Command& command, int timeoutMs)>;

// 1 when the locator took the record, 0 otherwise. Mode non-zero sends the request (nothing for a
// path that does not fit); mode 0 runs the program with the locator time-out and succeeds exactly
// on exit code 0.
int PassFileToLocator(const LocatorSettings& settings, const std::string& path, int32_t c0,
                      int32_t c1, int32_t c2, const LocatorSend& send, const ProcessRun& run,
                      int timeoutMs = kLocatorTimeoutMs);

// ---- Fault estimation ----

inline constexpr size_t kEstimationRecordSize = 16442;
inline constexpr int kEstimationSamples = 768;
inline constexpr int kEstimationLead = 320;  // samples before the cursor
inline constexpr const char* kEstimationProgram = "OUTPUT.EXE";
inline constexpr const char* kEstimationFile = "a.txt";
inline constexpr const char* kEstimationCaption = "Result of fault estimation";
inline constexpr const char* kNoIoChannel = "No channels to be set as Io";
inline constexpr const char* kTooEarly =
    "Cannot calculate at this position. It needs over 5 cycles data in front of the cursor";

// The first analog channel whose element is the residual current (14); -1 when none.
int FindResidualCurrentChannel(const RecordStore& st);

// The "a.txt" record: u16 32, 3840, 768, 52 zero bytes, then 8192 i16 samples of which the first
// 768 are channel ch from 320 samples before the cursor p on the common axis (buffer index
// StartIndex[ch] + p - 320 on); samples past the channel's data are 0.
std::vector<uint8_t> BuildEstimationRecord(const RecordStore& st, int ch, int32_t p);

// The reply in the file the program left: its first line (at most 1023 bytes, without CR/LF) when
// the file has become shorter than the record, else empty.
std::string EstimationReply(const std::vector<uint8_t>& file);

// The cursor's time as the estimation message shows it ("  %7.1fmsec" or " %5.1fcycle").
std::string EstimationTimeText(const RecordStore& st, int32_t p);

struct EstimationOutcome {
    enum Kind { Shown, NoIo, TooEarly, Silent } kind = Silent;
    std::string text;  // the message box text (CP932) for Shown, NoIo and TooEarly
};
// The whole estimation: checks, "a.txt" written into folder (native, with a trailing '/'), the
// program started there ("OUTPUT.EXE" of that folder, else found in PATH) with "a.txt" as its
// argument and waited for (timeoutMs, -1 without limit), the reply read back. The viewer's own
// current folder is never changed. A file that cannot be written or read back, or a program that
// cannot be started, ends it silently.
EstimationOutcome EstimateFault(const RecordStore& st, const std::string& folder,
                                int timeoutMs = -1);

// ---- Load characteristics and a new viewer ----

inline constexpr const char* kVeskKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\exeVesk.exe";
inline constexpr const char* kLoadCharMissed =
    "Calling load characteristics program has been missed";

// The program's folder from the App Paths key (empty when unreadable), with a final backslash
// when it is not empty and has none.
std::string VeskFolder();
// folder + "Vesk.exe" (mapped) with the record path and the model (1-6). An empty path goes as an
// empty argument.
Command LoadCharacteristicsCommand(const std::string& folder, const std::string& recordPath,
                                   int model);

// The message for a new viewer process that could not be started, by errno.
std::string NewProcessFailureText(int error);

// ---- COMTRADE export ----

inline constexpr const char* kComtradeFolder = "C:\\Comtrade";

struct ComtradeFolder {
    bool ok = false;       // a folder is there to write into
    bool created = false;  // it was made just now
    std::string path;      // the native folder with a trailing '/'
    int error = 0;         // why it is not ok (errno; ENOTDIR where a file takes its name)
    std::string native;    // the folder's native path without the trailing '/'
};
// The output folder of the COMTRADE export ("C:\Comtrade", mapped): made when nothing of that
// name exists, used as it is when it is a folder (or a link to one). Anything else of that name,
// such as a file, is left alone and the folder is not ok, and so is a folder that cannot be made.
ComtradeFolder PrepareComtradeFolder();

// The texts and stamps of a record read from COMTRADE that the export writes in full in place
// of the store's: a name, circuit or unit only while its field in the store is still what the
// load put there (a text changed in the viewer since wins), the stamps while the header's date,
// trigger sample and sampling frequency are, and nothing when the export's source is not the
// record in the store (sourceIsStore false: a file saved before the store was changed) or the
// record is not from COMTRADE. The pointers point into info.
QL_FullTexts ComtradeExportTexts(const RecordStore& st, const comtrade::ImportInfo& info,
                                 bool sourceIsStore);

inline constexpr const char* kComtradeDone = "Conversion is successful.";
inline constexpr const char* kComtradeFailed = "Conversion is failure.";
// The second line of the failure where the record has no waveform data file to convert.
inline constexpr const char* kComtradeNoFile =
    "The record has not been saved as a waveform data file.";

}  // namespace outside
