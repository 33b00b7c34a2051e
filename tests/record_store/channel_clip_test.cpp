// The channel clipboard block on the record store: which channels a copy takes, the block's
// bytes, every paste check with its message, the record a paste into an empty viewer builds,
// cut, and blocks from another process that must be refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "record/ChannelClip.h"
#include "record/ComputedChannels.h"
#include "record/RecordStore.h"
#include "tools/recordgen/RecordGen.h"

using namespace clip;

namespace {

constexpr int kLen = 1000;  // not a multiple of 16: the last bit word is half used

// A loaded record of kLen samples at 4800 Hz, channel c's analog sample n = c * 1000 + n % 700
// and digital channel d on at every sample n with n % (d + 2) == 0 (so the last samples differ).
void MakeRecord(int32_t frequency = 4800) {
    // FillSyntheticRecord builds a record of kLen samples at the given rate with its trigger at
    // 200; the loops below then overwrite every sample with a pattern the tests can predict.
    SyntheticRecordOptions o;
    o.length = kLen;
    o.frequency = frequency;
    o.trigger = 200;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    // Worked value: analog channel 2, sample 750 holds 2000 + 50 = 2050; the pattern repeats every
    // 700 samples, so the last samples differ from the first ones.
    for (int c = 0; c < kAnalogChannels; ++c)
        for (int n = 0; n < kLen; ++n) st.Analog[c][n] = static_cast<int16_t>(c * 1000 + n % 700);
    for (int d = 0; d < kDigitalChannels; ++d) {
        // The whole buffer is zeroed first because SetDigital below writes only samples 0..kLen-1,
        // so every bit past them reads 0, as the block checks expect.
        std::memset(st.Digital[d], 0, sizeof st.Digital[d]);
        for (int n = 0; n < kLen; ++n) SetDigital(d, n, n % (d + 2) == 0);
        // Digital channel d is stored channel kAnalogChannels + d, so its record gets the same
        // Length as the analog ones.
        st.Channels[kAnalogChannels + d].Length = kLen;
    }
    // With every DispOffset 0 and every cursor at 0, a copied entry's offset shows only what the
    // copy adds.
    for (int c = 0; c < kStoredChannels; ++c) st.Channels[c].DispOffset = 0;
    for (int& s : st.Disp.Select) s = 0;
    for (int& c : st.Disp.NewLine) c = 0;
    // 32 digital channels shown makes 16 + 32 = 48 channels a paste may reach; the check test
    // lowers it to 30 to force a range refusal.
    st.Disp.DcChannelsShown = 32;
    st.Disp.FileExist = 1;
    // Cleared so the cut test can see CutChannels set it.
    st.Setting.bModified = 0;
    // Called last, once every record Length and sample is in place.
    AlignChannelStarts();
}

// Clears every selection flag before marking, so an earlier selection never leaks into the next
// step.
void Select(std::initializer_list<int> channels) {
    for (int& s : Store().Disp.Select) s = 0;
    for (int c : channels) Store().Disp.Select[c] = 1;
}
// Both ends are included: SelectRange(8, 10) selects 8, 9 and 10.
void SelectRange(int from, int to) {
    for (int& s : Store().Disp.Select) s = 0;
    for (int c = from; c <= to; ++c) Store().Disp.Select[c] = 1;
}

// Builds a block from the exact channel list given, without going through CopyChannelList's
// selection rules.
std::vector<uint8_t> ClipOf(std::initializer_list<int> channels) {
    return BuildChannelClip(Store(), std::vector<int>(channels));
}
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int c = from; c <= to; ++c) v.push_back(c);
    return v;
}

// memcpy rather than a cast, since an entry starts at offsets such as 4 or 2132 that need not suit
// the record's alignment.
OscChannelRecord EntryRecord(const std::vector<uint8_t>& block, size_t offset) {
    OscChannelRecord r;
    std::memcpy(&r, block.data() + offset, sizeof r);
    return r;
}

