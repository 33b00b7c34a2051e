/*
 * Tests the parameter block that saves and restores the keyed fields of the record store.
 * CParameter::Store walks ParameterKeys in table order. It writes a u32 length that counts itself,
 * then one text line per element: key, an [index] for arrays, '=', and the element's bytes in
 * memory order as upper-case hex, ending in CR LF. Restore reads such lines back in any order by
 * key, into the addresses the table gives, skipping lines it cannot match and never taking
 * nAnalysis or bModified. SanitizeRestoredState is run afterwards to replace out-of-range values,
 * and the helpers fill and snapshot every keyed byte so round trips compare entry by entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "record/Parameter.h"

namespace {

// A block from its text lines: u32 length (counting itself) then the text. declared < 0 writes
// the true length.
std::vector<uint8_t> Block(const std::string& text, int64_t declared = -1) {
    // The length goes in with memcpy in the host's byte order; a declared length other than the
    // true one lets a test cut a block short or claim more than it has.
    std::vector<uint8_t> b(4 + text.size());
    const uint32_t len =
        declared < 0 ? static_cast<uint32_t>(b.size()) : static_cast<uint32_t>(declared);
    std::memcpy(b.data(), &len, 4);
    std::memcpy(b.data() + 4, text.data(), text.size());
    return b;
}

// Every restore in these tests returns 1, whatever the block holds.
void Restore(const std::vector<uint8_t>& block) {
    CParameter p;
    EXPECT_EQ(p.Restore(block.data(), block.size(), ParameterKeys()), 1);
}

// Skips the 4-byte length; GetLength counts it, so the text is GetLength - 4 bytes.
std::string BlockText(const CParameter& p) {
    return std::string(reinterpret_cast<const char*>(p.GetBuffer()) + 4,
                       static_cast<size_t>(p.GetLength()) - 4);
}

// Every keyed byte of the store, entry by entry.
std::vector<std::vector<uint8_t>> KeyedBytes() {
    // count * size bytes from each key's address, so entry i lines up with key i of the table.
    std::vector<std::vector<uint8_t>> out;
    for (const ParameterKey& k : ParameterKeys()) {
        const auto* p = static_cast<const uint8_t*>(k.address);
        out.emplace_back(p, p + static_cast<size_t>(k.count) * k.size);
    }
    return out;
}

void FillKeyedBytes(uint32_t seed) {
    for (const ParameterKey& k : ParameterKeys()) {
        auto* p = static_cast<uint8_t*>(k.address);
        for (int i = 0; i < k.count * k.size; ++i) {
            // A linear congruential step; byte i takes bits 16..23 of the state, so the same seed
            // always fills the same bytes.
            seed = seed * 1103515245u + 12345u;
            p[i] = static_cast<uint8_t>(seed >> 16);
        }
    }
}

TEST(ParameterBlock, KeyTableOrderAndSizes) {
    const auto keys = ParameterKeys();
    // The indexes pin the table's order, which the encoding test shows is also the order the lines
    // are written in.
    ASSERT_EQ(keys.size(), static_cast<size_t>(kParameterKeyCount));
    EXPECT_STREQ(keys[0].key, "Disp.Time");
    EXPECT_STREQ(keys[13].key, "Disp.SouDat");
    EXPECT_EQ(keys[13].count, 10);
    EXPECT_EQ(keys[13].size, 48);
    EXPECT_STREQ(keys[17].key, "Disp.SouIndex");
    EXPECT_EQ(keys[23].size, 2);   // SrcLine
    EXPECT_EQ(keys[29].size, 1);   // FD_DRIVE
    EXPECT_EQ(keys[34].size, 64);  // ModemIni1
    EXPECT_STREQ(keys[39].key, "Setting.Vn_ch");
    EXPECT_EQ(keys[39].count, 2);
    EXPECT_EQ(keys[39].size, 4);
    EXPECT_STREQ(keys[55].key, "k_para.Kdisp");
    // Keys point at the live fields of Store(), so Restore writes straight into the store.
    EXPECT_EQ(keys[40].address, &Store().k_para.StartTime);
    EXPECT_EQ(keys[55].address, &Store().k_para.Kdisp);
    // Every key names one entry: a restore may look a line's key up from any entry on.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_STRNE(keys[i].key, keys[j].key);
}

// The lines of a block restore the same values in whatever order they come.
TEST(ParameterBlock, LinesInAnyOrderRestoreTheSameValues) {
    // The state written with seed 11; a different seed, 12, refills the store before each restore.
    FillKeyedBytes(11);
    CParameter out;
    out.Store(ParameterKeys());
    const std::string text = BlockText(out);
    const auto saved = KeyedBytes();
    std::vector<std::string> lines;
    // Splits the text into lines that keep their CR LF; the text ends in CR LF, so each find
    // inside the loop finds one.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end + 2 - at));
        at = end + 2;
    }
    std::string reversed;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed += *it;
    std::string shuffled;  // every third line first, then the others
    // With seven lines the order would be 0, 3, 6, 1, 4, 2, 5.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = static_cast<size_t>(pass); i < lines.size(); i += 3) shuffled += lines[i];
    for (const std::string* t : {&reversed, &shuffled}) {
        FillKeyedBytes(12);
        Restore(Block(*t));
        const auto restored = KeyedBytes();
        const auto keys = ParameterKeys();
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string name = keys[i].key;
            // Restore never takes these two, so they keep seed 12's bytes.
            if (name == "Setting.nAnalysis" || name == "Setting.bModified") continue;
            EXPECT_EQ(restored[i], saved[i]) << name;
        }
    }
}

TEST(ParameterBlock, FullBlockLengthAndEncoding) {
    RecordStore& s = Store();
    // A fresh document, then a few fields set to values whose encoding is checked below.
    ResetRecordForNewDocument();
    s.Disp.Time = 0;
    s.Disp.Active = 1;
    s.Disp.X_Width = 1.0;
    // Bytes are written in the order they sit in memory, so 0x01020304 comes out as 04030201, as
    // the expectation below shows.
    s.Disp.NewLine[8] = 0x01020304;
    s.Setting.Vn_ch[1][0] = 4;
    s.Setting.Vn_ch[1][1] = 5;
    s.Setting.Vn_ch[1][2] = 6;
    s.Setting.Vn_ch[1][3] = 7;
    s.Setting.FD_DRIVE = 0xAB;
    s.Disp.SrcLine[15] = 0x0A0B;

    CParameter p;
    const int length = p.Store(ParameterKeys());
    // The whole block's length, its 4-byte head included.
    EXPECT_EQ(length, 7554);
    EXPECT_EQ(length, kFullParameterBlockLength);
    EXPECT_EQ(p.GetLength(), length);
    uint32_t head = 0;
    std::memcpy(&head, p.GetBuffer(), 4);
    EXPECT_EQ(head, 7554u);

    const std::string text = BlockText(p);
    // rfind at position 0 tests that the text begins with Disp.Time and goes on with
    // Disp.NewLine[0].
    EXPECT_EQ(text.rfind("Disp.Time=00000000\r\nDisp.NewLine[0]=", 0), 0u);
    EXPECT_NE(text.find("\r\nDisp.Active=01000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nDisp.X_Width=000000000000F03F\r\n"), std::string::npos);
    // NewLine[8] is followed by Disp.Active, so the nine cursor lines end there.
    EXPECT_NE(text.find("\r\nDisp.NewLine[8]=04030201\r\nDisp.Active="), std::string::npos);
    // Vn_ch[1] is one 4-byte element written as one line, and k_para.StartTime follows it.
    EXPECT_NE(text.find("\r\nSetting.Vn_ch[1]=04050607\r\nk_para.StartTime="), std::string::npos);
    EXPECT_NE(text.find("\r\nSetting.FD_DRIVE=AB\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nDisp.SrcLine[15]=0B0A\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nDisp.SouNameV[0]=4E6F20656E74727920310000"),
              std::string::npos);  // "No entry 1"
    // find needs only the start of the value: the first 36 bytes of SouDat[9] are 0xFF after the
    // reset.
    EXPECT_NE(text.find("\r\nDisp.SouDat[9]=" + std::string(72, 'F')), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // SouIndex follows the three name tables.
    EXPECT_LT(text.find("Disp.SouNameI2[9]="), text.find("Disp.SouIndex[0]="));
}

TEST(ParameterBlock, StoreThenRestoreGivesEveryFieldBack) {
    RecordStore& s = Store();
    FillKeyedBytes(7);
    // Three fields that have no key; Restore must leave them as they are.
    s.Setting.Flag_Language = 1;
    s.Disp.GridColor = 77;
    s.k_para.KdispValid = 0;
    CParameter out;
    const int length = out.Store(ParameterKeys());
    const std::vector<uint8_t> block(out.GetBuffer(), out.GetBuffer() + length);
    const auto saved = KeyedBytes();

    FillKeyedBytes(99);
    // The two values Restore never takes, read after seed 99's fill.
    const int32_t plugins = s.Setting.nAnalysis;
    const int32_t modified = s.Setting.bModified;
    Restore(block);

    const auto restored = KeyedBytes();
    const auto keys = ParameterKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string name = keys[i].key;
        if (name == "Setting.nAnalysis" || name == "Setting.bModified") continue;
        EXPECT_EQ(restored[i], saved[i]) << name;
    }
    EXPECT_EQ(s.Setting.nAnalysis, plugins);
    EXPECT_EQ(s.Setting.bModified, modified);
    // Fields without a key are not touched.
    EXPECT_EQ(s.Setting.Flag_Language, 1);
    EXPECT_EQ(s.Disp.GridColor, 77);
    EXPECT_EQ(s.k_para.KdispValid, 0);

    // A second Store of the restored state writes the same block, byte for byte, apart from the
    // two values that are never taken from a block.
    s.Setting.nAnalysis = 0;
    s.Setting.bModified = 0;
    CParameter again;
    ASSERT_EQ(again.Store(ParameterKeys()), length);
    CParameter first;
    FillKeyedBytes(7);
    s.Setting.nAnalysis = 0;
    s.Setting.bModified = 0;
    first.Store(ParameterKeys());
    EXPECT_EQ(0, std::memcmp(first.GetBuffer(), again.GetBuffer(), static_cast<size_t>(length)));
}

// The digit value a block's character stands for: '0'-'9' and 'A'-'F'; any other character,
// lower-case letters and characters with the high bit set included, reads as 0.
int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Every byte value is written as its two upper-case digits, whatever its place in an element
// (elements are coded several bytes at a time) and whatever the element's size.
TEST(ParameterBlock, EveryByteValueIsWrittenAsItsTwoDigits) {
    RecordStore& s = Store();
    // first takes 0, 64, 128 and 192, and with i from 0 to 63 the 64 bytes of ModemIni1 cover all
    // 256 byte values over the four passes.
    for (int first = 0; first < 256; first += 64) {
        SCOPED_TRACE(first);
        for (int i = 0; i < 64; ++i) s.Setting.ModemIni1[i] = static_cast<char>(first + i);
        // 255, 191, 127 and 63 over the passes.
        s.Setting.FD_DRIVE = static_cast<uint8_t>(255 - first);
        // Low byte first + 1, high byte 254 - first; written low byte first, so first = 0 gives
        // 01FE.
        s.Disp.SrcLine[3] = static_cast<uint16_t>((first + 1) | (254 - first) << 8);
        CParameter p;
        p.Store(ParameterKeys());
        const std::string text = BlockText(p);
        char hex[8];
        std::string modem = "\r\nSetting.ModemIni1=";
        for (int i = 0; i < 64; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", first + i);
            modem += hex;
        }
        EXPECT_NE(text.find(modem + "\r\n"), std::string::npos);
        std::snprintf(hex, sizeof hex, "%02X", 255 - first);
        EXPECT_NE(text.find("\r\nSetting.FD_DRIVE=" + std::string(hex) + "\r\n"),
                  std::string::npos);
        char src[8];
        std::snprintf(src, sizeof src, "%02X%02X", first + 1, 254 - first);
        EXPECT_NE(text.find("\r\nDisp.SrcLine[3]=" + std::string(src) + "\r\n"),
                  std::string::npos);
    }
}

// Every character of a value reads as its digit value, in every place of an element and for
// values of every length up to and past the element's size (the bytes past a short value are
// zero, an odd last digit is a high half byte).
TEST(ParameterBlock, EveryCharacterReadsAsItsDigitValue) {
    RecordStore& s = Store();
    std::string all;  // every character but CR, so that no line ends early
    for (int c = 0; c < 256; ++c)
        if (c != '\r') all += static_cast<char>(c);
    // Lengths 0 to 131: up to the 128 digits that fill the 64-byte field, and three past it.
    for (size_t length = 0; length <= 2 * sizeof s.Setting.ModemIni1 + 3; ++length) {
        for (size_t shift = 0; shift < all.size(); shift += 37) {
            std::string value;
            // Stepping 5 through the 255 characters from shift gives a different mix for each
            // shift.
            for (size_t i = 0; i < length; ++i) value += all[(shift + 5 * i) % all.size()];
            SCOPED_TRACE("length " + std::to_string(length) + " shift " + std::to_string(shift));
            // 0x5A first, so the field starts from the same bytes on every pass.
            std::memset(s.Setting.ModemIni1, 0x5A, sizeof s.Setting.ModemIni1);
            Restore(Block("Setting.ModemIni1=" + value + "\r\n"));
            for (size_t b = 0; b < sizeof s.Setting.ModemIni1; ++b) {
                // Byte b takes digits 2b and 2b + 1, a missing digit counting 0: length 3 with
                // value A1B gives 0xA1, 0xB0 and zeros.
                const int high = 2 * b < length ? DigitValue(value[2 * b]) : 0;
                const int low = 2 * b + 1 < length ? DigitValue(value[2 * b + 1]) : 0;
                ASSERT_EQ(static_cast<uint8_t>(s.Setting.ModemIni1[b]), high * 16 + low) << b;
            }
        }
    }
}

// One restore case: a block, and a check run against the store after the baseline below is
// restored from it.
struct RestoreCase {
    const char* name;
    std::vector<uint8_t> block;
    std::function<void(const RecordStore&)> check;
};

TEST(ParameterBlock, RestoreOddLines) {
    const RestoreCase cases[] = {
        {"length 4 restores nothing", Block("Disp.Time=01000000\r\n", 4),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 7); }},
        {"length 0 restores nothing", Block("Disp.Time=01000000\r\n", 0),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 7); }},
        {"index 9 of nine cursors is ignored", Block("Disp.NewLine[9]=01000000\r\n"),
         [](const RecordStore& s) {
             // Nine cursors, indexes 0..8, so index 9 changes none of them.
             for (int v : s.Disp.NewLine) EXPECT_EQ(v, 100);
         }},
        {"no index on an array is ignored", Block("Disp.NewLine=01000000\r\n"),
         [](const RecordStore& s) {
             for (int v : s.Disp.NewLine) EXPECT_EQ(v, 100);
         }},
        {"negative and empty index are ignored",
         Block("Disp.NewLine[-1]=01000000\r\nDisp.NewLine[]=01000000\r\n"),
         [](const RecordStore& s) {
             for (int v : s.Disp.NewLine) EXPECT_EQ(v, 100);
         }},
        {"index 8 is taken", Block("Disp.NewLine[8]=05000000\r\n"),
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.NewLine[8], 5);
             EXPECT_EQ(s.Disp.NewLine[7], 100);
         }},
        {"index without closing bracket", Block("Disp.NewLine[2=06000000\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.NewLine[2], 6); }},
        {"index on a single value is not looked at", Block("Disp.Time[3]=03000000\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 3); }},
        {"lower-case hex reads as 0", Block("Disp.Active=0a000000\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Active, 0); }},
        {"upper-case hex", Block("Disp.Active=0A000000\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Active, 10); }},
        {"short value is padded with 0", Block("Disp.Time=1\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 0x10); }},
        {"empty value gives 0", Block("Disp.X_Width=\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.X_Width, 0.0); }},
        {"long value uses the element size only", Block("Disp.Time=02000000FFFFFFFF\r\n"),
         [](const RecordStore& s) {
             // Only the first four bytes are taken; the extra digits do not spill into NewLine[0].
             EXPECT_EQ(s.Disp.Time, 2);
             EXPECT_EQ(s.Disp.NewLine[0], 100);
         }},
        {"unknown and wrong-case keys are ignored",
         Block("Disp.Nothing=01000000\r\ndisp.time=01000000\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 7); }},
        {"line without = is skipped, the next is read",
         Block("Disp.Time01000000\r\nDisp.Active=04000000\r\n"),
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.Time, 7);
             EXPECT_EQ(s.Disp.Active, 4);
         }},
        {"last line without CRLF", Block("Disp.Active=04000000\r\nDisp.Time=02000000"),
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.Time, 2);
             EXPECT_EQ(s.Disp.Active, 4);
         }},
        {"lone LF does not end a line", Block("Disp.Time=02000000\nDisp.Active=04000000\r\n"),
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.Time, 2);
             // The LF stays in Time's value, so Active is never on a line of its own and keeps 3.
             EXPECT_EQ(s.Disp.Active, 3);
         }},
        {"plug-in count and modified flag are never restored",
         Block("Setting.nAnalysis=09000000\r\nSetting.bModified=01000000\r\n"),
         [](const RecordStore& s) {
             EXPECT_EQ(s.Setting.nAnalysis, 5);
             EXPECT_EQ(s.Setting.bModified, 0);
         }},
        {"declared length beyond the data is cut at the data", Block("Disp.Time=02000000", 100000),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 2); }},
        {"declared length ends inside a line",
         Block("Disp.Active=04000000\r\nDisp.Time=0200", 4 + 22 + 14),
         [](const RecordStore& s) {
             // 4 + 22 + 14 ends the block right after Disp.Time=0200, and that cut line is still
             // read.
             EXPECT_EQ(s.Disp.Active, 4);
             EXPECT_EQ(s.Disp.Time, 2);
         }},
        {"lone CR stays in the value and reads as 0", Block("Disp.Time=02\r00\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 0x02); }},
        {"CR as the last byte ends nothing", Block("Disp.Active=04000000\r\nDisp.Time=0300\r"),
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.Active, 4);
             // The trailing CR is a digit that reads as 0, so Time gets 03 00 and then a zero half
             // byte: 3.
             EXPECT_EQ(s.Disp.Time, 3);
         }},
        {"odd number of digits: the last is a high half byte", Block("Disp.Time=0102035\r\n"),
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Time, 0x50030201); }},
        {"a key holding a NUL byte matches no name",
         Block(std::string("Disp.Time\0=01000000\r\nDisp.Active\0X=01000000\r\n", 45)),
         [](const RecordStore& s) {
             // The 45 bytes keep the NUL bytes in both keys; neither key matches, so Time and
             // Active keep 7 and 3.
             EXPECT_EQ(s.Disp.Time, 7);
             EXPECT_EQ(s.Disp.Active, 3);
         }},
        {"every byte of a long element", Block("Disp.SouNameV[1]=4142434445464748494A00\r\n"),
         [](const RecordStore& s) { EXPECT_STREQ(s.Disp.SouNameV[1], "ABCDEFGHIJ"); }},
        {"text field element", Block("Disp.SouNameV[3]=41424300\r\n"),
         [](const RecordStore& s) { EXPECT_STREQ(s.Disp.SouNameV[3], "ABC"); }},
        {"byte-sized element", Block("Setting.Vn_ch[1]=0F0E0D0C\r\n"),
         [](const RecordStore& s) {
             // Vn_ch[1]'s four bytes in order are 0F, 0E, 0D and 0C; row 0 stays zero.
             EXPECT_EQ(s.Setting.Vn_ch[1][0], 15);
             EXPECT_EQ(s.Setting.Vn_ch[1][3], 12);
             EXPECT_EQ(s.Setting.Vn_ch[0][0], 0);
         }},
    };
    RecordStore& s = Store();
    for (const RestoreCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        ResetRecordForNewDocument();
        // The baseline before every case, against which the checks tell whether a line applied.
        s.Disp.Time = 7;
        for (int& v : s.Disp.NewLine) v = 100;
        s.Disp.Active = 3;
        s.Disp.X_Width = 1.0;
        s.Setting.nAnalysis = 5;
        s.Setting.bModified = 0;
        std::memset(s.Setting.Vn_ch, 0, sizeof s.Setting.Vn_ch);
        Restore(rc.block);
        rc.check(s);
    }
}

TEST(ParameterBlock, RestoreOfTinyOrMissingBlocksIsHarmless) {
    CParameter p;
    // Three bytes cannot even hold the length field; a null pointer with size 0 is also accepted.
    const uint8_t three[3] = {9, 0, 0};
    EXPECT_EQ(p.Restore(three, sizeof three, ParameterKeys()), 1);
    EXPECT_EQ(p.Restore(nullptr, 0, ParameterKeys()), 1);
    // A block longer than the parse buffer is cut at the buffer's end.
    // The last line inside the buffer is read; one past it is not.
    std::string text(kParameterBufferSize - 4, 'x');
    const std::string line = "\r\nDisp.Time=05000000\r\n";
    text.replace(text.size() - line.size(), line.size(), line);
    text += "Disp.Active=04000000\r\n";
    Store().Disp.Time = 0;
    Store().Disp.Active = 1;
    const auto block = Block(text);
    EXPECT_EQ(p.Restore(block.data(), block.size(), ParameterKeys()), 1);
    EXPECT_EQ(Store().Disp.Time, 5);
    EXPECT_EQ(Store().Disp.Active, 1);
    // The length kept is the buffer's size, not the block's.
    EXPECT_EQ(p.GetLength(), static_cast<int>(kParameterBufferSize));
}

// A state in which every sanitized value sits on an edge of its range.
void SetValidEdgeState(RecordStore& s) {
    ResetRecordForNewDocument();
    // A 1000-sample record, so cursors run 0..999 and Start and End run 0..1000.
    s.Header.Length = 1000;
    ViewerState& d = s.Disp;
    d.SouIndex[0] = 0;
    d.SouIndex[1] = 9;
    d.SouIndex[2] = 4;
    for (int t = 0; t < kPhaseSets; ++t)
        for (int e = 0; e < kSouDatEntries; ++e) d.SouDat[t][e] = (t + e) % 17 - 1;  // -1..15
    d.Active = 8;
    // Cursor i sits at i * 124, the last at 992; cursor 4 is then moved to 999, the last sample.
    for (int i = 0; i < kCursors; ++i) d.NewLine[i] = i * 124;  // up to 992
    d.NewLine[4] = 999;
    d.Start = 0;
    d.End = 1000;
    d.Kijun_ch = 15;
    d.Kijun_ch2 = 7;
    d.X_Width = 10.0;
    d.Y_Width = 0.01;
    // Vn_ch bytes run 15 down to 8: [0][0] is 15 and [1][3] is 8.
    for (int i = 0; i < 8; ++i) s.Setting.Vn_ch[i / 4][i % 4] = static_cast<int8_t>(15 - i);
    // Kdisp 7, the top of its range; the variants try -1 and 1.
    s.k_para.Kdisp = 7;
}

TEST(ParameterBlock, SanitizeLeavesValidValuesUntouched) {
    RecordStore& s = Store();
    // Each variant moves some values to their other edge, and the sanitizer may change none of
    // them.
    const std::function<void(RecordStore&)> variants[] = {
        [](RecordStore&) {},
        [](RecordStore& r) {
            r.k_para.Kdisp = -1;
            r.Disp.X_Width = 0.01;
            r.Disp.Y_Width = 1.0;
            r.Disp.Start = 1000;
            r.Disp.End = 0;
            r.Disp.Active = 0;
        },
        [](RecordStore& r) {
            r.k_para.Kdisp = 1;
            r.Disp.Kijun_ch = 0;
            r.Disp.Kijun_ch2 = 0;
            r.Header.Length = 0;
            r.Disp.End = 0;
            for (int& v : r.Disp.NewLine) v = 0;
        },
    };
    for (size_t i = 0; i < std::size(variants); ++i) {
        SCOPED_TRACE(i);
        SetValidEdgeState(s);
        variants[i](s);
        const ViewerState disp = s.Disp;
        const ViewerSettings setting = s.Setting;
        const LocusSettings locus = s.k_para;
        SanitizeRestoredState();
        // Whole structs are compared, so any change at all fails.
        EXPECT_EQ(0, std::memcmp(&disp, &s.Disp, sizeof disp));
        EXPECT_EQ(0, std::memcmp(&setting, &s.Setting, sizeof setting));
        EXPECT_EQ(0, std::memcmp(&locus, &s.k_para, sizeof locus));
    }
}

struct SanitizeCase {
    const char* name;
    std::function<void(RecordStore&)> spoil;
    std::function<void(const RecordStore&)> check;
};

TEST(ParameterBlock, SanitizeReplacesOutOfRangeValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const SanitizeCase cases[] = {
        {"SouIndex above 9", [](RecordStore& s) { s.Disp.SouIndex[1] = 10; },
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.SouIndex[1], 0);
             EXPECT_EQ(s.Disp.SouIndex[2], 4);
         }},
        {"SouIndex negative", [](RecordStore& s) { s.Disp.SouIndex[0] = -1; },
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.SouIndex[0], 0);
             EXPECT_EQ(s.Disp.SouIndex[1], 9);
         }},
        {"SouDat entry 16", [](RecordStore& s) { s.Disp.SouDat[4][2] = 16; },
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.SouDat[4][2], -1);
             EXPECT_EQ(s.Disp.SouDat[4][3], 6);
         }},
        {"SouDat entry -2 and huge",
         [](RecordStore& s) {
             s.Disp.SouDat[9][11] = -2;
             s.Disp.SouDat[0][0] = 0x7FFFFFFF;
         },
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.SouDat[9][11], -1);
             EXPECT_EQ(s.Disp.SouDat[0][0], -1);
         }},
        {"Active 9", [](RecordStore& s) { s.Disp.Active = 9; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Active, 0); }},
        {"Active negative", [](RecordStore& s) { s.Disp.Active = -3; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Active, 0); }},
        {"cursors outside the record are clamped",
         [](RecordStore& s) {
             s.Disp.NewLine[2] = 1000;
             s.Disp.NewLine[3] = -5;
             s.Disp.NewLine[5] = 0x7FFFFFFF;
         },
         [](const RecordStore& s) {
             // 1000 and the largest int fall to 999, the last sample, -5 rises to 0, and cursor
             // 4's 999 stays.
             EXPECT_EQ(s.Disp.NewLine[2], 999);
             EXPECT_EQ(s.Disp.NewLine[3], 0);
             EXPECT_EQ(s.Disp.NewLine[5], 999);
             EXPECT_EQ(s.Disp.NewLine[4], 999);
         }},
        {"cursors of an empty record",
         [](RecordStore& s) {
             s.Header.Length = 0;
             s.Disp.End = 0;
             s.Disp.NewLine[1] = 5;
         },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.NewLine[1], 0); }},
        {"header Length beyond the buffers",
         [](RecordStore& s) {
             s.Header.Length = 500000;
             s.Disp.NewLine[0] = 400000;
             s.Disp.End = 400000;
         },
         [](const RecordStore& s) {
             // 500000 is past the buffers, so kMaxSamples bounds the cursors and End instead of
             // the header's length.
             EXPECT_EQ(s.Disp.NewLine[0], kMaxSamples - 1);
             EXPECT_EQ(s.Disp.End, kMaxSamples);
         }},
        {"Start outside", [](RecordStore& s) { s.Disp.Start = -1; },
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.Start, 0);
             EXPECT_EQ(s.Disp.End, 1000);
         }},
        {"End outside",
         [](RecordStore& s) {
             s.Disp.Start = 10;
             s.Disp.End = 1001;
         },
         [](const RecordStore& s) {
             EXPECT_EQ(s.Disp.Start, 10);
             EXPECT_EQ(s.Disp.End, 1000);
         }},
        {"Kijun_ch 16", [](RecordStore& s) { s.Disp.Kijun_ch = 16; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Kijun_ch, 0); }},
        {"Kijun_ch -1", [](RecordStore& s) { s.Disp.Kijun_ch = -1; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Kijun_ch, 0); }},
        {"Kijun_ch2 8", [](RecordStore& s) { s.Disp.Kijun_ch2 = 8; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Kijun_ch2, 0); }},
        {"Vn_ch bytes",
         [](RecordStore& s) {
             s.Setting.Vn_ch[1][2] = 16;
             s.Setting.Vn_ch[0][1] = -1;
         },
         [](const RecordStore& s) {
             // The cases show an out-of-range byte replaced by its place in the table, row * 4 +
             // column: [1][2] becomes 6 and [0][1] becomes 1, while the rest keep 15 and 8.
             EXPECT_EQ(s.Setting.Vn_ch[1][2], 6);
             EXPECT_EQ(s.Setting.Vn_ch[0][1], 1);
             EXPECT_EQ(s.Setting.Vn_ch[0][0], 15);
             EXPECT_EQ(s.Setting.Vn_ch[1][3], 8);
         }},
        {"X_Width 0", [](RecordStore& s) { s.Disp.X_Width = 0.0; },
         [](const RecordStore& s) {
             // An X_Width out of range, NaN included, becomes 1.0 and leaves Y_Width untouched.
             EXPECT_EQ(s.Disp.X_Width, 1.0);
             EXPECT_EQ(s.Disp.Y_Width, 0.01);
         }},
        {"X_Width NaN", [nan](RecordStore& s) { s.Disp.X_Width = nan; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.X_Width, 1.0); }},
        {"X_Width above 10", [](RecordStore& s) { s.Disp.X_Width = 20.0; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.X_Width, 1.0); }},
        {"Y_Width negative", [](RecordStore& s) { s.Disp.Y_Width = -0.2; },
         [](const RecordStore& s) {
             // A negative or infinite Y_Width becomes 0.2.
             EXPECT_EQ(s.Disp.Y_Width, 0.2);
             EXPECT_EQ(s.Disp.X_Width, 10.0);
         }},
        {"Y_Width infinite", [inf](RecordStore& s) { s.Disp.Y_Width = inf; },
         [](const RecordStore& s) { EXPECT_EQ(s.Disp.Y_Width, 0.2); }},
        {"Kdisp 0", [](RecordStore& s) { s.k_para.Kdisp = 0; },
         [](const RecordStore& s) { EXPECT_EQ(s.k_para.Kdisp, -1); }},
        {"Kdisp 8", [](RecordStore& s) { s.k_para.Kdisp = 8; },
         [](const RecordStore& s) { EXPECT_EQ(s.k_para.Kdisp, -1); }},
    };
    RecordStore& s = Store();
    for (const SanitizeCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        // Each case starts from the edge state, so only the spoiled value should move.
        SetValidEdgeState(s);
        sc.spoil(s);
        SanitizeRestoredState();
        sc.check(s);
    }
}

TEST(ParameterBlock, CraftedBlockIsSafeAfterSanitize) {
    RecordStore& s = Store();
    ResetRecordForNewDocument();
    // 2000 samples, so the largest cursor is 1999.
    s.Header.Length = 2000;
    Restore(
        Block("Disp.SouIndex[0]=E8030000\r\n"        // 1000
              "Disp.SouDat[0]=FF00000001000000\r\n"  // Va 255, Vb 1, rest 0
              "Disp.Active=FFFFFFFF\r\n"
              "Disp.NewLine[0]=FFFFFF7F\r\n"
              "Disp.Y_Width=0000000000000000\r\n"
              "Disp.SouNameV[0]="
              "41414141414141414141414141414141414141414141414141414141414141414141414141\r\n"));
    SanitizeRestoredState();
    // After the sanitizer, the out-of-range SouIndex becomes 0 and the first SouDat entry -1,
    // while its in-range second entry stays 1. Active becomes 0, cursor 0 the last sample, and
    // Y_Width 0.2.
    EXPECT_EQ(s.Disp.SouIndex[0], 0);
    EXPECT_EQ(s.Disp.SouDat[0][0], -1);
    EXPECT_EQ(s.Disp.SouDat[0][1], 1);
    EXPECT_EQ(s.Disp.Active, 0);
    EXPECT_EQ(s.Disp.NewLine[0], 1999);
    EXPECT_EQ(s.Disp.Y_Width, 0.2);
    // A name field filled to its end without a NUL keeps its bytes; readers bound it.
    EXPECT_EQ(std::string(s.Disp.SouNameV[0], kSetNameSize), std::string(36, 'A'));
}

}  // namespace
