/*
 * Moves selected channels through the clipboard as a ChannelClip block. FirstRun and
 * CopyChannelList choose the channels from the selection. BuildChannelClip serializes their
 * records and samples, with each DispOffset rewritten against the aligned axis and cursor 0.
 * CutChannels builds that block, then empties the channels. PasteChannelClip has ParseChannelClip
 * check the whole block, refuses mismatches before touching the store, then writes the channels,
 * converts their offsets back, rebuilds the phase sets and computed channels, and shifts the view
 * by how far AlignChannelStarts moved the axis.
 */
#include "record/ChannelClip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "record/ComputedChannels.h"
#include "record/DocPaths.h"
#include "record/SampleEnvelope.h"

namespace clip {

namespace {

// Offset of Length inside a channel record, so the parser can read an entry's length straight from
// the block without copying the record.
constexpr size_t kLengthField = offsetof(OscChannelRecord, Length);

// Offset and cursor sums are done in int64 and pinned to the int32 range instead of wrapping:
// INT32_MAX + 1 stays INT32_MAX.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Words of the bit buffer that hold n digital samples.
int WordsFor(int n) { return (n + 15) / 16; }

// Little-endian byte by byte whatever the host order, as the block format requires.
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// memcpy allows an unaligned read inside the block.
int32_t GetI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Keeps a cursor inside [0, commonLength - 1]; for an empty axis (commonLength 0) last is 0, so
// every cursor becomes 0.
int ClampCursor(int64_t v, int32_t commonLength) {
    const int64_t last = std::max<int32_t>(commonLength - 1, 0);
    return static_cast<int>(std::clamp<int64_t>(v, 0, last));
}

}  // namespace

// The inner while advances c past the run and the break ends the search, so only the first run
// counts: Select at 3, 4 and 6 gives first 3, count 2.
ChannelRun FirstRun(const ViewerState& d) {
    auto runFrom = [&](int lo, int hi) {
        ChannelRun run;
        for (int c = lo; c < hi; ++c) {
            if (d.Select[c] == 0) continue;
            run.first = c;
            while (c < hi && d.Select[c] != 0) {
                ++run.count;
                ++c;
            }
            break;
        }
        return run;
    };
    ChannelRun run = runFrom(0, kAnalogChannels);
    if (run.count == 0) run = runFrom(kAnalogChannels, kStoredChannels);
    return run;
}

// With 10 to 17 and 19 selected, the list is 10 to 17: the digital continuation stops at the first
// unselected channel.
std::vector<int> CopyChannelList(const ViewerState& d) {
    std::vector<int> list;
    const ChannelRun run = FirstRun(d);
    if (run.count == 0) return list;
    for (int c = run.first; c < run.first + run.count; ++c) list.push_back(c);
    // Continues into digital only when the analog run ends exactly at the last analog channel.
    if (run.first + run.count == kAnalogChannels)
        for (int c = kAnalogChannels; c < kStoredChannels && d.Select[c] != 0; ++c)
            list.push_back(c);
    return list;
}

// A run of two channels, or a run of one digital channel, gives -1.
int CopyAllSourceChannel(const ViewerState& d) {
    const ChannelRun run = FirstRun(d);
    return (run.count == 1 && run.first < kAnalogChannels) ? run.first : -1;
}

std::vector<int> SelectedAnalogChannels(const ViewerState& d) {
    std::vector<int> list;
    for (int c = 0; c < kAnalogChannels; ++c)
        if (d.Select[c] != 0) list.push_back(c);
    return list;
}

// Every index is checked before any size is summed, so a bad channel yields an empty block rather
// than a partial one.
std::vector<uint8_t> BuildChannelClip(RecordStore& st, const std::vector<int>& channels) {
    std::vector<uint8_t> block;
    if (channels.empty()) return block;
    for (int c : channels)
        if (c < 0 || c >= kStoredChannels) return block;

    // Each entry is as long as its own channel's samples.
    size_t size = kClipHeaderSize;
    // Digital entries also reserve 2 x Length bytes, though only their words are copied; assign
    // zero-fills the remainder.
    for (int c : channels) size += kClipRecordSize + 2 * size_t(ClampLength(st.Channels[c].Length));
    block.assign(size, 0);
    // Header: entry count, then the first channel's number.
    PutU16(block.data(), static_cast<uint16_t>(channels.size()));
    PutU16(block.data() + 2, static_cast<uint16_t>(channels.front()));

    // m is the smallest DispOffset among channels with data (0 when none has any).
    const int32_t m = AlignChannelStarts();
    uint8_t* p = block.data() + kClipHeaderSize;
    for (int c : channels) {
        // A copy, so the store's record keeps its own DispOffset and Length.
        OscChannelRecord rec = st.Channels[c];
        const int length = ClampLength(rec.Length);
        rec.Length = length;
        // Stored offset = DispOffset - m + cursor 0: offset 500, m 200, cursor 0 at 50 gives 350.
        rec.DispOffset = Saturate(int64_t{rec.DispOffset} - m + st.Disp.NewLine[0]);
        std::memcpy(p, &rec, kClipRecordSize);
        uint8_t* samples = p + kClipRecordSize;
        if (c < kAnalogChannels) {
            std::memcpy(samples, st.Analog[c], 2 * size_t(length));
        } else {
            // Whole words, so that no trailing sample is lost; the rest of the area stays zero.
            std::memcpy(samples, st.Digital[c - kAnalogChannels], 2 * size_t(WordsFor(length)));
        }
        p += kClipRecordSize + 2 * size_t(length);
    }
    return block;
}

// Time gets shift added and is held at 0 from below: Time 10 with shift -30 becomes 0.
void ShiftViewAfterRealign(RecordStore& st, int32_t shift) {
    ViewerState& d = st.Disp;
    d.Time = Saturate(std::max<int64_t>(int64_t{d.Time} + shift, 0));
    for (int32_t& cursor : d.NewLine)
        cursor = ClampCursor(int64_t{cursor} + shift, st.CommonLength);
}

// m0 is taken before the cut; the block itself realigns again, which leaves m unchanged because
// nothing has been cleared yet.
CutResult CutChannels(RecordStore& st) {
    CutResult result;
    const int32_t m0 = AlignChannelStarts();
    const std::vector<int> channels = CopyChannelList(st.Disp);
    if (!channels.empty()) {
        result.block = BuildChannelClip(st, channels);
        const OscFileHeader& h = st.Header;
        // Samples are cleared over the header's Length, not each channel's own Length.
        const int length = ClampLength(h.Length);
        for (int c : channels) {
            if (c < kAnalogChannels) {
                std::memset(st.Analog[c], 0, 2 * size_t(length));
                // Tells the sample bookkeeping the buffer changed; digital channels are reported
                // by their digital index.
                NoteAnalogSamplesChanged(c);
            } else {
                std::memset(st.Digital[c - kAnalogChannels], 0, 2 * size_t(WordsFor(length)));
                NoteDigitalSamplesChanged(c - kAnalogChannels);
            }
            OscChannelRecord& r = st.Channels[c];
            std::memset(r.Name, 0, sizeof r.Name);
            std::memset(r.Element, 0, sizeof r.Element);
            r.Elem = 0;
            r.Line = 0;
            r.Unit = 0;
            r.Calib = 0.0;
            r.Hosei = 0.0;
            r.color = 11;
            r.DispOffset = 0;
            // Length 0 takes the channel out of AlignChannelStarts' minimum and common length.
            r.Length = 0;
            r.type = 0x10;
            r.Width = 1.0;
            r.RatioOsc = 1;
            std::memcpy(r.Date, h.Date, sizeof r.Date);
            r.DataSample = h.DataSample;
            r.Sample = h.Sample;
            r.Cyc = h.Cyc;
        }
    }
    // The shift is the change in the smallest data offset caused by the channels dropping out.
    result.shift = Saturate(int64_t{AlignChannelStarts()} - m0);
    ShiftViewAfterRealign(st, result.shift);
    // Set even when nothing was selected, since the realignment runs anyway.
    st.Setting.bModified = 1;
    return result;
}

const char* PasteMessage(PasteOutcome outcome) {
    switch (outcome) {
        case PasteOutcome::NoTarget: return "Copy area must be decided";
        case PasteOutcome::DifferentType: return "Copy area is different type from paste area";
        case PasteOutcome::DifferentSize: return "Copy area is different size from paste area";
        case PasteOutcome::OutOfRange: return "Copy area is out of range as paste area";
        case PasteOutcome::FrequencyDiffers: return "Sampling frequency is different";
        case PasteOutcome::Pasted:
        case PasteOutcome::Malformed: break;
    }
    return nullptr;
}

// Each step checks the bytes left before advancing at, so at never passes size and size - at never
// underflows.
bool ParseChannelClip(const uint8_t* data, size_t size, ClipView& view) {
    view = ClipView{};
    if (data == nullptr || size < kClipHeaderSize) return false;
    const int count = GetU16(data);
    const int first = GetU16(data + 2);
    if (count < 1 || count > kStoredChannels || first + count > kStoredChannels) return false;
    std::vector<ClipEntry> entries;
    entries.reserve(size_t(count));
    size_t at = kClipHeaderSize;
    for (int j = 0; j < count; ++j) {
        if (size - at < kClipRecordSize) return false;
        const int32_t length = GetI32(data + at + kLengthField);
        if (length < 0 || length > kMaxSamples) return false;
        // Divides the bytes left instead of multiplying length, avoiding overflow: 135 bytes left
        // with length 4 gives 7 / 2 = 3 < 4, rejected.
        if ((size - at - kClipRecordSize) / 2 < size_t(length)) return false;
        entries.push_back({at, length});
        at += kClipRecordSize + 2 * size_t(length);
    }
    view.count = count;
    view.first = first;
    view.entries = std::move(entries);
    return true;
}

// %02x prints each BCD byte as its two decimal digits: byte 0x15 becomes "15".
std::string MergedRecordName(const uint8_t (&date)[7]) {
    char name[32];
    std::snprintf(name, sizeof name, "%02x%02x%02x%02x_%02x%02x%02x.osc", date[0], date[1], date[2],
                  date[3], date[4], date[5], date[6]);
    return name;
}

// Refusals are checked in order: no target, malformed, kind, size, range, per-entry kind,
// frequency.
PasteReport PasteChannelClip(RecordStore& st, const uint8_t* data, size_t size) {
    PasteReport report;
    ViewerState& d = st.Disp;
    const ChannelRun target = FirstRun(d);
    if (target.count == 0) {
        report.outcome = PasteOutcome::NoTarget;
        return report;
    }
    ClipView view;
    if (!ParseChannelClip(data, size, view)) return report;  // Malformed

    const int t = target.first, k = target.count;
    const int n = view.count, f = view.first;
    if ((f < kAnalogChannels) != (t < kAnalogChannels)) {
        report.outcome = PasteOutcome::DifferentType;
        return report;
    }
    // A single selected channel takes a block of any count starting there; a wider selection must
    // match the count.
    if (n != k && k != 1) {
        report.outcome = PasteOutcome::DifferentSize;
        return report;
    }
    // From target 1 to 15 the block must end by channel 16; from 0 or a digital target it may
    // reach the shown digital channels: target 14 with 3 entries is out of range.
    if (k == 1) {
        const int shown = std::clamp<int>(d.DcChannelsShown, 0, kDigitalChannels);
        const bool analogOnly = t >= 1 && t < kAnalogChannels;
        const int end = analogOnly ? kAnalogChannels : kAnalogChannels + shown;
        if (t + n > end) {
            report.outcome = PasteOutcome::OutOfRange;
            return report;
        }
    }
    // Every entry lands on a channel of its own kind (a block running from analog into digital
    // is pasted only where the kinds line up).
    for (int j = 0; j < n; ++j)
        if ((f + j < kAnalogChannels) != (t + j < kAnalogChannels)) {
            report.outcome = PasteOutcome::DifferentType;
            return report;
        }

    OscChannelRecord r;
    std::memcpy(&r, data + view.entries[0].offset, kClipRecordSize);
    const bool empty = st.Header.Sample == 0;
    // Checked before anything changes, so that a refused paste leaves the record as it was.
    if (!empty && r.Sample != st.Header.Sample) {
        report.outcome = PasteOutcome::FrequencyDiffers;
        return report;
    }

    const int32_t m0 = AlignChannelStarts();
    // An empty store takes the first entry's rates, length and date, and cursor 0 is set to its
    // DispOffset.
    if (empty) {
        for (int c = 0; c < kStoredChannels; ++c) {
            st.Channels[c].Sample = r.Sample;
            st.Channels[c].Cyc = r.Cyc;
            st.Channels[c].Length = r.Length;
        }
        OscFileHeader& h = st.Header;
        std::memcpy(h.Date, r.Date, sizeof h.Date);
        h.DataSample = r.DataSample;
        h.Cyc = r.Cyc;
        h.Length = r.Length;
        h.Sample = r.Sample;
        st.SamplingFrequency = r.Sample;
        st.SamplesPerCycle = r.Cyc;
        d.NewLine[0] = r.DispOffset;
        SetDocumentPaths(MergedDataCandidate(st.DataFolder, MergedRecordName(h.Date)));
        report.newRecord = true;
    } else if (st.Header.Length < r.Length) {
        st.Header.DataSample = r.DataSample;
        st.Header.Length = r.Length;
    }

    for (int j = 0; j < n; ++j) {
        const int i = t + j;
        const ClipEntry& e = view.entries[size_t(j)];
        std::memcpy(&st.Channels[i], data + e.offset, kClipRecordSize);
        const uint8_t* samples = data + e.offset + kClipRecordSize;
        // The channel may be longer than the record: its in-use mark covers what it brought.
        if (i < kAnalogChannels) {
            // The whole buffer is zeroed first, so nothing of the former channel remains past the
            // entry's samples.
            std::memset(st.Analog[i], 0, sizeof st.Analog[i]);
            std::memcpy(st.Analog[i], samples, 2 * size_t(e.length));
            NoteChannelBufferWritten(i, e.length);
            d.SrcLine[i] = 0;
        } else {
            uint16_t* words = st.Digital[i - kAnalogChannels];
            std::memset(words, 0, sizeof st.Digital[0]);
            std::memcpy(words, samples, 2 * size_t(WordsFor(e.length)));
            // Digital in-use marks are counted in words.
            NoteChannelBufferWritten(i, WordsFor(e.length));
        }
    }
    // Runs only after every record is in place; inverts the copy's conversion: 350 + m0 100 -
    // cursor 0 at 30 gives 420.
    for (int j = 0; j < n; ++j) {
        OscChannelRecord& rec = st.Channels[t + j];
        rec.DispOffset = Saturate(int64_t{rec.DispOffset} + m0 - d.NewLine[0]);
    }

    d.FileExist = 1;
    report.shift = Saturate(int64_t{AlignChannelStarts()} - m0);
    // The phase sets and computed channels follow the new channels on the realigned axis.
    BuildPhaseSetsFromChannels();
    BuildLineToLineChannels();
    BuildResidualChannel();
    ShiftViewAfterRealign(st, report.shift);
    report.outcome = PasteOutcome::Pasted;
    return report;
}

}  // namespace clip
