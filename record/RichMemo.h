// The rich-text memo carried with a record (directory entry 10): a placement and the memo's text
// in rich text format. Only the data is held; nothing draws or edits it. A loaded memo is written
// back unchanged on the next save, so re-saving a record keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;

constexpr uint32_t kRichMemoMagic = 0x01FF01FFu;
constexpr size_t kRichMemoHeadSize = 6;     // magic, 1, record count
constexpr size_t kRichMemoRecordSize = 20;  // left, top, width, height, RTF length

class CRichMemo {
public:
    void Clear();

    // True once a memo record was loaded (or set).
    bool HasMemo() const { return m_hasMemo; }
    void SetMemo(int32_t left, int32_t top, int32_t width, int32_t height,
                 std::vector<uint8_t> rtf);

    // The size the next store writes: 26, plus the RTF length of the memo held.
    size_t GetBlockSize() const;

    // Store: head 0x01FF01FF, 1, 1, one record, then the RTF bytes.
    void SerializeMemo(ByteWriter& out) const;
    // Load: replaces what is held with the block's memo. A record whose RTF length passes the end
    // of the bytes is not taken (the memo stays empty) and reading stops.
    void SerializeMemo(ByteReader& in);

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // The rectangle (left, top, left + width, top + height), added with wrap-around.
    void Rect(int32_t out[4]) const;
    const std::vector<uint8_t>& Rtf() const { return m_rtf; }

private:
    bool m_hasMemo = false;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint8_t> m_rtf;
};

// The process-wide holder of the open record.
CRichMemo& GetRichMemo();
