// The viewer's one process-wide record: file header, channel table, sample buffers, display state,
// settings, locus settings, relay settings, line constants, view block and report text.
//
// Everything lives in one RecordStore object reached through Store(). Its buffers are allocated
// once, the first time Store() is called, and never reallocated or freed while the program runs,
// so pointers into them (handed to the plug-ins) stay valid for the whole run. Opening or creating
// a document overwrites the contents; it never moves them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/OscLayout.h"
#include "record/ViewerState.h"

struct RecordStore {
    // Header and directory of the last file read or written.
    OscFileHeader Header;
    OscDirectory Directory;

    // 0-15 analog, 16-47 digital, 48-55 computed (entry 48 + k belongs to Computed[k]).
    OscChannelRecord Channels[kAllChannels];

    int16_t Analog[kAnalogChannels][kMaxSamples];
    uint16_t Digital[kDigitalChannels][kDigitalWords];  // sample n: word n/16, bit 15 - n%16
    int16_t Computed[kComputedChannels][kMaxSamples];

    // How much of each buffer may hold anything but zero: every element of stored channel c's
    // buffer from InUse[c] on is zero (analog: samples, digital: words), and so is every sample of
    // computed buffer k from ComputedInUse[k] on. A load clears only up to these marks, so its
    // cost follows the records' sizes instead of the buffers'. See NoteChannelBufferWritten for
    // who keeps them.
    int32_t InUse[kStoredChannels];
    int32_t ComputedInUse[kComputedChannels];

    double SamplingFrequency;             // Hz; 0 = no record loaded (check before dividing)
    int32_t SamplesPerCycle;              // check for 0 before dividing
    int32_t CommonLength;                 // samples on the common time axis
    int32_t StartIndex[kStoredChannels];  // first sample of each stored channel on that axis

    ViewerState Disp;
    ViewerSettings Setting;
    // 1 once samples were corrected in memory (CT correction) since the record was loaded or
    // saved; Setting.bModified stays as it was, but closing or replacing the record asks to save.
    int32_t SamplesCorrected;
    LocusSettings k_para;

    RelayElementRecord Relay[kRelayRecords];  // record 8g + k = element k of registration g
    char RelayName[kRelayRegistrations][kRegistrationNameSize];

    // Line constants: head (total = 12 + records), the records' bytes, count in
    // Setting.LineConstCount. Owned by the loaded record.
    LineConstHeader LineConstHead;
    std::vector<uint8_t> LineConst;

    uint8_t ViewBlock[kViewBlockSize];  // carried unchanged; zero when a file has none

    // Raw report text of the loaded record (CP932 bytes); empty when the record has none.
    std::vector<uint8_t> Report;
    int32_t ReportLength() const { return static_cast<int32_t>(Report.size()); }

    // "Flag_DateFormat": 0 day/month/year, 1 year/month/day. Process-wide, outside Setting.
    int32_t DateFormat;

    // Path texts (native paths).
    std::string DataFolder;    // the viewer's data folder
    std::string DocPath;       // document path
    std::string SavePath;      // where a save goes
    std::string OpenedFolder;  // drive + folder of the opened file
    std::string OpenedPath;    // the path last opened
    // The waveform data file the record was last read from or written to (the opened file until
    // the record is saved, then the saved one); empty for a new record and for a CSV text record
    // never saved as a waveform data file.
    std::string RecordFile;
    std::string ExePath;       // program path
    std::string ExeDir;        // program folder, with a trailing '/'
};

// The process-wide store. The first call allocates it (zero-filled); later calls return the
// same object.
RecordStore& Store();

// Number of samples a loop over a record or channel Length may visit: the length clamped to
// 0..kMaxSamples. Every loop over a Length from a file, the clipboard or a block goes through it.
inline int ClampLength(int32_t length) {
    if (length < 0) return 0;
    if (length > kMaxSamples) return kMaxSamples;
    return static_cast<int>(length);
}

// Digital sample n of digital channel d (0-31); out-of-range d or n reads 0 and writes nothing.
bool GetDigital(int d, int n);
void SetDigital(int d, int n, bool on);

// Buffer elements (analog samples, digital words) of stored channel c: 0 for a channel outside
// 0..47.
int32_t ChannelBufferElements(int c);

// Zeroes stored channel c's buffer from element `from` to its end (what lies past the channel's
// InUse mark is zero already) and leaves InUse[c] at `from`: the elements before it are the
// caller's to fill.
void ClearChannelBufferFrom(int c, int32_t from);

// Writers of the sample buffers keep the InUse marks: the file and CSV readers and the new
// document do it themselves. Code that writes inside the record's time axis (the header's Length
// samples and each channel's window StartIndex .. StartIndex + CommonLength, as the viewer and the
// plug-ins do) need not: every load first raises the marks to those lengths. Code that writes a
// stored buffer past them calls NoteChannelBufferWritten with the end of what it wrote (analog:
// samples, digital: words), and code that writes a computed buffer NoteComputedBufferWritten.
void NoteChannelBufferWritten(int c, int32_t end);
void NoteComputedBufferWritten(int k, int32_t end);

// Raises every stored channel's InUse mark to the record's time axis as it stands: the header's
// Length and the channel's window. Each load calls it before it changes the store, and it counts
// as a change of every channel's samples (NoteAnalogSamplesChanged, NoteDigitalSamplesChanged).
void NoteRecordLengths();
// The same marks raised with no change of samples, for code that reads the stored buffers up to
// them and writes only buffers of its own (the computed channels): what is worked out from the
// samples and kept stays.
void RaiseRecordLengthMarks();

// Blocks that belong to one record and are built by other modules (report tables, memo and arrow
// lists, rich memo) register a clear function here once, at start-up or first use. Every
// ClearPerRecordBlocks() call (and so every new-document reset) runs them in registration order.
// The returned id can be passed to UnregisterPerRecordClear (tests, modules that go away).
int RegisterPerRecordClear(std::function<void()> clear);
void UnregisterPerRecordClear(int id);

// Releases what belongs to the previous record: the report text (length 0), the line-constant
// records (head total 12, LineConstCount 0), a zeroed view block, the cursor state
// (ResetCursorState), then every registered clear function.
void ClearPerRecordBlocks();

// The cursor state a record starts from when it brings none of its own: every cursor at the
// first sample and shown, cursor 1 the active one.
void ResetCursorState(ViewerState& d);

// Where cursor 1 waits at a record's trigger: the header's trigger sample, at least one cycle in
// (so that the one-cycle windows measure there), or -1 when that lies outside the record's time
// axis (the header's Length and the common axis) or the record has no samples per cycle.
int32_t TriggerCursorPosition(const RecordStore& s);

// New, empty document: resets header, stored channel records, buffers, phase-set names and the
// display state as a new document starts; relay records keep their values. Also clears the
// previous record's per-record blocks (ClearPerRecordBlocks). The analog and digital buffers are
// zeroed whole and stay marked as wholly in use: a new document is where tests and tools fill the
// store by hand, so the load after it clears whole buffers again.
void ResetRecordForNewDocument();

// Derives ZeroSeqChannelTable and LinePairTables from SouDat. keepZeroSeq 1 keeps the
// zero-sequence table as loaded.
void RebuildPhaseSets(int keepZeroSeq);
