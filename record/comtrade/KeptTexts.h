// The end of the mapping: what the store holds of a record only in part, kept in full for its
// export. Nothing outside the mapping includes it.
#pragma once

#include "record/ComtradeImport.h"

namespace comtrade::mapping {

// Keeps the record's texts in full (decoded from the selection's code page), and the stamps of
// its first stored sample (firstSampleSeconds after the configuration's start) and of its
// trigger, in info beside what the store got from them. Runs once the store holds the record.
void KeepFullTexts(const Record& r, const Selection& sel, double firstSampleSeconds,
                   ImportInfo& info);

}  // namespace comtrade::mapping