// Everything a paste may change, as bytes.
std::vector<uint8_t> Snapshot() {
    const RecordStore& st = Store();
    std::vector<uint8_t> out;
    auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    add(&st.Header, sizeof st.Header);
    add(st.Channels, sizeof st.Channels);
    add(st.Analog, sizeof st.Analog);
    add(st.Digital, sizeof st.Digital);
    add(st.Computed, sizeof st.Computed);
    add(&st.Disp, sizeof st.Disp);
    add(st.StartIndex, sizeof st.StartIndex);
    add(&st.CommonLength, sizeof st.CommonLength);
    add(&st.SamplingFrequency, sizeof st.SamplingFrequency);
    add(st.DocPath.data(), st.DocPath.size());
    add(st.SavePath.data(), st.SavePath.size());
    return out;
}

}  // namespace

TEST(ChannelClip, TheChannelsACopyTakes) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        std::vector<int> copied;
    };
    std::vector<int> all = Range(0, 45);  // Select All with 30 digital channels shown
    // Read together, the cases show the rule: the copy is the first unbroken run of selected
    // channels, begun at the lowest selected analog channel when there is one, else at the lowest
    // digital one, and an analog run goes on into the digital channels only through channel 16.
    const Case cases[] = {
        {"channels 3 to 5", {3, 4, 5}, {3, 4, 5}},
        {"after copy all of elements: the first run only", {0, 1, 2, 8, 9, 10}, {0, 1, 2}},
        {"select all runs on into the digital channels", all, all},
        {"analog up to 15 without 16 stays analog", {14, 15, 17}, {14, 15}},
        {"analog up to 15 with 16 and 17", {14, 15, 16, 17, 19}, {14, 15, 16, 17}},
        {"digital only when no analog channel is selected", {20, 21, 23}, {20, 21}},
        {"an analog channel wins over earlier digital ones", {40, 41, 7}, {7}},
        {"nothing selected", {}, {}},
    };
    MakeRecord();
    for (const Case& c : cases) {
        // Each case starts from no selection; the record itself is the same for all of them.
        for (int& s : Store().Disp.Select) s = 0;
        for (int ch : c.selected) Store().Disp.Select[ch] = 1;
        EXPECT_EQ(CopyChannelList(Store().Disp), c.copied) << c.what;
    }

    // CopyAllSourceChannel accepts only a single selected analog channel and gives -1 otherwise.
    Select({6});
    EXPECT_EQ(CopyAllSourceChannel(Store().Disp), 6);
    Select({6, 7});
    EXPECT_EQ(CopyAllSourceChannel(Store().Disp), -1) << "a run of two channels";
    Select({20});
    EXPECT_EQ(CopyAllSourceChannel(Store().Disp), -1) << "a digital channel";
    // Unlike CopyChannelList, SelectedAnalogChannels keeps every selected analog channel across
    // gaps and drops the digital one.
    Select({0, 1, 2, 8, 9, 10, 20});
    EXPECT_EQ(SelectedAnalogChannels(Store().Disp), (std::vector<int>{0, 1, 2, 8, 9, 10}));
}

