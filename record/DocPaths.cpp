/*
 * Keeps the document's path state in the record store and in the process-wide DocPathFlags, and
 * builds the window title. New, open and save all pass through SetDocumentPaths, which sets the
 * document and save paths to the given path and then moves the save path to the Merged_data
 * candidate under the data folder when that candidate is short enough. DocPathsSetPathName acts
 * only while pathGiven is 1 and consumes it, so only the first SetPathName after an open or save
 * rewrites the path. RecordSourcePath and BesideTheRecord use hasFileName and the record's file to
 * name files beside the record.
 */
#include "record/DocPaths.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "platform/Paths.h"
#include "common/TimeText.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"
#include "record/ShownNames.h"

namespace {

constexpr size_t kPathNameLimit = 256;   // SetPathName takes a path shorter than this
constexpr size_t kCandidateLimit = 261;  // the Merged_data candidate must be shorter than this

// Index just past the last '/' or '\\', so both separator styles count; 0 when there is none, e.g.
// "a/b.osc" gives 2.
size_t NameStart(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

// Adds '/' only to a non-empty folder that lacks a trailing separator, so an empty folder stays
// empty and the join becomes a relative path.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

}  // namespace

DocPathFlags& GetDocPathFlags() {
    static DocPathFlags flags;
    return flags;
}

bool HasOscExtension(const std::string& path) {
    const size_t name = NameStart(path);
    const size_t dot = path.rfind('.');
    // A dot before the name start belongs to a folder, as in "d.x/file", so it is not an
    // extension.
    if (dot == std::string::npos || dot < name) return false;
    const std::string ext = path.substr(dot);
    // Only a four-character extension, dot included, can match; ".osc2" and ".os" fail here.
    if (ext.size() != 4) return false;
    static const char kExt[] = ".osc";
    for (size_t i = 0; i < 4; ++i) {
        char c = ext[i];
        // Only ASCII capitals are lowered, so ".OSC" and ".Osc" both match.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kExt[i]) return false;
    }
    return true;
}

std::string MergedDataCandidate(const std::string& dataFolder, const std::string& path) {
    const size_t name = NameStart(path);
    std::string file = path.substr(name);
    // For a non-.osc file the extension is replaced: "x/rec.csv" gives "rec.osc", and "rec" with
    // no dot gives "rec.osc".
    if (!HasOscExtension(path)) {
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos) file.resize(dot);
        file += ".osc";
    }
    // The data folder may still be the system's own Windows text ("C:\\OscData\\").
    return WithSlash(platform::NativePath(dataFolder)) + "Merged_data/" + file;
}

std::string FolderOfPath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string RecordSourcePath() {
    const RecordStore& s = Store();
    // A new document (hasFileName 0) has no source, even though its paths are set.
    if (GetDocPathFlags().hasFileName == 0) return {};
    // RecordFile wins; a CSV open clears it, so the opened path stands until the record is saved.
    return s.RecordFile.empty() ? s.OpenedPath : s.RecordFile;
}

std::string BesideTheRecord(const std::string& extension) {
    const std::string path = RecordSourcePath();
    if (path.empty()) return {};
    const size_t start = NameStart(path);
    std::string name = path.substr(start);
    const size_t dot = name.rfind('.');
    // dot > 0 keeps a name such as ".x" whole instead of emptying it; "/d/rec.osc" with ".pdf"
    // gives "/d/rec.pdf".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty()) return {};
    return path.substr(0, start) + name + extension;
}

void SetDocumentPaths(const std::string& path) {
    RecordStore& s = Store();
    s.DocPath = path;
    s.SavePath = path;
    const std::string candidate = MergedDataCandidate(s.DataFolder, path);
    // A candidate of 261 or more characters leaves the save path at the given path.
    if (candidate.size() < kCandidateLimit) s.SavePath = candidate;
}

void DocPathsOnNewDocument() {
    GetDocPathFlags().hasFileName = 0;
    Store().RecordFile.clear();
    // This path's candidate is the path itself, because its file name already ends in ".osc" and
    // it already lies in Merged_data.
    SetDocumentPaths(WithSlash(platform::NativePath(Store().DataFolder)) +
                     "Merged_data/NewData.osc");
}

