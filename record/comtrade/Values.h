// The values of a load: the counts copied as they are (in one pass over rows held in place, or a
// block at a time), the values requantized to 16 bits (resampled where the plan says so), and
// the digital channels' words. Nothing outside the mapping includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OscLayout.h"
#include "record/Comtrade.h"
#include "record/comtrade/Rate.h"

struct RecordStore;

namespace comtrade::mapping {

// A channel whose 16-bit counts are stored as they are: its offset a whole number of counts, no
// resampling. The store keeps every channel with a positive step: the counts of a channel whose
// multiplier a is negative are stored negated, with the step -a.
struct CountCopy {
    bool shiftable = false;                 // the offset is whole counts, no resampling
    bool eligible = false, copied = false;  // shiftable 16-bit counts; copied as they are
    bool taken = false;                     // by the pass over rows held in place
    bool negated = false;                   // a is negative: the counts are stored negated
    int32_t shift = 0;
    double scale = 1.0;  // |a|
    bool fits = true;  // every shifted count is within 16 bits
    int64_t missing = 0;
};

CountCopy CountCopyOf(const Record& r, int k, const Plan& p);

// One pass over n rows held in place, from `in`'s first row on: every row's raw stamp into
// `stamps` (when given), the counts of every eligible analog channel into its buffer, shifted
// by its whole-count offset (a missing count stored as 0), and the stored words of the digital
// channels. The rows go a run at a time over all of it, so that each row passes through the
// cache once. Sets `taken` of the channels whose counts it copied; a digital channel past the
// data's is 0.
void TakeRows(const Data& d, const Data::InPlaceRows& in, int64_t n, const std::vector<int>& analog,
              std::vector<CountCopy>& copies, const std::vector<int>& digital, RecordStore& s,
              int64_t* stamps);

// The counts of every eligible channel that TakeRows did not take (appended as wider values)
// into its buffer, a block of rows at a time, and the counts of a negative multiplier negated; a
// channel whose shifted or negated counts leave 16 bits is left to the requantization (copied
// stays false).
void CopyCounts(const Record& r, const std::vector<int>& analog, const Plan& p,
                std::vector<CountCopy>& copies, int16_t (*buffers)[kMaxSamples]);

struct Mapped {
    double scale = 1.0;  // value per stored count on the file's side of the ratio (positive)
    bool exact = false;
    double maxError = 0.0;
    int64_t missing = 0;
};

// The stored counts of analog channel k: dst gets p.n samples.
Mapped MapAnalog(const Record& r, int k, const CountCopy& c, const Plan& p, int16_t* dst);

// The store's range for a channel's values once scaled: magnitudes up to kLargestValue, and
// steps of a count from kSmallestStep on (finer ones lose their digits in the viewer's scales).
constexpr double kLargestValue = 1e30;
constexpr double kSmallestStep = 1e-30;

// Why analog channel k's values cannot be stored, empty when they can: a or b no finite number,
// an infinite value, or values beyond the store's range once scaled (factor: of the unit to the
// store's). 16-bit counts are read only when a and b leave it open.
std::string Unstorable(const Record& r, int k, double factor);

// The stored words of the selected digital channels that the pass over rows held in place did
// not write (rowsTaken false): resampled as the plan says, else block by block of rows.
void StoreDigitalValues(const Record& r, const Plan& plan, const std::vector<int>& digital,
                        bool rowsTaken, RecordStore& s);

}  // namespace comtrade::mapping
