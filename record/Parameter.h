// The parameter block: the record's display state, settings and locus settings saved as text
// lines "key=HEX" / "key[i]=HEX" (each byte "%02X" in memory order, lines ended by CR LF) after
// a u32 length that counts itself. A fixed key table names each saved value, its element count,
// its address in the record store and its element size; the table order is the output order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "record/RecordStore.h"

struct ParameterKey {
    const char* key;  // exact, case-sensitive
    int32_t count;    // 1: "key=HEX"; n > 1: "key[i]=HEX" for i = 0..n-1
    void* address;    // first element in the record store
    int32_t size;     // bytes per element
};

constexpr int kParameterKeyCount = 56;
constexpr size_t kParameterBufferSize = 40960;   // longest block Restore parses
constexpr int kFullParameterBlockLength = 7554;  // Store over the full key table

// The 56-entry key table over a store, in block order (no end marker: the span has the length).
std::vector<ParameterKey> MakeParameterKeys(RecordStore& store);
// The table over the process-wide Store(), built once.
std::span<const ParameterKey> ParameterKeys();

class CParameter {
public:
    CParameter();
    virtual ~CParameter();

    // Writes the block for every entry of the table into the buffer; returns its length L.
    int Store(std::span<const ParameterKey> table);
    // Parses a block of `size` available bytes (the first u32 is its length) and writes every
    // recognised value into the table's addresses. The length is capped at the bytes available
    // and at kParameterBufferSize. Unknown keys, bad indexes and lines without "=" are skipped;
    // "Setting.nAnalysis" and "Setting.bModified" are never restored. Always returns 1.
    int Restore(const uint8_t* block, size_t size, std::span<const ParameterKey> table);

    // The block the last Store wrote. GetLength is its length after a Store, and after a Restore
    // the length that was parsed (the block is parsed where it lies, not copied).
    const uint8_t* GetBuffer() const { return m_buffer.data(); }
    int GetLength() const { return m_length; }

private:
    int m_length = 0;
    int m_position = 0;
    std::vector<uint8_t> m_buffer;
};

// Run right after a parameter block was restored into Store(): every restored value that is
// used as an index or a divisor and lies outside its range falls back to its new-document
// default; values in range are left as they are. Ranges:
//   Disp.SouIndex 0..9 (else 0); Disp.SouDat entries -1..15 (else -1); Disp.Active 0..8 (else 0);
//   Disp.NewLine 0..max(0, Length - 1) (clamped); Disp.Start / Disp.End 0..Length (else 0 / Length);
//   Disp.Kijun_ch 0..15 (else 0); Disp.Kijun_ch2 0..7 (else 0);
//   Setting.Vn_ch bytes 0..15 (else byte i := i); Disp.X_Width 0.01..10.0 (else 1.0);
//   Disp.Y_Width 0.01..1.0 (else 0.2); k_para.Kdisp -1 or 1..7 (else -1).
// Length is the header's Length clamped to 0..kMaxSamples.
void SanitizeRestoredState();
