// A bounded view of the viewer's record as a plug-in sees it through DlgHostData. Display state
// restored from a file (active cursor, cursor positions, set selection, phase tables, reference
// slot, label scheme) may hold any value, so every index goes through the checks here before a
// buffer is touched. A value that fails a check reads as "none", which the windows show as their
// dash form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/LineConstRecord.h"
#include "plugin/DlgHostData.h"
#include "record/ShownNames.h"

namespace plugin {

// Where a window asks the record's names for people (UTF-8): the viewer's record layer answers
// them (names::Shown). The viewer's own windows ask it directly; a plug-in asks the viewer
// through a message to its host window (kMsgRecordName). No answer (no viewer) reads the table's
// field as it stands.
class NameSource {
public:
    virtual ~NameSource() = default;
    // channel: the store's channel (0-55) for a channel's name or line; 0 for the other fields.
    virtual std::optional<std::string> Name(names::Field field, int channel) const = 0;
};

// One record of the loaded record's line-constant table, decoded.
using LineConstant = LineConstRecord;

class HostView {
public:
    HostView() = default;
    explicit HostView(const DlgHostData* data, const NameSource* names = nullptr)
        : d_(data), names_(names) {}

    bool Valid() const { return d_ != nullptr && d_->disp != nullptr && d_->setting != nullptr; }
    const DlgHostData* Data() const { return d_; }

    // Samples per cycle (0 when unset); sampling frequency in Hz (0 when no record).
    int32_t N() const;
    double Fs() const;
    int32_t CommonLength() const;

    const ViewerState* Disp() const { return d_ ? d_->disp : nullptr; }
    const ViewerSettings* Setting() const { return d_ ? d_->setting : nullptr; }

    // Setting values used by every window (defaults when the table is incomplete).
    int Language() const;
    int IsouMode() const;    // 0 lead, 1 lag
    int HenseiType() const;  // ratio side as stored (GetRatioFactor treats others as primary)
    int SecondCycle() const;
    int TimeMode() const;
    // "Flag_SouName" 0-2; any other value gives scheme 0.
    int LabelScheme() const;

    // The active cursor 0-8, or -1 when Disp.Active holds anything else.
    int ActiveCursor() const;
    // Position of cursor k (0-8) on the common time axis; false for another k.
    bool CursorPos(int k, int32_t& pos) const;
    // Position of the active cursor; false when there is no valid active cursor.
    bool ActivePos(int32_t& pos) const;

    // Channel record of stored channel c (0-47), or null.
    const OscChannelRecord* Channel(int c) const;

    // The record's names for people (UTF-8), as the name source answers them: the name and the
    // line (Element) of channel c (0-47 stored, 48-55 computed), the station and the group.
    // "" for a channel the table does not hold.
    std::string ChannelName(int c) const;
    std::string CircuitName(int c) const;
    std::string StationName() const;
    std::string DeviceName() const;

    // Pointer to the last sample of the one-cycle window of analog channel c ending at cursor
    // position p, or null unless 0 <= c <= 15, N >= 1, N <= p < CommonLength, StartIndex[c] >= 0
    // and StartIndex[c] + p < 132096.
    const int16_t* Window(int c, int32_t p) const;
    // Pointer to the sample of analog channel c at position p, the last of count samples that
    // all lie in the record and in the buffer: null unless 0 <= c <= 15, count >= 1,
    // count - 1 <= p < CommonLength, StartIndex[c] >= 0 and StartIndex[c] + p < 132096.
    const int16_t* Span(int c, int32_t p, int32_t count) const;
    // The sample itself (Span of one sample).
    const int16_t* Sample(int c, int32_t p) const { return Span(c, p, 1); }

    // The file header of the record, or null.
    const OscFileHeader* Header() const { return d_ ? d_->header : nullptr; }

    // Phase-set channel: entry (0-11) of the set selected by SouIndex[selection] (0 voltage,
    // 1 main-feeder current, 2 other-feeder current). -1 when the selection, the set index, the
    // entry or the stored channel number (0-15) is out of range.
    int SetChannel(int selection, int entry) const;

    // Channel of entry (0-11) of phase set `set` (0-based), or -1 when the set, the entry or the
    // stored channel number (0-15) is out of range.
    int PhaseSetChannel(int set, int entry) const;

    // Line-constant records of the loaded record: Setting.LineConstCount, or 0 when the table
    // pointer (or the pointer it designates) is null or the count is not positive.
    int LineConstantCount() const;
    // Record `index` decoded; false unless 0 <= index < LineConstantCount().
    bool LineConstantAt(int index, LineConstant& out) const;

    // Disp.Kijun_ch2 when it is 0-7, else -1.
    int ReferenceSlot() const;
    // Disp.Kijun_ch when it names an analog channel 0-15, else -1.
    int ReferenceChannel() const;

    // Computed channel k (0-7, 7 the residual voltage): its record, or null.
    const OscChannelRecord* ComputedChannel(int k) const;
    // Pointer to the sample of computed channel k at common-axis position p, the last of count
    // samples (computed channels are on the common axis, no StartIndex): null unless 0 <= k <= 7,
    // count >= 1, count - 1 <= p < CommonLength and p < 132096.
    const int16_t* ComputedSpan(int k, int32_t p, int32_t count) const;
    // Element slot (0-7) of relay registration reg (0-3), or null.
    const RelayElementRecord* Relay(int reg, int slot) const;
    // The locus settings block kept with the record (the plug-in writes it), or null.
    LocusSettings* LocusParams() const { return d_ ? d_->kPara : nullptr; }
    // The display state and settings for the few fields a plug-in writes back (recompute
    // request, modified flag); null when the table is incomplete.
    ViewerState* DispForWrite() const { return d_ ? d_->disp : nullptr; }
    ViewerSettings* SettingForWrite() const { return d_ ? d_->setting : nullptr; }

    // Pointer to the last sample of a window of `length` samples of analog channel c ending at
    // position p, or null unless 0 <= c <= 15, length >= 1, 0 <= p < CommonLength,
    // StartIndex[c] + p - length + 1 >= 0 and StartIndex[c] + p < 132096.
    const int16_t* WindowOf(int c, int32_t p, int64_t length) const;

    // The spectrum window's recompute request (Disp.SpectorFirst), the one display value a
    // window writes back; 0 without a table.
    int32_t SpectorFirst() const;
    void SetSpectorFirst(int32_t value) const;

private:
    std::string Name(names::Field field, int channel) const;

    const DlgHostData* d_ = nullptr;
    const NameSource* names_ = nullptr;
};

}  // namespace plugin