TEST(ChannelClip, BlockBytes) {
    // A block is a 16-bit count and a 16-bit first channel, low byte first, then for each channel
    // a 128-byte record followed by 2 bytes per sample of that channel's Length.
    MakeRecord();
    RecordStore& st = Store();
    for (int c = 0; c < kStoredChannels; ++c) st.Channels[c].DispOffset = 10;
    st.Channels[4].DispOffset = 15;
    st.Channels[5].Length = 1500;  // longer than the header's length: its entry is longer too
    // Samples 1000..1499 of channel 5 get values the shared pattern never makes, so a block cut at
    // the header's length would fail the compare.
    for (int n = kLen; n < 1500; ++n) st.Analog[5][n] = static_cast<int16_t>(-n);
    // Cursor 0 at sample 100 of this record; the copied offsets carry it.
    st.Disp.NewLine[0] = 100;
    const OscChannelRecord before4 = st.Channels[4];

    const std::vector<uint8_t> block = ClipOf({3, 4, 5});
    // Worked size: 4 + 3 * 128 + 2 * (1000 + 1000 + 1500) = 7388 bytes.
    ASSERT_EQ(block.size(), 4u + 3 * 128 + 2 * (kLen + kLen + 1500));
    EXPECT_EQ(block[0] | block[1] << 8, 3);
    EXPECT_EQ(block[2] | block[3] << 8, 3);
    // Entry starts: 4, then 4 + 128 + 2000 = 2132, then 2132 + 2128 = 4260; each step is one
    // record plus that channel's samples.
    const size_t at[3] = {4, 4 + 128 + 2 * kLen, 4 + 2 * (128 + 2 * kLen)};
    const int32_t offsets[3] = {100, 105, 100};  // DispOffset - m (10) + cursor 0
    const int32_t lengths[3] = {kLen, kLen, 1500};
    for (int j = 0; j < 3; ++j) {
        const OscChannelRecord r = EntryRecord(block, at[j]);
        // Unary plus reads each field into a plain value before EXPECT_EQ takes it by reference.
        // Channel 4: 15 - 10 + 100 = 105.
        EXPECT_EQ(+r.DispOffset, offsets[j]) << j;
        EXPECT_EQ(+r.Length, lengths[j]) << j;
        EXPECT_EQ(std::memcmp(r.Name, st.Channels[3 + j].Name, sizeof r.Name), 0) << j;
        // The samples follow the 128-byte record directly, 2 bytes each, for exactly the entry's
        // Length.
        EXPECT_EQ(std::memcmp(block.data() + at[j] + 128, st.Analog[3 + j], 2 * size_t(lengths[j])),
                  0)
            << j;
    }
    // The offset adjustment is made in the block's copy of the record only.
    EXPECT_EQ(std::memcmp(&st.Channels[4], &before4, sizeof before4), 0)
        << "the channel's own record is left unchanged";

    // Digital entries carry the whole words that hold the samples, the rest of the area zero.
    const std::vector<uint8_t> dig = ClipOf({16, 17});
    // A digital entry takes the same 2 * kLen bytes as an analog one, even though only whole
    // 16-sample words are filled.
    ASSERT_EQ(dig.size(), 4u + 2 * (128 + 2 * kLen));
    const int words = (kLen + 15) / 16;  // 63: the last word holds samples 992..999
    for (int j = 0; j < 2; ++j) {
        const uint8_t* area = dig.data() + 4 + j * (128 + 2 * kLen) + 128;
        // 63 words are 126 bytes; the bits past sample 999 in the last word are zero from
        // MakeRecord.
        EXPECT_EQ(std::memcmp(area, st.Digital[j], 2 * size_t(words)), 0) << j;
        // Bytes 126..1999 of the area must all be zero.
        for (int b = 2 * words; b < 2 * kLen; ++b) ASSERT_EQ(area[b], 0) << j << " byte " << b;
    }

    // A channel Length beyond the buffers is cut to them, in the block's size and the entry.
    st.Channels[2].Length = kMaxSamples + 5000;
    const std::vector<uint8_t> big = ClipOf({2});
    // Only kMaxSamples samples fit the buffers, so the block is 4 + 128 + 2 * kMaxSamples bytes
    // and the entry's Length says kMaxSamples.
    ASSERT_EQ(big.size(), 4u + 128 + 2 * size_t(kMaxSamples));
    EXPECT_EQ(+EntryRecord(big, 4).Length, kMaxSamples);
}

