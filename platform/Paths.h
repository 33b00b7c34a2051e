// File-system paths. Built-in defaults of the system are Windows paths ("C:\OscData\",
// "c:\trace.log"); NativePath() maps them where a file is touched. Inside the programs, paths are
// native (UTF-8 file-system bytes).
#pragma once

#include <string>

namespace platform {

// "C:\OscData\x.osc" -> <drive root>/OscData/x.osc, where the drive root is $ONDRA_DRIVE_ROOT or,
// when unset or empty, the user's home. Any drive letter maps to the same folder; "C:" and "C:\"
// give the drive root itself. Backslashes become '/'. A trailing ".exe" (any case) is dropped, so
// "c:\fl\bin\Kestrel.exe" names the program "Kestrel". Paths without a drive are only given '/'
// separators, so native paths come back unchanged.
std::string NativePath(const std::string& path);

std::string ExeFullPath();  // the running program's file (/proc/self/exe); empty when unknown
std::string ExeDir();       // its folder with a trailing '/'; empty when unknown
std::string HomeDir();    // $HOME, else the password entry's home; never ends with '/' (except "/")
std::string ConfigDir();  // $XDG_CONFIG_HOME, else HomeDir() + "/.config"

// mkdir -p; true when the folder exists afterwards.
bool EnsureDirectory(const std::string& nativeDir);

// The file name after the last '/' or '\\'.
std::string FileNameOf(const std::string& path);

}  // namespace platform
