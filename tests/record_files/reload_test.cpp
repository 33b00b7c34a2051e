// A load clears only what the previous record may have left in the buffers. Whatever came
// before, the store must then read exactly as if the record had been loaded into a new document.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Fixture.h"
#include "calc/Calc.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "record/ComputedChannels.h"
#include "record/Memo.h"
#include "record/OscFile.h"
#include "record/Parameter.h"
#include "record/RichMemo.h"
#include "tests/viewer/ThreePhaseComtrade.h"
#include "tools/recordgen/RecordGen.h"

namespace {

// Everything a reader of the buffers can see: the stored buffers whole and each computed slot
// over its Length.
struct Seen {
    std::vector<int16_t> analog;
    std::vector<uint16_t> digital;
    std::vector<std::vector<int16_t>> computed;
    int32_t commonLength = 0;
    bool operator==(const Seen&) const = default;
};

Seen WhatReadersSee() {
    const RecordStore& s = Store();
    Seen w;
    w.analog.assign(&s.Analog[0][0], &s.Analog[0][0] + kAnalogChannels * kMaxSamples);
    w.digital.assign(&s.Digital[0][0], &s.Digital[0][0] + kDigitalChannels * kDigitalWords);
    for (int k = 0; k < kComputedChannels; ++k) {
        const int n = ClampLength(s.Channels[kStoredChannels + k].Length);
        w.computed.emplace_back(s.Computed[k], s.Computed[k] + n);
    }
    w.commonLength = s.CommonLength;
    return w;
}

// Byte offset of stored channel c's record in a waveform data file of header Length `length`.
size_t ChannelRecordAt(const std::vector<uint8_t>& file, int c, int32_t length) {
    size_t at = DirEntry(file, 0);
    for (int i = 0; i < c; ++i) at += sizeof(OscChannelRecord) + ChannelBlockBytes(i, length);
    return at;
}

std::vector<uint8_t> OscRecord(int32_t length, int32_t trigger) {
    SyntheticRecordOptions o;
    o.length = length;
    o.trigger = trigger;
    return MakeSyntheticOscFile(o);
}

std::vector<uint8_t> CsvRecord(int32_t length) {
    SyntheticRecordOptions o;
    o.length = length;
    o.trigger = length / 3;
    const std::string text = MakeSyntheticCsv(o);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The line-to-line slots hold the difference of their sources over the whole count, as if it
// had been computed sample by sample there (the loads compute only where the sources hold
// samples).
void ExpectLineToLineOverTheWholeCount() {
    const RecordStore& s = Store();
    const int32_t* v = s.Disp.SouDat[s.Disp.SouIndex[0]];
    const int pairs[3][2] = {
        {v[kSouVa], v[kSouVb]}, {v[kSouVb], v[kSouVc]}, {v[kSouVc], v[kSouVa]}};
    for (int k = 0; k < 3; ++k) {
        const int a = pairs[k][0], b = pairs[k][1];
        if (a < 0 || b < 0) continue;
        const int32_t count = ClampLength(s.Channels[kStoredChannels + k].Length);
        const int32_t sa = s.StartIndex[a], sb = s.StartIndex[b];
        const int32_t n = std::min({count, kMaxSamples - sa, kMaxSamples - sb});
        std::vector<int16_t> want(static_cast<size_t>(n));
        MakeDifferenceWave(want.data(), s.Analog[a] + sa, s.Analog[b] + sb, n);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), s.Computed[k])) << "slot " << k;
    }
}

bool Load(const std::vector<uint8_t>& file) {
    SilentSink sink;
    return OscFileReader(sink).Load(file.data(), file.size());
}

// What readers see once `file` is loaded into a new document.
Seen SeenAfterAFreshLoad(const std::vector<uint8_t>& file) {
    ResetStoreForTest();
    EXPECT_TRUE(Load(file));
    return WhatReadersSee();
}

}  // namespace