TEST(ChannelClip, CopyThenPasteCarriesRecordsAndSamples) {
    MakeRecord();
    RecordStore& st = Store();
    // The source's cursor 0 at 40 becomes each entry's DispOffset, since every offset is 0.
    st.Disp.NewLine[0] = 40;
    const std::vector<uint8_t> analog = ClipOf({3, 4, 5});
    const std::vector<uint8_t> digital = ClipOf({16, 17, 18});
    OscChannelRecord src[3];
    std::vector<int16_t> samples[3];
    // The source records and samples are kept now, before MakeRecord below rebuilds the store.
    for (int j = 0; j < 3; ++j) {
        src[j] = st.Channels[3 + j];
        samples[j].assign(st.Analog[3 + j], st.Analog[3 + j] + kLen);
    }
    // bits[j] holds digital channel j, stored channel 16 + j, sample by sample.
    std::vector<bool> bits[3];
    for (int j = 0; j < 3; ++j)
        for (int n = 0; n < kLen; ++n) bits[j].push_back(GetDigital(j, n));

    MakeRecord();  // another record of the same rate
    // 77 in all of the target buffers, so any sample the paste leaves behind past kLen would show.
    for (int c = 8; c <= 10; ++c) std::fill_n(st.Analog[c], kMaxSamples, int16_t{77});
    SelectRange(8, 10);
    PasteReport r = PasteChannelClip(st, analog.data(), analog.size());
    ASSERT_EQ(r.outcome, PasteOutcome::Pasted);
    EXPECT_FALSE(r.newRecord);
    for (int j = 0; j < 3; ++j) {
        OscChannelRecord got = st.Channels[8 + j];
        OscChannelRecord want = src[j];
        EXPECT_EQ(+got.DispOffset, 40) << "cursor 0 of the copy, less this record's cursor 0 (0)";
        // Offsets are zeroed on both sides so the rest of the record compares byte for byte.
        got.DispOffset = want.DispOffset = 0;
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << j;
        EXPECT_TRUE(std::equal(samples[j].begin(), samples[j].end(), st.Analog[8 + j])) << j;
        EXPECT_EQ(st.Analog[8 + j][kLen], 0) << "the rest of the buffer is cleared";
        EXPECT_EQ(st.Disp.SrcLine[8 + j], 0);
    }
    EXPECT_EQ(st.Disp.FileExist, 1);

    // Digital samples arrive whole, up to the last one of a half-used word.
    SelectRange(30, 32);
    // Channels 30..32 are digital 14..16, so GetDigital(14 + j) below reads what digital j of the
    // source held.
    r = PasteChannelClip(st, digital.data(), digital.size());
    ASSERT_EQ(r.outcome, PasteOutcome::Pasted);
    for (int j = 0; j < 3; ++j)
        for (int n = 0; n < kLen; ++n)
            ASSERT_EQ(GetDigital(14 + j, n), bits[j][size_t(n)]) << j << " sample " << n;
}

// A pasted channel may be longer than the record it lands in: its buffer's in-use mark covers
// the samples it brought, so that the next load, which clears each buffer only up to its mark,
// clears them too.
TEST(ChannelClip, PastedSamplesStayWithinTheInUseMarks) {
    constexpr int kLong = 5000;
    MakeRecord();
    RecordStore& st = Store();
    // Channels 4 and 17 (digital 1) are made 5000 samples long, five times the record.
    for (int c : {4, 17}) st.Channels[c].Length = kLong;
    for (int n = 0; n < kLong; ++n) st.Analog[4][n] = static_cast<int16_t>(1 + n % 300);
    for (int n = 0; n < kLong; ++n) SetDigital(1, n, true);
    // The analog mark counts samples and the digital one counts 16-bit words: (5000 + 15) / 16 =
    // 313.
    NoteChannelBufferWritten(4, kLong);
    NoteChannelBufferWritten(17, (kLong + 15) / 16);
    // The longer channel second, so the record keeps its own length.
    const std::vector<uint8_t> analog = ClipOf({3, 4});
    const std::vector<uint8_t> digital = ClipOf({16, 17});

    MakeRecord();
    // Everything past each record's own length is cleared: from sample kLen for analog, from word
    // 63 for digital.
    for (int c = 0; c < kStoredChannels; ++c)
        ClearChannelBufferFrom(c, c < kAnalogChannels ? kLen : (kLen + 15) / 16);
    // The block {3, 4} lands on 8 and 9, so channel 9 gets channel 4's 5000 samples; the digital
    // block lands on 20 and 21, so digital 5 gets digital 1.
    Select({8});
    ASSERT_EQ(PasteChannelClip(st, analog.data(), analog.size()).outcome, PasteOutcome::Pasted);
    Select({20});
    ASSERT_EQ(PasteChannelClip(st, digital.data(), digital.size()).outcome, PasteOutcome::Pasted);
    ASSERT_EQ(st.Analog[9][kLong - 1], 1 + (kLong - 1) % 300);
    ASSERT_TRUE(GetDigital(5, kLong - 1));
    for (int c = 0; c < kStoredChannels; ++c) {
        const int32_t size = ChannelBufferElements(c);
        // Starts at the mark, or at 0 when a mark is negative, and every element from there to the
        // buffer's end must be zero.
        for (int32_t i = std::max(st.InUse[c], 0); i < size; ++i) {
            const int v = c < kAnalogChannels ? st.Analog[c][i] : st.Digital[c - kAnalogChannels][i];
            ASSERT_EQ(v, 0) << "channel " << c << " element " << i << " past its mark "
                            << st.InUse[c];
        }
    }
}

