/*
 * Converts between the store's raw line-constant bytes and decoded records: the reader decodes one
 * fixed-size record per slot, and the writer re-encodes the whole list and updates the head and
 * count to match.
 */
#include "record/LineConstants.h"

#include <algorithm>

std::vector<LineConstRecord> StoredLineConstants(const RecordStore& s) {
    // The count is capped by the whole records the bytes hold; e.g. a count of 5 over 100 bytes of
    // 32-byte records yields 3.
    const size_t fit = s.LineConst.size() / kLineConstRecordSize;
    const size_t count = s.Setting.LineConstCount > 0
                             ? std::min(static_cast<size_t>(s.Setting.LineConstCount), fit)
                             : 0;
    std::vector<LineConstRecord> out;
    out.reserve(count);
    for (size_t k = 0; k < count; ++k)
        out.push_back(DecodeLineConstRecord(s.LineConst.data() + k * kLineConstRecordSize));
    return out;
}

void ReplaceLineConstants(RecordStore& s, const std::vector<LineConstRecord>& records) {
    std::vector<uint8_t> bytes(records.size() * kLineConstRecordSize);
    for (size_t k = 0; k < records.size(); ++k)
        EncodeLineConstRecord(records[k], bytes.data() + k * kLineConstRecordSize);
    s.LineConst = std::move(bytes);
    // The total counts the head plus the record bytes, which is what the loader requires (total at
    // least the head size); the head's other fields are kept.
    s.LineConstHead.total = static_cast<uint32_t>(sizeof(LineConstHeader) + s.LineConst.size());
    s.LineConstHead.recordSize = kLineConstRecordSize;
    s.Setting.LineConstCount = static_cast<int32_t>(records.size());
    s.Setting.bModified = 1;
}
