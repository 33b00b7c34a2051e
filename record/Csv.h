// The CSV text record: a comma-separated text from another recording tool, identified by its
// first four bytes 95 CF 93 64 (the words 0xCF95 0x6493). It carries a substation name, sampling
// frequency, length and date, 16 analog and 30 digital channel descriptions and one line per
// sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MessageSink;

constexpr uint16_t kCsvWord0 = 0xCF95;
constexpr uint16_t kCsvWord1 = 0x6493;

// Lines over the text bytes: a line ends with LF (a CR before it is dropped) and is read in pieces
// of at most 1023 characters. Past the end every line reads as empty.
class CsvLineReader {
public:
    CsvLineReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // false once the text is used up (the line is then empty). The view points into the text.
    bool ReadLine(std::string_view& line);
    bool ReadLine(std::string& line);
    bool AtEnd() const { return m_pos >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Takes fields from the left of one line: a field is the text up to the next comma, cut to 255
// characters; when no comma follows, the field is empty and the line stays as it is (so a last
// field without a trailing comma reads as empty).
class CsvFieldReader {
public:
    explicit CsvFieldReader(std::string_view line) : m_rest(line) {}
    std::string_view Next();
    int32_t NextInt();
    double NextDouble();

private:
    std::string_view m_rest;
};

// The analog sample multiplier and samples per cycle of an accepted sampling frequency; false for
// a frequency the format does not know.
bool CsvFrequencyInfo(int32_t hz, int32_t& samplesPerCycle, int32_t& multiplier);

// Reads a CSV text record whose whole bytes (identification included) are given into the record
// store. A frequency the format does not know ("Irregular sample freq.") or a length outside
// 1..132096 ("Irregular data length") refuses the record before anything is changed; the
// function then returns false. The caller finishes the load (phase sets, time axis).
bool ReadCsvRecord(const uint8_t* data, size_t size, MessageSink& sink);