TEST(ChannelClip, PasteChecksRunInOrderWithTheirMessages) {
    struct Case {
        const char* what;
        std::vector<int> block;   // channels copied
        std::vector<int> target;  // channels selected in the pasting record
        PasteOutcome outcome;
        const char* message;
    };
    const char* type = "Copy area is different type from paste area";
    const char* size = "Copy area is different size from paste area";
    const char* range = "Copy area is out of range as paste area";
    // Between them the cases fix the order of the checks: a missing selection comes first, a mixed
    // block at 14 fails on range though its kinds would line up, and two digital entries onto
    // three analog channels fail on kind though the counts differ as well.
    const Case cases[] = {
        {"no selection", {3, 4, 5}, {}, PasteOutcome::NoTarget, "Copy area must be decided"},
        {"3 analog at 14", {3, 4, 5}, {14}, PasteOutcome::OutOfRange, range},
        {"3 analog at 13", {3, 4, 5}, {13}, PasteOutcome::Pasted, nullptr},
        {"2 onto 3", {3, 4}, {6, 7, 8}, PasteOutcome::DifferentSize, size},
        {"2 onto 2", {3, 4}, {6, 7}, PasteOutcome::Pasted, nullptr},
        {"digital onto analog", {20}, {2}, PasteOutcome::DifferentType, type},
        {"analog onto digital", {2}, {20}, PasteOutcome::DifferentType, type},
        {"the kind is checked before the size",
         {20, 21},
         {2, 3, 4},
         PasteOutcome::DifferentType,
         type},
        {"digital from 16 on up to the shown channels",
         Range(16, 47),
         {16},
         PasteOutcome::Pasted,
         nullptr},
        {"digital past the shown channels", Range(16, 31), {40}, PasteOutcome::OutOfRange, range},
        {"analog and digital at 0", Range(14, 17), {0}, PasteOutcome::DifferentType, type},
        {"analog and digital at 14 is out of range first",
         Range(14, 17),
         {14},
         PasteOutcome::OutOfRange,
         range},
        {"four entries onto a run of two",
         Range(14, 17),
         {14, 15},
         PasteOutcome::DifferentSize,
         size},
    };
    // Worked ranges: three analog entries from 13 end at 15 and fit, but from 14 they would need
    // 16; sixteen digital entries from 40 would end at 55, past the 48 channels that 32 shown
    // digital channels allow.
    for (const Case& c : cases) {
        MakeRecord();
        // The block is built in a fresh record each time, so no case sees an earlier paste.
        const std::vector<uint8_t> block = BuildChannelClip(Store(), c.block);
        for (int& s : Store().Disp.Select) s = 0;
        for (int ch : c.target) Store().Disp.Select[ch] = 1;
        const std::vector<uint8_t> before = Snapshot();
        const PasteReport r = PasteChannelClip(Store(), block.data(), block.size());
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        // PasteMessage gives null for an outcome without a message, so a null on either side is
        // read as empty text.
        const char* msg = PasteMessage(r.outcome);
        EXPECT_STREQ(msg ? msg : "", c.message ? c.message : "") << c.what;
        // A refused paste must leave every byte the snapshot covers as it was.
        if (c.outcome != PasteOutcome::Pasted) EXPECT_TRUE(Snapshot() == before) << c.what;
    }

    // Select All, Copy, then paste at channel 0 of another record: every channel goes, analog and
    // digital.
    MakeRecord();
    // MakeRecord selects nothing, so a copy takes no channel.
    ASSERT_EQ(CopyChannelList(Store().Disp).size(), 0u);
    SelectRange(0, 47);
    const std::vector<uint8_t> all = BuildChannelClip(Store(), CopyChannelList(Store().Disp));
    MakeRecord();
    // Digital buffers are zeroed so the bits checked below can only come from the paste.
    for (int d = 0; d < kDigitalChannels; ++d)
        std::memset(Store().Digital[d], 0, sizeof Store().Digital[d]);
    Select({0});
    ASSERT_EQ(PasteChannelClip(Store(), all.data(), all.size()).outcome, PasteOutcome::Pasted);
    // In the source, digital channel 31 is on where n % 33 == 0, so samples 0 and 33 * 30 = 990
    // are on.
    EXPECT_TRUE(GetDigital(31, 0));
    EXPECT_TRUE(GetDigital(31, 33 * 30)) << "sample 990 of the last digital channel";
    // 16 analog + 30 digital = 46 channels, two fewer than the block's 48 entries.
    Store().Disp.DcChannelsShown = 30;
    EXPECT_EQ(PasteChannelClip(Store(), all.data(), all.size()).outcome, PasteOutcome::OutOfRange)
        << "48 channels do not fit 16 + 30 shown";
}

