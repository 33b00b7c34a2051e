#include "record/RecordStore.h"
#include "record/SampleEnvelope.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

// The parameter block writes raw bytes into these blocks by element size; keep them plain data.
static_assert(std::is_trivially_copyable_v<ViewerState>);
static_assert(std::is_trivially_copyable_v<ViewerSettings>);
static_assert(std::is_trivially_copyable_v<LocusSettings>);
static_assert(sizeof(ViewerState::SouDat[0]) == 48);
static_assert(sizeof(ViewerState::SouNameV[0]) == 36);
static_assert(sizeof(ViewerState::SrcLine[0]) == 2);
static_assert(sizeof(ViewerSettings::Vn_ch[0]) == 4);
static_assert(sizeof(ViewerSettings::ModemIni1) == 64);
static_assert(sizeof(ViewerSettings::FD_DRIVE) == 1);
static_assert(sizeof(RecordStore::ViewBlock) == kViewBlockSize);

namespace {

void MarkBuffersWhollyInUse(RecordStore& s) {
    for (int c = 0; c < kStoredChannels; ++c) s.InUse[c] = ChannelBufferElements(c);
    for (int32_t& k : s.ComputedInUse) k = kMaxSamples;
}

}  // namespace

RecordStore& Store() {
    // Static storage: allocated zero-filled once, never moved or freed while the program runs.
    // Nothing is assumed about the buffers until the store itself has cleared them.
    static RecordStore store{};
    static const bool marked = (MarkBuffersWhollyInUse(store), true);
    (void)marked;
    return store;
}

int32_t ChannelBufferElements(int c) {
    if (c < 0 || c >= kStoredChannels) return 0;
    return c < kAnalogChannels ? kMaxSamples : kDigitalWords;
}

namespace {

// Elements of channel c's buffer that hold its first `samples` samples.
int32_t ElementsOfSamples(int c, int64_t samples) {
    const int64_t n = std::clamp<int64_t>(samples, 0, kMaxSamples);
    return static_cast<int32_t>(c < kAnalogChannels ? n : (n + 15) / 16);
}

}  // namespace

void ClearChannelBufferFrom(int c, int32_t from) {
    const int32_t size = ChannelBufferElements(c);
    if (size == 0) return;
    RecordStore& s = Store();
    from = std::clamp(from, 0, size);
    const int32_t used = std::clamp(s.InUse[c], 0, size);
    if (used > from) {
        if (c < kAnalogChannels) {
            std::memset(s.Analog[c] + from, 0, (used - from) * sizeof(int16_t));
        } else {
            std::memset(s.Digital[c - kAnalogChannels] + from, 0, (used - from) * sizeof(uint16_t));
        }
    }
    s.InUse[c] = from;
    if (c < kAnalogChannels)
        NoteAnalogSamplesChanged(c);
    else
        NoteDigitalSamplesChanged(c - kAnalogChannels);
}

void NoteChannelBufferWritten(int c, int32_t end) {
    const int32_t size = ChannelBufferElements(c);
    if (size == 0) return;
    RecordStore& s = Store();
    s.InUse[c] = std::max(s.InUse[c], std::clamp(end, 0, size));
    if (c < kAnalogChannels)
        NoteAnalogSamplesChanged(c);
    else
        NoteDigitalSamplesChanged(c - kAnalogChannels);
}

void NoteComputedBufferWritten(int k, int32_t end) {
    if (k < 0 || k >= kComputedChannels) return;
    RecordStore& s = Store();
    s.ComputedInUse[k] = std::max(s.ComputedInUse[k], std::clamp(end, 0, kMaxSamples));
}

void NoteRecordLengths() {
    RaiseRecordLengthMarks();
    NoteAnalogSamplesChanged();
    NoteDigitalSamplesChanged();
}

void RaiseRecordLengthMarks() {
    // NoteChannelBufferWritten's mark for every stored channel, in one pass: each load and each
    // computed-channel build runs it.
    RecordStore& s = Store();
    for (int c = 0; c < kStoredChannels; ++c) {
        int64_t end = s.Header.Length;
        if (s.CommonLength > 0)
            end = std::max<int64_t>(end, int64_t{s.StartIndex[c]} + s.CommonLength);
        s.InUse[c] = std::max(s.InUse[c], ElementsOfSamples(c, end));
    }
}

