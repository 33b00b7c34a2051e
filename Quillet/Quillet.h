// The COMTRADE writer library: QL_Quillet converts a waveform data file into an IEEE C37.111-1999
// configuration file and a binary data file of the same name in an output folder.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// dataFilePath: the waveform data file (native path). outputFolder: the folder for the files,
// ending with a separator ('/' or '\\'; a Windows path is mapped to its native folder). The files
// are named after the data file, with the extensions ".cfg" and ".dat". 0 on success; non-zero
// when the input is missing, unreadable, cut off or not a record, or the files cannot be
// written, and then no file is written; errno then tells why the input could not be read or the
// files could not be written.
int QL_Quillet(char* dataFilePath, char* outputFolder);

#ifdef __cplusplus
}
#endif
