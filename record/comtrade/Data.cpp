// The data rows of a COMTRADE record and what is taken out of them per channel.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/FileIo.h"
#include "record/Comtrade.h"

namespace comtrade {
namespace {

// A binary row holds a 4-byte sample number at 0 and a 4-byte stamp at 4, followed by the analog
// values from byte 8.
constexpr size_t kBinaryStampAt = 4;
constexpr size_t kBinaryAnalogAt = 8;
// An appended row holds an 8-byte sample number and an 8-byte stamp, followed by the analog values
// from byte 16.
constexpr size_t kAppendedAnalogAt = 16;

// memcpy reads an unaligned value in host byte order.
uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int64_t I64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// How many rows ahead a pass over one field of every row asks for the rows it reads next.
constexpr int64_t kAhead = 16;

// BINARY stores each analog value in 2 bytes; the other binary formats use 4-byte values.
size_t AnalogBytes(DataFormat f) { return f == DataFormat::Binary ? 2 : 4; }

}  // namespace

// Digital channels are packed 16 to a 2-byte word, rounded up. For example, BINARY with 3 analog
// and 20 digital channels gives 8 + 2*3 + 2*2 = 18 bytes. Negative counts count as 0.
size_t Data::BinaryRowBytes(DataFormat format, int analogCount, int digitalCount) {
    const size_t a = analogCount > 0 ? static_cast<size_t>(analogCount) : 0;
    const size_t d = digitalCount > 0 ? static_cast<size_t>(digitalCount) : 0;
    return kBinaryAnalogAt + AnalogBytes(format) * a + 2 * ((d + 15) / 16);
}

// Sets the data up for appended rows of 16 bytes, plus 2 bytes of int16 count per analog channel,
// plus one byte per digital channel. For example, 3 analog and 5 digital channels give 16 + 6 + 5
// = 27 bytes.
void Data::Reset(DataFormat format, int analogCount, int digitalCount) {
    m_format = format;
    m_binary = false;
    m_analog = std::max(analogCount, 0);
    m_digital = std::max(digitalCount, 0);
    m_rows = 0;
    // m_counts16 starts true for BINARY and ASCII; AppendRow clears it once a value is not a
    // 16-bit whole number.
    m_counts16 = format == DataFormat::Binary || format == DataFormat::Ascii;
    m_bytes.clear();
    m_file.reset();
    m_fileOffset = 0;
    m_wide = false;
    m_reserved = 0;
    m_rowBytes = kAppendedAnalogAt + 2 * static_cast<size_t>(m_analog) +
                 static_cast<size_t>(m_digital);
}

// An ASCII format keeps appended rows and ignores the bytes. Otherwise, only whole rows are
// copied: for example, 100 bytes of 18-byte rows give 5 rows, and the last 10 bytes are dropped.
void Data::SetBinary(const uint8_t* rows, size_t size) {
    m_binary = m_format != DataFormat::Ascii;
    if (!m_binary) return;
    m_rowBytes = BinaryRowBytes(m_format, m_analog, m_digital);
    m_rows = static_cast<int64_t>(size / m_rowBytes);
    m_bytes.assign(rows, rows + m_rowBytes * static_cast<size_t>(m_rows));
    m_file.reset();
    m_fileOffset = 0;
    m_counts16 = m_format == DataFormat::Binary;
}

// Unlike the copying overload, this one keeps a reference to the caller's buffer. The offset and
// size are first clamped to the buffer, and the buffer is held only when it has at least one whole
// row.
void Data::SetBinary(std::shared_ptr<const platform::ByteBuffer> file, size_t offset,
                     size_t size) {
    m_binary = m_format != DataFormat::Ascii;
    if (!m_binary) return;
    const size_t held = file ? file->size() : 0;
    offset = std::min(offset, held);
    size = std::min(size, held - offset);
    m_rowBytes = BinaryRowBytes(m_format, m_analog, m_digital);
    m_rows = static_cast<int64_t>(size / m_rowBytes);
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    // BinaryRowBytes is never below 8, so the division above always has a non-zero divisor.
    m_file = m_rows > 0 ? std::move(file) : nullptr;
    m_fileOffset = m_rows > 0 ? offset : 0;
    m_counts16 = m_format == DataFormat::Binary;
}

// Every row read goes through here: rows come from the shared file buffer when one is held, else
// from the data's own bytes.
const uint8_t* Data::Bytes() const {
    return m_file ? m_file->data() + m_fileOffset : m_bytes.data();
}

// Applies only to appended rows. The count is remembered so that Widen can reserve room for as
// many wide rows.
void Data::Reserve(int64_t rows) {
    if (m_binary || rows <= 0) return;
    m_reserved = rows;
    m_bytes.reserve(m_rowBytes * static_cast<size_t>(rows));
}

// Turns every appended row from int16 counts into 8-byte doubles, mapping the INT16_MIN missing
// mark to NaN. For example, 2 analog and 3 digital channels grow a row from 23 to 35 bytes.
void Data::Widen() {
    const size_t wideBytes =
        kAppendedAnalogAt + 8 * static_cast<size_t>(m_analog) + static_cast<size_t>(m_digital);
    std::vector<uint8_t> wide;
    // The reserve covers at least one row more than is held, because AppendRow widens just before
    // it appends its row.
    wide.reserve(wideBytes * static_cast<size_t>(std::max(m_reserved, m_rows + 1)));
    wide.resize(wideBytes * static_cast<size_t>(m_rows));
    // Row() still walks the old narrow rows here, which is why m_bytes and m_rowBytes are changed
    // only after the loop.
    for (int64_t r = 0; r < m_rows; ++r) {
        const uint8_t* from = Row(r);
        uint8_t* to = wide.data() + wideBytes * static_cast<size_t>(r);
        std::memcpy(to, from, kAppendedAnalogAt);
        for (int k = 0; k < m_analog; ++k) {
            int16_t x;
            std::memcpy(&x, from + kAppendedAnalogAt + 2 * static_cast<size_t>(k), 2);
            const double v = x == INT16_MIN ? NAN : x;
            std::memcpy(to + kAppendedAnalogAt + 8 * static_cast<size_t>(k), &v, 8);
        }
        std::memcpy(to + kAppendedAnalogAt + 8 * static_cast<size_t>(m_analog),
                    from + kAppendedAnalogAt + 2 * static_cast<size_t>(m_analog),
                    static_cast<size_t>(m_digital));
    }
    m_bytes.swap(wide);
    m_rowBytes = wideBytes;
    m_wide = true;
}

// Does nothing for binary data. A null `analog` stores every value as missing, and a null
// `digital` stores every bit as 0.
void Data::AppendRow(int64_t sampleNumber, int64_t stamp, const double* analog,
                     const uint8_t* digital) {
    if (m_binary) return;
    for (int k = 0; k < m_analog && !m_wide; ++k) {
        const double v = analog ? analog[k] : NAN;
        // For example, 100.0 stays narrow, while 12.5 or 40000 widens. -32768 also widens, since
        // in a narrow row it would read back as the missing mark INT16_MIN. NaN fits either way.
        if (!std::isnan(v) && !(v == std::trunc(v) && v > -32768.0 && v <= 32767.0)) Widen();
    }
    const size_t at = m_bytes.size();
    m_bytes.resize(at + m_rowBytes);
    uint8_t* row = m_bytes.data() + at;
    std::memcpy(row, &sampleNumber, 8);
    std::memcpy(row + 8, &stamp, 8);
    for (int k = 0; k < m_analog; ++k) {
        const double v = analog ? analog[k] : NAN;
        if (m_wide) {
            std::memcpy(row + kAppendedAnalogAt + 8 * static_cast<size_t>(k), &v, 8);
        } else {
            // When rows are narrow, every non-NaN value has already passed the whole-number range
            // check above, so the cast keeps it exactly.
            const int16_t x = std::isnan(v) ? INT16_MIN : static_cast<int16_t>(v);
            std::memcpy(row + kAppendedAnalogAt + 2 * static_cast<size_t>(k), &x, 2);
        }
        if (m_counts16 && !std::isnan(v) &&
            !(v == std::trunc(v) && v >= -32768.0 && v <= 32767.0))
            m_counts16 = false;
    }
    // The digital bytes follow the analog block, and each holds 0 or 1 whatever nonzero value was
    // given.
    uint8_t* bits = row + kAppendedAnalogAt + AppendedAnalogBytes() * static_cast<size_t>(m_analog);
    for (int k = 0; k < m_digital; ++k) bits[k] = digital && digital[k] ? 1 : 0;
    ++m_rows;
}

// `counts` must hold m_analog values and may use INT16_MIN for missing. Narrow rows take them byte
// for byte; wide rows convert them to doubles, with NaN for missing. m_counts16 is left as it is,
// since counts are 16-bit by nature.
void Data::AppendCounts(int64_t sampleNumber, int64_t stamp, const int16_t* counts,
                        const uint8_t* digital) {
    if (m_binary) return;
    const size_t at = m_bytes.size();
    m_bytes.resize(at + m_rowBytes);
    uint8_t* row = m_bytes.data() + at;
    std::memcpy(row, &sampleNumber, 8);
    std::memcpy(row + 8, &stamp, 8);
    if (m_wide) {
        for (int k = 0; k < m_analog; ++k) {
            const double v = counts[k] == INT16_MIN ? NAN : counts[k];
            std::memcpy(row + kAppendedAnalogAt + 8 * static_cast<size_t>(k), &v, 8);
        }
    } else if (m_analog > 0) {
        std::memcpy(row + kAppendedAnalogAt, counts, 2 * static_cast<size_t>(m_analog));
    }
    uint8_t* bits = row + kAppendedAnalogAt + AppendedAnalogBytes() * static_cast<size_t>(m_analog);
    for (int k = 0; k < m_digital; ++k) bits[k] = digital && digital[k] ? 1 : 0;
    ++m_rows;
}

// A row out of range gives 0. A binary sample number is read as an unsigned 32-bit value.
int64_t Data::SampleNumber(int64_t row) const {
    if (row < 0 || row >= m_rows) return 0;
    return m_binary ? static_cast<int64_t>(U32(Row(row))) : I64(Row(row));
}

// In a binary row a stamp of 0xFFFFFFFF means none, so it gives kNoStamp, as a row out of range
// does.
int64_t Data::StampOf(int64_t row) const {
    if (row < 0 || row >= m_rows) return kNoStamp;
    if (!m_binary) return I64(Row(row) + 8);
    const uint32_t v = U32(Row(row) + kBinaryStampAt);
    return v == 0xFFFFFFFFu ? kNoStamp : static_cast<int64_t>(v);
}

// Writes count values starting at row `first`. A missing value, or a channel or row out of range,
// writes 0 and sets missing to 1. `missing` may be null.
void Data::Analog(int k, int64_t first, int64_t count, double* out, uint8_t* missing) const {
    for (int64_t i = 0; i < count; ++i) {
        const int64_t row = first + i;
        double v = NAN;
        if (k >= 0 && k < m_analog && row >= 0 && row < m_rows) {
            const uint8_t* r = Row(row);
            if (!m_binary && m_wide) {
                std::memcpy(&v, r + kAppendedAnalogAt + 8 * static_cast<size_t>(k), 8);
            } else if (!m_binary) {
                int16_t x;
                std::memcpy(&x, r + kAppendedAnalogAt + 2 * static_cast<size_t>(k), 2);
                v = x == INT16_MIN ? NAN : x;
            } else {
                const uint8_t* p = r + kBinaryAnalogAt + AnalogBytes(m_format) * k;
                if (m_format == DataFormat::Binary) {
                    int16_t x;
                    std::memcpy(&x, p, 2);
                    v = x == INT16_MIN ? NAN : x;
                } else if (m_format == DataFormat::Binary32) {
                    int32_t x;
                    std::memcpy(&x, p, 4);
                    v = x == INT32_MIN ? NAN : x;
                } else {
                    float x;
                    std::memcpy(&x, p, 4);
                    // In a float file, infinities count as missing, just as NaN does.
                    v = std::isfinite(x) ? x : NAN;
                }
            }
        }
        const bool gone = std::isnan(v);
        out[i] = gone ? 0.0 : v;
        if (missing) missing[i] = gone ? 1 : 0;
    }
}

// Missing values give kMissingCount. Otherwise 16-bit counts are read straight from the rows, and
// any other value is rounded with std::lround, so 12.5 gives 13 and -12.5 gives -13.
void Data::AnalogCounts(int k, int64_t first, int64_t count, int32_t* out) const {
    // Rows of 16-bit counts (a BINARY file's, or appended counts) are read straight.
    size_t stride = 0;
    // The fast path is taken only when the whole span is in range; otherwise each row goes through
    // Analog, so rows out of range come out as kMissingCount.
    if (const uint8_t* p = CountsInPlace(k, first, count, stride)) {
        for (int64_t i = 0; i < count; ++i, p += stride) {
            int16_t x;
            std::memcpy(&x, p, 2);
            out[i] = x == INT16_MIN ? kMissingCount : x;
        }
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        double v;
        uint8_t gone;
        Analog(k, first + i, 1, &v, &gone);
        out[i] = gone ? kMissingCount : static_cast<int32_t>(std::lround(v));
    }
}

// Returns where channel k's count lies in row `first`, with stride as the step to the next row. It
// returns null for Binary32 and float files, for widened appended rows, and for any span not
// wholly in range.
const uint8_t* Data::CountsInPlace(int k, int64_t first, int64_t count, size_t& stride) const {
    const bool counts = m_binary ? m_format == DataFormat::Binary : !m_wide;
    if (!(counts && k >= 0 && k < m_analog && first >= 0 && count > 0 && first + count <= m_rows))
        return nullptr;
    stride = m_rowBytes;
    return Row(first) + (m_binary ? kBinaryAnalogAt : kAppendedAnalogAt) + 2 * static_cast<size_t>(k);
}

bool Data::RowsInPlace(int64_t first, int64_t count, InPlaceRows& out) const {
    // Widened appended rows hold doubles, which this layout cannot describe, so they are refused.
    if (!(first >= 0 && count > 0 && first + count <= m_rows) || (!m_binary && m_wide))
        return false;
    InPlaceRows in;
    in.row = Row(first);
    in.stride = m_rowBytes;
    in.stampAt = m_binary ? kBinaryStampAt : 8;
    // Appended rows have an 8-byte stamp and one byte per digital channel; binary rows have a
    // 4-byte stamp and packed 16-bit words.
    in.wideStamp = !m_binary;
    in.counts16 = !m_binary || m_format == DataFormat::Binary;
    in.countAt = m_binary ? kBinaryAnalogAt : kAppendedAnalogAt;
    in.digitalAt =
        in.countAt + (m_binary ? AnalogBytes(m_format) : 2) * static_cast<size_t>(m_analog);
    in.digitalBytes = !m_binary;
    out = in;
    return true;
}

// A span wholly in range is read straight from the rows, fetching the row kAhead steps ahead into
// the cache. Any other span is read row by row, and rows out of range give kNoStamp.
void Data::Stamps(int64_t first, int64_t count, int64_t* out) const {
    if (first >= 0 && count > 0 && first + count <= m_rows) {
        const uint8_t* p = Row(first) + (m_binary ? kBinaryStampAt : 8);
        for (int64_t i = 0; i < count; ++i, p += m_rowBytes) {
            if (i + kAhead < count) __builtin_prefetch(p + static_cast<size_t>(kAhead) * m_rowBytes);
            if (m_binary) {
                const uint32_t v = U32(p);
                out[i] = v == 0xFFFFFFFFu ? kNoStamp : static_cast<int64_t>(v);
            } else {
                out[i] = I64(p);
            }
        }
        return;
    }
    for (int64_t i = 0; i < count; ++i) out[i] = StampOf(first + i);
}

void Data::Digital(int k, int64_t first, int64_t count, uint8_t* out) const {
    // Appended rows are read a byte at a time when the whole span is in range; any other case goes
    // through the per-row loop.
    if (!m_binary && k >= 0 && k < m_digital && first >= 0 && count > 0 &&
        first + count <= m_rows) {
        // Appended rows hold a byte a channel.
        const uint8_t* p = Row(first) + kAppendedAnalogAt +
                           AppendedAnalogBytes() * static_cast<size_t>(m_analog) +
                           static_cast<size_t>(k);
        for (int64_t i = 0; i < count; ++i, p += m_rowBytes) out[i] = *p;
        return;
    }
    // A channel or row out of range gives 0.
    for (int64_t i = 0; i < count; ++i) {
        const int64_t row = first + i;
        uint8_t v = 0;
        if (k >= 0 && k < m_digital && row >= 0 && row < m_rows) {
            const uint8_t* r = Row(row);
            if (!m_binary) {
                v = r[kAppendedAnalogAt + AppendedAnalogBytes() * static_cast<size_t>(m_analog) + k];
            } else {
                // Channel k is bit k % 16 of word k / 16. For example, channel 18 is bit 2 of word
                // 1.
                const uint8_t* w = r + kBinaryAnalogAt + AnalogBytes(m_format) * m_analog +
                                   2 * static_cast<size_t>(k / 16);
                uint16_t word;
                std::memcpy(&word, w, 2);
                v = static_cast<uint8_t>((word >> (k % 16)) & 1u);
            }
        }
        out[i] = v;
    }
}

// Word w holds channels 16w to 16w+15, with channel 16w in bit 0.
void Data::DigitalWords(int w, int64_t first, int64_t count, uint16_t* out) const {
    // A binary word is copied as the file holds it, so any bits past the last channel in the last
    // word are whatever the file has there.
    const bool direct = m_binary && w >= 0 && 16 * w < m_digital && first >= 0 && count >= 0 &&
                        first + count <= m_rows;
    if (direct) {
        const uint8_t* p = Row(first) + kBinaryAnalogAt + AnalogBytes(m_format) * m_analog +
                           2 * static_cast<size_t>(w);
        for (int64_t i = 0; i < count; ++i, p += m_rowBytes) {
            if (i + kAhead < count) __builtin_prefetch(p + static_cast<size_t>(kAhead) * m_rowBytes);
            std::memcpy(&out[i], p, 2);
        }
        return;
    }
    // For appended rows the word is built from at most 16 bytes. For example, with 20 digital
    // channels, word 1 takes channels 16 to 19 into its bits 0 to 3, and the other bits stay 0.
    if (!m_binary && w >= 0 && 16 * w < m_digital && first >= 0 && count >= 0 &&
        first + count <= m_rows) {
        // Appended rows hold a byte a channel: up to sixteen of them make the word.
        const int bits = std::min(16, m_digital - 16 * w);
        // With count 0 no row is addressed, so `first` may equal the number of rows.
        const uint8_t* p = count ? Row(first) + kAppendedAnalogAt +
                                       AppendedAnalogBytes() * static_cast<size_t>(m_analog) +
                                       16 * static_cast<size_t>(w)
                                 : nullptr;
        for (int64_t i = 0; i < count; ++i, p += m_rowBytes) {
            uint16_t v = 0;
            for (int b = 0; b < bits; ++b) v = static_cast<uint16_t>(v | (p[b] << b));
            out[i] = v;
        }
        return;
    }
    // The per-bit path is taken for spans or words out of range; channels and rows out of range
    // give 0 bits.
    uint8_t bit[16];
    for (int64_t i = 0; i < count; ++i) {
        uint16_t v = 0;
        for (int b = 0; b < 16; ++b) {
            Digital(16 * w + b, first + i, 1, &bit[b]);
            v = static_cast<uint16_t>(v | (bit[b] << b));
        }
        out[i] = v;
    }
}

}  // namespace comtrade
