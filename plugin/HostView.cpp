/*
 * Reads the viewer's record through the DlgHostData table. Every accessor checks the table pointer
 * and the field pointer before dereferencing, and answers "none" (0, -1, null, false or an empty
 * string) when a check fails. Sample accessors turn a common-axis position into a buffer index as
 * StartIndex[c] + p and bound it by kMaxSamples. Names come from the name source when it answers,
 * else from the table's CP932 fields converted to UTF-8. Of these methods only SetSpectorFirst
 * writes into the table.
 */
#include "plugin/HostView.h"

#include <bit>
#include <cstring>

#include "common/LangText.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"

namespace plugin {

int32_t HostView::N() const {
    if (d_ == nullptr || d_->samplesPerCycle == nullptr) return 0;
    return *d_->samplesPerCycle;
}

double HostView::Fs() const {
    if (d_ == nullptr || d_->samplingFrequency == nullptr) return 0.0;
    return *d_->samplingFrequency;
}

int32_t HostView::CommonLength() const {
    if (d_ == nullptr || d_->commonLength == nullptr) return 0;
    return *d_->commonLength;
}

int HostView::Language() const {
    const ViewerSettings* s = Setting();
    return s ? s->Flag_Language : kLangEnglish;
}

int HostView::IsouMode() const {
    const ViewerSettings* s = Setting();
    return s ? s->IsouMode : 0;
}

int HostView::HenseiType() const {
    const ViewerSettings* s = Setting();
    return s ? s->HenseiType : 0;
}

int HostView::SecondCycle() const {
    const ViewerSettings* s = Setting();
    return s ? s->SecondCycle : 0;
}

int HostView::TimeMode() const {
    const ViewerState* s = Disp();
    return s ? s->TimeMode : 0;
}

int HostView::LabelScheme() const {
    const ViewerSettings* s = Setting();
    // Any stored value outside 0-2 falls back to scheme 0 rather than to an error.
    if (s == nullptr || s->Flag_SouName < 0 || s->Flag_SouName > 2) return 0;
    return s->Flag_SouName;
}

int HostView::ActiveCursor() const {
    const ViewerState* s = Disp();
    // The -1 returned here makes CursorPos, and so ActivePos, report false.
    if (s == nullptr || s->Active < 0 || s->Active >= kCursors) return -1;
    return s->Active;
}

bool HostView::CursorPos(int k, int32_t& pos) const {
    const ViewerState* s = Disp();
    if (s == nullptr || k < 0 || k >= kCursors) return false;
    pos = s->NewLine[k];
    return true;
}

bool HostView::ActivePos(int32_t& pos) const { return CursorPos(ActiveCursor(), pos); }

const OscChannelRecord* HostView::Channel(int c) const {
    if (d_ == nullptr || c < 0 || c >= kStoredChannels) return nullptr;
    return d_->channel[c];
}

// Channels 48 and up map to computed channel channel - 48, so 50 reads computed channel 2 and 56
// reads nothing. The record is checked before the name source is asked, so the source is never
// asked about a channel or header the table lacks.
std::string HostView::Name(names::Field field, int channel) const {
    if (d_ == nullptr) return {};
    const OscChannelRecord* ch = nullptr;
    if (field == names::Field::Channel || field == names::Field::Circuit) {
        ch = channel >= kStoredChannels ? ComputedChannel(channel - kStoredChannels)
                                        : Channel(channel);
        if (ch == nullptr) return {};
    } else if (d_->header == nullptr) {
        return {};
    }
    // An empty optional from the source falls through to the table's own fields.
    if (names_ != nullptr)
        if (std::optional<std::string> answer = names_->Name(field, channel)) return *answer;
    const OscFileHeader* h = d_->header;
    switch (field) {
        case names::Field::Station: return platform::Cp932ToUtf8(platform::FixedStr(h->SSName));
        case names::Field::Device: return platform::Cp932ToUtf8(platform::FixedStr(h->GroupName));
        case names::Field::Channel: return platform::Cp932ToUtf8(platform::FixedStr(ch->Name));
        case names::Field::Circuit: return platform::Cp932ToUtf8(platform::FixedStr(ch->Element));
    }
    // Reached only for a field value outside the four handled cases.
    return {};
}

std::string HostView::ChannelName(int c) const { return Name(names::Field::Channel, c); }
std::string HostView::CircuitName(int c) const { return Name(names::Field::Circuit, c); }
std::string HostView::StationName() const { return Name(names::Field::Station, 0); }
std::string HostView::DeviceName() const { return Name(names::Field::Device, 0); }

// Example: N = 32, StartIndex 100, p = 40 gives a pointer to element 140, with the cycle in
// elements 109-140. Requiring p >= N keeps the cycle's first sample at common position 1 or later.
// The start is widened to int64 so start + p cannot overflow.
const int16_t* HostView::Window(int c, int32_t p) const {
    if (d_ == nullptr || c < 0 || c >= kAnalogChannels) return nullptr;
    const int32_t n = N();
    if (n < 1 || n > kMaxSamples) return nullptr;
    if (p < n || p >= CommonLength()) return nullptr;
    if (d_->analog[c] == nullptr || d_->startIndex[c] == nullptr) return nullptr;
    const int64_t start = *d_->startIndex[c];
    if (start < 0 || start + p >= kMaxSamples) return nullptr;
    return d_->analog[c] + (start + p);
}

const int16_t* HostView::Span(int c, int32_t p, int32_t count) const {
    if (d_ == nullptr || c < 0 || c >= kAnalogChannels) return nullptr;
    if (count < 1 || count > kMaxSamples) return nullptr;
    // p >= count - 1 keeps the first sample, at p - count + 1, at position 0 or later, and
    // therefore at buffer index StartIndex or later.
    if (p < count - 1 || p >= CommonLength()) return nullptr;
    if (d_->analog[c] == nullptr || d_->startIndex[c] == nullptr) return nullptr;
    const int64_t start = *d_->startIndex[c];
    if (start < 0 || start + p >= kMaxSamples) return nullptr;
    return d_->analog[c] + (start + p);
}

// Two lookups: SouIndex[selection] picks the set, then SouDat[set][entry] picks the channel. Each
// level is range-checked because restored display state may hold any value.
int HostView::SetChannel(int selection, int entry) const {
    const ViewerState* s = Disp();
    if (s == nullptr || selection < 0 || selection >= kSelectedSets) return -1;
    if (entry < 0 || entry >= kSouDatEntries) return -1;
    const int32_t set = s->SouIndex[selection];
    if (set < 0 || set >= kPhaseSets) return -1;
    const int32_t c = s->SouDat[set][entry];
    if (c < 0 || c >= kAnalogChannels) return -1;
    return c;
}

int HostView::PhaseSetChannel(int set, int entry) const {
    const ViewerState* s = Disp();
    if (s == nullptr || set < 0 || set >= kPhaseSets) return -1;
    if (entry < 0 || entry >= kSouDatEntries) return -1;
    const int32_t c = s->SouDat[set][entry];
    if (c < 0 || c >= kAnalogChannels) return -1;
    return c;
}

int HostView::LineConstantCount() const {
    const ViewerSettings* s = Setting();
    // Setting() is null whenever d_ is null, so this short-circuit guards the d_->lineConstTable
    // dereference.
    if (s == nullptr || d_->lineConstTable == nullptr || *d_->lineConstTable == nullptr) return 0;
    return s->LineConstCount > 0 ? s->LineConstCount : 0;
}

// Going through LineConstantCount checks both pointers as well as the range. Record 2 starts 2 *
// kLineConstRecordSize bytes past the designated pointer.
bool HostView::LineConstantAt(int index, LineConstant& out) const {
    if (index < 0 || index >= LineConstantCount()) return false;
    static_assert(std::endian::native == std::endian::little, "records are read in place");
    out = DecodeLineConstRecord(*d_->lineConstTable +
                                static_cast<size_t>(index) * kLineConstRecordSize);
    return true;
}

int HostView::ReferenceSlot() const {
    const ViewerState* s = Disp();
    if (s == nullptr || s->Kijun_ch2 < 0 || s->Kijun_ch2 > 7) return -1;
    return s->Kijun_ch2;
}

int HostView::ReferenceChannel() const {
    const ViewerState* s = Disp();
    if (s == nullptr || s->Kijun_ch < 0 || s->Kijun_ch >= kAnalogChannels) return -1;
    return s->Kijun_ch;
}

const OscChannelRecord* HostView::ComputedChannel(int k) const {
    if (d_ == nullptr || k < 0 || k > 7) return nullptr;
    // Computed channel 7 has its own table fields rather than an eighth array entry.
    return k == 7 ? d_->computedRecord7 : d_->computedRecord[k];
}

const int16_t* HostView::ComputedSpan(int k, int32_t p, int32_t count) const {
    if (d_ == nullptr || k < 0 || k > 7) return nullptr;
    if (count < 1 || count > kMaxSamples) return nullptr;
    // Computed buffers have no StartIndex, so p indexes the buffer directly and p < kMaxSamples
    // bounds it.
    if (p < count - 1 || p >= CommonLength() || p >= kMaxSamples) return nullptr;
    const int16_t* buf = k == 7 ? d_->computed7 : d_->computed[k];
    if (buf == nullptr) return nullptr;
    return buf + p;
}

const RelayElementRecord* HostView::Relay(int reg, int slot) const {
    if (d_ == nullptr || reg < 0 || reg >= kRelayRegistrations) return nullptr;
    if (slot < 0 || slot >= kRelaysPerRegistration) return nullptr;
    // The table's relay array is flat: registration 2, slot 3 reads entry 2 *
    // kRelaysPerRegistration + 3.
    return d_->relay[reg * kRelaysPerRegistration + slot];
}

const int16_t* HostView::WindowOf(int c, int32_t p, int64_t length) const {
    if (d_ == nullptr || c < 0 || c >= kAnalogChannels || length < 1) return nullptr;
    if (p < 0 || p >= CommonLength()) return nullptr;
    if (d_->analog[c] == nullptr || d_->startIndex[c] == nullptr) return nullptr;
    // Example: StartIndex 10, p = 5 gives last 15. A length of 16 starts at element 0 and passes;
    // a length of 17 would start at -1 and yields null.
    const int64_t last = static_cast<int64_t>(*d_->startIndex[c]) + p;
    if (last - length + 1 < 0 || last >= kMaxSamples) return nullptr;
    return d_->analog[c] + last;
}

int32_t HostView::SpectorFirst() const {
    const ViewerState* s = Disp();
    return s ? s->SpectorFirst : 0;
}

// The method is const because it writes through the table into the shared display state, not into
// the HostView itself.
void HostView::SetSpectorFirst(int32_t value) const {
    if (d_ != nullptr && d_->disp != nullptr) d_->disp->SpectorFirst = value;
}

}  // namespace plugin
