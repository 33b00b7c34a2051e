// Channels moving between records through the clipboard: the ChannelClip block, built from the
// selected channels of the store and applied to the store again (in this or another viewer
// process).
//
// ChannelClip, little-endian, no padding:
//   u16 count, u16 first (channel number 0-47 of the first entry; below 16 the block starts with
//   analog channels), then count entries of 128 + 2 x Length bytes each: the channel record (its
//   DispOffset made relative to cursor 0 of the copying record, its Length that of the samples
//   that follow) and the samples area (analog: Length i16 samples from index 0; digital: the
//   ceil(Length / 16) bit words that hold the Length samples, the rest of the area zero).
//
// A block from another process is checked whole before anything in the store changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/RecordStore.h"

namespace clip {

inline constexpr const char* kClipFormat = "OSCWAVEDATA2";
inline constexpr size_t kClipHeaderSize = 4;
inline constexpr size_t kClipRecordSize = sizeof(OscChannelRecord);  // 128

struct ChannelRun {
    int first = -1;  // -1: no channel selected
    int count = 0;
};

// The first run of the selection: a selected channel with every directly following selected
// channel, searched among the analog channels first and among the digital channels only when no
// analog channel is selected. A run never crosses from analog into digital.
ChannelRun FirstRun(const ViewerState& d);

// The channels Copy and Cut take: the first run, continued with the selected digital channels
// from 16 on when the run is analog, reaches channel 15 and channel 16 is selected (so that a
// selection of everything copies everything). Empty when nothing is selected.
std::vector<int> CopyChannelList(const ViewerState& d);

// Copy All of Elements works only when the first run is one analog channel: that channel, or -1.
int CopyAllSourceChannel(const ViewerState& d);
// The selected analog channels in ascending order (the entries of Copy All of Elements once the
// element group is selected).
std::vector<int> SelectedAnalogChannels(const ViewerState& d);

// Bytes of the block for the given channels (the first entry names the block's first channel).
// Aligns the channel starts first; the channel records themselves are left unchanged. Each
// entry's Length is the channel's own Length clamped to the sample buffer. Empty for no channels.
std::vector<uint8_t> BuildChannelClip(RecordStore& st, const std::vector<int>& channels);

// Moves the waveform origin and every cursor by shift samples, the cursors clamped to
// [0, CommonLength - 1] (0 for an empty axis) and the origin to 0 and above.
void ShiftViewAfterRealign(RecordStore& st, int32_t shift);

struct CutResult {
    std::vector<uint8_t> block;  // empty when nothing was selected: the clipboard stays alone
    int32_t shift = 0;           // how far the common time axis moved (already applied)
};
// Cut: the block of CopyChannelList, then every cut channel cleared (its samples over the
// header's Length, digital channels in whole words, and its record reset to an empty channel
// carrying the header's date and rates). The view follows the realigned axis and the record is
// marked modified, also when nothing was selected. Computed channels are not rebuilt.
CutResult CutChannels(RecordStore& st);

enum class PasteOutcome {
    Pasted,
    NoTarget,          // "Copy area must be decided"
    DifferentType,     // "Copy area is different type from paste area"
    DifferentSize,     // "Copy area is different size from paste area"
    OutOfRange,        // "Copy area is out of range as paste area"
    FrequencyDiffers,  // "Sampling frequency is different"
    Malformed,         // the block is not a valid ChannelClip (no message)
};
// The message box text of a refusal; nullptr for Pasted and Malformed.
const char* PasteMessage(PasteOutcome outcome);

// Entry j of a checked block.
struct ClipEntry {
    size_t offset;   // of its channel record in the block
    int32_t length;  // samples, 0..kMaxSamples
};
struct ClipView {
    int count = 0;
    int first = 0;
    std::vector<ClipEntry> entries;
};
// Checks the whole block: at least the 4 header bytes, 1 to 48 entries, first + count <= 48, each
// entry's Length within 0..kMaxSamples and every entry inside the block. False leaves view empty.
bool ParseChannelClip(const uint8_t* data, size_t size, ClipView& view);

struct PasteReport {
    PasteOutcome outcome = PasteOutcome::Malformed;
    bool newRecord = false;  // the paste built a record in an empty store (path set, title due)
    int32_t shift = 0;       // how far the common time axis moved (view already shifted)
};
// Pastes the block at the first run of the selection. Every refusal leaves the record as it
// was. On success the record takes the channels, the time axis is realigned, the phase sets and
// computed channels are rebuilt on it and the view follows. A paste into an empty record (header
// Sample 0) builds a record with the first entry's date, length and rates, whose document and
// save path is the data folder's "Merged_data" folder with the name from the date bytes.
// Setting.bModified is left to the command, which sets it whatever the outcome.
PasteReport PasteChannelClip(RecordStore& st, const uint8_t* data, size_t size);

// "Merged_data" file name of a pasted record: the seven BCD date bytes as hexadecimal digit
// pairs, "ccyymmdd_hhmmss.osc".
std::string MergedRecordName(const uint8_t (&date)[7]);

}  // namespace clip
