/*
 * Turns record-store values into the values the settings and property dialogs show, and the
 * dialogs' choices back into the store. Most functions are pure mappings that clamp or reject
 * out-of-range input. Set Phase works on one SouDat row per column block: columns 0-3, 4-7 and
 * 8-11 each take the row picked by their own set selection. ShownChannels fills the lists,
 * CheckPhaseChannels validates the user's picks, and StorePhaseChannels writes them back.
 */
#include "viewer/core/DialogRules.h"

#include <algorithm>
#include <cstdio>

#include "common/LangText.h"
#include "common/TimeText.h"
#include "common/Units.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "record/ComputedChannels.h"

namespace viewer::dlg {

namespace {

// One row per naming scheme (the row index comes from NamingScheme), one label per SouDat column.
const char* const kLabels[3][kSouDatEntries] = {
    {"Va", "Vb", "Vc", "Vo", "Ia", "Ib", "Ic", "Io", "Io", "Ia", "Ib", "Ic"},
    {"Vr", "Vs", "Vt", "Vo", "Ir", "Is", "It", "Io", "Io", "Ir", "Is", "It"},
    {"Vb", "Vw", "Vr", "Vo", "Ib", "Iw", "Ir", "Io", "Io", "Ib", "Iw", "Ir"},
};

// Indexed by factor byte 0; TriggerFactorText shows any byte above 20 as "----", so every index
// used lies in 0..20.
const char* const kFactorNames[21] = {
    "Other",
    "Test trigger",
    "Remote trigger",
    "External trigger",
    "Timer trigger",
    "DC trigger",
    "Phase trigger",
    "Phase frequency trigger",
    "Line trigger",
    "Line frequency trigger",
    "Symmetrical phase trigger",
    "Symmetrical frequency trigger",
    "Distortion trigger",
    "Recovery from bus halt trigger",
    "----",
    "----",
    "Concerning data",
    "Master-slave trigger",
    "Frequency trigger",
    "Detecting Discharge trigger",
    "DC Voltage trigger",
};

// Columns 0-3, 4-7 and 8-11 belong to groups 0, 1 and 2, so column / 4 gives the group; kGroupAll
// takes every column.
bool InGroup(int group, int column) { return group == kGroupAll || column / 4 == group; }

}  // namespace

int NamingScheme(int32_t flagSouName) {
    return (flagSouName >= 0 && flagSouName <= 2) ? flagSouName : 0;
}

const char* PhaseLabel(int32_t flagSouName, int k) {
    if (k < 0 || k >= kSouDatEntries) return "";
    return kLabels[NamingScheme(flagSouName)][k];
}

RefPhaseState RefPhaseInitial(int32_t kijunCh, int32_t kijunCh2, int mask) {
    RefPhaseState s;
    s.channelIndex = (kijunCh >= 0 && kijunCh < kRefChannels) ? kijunCh : 0;
    s.sequenceIndex = (kijunCh2 >= 0 && kijunCh2 < kRefSequences) ? kijunCh2 : 0;
    // Only the low two bits matter: 2 disables the channel list, 1 disables the sequence list, and
    // 0 or 3 leaves both enabled.
    s.channelEnabled = (mask & 3) != 2;
    s.sequenceEnabled = (mask & 3) != 1;
    return s;
}

void RefPhaseWriteBack(int channelSelection, int sequenceSelection, int32_t& kijunCh,
                       int32_t& kijunCh2) {
    if (channelSelection >= 0 && channelSelection < kRefChannels) kijunCh = channelSelection;
    if (sequenceSelection >= 0 && sequenceSelection < kRefSequences) kijunCh2 = sequenceSelection;
}

int RadioOf(int32_t v, int count) { return (v >= 0 && v < count) ? v : -1; }

int32_t RadioWriteBack(int checked, int32_t before) { return checked >= 0 ? checked : before; }

int32_t TimeAxisShift(int buttonId, int32_t samplesPerCycle) {
    // A samples-per-cycle value of 0 or below would make "<<" and ">>" move nothing, so a cycle
    // counts as at least one sample.
    const int32_t cycle = std::max<int32_t>(samplesPerCycle, 1);
    switch (buttonId) {
        case 1135: return cycle;
        case 1136: return 1;
        case 1138: return -1;
        case 1137: return -cycle;
        default: return 0;
    }
}

int ShiftSelectedChannels(RecordStore& s, int32_t shift) {
    int moved = 0;
    for (int c = 0; c < kStoredChannels; ++c) {
        if (s.Disp.Select[c] != 1) continue;
        OscChannelRecord& r = s.Channels[c];
        // The sum is taken in 64 bits so it cannot overflow; a DispOffset of INT32_MAX - 1 shifted
        // by 5 is held at INT32_MAX.
        const int64_t v = int64_t{r.DispOffset} + shift;
        r.DispOffset = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        ++moved;
    }
    // This runs, and the record is marked modified, even when no channel was selected.
    AlignChannelStarts();
    s.Setting.bModified = 1;
    return moved;
}

int ChannelListItem(int32_t channel) {
    // For example, -1 gives item 0 ("-"), 15 gives item 16, and 16 falls back to item 0.
    return (channel >= -1 && channel < kChannelListItems - 1) ? channel + 1 : 0;
}

int32_t ChannelOfItem(int item) { return (item >= 1 && item < kChannelListItems) ? item - 1 : -1; }

int SetIndexOf(int32_t stored) { return (stored >= 0 && stored < kPhaseSets) ? stored : 0; }

int ColumnOf(int group, int k) { return group * 4 + k; }

bool CheckPhaseChannels(const RecordStore& s, int group, const int32_t (&shown)[kSouDatEntries],
                        int32_t flagSouName, std::string& message) {
    // Indexed by column / 4: voltage columns get no prefix.
    static const char* const kSide[3] = {"", "main feeder ", "other feeder "};
    for (int col = 0; col < kSouDatEntries; ++col) {
        if (!InGroup(group, col)) continue;
        const int32_t ch = shown[col];
        if (ch < 0) continue;
        bool usable = false;
        // A channel number at or above kAnalogChannels stays unusable. For example, group 1,
        // column 5 and channel 20 under scheme 0 give "Cannot use the channel for main feeder Ib".
        if (ch < kAnalogChannels) {
            const OscChannelRecord& r = s.Channels[ch];
            usable = IsPhaseUsableChannel(r);
        }
        if (!usable) {
            char text[96];
            std::snprintf(text, sizeof text, "Cannot use the channel for %s%s", kSide[col / 4],
                          PhaseLabel(flagSouName, col));
            message = text;
            return false;
        }
    }
    return true;
}

void StorePhaseChannels(int32_t (&souDat)[kPhaseSets][kSouDatEntries], const SetSelection& sel,
                        int group, const int32_t (&shown)[kSouDatEntries]) {
    // Each column block is written into the set picked by its own selection; a stored set outside
    // 0..9 goes to set 0.
    for (int col = 0; col < kSouDatEntries; ++col)
        if (InGroup(group, col)) souDat[SetIndexOf(sel.set[col / 4])][col] = shown[col];
}

void ShownChannels(const int32_t (&souDat)[kPhaseSets][kSouDatEntries], const SetSelection& sel,
                   int group, int32_t (&shown)[kSouDatEntries]) {
    // Sending the stored value through the list item and back turns any number outside -1..15 into
    // -1.
    for (int col = 0; col < kSouDatEntries; ++col)
        if (InGroup(group, col))
            shown[col] = ChannelOfItem(ChannelListItem(souDat[SetIndexOf(sel.set[col / 4])][col]));
}

std::string TriggerTimeText(const OscFileHeader& h, int32_t dateFormat, int64_t startNanoseconds) {
    const TriggerInstant at = TriggerInstantOf(h, h.Sample, startNanoseconds);
    const uint8_t* d = at.date;
    // The year is two BCD bytes. Printing it with %04x shows the BCD digits as decimal digits, and
    // the same holds for the other fields.
    const unsigned year = static_cast<unsigned>(d[0]) * 256u + d[1];
    char text[80];
    // Format 1 prints year/month/day; any other value prints day/month/year. The part below the
    // second is printed as four decimal digits.
    if (dateFormat == 1)
        std::snprintf(text, sizeof text, "%04x/%02x/%02x %02x:%02x:%02x.%04d", year, d[2], d[3],
                      d[4], d[5], d[6], static_cast<int>(at.tenthsOfMs));
    else
        std::snprintf(text, sizeof text, "%02x/%02x/%04x %02x:%02x:%02x.%04d", d[3], d[2], year,
                      d[4], d[5], d[6], static_cast<int>(at.tenthsOfMs));
    return text;
}

std::string SamplingFrequencyText(const OscFileHeader& h) {
    char text[24];
    std::snprintf(text, sizeof text, "%dHz", h.Sample);
    return text;
}

std::string RecordingTimeText(const OscFileHeader& h) {
    char text[48];
    // For example, a Length of 2400 at 1200 Hz gives "2.00sec". A Sample of 0 gives "0.00sec"
    // instead of dividing by zero.
    const double t = h.Sample != 0 ? static_cast<double>(h.Length) / h.Sample : 0.0;
    std::snprintf(text, sizeof text, "%.2fsec", t);
    return text;
}

std::string TriggerFactorText(const uint8_t (&f)[4], int32_t flagDenryoku) {
    // The byte is unsigned, so any value up to 20 indexes kFactorNames. A flagDenryoku of 2 hides
    // the factor whatever it is.
    if (f[0] > 20 || flagDenryoku == 2) return "----";
    const char* name = kFactorNames[f[0]];
    char text[64];
    // A channel number is appended only when the byte that holds it is non-zero. For example,
    // factor 8 with bytes 1 and 2 set to 3 and 5 gives "Line trigger 3ch-5ch".
    if (f[0] == 5 && f[3] != 0)
        std::snprintf(text, sizeof text, "%s %dch", name, f[3]);
    else if ((f[0] == 6 || f[0] == 7) && f[1] != 0)
        std::snprintf(text, sizeof text, "%s %dch", name, f[1]);
    else if ((f[0] == 8 || f[0] == 9) && f[1] != 0 && f[2] != 0)
        std::snprintf(text, sizeof text, "%s %dch-%dch", name, f[1], f[2]);
    else
        return name;
    return text;
}

bool CommentFits(std::string_view commentCp932) { return commentCp932.size() <= kCommentBytes; }

std::string ElementSheetTitle(const OscFileHeader& h) {
    const std::string title = "Substation name:" + platform::FixedStr(h.SSName) +
                              "    Group name:" + platform::FixedStr(h.GroupName);
    return platform::Cp932Truncate(title, 127);
}

std::string RelaySheetTitle(const OscFileHeader& h, int language) {
    // Text 174 holds two "%s": the substation and the group name.
    const std::string format = GetLangText(language, 174);
    const std::string names[2] = {platform::FixedStr(h.SSName), platform::FixedStr(h.GroupName)};
    std::string title;
    int next = 0;
    // Only the first two "%s" take the names; any further "%s" is dropped. Every other character
    // is copied, including a lone '%'.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next < 2) title += names[next++];
            ++i;
        } else {
            title += format[i];
        }
    }
    // The result is at most 127 bytes, as the sheet title allows.
    return platform::Cp932Truncate(platform::Cp932Truncate(title, 255), 127);
}

// The parameter is unsigned, so a negative index converted to uintptr_t is very large and is
// refused.
bool IsRegistration(uintptr_t registration) { return registration < kRelayRegistrations; }

}  // namespace viewer::dlg
