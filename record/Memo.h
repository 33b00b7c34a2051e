// Annotations carried with a record: text memos with an arrow to the waveform (CMemo) and
// double-headed arrows marking a time span (CBothArrow). The viewer loads them with every
// waveform data file and writes them back with every save; it does not draw or edit them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

constexpr int kMemoSlots = 32;
constexpr int kMemoTextSize = 101;  // text field; at most 100 characters are used
constexpr int kMemoTextMax = 100;
constexpr uint32_t kMemoMagic = 0x00FF00FFu;
constexpr uint32_t kMemoListKind = 2;
constexpr uint32_t kArrowListKind = 3;
constexpr int kOldMemoTextSize = 41;
constexpr int kOldMemoTextMax = 40;

#pragma pack(push, 1)
struct MemoItem {
    int32_t box[4];     // left, top, right, bottom
    int32_t anchor[2];  // the point the arrow points at
    int32_t arrow[2];   // where the arrow leaves the box
    char text[kMemoTextSize];
};

struct MemoSection {
    uint32_t magic;  // kMemoMagic
    uint32_t kind;   // kMemoListKind or kArrowListKind
    MemoItem items[kMemoSlots];
};

struct OldMemoItem {
    char text[kOldMemoTextSize];
    int32_t x;
    int32_t y;
};

struct OldMemoBlock {
    OldMemoItem items[kMemoSlots];
};
#pragma pack(pop)

static_assert(sizeof(MemoItem) == 133);
static_assert(offsetof(MemoItem, anchor) == 16);
static_assert(offsetof(MemoItem, arrow) == 24);
static_assert(offsetof(MemoItem, text) == 32);
static_assert(sizeof(MemoSection) == 4264);
static_assert(offsetof(MemoSection, items) == 8);
static_assert(sizeof(OldMemoItem) == 49);
static_assert(sizeof(OldMemoBlock) == 1568);

constexpr size_t kMemoSectionSize = sizeof(MemoSection);    // 4264
constexpr size_t kMemoBlockSize = 2 * kMemoSectionSize;     // 8528: memos, then arrows
constexpr size_t kOldMemoBlockSize = sizeof(OldMemoBlock);  // 1568

// A box is empty when right <= left or bottom <= top.
inline bool IsMemoBoxEmpty(const int32_t box[4]) { return box[2] <= box[0] || box[3] <= box[1]; }

class CMemo {
public:
    struct Slot {
        std::string text;  // at most 100 bytes
        int32_t box[4] = {0, 0, 0, 0};
        int32_t anchor[2] = {0, 0};
        int32_t arrow[2] = {0, 0};
        bool inUse = false;
    };

    CMemo() = default;
    virtual ~CMemo() = default;

    virtual uint32_t ListKind() const { return kMemoListKind; }

    // Stores the scale pointers (kept only), clears every slot and deselects.
    void SetScale(const double* xScale, const double* yScale);
    // Stores the scale pointers and leaves the slots as they are.
    void PointAtScale(const double* xScale, const double* yScale);
    void Clear();

    // Appends the list's 4264-byte section.
    void SaveSection(ByteWriter& out) const;
    void SaveSection(MemoSection& out) const;
    // Reads a section; 1 when its magic and kind are this list's (the items are taken), else 0
    // (only the 8 head bytes were consumed).
    int LoadSection(ByteReader& in);
    // Takes a section's items, then closes the first gap.
    void ApplySection(const MemoSection& section);

    const Slot& slot(int i) const { return m_slots[static_cast<size_t>(i)]; }
    Slot& slot(int i) { return m_slots[static_cast<size_t>(i)]; }
    int Selected() const { return m_selected; }
    const double* XScale() const { return m_xScale; }
    const double* YScale() const { return m_yScale; }
    int CountInUse() const;

private:
    std::array<Slot, kMemoSlots + 1> m_slots{};  // the 32 items and one working slot
    const double* m_xScale = nullptr;
    const double* m_yScale = nullptr;
    int m_selected = -1;
};

class CBothArrow : public CMemo {
public:
    uint32_t ListKind() const override { return kArrowListKind; }
};

// Builds a memo-list section from the old memo block.
void ConvertOldMemoBlock(MemoSection& out, const OldMemoBlock& old);

// The process-wide lists of the open record.
CMemo& GetMemoList();
CBothArrow& GetArrowList();
// Clears both lists (a new or re-opened record).
void ClearMemoLists();
