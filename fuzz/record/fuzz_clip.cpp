// The channel clipboard block, which any program can put on the clipboard: parsed and pasted into
// a small record in memory (or into an empty store) at a selection the input chooses. Inputs whose
// second byte is even patch a well-formed block copied from the record, so the paste gets past the
// block's checks without a seed corpus.
//
// Input: byte 0 bit 0 pastes into an empty store, bit 1 picks raw bytes over a patched block,
// bit 2 shows 30 digital channels instead of 32; bytes 1-6 the selection of the 48 channels; in a
// patched block bytes 7 and 8 its first channel and count, then (offset, byte) patches.
//
// After every paste: a refusal leaves the record as it was; a paste that went through obeyed the
// kind, size and range rules of the selection, its channels hold the block's records and samples,
// and every buffer's in-use mark covers what was written into it; the channels outside the paste
// keep their records and samples (nothing ran over from one buffer into the next).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "FuzzInput.h"
#include "record/ChannelClip.h"
#include "record/ComputedChannels.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

namespace {

constexpr int kBaseLength = 64;
constexpr int kBaseWords = (kBaseLength + 15) / 16;

// What a paste may change, and the base record's samples.
struct Held {
    OscFileHeader header;
    OscChannelRecord channels[kAllChannels];
    ViewerState disp;
    ViewerSettings setting;
    int32_t startIndex[kStoredChannels];
    int32_t inUse[kStoredChannels];
    double fs;
    int32_t samplesPerCycle;
    int32_t commonLength;
    int16_t analog[kAnalogChannels][kBaseLength];
    uint16_t digital[kDigitalChannels][kBaseWords];
};

void Take(Held& h) {
    std::memset(&h, 0, sizeof h);  // padding too: two takes are compared whole
    RecordStore& s = Store();
    std::memcpy(&h.header, &s.Header, sizeof h.header);
    std::memcpy(h.channels, s.Channels, sizeof h.channels);
    std::memcpy(&h.disp, &s.Disp, sizeof h.disp);
    std::memcpy(&h.setting, &s.Setting, sizeof h.setting);
    std::memcpy(h.startIndex, s.StartIndex, sizeof h.startIndex);
    std::memcpy(h.inUse, s.InUse, sizeof h.inUse);
    h.fs = s.SamplingFrequency;
    h.samplesPerCycle = s.SamplesPerCycle;
    h.commonLength = s.CommonLength;
    for (int c = 0; c < kAnalogChannels; ++c)
        std::memcpy(h.analog[c], s.Analog[c], sizeof h.analog[c]);
    for (int d = 0; d < kDigitalChannels; ++d)
        std::memcpy(h.digital[d], s.Digital[d], sizeof h.digital[d]);
}

const Held& Base() {
    static Held* base = [] {
        SyntheticRecordOptions o;
        o.length = kBaseLength;
        o.trigger = kBaseLength / 2;
        FillSyntheticRecord(o);
        // Only the record's own samples are in use, so that a restore clears no more than a
        // paste wrote.
        for (int c = 0; c < kStoredChannels; ++c)
            ClearChannelBufferFrom(c, c < kAnalogChannels ? kBaseLength : kBaseWords);
        Held* h = new Held;
        Take(*h);
        return h;
    }();
    return *base;
}

void Restore(const Held& h) {
    RecordStore& s = Store();
    std::memcpy(&s.Header, &h.header, sizeof h.header);
    std::memcpy(s.Channels, h.channels, sizeof h.channels);
    std::memcpy(&s.Disp, &h.disp, sizeof h.disp);
    std::memcpy(&s.Setting, &h.setting, sizeof h.setting);
    std::memcpy(s.StartIndex, h.startIndex, sizeof h.startIndex);
    s.SamplingFrequency = h.fs;
    s.SamplesPerCycle = h.samplesPerCycle;
    s.CommonLength = h.commonLength;
    for (int c = 0; c < kStoredChannels; ++c) ClearChannelBufferFrom(c, 0);
    for (int c = 0; c < kAnalogChannels; ++c)
        std::memcpy(s.Analog[c], h.analog[c], sizeof h.analog[c]);
    for (int d = 0; d < kDigitalChannels; ++d)
        std::memcpy(s.Digital[d], h.digital[d], sizeof h.digital[d]);
    std::memcpy(s.InUse, h.inUse, sizeof h.inUse);
}

// The block Copy makes of channels first .. first + count - 1 of the base record, made once.
const std::vector<uint8_t>& CopiedBlock(int first, int count) {
    static std::map<int, std::vector<uint8_t>> made;
    auto [it, fresh] = made.try_emplace(first * 64 + count);
    if (fresh) {
        std::vector<int> channels;
        for (int c = first; c < first + count; ++c) channels.push_back(c);
        it->second = clip::BuildChannelClip(Store(), channels);
        Restore(Base());
    }
    return it->second;
}

bool SameRecordApartFromOffset(OscChannelRecord a, OscChannelRecord b) {
    a.DispOffset = b.DispOffset = 0;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const Held& base = Base();
    Restore(base);
    RecordStore& s = Store();

    std::vector<uint8_t> block;
    if ((data[0] & 2) == 0 && size >= 9) {
        const int first = data[7] % kStoredChannels;
        const int count = 1 + data[8] % (kStoredChannels - first);
        block = CopiedBlock(first, count);
        ApplyPatches(block, data, size, 9);
    } else {
        block.assign(data + 7, data + size);
    }

    if (data[0] & 1) {
        s.Header.Sample = 0;
        s.SamplingFrequency = 0.0;
    }
    s.Disp.DcChannelsShown = (data[0] & 4) ? 30 : 32;
    for (int c = 0; c < kStoredChannels; ++c) s.Disp.Select[c] = (data[1 + c / 8] >> (c % 8)) & 1;

    Held before;
    Take(before);
    const clip::ChannelRun target = clip::FirstRun(s.Disp);
    clip::ClipView view;
    const bool parsed = clip::ParseChannelClip(block.data(), block.size(), view);
    const clip::PasteReport report = clip::PasteChannelClip(s, block.data(), block.size());

    if (target.count == 0 && report.outcome != clip::PasteOutcome::NoTarget) __builtin_trap();
    if (target.count > 0 && !parsed && report.outcome != clip::PasteOutcome::Malformed)
        __builtin_trap();

    if (report.outcome != clip::PasteOutcome::Pasted) {
        // A refusal leaves everything as it was.
        Held after;
        Take(after);
        if (std::memcmp(&before, &after, sizeof before) != 0) __builtin_trap();
        return 0;
    }

    const int t = target.first, k = target.count, n = view.count, f = view.first;
    if (!parsed || (f < kAnalogChannels) != (t < kAnalogChannels)) __builtin_trap();
    if (n != k && k != 1) __builtin_trap();
    // A block pasted from one selected channel on stays within the shown channels; a block pasted
    // over a selection of its own size lands on the selected (stored) channels.
    const int end = (t >= 1 && t < kAnalogChannels) ? kAnalogChannels
                                                    : kAnalogChannels + s.Disp.DcChannelsShown;
    if (k == 1 && t + n > end) __builtin_trap();
    if (t + n > kStoredChannels) __builtin_trap();

    for (int c = 0; c < kStoredChannels; ++c) {
        const bool pasted = c >= t && c < t + n;
        if (!pasted) {
            // A paste into an empty store gives every channel the block's rates and length.
            OscChannelRecord expected = before.channels[c];
            if (report.newRecord) {
                expected.Sample = s.Channels[c].Sample;
                expected.Cyc = s.Channels[c].Cyc;
                expected.Length = s.Channels[c].Length;
            }
            // (Its in-use mark may rise with the record's length, never fall.)
            if (std::memcmp(&s.Channels[c], &expected, sizeof expected) != 0 ||
                s.InUse[c] < before.inUse[c])
                __builtin_trap();
            const bool same = c < kAnalogChannels
                                  ? std::memcmp(s.Analog[c], before.analog[c],
                                                sizeof before.analog[c]) == 0
                                  : std::memcmp(s.Digital[c - kAnalogChannels],
                                                before.digital[c - kAnalogChannels],
                                                sizeof before.digital[0]) == 0;
            if (!same) __builtin_trap();
            continue;
        }
        const clip::ClipEntry& e = view.entries[size_t(c - t)];
        OscChannelRecord entry;
        std::memcpy(&entry, block.data() + e.offset, sizeof entry);
        if (!SameRecordApartFromOffset(s.Channels[c], entry)) __builtin_trap();
        const uint8_t* samples = block.data() + e.offset + clip::kClipRecordSize;
        const int32_t elements = c < kAnalogChannels ? e.length : (e.length + 15) / 16;
        const void* held = c < kAnalogChannels
                               ? static_cast<const void*>(s.Analog[c])
                               : static_cast<const void*>(s.Digital[c - kAnalogChannels]);
        if (std::memcmp(held, samples, 2 * size_t(elements)) != 0) __builtin_trap();
        if (s.InUse[c] < elements) __builtin_trap();  // a later load would keep stale samples
    }
    OscChannelRecord first;
    std::memcpy(&first, block.data() + view.entries[0].offset, sizeof first);
    if (s.Header.Sample != first.Sample) __builtin_trap();
    return 0;
}