void DocPathsBeforeOpen(const std::string& path) {
    RecordStore& s = Store();
    GetDocPathFlags().hasFileName = 1;
    SetDocumentPaths(path);
    s.OpenedFolder = FolderOfPath(path);
    // The 2x4 Vn_ch table is filled in row order: row 0 gets 0..3 and row 1 gets 4..7.
    if (s.Setting.JikoTime == 1) {
        s.Disp.JikoFirst = 1;
        for (int i = 0; i < 8; ++i) s.Setting.Vn_ch[i / 4][i % 4] = static_cast<int8_t>(i);
    } else {
        s.Disp.JikoFirst = 0;
    }
}

void DocPathsAfterOpen(const std::string& path, bool csvRecord) {
    // Set only after a successful read, so after a failed open the next SetPathName returns its
    // path unchanged.
    GetDocPathFlags().pathGiven = 1;
    Store().OpenedPath = path;
    if (csvRecord)
        Store().RecordFile.clear();
    else
        Store().RecordFile = path;
}

std::string DocPathsSetPathName(const std::string& path) {
    RecordStore& s = Store();
    DocPathFlags& flags = GetDocPathFlags();
    std::string kept = path;
    if (flags.pathGiven == 1) {
        flags.pathGiven = 0;
        // Both paths are emptied first, so a path of 256 or more characters leaves them empty and
        // is itself returned as kept.
        s.DocPath.clear();
        s.SavePath.clear();
        if (path.size() < kPathNameLimit) {
            s.DocPath = path;
            s.SavePath = path;
            // Saved again into the data folder's Merged_data folder, as a waveform data file.
            const std::string candidate = MergedDataCandidate(s.DataFolder, path);
            // e.g. opening "/in/rec.csv" with data folder "/data" makes the framework keep
            // "/data/Merged_data/rec.osc".
            if (candidate.size() < kCandidateLimit) {
                kept = candidate;
                s.DocPath = candidate;
                s.SavePath = candidate;
            }
        }
    }
    return kept;
}

void DocPathsBeforeSave(const std::string& path) {
    GetDocPathFlags().hasFileName = 1;
    SetDocumentPaths(path);
    // pathGiven is set before the write happens, so the SetPathName that follows acts whatever the
    // outcome of the save.
    GetDocPathFlags().pathGiven = 1;
}

void DocPathsAfterSave(const std::string& path) { Store().RecordFile = path; }

int SubSecondOf(int dataSample, double frequency) {
    if (frequency == 0.0) return 0;
    // e.g. sample 1234 at 4800 Hz: 12340000 / 4800 = 2570.83, truncated to 2570, that is 0.2570 s.
    const double v = dataSample * 10000.0 / frequency;
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(std::trunc(v));
}

std::string FormatDocumentTitle(const std::string& frameworkTitle) {
    const RecordStore& s = Store();
    // A frequency of 0 means no record is loaded, so the framework's title is used as it is.
    if (s.SamplingFrequency == 0.0) return frameworkTitle;
    // The trigger's own time: the start's second moved on by the trigger's offset from it.
    const TriggerInstant at =
        TriggerInstantOf(s.Header, s.SamplingFrequency, comtrade::StartFractionNanoseconds(s));
    const OscFileHeader& h = s.Header;
    const uint8_t* d = at.date;
    const int sub = at.tenthsOfMs;
    char text[256];
    // %x prints each date byte as its hex digits, and the year is d[0]*256+d[1]; format 1 puts the
    // year first, otherwise d[3], d[2] lead and the year comes last.
    if (s.DateFormat == 1) {
        std::snprintf(text, sizeof text, "%04x/%02x/%02x %02x:%02x:%02x.%04d ", d[0] * 256 + d[1],
                      d[2], d[3], d[4], d[5], d[6], sub);
    } else {
        std::snprintf(text, sizeof text, "%02x/%02x/%04x %02x:%02x:%02x.%04d ", d[3], d[2],
                      d[0] * 256 + d[1], d[4], d[5], d[6], sub);
    }
    std::string title = text;
    // The group name as people read it; the path is a native file name.
    title += names::DeviceName();
    // A new document's NewData.osc path is never shown, because hasFileName stays 0 until an open
    // or save.
    if (GetDocPathFlags().hasFileName == 1) title = title + " [" + s.DocPath + "]";
    return title;
}
