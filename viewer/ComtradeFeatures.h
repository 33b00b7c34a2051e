// The COMTRADE export command: the record file on disk goes through the COMTRADE writer library
// into the folder "C:\Comtrade" (mapped to a native folder).
#pragma once

#include <string>

// The native output folder, created when nothing of that name exists, with a trailing '/'. A
// file of that name is left alone (the export then fails).
std::string PrepareComtradeFolder();

void InstallComtradeFeatures();
