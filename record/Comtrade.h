// A COMTRADE record (IEEE C37.111 revisions 1991, 1999 and 2013, IEC 60255-24) as its files hold
// it: the configuration's fields, the data as the file's own numbers, and the header and
// information texts. Nothing here knows the record store; ComtradeImport.h maps a record onto it.
//
// The reader forgives what real files do: blanks around fields, empty fields where a value is
// not needed, reals where integers are expected, 0x1A padding after the text, LF or CR LF,
// blank lines, more or fewer data rows than declared, two-digit years. Every such liberty that
// changes what is loaded is written into `notes`; anything that leaves no sound record refuses
// the files with an `error` that names the file, the line and the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ByteBuffer;
}

namespace comtrade {

enum class DataFormat { Ascii, Binary, Binary32, Float32 };

// A date and time of the configuration ("dd/mm/yyyy,hh:mm:ss.ssssss"; month first in a 1991
// file). valid is false when the field is empty or unreadable.
struct Stamp {
    bool valid = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int64_t nanoseconds = 0;  // within the second
    std::string text;         // the field as the file has it (trimmed)
};

struct AnalogChannel {
    int number = 0;       // An as the file gives it
    std::string name;     // ch_id, bytes as in the file (code page unknown), trimmed
    std::string phase;    // ph
    std::string circuit;  // ccbm
    std::string unit;     // uu
    double a = 1.0, b = 0.0;  // value = a * x + b
    double skew = 0.0;        // microseconds
    double min = 0.0, max = 0.0;
    double primary = 1.0, secondary = 1.0;  // 1 when the 1991 file has none
    char ps = 'P';                          // 'P' or 'S' ('P' when absent)
};

struct DigitalChannel {
    int number = 0;
    std::string name, phase, circuit;  // bytes as in the file, trimmed
    int normal = 0;                    // y: 0 or 1
};

struct RateSegment {
    double rate = 0.0;     // samp, Hz
    int64_t endSample = 0; // endsamp: the last sample number of the segment (counted from 1)
};

struct Config {
    std::string station, device;  // bytes as in the file, trimmed
    int revision = 1991;          // 1991, 1999 or 2013 (1997, 2000, 2001 read as 1999)
    std::string revisionText;     // the field as written ("" for 1991)
    std::vector<AnalogChannel> analog;
    std::vector<DigitalChannel> digital;
    double lineFrequency = 0.0;       // lf; 0 when empty or 0
    std::vector<RateSegment> rates;   // empty when nrates is 0
    Stamp start, trigger;
    DataFormat format = DataFormat::Ascii;
    double timeMult = 1.0;
    // 2013 only (empty or 0 otherwise)
    std::string timeCode, localCode;  // as written ("-5h30")
    std::string tmqCode;
    int leapSecond = 0;
    // The last segment's endsamp; with nrates 0, the endsamp of its "0,endsamp" line when the
    // file has one, else 0.
    int64_t declaredSamples = 0;
};

// Where a data row's time stamp is missing (empty in ASCII, 0xFFFFFFFF in binary).
constexpr int64_t kNoStamp = INT64_MIN;

// The data as the file holds it. Values are taken out per channel and per run of rows, so that
// a caller that loads 16 channels of 155 never converts the other 139: a binary file's rows stay
// as the file's bytes, an ASCII file's rows are parsed once into the reader's own rows.
// Missing values (empty or 99999 in ASCII, 0x8000 in BINARY, 0x80000000 in BINARY32, a NaN in
// FLOAT32) are reported as such; every index is bounded (rows and channels outside the data read
// as missing, and digital channels as 0).
class Data {
public:
    int64_t Rows() const { return m_rows; }
    // n of a row as the file gives it (0 when the row is outside the data).
    int64_t SampleNumber(int64_t row) const;
    // The raw time stamp of a row (units of 1 us x timemult), kNoStamp when missing.
    int64_t StampOf(int64_t row) const;
    // The values x (before a * x + b) of analog channel k for rows first .. first + count - 1;
    // missing[i] is set to 1 where a value is missing (and out[i] to 0), else 0.
    void Analog(int k, int64_t first, int64_t count, double* out, uint8_t* missing) const;
    // True when every analog value is a whole number that fits 16 bits: BINARY always, ASCII
    // when every present value is such an integer.
    bool Counts16() const { return m_counts16; }
    // With Counts16: the counts themselves; a missing value reads as kMissingCount.
    void AnalogCounts(int k, int64_t first, int64_t count, int32_t* out) const;
    // Where rows of 16-bit counts (a BINARY file's, or appended counts) can be read in place:
    // the int16 count of channel k in row `first` (INT16_MIN where missing), the next row's
    // `stride` bytes further on, for rows first .. first + count - 1 when they and k are within
    // the data; nullptr otherwise (AnalogCounts then reads them).
    const uint8_t* CountsInPlace(int k, int64_t first, int64_t count, size_t& stride) const;
    // Where whole rows can be read in place (a binary file's bytes, or appended rows of 16-bit
    // counts), for one pass that takes everything a load needs of a row at once: row `first`
    // starts at `row`, each next row `stride` bytes on. A row holds its raw time stamp at
    // stampAt (a uint32, 0xFFFFFFFF where missing, or with wideStamp an int64, kNoStamp where
    // missing); with counts16, the int16 count of analog channel k at countAt + 2k (INT16_MIN
    // where missing); and digital channel k as bit k % 16 of the uint16 word at
    // digitalAt + 2 (k / 16), or with digitalBytes as the byte (0 or 1) at digitalAt + k.
    struct InPlaceRows {
        const uint8_t* row = nullptr;
        size_t stride = 0;
        size_t stampAt = 0;
        bool wideStamp = false;
        bool counts16 = false;
        size_t countAt = 0;
        size_t digitalAt = 0;
        bool digitalBytes = false;
    };
    // False (and `out` as it was) unless rows first .. first + count - 1 lie within the data and
    // are held as such rows.
    bool RowsInPlace(int64_t first, int64_t count, InPlaceRows& out) const;
    // The raw time stamps of rows first .. first + count - 1, as StampOf gives them.
    void Stamps(int64_t first, int64_t count, int64_t* out) const;
    // Digital channel k for rows first .. first + count - 1, as 0 or 1.
    void Digital(int k, int64_t first, int64_t count, uint8_t* out) const;
    // Digital channels 16w .. 16w + 15 for rows first .. first + count - 1, one word a row with
    // channel 16w + b in bit b (as a binary file holds them); channels and rows outside the data
    // read as 0.
    void DigitalWords(int w, int64_t first, int64_t count, uint16_t* out) const;