TEST(ChannelClip, RefusedForItsFrequencyTheRecordStaysAsItWas) {
    MakeRecord(4800);
    Store().Channels[3].Length = 3000;  // would raise the header's length
    const std::vector<uint8_t> block = ClipOf({3});
    // 3200 Hz against the block's 4800 Hz.
    MakeRecord(3200);
    Select({5});
    const std::vector<uint8_t> before = Snapshot();
    const PasteReport r = PasteChannelClip(Store(), block.data(), block.size());
    EXPECT_EQ(r.outcome, PasteOutcome::FrequencyDiffers);
    EXPECT_STREQ(PasteMessage(r.outcome), "Sampling frequency is different");
    // The 3000-sample entry did not raise the header's length.
    EXPECT_EQ(+Store().Header.Length, kLen);
    EXPECT_TRUE(Snapshot() == before);
}

TEST(ChannelClip, PasteIntoAnEmptyRecordBuildsTheMergedRecord) {
    MakeRecord();
    RecordStore& st = Store();
    // Date bytes set on the three copied channels; the built record's header takes them, and the
    // file name below is made from them.
    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x15, 0x30};
    for (int c = 0; c < 3; ++c) {
        std::memcpy(st.Channels[c].Date, date, 7);
        st.Channels[c].DataSample = 321;
    }
    st.Disp.NewLine[0] = 25;
    const std::vector<uint8_t> block = ClipOf({0, 1, 2});

    // A fresh document has Header.Sample 0, which the assert below checks before the paste.
    ResetRecordForNewDocument();
    st.DataFolder = "/data/osc/";
    st.Disp.DcChannelsShown = 32;
    for (int& c : st.Disp.NewLine) c = 5000;  // past the record about to be built
    ASSERT_EQ(+st.Header.Sample, 0);
    Select({0});
    const PasteReport r = PasteChannelClip(st, block.data(), block.size());
    ASSERT_EQ(r.outcome, PasteOutcome::Pasted);
    EXPECT_TRUE(r.newRecord);
    // The path is DataFolder, then Merged_data/, then the name MergedRecordName makes from the
    // date.
    EXPECT_EQ(st.DocPath, "/data/osc/Merged_data/20160824_101530.osc");
    EXPECT_EQ(st.SavePath, st.DocPath);
    EXPECT_EQ(std::memcmp(st.Header.Date, date, 7), 0);
    EXPECT_EQ(+st.Header.Length, kLen);
    EXPECT_EQ(+st.Header.Sample, 4800);
    EXPECT_EQ(+st.Header.Cyc, 96);
    EXPECT_EQ(+st.Header.DataSample, 321);
    EXPECT_EQ(st.SamplingFrequency, 4800.0);
    EXPECT_EQ(st.SamplesPerCycle, 96);
    // Every stored channel's record takes the rate and the length, not only the three pasted ones.
    for (int c = 0; c < kStoredChannels; ++c) {
        EXPECT_EQ(+st.Channels[c].Sample, 4800) << c;
        EXPECT_EQ(+st.Channels[c].Length, kLen) << c;
    }
    EXPECT_EQ(st.Disp.FileExist, 1);
    EXPECT_EQ(st.CommonLength, kLen);
    // Cursors 1 and up, set to 5000, end on the last sample, 999; cursor 0 is not checked here.
    for (int c = 1; c < kCursors; ++c) EXPECT_EQ(st.Disp.NewLine[c], kLen - 1) << "cursor " << c;
    EXPECT_EQ(MergedRecordName(date), "20160824_101530.osc");
}

