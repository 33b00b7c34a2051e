// The text export: calculated values of a time range of the record as CSV text (CR LF), in CP932,
// or in UTF-8 after a byte-order mark when a channel's name or line as people read it has
// characters CP932 cannot spell.
// The channel table of the chosen mode, the two header lines, one row per sample position and the
// cell formats are built here without Qt from the bounded host view; the dialog only collects the
// options and hands the bytes to a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "plugin/HostView.h"

namespace textexport {

// The items a row can carry, in the order of their columns.
enum Item {
    kItemInstant = 0,
    kItemRms,
    kItemFrequency,
    kItemHarmonics,    // one-channel mode only
    kItemSymmetrical,  // element mode only
    kItemPower,        // element mode only
    kItemImpedance,    // element mode only
    kItemCount
};

// Channel choice: the selected element's nine channels, all sixteen analog channels, one channel.
enum Mode { kModeElement = 0, kModeAll = 1, kModeOne = 2 };

struct ExportOptions {
    double start = 0.0;     // msec
    double end = 0.0;       // msec
    double interval = 0.0;  // msec; 0 is one sample
    int mode = kModeElement;
    int channelNumber = 1;  // one-channel mode: 1-16
    bool items[kItemCount] = {};
};

constexpr int kTableSize = 16;
constexpr size_t kLineLimit = 2000;

// The output columns' channels (-1 none) and their labels (each beginning with a comma).
struct ChannelTable {
    int count = 0;  // entries used: 9, 16 or 1
    int channel[kTableSize];
    std::string label[kTableSize];
};

// The channel table of a mode; channelNumber is the one-channel mode's number (below 1 gives no
// channel, above 16 channel 16).
ChannelTable SetupChannelTable(const plugin::HostView& host, int mode, int channelNumber);

// The number class of a channel record (0 voltage, 1 current, 2 other; null is 2), its unit
// letter, and whether its values are written with five decimals.
int UnitClass(const OscChannelRecord* ch);
const char* UnitLetter(int unitClass);
bool SmallCurrent(const plugin::HostView& host, const OscChannelRecord* ch);

// Whether a name or line of the table's channels (as the host's name service answers them) has
// characters CP932 cannot spell: the text is then written in UTF-8.
bool NamesNeedUtf8(const plugin::HostView& host, const ChannelTable& table);

// "Channel setting" and one line per table entry (label, name, element), then an empty line; in
// CP932, or in UTF-8 when utf8 is set.
std::string ChannelSettingBlock(const plugin::HostView& host, const ChannelTable& table,
                                bool utf8 = false);

// The caption line and the column line, without their line ends.
struct HeaderLines {
    std::string caption;
    std::string columns;
};
HeaderLines BuildHeaderLines(const plugin::HostView& host, const ChannelTable& table,
                             const ExportOptions& opts);

// One data row at common-axis position p, without its line end; AppendRow adds it to out.
std::string BuildRow(const plugin::HostView& host, const ChannelTable& table,
                     const ExportOptions& opts, int32_t p);
void AppendRow(std::string& out, const plugin::HostView& host, const ChannelTable& table,
               const ExportOptions& opts, int32_t p);

// Appends v as printf's "%<width>.<precision>f" writes it in the "C" locale, byte for byte: the
// correctly rounded digits (ties of the exact binary value to even), a minus sign also for a
// negative zero or a value that rounds to zero, blanks on the left up to the width, "inf" and
// "nan" with their signs.
void AppendFixed(std::string& out, double v, int width, int precision);

// The positions of the rows, in order: each distinct rounded sample position of the times start,
// start + interval, ... up to the end, never past the last sample of the common axis. An interval
// of 0 is one sample. Calls row(p) for each; stops early when it returns false.
void ForEachRowPosition(const plugin::HostView& host, const ExportOptions& opts,
                        const std::function<bool(int32_t p)>& row);

// The whole text, handed to put in pieces (UTF-8 ones start with the byte-order mark EF BB BF);
// false as soon as put fails.
bool WriteCsv(const plugin::HostView& host, const ExportOptions& opts,
              const std::function<bool(std::string_view bytes)>& put);

// The latest end time accepted, rounded to 0.1 msec: (CommonLength - 1) samples in msec.
double EndLimitMs(double fs, int32_t commonLength);
// The end time the "All" button fills in ("%3.1f" of (CommonLength - 1) samples in msec).
std::string AllEndText(double fs, int32_t commonLength);

// The first failing check of the options as a language text id (122 no item, 123 bad channel,
// 124 start below 0, 125 end past the record, 126 start after end, 127 negative interval), or 0.
int CheckOptions(const ExportOptions& opts, double fs, int32_t commonLength);

}  // namespace textexport
