// The plan of a load: which rows at which rate become which stored samples, one sampling rate
// with whole samples per cycle, the window of the store's length around the trigger. Nothing
// outside the mapping includes it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "record/Comtrade.h"

namespace comtrade::mapping {

// Seconds since 1970 of a stamp, to the second, and the seconds from stamp a to stamp b (valid
// stamps only, of any year the reader takes).
int64_t StampSeconds(const Stamp& s);
double SecondsBetween(const Stamp& a, const Stamp& b);

struct Segment {
    int64_t first = 0, end = 0;  // rows
    double rate = 0.0;
};

struct Plan {
    int64_t r0 = 0, r1 = 0;       // the source rows loaded
    double r0Seconds = 0.0;       // row r0's time from the first row
    double rate = 0.0;            // their rate
    double lineHz = 50.0;
    int spc = 0;                  // samples per cycle stored
    int32_t storedRate = 0;       // Hz
    bool resample = false;
    int64_t outRows = 0;          // samples after resampling (r1 - r0 without it)
    int64_t w0 = 0, n = 0;        // the window of those samples that is stored
    int64_t trigger = 0;          // trigger sample within the window
};

// The rows' time stamps in microseconds (NaN where missing), read from the data a block of rows
// at a time (the passes over them go forward row by row), or from a table of every row's raw
// stamp that a pass over the rows took before.
class StampTimes {
public:
    // table: the raw stamp of each of the record's rows, or nullptr.
    StampTimes(const Record& r, const int64_t* table)
        : m_data(r.data),
          m_rows(r.data.Rows()),
          m_mult(r.cfg.timeMult > 0.0 && std::isfinite(r.cfg.timeMult) ? r.cfg.timeMult : 1.0),
          m_table(table) {}
    // Inline: the plan's passes ask for every row.
    __attribute__((always_inline)) double operator()(int64_t row) {
        if (row < 0 || row >= m_rows) return NAN;
        if (!m_table && (row < m_first || row >= m_end)) Read(row);
        const int64_t s = m_table ? m_table[row] : m_block[row - m_first];
        return s == kNoStamp ? static_cast<double>(NAN) : static_cast<double>(s) * m_mult;
    }

private:
    __attribute__((noinline)) void Read(int64_t row) {
        m_first = row;
        m_end = std::min(m_rows, row + kBlock);
        m_data.Stamps(m_first, m_end - m_first, m_block);
    }
    static constexpr int64_t kBlock = 4096;
    const Data& m_data;
    const int64_t m_rows;
    const double m_mult;
    const int64_t* const m_table;
    int64_t m_block[kBlock];
    int64_t m_first = 0, m_end = 0;
};

// No rate: nrates 0, or (as some recorders write it) rates that are all 0.
bool NoRate(const Config& cfg);

// The rows of each rate segment that has rows and a rate (the last one runs to the end).
std::vector<Segment> RateSegments(const Config& cfg, int64_t rows);

// The rows loaded, their rate and the trigger's row. With a rate the rates give every row's
// time (the data's stamps only checked, and counted across a gap between segments); with nrates
// 0 the stamps give the times and their straight line the rate.
bool PlanRows(const Record& r, StampTimes& stampUs, Plan& p, std::string& error,
              std::vector<std::string>& notes);

// The line frequency, the samples per cycle and the stored rate (resampling where the rate has
// no whole number of samples per cycle).
bool PlanRate(const Record& r, Plan& p, std::string& error, std::vector<std::string>& notes);

// The window of at most the store's length that holds the trigger.
void PlanWindow(Plan& p, std::vector<std::string>& notes);

// True when the plan loads every row as it is and cannot refuse the record, whatever the rows'
// time stamps say: one rate segment over every row, whole samples per cycle, no more rows than
// the store holds. The rows can then be read before the plan, and the plan reads the stamps that
// pass took.
bool LoadsEveryRow(const Record& r);

}  // namespace comtrade::mapping