    // Builds the data. A binary file's rows are kept as its bytes: SetBinary takes the rows
    // (rowBytes each, as the format and the channel counts give it) after the caller checked
    // that the size is a whole number of rows (a last partial row is dropped here). Other data
    // (ASCII, tests) are appended row by row: `analog` holds analogCount values (NaN = missing),
    // `digital` digitalCount values 0 or 1. Reset() empties the data for a format and counts.
    void Reset(DataFormat format, int analogCount, int digitalCount);
    void SetBinary(const uint8_t* rows, size_t size);
    // The same without a copy: the rows are the `size` bytes of `file` from `offset` on (the
    // caller checked that they lie within it), and the data keep the file's bytes alive. Copies
    // of the data share them; nothing writes to them.
    void SetBinary(std::shared_ptr<const platform::ByteBuffer> file, size_t offset, size_t size);
    // Room for that many appended rows, so that a parser that knows about how many rows follow
    // appends them without moving the ones before.
    void Reserve(int64_t rows);
    void AppendRow(int64_t sampleNumber, int64_t stamp, const double* analog,
                   const uint8_t* digital);
    // The same for a row whose analog values are all 16-bit counts other than INT16_MIN, or
    // missing (INT16_MIN): what AppendRow does with those values as doubles (NaN for missing),
    // without going through them.
    void AppendCounts(int64_t sampleNumber, int64_t stamp, const int16_t* counts,
                      const uint8_t* digital);
    DataFormat Format() const { return m_format; }
    int AnalogCount() const { return m_analog; }
    int DigitalCount() const { return m_digital; }
    // Bytes of one binary row of a format and channel counts.
    static size_t BinaryRowBytes(DataFormat format, int analogCount, int digitalCount);

private:
    const uint8_t* Row(int64_t row) const { return Bytes() + m_rowBytes * row; }
    const uint8_t* Bytes() const;
    DataFormat m_format = DataFormat::Ascii;
    bool m_binary = false;
    int m_analog = 0, m_digital = 0;
    int64_t m_rows = 0;
    bool m_counts16 = false;
    // A binary file's rows as its bytes; appended rows as: the sample number and the stamp
    // (int64 each), each analog value, each digital value (one byte). The analog values are
    // int16 counts (INT16_MIN for a missing one) while every value appended is such a count
    // other than INT16_MIN, and doubles from the first other value on (m_wide), so that an
    // ASCII file of counts takes no more room than its binary form.
    void Widen();
    size_t AppendedAnalogBytes() const { return m_wide ? 8 : 2; }
    std::vector<uint8_t> m_bytes;
    // A binary file's bytes taken over by SetBinary (m_bytes is then empty): its rows start at
    // m_fileOffset.
    std::shared_ptr<const platform::ByteBuffer> m_file;
    size_t m_fileOffset = 0;
    size_t m_rowBytes = 0;
    bool m_wide = false;
    int64_t m_reserved = 0;  // rows asked for by Reserve
};

constexpr int32_t kMissingCount = INT32_MIN;

struct Record {
    Config cfg;
    Data data;
    std::string header;       // .hdr text (bytes), empty when absent
    std::string information;  // .inf text (bytes), empty when absent
    std::string cfgBytes;     // the configuration text as read (for the code page guess)
    std::string baseName;     // file name without folder and extension
    std::vector<std::string> notes;  // UTF-8: what the reader forgave that changes the load
};

// The most rows the reader keeps of a configuration's data: the samples it declares, but never
// fewer than kMinRowsKept (the store's length: up to it, more rows than declared are kept too);
// no bound but the file's size when it declares none. Rows past it are left unread, with a note.
constexpr int64_t kMinRowsKept = 132096;
int64_t MaxRowsRead(const Config& cfg);

// Parses a configuration text. False with `error` (UTF-8, naming the line and field, for
// example "configuration line 3: field \"a\" of analog channel 1 is not a number: \"x.5\"")
// when it cannot be used; `out` is then left as it was.
bool ParseConfig(const uint8_t* data, size_t size, Config& out, std::string& error,
                 std::vector<std::string>& notes);

// Parses a data file of the configuration's format into out (sized to the rows found); an error
// names the data line ("data line 7: ...").
bool ParseData(const Config& cfg, const uint8_t* data, size_t size, Data& out, std::string& error,
               std::vector<std::string>& notes);

// Parses an ASCII data text the way a data file of it is read: in pieces of pieceBytes through
// one buffer, whatever ft says. It gives what ParseData gives for the same bytes; for the tests
// of where the pieces end.
bool ParseAsciiInPieces(const Config& cfg, const uint8_t* data, size_t size, size_t pieceBytes,
                        Data& out, std::string& error, std::vector<std::string>& notes);

// Parses a single-file record (.cff): its CFG, INF, HDR and DAT sections.
bool ParseCff(const uint8_t* data, size_t size, Record& out, std::string& error);

// Reads a record from a path to its .cfg (the data file beside it with the same base name in
// either letter case, and a .hdr and .inf when there are) or to its .cff. `error` names the file
// as it is on disk and the reason ("x.cfg: configuration line 11: ft is an unknown file type:
// \"EBCDIC\"", "x.DAT: cannot be read (it is a folder, not a file)", "data file x.dat not found
// beside x.cfg; the folder holds y.dat"); `out` is then left as it was. An ASCII data file is
// read in pieces of asciiChunkBytes through one buffer (tests make them small), never held whole;
// no data file is read past the rows the configuration declares and the store can hold (see
// MaxRowsRead). A non-empty dataPath names the data file to read instead of the one beside path.
constexpr size_t kAsciiChunkBytes = size_t{1} << 20;
bool ReadRecord(const std::string& path, Record& out, std::string& error,
                size_t asciiChunkBytes = kAsciiChunkBytes, const std::string& dataPath = {});

// The file names (no folder) of the data files (.dat in any letter case) in the folder of
// cfgPath, sorted; empty when there are none or the folder cannot be read.
std::vector<std::string> DataFilesBeside(const std::string& cfgPath);

// True when cfgPath is a configuration (.cfg in any letter case) and nothing named as its data
// file (its base name with .dat in any letter case) lies beside it, so that a caller may offer
// to choose the data file. An entry of that name that cannot be read (a folder, a named pipe)
// is no reason to choose another: ReadRecord gives its reason.
bool NeedsDataFile(const std::string& cfgPath);

// True when the path names a COMTRADE configuration or single-file record by its extension
// (.cfg or .cff in any letter case).
bool IsComtradePath(const std::string& path);

}  // namespace comtrade
