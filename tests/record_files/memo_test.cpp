/*
 * Checks how the memo and arrow lists are written to and read from their fixed-size sections, and
 * how the rich memo block is serialized and bounded. A memo section is an 8-byte header (magic,
 * then a list kind) followed by fixed slots, and the memo section comes directly before the arrow
 * section. Loading checks the kind before taking any slots. The rich memo block is a 26-byte
 * header followed by its text, and a new document clears all three of these global objects.
 */
#include <cstring>
#include <vector>

#include "Fixture.h"
#include "record/ByteStream.h"
#include "record/Memo.h"
#include "record/RichMemo.h"

namespace {

// Box order is left, top, right, bottom. The text is cut by snprintf to fit the item's buffer, so
// it always ends with a NUL.
MemoItem Item(int32_t l, int32_t t, int32_t r, int32_t b, const char* text) {
    MemoItem item{};
    item.box[0] = l;
    item.box[1] = t;
    item.box[2] = r;
    item.box[3] = b;
    std::snprintf(item.text, sizeof item.text, "%s", text);
    return item;
}

}  // namespace

TEST(Memo, SectionBytes) {
    CMemo memo;
    memo.slot(0).text = std::string(120, 'm');  // cut at 100
    memo.slot(0).box[0] = 1;
    memo.slot(0).box[1] = 2;
    memo.slot(0).box[2] = 3;
    memo.slot(0).box[3] = 4;
    memo.slot(0).anchor[0] = 5;
    memo.slot(0).anchor[1] = 6;
    memo.slot(0).arrow[0] = 7;
    memo.slot(0).arrow[1] = 8;
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    memo.SaveSection(w);
    CBothArrow().SaveSection(w);
    ASSERT_EQ(kMemoBlockSize, bytes.size());
    EXPECT_EQ(kMemoMagic, ReadU32At(bytes, 0));
    EXPECT_EQ(kMemoListKind, ReadU32At(bytes, 4));
    // Box, anchor and arrow are eight 32-bit values right after the 8-byte header, so slot 0's
    // values 1 to 8 sit at offsets 8 to 36.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<uint32_t>(i + 1), ReadU32At(bytes, 8 + 4 * i));
    // The text starts at 8 + 32 = 40: offsets 40 to 139 hold 100 'm' characters and offset 140
    // holds the NUL.
    EXPECT_EQ('m', bytes[8 + 32]);
    EXPECT_EQ('m', bytes[8 + 32 + 99]);
    EXPECT_EQ(0, bytes[8 + 32 + 100]);
    EXPECT_EQ(kArrowListKind, ReadU32At(bytes, kMemoSectionSize + 4));
}

TEST(Memo, KindMismatchTakesNothing) {
    MemoSection section{};
    section.magic = kMemoMagic;
    section.kind = kArrowListKind;
    section.items[0] = Item(0, 0, 10, 10, "arrow in the memo place");
    std::vector<uint8_t> bytes(sizeof section * 2);
    std::memcpy(bytes.data(), &section, sizeof section);
    std::memcpy(bytes.data() + sizeof section, &section, sizeof section);
    CMemo memo;
    ByteReader in(bytes.data(), bytes.size());
    // The header is read and found to be the arrow kind, so the memo takes no slots and reports 0.
    EXPECT_EQ(0, memo.LoadSection(in));
    EXPECT_EQ(0, memo.CountInUse());
    // Only the 8 header bytes are consumed.
    EXPECT_EQ(8u, in.Position());
    // The matching kind is taken.
    CBothArrow arrows;
    ByteReader again(bytes.data(), bytes.size());
    EXPECT_EQ(1, arrows.LoadSection(again));
    EXPECT_EQ(1, arrows.CountInUse());
    EXPECT_EQ(kMemoSectionSize, again.Position());
}

TEST(Memo, OnlyTheRunAfterTheFirstGapMovesUp) {
    MemoSection section{};
    section.magic = kMemoMagic;
    section.kind = kMemoListKind;
    for (int slot : {0, 1, 3, 5}) section.items[slot] = Item(slot, 0, slot + 10, 10, "x");
    section.items[3].text[0] = '3';
    // Slot 2 counts as a gap because its right edge is not greater than its left.
    section.items[2] = Item(5, 5, 5, 20, "empty box");  // right <= left: not in use
    CMemo memo;
    memo.ApplySection(section);
    for (int slot = 0; slot < kMemoSlots; ++slot)
        EXPECT_EQ(slot == 0 || slot == 1 || slot == 2 || slot == 5, memo.slot(slot).inUse) << slot;
    EXPECT_EQ("3", memo.slot(2).text);
    EXPECT_EQ(3, memo.slot(2).box[0]);
}

