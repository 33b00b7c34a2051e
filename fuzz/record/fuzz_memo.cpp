// The memo and arrow sections, the old memo block and the rich-memo block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "viewer/record/ByteStream.h"
#include "viewer/record/Memo.h"
#include "viewer/record/RichMemo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemo memos;
    CBothArrow arrows;
    ByteReader in(data, size);
    if (memos.LoadSection(in) == 1) arrows.LoadSection(in);

    OldMemoBlock old;
    ByteReader oldIn(data, size);
    oldIn.Read(&old, sizeof old);
    MemoSection section;
    ConvertOldMemoBlock(section, old);
    memos.ApplySection(section);

    CRichMemo rich;
    ByteReader richIn(data, size);
    rich.SerializeMemo(richIn);
    std::vector<uint8_t> out;
    ByteWriter w(out);
    memos.SaveSection(w);
    arrows.SaveSection(w);
    rich.SerializeMemo(w);
    if (out.size() != 2 * kMemoSectionSize + rich.GetBlockSize()) __builtin_trap();
    return 0;
}
