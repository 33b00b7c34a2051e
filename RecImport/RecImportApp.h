// The converter program: reads its INI file, converts one recorder file or COMTRADE record (.cfg
// or .cff), raises the viewer's "HdListNew" flag, and then appends the result to the automatic
// print list or starts the viewer on it. Everything the program touches outside the conversion goes through RecImportEnv, so
// tests can replace the clock, the process start and the message box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RecImport/Convert.h"

namespace recimport {

struct RecImportEnv {
    std::string iniPath;                                   // the program's INI file
    std::function<void(int ms)> sleepMs;                   // waits
    std::function<void(const std::string& text)> message;  // shows one message (code page 932)
    std::function<bool(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workDir)>
        spawn;                           // starts without waiting
    std::function<bool()> setHdListNew;  // "HdListNew" = "1" in the registry
    UnitCodeLookup unitCode;             // registered unit codes
};

// Reads a whole INI section's conversion options and the "Message" texts.
ConvOptions ReadConvOptions(const std::string& iniPath);

// Appends line + CR LF to the print list in append mode (so concurrent converters lose no
// line), creating the list's folder when it is missing. True when the whole line was written.
bool AppendPrintListLine(const std::string& listPath, const std::string& line);

// The switch that names the code page of a COMTRADE record's names: "/CodePage=CP1251".
inline constexpr const char* kCodePageSwitch = "/CodePage=";

// args[0] is the program, args[1] the source file, later arguments may hold the switches "/Del",
// "/AutoPrint", "/NoDisp" and kCodePageSwitch. Returns the exit status: 0 on success, 1 after a
// failure.
int RunRecImport(const std::vector<std::string>& args, const RecImportEnv& env);

// The environment of the real program: platform sleep, registry, process start; message is left
// for the caller to bind. The program's INI file is platform::IniPathForProgram of the program.
RecImportEnv PlatformRecImportEnv(const std::string& iniPath);

// The registry key of the viewer's own settings, which holds "HdListNew".
inline constexpr const char* kViewerSettingsKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";

}  // namespace recimport