TEST(Memo, TextWithoutANulIsReadBounded) {
    MemoSection section{};
    section.magic = kMemoMagic;
    section.kind = kMemoListKind;
    section.items[0] = Item(0, 0, 10, 10, "");
    std::memset(section.items[0].text, 'q', sizeof section.items[0].text);
    CMemo memo;
    memo.ApplySection(section);
    // The full 100-byte field is read and cut at its size.
    EXPECT_EQ(std::string(100, 'q'), memo.slot(0).text);

    OldMemoBlock old{};
    std::memset(old.items[1].text, 'o', sizeof old.items[1].text);
    old.items[1].x = 0x7FFFFFF0;  // wraps rather than overflows
    MemoSection converted;
    ConvertOldMemoBlock(converted, old);
    EXPECT_EQ(0, converted.items[0].box[2]);  // empty old item: empty slot
    EXPECT_EQ(std::string(40, 'o'), std::string(converted.items[1].text));
    EXPECT_EQ(kMemoListKind, converted.kind);
}

TEST(Memo, SetScaleClearsAndKeepsThePointers) {
    CMemo memo;
    memo.slot(3).inUse = true;
    double x = 1.0, y = 0.2;
    memo.SetScale(&x, &y);
    EXPECT_EQ(&x, memo.XScale());
    EXPECT_EQ(&y, memo.YScale());
    // Storing the scale pointers also empties every slot and clears the selection.
    EXPECT_EQ(0, memo.CountInUse());
    EXPECT_EQ(-1, memo.Selected());
}

TEST(RichMemo, EmptyBlockLoadAndBounds) {
    CRichMemo memo;
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    memo.SerializeMemo(w);
    // 4 bytes of magic, two bytes of 1, a 16-byte rectangle, and a 4-byte text length at offset
    // 22.
    ASSERT_EQ(26u, bytes.size());
    EXPECT_EQ(26u, memo.GetBlockSize());
    EXPECT_EQ(kRichMemoMagic, ReadU32At(bytes, 0));
    EXPECT_EQ(1, bytes[4]);
    EXPECT_EQ(1, bytes[5]);
    for (size_t i = 6; i < 26; ++i) EXPECT_EQ(0, bytes[i]);

    // A block with a memo: its rectangle and text are taken and written back unchanged.
    std::vector<uint8_t> block = bytes;
    const int32_t rec[4] = {10, 20, 300, 40};
    std::memcpy(block.data() + 6, rec, sizeof rec);
    WriteU32At(block, 22, 5);
    for (char c : std::string("{rtf}")) block.push_back(static_cast<uint8_t>(c));
    ByteReader in(block.data(), block.size());
    memo.SerializeMemo(in);
    ASSERT_TRUE(memo.HasMemo());
    int32_t rect[4];
    memo.Rect(rect);
    EXPECT_EQ(10, rect[0]);
    EXPECT_EQ(20, rect[1]);
    // The rectangle is stored as left, top, width, height: 10 + 300 = 310 and 20 + 40 = 60.
    EXPECT_EQ(310, rect[2]);
    EXPECT_EQ(60, rect[3]);
    // 26 header bytes plus the 5 text bytes.
    EXPECT_EQ(31u, memo.GetBlockSize());
    std::vector<uint8_t> again;
    ByteWriter w2(again);
    memo.SerializeMemo(w2);
    EXPECT_TRUE(again == block);

    // A text length beyond the end: nothing is taken.
    WriteU32At(block, 22, 6);
    ByteReader cut(block.data(), block.size());
    memo.SerializeMemo(cut);
    EXPECT_FALSE(memo.HasMemo());
    // After the rejected load the block drops back to an empty memo.
    EXPECT_EQ(26u, memo.GetBlockSize());
}

TEST(RichMemo, ANewDocumentClearsMemosAndTheRichMemo) {
    GetRichMemo().SetMemo(1, 2, 3, 4, {'x'});
    GetMemoList().slot(0).inUse = true;
    GetArrowList().slot(4).inUse = true;
    ResetRecordForNewDocument();
    EXPECT_FALSE(GetRichMemo().HasMemo());
    EXPECT_EQ(0, GetMemoList().CountInUse());
    EXPECT_EQ(0, GetArrowList().CountInUse());
}
