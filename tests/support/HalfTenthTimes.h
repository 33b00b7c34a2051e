// Cursor times exactly at a half-tenth of a millisecond (and a few beside them), with the time
// every window shows for them: the half-tenth rounds up. Shared by the tests of each window that
// prints a cursor time, so that they all hold the same texts.
#pragma once

#include <cstdint>

namespace testtimes {

struct HalfTenthTime {
    int32_t position;
    double fs;
    const char* shown;  // in msec, one decimal
};

inline constexpr HalfTenthTime kHalfTenthTimes[] = {
    {1140, 3200.0, "356.3"}, {1124, 3200.0, "351.3"}, {1, 4000.0, "0.3"},
    {12, 1920.0, "6.3"},     {24, 3840.0, "6.3"},     {6, 4800.0, "1.3"},
    {14, 6400.0, "2.2"},     {1141, 3200.0, "356.6"}, {0, 3200.0, "0.0"},
};

}  // namespace testtimes
