// Conversion of a recorder record file into a waveform data file: header, directory, relay block
// (empty registrations) and the channel block of 16 analog and 32 digital channels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "RecImport/RecorderFile.h"
#include "common/OscLayout.h"

namespace recimport {

// The conversion options of the program's INI file (section "Set") and the two texts of section
// "Message" that the conversion reports. Texts are code page 932 bytes.
struct ConvOptions {
    int eleCode = 6;     // "EleCode": read for compatibility, changes nothing
    int useConvZen = 0;  // "UseConvZen": 1 = names and elements in full-width characters
    int useSoutiNo = 0;  // "UseRbq5kSoutiNo": 1 = device and group numbers into the header
    int useDcColor = 0;  // "UseRbq5kDcColor": non-zero = digital colours from the source
    int dcColor = 0;     // "DcColor": colour of every digital channel otherwise
    int dataName = 0;    // "QuenaraDataName": output file naming, 0, 1 or 2 and above
    // The code page of a COMTRADE record's names (one of comtrade::CodePages(); empty: guessed
    // from the record), and where it was given ("CodePage" of [Set], or the switch), for the notes.
    std::string codePage, codePageFrom;
    std::string text2 = "Could not read the source file.";
    std::string text4 = "Could not write the output file.";
};

// Looks up the unit code registered for a unit text (code page 932 bytes, at most 8). True with
// the code when one is registered.
using UnitCodeLookup = std::function<bool(const std::string& unitText, uint32_t& code)>;

// The registry key whose values name unit codes, one value per unit text.
inline constexpr const char* kUnitCodeKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitCode";

// --- single mappings -------------------------------------------------------------------------

uint8_t ToBcd(unsigned value);
uint8_t TriggerKindFactor(uint16_t kind);  // low 7 bits of the kind -> Factor[0]
uint8_t PriorityClass(uint32_t bits);      // low 24 bits -> Pri 0-3
int16_t CyclesFor(uint16_t fs);            // samples per cycle
double FoldHosei(int16_t correction);      // units of -0.05 degree -> (-180, 180]
uint16_t MapElemCode(uint8_t code);

struct UnitMapping {
    uint16_t unit = 0;
    double factor = 1.0;
};
UnitMapping MapUnit(const std::string& unitText, const UnitCodeLookup& lookup);

double ConvFactor(double calib, double factor, uint16_t secondary, float fullScale);

// Cuts code page 932 text to at most maxBytes without leaving half a double-byte character.
std::string Cp932Cut(std::string_view text, size_t maxBytes);
// Every printable single-byte character except the blank becomes its double-byte form.
std::string ToFullWidth(std::string_view cp932);
// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string Utf8Cut(std::string_view utf8, size_t maxBytes);
// The most bytes of a station's name in the converter's folder names (a path component holds
// 255).
inline constexpr size_t kStationFolderBytes = 240;
// A UTF-8 text made safe as one path component: separators, ':' and control characters become
// '_', and "." or ".." becomes "_".
std::string SafePathComponent(std::string_view utf8);

// --- the output ------------------------------------------------------------------------------

OscFileHeader BuildHeader(const RecorderFile& f, const ConvOptions& opt);
OscChannelRecord BuildAnalogRecord(const RecorderFile& f, const OscFileHeader& h, int channel,
                                   const ConvOptions& opt, const UnitCodeLookup& lookup);
OscChannelRecord BuildDigitalRecord(const RecorderFile& f, const OscFileHeader& h, int channel,
                                    const ConvOptions& opt);

// The size of the output for n samples per channel.
uint64_t OutputFileSize(uint32_t n);

// The whole output file in memory.
std::vector<uint8_t> BuildWaveformFile(const RecorderFile& f, const ConvOptions& opt,
                                       const UnitCodeLookup& lookup);
// The same bytes built in place: out holds OutputFileSize(f.n) bytes of any content, and every
// one of them is written.
void BuildWaveformFileInto(const RecorderFile& f, const ConvOptions& opt,
                           const UnitCodeLookup& lookup, uint8_t* out);

// The output file's path (native, UTF-8) under root: root/<device>/osc/<name>.
std::string OutputPathFor(const std::string& root, const RecorderFile& f, const OscFileHeader& h,
                          int dataName);

// Reads src, writes the waveform data file under root and sets outPath. Returns 1 on success;
// otherwise 0 with msg set ("Text2" and the source path for a source that cannot be read or is
// damaged, "Text4" and the output path for an output that cannot be written, in which case no
// partial file is left and an earlier output of the same name stays whole). The source is read
// into storage that is not zero-filled; the output is made piece by piece into one atomic write
// (platform::AtomicFileWriter: a read-only earlier output is refused, a link's target replaced).
// deleteSource non-zero removes the source after a successful write.
int ConvertRecorderFile(const std::string& src, const std::string& root, std::string& outPath,
                        std::string& msg, int deleteSource, const ConvOptions& opt,
                        const UnitCodeLookup& lookup);

// The same for a COMTRADE record (its .cfg or .cff): it is loaded into the record store with the
// default selection of channels (no one is asked), its names read in opt.codePage (else in the
// code page guessed), and the store is written as a waveform data file
// root/<station>/osc/<record name>.osc, the station's name as decoded from the record. The import
// notes, the code page used among them, go to standard error. A record the reader or the
// mapping refuses gives
// "Text2" with the reader's message; an output that cannot be written "Text4" with the path.
int ConvertComtradeFile(const std::string& src, const std::string& root, std::string& outPath,
                        std::string& msg, const ConvOptions& opt);

}  // namespace recimport