TEST(Reload, AShorterRecordAfterALongerOneLeavesNothingOfIt) {
    const int32_t kLong = 20000;
    const int32_t kShort = 300;
    const std::vector<uint8_t> longOsc = OscRecord(kLong, 5000);
    const std::vector<uint8_t> longCsv = CsvRecord(3000);

    std::vector<uint8_t> shortOsc = OscRecord(kShort, 100);
    // Cut inside channel 5's samples, on an odd byte: the rest of the record reads zero.
    std::vector<uint8_t> cutOsc(shortOsc.begin(),
                                shortOsc.begin() + ChannelRecordAt(shortOsc, 5, kShort) + 128 + 77);
    // Channel records that reach past the file's samples: Va claims 5000 samples, so the
    // line-to-line waves are built over the stretch where the longer record had its samples, and
    // Vb starts 40 samples later on the time axis.
    std::vector<uint8_t> reachingOsc = shortOsc;
    WriteU32At(reachingOsc, ChannelRecordAt(reachingOsc, 0, kShort) + 0x64, 5000);
    WriteU32At(reachingOsc, ChannelRecordAt(reachingOsc, 1, kShort) + 0x68, 40);
    const std::vector<uint8_t> shortCsv = CsvRecord(200);

    // Samples written on the longer record's time axis after its load, past what its file held
    // (the way a plug-in writes into a channel's window).
    std::vector<uint8_t> cutLong(longOsc.begin(),
                                 longOsc.begin() + ChannelRecordAt(longOsc, 3, kLong) + 128 + 1000);
    // A CSV text record whose sample lines stop at 1000 of its 3000 samples.
    std::vector<uint8_t> cutCsv = longCsv;
    {
        size_t at = 0;
        for (int lines = 0; lines < 53 + 1000 && at < cutCsv.size(); ++at)
            if (cutCsv[at] == '\n') ++lines;
        cutCsv.resize(at);
    }
    const std::function<void()> writeOnTheAxis = [] {
        RecordStore& s = Store();
        s.Analog[9][2500] = 77;
        s.Analog[0][2999] = -5;
        s.Digital[20][2999 / 16] = 0x8001;
    };

    struct Case {
        const char* what;
        const std::vector<uint8_t>& before;
        std::function<void()> then;
        const std::vector<uint8_t>& next;
    };
    const Case cases[] = {
        {"osc after osc", longOsc, nullptr, shortOsc},
        {"cut osc after osc", longOsc, nullptr, cutOsc},
        {"channels reaching past the file after osc", longOsc, nullptr, reachingOsc},
        {"csv after osc", longOsc, nullptr, shortCsv},
        {"osc after csv", longCsv, nullptr, shortOsc},
        {"osc after a cut osc written on its axis", cutLong, writeOnTheAxis, shortOsc},
        {"csv after a cut osc written on its axis", cutLong, writeOnTheAxis, shortCsv},
        {"osc after a cut csv written on its axis", cutCsv, writeOnTheAxis, shortOsc},
        {"the same record again", shortOsc, nullptr, reachingOsc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen fresh = SeenAfterAFreshLoad(c.next);

        ResetStoreForTest();
        ASSERT_TRUE(Load(c.before));
        if (c.then) c.then();
        ASSERT_TRUE(Load(c.next));
        EXPECT_TRUE(WhatReadersSee() == fresh);
        ExpectLineToLineOverTheWholeCount();
        // Twice in a row: the marks the second load left are enough for the third.
        ASSERT_TRUE(Load(c.before));
        if (c.then) c.then();
        ASSERT_TRUE(Load(c.next));
        EXPECT_TRUE(WhatReadersSee() == fresh);
    }
}

// A writer past the record's time axis tells the store, and the next load clears it as well.
TEST(Reload, ANotedWritePastTheTimeAxisIsClearedByTheNextLoad) {
    const std::vector<uint8_t> record = OscRecord(300, 100);
    ResetStoreForTest();
    ASSERT_TRUE(Load(record));
    const Seen fresh = WhatReadersSee();
    RecordStore& s = Store();
    s.Analog[2][100000] = 9;
    NoteChannelBufferWritten(2, 100001);
    s.Digital[0][8000] = 1;
    NoteChannelBufferWritten(kAnalogChannels, 8001);
    ASSERT_TRUE(Load(record));
    EXPECT_TRUE(WhatReadersSee() == fresh);
}

// Samples written on the time axis past what the file held (a plug-in's write into a channel's
// window) are taken into the computed channels when they are built again.
TEST(Reload, ComputedChannelsTakeInWritesOnTheTimeAxis) {
    const int32_t kLength = 5000;
    const std::vector<uint8_t> full = OscRecord(kLength, 1000);
    const std::vector<uint8_t> cut(full.begin(),
                                   full.begin() + ChannelRecordAt(full, 0, kLength) + 128 + 200);
    ResetStoreForTest();
    ASSERT_TRUE(Load(cut));
    RecordStore& s = Store();
    s.Analog[0][4000] = 1234;
    s.Analog[1][4500] = -321;
    BuildLineToLineChannels();
    EXPECT_EQ(1234, s.Computed[0][4000]);
    EXPECT_EQ(321, s.Computed[0][4500]);
    ExpectLineToLineOverTheWholeCount();
}

// A load builds its computed channels only as far as the file's samples reach, though the
// header or the channel records may claim far more and the previous record held loud samples
// there; the result equals the builds that take every channel's whole time axis first. A file
// without a channel block keeps the channel records it finds and clears only the heads of the
// buffers.
TEST(Reload, ComputedChannelsOfALoadEqualTheBuildsOverTheWholeTimeAxis) {
    const int32_t kLong = 20000;
    const int32_t kShort = 300;
    const std::vector<uint8_t> longOsc = OscRecord(kLong, 5000);
    const std::vector<uint8_t> shortOsc = OscRecord(kShort, 100);
    // A header that claims the most samples the store holds, the file cut inside Ic's samples:
    // the voltages are whole, Ib reaches a little past half of the file's bytes of it.
    std::vector<uint8_t> claimsMost;
    {
        const std::vector<uint8_t> most = OscRecord(kMaxSamples, 100);
        const size_t cut = ChannelRecordAt(most, 6, kMaxSamples) + 128 + 1001;
        claimsMost.assign(most.begin(), most.begin() + cut);
    }
    std::vector<uint8_t> cutShort(
        shortOsc.begin(), shortOsc.begin() + ChannelRecordAt(shortOsc, 6, kShort) + 128 + 77);
    std::vector<uint8_t> noChannels = shortOsc;
    WriteU32At(noChannels, 0xC0, kBlockAbsent);

    struct Case {
        const char* what;
        const std::vector<uint8_t>& before;
        const std::vector<uint8_t>& next;
        bool channels;  // the next file has a channel block
    };
    const Case cases[] = {
        {"a header claiming the most samples after osc", longOsc, claimsMost, true},
        {"osc after a header claiming the most samples", claimsMost, shortOsc, true},
        {"a cut osc after osc", longOsc, cutShort, true},
        {"no channel block after osc", longOsc, noChannels, false},
        {"no channel block after a header claiming the most samples", claimsMost, noChannels,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen fresh = SeenAfterAFreshLoad(c.next);

        ResetStoreForTest();
        ASSERT_TRUE(Load(c.before));
        ASSERT_TRUE(Load(c.next));
        const Seen loaded = WhatReadersSee();
        if (c.channels) EXPECT_TRUE(loaded == fresh);
        const RecordStore& s = Store();
        if (!c.channels) {
            for (int a = 0; a < kAnalogChannels; ++a)
                EXPECT_TRUE(
                    std::all_of(s.Analog[a], s.Analog[a] + 4000, [](int16_t v) { return v == 0; }))
                    << "analog " << a;
            for (int d = 0; d < kDigitalChannels; ++d)
                EXPECT_TRUE(std::all_of(s.Digital[d], s.Digital[d] + 250,
                                        [](uint16_t v) { return v == 0; }))
                    << "digital " << d;
        }
        // Every buffer reads zero past its mark.
        for (int ch = 0; ch < kStoredChannels; ++ch) {
            const int32_t from = std::clamp(s.InUse[ch], 0, ChannelBufferElements(ch));
            if (ch < kAnalogChannels)
                EXPECT_TRUE(std::all_of(s.Analog[ch] + from, s.Analog[ch] + kMaxSamples,
                                        [](int16_t v) { return v == 0; }))
                    << "channel " << ch;
            else
                EXPECT_TRUE(std::all_of(s.Digital[ch - kAnalogChannels] + from,
                                        s.Digital[ch - kAnalogChannels] + kDigitalWords,
                                        [](uint16_t v) { return v == 0; }))
                    << "channel " << ch;
        }
        int built = 0;
        for (int k = 0; k < kComputedChannels; ++k)
            built += s.Channels[kStoredChannels + k].Length > 0 ? 1 : 0;
        EXPECT_EQ(7, built);  // slots 0-5 and the residual

        BuildLineToLineChannels();
        BuildResidualChannel();
        EXPECT_TRUE(WhatReadersSee() == loaded);
        ExpectLineToLineOverTheWholeCount();
    }
}

namespace {

// Everything of a record that its blocks carry besides the samples: memo and arrow lists (every
// slot, the working one too), report, line constants, view block, rich memo, header, directory,
// time axis and, where `records`, header, directory and channel records; the parameter block's
// values only where `keyed`.
struct Held {
    Seen samples;
    std::vector<std::string> slotTexts;
    std::vector<int32_t> slotPlaces;  // box, anchor, arrow and in-use of every slot
    std::vector<int> selected;
    std::vector<uint8_t> report, lineConst, lineConstHead, view, records, header, directory;
    int32_t lineConstCount = 0;
    std::vector<int32_t> rich, starts;
    std::vector<uint8_t> richRtf;
    std::vector<std::vector<uint8_t>> keyed;
    bool operator==(const Held&) const = default;
};

template <typename T>
std::vector<uint8_t> BytesOf(const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(p, p + sizeof v);
}

Held WhatTheRecordHolds(bool records, bool keyed) {
    const RecordStore& s = Store();
    Held h;
    h.samples = WhatReadersSee();
    for (const CMemo* list : {static_cast<const CMemo*>(&GetMemoList()),
                              static_cast<const CMemo*>(&GetArrowList())}) {
        for (int i = 0; i <= kMemoSlots; ++i) {
            const CMemo::Slot& slot = list->slot(i);
            h.slotTexts.push_back(slot.text);
            h.slotPlaces.insert(h.slotPlaces.end(), std::begin(slot.box), std::end(slot.box));
            h.slotPlaces.insert(h.slotPlaces.end(), std::begin(slot.anchor),
                                std::end(slot.anchor));
            h.slotPlaces.insert(h.slotPlaces.end(), std::begin(slot.arrow), std::end(slot.arrow));
            h.slotPlaces.push_back(slot.inUse);
        }
        h.selected.push_back(list->Selected());
    }
    h.report = s.Report;
    h.lineConst = s.LineConst;
    h.lineConstHead = BytesOf(s.LineConstHead);
    h.lineConstCount = s.Setting.LineConstCount;
    h.view.assign(s.ViewBlock, s.ViewBlock + kViewBlockSize);
    const CRichMemo& rich = GetRichMemo();
    h.rich = {rich.HasMemo(), rich.Left(), rich.Top(), rich.Width(), rich.Height()};
    h.richRtf = rich.Rtf();
    if (records) {
        h.records = BytesOf(s.Channels);
        h.header = BytesOf(s.Header);
        h.directory = BytesOf(s.Directory);
    }
    h.starts.assign(s.StartIndex, s.StartIndex + kStoredChannels);
    h.starts.push_back(s.CommonLength);
    if (keyed) {
        for (const ParameterKey& k : ParameterKeys()) {
            const auto* p = static_cast<const uint8_t*>(k.address);
            h.keyed.emplace_back(p, p + static_cast<size_t>(k.count) * k.size);
        }
    }
    return h;
}

// Fills memo and arrow slots from `first` on: text of `textLength` characters and a box.
void FillSlots(CMemo& list, int first, size_t textLength, int32_t seed) {
    for (int i = first; i < kMemoSlots; ++i) {
        CMemo::Slot& slot = list.slot(i);
        slot.text = std::string(textLength, static_cast<char>('A' + (i + seed) % 26));
        const int32_t x = seed + 10 * i;
        slot.box[0] = x;
        slot.box[1] = x + 1;
        slot.box[2] = x + 40;
        slot.box[3] = x + 30;
        slot.anchor[0] = x - 3;
        slot.anchor[1] = x - 4;
        slot.arrow[0] = x + 5;
        slot.arrow[1] = x + 6;
        slot.inUse = true;
    }
}

// A waveform data file of a record with every block filled as far as it goes: all memo and arrow
// slots with texts of the longest length, report, line constants, view block, rich memo and
// display state away from its defaults.
std::vector<uint8_t> EveryBlockFull(int32_t length) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = length;
    o.trigger = length / 4;
    o.cursorsAtTrigger = true;
    FillSyntheticRecord(o);
    RecordStore& s = Store();
    s.Disp.X_Width = 3.5;
    s.Disp.Y_Width = 0.5;
    s.k_para.Kdisp = 4;
    s.Setting.IsouMode = 1;
    s.LineConstHead.total = 12 + 96;
    s.LineConstHead.recordSize = 32;
    s.LineConst.assign(96, 0x5C);
    s.Setting.LineConstCount = 3;
    std::memset(s.ViewBlock, 0xA7, sizeof s.ViewBlock);
    s.Report.assign(300, 'r');
    FillSlots(GetMemoList(), 0, kMemoTextMax, 3);
    FillSlots(GetArrowList(), 0, kMemoTextMax, 7);
    GetRichMemo().SetMemo(5, 6, 700, 800, std::vector<uint8_t>(900, '{'));
    std::vector<uint8_t> file;
    OscFileWriter::Build(file);
    return file;
}

// A shorter record's file with its own few memos and nothing else in the optional blocks.
std::vector<uint8_t> FewMemos(int32_t length) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = length;
    o.trigger = length / 2;
    FillSyntheticRecord(o);
    FillSlots(GetMemoList(), kMemoSlots - 2, 4, 1);
    std::vector<uint8_t> file;
    OscFileWriter::Build(file);
    return file;
}

}  // namespace

