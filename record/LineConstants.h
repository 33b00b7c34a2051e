// The loaded record's line-constant records in the record store, read and replaced as a whole.
#pragma once

#include <vector>

#include "common/LineConstRecord.h"
#include "record/RecordStore.h"

// The records the store holds: Setting.LineConstCount of them, as far as the store's bytes reach
// (a negative count is none).
std::vector<LineConstRecord> StoredLineConstants(const RecordStore& s);

// Replaces the store's records with `records`: the block's bytes, its head (total 12 + 32 per
// record, record size 32, the six carried bytes kept) and Setting.LineConstCount. The record counts
// as modified.
void ReplaceLineConstants(RecordStore& s, const std::vector<LineConstRecord>& records);
