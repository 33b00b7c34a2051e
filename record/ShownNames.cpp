/*
 * Gives the loaded record's names as UTF-8 text. Each getter reads a fixed-size field of Store()
 * and hands it to Shown. Shown first asks KeptWhile for the full text the current import kept for
 * that field, and decodes the field's bytes from code page 932 when none applies. SetName maps a
 * phase-set name back to the channel it copies, and the last two functions count and report shown
 * names that do not round-trip through code page 932.
 */
#include "record/ShownNames.h"

#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"

namespace names {

namespace {

// The kept text of a field, or null when the load kept none for it.
const comtrade::ImportInfo::KeptText* KeptOf(Field f, int channel) {
    const comtrade::ImportInfo& info = comtrade::CurrentImport();
    // Only an import marked fromComtrade has kept texts, so every other record falls back to
    // decoding its bytes.
    if (!info.fromComtrade) return nullptr;
    const auto at = [channel](const std::vector<comtrade::ImportInfo::KeptText>& v)
        -> const comtrade::ImportInfo::KeptText* {
        // A negative channel, or one past the kept vector, has no kept text and so is decoded.
        if (channel < 0 || static_cast<size_t>(channel) >= v.size()) return nullptr;
        return &v[static_cast<size_t>(channel)];
    };
    switch (f) {
        case Field::Station: return &info.station;
        case Field::Device: return &info.device;
        case Field::Channel: return at(info.names);
        case Field::Circuit: return at(info.circuits);
    }
    return nullptr;
}

bool ChannelInStore(int c) { return c >= 0 && c < kAllChannels; }

}  // namespace

const char* KeptWhile(Field f, int channel, const char* bytes, size_t size) {
    const comtrade::ImportInfo::KeptText* kept = KeptOf(f, channel);
    return kept != nullptr ? kept->While(bytes, size) : nullptr;
}

std::string Shown(Field f, int channel, const char* bytes, size_t size) {
    // The kept text is used only when While returns it for these exact bytes; otherwise the field
    // itself is decoded.
    if (const char* full = KeptWhile(f, channel, bytes, size)) return full;
    return platform::Cp932ToUtf8(platform::FixedStr(bytes, size));
}

std::string ChannelName(int channel) {
    if (!ChannelInStore(channel)) return {};
    const OscChannelRecord& r = Store().Channels[channel];
    return Shown(Field::Channel, channel, r.Name, sizeof r.Name);
}

std::string CircuitName(int channel) {
    if (!ChannelInStore(channel)) return {};
    const OscChannelRecord& r = Store().Channels[channel];
    return Shown(Field::Circuit, channel, r.Element, sizeof r.Element);
}

std::string StationName() {
    const OscFileHeader& h = Store().Header;
    // KeptOf does not read the channel for Station or Device.
    return Shown(Field::Station, 0, h.SSName, sizeof h.SSName);
}

std::string DeviceName() {
    const OscFileHeader& h = Store().Header;
    return Shown(Field::Device, 0, h.GroupName, sizeof h.GroupName);
}

std::string SetName(const char* bytes, size_t size, const int32_t* setEntries, int entries) {
    const std::string field = platform::FixedStr(bytes, size);
    // The first set entry whose stored Name equals the field byte for byte gives that channel's
    // shown name, which may be the kept full text. Entries outside the analog channels are
    // skipped, and an empty field skips them all. For example, a field VA with entries {7, 2},
    // where channel 2's Name is VA, returns ChannelName(2).
    for (int e = 0; setEntries != nullptr && e < entries; ++e) {
        const int32_t c = setEntries[e];
        if (c < 0 || c >= kAnalogChannels || field.empty()) continue;
        const OscChannelRecord& r = Store().Channels[c];
        if (platform::FixedStr(r.Name, sizeof r.Name) == field) return ChannelName(c);
    }
    return platform::Cp932ToUtf8(field);
}

int NamesCp932CannotKeep() {
    int n = 0;
    const auto count = [&n](const std::string& shown) { n += names::Cp932Spells(shown) ? 0 : 1; };
    count(StationName());
    count(DeviceName());
    // Only the stored channels are counted, each once for its name and once for its circuit.
    for (int c = 0; c < kStoredChannels; ++c) {
        count(ChannelName(c));
        count(CircuitName(c));
    }
    return n;
}

std::string UnkeptNamesMessage(int count) {
    if (count <= 0) return {};
    return std::to_string(count) +
           " names hold characters a waveform data file cannot keep: they are saved with '?'";
}

}  // namespace names
