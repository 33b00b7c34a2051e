// Where the open record came from and where a save goes, and the window title. The document of
// the viewer calls these in the framework's order:
//   new:   DocPathsOnNewDocument(), then ResetRecordForNewDocument();
//   open:  DocPathsBeforeOpen(P); load; on success DocPathsAfterOpen(P), then the framework's
//          SetPathName, which asks DocPathsSetPathName(P) for the path it keeps, then SetTitle;
//   save:  DocPathsBeforeSave(P); store; on success DocPathsAfterSave(P); then SetPathName as
//          above.
// A record is always saved as a waveform data file into the data folder's "Merged_data" folder,
// under the stem of its own file name (so a CSV text record never gets binary data written over
// it).
#pragma once

#include <string>

// The document's own flags: hasFileName is 1 once the document was opened or saved under a name;
// pathGiven is 1 between an open or save and the framework's next SetPathName.
struct DocPathFlags {
    int hasFileName = 0;
    int pathGiven = 0;
};
DocPathFlags& GetDocPathFlags();

// True when the path's extension is ".osc", compared without case.
bool HasOscExtension(const std::string& path);

// dataFolder (mapped to a native path) + "Merged_data/" + the file name of path; a file whose
// extension is not ".osc" gets its stem followed by ".osc".
std::string MergedDataCandidate(const std::string& dataFolder, const std::string& path);

// The folder of path with a trailing '/' (empty when path names no folder).
std::string FolderOfPath(const std::string& path);

// The file the record held is, for people: the waveform data file it was last read from or
// written to, else the file it was opened from (a CSV text record, a record of another
// recorder); empty for a new record.
std::string RecordSourcePath();
// A file beside the record, named after it: its folder and the stem of its file name followed
// by extension (".pdf"); empty for a new record.
std::string BesideTheRecord(const std::string& extension);

// Document path and save path from P (save path := the candidate when shorter than 261).
void SetDocumentPaths(const std::string& path);

// New document: paths from the data folder + "Merged_data/NewData.osc"; hasFileName is 0 and
// the record has no file.
void DocPathsOnNewDocument();

// Before a file is read: hasFileName := 1, paths from P, the opened folder, and the fault-time
// request (Setting.JikoTime 1: Disp.JikoFirst := 1 and Setting.Vn_ch := 0..7; else JikoFirst 0).
void DocPathsBeforeOpen(const std::string& path);
// After a successful read: pathGiven := 1, opened path := P, and P is the record's file unless
// it was a CSV text record (which has no waveform data file until it is saved).
void DocPathsAfterOpen(const std::string& path, bool csvRecord = false);

// The framework's SetPathName(P): returns the path the framework keeps for the document.
std::string DocPathsSetPathName(const std::string& path);

// Before a save to P: hasFileName := 1, paths from P, pathGiven := 1.
void DocPathsBeforeSave(const std::string& path);
// After a successful save to P: P is the record's file.
void DocPathsAfterSave(const std::string& path);

// The window title for the framework's title T: the trigger time, the group name and, once the
// document has a name, the document path in brackets. T itself while no record is loaded. The
// title is native (UTF-8) text like the path.
std::string FormatDocumentTitle(const std::string& frameworkTitle);

// trunc(dataSample x 10000 / frequency), the trigger's sub-second value in 0.1 ms; 0 when the
// frequency is 0, and saturated when the quotient does not fit an int.
int SubSecondOf(int dataSample, double frequency);
