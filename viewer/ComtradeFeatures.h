// The COMTRADE export command: the record file on disk goes through the COMTRADE writer library
// into the folder "C:\Comtrade" (mapped to a native folder).
#pragma once

void InstallComtradeFeatures();
