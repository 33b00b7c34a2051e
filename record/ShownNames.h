// The names of the loaded record as people read them, in UTF-8: a channel's name, its line
// (circuit, the record's Element field), the station and the group (recording device). Every
// window, printed page and export that shows or writes a name for a person asks here; nothing
// else decodes a name field.
//
// The store holds names as code page 932 bytes, because the waveform data file does. A record
// from another recorder (COMTRADE) may name its channels in characters code page 932 cannot
// spell; the load keeps those names in full (ImportInfo's kept texts). The answer is that full
// text while the field still holds what the load put there, else the field's own bytes decoded:
// a rename (in the viewer, the settings sheet, a paste) wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Encoding.h"

namespace names {

enum class Field : uint8_t {
    Station,  // the header's SSName
    Device,   // the header's GroupName
    Channel,  // a channel's Name (stored channels 0-47; the computed ones have no kept text)
    Circuit,  // a channel's Element
};

// The name for people of the field whose bytes (size bytes, up to the first NUL) are given: the
// store's field or a copy of it being edited. channel is the store's channel (0-55) for
// Channel and Circuit and is not read for the other two.
std::string Shown(Field f, int channel, const char* bytes, size_t size);

// The same over the store's own fields. A channel outside 0-55 gives "".
std::string ChannelName(int channel);
std::string CircuitName(int channel);
std::string StationName();
std::string DeviceName();

// The name of a phase set (its field in the display state, which names a set after its first
// channel) for people: the shown name of the set's channel (entries of the set's row of
// Disp.SouDat) whose name the field copies, else the field decoded.
std::string SetName(const char* bytes, size_t size, const int32_t* setEntries, int entries);

// The full text the load kept for the field while its bytes are still those the load put there,
// or null (a record not from another recorder, a renamed field). Valid until the next load.
const char* KeptWhile(Field f, int channel, const char* bytes, size_t size);

// How many of the store's names (station, group, the stored channels' names and lines) are
// shown in characters that code page 932 cannot spell: a waveform data file keeps them with '?'.
int NamesCp932CannotKeep();

// The message a save gives for them ("N names hold characters ..."), empty for 0.
std::string UnkeptNamesMessage(int count);

// Whether every character of the UTF-8 text has a code page 932 form (it comes back from code
// page 932 as it is).
inline bool Cp932Spells(std::string_view utf8) {
    return platform::AllAscii(utf8) ||
           platform::Cp932ToUtf8(platform::Utf8ToCp932(utf8)) == utf8;
}

}  // namespace names
