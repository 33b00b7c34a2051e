#include "record/ComputedChannels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calc/Calc.h"
#include "common/Units.h"
#include "record/RecordStore.h"

int32_t AlignChannelStarts() {
    RecordStore& s = Store();
    const int64_t L = s.Header.Length;

    // The smallest offset among channels with data, searched from 2 x L.
    int64_t m = 2 * L;
    bool any = false;
    for (int c = 0; c < kStoredChannels; ++c) {
        const OscChannelRecord& r = s.Channels[c];
        if (r.Length > 0) {
            any = true;
            m = std::min<int64_t>(m, r.DispOffset);
        }
    }
    if (!any) m = 0;

    int64_t common = ClampLength(s.Header.Length);
    for (int c = 0; c < kStoredChannels; ++c) {
        const OscChannelRecord& r = s.Channels[c];
        if (r.Length > 0) {
            const int64_t start = std::clamp<int64_t>(int64_t{r.DispOffset} - m, 0, kMaxSamples);
            s.StartIndex[c] = static_cast<int32_t>(start);
            common = std::min<int64_t>(common, int64_t{r.Length} - start);
            // No window may reach past the end of the channel's buffer.
            common = std::min<int64_t>(common, kMaxSamples - start);
        } else {
            s.StartIndex[c] = 0;
        }
    }
    s.CommonLength = static_cast<int32_t>(std::max<int64_t>(common, 0));
    s.Disp.Start = 0;
    s.Disp.End = s.Header.Length;
    return static_cast<int32_t>(std::clamp<int64_t>(m, INT32_MIN, INT32_MAX));
}

namespace {

void SetSetName(char* field, const char* name) {
    // Set names hold at most 35 characters.
    std::memset(field, 0, kSetNameSize);
    std::memcpy(field, name, strnlen(name, kSetNameSize - 1));
}

void SetSetNameFromChannel(char* field, const OscChannelRecord& r) {
    char name[sizeof r.Name + 1];
    std::memcpy(name, r.Name, sizeof r.Name);
    name[sizeof r.Name] = 0;
    SetSetName(field, name);
}

// " No entry 1" .. " No entry10": the name of set k (1-based) while no channel names it, made
// once (every load names all ten sets so).
const char* EmptySetName(int k) {
    struct Names {
        char text[kPhaseSets][16];
        Names() {
            for (int i = 0; i < kPhaseSets; ++i)
                std::snprintf(text[i], sizeof text[i], " No entry%2d", i + 1);
        }
    };
    static const Names names;
    return names.text[k - 1];
}

bool IsAnalogChannel(int32_t ch) { return ch >= 0 && ch < kAnalogChannels; }

// Samples that can be read from channel ch starting at its StartIndex.
int32_t SamplesLeft(int32_t ch) {
    const int32_t start = std::clamp(Store().StartIndex[ch], 0, kMaxSamples);
    return kMaxSamples - start;
}

const int16_t* WaveStart(int32_t ch) {
    return Store().Analog[ch] + std::clamp(Store().StartIndex[ch], 0, kMaxSamples);
}

// Samples from channel ch's StartIndex on that may be nonzero: past them its buffer reads zero.
int32_t SamplesInUse(int32_t ch) {
    const RecordStore& s = Store();
    const int32_t start = std::clamp(s.StartIndex[ch], 0, kMaxSamples);
    return std::max(std::clamp(s.InUse[ch], 0, kMaxSamples) - start, 0);
}

// Computed slot k now holds its wave up to `built` and zero from there up to `count`: clears
// what the slot's buffer still held in that stretch and keeps its InUse mark.
void ZeroComputedStretch(int k, int32_t built, int32_t count) {
    RecordStore& s = Store();
    int32_t& used = s.ComputedInUse[k];
    const int32_t end = std::min(used, count);
    if (end > built) std::memset(s.Computed[k] + built, 0, (end - built) * sizeof(int16_t));
    used = used > count ? used : built;
}

}  // namespace

