/*
 * Holds the two annotation lists and their sections in the file. SaveSection writes all 32 item
 * slots, used or not; LoadSection checks the 8-byte head against the list's magic and kind before
 * taking the items; ApplySection marks a slot as in use by whether its box is non-empty. Each list
 * registers a clear with the store on first use.
 */
#include "record/Memo.h"

#include <cstring>
#include <utility>

#include "platform/FixedStr.h"
#include "record/ByteStream.h"
#include "record/RecordStore.h"

void CMemo::SetScale(const double* xScale, const double* yScale) {
    PointAtScale(xScale, yScale);
    // Pointing at new scales also discards the slots, since their coordinates belong to the old
    // scales.
    Clear();
}

void CMemo::PointAtScale(const double* xScale, const double* yScale) {
    m_xScale = xScale;
    m_yScale = yScale;
}

void CMemo::Clear() {
    // Each slot as a new Slot{} is, reset in place (every load clears both lists twice).
    for (Slot& s : m_slots) {
        s.text.clear();
        std::memset(s.box, 0, sizeof s.box);
        std::memset(s.anchor, 0, sizeof s.anchor);
        std::memset(s.arrow, 0, sizeof s.arrow);
        s.inUse = false;
    }
    m_selected = -1;
}

int CMemo::CountInUse() const {
    int n = 0;
    // Only the 32 item slots are counted; the working slot at index 32 is not.
    for (int i = 0; i < kMemoSlots; ++i) n += m_slots[static_cast<size_t>(i)].inUse ? 1 : 0;
    return n;
}

void CMemo::SaveSection(MemoSection& out) const {
    // Zeroing first leaves unused text bytes and the fields of empty slots as zeros in the file.
    std::memset(&out, 0, sizeof out);
    out.magic = kMemoMagic;
    out.kind = ListKind();
    for (int i = 0; i < kMemoSlots; ++i) {
        const Slot& s = m_slots[static_cast<size_t>(i)];
        MemoItem& item = out.items[i];
        std::memcpy(item.box, s.box, sizeof item.box);
        std::memcpy(item.anchor, s.anchor, sizeof item.anchor);
        std::memcpy(item.arrow, s.arrow, sizeof item.arrow);
        platform::FixedStrCopy(item.text, sizeof item.text,
                               std::string_view(s.text).substr(0, kMemoTextMax));
    }
}

void CMemo::SaveSection(ByteWriter& out) const {
    MemoSection section;
    SaveSection(section);
    out.Write(&section, sizeof section);
}

int CMemo::LoadSection(ByteReader& in) {
    uint32_t head[2];
    in.Read(head, sizeof head);
    // On a mismatch only the 8 head bytes have been read, and the list keeps its slots.
    if (head[0] != kMemoMagic || head[1] != ListKind()) return 0;
    MemoSection section;
    section.magic = head[0];
    section.kind = head[1];
    in.Read(section.items, sizeof section.items);
    ApplySection(section);
    return 1;
}

void CMemo::ApplySection(const MemoSection& section) {
    for (int i = 0; i < kMemoSlots; ++i) {
        const MemoItem& item = section.items[i];
        Slot& s = m_slots[static_cast<size_t>(i)];
        s.text = platform::FixedStr(item.text, kMemoTextMax);
        std::memcpy(s.box, item.box, sizeof s.box);
        std::memcpy(s.anchor, item.anchor, sizeof s.anchor);
        std::memcpy(s.arrow, item.arrow, sizeof s.arrow);
        // Use is judged by the box, not the text, so an item with text but an empty box is treated
        // as unused.
        s.inUse = !IsMemoBoxEmpty(s.box);
    }
    // Close the first gap: the run of items right after it moves up by one.
    int gap = 0;
    while (gap < kMemoSlots && m_slots[static_cast<size_t>(gap)].inUse) ++gap;
    while (gap + 1 < kMemoSlots && m_slots[static_cast<size_t>(gap + 1)].inUse) {
        std::swap(m_slots[static_cast<size_t>(gap)], m_slots[static_cast<size_t>(gap + 1)]);
        ++gap;
    }
}

void ConvertOldMemoBlock(MemoSection& out, const OldMemoBlock& old) {
    std::memset(&out, 0, sizeof out);
    out.magic = kMemoMagic;
    out.kind = kMemoListKind;
    for (int i = 0; i < kMemoSlots; ++i) {
        const OldMemoItem& o = old.items[i];
        // Items with empty text stay zeroed, so their box is empty and they load as unused.
        if (o.text[0] == 0) continue;
        MemoItem& item = out.items[i];
        platform::FixedStrCopy(item.text, sizeof item.text,
                               platform::FixedStr(o.text, kOldMemoTextMax));
        // Wrapping arithmetic: the coordinates are file data.
        auto add = [](int32_t a, int32_t b) {
            return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
        };
        // e.g. old point (100,50): anchor (100,50), arrow (116,130), box (116,130)-(156,170), a
        // 40x40 box.
        item.anchor[0] = o.x;
        item.anchor[1] = o.y;
        item.arrow[0] = add(o.x, 16);
        item.arrow[1] = add(o.y, 80);
        item.box[0] = add(o.x, 16);
        item.box[1] = add(o.y, 80);
        item.box[2] = add(o.x, 56);
        item.box[3] = add(o.y, 120);
    }
}

// Each list registers its clear with the store on first use, so a new or re-opened document
// starts without the previous record's annotations.
CMemo& GetMemoList() {
    // The static pointer runs the lambda once, so there is one list and one registration however
    // often it is called.
    static CMemo* list = [] {
        static CMemo l;
        RegisterPerRecordClear([] { l.Clear(); });
        return &l;
    }();
    return *list;
}

CBothArrow& GetArrowList() {
    static CBothArrow* list = [] {
        static CBothArrow l;
        RegisterPerRecordClear([] { l.Clear(); });
        return &l;
    }();
    return *list;
}

// Clears the lists directly, without going through the store's registered clears.
void ClearMemoLists() {
    GetMemoList().Clear();
    GetArrowList().Clear();
}