// A load takes over nothing of the record before it: every block and every memo slot reads as it
// does when the same file is loaded into a new document, whatever the previous record held.
TEST(Reload, NothingOfThePreviousRecordsBlocksStays) {
    const std::vector<uint8_t> full = EveryBlockFull(6000);
    const std::vector<uint8_t> fewMemos = FewMemos(250);
    const std::vector<uint8_t> plain = OscRecord(180, 60);
    SyntheticRecordOptions o;
    o.length = 120;
    o.trigger = 40;
    const std::vector<uint8_t> converter = MakeConverterStyleFile(o);
    const std::vector<uint8_t> csv = CsvRecord(150);
    // The viewer's working slot, written while the previous record was open.
    const std::function<void()> working = [] {
        GetMemoList().slot(kMemoSlots).text = "being edited";
        GetMemoList().slot(kMemoSlots).box[2] = 9;
        GetArrowList().slot(kMemoSlots).anchor[1] = 4;
    };

    struct Case {
        const char* what;
        const std::vector<uint8_t>& next;
        // The next file has its own directory and every field of the channel records (a CSV
        // text record sets some fields only), and a parameter block, so its values are the file's.
        bool records;
        bool keyed;
        std::function<void()> then;
    };
    const Case cases[] = {
        {"a file of few memos", fewMemos, true, true, nullptr},
        {"a file of empty blocks", plain, true, true, working},
        {"a file without optional blocks", converter, true, false, working},
        {"a CSV text record", csv, false, false, working},
        {"the same file again", full, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStoreForTest();
        ASSERT_TRUE(Load(c.next));
        const Held fresh = WhatTheRecordHolds(c.records, c.keyed);

        ResetStoreForTest();
        ASSERT_TRUE(Load(full));
        if (c.then) c.then();
        ASSERT_TRUE(Load(c.next));
        const Held after = WhatTheRecordHolds(c.records, c.keyed);
        EXPECT_TRUE(after.samples == fresh.samples);
        EXPECT_EQ(after.slotTexts, fresh.slotTexts);
        EXPECT_EQ(after.slotPlaces, fresh.slotPlaces);
        EXPECT_EQ(after.keyed, fresh.keyed);
        EXPECT_TRUE(after == fresh);
    }
}

// Every record opened starts from its own cursor state, never from the one the record held
// before left (whose cursors may lie past the new record's end): a waveform data file's saved
// cursors, else every cursor at the start with cursor 1 active, and a record of another recorder
// with cursor 1 at its trigger. A file that is refused leaves the cursors of the record held.
TEST(Reload, EachRecordStartsFromItsOwnCursors) {
    SyntheticRecordOptions saved;
    saved.length = 2000;
    saved.trigger = 700;
    saved.cursorsAtTrigger = true;
    SyntheticRecordOptions plain = saved;
    plain.cursorsAtTrigger = false;
    // Made before the cursors are set: making a file goes through the store.
    const std::vector<uint8_t> savedFile = MakeSyntheticOscFile(saved);
    const std::vector<uint8_t> convertedFile = MakeConverterStyleFile(plain);
    const std::string csv = MakeSyntheticCsv(plain);
    const testrec::ComtradeTexts cff =
        testrec::ThreePhaseComtrade(300, 60, "BUS", "LINE", [](int, int) { return 1.0; });
    struct Case {
        const char* what;
        std::function<bool()> load;
        // After the load; -1: as they were before it, cursor1 -2: as the file saved them.
        int32_t cursor0, cursor1;
    };
    const Case cases[] = {
        {"waveform data file with its cursors",
         [&] { return Load(savedFile); }, 700, -2},
        {"converted file", [&] { return Load(convertedFile); }, 0, 0},
        {"CSV text record",
         [&] { return Load(std::vector<uint8_t>(csv.begin(), csv.end())); }, 0, 0},
        {"COMTRADE record",
         [&] {
             comtrade::Record r;
             std::string error;
             return testrec::ParseComtrade(cff, r, error) &&
                    comtrade::MapIntoStore(r, comtrade::DefaultSelection(r), error);
         },
         0, 60},
        {"refused file", [] { return !Load(std::vector<uint8_t>(300, 0x41)); }, -1, -1},
    };
    for (const Case& c : cases) {
        ResetStoreForTest();
        ViewerState& d = Store().Disp;
        for (int k = 0; k < kCursors; ++k) d.NewLine[k] = 50000 + k, d.CursorOnOff[k] = k % 2;
        d.Active = 5;
        ASSERT_TRUE(c.load()) << c.what;
        if (c.cursor0 == -1) {
            EXPECT_EQ(d.NewLine[0], 50000) << c.what;
            EXPECT_EQ(d.Active, 5) << c.what;
            continue;
        }
        EXPECT_EQ(d.NewLine[0], c.cursor0) << c.what;
        if (c.cursor1 >= 0) {
            EXPECT_EQ(d.NewLine[1], c.cursor1) << c.what;
        }
        for (int k = 0; k < kCursors; ++k) {
            EXPECT_LT(d.NewLine[k], Store().CommonLength) << c.what << " " << k;
            EXPECT_EQ(d.CursorOnOff[k], 0) << c.what << " " << k;
        }
        if (c.cursor1 != -2) {
            EXPECT_EQ(d.Active, 1) << c.what;
        }
    }
    comtrade::CurrentImport() = comtrade::ImportInfo{};
}
