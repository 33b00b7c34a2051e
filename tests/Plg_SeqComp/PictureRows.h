// Shared by the analysis window tests: the text a picture draws at a place, and channels of the
// sine record rewritten as a sine of a chosen RMS value and lag.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "common/Picture.h"
#include "tests/plugin/SineRecord.h"

namespace rows {

// The text whose top-left is (x, y); empty when nothing is drawn there.
inline std::string TextAt(const pic::Picture& picture, double x, double y) {
    for (const pic::Primitive& p : picture.items())
        if (p.kind == pic::Kind::Text && p.pts[0].x == x && p.pts[0].y == y) return p.text;
    return {};
}

inline int TextCount(const pic::Picture& picture) {
    int n = 0;
    for (const pic::Primitive& p : picture.items()) n += p.kind == pic::Kind::Text ? 1 : 0;
    return n;
}

// Channel c of the sine record: `counts` amplitude, lagging the record's Va by lagDeg.
inline void SetSine(RecordStore& st, int c, double counts, double lagDeg) {
    const double w = 2.0 * 3.14159265358979 / testrec::kN;
    const double lag = lagDeg * 3.14159265358979 / 180.0;
    for (int n = 0; n < testrec::kLength; ++n)
        st.Analog[c][n] = static_cast<int16_t>(std::lround(counts * std::sin(w * n - lag)));
}

inline void SetConv(RecordStore& st, int c, double conv) {
    StoreF64(reinterpret_cast<char*>(&st.Channels[c]) + offsetof(OscChannelRecord, Conv), conv);
}
inline void SetCalib(RecordStore& st, int c, double calib) {
    StoreF64(reinterpret_cast<char*>(&st.Channels[c]) + offsetof(OscChannelRecord, Calib), calib);
}

}  // namespace rows