TEST(ChannelClip, ComputedChannelsFollowTheRealignedAxis) {
    // The pasted voltages start 50 samples later on the pasting record's axis: the line-to-line
    // waves are built from their new start indexes.
    MakeRecord();
    RecordStore& st = Store();
    st.Disp.NewLine[0] = 50;
    const std::vector<uint8_t> block = ClipOf({0, 1, 2});
    MakeRecord();
    Select({0, 1, 2});
    ASSERT_EQ(PasteChannelClip(st, block.data(), block.size()).outcome, PasteOutcome::Pasted);
    // Cursor 0 at 50 in the source realigns the pasted voltages to start at sample 50.
    ASSERT_EQ(st.StartIndex[0], 50);
    // The first computed channel as the paste left it, and its record at kStoredChannels.
    std::vector<int16_t> built(st.Computed[0], st.Computed[0] + kLen);
    const OscChannelRecord rec = st.Channels[kStoredChannels];
    // Building the phase sets and line-to-line channels again from the current start indexes must
    // give the same samples and record.
    BuildPhaseSetsFromChannels();
    BuildLineToLineChannels();
    EXPECT_TRUE(std::equal(built.begin(), built.end(), st.Computed[0]));
    EXPECT_EQ(std::memcmp(&rec, &st.Channels[kStoredChannels], sizeof rec), 0);
}

TEST(ChannelClip, CutClearsWholeWordsAndResetsTheRecords) {
    MakeRecord();
    RecordStore& st = Store();
    st.Header.Length = 1024;  // a multiple of 16: exactly 64 words
    for (int c = 0; c < kStoredChannels; ++c) st.Channels[c].Length = 1024;
    // Digital 2 is stored channel 18, the one selected below.
    std::fill_n(st.Digital[2], kDigitalWords, uint16_t{0xFFFF});
    std::fill_n(st.Analog[4], kMaxSamples, int16_t{9});
    // A colour other than the reset value, so the reset can be seen.
    st.Channels[18].color = 3;
    Select({18});
    CutResult cut = CutChannels(st);
    // 4 + 128 + 2 * 1024 = 2180 bytes: one entry holding the channel's 1024 samples.
    ASSERT_EQ(cut.block.size(), 4u + 128 + 2 * 1024);
    for (int w = 0; w < 64; ++w) ASSERT_EQ(st.Digital[2][w], 0) << w;
    EXPECT_EQ(st.Digital[2][64], 0xFFFF) << "exactly Length / 16 words are cleared";
    const OscChannelRecord& r = st.Channels[18];
    // The cut channel's record is reset: no name, Length 0, the type, colour, ratio and width
    // checked below, and the header's rate.
    EXPECT_EQ(r.Name[0], 0);
    EXPECT_EQ(+r.Length, 0);
    EXPECT_EQ(+r.type, 0x10);
    EXPECT_EQ(+r.color, 11);
    EXPECT_EQ(+r.RatioOsc, 1);
    EXPECT_EQ(LoadF64(&r.Width), 1.0);
    EXPECT_EQ(+r.Sample, +st.Header.Sample);
    EXPECT_EQ(st.Setting.bModified, 1);
    // The block is taken before the record is reset.
    EXPECT_EQ(+EntryRecord(cut.block, 4).Length, 1024) << "the block holds the channel as it was";

    // 1000 samples: the half-used last word is cleared too.
    st.Header.Length = 1000;
    // Only the header is shortened, and channel 19's record still says 1024. Yet (1000 + 15) / 16
    // = 63 words, 0..62, are cleared and word 63 is not, so the header's length decides.
    std::fill_n(st.Digital[3], kDigitalWords, uint16_t{0xFFFF});
    Select({19});
    CutChannels(st);
    EXPECT_EQ(st.Digital[3][62], 0);
    EXPECT_EQ(st.Digital[3][63], 0xFFFF);

    // Analog channel 4: exactly samples 0..999 become 0.
    Select({4});
    CutChannels(st);
    EXPECT_EQ(st.Analog[4][999], 0);
    EXPECT_EQ(st.Analog[4][1000], 9);

    // Nothing selected: no block for the clipboard, but the record counts as modified.
    st.Setting.bModified = 0;
    Select({});
    cut = CutChannels(st);
    EXPECT_TRUE(cut.block.empty());
    EXPECT_EQ(st.Setting.bModified, 1);
}

