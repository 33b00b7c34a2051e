// A load clears only what the previous record may have left in the buffers. Whatever came
// before, the store must then read exactly as if the record had been loaded into a new document.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Fixture.h"
#include "calc/Calc.h"
#include "record/ComputedChannels.h"
#include "record/OscFile.h"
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
        ResetStoreForTest();
        ASSERT_TRUE(Load(c.next));
        const Seen fresh = WhatReadersSee();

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
