// The COMTRADE reader. The first byte picks what the rest of the input is read as:
//   0  a configuration;
//   1  a single-file record (.cff) with its sections;
//   2  a configuration, the byte 0x1E, then a data file read with that configuration;
//   3  as 2, but the data read in the format the second byte picks, whatever ft says.
// Whatever is read is then taken out again channel by channel, and a record that is read goes
// the whole road of a load: the rows of the selection dialog, the default selection, and the
// mapping onto the record store. ASCII data are read again in pieces, as a data file is (of 1 to
// 64 bytes, the input's last byte picks): anything else than the rows, notes and message of the
// whole text stops the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"

namespace {

constexpr uint8_t kSplit = 0x1E;

void TakeOut(const comtrade::Data& d) {
    const int64_t rows = std::min<int64_t>(d.Rows(), 63);
    double v[64];
    uint8_t missing[64];
    int32_t counts[64];
    uint8_t bits[64];
    for (int k = -1; k <= d.AnalogCount() && k < 40; ++k) {
        d.Analog(k, d.Rows() - rows, rows + 1, v, missing);
        d.AnalogCounts(k, 0, rows, counts);
    }
    for (int k = -1; k <= d.DigitalCount() && k < 40; ++k) d.Digital(k, -1, rows + 1, bits);
    for (int64_t r = -1; r <= rows; ++r) {
        (void)d.SampleNumber(r);
        (void)d.StampOf(r);
    }
    // The last byte of each field a pass over rows in place reads, up to the last channels.
    comtrade::Data::InPlaceRows in;
    if (rows > 0 && d.RowsInPlace(d.Rows() - rows, rows, in)) {
        unsigned sum = 0;
        for (int64_t r = 0; r < rows; ++r) {
            const uint8_t* row = in.row + in.stride * static_cast<size_t>(r);
            sum += row[in.stampAt + (in.wideStamp ? 7 : 3)];
            if (in.counts16 && d.AnalogCount() > 0)
                sum += row[in.countAt + 2 * static_cast<size_t>(d.AnalogCount() - 1) + 1];
            if (d.DigitalCount() > 0) {
                const size_t k = static_cast<size_t>(d.DigitalCount() - 1);
                sum += row[in.digitalAt + (in.digitalBytes ? k : 2 * (k / 16) + 1)];
            }
        }
        volatile unsigned kept = sum;
        (void)kept;
    }
}

// Whether two data hold the same rows, bit for bit.
bool Same(const comtrade::Data& a, const comtrade::Data& b) {
    if (a.Rows() != b.Rows() || a.AnalogCount() != b.AnalogCount() ||
        a.DigitalCount() != b.DigitalCount() || a.Counts16() != b.Counts16())
        return false;
    for (int64_t r = 0; r < a.Rows(); ++r) {
        if (a.SampleNumber(r) != b.SampleNumber(r) || a.StampOf(r) != b.StampOf(r)) return false;
        for (int k = 0; k < a.AnalogCount(); ++k) {
            double va, vb;
            uint8_t ma, mb;
            a.Analog(k, r, 1, &va, &ma);
            b.Analog(k, r, 1, &vb, &mb);
            if (ma != mb || std::memcmp(&va, &vb, sizeof va) != 0) return false;
        }
        for (int k = 0; k < a.DigitalCount(); ++k) {
            uint8_t da, db;
            a.Digital(k, r, 1, &da);
            b.Digital(k, r, 1, &db);
            if (da != db) return false;
        }
    }
    return true;
}

// The rest of a load's road: the selection dialog's rows, the default selection, the mapping.
void Load(const comtrade::Record& r) {
    const comtrade::Selection sel = comtrade::DefaultSelection(r);
    (void)comtrade::AnalogRows(r, sel.codePage);
    (void)comtrade::DigitalRows(r, sel.codePage);
    (void)comtrade::NeedsSelection(r);
    std::string error;
    comtrade::MapIntoStore(r, sel, error);
    // What the store keeps for the record on the heap (its import notes and full texts, the report
    // and line-constant blocks) is let go here, as the next load lets it go first thing: so an
    // input frees what it allocated, and libFuzzer does not take a record with more notes than
    // the one before for a leak and run it a second time.
    ClearPerRecordBlocks();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 4;
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    std::string error;
    std::vector<std::string> notes;
    if (mode == 0) {
        comtrade::Config c;
        comtrade::ParseConfig(rest, restSize, c, error, notes);
        return 0;
    }
    if (mode == 1) {
        comtrade::Record r;
        if (comtrade::ParseCff(rest, restSize, r, error)) {
            TakeOut(r.data);
            Load(r);
        }
        return 0;
    }
    comtrade::DataFormat format = comtrade::DataFormat::Ascii;
    if (mode == 3) {
        if (restSize < 1) return 0;
        format = static_cast<comtrade::DataFormat>(rest[0] % 4);
        ++rest;
        --restSize;
    }
    const void* split = restSize ? std::memchr(rest, kSplit, restSize) : nullptr;
    const size_t cfgSize =
        split ? static_cast<size_t>(static_cast<const uint8_t*>(split) - rest) : restSize;
    comtrade::Config c;
    if (!comtrade::ParseConfig(rest, cfgSize, c, error, notes)) return 0;
    if (mode == 3) c.format = format;
    // The data in a buffer of their own size, so a read past them meets the redzone.
    const size_t datSize = split ? restSize - cfgSize - 1 : 0;
    std::vector<uint8_t> dat(rest + cfgSize + (split ? 1 : 0), rest + restSize);
    comtrade::Data d;
    const size_t configNotes = notes.size();
    const bool ok = comtrade::ParseData(c, dat.data(), datSize, d, error, notes);
    if (ok) TakeOut(d);
    if (c.format == comtrade::DataFormat::Ascii) {
        const size_t piece = 1 + data[size - 1] % 64;
        comtrade::Data p;
        std::string pieceError;
        std::vector<std::string> pieceNotes;
        const bool pieceOk = comtrade::ParseAsciiInPieces(c, dat.data(), datSize, piece, p,
                                                          pieceError, pieceNotes);
        const std::vector<std::string> dataNotes(notes.begin() + static_cast<long>(configNotes),
                                                 notes.end());
        if (pieceOk != ok || (ok && (pieceNotes != dataNotes || !Same(p, d))) ||
            (!ok && pieceError != error))
            __builtin_trap();
    }
    if (ok) {
        comtrade::Record r;
        r.cfg = std::move(c);
        r.data = std::move(d);
        r.cfgBytes.assign(reinterpret_cast<const char*>(rest), cfgSize);
        r.notes = std::move(notes);
        Load(r);
    }
    return 0;
}
