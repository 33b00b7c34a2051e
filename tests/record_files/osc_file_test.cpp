/*
 * Exercises the waveform record file format end to end: a record store is filled, written to bytes
 * with OscFileWriter::Build, loaded back with OscFileReader, and the store and the bytes are
 * compared. The tests share one global store reached through Store(), the memo, arrow and
 * rich-memo lists, and the report tables, so each test starts with ResetStoreForTest before
 * filling anything. Readers report user-facing messages into a CollectingSink, and an empty sink
 * means a clean load. Beyond the round trip, the tests pin the directory layout, refused and
 * malformed inputs, cut-off files, the data dump, the conversion of old memo blocks, and saves
 * through a temporary file.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BlockCheck.h"
#include "Fixture.h"
#include "platform/Process.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "tools/recordgen/RecordGen.h"
#include "record/ByteStream.h"
#include "record/Memo.h"
#include "record/OscFile.h"
#include "record/Parameter.h"
#include "record/Report.h"
#include "record/RichMemo.h"

namespace {

// Report block text. Its fs=3200 line is what the round-trip test expects to see in
// GetReportTables().basic.samplingFrequency after a load.
const char kReportText[] =
    "# recorder report\n"
    "@BASIC Element\n"
    "place=Substation A\n"
    "device=17\n"
    "trigger=2016/08/24 10:09:46\n"
    "channels=16\n"
    "fs=3200\n"
    "pre=0.1\n"
    "off=0.2\n"
    "factor=OVR\n";

// A record with every block of the file filled.
void FillEveryBlock() {
    // Starts from a synthetic 1000-sample record, then sets a non-default value in each block, so
    // a block that is dropped or misplaced shows up in the round trip.
    SyntheticRecordOptions o;
    o.length = 1000;
    FillSyntheticRecord(o);
    RecordStore& s = Store();
    // Channel 3 gets a display offset of 7, which the loader must turn into StartIndex[3] == 7.
    s.Channels[3].DispOffset = 7;  // a channel that starts later
    s.Disp.NewLine[2] = 123;
    s.Disp.Active = 2;
    s.Disp.X_Width = 2.5;
    s.k_para.Kdisp = 3;
    s.k_para.ScaleV = 42.0;
    std::snprintf(s.Disp.SouNameV[4], kSetNameSize, "Feeder five");
    for (int i = 0; i < kRelayRecords; ++i) {
        // i % 5 - 1 spreads the relay types over -1 to 3, so negative values also pass through the
        // signed byte.
        s.Relay[i].type = static_cast<int8_t>(i % 5 - 1);
        s.Relay[i].color = static_cast<uint8_t>(i % 7);
        s.Relay[i].value[3] = i * 0.5;
    }
    std::snprintf(s.RelayName[2], kRegistrationNameSize, "Relays of line 2");
    // Line constants: two 32-byte records.
    s.LineConstHead.total = 12 + 64;
    s.LineConstHead.recordSize = 32;
    // The six carried head bytes get distinct values, so any reordering or loss shows up in the
    // byte compare.
    for (int i = 0; i < 6; ++i) s.LineConstHead.carried[i] = static_cast<uint8_t>(0xA0 + i);
    s.LineConst.assign(64, 0);
    for (int i = 0; i < 64; ++i) s.LineConst[i] = static_cast<uint8_t>(i * 3);
    s.Setting.LineConstCount = 2;
    for (int i = 0; i < kViewBlockSize; ++i) s.ViewBlock[i] = static_cast<uint8_t>(i * 7);
    // The terminating NUL of the literal is left out, so the report holds exactly the text.
    s.Report.assign(kReportText, kReportText + sizeof kReportText - 1);

    // The memo and arrow lists are global, so they are cleared before slot 0 is filled and marked
    // in use.
    CMemo& memos = GetMemoList();
    memos.Clear();
    memos.slot(0).text = "first memo";
    memos.slot(0).box[0] = 10;
    memos.slot(0).box[1] = 20;
    memos.slot(0).box[2] = 60;
    memos.slot(0).box[3] = 50;
    memos.slot(0).anchor[0] = 5;
    memos.slot(0).anchor[1] = 6;
    memos.slot(0).inUse = true;
    CBothArrow& arrows = GetArrowList();
    arrows.Clear();
    arrows.slot(0).box[0] = 100;
    arrows.slot(0).box[1] = 0;
    arrows.slot(0).box[2] = 300;
    arrows.slot(0).box[3] = 8;
    arrows.slot(0).inUse = true;
    // A seven-byte RTF body. Together with the rich memo's 26-byte head it accounts for the 33
    // bytes checked in the round trip.
    GetRichMemo().SetMemo(11, 22, 300, 120,
                          std::vector<uint8_t>{'{', '\\', 'r', 't', 'f', '1', '}'});
}

// Returns the bytes the writer makes from the current store, with nothing written to disk.
std::vector<uint8_t> Build() {
    std::vector<uint8_t> b;
    OscFileWriter::Build(b);
    return b;
}

}  // namespace

TEST(OscFile, RoundTripOfEveryBlockIsByteExact) {
    ResetStoreForTest();
    FillEveryBlock();
    RecordStore& s = Store();
    RebuildPhaseSets(0);
    // This is set after RebuildPhaseSets, so the value differs from the derived one. Seeing 9
    // after the load proves the table comes from the file and is not rebuilt.
    s.Disp.ZeroSeqChannelTable[0][0] = 9;  // differs from what a rebuild derives
    s.Setting.bModified = 1;  // a record can be saved only once it is held and modified
    s.Disp.FileExist = 1;
    const std::vector<uint8_t> first = Build();
    // The header, channel records and one sample are copied out now, because ResetStoreForTest
    // below wipes the store they live in.
    const OscFileHeader header = s.Header;
    std::vector<OscChannelRecord> records(s.Channels, s.Channels + kStoredChannels);
    const int16_t sample = s.Analog[4][950];

    // Everything the file carries is lost before the load.
    ResetStoreForTest();
    // The relays and samples are filled with junk patterns, so values seen after the load cannot
    // be leftovers from the reset.
    std::memset(s.Relay, 0x55, sizeof s.Relay);
    std::memset(s.Analog, 0x33, sizeof s.Analog);
    CollectingSink sink;
    // A clean load must return true and post no message at all.
    ASSERT_TRUE(OscFileReader(sink).Load(first.data(), first.size()));
    EXPECT_TRUE(sink.texts.empty());

    EXPECT_EQ(0, std::memcmp(&header, &s.Header, sizeof header));
    EXPECT_EQ(0, std::memcmp(records.data(), s.Channels, records.size() * sizeof records[0]));
    EXPECT_EQ(sample, s.Analog[4][950]);
    // Length is 1000, so index 1000 is the first slot past the record. It must be zero even though
    // it was filled with 0x33 above.
    EXPECT_EQ(0, s.Analog[4][1000]);  // beyond Length the buffer is cleared
    EXPECT_EQ(123, s.Disp.NewLine[2]);
    EXPECT_EQ(3, s.k_para.Kdisp);
    EXPECT_EQ(1, s.k_para.KdispValid);
    EXPECT_EQ(9, s.Disp.ZeroSeqChannelTable[0][0]);  // taken from the file
    EXPECT_EQ(2, s.Setting.LineConstCount);
    EXPECT_EQ(76u, s.LineConstHead.total);
    EXPECT_EQ("first memo", GetMemoList().slot(0).text);
    EXPECT_TRUE(GetArrowList().slot(0).inUse);
    // After a load, the memo list's X scale points at the store's Disp.X_Width and does not hold a
    // copy of it.
    EXPECT_EQ(&s.Disp.X_Width, GetMemoList().XScale());
    EXPECT_EQ(std::string(kReportText), std::string(s.Report.begin(), s.Report.end()));
    EXPECT_EQ(3200, GetReportTables().basic.samplingFrequency);
    EXPECT_EQ(300, GetRichMemo().Width());
    EXPECT_EQ(7u, GetRichMemo().Rtf().size());
    EXPECT_EQ(1, s.Setting.bModified);
    EXPECT_EQ(1, s.Disp.FileExist);
    EXPECT_EQ(7, s.StartIndex[3]);
    EXPECT_TRUE(ViewRestoreRequested());

    // Saving again writes the same bytes, the rich memo included (26 + 7 bytes).
    const std::vector<uint8_t> second = Build();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    // On a mismatch, prints the bytes from up to 40 before the first differing byte to 10 after
    // it, to locate the block.
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        if (first[i] != second[i]) {
            ADD_FAILURE() << "first difference at " << i << ": "
                          << std::string(first.begin() + (i > 40 ? i - 40 : 0),
                                         first.begin() + i + 10);
            break;
        }
    }
    // Entry 10, the rich memo, sits directly before entry 0, the channel block, so their offsets
    // differ by the rich memo's size.
    EXPECT_EQ(26u + 7u, DirEntry(second, 0) - DirEntry(second, 10));
}

// A freshly reset store fixes the block order and offsets. Entry 2 starts at 0x100 and entries 6,
// 1, 5, 7, 9, 10 and 0 follow, while entries 8, 3, 4, 11 and 15 are absent. For example, entry 7
// at 19370 holds only its 12-byte head, so entry 9 starts at 19382.
TEST(OscFile, DirectoryOfASavedNewDocument) {
    ResetStoreForTest();
    const std::vector<uint8_t> b = Build();
    struct Row {
        int entry;
        uint32_t offset;
    };
    // The channel block runs from 20880 to the end at 27024. That is 6144 bytes, or 48 channel
    // records of 128 bytes each with no samples behind them.
    const Row rows[] = {{2, 0x100},        {6, 7810},         {1, 16338},        {5, 19090},
                        {7, 19370},        {9, 19382},        {10, 20854},       {0, 20880},
                        {8, kBlockAbsent}, {3, kBlockAbsent}, {4, kBlockAbsent}, {11, kBlockAbsent},
                        {15, kBlockAbsent}};
    for (const Row& r : rows) EXPECT_EQ(r.offset, DirEntry(b, r.entry)) << "entry " << r.entry;
    EXPECT_EQ(27024u, b.size());
    // The parameter block begins with its own length word.
    EXPECT_EQ(static_cast<uint32_t>(kFullParameterBlockLength), ReadU32At(b, 0x100));
    EXPECT_EQ(kMemoMagic, ReadU32At(b, 7810));
    EXPECT_EQ(kMemoListKind, ReadU32At(b, 7814));
    // The memo list takes 4264 bytes, so the arrow list's kind word sits 4 bytes into the next
    // list.
    EXPECT_EQ(kArrowListKind, ReadU32At(b, 7810 + 4264 + 4));
    EXPECT_EQ(12u, ReadU32At(b, 19370));
    EXPECT_EQ(kRichMemoMagic, ReadU32At(b, 20854));
    // The first two bytes, read little-endian, must give 0x7341. This is the same value the data
    // dump shows as Dist.
    EXPECT_EQ(0x7341, b[0] | b[1] << 8);
}

TEST(OscFile, ConverterStyleFileLoadsWithDefaults) {
    ResetStoreForTest();
    // The store is filled first, so every block the converter file lacks must be reset by the load
    // rather than kept.
    FillEveryBlock();  // the previous record's blocks must not survive
    SyntheticRecordOptions o;
    o.length = 640;
    o.trigger = 100;
    const std::vector<uint8_t> file = MakeConverterStyleFile(o);
    // A converter-style file puts its channel block at 3008.
    ASSERT_EQ(3008u, DirEntry(file, 0));
    CollectingSink sink;
    ASSERT_TRUE(OscFileReader(sink).Load(file.data(), file.size()));
    RecordStore& s = Store();
    EXPECT_TRUE(sink.texts.empty());
    EXPECT_EQ(640, s.Header.Length);
    EXPECT_EQ(3200.0, s.SamplingFrequency);
    EXPECT_EQ(64, s.SamplesPerCycle);
    EXPECT_EQ(0x210, s.Channels[0].type);
    for (int n : {0, 100, 639}) EXPECT_EQ(SyntheticAnalog(o, 5, n), s.Analog[5][n]);
    // The trigger is at sample 100 and there are 64 samples per cycle. The trip contact is set one
    // cycle later at 164 and still clear at 163, and the breaker opens four cycles later at 356.
    EXPECT_TRUE(GetDigital(0, 100 + 64));  // trip contact
    EXPECT_FALSE(GetDigital(0, 100 + 63));
    EXPECT_TRUE(GetDigital(1, 100 + 4 * 64));  // breaker open
    EXPECT_EQ(12u, s.LineConstHead.total);
    EXPECT_EQ(0, s.Setting.LineConstCount);
    EXPECT_TRUE(s.LineConst.empty());
    for (uint8_t v : s.ViewBlock) ASSERT_EQ(0, v);
    EXPECT_EQ(0, GetMemoList().CountInUse());
    EXPECT_EQ(0, GetArrowList().CountInUse());
    EXPECT_FALSE(GetRichMemo().HasMemo());
    EXPECT_TRUE(s.Report.empty());
    EXPECT_TRUE(GetReportTables().basic.installedPlace.empty());
    // With no parameter block in the file, Kdisp falls back to -1 and is marked not valid.
    EXPECT_EQ(-1, s.k_para.Kdisp);
    EXPECT_EQ(0, s.k_para.KdispValid);
    EXPECT_FALSE(ViewRestoreRequested());  // no parameter block to restore the view from
    // Phase tables derived: set 0 has the measured Vo (channel 3) and Io (channel 7).
    EXPECT_EQ(3, s.Disp.ZeroSeqChannelTable[0][0]);
    EXPECT_EQ(7, s.Disp.ZeroSeqChannelTable[0][1]);
    EXPECT_EQ(-1, static_cast<int8_t>(s.Relay[0].type));
    EXPECT_STREQ("Setting 4", s.RelayName[3]);
    // Computed channels: Vab of line 1.
    EXPECT_EQ(7, s.Channels[kStoredChannels + 0].Elem);
    EXPECT_EQ(640, s.Channels[kStoredChannels + 0].Length);
    EXPECT_EQ(s.Analog[0][10] - s.Analog[1][10], s.Computed[0][10]);
}

// Every block head of a written file counts the bytes written behind it, and no block overlaps
// another, whatever the store holds in its line constants: an independent reader takes the file.
TEST(OscFile, BlockHeadsCountTheBytesWritten) {
    // headTotal and held are set independently, so the writer has to pick what to write. The cases
    // give 12 plus the smaller of the held bytes and headTotal minus 12, where a headTotal below
    // 12 counts as none. For example, a head of 12 + 96 over 32 held bytes writes 12 + 32.
    struct Case {
        const char* name;
        int32_t length;
        uint32_t headTotal;   // what the store's head says
        size_t held;          // line-constant bytes the store holds
        bool report;
        uint32_t fileTotal;   // what the written head must say
    };
    const Case cases[] = {
        {"full-length record, line constants as a new store has them", 132096, 0, 0, false, 12},
        {"empty line constants, head total 0", 64, 0, 0, true, 12},
        {"head total below its own size", 64, 5, 0, false, 12},
        {"head only", 64, 12, 0, false, 12},
        {"two records", 64, 12 + 64, 64, true, 12 + 64},
        {"head counts more than the store holds", 64, 12 + 96, 32, false, 12 + 32},
        {"store holds more than the head counts", 64, 12 + 32, 64, false, 12 + 32},
        {"head total 0 over held records", 64, 0, 64, false, 12},
        {"absurd head total", 64, 0xFFFFFFF0u, 32, false, 12 + 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStoreForTest();
        SyntheticRecordOptions o;
        o.length = c.length;
        FillSyntheticRecord(o);
        RecordStore& s = Store();
        // The head is reset so that only this case's total, record size and first carried byte
        // reach the writer.
        s.LineConstHead = LineConstHeader{};
        s.LineConstHead.total = c.headTotal;
        s.LineConstHead.recordSize = c.held > 0 ? 32 : 0;
        s.LineConstHead.carried[0] = 0x5A;
        s.LineConst.assign(c.held, 0);
        for (size_t i = 0; i < c.held; ++i) s.LineConst[i] = static_cast<uint8_t>(i + 1);
        if (c.report) s.Report.assign(kReportText, kReportText + sizeof kReportText - 1);
        else s.Report.clear();
        const std::vector<uint8_t> b = Build();

        std::vector<blockcheck::Block> blocks;
        // blockcheck walks the directory and block heads on its own. An empty joined result means
        // no block overruns or overlaps another.
        EXPECT_EQ(blockcheck::Join(blockcheck::Check(b, &blocks)), "");
        // The report block adds one block, so there are 9 blocks with a report and 8 without.
        EXPECT_EQ(blocks.size(), c.report ? 9u : 8u);
        // Entry 7 is the line-constant block. Its first word is the written total, and entry 9
        // must start exactly that many bytes later.
        const uint32_t at = DirEntry(b, 7);
        EXPECT_EQ(ReadU32At(b, at), c.fileTotal);
        EXPECT_EQ(b[at + 4], 0x5A);  // the carried bytes stay as the store has them
        EXPECT_EQ(DirEntry(b, 9), at + c.fileTotal);

        // The system's own reader takes it back with the records that were written.
        ResetStoreForTest();
        CollectingSink sink;
        ASSERT_TRUE(OscFileReader(sink).Load(b.data(), b.size()));
        EXPECT_TRUE(sink.texts.empty());
        EXPECT_EQ(s.LineConstHead.total, c.fileTotal);
        // Only whole 32-byte records count. For 12 + 32 that is (44 - 12) / 32 = 1.
        EXPECT_EQ(s.Setting.LineConstCount, static_cast<int32_t>((c.fileTotal - 12) / 32));
        for (size_t i = 0; i + 12 < c.fileTotal; ++i)
            ASSERT_EQ(s.LineConst[i], static_cast<uint8_t>(i + 1)) << i;
    }
}

#ifdef RECORDGEN_PATH
// What `recordgen --full` writes, as the program writes it.
TEST(OscFile, RecordgenFullFileIsTakenByAnIndependentReader) {
    // Any file left from an earlier run is removed first, so the file read below must come from
    // this run of recordgen.
    const std::string out = TestTempDir() + "/recordgen-full.osc";
    std::remove(out.c_str());
    const platform::SpawnResult r = platform::SpawnProcess(RECORDGEN_PATH, {"--full", out}, "");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(platform::WaitProcess(r.pid, -1), 0);
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    // Only a lower bound is checked. blockcheck then validates the layout.
    ASSERT_GT(b.size(), 48u * 128u * 2u);
    // The word at 0xA0 holds the record length, and 132096 is the full length the refusal test
    // also uses as its upper limit.
    EXPECT_EQ(ReadU32At(b, 0xA0), 132096u);
    EXPECT_EQ(blockcheck::Join(blockcheck::Check(b)), "");
    EXPECT_EQ(ReadU32At(b, DirEntry(b, 7)), 12u);
    std::remove(out.c_str());
}
#endif

TEST(OscFile, ChannelBlockOfLength17) {
    // Channel 0 stores 17 samples of 2 bytes, which is 34 bytes. Channel 16 takes 4 bytes for the
    // same length.
    EXPECT_EQ(34u, ChannelBlockBytes(0, 17));
    EXPECT_EQ(4u, ChannelBlockBytes(16, 17));
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 17;
    o.trigger = 4;
    const std::vector<uint8_t> b = MakeSyntheticOscFile(o);
    // 16 channels of 128 + 34 bytes and 32 channels of 128 + 4 bytes make 2592 + 4224 = 6816 bytes
    // from entry 0 to the end.
    EXPECT_EQ(b.size() - DirEntry(b, 0), 16u * (128 + 34) + 32u * (128 + 4));
    // The record of channel 1 follows channel 0's record and its 34 bytes.
    OscChannelRecord r1;
    // Each channel's record is followed by its data, so channel 1's record starts 128 + 34 bytes
    // into the block.
    std::memcpy(&r1, b.data() + DirEntry(b, 0) + 128 + 34, sizeof r1);
    EXPECT_STREQ("Line1 Vb", r1.Name);
}

TEST(OscFile, ConvNotFiniteIsRepairedAndTheDumpShowsTheStoredValue) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 64;
    // The trigger sample sets the fractional seconds in the dump: 800 / 3200 = 0.25, shown as
    // .2500.
    o.trigger = 800;  // 800 / 3200 Hz = 0.25 s
    FillSyntheticRecord(o);
    RecordStore& s = Store();
    s.Channels[0].Conv = std::numeric_limits<double>::quiet_NaN();
    s.Channels[20].Conv = std::numeric_limits<double>::infinity();
    std::snprintf(s.Channels[1].Name, sizeof s.Channels[1].Name, "%s", "");
    // All 33 name bytes become 'N' with no terminator. The dump at index 27 shows all 33, so the
    // reader stops at the field size.
    std::memset(s.Channels[1].Name, 'N', sizeof s.Channels[1].Name);  // 33 bytes, no NUL
    s.Channels[2].Hosei = 1e308;
    const std::vector<uint8_t> b = Build();

    ResetStoreForTest();
    // With the dump flag set, the reader passes each dump line to the callback given as its second
    // argument.
    s.Setting.Flag_DataDump = 1;
    std::vector<std::string> dump;
    CollectingSink sink;
    ASSERT_TRUE(OscFileReader(sink, [&](const std::string& l) {
                    dump.push_back(l);
                }).Load(b.data(), b.size()));
    EXPECT_EQ(1.0, static_cast<double>(s.Channels[0].Conv));
    EXPECT_EQ(1.0, static_cast<double>(s.Channels[20].Conv));
    // Channel 4's finite Conv of 160 is kept, so only non-finite factors are replaced by 1.
    EXPECT_EQ(160.0, static_cast<double>(s.Channels[4].Conv));

    // There are 21 header lines, then 48 channels of 5 lines each, which is 240. Channel c's lines
    // start at 21 + 5 * c, so the +3 index is that channel's Conv line.
    ASSERT_EQ(21u + 240u, dump.size());
    EXPECT_EQ("Identification information:Dist=[7341]", dump[0]);
    EXPECT_EQ("Triggering time=[24/08/2016 10:09:46.2500]", dump[3]);
    EXPECT_EQ("GroupName=[G1]", dump[8]);
    EXPECT_EQ("ACch.=[16] DCch=[32]", dump[14]);
    EXPECT_EQ("Dumy=[00 00 00 00 00 00]", dump[20]);
    EXPECT_EQ("type=[10],GPSSync=[0],Date=[24/08/2016 10:09:46.0000]", dump[21]);
    EXPECT_EQ("DataSample=[0],Name=[Line1 Va],Element=[Va]", dump[22]);
    EXPECT_EQ("Elem=[1],Line=[1],Unit=[0],Width=[1.000000],Calib=[1.000000],RatioOsc=[1]",
              dump[23]);
    EXPECT_NE(std::string::npos, dump[24].find("Conv=[nan]")) << dump[24];
    EXPECT_EQ("Offset=[0.000000] Dummy[01 00 00 00]", dump[25]);
    EXPECT_EQ("DataSample=[0],Name=[" + std::string(33, 'N') + "],Element=[Vb]", dump[27]);
    EXPECT_NE(std::string::npos, dump[21 + 5 * 20 + 3].find("Conv=[inf]"));
    for (const std::string& line : dump) EXPECT_LE(line.size(), 255u);
    // The 1e308 correction factor makes channel 2's line longer than 255 characters, and it is cut
    // to exactly 255.
    EXPECT_EQ(255u, dump[21 + 5 * 2 + 3].size());  // 1e308 cut at 255 characters

    // Year first with date format 1.
    s.DateFormat = 1;
    // The second load appends to the same dump, so its lines begin at 261 and its triggering time
    // is at 264.
    ASSERT_TRUE(OscFileReader(sink, [&](const std::string& l) {
                    dump.push_back(l);
                }).Load(b.data(), b.size()));
    EXPECT_EQ("Triggering time=[2016/08/24 10:09:46.2500]", dump[261 + 3]);
}

TEST(OscFile, RefusedFilesLeaveTheRecordAsItWas) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 300;
    const std::vector<uint8_t> good = MakeSyntheticOscFile(o);
    CollectingSink sink;
    ASSERT_TRUE(OscFileReader(sink).Load(good.data(), good.size()));
    RecordStore& s = Store();
    // A sample from the first good load. Every refused load below must leave it in place.
    const int16_t held = s.Analog[0][20];
    ASSERT_NE(0, held);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case is a copy of the good file with one change applied.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    cases.push_back({"length -1", with([](auto& b) { WriteU32At(b, 0xA0, 0xFFFFFFFFu); })});
    // One past the full length of 132096 is refused, as is -1 read as an unsigned value.
    cases.push_back({"length 132097", with([](auto& b) { WriteU32At(b, 0xA0, 132097); })});
    cases.push_back({"wrong version", with([](auto& b) {
                         b[2] = 0x00;
                         b[3] = 0x05;
                     })});
    cases.push_back({"CSV first word only", with([](auto& b) {
                         b[0] = 0x95;
                         b[1] = 0xCF;
                     })});
    // 200 bytes cannot hold the fixed header area, and the prefix test shows that anything below
    // 256 bytes is refused.
    cases.push_back({"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 200)});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        CollectingSink messages;
        EXPECT_FALSE(OscFileReader(messages).Load(c.bytes.data(), c.bytes.size())) << c.what;
        ASSERT_EQ(1u, messages.texts.size()) << c.what;
        EXPECT_EQ("Irregular file", messages.texts[0]) << c.what;
        // A refused file must not change the loaded record: the same sample and a length of 300.
        EXPECT_EQ(held, s.Analog[0][20]) << c.what;
        EXPECT_EQ(300, s.Header.Length) << c.what;
    }
    // A file that cannot be read says which and why on the line after the text.
    const std::string dir = TestTempDir() + "/unreadable/";
    ::mkdir(dir.c_str(), 0755);
    const struct {
        std::string path;
        const char* cause;
    } unreadable[] = {
        {dir + "missing.osc", "the file or its folder is missing"},
        {dir, "it is a folder, not a file"},
    };
    for (const auto& c : unreadable) {
        CollectingSink messages;
        // LoadFile puts the path and the cause on the line after the common text, in one message.
        EXPECT_FALSE(OscFileReader(messages).LoadFile(c.path)) << c.path;
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{"Cannot open the file\n" + c.path + ": " + c.cause});
        EXPECT_EQ(held, s.Analog[0][20]) << c.path;
    }
}

TEST(OscFile, MalformedBlocksLoadWithADefinedOutcome) {
    ResetStoreForTest();
    FillEveryBlock();
    const std::vector<uint8_t> good = Build();
    // The offsets of the line-constant, rich-memo and parameter blocks, which the cases below
    // overwrite.
    const uint32_t lc = DirEntry(good, 7);
    const uint32_t rich = DirEntry(good, 10);
    const uint32_t par = DirEntry(good, 2);
    RecordStore& s = Store();

    // Each change must still load successfully; check then states which outcome the reader settles
    // on.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"parameter length above 40960", [&](auto& b) { WriteU32At(b, par, 50000); },
         [&] { EXPECT_EQ(123, s.Disp.NewLine[2]); }},
        {"parameter length beyond the end of the file",
         [&](auto& b) { WriteU32At(b, par, 0xFFFFFFF0u); },
         [&] { EXPECT_EQ(123, s.Disp.NewLine[2]); }},
        {"line-constant total below 12", [&](auto& b) { WriteU32At(b, lc, 5); },
         [&] {
             // A total below the 12-byte head is raised to 12 and gives no records.
             EXPECT_EQ(12u, s.LineConstHead.total);
             EXPECT_EQ(0, s.Setting.LineConstCount);
         }},
        {"line-constant total beyond the end of the file",
         [&](auto& b) { WriteU32At(b, lc, 0x7FFFFFFF); },
         [&] { EXPECT_EQ(0, s.Setting.LineConstCount); }},
        {"line-constant bytes not a multiple of the record size",
         [&](auto& b) { WriteU32At(b, lc, 12 + 50); },
         [&] {
             // 50 bytes hold one whole 32-byte record, so the count is 1. All 50 bytes and the
             // total of 62 are kept, so the block can be written back unchanged.
             EXPECT_EQ(1, s.Setting.LineConstCount);
             EXPECT_EQ(50u, s.LineConst.size());
             EXPECT_EQ(62u, s.LineConstHead.total);
         }},
        {"line-constant record size 0",
         [&](auto& b) {
             // The head is laid out as a 4-byte total, 6 carried bytes and a 2-byte record size at
             // offsets 10 and 11. A record size of 0 gives no records but keeps all 64 bytes.
             b[lc + 10] = 0;
             b[lc + 11] = 0;
         },
         [&] {
             EXPECT_EQ(0, s.Setting.LineConstCount);
             EXPECT_EQ(64u, s.LineConst.size());
         }},
        {"line-constant record size 7",
         [&](auto& b) {
             // With 7-byte records, the 64 bytes give 9 whole records, and the store keeps them as
             // 9 records of 32 bytes.
             b[lc + 10] = 7;
             b[lc + 11] = 0;
         },
         [&] {
             EXPECT_EQ(9, s.Setting.LineConstCount);
             EXPECT_EQ(9u * 32u, s.LineConst.size());
         }},
        {"rich-memo text length beyond the end of the file",
         [&](auto& b) { WriteU32At(b, rich + 6 + 16, 0x7FFFFFF0u); },
         [&] { EXPECT_FALSE(GetRichMemo().HasMemo()); }},
        {"rich-memo count 0", [&](auto& b) { b[rich + 5] = 0; },
         [&] { EXPECT_FALSE(GetRichMemo().HasMemo()); }},
        {"memo block beyond the end of the file",
         [&](auto& b) { WriteU32At(b, 0xC0 + 4 * 6, 0x7FFFFFFF); },
         [&] { EXPECT_EQ(0, GetMemoList().CountInUse()); }},
        {"report offset at the end of the file",
         [&](auto& b) { WriteU32At(b, 0xC0 + 4 * 8, static_cast<uint32_t>(b.size())); },
         [&] {
             EXPECT_TRUE(s.Report.empty());
             EXPECT_TRUE(GetReportTables().basic.installedPlace.empty());
         }},
        {"channel block beyond the end of the file",
         [&](auto& b) { WriteU32At(b, 0xC0, 0xFFFFFFF0u); },
         [&] { EXPECT_EQ(1000, s.Header.Length); }},
        {"huge channel offsets",
         [&](auto& b) {
             OscChannelRecord r;
             const size_t at = DirEntry(b, 0);
             std::memcpy(&r, b.data() + at, sizeof r);
             // Both fields are set to 0x7FFFFFFF. The loader must keep StartIndex plus
             // CommonLength within kMaxSamples for every channel that has samples.
             r.DispOffset = 0x7FFFFFFF;
             r.Length = 0x7FFFFFFF;
             std::memcpy(b.data() + at, &r, sizeof r);
         },
         [&] {
             EXPECT_GE(s.CommonLength, 0);
             for (int c = 0; c < kStoredChannels; ++c) {
                 if (s.Channels[c].Length > 0) {
                     EXPECT_LE(s.StartIndex[c] + s.CommonLength, kMaxSamples);
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.change(b);
        ResetStoreForTest();
        CollectingSink sink;
        EXPECT_TRUE(OscFileReader(sink).Load(b.data(), b.size())) << c.what;
        // The trace is set after the load, so only the checks carry the case name.
        SCOPED_TRACE(c.what);
        c.check();
    }

    // A block whose bytes do not match their record size is written back exactly.
    std::vector<uint8_t> odd = good;
    // After loading, the 50-byte line-constant block is written back with its 62-byte total, and
    // entry 9 follows it directly.
    WriteU32At(odd, lc, 12 + 50);
    ResetStoreForTest();
    CollectingSink sink;
    ASSERT_TRUE(OscFileReader(sink).Load(odd.data(), odd.size()));
    const std::vector<uint8_t> again = Build();
    EXPECT_EQ(lc + 62, DirEntry(again, 9));
    EXPECT_EQ(0, std::memcmp(odd.data() + lc, again.data() + lc, 62));
}

TEST(OscFile, OldMemoBlockIsConvertedWithANotice) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 32;
    std::vector<uint8_t> b = MakeConverterStyleFile(o);
    // An old-format memo block is appended at the end of a converter file, and directory entry 3
    // is pointed at it.
    OldMemoBlock old{};
    std::snprintf(old.items[0].text, sizeof old.items[0].text, "old memo");
    old.items[0].x = 100;
    old.items[0].y = 50;
    const uint32_t at = static_cast<uint32_t>(b.size());
    b.resize(b.size() + sizeof old);
    std::memcpy(b.data() + at, &old, sizeof old);
    WriteU32At(b, 0xC0 + 4 * 3, at);
    CollectingSink sink;
    ASSERT_TRUE(OscFileReader(sink).Load(b.data(), b.size()));
    ASSERT_EQ(1u, sink.texts.size());
    EXPECT_EQ(OldMemoNotice(), sink.texts[0]);
    // The notice is stored as CP932 bytes, and its first four are fixed here.
    EXPECT_EQ("\x8c\xc3\x82\xa2", sink.texts[0].substr(0, 4));  // CP932 text
    const CMemo::Slot& m = GetMemoList().slot(0);
    EXPECT_EQ("old memo", m.text);
    // From the old item at (100, 50), the expected box starts at (116, 130) and is 40 by 40. The
    // arrow starts at the same point and the anchor keeps x = 100.
    EXPECT_EQ(116, m.box[0]);
    EXPECT_EQ(130, m.box[1]);
    EXPECT_EQ(156, m.box[2]);
    EXPECT_EQ(170, m.box[3]);
    EXPECT_EQ(116, m.arrow[0]);
    EXPECT_EQ(130, m.arrow[1]);
    EXPECT_EQ(100, m.anchor[0]);
}

TEST(OscFile, EveryPrefixLoadsOrIsRefusedWithItsMessage) {
    ResetStoreForTest();
    FillEveryBlock();
    SyntheticRecordOptions o;
    o.length = 17;
    o.trigger = 3;
    // The length is cut to 17 samples so that loading every prefix of the file stays quick.
    FillSyntheticRecord(o);
    const std::vector<uint8_t> file = Build();
    for (size_t n = 0; n < file.size(); ++n) {
        const std::vector<uint8_t> prefix(file.begin(), file.begin() + n);
        CollectingSink sink;
        const bool loaded = OscFileReader(sink).Load(prefix.data(), prefix.size());
        // Every prefix shorter than 256 bytes is refused with the single standard message. Every
        // longer one loads.
        if (n < 256) {
            ASSERT_FALSE(loaded) << n;
            ASSERT_EQ(1u, sink.texts.size()) << n;
            ASSERT_EQ("Irregular file", sink.texts[0]) << n;
        } else {
            ASSERT_TRUE(loaded) << n;
        }
        // Even a refused or partial load must never leave CommonLength negative.
        ASSERT_GE(Store().CommonLength, 0);
    }
}

// A cut-off file still loads (its missing bytes read as zero) but never passes for a whole one.
TEST(OscFile, ACutOffFileLoadsWithOneNoticeInTheViewersLanguage) {
    ResetStoreForTest();
    FillEveryBlock();
    SyntheticRecordOptions o;
    o.length = 17;
    o.trigger = 3;
    FillSyntheticRecord(o);
    const std::vector<uint8_t> file = Build();
    // The channel block is the last block of a saved file but for the report, which runs to the
    // end of the file and so cannot be told cut.
    size_t channelsEnd = DirEntry(file, kBlockChannels);
    for (int c = 0; c < kStoredChannels; ++c)
        channelsEnd += sizeof(OscChannelRecord) + ChannelBlockBytes(c, 17);
    ASSERT_LE(channelsEnd, file.size());
    RecordStore& s = Store();
    // Language 1 is checked first over every prefix length, then language 0 at its boundary
    // lengths.
    for (int language : {1, 0}) {
        s.Setting.Flag_Language = language;
        const std::string notice = TruncatedFileNotice(language);
        // Every length in the viewer's default language; a few in the other.
        std::vector<size_t> lengths;
        if (language == 1) {
            for (size_t n = 256; n <= file.size(); ++n) lengths.push_back(n);
        } else {
            lengths = {256, channelsEnd - 1, channelsEnd, channelsEnd + 1, file.size()};
        }
        for (size_t n : lengths) {
            if (n > file.size()) continue;
            const std::vector<uint8_t> prefix(file.begin(), file.begin() + n);
            CollectingSink sink;
            ASSERT_TRUE(OscFileReader(sink).Load(prefix.data(), prefix.size())) << n;
            // A prefix that ends inside the channel block, or exactly at its end, is flagged as
            // cut. One that ends inside the report is not, since the report runs to the end of the
            // file.
            if (n < file.size() && n <= channelsEnd) {  // at channelsEnd the report is missing
                ASSERT_EQ(std::vector<std::string>{notice}, sink.texts) << n;
            } else {
                ASSERT_TRUE(sink.texts.empty()) << n;
            }
        }
        // A block named past the end of the file is missing as well.
        std::vector<uint8_t> b = file;
        // The relay block's directory word is set past the end, and that alone triggers the same
        // single notice.
        WriteU32At(b, 0xC0 + 4 * kBlockRelays, static_cast<uint32_t>(b.size() + 10));
        CollectingSink sink;
        ASSERT_TRUE(OscFileReader(sink).Load(b.data(), b.size()));
        EXPECT_EQ(std::vector<std::string>{notice}, sink.texts);
    }
    EXPECT_EQ(TruncatedFileNotice(1),
              "The file ends before all of its data.\nIts missing part has been read as zero.");
    EXPECT_EQ(platform::Cp932ToUtf8(TruncatedFileNotice(0)),
              "ファイルが途中で終わっています。\n欠けている部分は 0 として読み込みました。");
    // The language is set back to 1, the value the other tests expect.
    s.Setting.Flag_Language = 1;
}

TEST(OscFile, SaveGoesThroughATemporaryFileAndCreatesTheFolder) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 100;
    FillSyntheticRecord(o);
    // The saved block carries bModified, so it is set to 1 here to match the bytes Build produces
    // below.
    Store().Setting.bModified = 1;  // a save leaves it 1, and the block carries it
    const std::string folder =
        TestTempDir() + "/save_" + std::to_string(::getpid()) + "/Merged_data/";
    const std::string path = folder + "rec.osc";
    CollectingSink sink;
    ASSERT_TRUE(OscFileWriter(sink).SaveFile(path));
    std::vector<uint8_t> written;
    ASSERT_TRUE(ReadWholeFile(path, written));
    // The file on disk must match Build byte for byte.
    EXPECT_TRUE(written == Build());

    // A save that cannot complete leaves the old file whole and says so. The temporary name
    // of a 250-character file name is too long for the file system.
    const std::string longPath = folder + std::string(250, 'x');
    { std::ofstream(longPath, std::ios::binary) << "old contents"; }
    // The target file name already has 250 characters, so the temporary name beside it goes past
    // the file system's name limit. The save fails, one message is posted, and the old contents
    // stay.
    EXPECT_FALSE(OscFileWriter(sink).SaveFile(longPath));
    ASSERT_EQ(1u, sink.texts.size());
    std::vector<uint8_t> old;
    ASSERT_TRUE(ReadWholeFile(longPath, old));
    EXPECT_EQ("old contents", std::string(old.begin(), old.end()));
}