bool GetDigital(int d, int n) {
    if (d < 0 || d >= kDigitalChannels || n < 0 || n >= kMaxSamples) return false;
    return GetDigitalSample(Store().Digital[d], n);
}

void SetDigital(int d, int n, bool on) {
    if (d < 0 || d >= kDigitalChannels || n < 0 || n >= kMaxSamples) return;
    SetDigitalSample(Store().Digital[d], n, on);
    NoteDigitalSamplesChanged(d);
}

namespace {

struct ClearHook {
    int id;
    std::function<void()> fn;
};

// The registered hooks as one list that is never changed once made: registering or
// unregistering makes a new one. A clear runs the list that stood when it began, so a hook may
// register or unregister others without that run seeing it, and no clear copies the hooks.
using ClearHookList = std::vector<ClearHook>;

std::shared_ptr<const ClearHookList>& ClearHooks() {
    static std::shared_ptr<const ClearHookList> hooks = std::make_shared<const ClearHookList>();
    return hooks;
}

int g_nextHookId = 1;

// Writes "%s%2d"-style names into a fixed field, cut to the field and NUL-terminated.
void SetFixedText(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::snprintf(field, size, "%s", text);
}

}  // namespace

int RegisterPerRecordClear(std::function<void()> clear) {
    const int id = g_nextHookId++;
    auto hooks = std::make_shared<ClearHookList>(*ClearHooks());
    hooks->push_back({id, std::move(clear)});
    ClearHooks() = std::move(hooks);
    return id;
}

void UnregisterPerRecordClear(int id) {
    const ClearHookList& now = *ClearHooks();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (it->id == id) {
            auto hooks = std::make_shared<ClearHookList>(now);
            hooks->erase(hooks->begin() + (it - now.begin()));
            ClearHooks() = std::move(hooks);
            return;
        }
    }
}

void ClearPerRecordBlocks() {
    RecordStore& s = Store();
    s.Report.clear();
    s.Report.shrink_to_fit();
    s.LineConst.clear();
    s.LineConst.shrink_to_fit();
    s.LineConstHead.total = sizeof(LineConstHeader);  // head only: no records
    s.Setting.LineConstCount = 0;
    std::memset(s.ViewBlock, 0, sizeof s.ViewBlock);
    // Cursors placed on the previous record mean nothing on this one (they may even lie past
    // its end); a file that saved its own restores them after this.
    ResetCursorState(s.Disp);
    // The list as it stands now, held for the whole run: a hook may register or unregister
    // others.
    const std::shared_ptr<const ClearHookList> hooks = ClearHooks();
    for (const ClearHook& h : *hooks) {
        if (h.fn) h.fn();
    }
}

void ResetCursorState(ViewerState& d) {
    for (int k = 0; k < kCursors; ++k) {
        d.NewLine[k] = 0;
        d.CursorOnOff[k] = 0;
    }
    d.Active = 1;
}

int32_t TriggerCursorPosition(const RecordStore& s) {
    const int64_t n = s.SamplesPerCycle;
    const int64_t end = std::min<int64_t>(s.Header.Length, s.CommonLength);
    const int64_t p = std::max<int64_t>(s.Header.DataSample, n);
    return n >= 1 && p < end ? static_cast<int32_t>(p) : -1;
}

