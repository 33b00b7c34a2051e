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

// What a waveform data file holds only in part of a record first read from COMTRADE files: its
// texts in full (UTF-8) and its stamps below the second. Every pointer may be null (the file's
// own text or stamp is written then); a text is written as a field, made safe like the file's own.
typedef struct QL_FullTexts {
    const char* station;        // station name
    const char* device;         // recording device
    const char* names[48];      // per channel of the file (analog 0-15, digital 16-47): its name
    const char* circuits[48];   // and its circuit component
    const char* units[16];      // per analog channel in a unit of its own: the unit's text
    // "dd/mm/yyyy,hh:mm:ss.ssssss" or, in a revision 2013 file, with nine digits after the
    // point: the first sample's and the trigger's stamps; both or neither.
    const char* start;
    const char* trigger;
    int revision;               // 2013: written as revision 2013 with the codes below; else 1999
    const char* timeCode;       // 2013: time_code and local_code, tmq_code and leapsec
    const char* localCode;
    const char* tmqCode;
    int leapSecond;
} QL_FullTexts;

// QL_Quillet with those texts (null: none).
int QL_QuilletTexts(char* dataFilePath, char* outputFolder, const QL_FullTexts* texts);

#ifdef __cplusplus
}
#endif
