// The waveform data file (".osc"): a 192-byte header, a 64-byte directory of absolute block
// offsets (0xFFFFFFFF = absent) and the blocks. OscFileReader fills the record store from a file
// (and hands a CSV text record to its reader); OscFileWriter writes the store back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/OscLayout.h"

class MessageSink;

// Directory entries.
enum OscBlock : int {
    kBlockChannels = 0,
    kBlockRelays = 1,
    kBlockParameters = 2,
    kBlockOldMemo = 3,
    kBlockPhaseTables = 5,
    kBlockMemo = 6,
    kBlockLineConst = 7,
    kBlockReport = 8,
    kBlockView = 9,
    kBlockRichMemo = 10,
};

constexpr size_t kOscHeaderAndDirectory = 0x100;
constexpr size_t kPhaseTableBlockSize = 280;
constexpr size_t kZeroSeqTableSize = 40;

// Bytes one stored channel takes in the channel block for a header Length.
size_t ChannelBlockBytes(int channel, int32_t length);

// The notice (CP932) shown when a file's memos come from the old memo block: saving makes them
// unreadable for older versions.
const std::string& OldMemoNotice();

// The notice (CP932) shown once after a load when the file ends before all of its data (a
// cut-off file): language 0 Japanese, any other English.
const std::string& TruncatedFileNotice(int language);

// The trace dump of a loaded file: 21 header lines, then five lines per stored record. Each line
// is at most 255 characters. dateFormat 1 orders dates year/month/day, else day/month/year.
std::vector<std::string> BuildTraceDump(const OscFileHeader& header,
                                        const OscChannelRecord* records, double frequency,
                                        int dateFormat);

// The largest file taken as a record (a waveform data file or a CSV text record). A waveform data
// file holds at most about 5 MB of channels (48 stored channels at the longest record) besides its
// memos, report and line constants; a CSV text record of the longest record is some tens of MB.
// A larger file is refused as too large, not read.
constexpr size_t kMaxRecordFileBytes = size_t{128} << 20;

class OscFileReader {
public:
    // Lines of the trace dump go to trace (when set and Setting.Flag_DataDump is 1).
    explicit OscFileReader(MessageSink& sink,
                           std::function<void(const std::string&)> trace = nullptr);

    // Reads the file's bytes and loads them; false when the file cannot be read or is refused
    // ("Cannot open the file" and the cause: missing, a folder, no regular file such as a named
    // pipe, larger than kMaxRecordFileBytes, ...).
    bool LoadFile(const std::string& nativePath);

    // The load of a whole file held in memory: a waveform data file or a CSV text record, told
    // apart by the first two words. A file that is refused ("Irregular file", or the CSV reader's
    // messages) returns false and leaves the store as it was. Every count and offset inside the
    // file is bounded by the bytes that are there; a block that runs past the end is read short,
    // its missing bytes as zero.
    bool Load(const uint8_t* data, size_t size);

    // True when the load was a CSV text record.
    bool WasCsv() const { return m_wasCsv; }

    // For a caller that reads only the stored channels and their samples (the COMTRADE writer):
    // a waveform data file's load then leaves the computed channels out (their Length 0) instead
    // of working them out from the samples. Everything else loads as before.
    void LeaveComputedChannelsOut() { m_computedChannels = false; }

private:
    bool LoadCsv(const uint8_t* data, size_t size);
    bool LoadOsc(const uint8_t* data, size_t size);

    MessageSink& m_sink;
    std::function<void(const std::string&)> m_trace;
    bool m_wasCsv = false;
    bool m_computedChannels = true;
};

// What a load of a record read from another format (a CSV text record, a COMTRADE record)
// finishes once its channels and samples are in the store: the previous record's blocks and
// line constants released, no computed channel, the phase sets and the time axis built, not
// modified, FileExist 1.
void FinishRecordFromText();

// Set by a load that restored a parameter block: the waveform pane then restores scroll
// position and scales from Disp. The pane clears it once consumed.
bool& ViewRestoreRequested();

class OscFileWriter {
public:
    explicit OscFileWriter(MessageSink& sink) : m_sink(sink) {}

    // The bytes of the store as a waveform data file; also puts the directory into the store and
    // sets Setting.bModified := 1.
    static void Build(std::vector<uint8_t>& out);

    // Writes the file through a temporary file in the same folder and renames it over the
    // target, creating the folder when missing. A failed save (a read-only target among others)
    // leaves an old file whole, reports through the sink and returns false.
    bool SaveFile(const std::string& nativePath);

private:
    MessageSink& m_sink;
};

// Writes bytes to path with platform::WriteFileAtomically (a link's target is replaced, a
// read-only file is refused, a replaced file keeps its mode); false on any failure, which leaves
// an old file whole.
bool WriteFileAtomically(const std::string& nativePath, const uint8_t* data, size_t size);
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& nativePath, std::vector<uint8_t>& out);