void BuildPhaseSetsFromChannels() {
    RecordStore& s = Store();
    ViewerState& d = s.Disp;
    for (int i = 0; i < kSelectedSets; ++i) d.SouIndex[i] = -1;
    for (int k = 1; k <= kPhaseSets; ++k) {
        const char* name = EmptySetName(k);
        SetSetName(d.SouNameV[k - 1], name);
        SetSetName(d.SouNameI1[k - 1], name);
        SetSetName(d.SouNameI2[k - 1], name);
        for (int e = 0; e < kSouDatEntries; ++e) d.SouDat[k - 1][e] = -1;
    }
    for (int i = 0; i < kAnalogChannels; ++i) {
        const OscChannelRecord& r = s.Channels[i];
        if (!IsPhaseUsableChannel(r)) continue;
        if (r.Line < 1 || r.Line > kPhaseSets) continue;
        const int set = r.Line - 1;
        int32_t* sou = d.SouDat[set];
        switch (r.Elem) {
            case 1:
            case 2:
            case 3:
            case 13: {
                const int entry = r.Elem == 13 ? kSouV0 : r.Elem - 1;
                sou[entry] = i;
                if (d.SouNameV[set][0] == ' ') SetSetNameFromChannel(d.SouNameV[set], r);
                if (d.SouIndex[0] == -1) d.SouIndex[0] = set;
                break;
            }
            case 4:
            case 5:
            case 6:
            case 14: {
                int main = 0, other = 0;
                switch (r.Elem) {
                    case 4:
                        main = kSouIa;
                        other = kSouIaOther;
                        break;
                    case 5:
                        main = kSouIb;
                        other = kSouIbOther;
                        break;
                    case 6:
                        main = kSouIc;
                        other = kSouIcOther;
                        break;
                    default:
                        main = kSouI0;
                        other = kSouI0Other;
                        break;
                }
                sou[main] = i;
                sou[other] = i;
                if (d.SouNameI1[set][0] == ' ') {
                    SetSetNameFromChannel(d.SouNameI1[set], r);
                    SetSetNameFromChannel(d.SouNameI2[set], r);
                }
                if (d.SouIndex[1] == -1) d.SouIndex[1] = set;
                if (d.SouIndex[2] == -1 && d.SouIndex[1] != set) d.SouIndex[2] = set;
                break;
            }
            default: break;
        }
    }
    for (int i = 0; i < kSelectedSets; ++i)
        if (d.SouIndex[i] == -1) d.SouIndex[i] = 0;
}

namespace {

// The selected set of side 0 (voltage) or 1 (current); an index restored out of range reads set 0.
const int32_t* SelectedSet(int which) {
    const ViewerState& d = Store().Disp;
    int32_t index = d.SouIndex[which];
    if (index < 0 || index >= kPhaseSets) index = 0;
    return d.SouDat[index];
}

void BuildDifferenceSlot(int slot, uint16_t code, int32_t a, int32_t b) {
    RecordStore& s = Store();
    OscChannelRecord& out = s.Channels[kStoredChannels + slot];
    if (!IsAnalogChannel(a) || !IsAnalogChannel(b)) {
        out.Length = 0;
        return;
    }
    const int32_t count = std::min(
        {static_cast<int32_t>(ClampLength(s.Channels[a].Length)), SamplesLeft(a), SamplesLeft(b)});
    // Where both sources read zero so does their difference, halved or not, and zeros never
    // overflow: only the stretch before that is computed.
    const int32_t built = std::min(count, std::max(SamplesInUse(a), SamplesInUse(b)));
    const int32_t f = MakeDifferenceWave(s.Computed[slot], WaveStart(a), WaveStart(b), built);
    ZeroComputedStretch(slot, built, count);
    out = s.Channels[a];
    out.Elem = code;
    out.Conv = out.Conv / f;
}

// The builds themselves, over the sources' marks as they stand.
void BuildLineToLineSlots() {
    const int32_t* v = SelectedSet(0);
    const int32_t* c = SelectedSet(1);
    BuildDifferenceSlot(0, 7, v[kSouVa], v[kSouVb]);
    BuildDifferenceSlot(1, 8, v[kSouVb], v[kSouVc]);
    BuildDifferenceSlot(2, 9, v[kSouVc], v[kSouVa]);
    BuildDifferenceSlot(3, 10, c[kSouIa], c[kSouIb]);
    BuildDifferenceSlot(4, 11, c[kSouIb], c[kSouIc]);
    BuildDifferenceSlot(5, 12, c[kSouIc], c[kSouIa]);
}

void BuildResidualSlot() {
    RecordStore& s = Store();
    OscChannelRecord& out = s.Channels[kStoredChannels + kComputedResidualSlot];
    const int32_t* v = SelectedSet(0);
    const int32_t a = v[kSouVa], b = v[kSouVb], c = v[kSouVc];
    if (!IsAnalogChannel(a) || !IsAnalogChannel(b) || !IsAnalogChannel(c)) {
        out.Length = 0;
        return;
    }
    const int32_t count = std::min({static_cast<int32_t>(ClampLength(s.Channels[a].Length)),
                                    SamplesLeft(a), SamplesLeft(b), SamplesLeft(c)});
    // The sum of three zeros is zero, a third of it too.
    const int32_t built =
        std::min(count, std::max({SamplesInUse(a), SamplesInUse(b), SamplesInUse(c)}));
    const int32_t f = MakeResidualWave(s.Computed[kComputedResidualSlot], WaveStart(a),
                                       WaveStart(b), WaveStart(c), built);
    ZeroComputedStretch(kComputedResidualSlot, built, count);
    out = s.Channels[a];
    out.Elem = 13;
    out.Conv = out.Conv / f;
}

}  // namespace

void BuildLineToLineChannels() {
    // The sources' marks cover whatever was written on the time axis (their samples stay as they
    // are: what is kept from them holds).
    RaiseRecordLengthMarks();
    BuildLineToLineSlots();
}

void BuildResidualChannel() {
    RaiseRecordLengthMarks();
    BuildResidualSlot();
}

void BuildComputedChannelsOfReadRecord() {
    BuildLineToLineSlots();
    BuildResidualSlot();
    NoteRecordLengths();
}