TEST(ChannelClip, MalformedBlocksAreRefusedWhole) {
    MakeRecord();
    const std::vector<uint8_t> good = ClipOf({3, 4});
    // Copies the good two-entry block and overwrites the Length field of one entry's record.
    auto withLength = [&](int entry, int32_t length) {
        std::vector<uint8_t> b = good;
        // Entry 1's record starts at 4 + 128 + 2000 = 2132.
        const size_t at = 4 + size_t(entry) * (128 + 2 * kLen) + offsetof(OscChannelRecord, Length);
        std::memcpy(b.data() + at, &length, 4);
        return b;
    };
    // Copies the good block with a new count and first channel, low byte first.
    auto withHeader = [&](uint16_t count, uint16_t first) {
        std::vector<uint8_t> b = good;
        b[0] = uint8_t(count);
        b[1] = uint8_t(count >> 8);
        b[2] = uint8_t(first);
        b[3] = uint8_t(first >> 8);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    // Channel limits in the cases: 49 entries exceed 48 channels, two entries from 47 would need
    // channel 48, and three entries from 3 promise more data than the block holds.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than its header", {2, 0, 3}},
        {"header only", {2, 0, 3, 0}},
        {"no entries", withHeader(0, 3)},
        {"more than 48 entries", withHeader(49, 0)},
        {"runs past channel 47", withHeader(2, 47)},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"second record cut off",
         std::vector<uint8_t>(good.begin(), good.begin() + 4 + 128 + 2 * kLen + 100)},
        {"Length past the buffers", withLength(1, kMaxSamples + 1)},
        {"negative Length", withLength(0, -2)},
        {"Length longer than the block", withLength(1, kLen + 1)},
        {"count promising more entries", withHeader(3, 3)},
    };
    for (const Case& c : cases) {
        MakeRecord();
        Select({8, 9});
        // An exact-size copy, so that a read past the block is caught by the sanitizers.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.block.size() + (c.block.empty() ? 1 : 0)]);
        // exact holds one byte when the block is empty, so a buffer exists while the size passed
        // stays 0; only a non-empty block is copied in.
        if (!c.block.empty()) std::memcpy(exact.get(), c.block.data(), c.block.size());
        const std::vector<uint8_t> before = Snapshot();
        ClipView view;
        // Parsing and pasting both refuse the block; a malformed block gets no message and the
        // store keeps every byte.
        EXPECT_FALSE(ParseChannelClip(exact.get(), c.block.size(), view)) << c.what;
        const PasteReport r = PasteChannelClip(Store(), exact.get(), c.block.size());
        EXPECT_EQ(r.outcome, PasteOutcome::Malformed) << c.what;
        EXPECT_EQ(PasteMessage(r.outcome), nullptr);
        EXPECT_TRUE(Snapshot() == before) << c.what;
    }
    ClipView view;
    ASSERT_TRUE(ParseChannelClip(good.data(), good.size(), view));
    EXPECT_EQ(view.count, 2);
    EXPECT_EQ(view.first, 3);
    // Ten extra bytes after the last entry.
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 10);
    EXPECT_TRUE(ParseChannelClip(longer.data(), longer.size(), view)) << "trailing bytes are fine";
}
