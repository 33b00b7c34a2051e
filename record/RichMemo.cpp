/*
 * Writes and reads the memo block: a six-byte head (magic, then two bytes, the second being the
 * record count), then for each record four placement integers and an RTF length, then that many
 * RTF bytes. Loading clears first and takes the records in turn, so with several records each one
 * sets the placement and the last one carrying text supplies the text. GetRichMemo holds one
 * process-wide memo and registers its Clear as a per-record clear.
 */
#include "record/RichMemo.h"

#include <cstring>
#include <utility>

#include "record/ByteStream.h"
#include "record/RecordStore.h"

void CRichMemo::Clear() {
    m_hasMemo = false;
    m_left = m_top = m_width = m_height = 0;
    // Swapping with an empty vector also frees the buffer's capacity, which clear() would keep.
    std::vector<uint8_t>().swap(m_rtf);
}

void CRichMemo::SetMemo(int32_t left, int32_t top, int32_t width, int32_t height,
                        std::vector<uint8_t> rtf) {
    m_hasMemo = true;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    m_rtf = std::move(rtf);
}

size_t CRichMemo::GetBlockSize() const {
    return kRichMemoHeadSize + kRichMemoRecordSize + (m_hasMemo ? m_rtf.size() : 0);
}

void CRichMemo::Rect(int32_t out[4]) const {
    out[0] = m_left;
    out[1] = m_top;
    // Adding as unsigned wraps around instead of overflowing a signed int.
    out[2] = static_cast<int32_t>(static_cast<uint32_t>(m_left) + static_cast<uint32_t>(m_width));
    out[3] = static_cast<int32_t>(static_cast<uint32_t>(m_top) + static_cast<uint32_t>(m_height));
}

void CRichMemo::SerializeMemo(ByteWriter& out) const {
    out.WriteU32(kRichMemoMagic);
    out.WriteU8(1);
    out.WriteU8(1);
    // Without a memo, a zeroed record and a length of 0 are still written, so the block is 26
    // bytes then.
    int32_t record[4] = {0, 0, 0, 0};
    uint32_t length = 0;
    if (m_hasMemo) {
        record[0] = m_left;
        record[1] = m_top;
        record[2] = m_width;
        record[3] = m_height;
        length = static_cast<uint32_t>(m_rtf.size());
    }
    out.Write(record, sizeof record);
    out.WriteU32(length);
    if (length) out.Write(m_rtf.data(), length);
}

void CRichMemo::SerializeMemo(ByteReader& in) {
    Clear();
    uint8_t head[kRichMemoHeadSize];
    if (in.Read(head, sizeof head) < sizeof head) return;
    uint32_t magic;
    std::memcpy(&magic, head, sizeof magic);
    const int count = head[5];
    // Only byte 5 is taken as the record count; byte 4 is not checked.
    if (magic != kRichMemoMagic || count < 1) return;
    for (int i = 0; i < count; ++i) {
        uint8_t rec[kRichMemoRecordSize];
        if (in.Read(rec, sizeof rec) < sizeof rec) return;
        int32_t v[4];
        uint32_t length;
        std::memcpy(v, rec, sizeof v);
        std::memcpy(&length, rec + 16, sizeof length);
        if (length > in.Left()) {  // the text would pass the end of the file
            Clear();
            return;
        }
        std::vector<uint8_t> rtf;
        if (length != 0) {
            rtf.assign(in.Here(), in.Here() + length);
            in.Skip(length);
            SetMemo(v[0], v[1], v[2], v[3], std::move(rtf));
        } else {
            // The placement is kept; an earlier text stays as it was.
            std::vector<uint8_t> keep = std::move(m_rtf);
            SetMemo(v[0], v[1], v[2], v[3], std::move(keep));
        }
    }
}

CRichMemo& GetRichMemo() {
    // The initializer runs once, so the clear hook is registered only on first use.
    static CRichMemo* memo = [] {
        static CRichMemo m;
        RegisterPerRecordClear([] { m.Clear(); });
        return &m;
    }();
    return *memo;
}
