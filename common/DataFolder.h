// The running program's path and the folders of the data areas.
#pragma once

#include <string>

// The running program's file; empty when it cannot be had.
std::string GetExeFullPath();
// The running program's folder with a trailing '/'; empty when it cannot be had.
std::string GetExeDir();

constexpr int kDataFolderKinds = 8;  // 0 QV52, 1 FL, 2 RY, 3 ERR, 4 OSC, 5 SET, 6 data, 7 programs

// The folder of data area kind (0-7) followed by fileName. The folder is read from the kind's
// registry value under the current user; when the value is missing its default (a Windows path
// such as "c:\\OscData\\") is written there and used. The result is a native path (mapped through
// platform::NativePath), ready to open. A kind outside 0-7 gives the data folder's default
// "c:\\OscData\\" without touching the registry.
std::string GetDataFolderPath(int kind, const std::string& fileName);

// The folder as stored in the registry (the system's own text, e.g. "c:\\OscData\\"), before any
// mapping; reads and, when missing, creates the value exactly as GetDataFolderPath does.
std::string GetDataFolderText(int kind);