void ResetRecordForNewDocument() {
    RecordStore& s = Store();
    ViewerState& d = s.Disp;
    OscFileHeader& h = s.Header;

    d.JikoFirst = 0;

    for (int i = 1; i <= kPhaseSets; ++i) {
        char name[kSetNameSize + 8];
        std::snprintf(name, sizeof name, "No entry%2d", i);
        SetFixedText(d.SouNameV[i - 1], kSetNameSize, name);
        SetFixedText(d.SouNameI1[i - 1], kSetNameSize, name);
        SetFixedText(d.SouNameI2[i - 1], kSetNameSize, name);
        // Va to I'0; the last three entries keep their values.
        for (int e = 0; e <= kSouI0Other; ++e) d.SouDat[i - 1][e] = -1;
    }

    h.Cyc = 0;
    h.ACch = kAnalogChannels;
    h.DCch = kDigitalChannels;
    h.Sample = 0;
    h.Length = 0;
    h.GouseiFlag = 1;
    s.SamplesPerCycle = 0;
    s.SamplingFrequency = 0.0;
    std::memset(d.SrcLine, 0, sizeof d.SrcLine);

    for (int c = 0; c < kStoredChannels; ++c) s.Channels[c].color = 0;

    d.KisekiFirst = 1;

    std::memset(s.Analog, 0, sizeof s.Analog);
    std::memset(s.Digital, 0, sizeof s.Digital);
    for (int c = 0; c < kStoredChannels; ++c) s.InUse[c] = ChannelBufferElements(c);
    NoteAnalogSamplesChanged();
    NoteDigitalSamplesChanged();

    for (int c = 0; c < kStoredChannels; ++c) {
        OscChannelRecord& r = s.Channels[c];
        std::memset(r.Name, 0, sizeof r.Name);
        std::memset(r.Element, 0, sizeof r.Element);
        r.Elem = 0;
        r.Line = 0;
        r.Unit = 0;
        r.Calib = 1.0;
        r.Width = 1.0;
        r.Hosei = 0.0;
        std::memcpy(r.Date, h.Date, sizeof r.Date);
        r.DataSample = h.DataSample;
        r.type = 0x10;
        r.DispOffset = 0;
        r.RatioOsc = 1;
        r.Sample = h.Sample;
        r.Cyc = h.Cyc;
        r.Length = h.Length;
        r.Crc = 0;
        s.StartIndex[c] = 0;
        // Conv, RatioRy, Pole, Offset, GPSSync and Dummy keep their values.
    }

    for (int g = 0; g < kRelayRegistrations; ++g) {
        char name[kRegistrationNameSize + 8];
        std::snprintf(name, sizeof name, "Setting %d", g + 1);
        SetFixedText(s.RelayName[g], kRegistrationNameSize, name);
    }

    d.FileExist = 0;
    s.Setting.bModified = 0;
    d.X_Width = 1.0;
    d.Y_Width = 0.2;
    d.Time = 0;

    // Channel-start alignment of an empty record: every stored channel now has Length 0 (the
    // header's), so no channel has data, every start index is 0 and the common axis is the
    // header's Length, 0.
    for (int c = 0; c < kStoredChannels; ++c) s.StartIndex[c] = 0;
    s.CommonLength = h.Length;
    d.Start = 0;
    d.End = h.Length;

    // Line-constant head total 12 and no records: part of the per-record clear below.
    // What belonged to the previous record: report, line-constant records, view block and the
    // registered blocks (report tables, memo and arrow lists, rich memo).
    ClearPerRecordBlocks();
}

void RebuildPhaseSets(int keepZeroSeq) {
    ViewerState& d = Store().Disp;
    for (int side = 0; side < 2; ++side) {
        for (int t = 0; t < kPhaseSets; ++t) {
            const int16_t p[3] = {static_cast<int16_t>(d.SouDat[t][4 * side]),
                                  static_cast<int16_t>(d.SouDat[t][4 * side + 1]),
                                  static_cast<int16_t>(d.SouDat[t][4 * side + 2])};
            if (keepZeroSeq == 0) d.ZeroSeqChannelTable[t][side] = kNoChannel16;
            for (int j = 0; j < 3; ++j) {
                const int16_t a = p[j];
                const int16_t b = p[(j + 1) % 3];
                d.LinePairTables[0][t][side][j] = kNoChannel16;
                d.LinePairTables[1][t][side][j] = kNoChannel16;
                if (a >= 0 && b >= 0) {
                    d.LinePairTables[0][t][side][j] = static_cast<uint16_t>(a);
                    d.LinePairTables[1][t][side][j] = static_cast<uint16_t>(b);
                    if (keepZeroSeq == 0) d.ZeroSeqChannelTable[t][side] = static_cast<uint16_t>(a);
                }
            }
            const int16_t zero = static_cast<int16_t>(d.SouDat[t][4 * side + 3]);
            if (keepZeroSeq == 0 && zero >= 0)
                d.ZeroSeqChannelTable[t][side] = static_cast<uint16_t>(zero);
        }
    }
}
