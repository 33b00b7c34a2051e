// The memo and arrow sections, the old memo block and the rich-memo block. Inputs whose first
// byte is odd patch well-formed blocks (memos with gaps, arrows, an old block, a rich memo), so
// the loaders get past their magic numbers without a seed corpus; an even first byte is followed
// by the bytes every loader reads from their start.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "record/ByteStream.h"
#include "record/Memo.h"
#include "record/RichMemo.h"

namespace {

// Memo section, arrow section, old memo block, rich-memo block, one after the other.
std::vector<uint8_t> WellFormedBlocks() {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    for (uint32_t kind : {kMemoListKind, kArrowListKind}) {
        MemoSection section;
        std::memset(&section, 0, sizeof section);
        section.magic = kMemoMagic;
        section.kind = kind;
        for (int i : {0, 1, 3, 5}) {
            MemoItem& item = section.items[i];
            item.box[0] = 10 * i;
            item.box[1] = 5;
            item.box[2] = 10 * i + 40;
            item.box[3] = 45;
            std::memset(item.text, 'm', sizeof item.text);  // no NUL
        }
        w.Write(&section, sizeof section);
    }
    OldMemoBlock old;
    std::memset(&old, 0, sizeof old);
    std::memcpy(old.items[2].text, "old", 3);
    old.items[2].x = 100;
    old.items[2].y = 50;
    w.Write(&old, sizeof old);
    CRichMemo rich;
    rich.SetMemo(1, 2, 300, 200, std::vector<uint8_t>{'{', '\\', 'r', 't', 'f', '1', '}'});
    rich.SerializeMemo(w);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(size > 0 ? data + 1 : data, data + size);
    size_t oldAt = 0;
    size_t richAt = 0;
    if (size > 0 && (data[0] & 1)) {
        bytes = WellFormedBlocks();
        oldAt = kMemoBlockSize;
        richAt = kMemoBlockSize + kOldMemoBlockSize;
        ApplyPatches(bytes, data, size, 1);
    }

    CMemo memos;
    CBothArrow arrows;
    ByteReader in(bytes.data(), bytes.size());
    if (memos.LoadSection(in) == 1) arrows.LoadSection(in);

    OldMemoBlock old;
    ByteReader oldIn(bytes.data(), bytes.size());
    oldIn.Seek(oldAt);
    oldIn.Read(&old, sizeof old);
    MemoSection section;
    ConvertOldMemoBlock(section, old);
    memos.ApplySection(section);

    CRichMemo rich;
    ByteReader richIn(bytes.data(), bytes.size());
    richIn.Seek(richAt);
    rich.SerializeMemo(richIn);
    std::vector<uint8_t> out;
    ByteWriter w(out);
    memos.SaveSection(w);
    arrows.SaveSection(w);
    rich.SerializeMemo(w);
    if (out.size() != 2 * kMemoSectionSize + rich.GetBlockSize()) __builtin_trap();
    return 0;
}
