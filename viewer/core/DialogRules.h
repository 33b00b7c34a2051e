// Rules of the viewer's settings and property dialogs that need no window: initial values of the
// controls from the record store (values restored from a file are range-checked first), the
// input checks and what OK writes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record/RecordStore.h"

namespace viewer::dlg {

// ---- Phase labels -------------------------------------------------------------------------

// "Flag_SouName" as a naming scheme: 0, 1 or 2; any other value is scheme 0.
int NamingScheme(int32_t flagSouName);
// Label k (0..11) of the 12-label form of a scheme: Va Vb Vc Vo Ia Ib Ic Io, then the other
// feeder's Io Ia Ib Ic. The scheme is taken through NamingScheme; k outside 0..11 gives "".
const char* PhaseLabel(int32_t flagSouName, int k);

// ---- Select Cursor ------------------------------------------------------------------------

constexpr int kCursorRadioFirst = 1158;  // "Cursor0" .. "Cursor8": 1158 .. 1166
// The "Show" and "Hidden" button of each cursor.
constexpr int kCursorShowIds[kCursors] = {1167, 1169, 1171, 1172, 1173, 1174, 1175, 1176, 1177};
constexpr int kCursorHiddenIds[kCursors] = {1168, 1170, 1179, 1180, 1181, 1182, 1183, 1184, 1178};

// ---- Setting Ref. Phase -------------------------------------------------------------------

constexpr int kRefChannels = 16;  // list 1054: "1" .. "16"
constexpr int kRefSequences = 8;  // list 1055: the 8 labels

struct RefPhaseState {
    int channelIndex = 0;         // selection of list 1054
    int sequenceIndex = 0;        // selection of list 1055
    bool channelEnabled = true;   // list 1054, group 1154, text 1156
    bool sequenceEnabled = true;  // list 1055, group 1155, text 1157
};
// What the dialog shows for the handed-in references and mask (bit 0 the phase window, bit 1 a
// plug-in window): a reference outside its list shows as the first item.
RefPhaseState RefPhaseInitial(int32_t kijunCh, int32_t kijunCh2, int mask);
// OK: a list without a selection (-1) keeps the value handed in.
void RefPhaseWriteBack(int channelSelection, int sequenceSelection, int32_t& kijunCh,
                       int32_t& kijunCh2);

// ---- Options ------------------------------------------------------------------------------

// The radio of a group with count buttons for value v: v itself when inside 0..count-1, else -1
// (no button checked).
int RadioOf(int32_t v, int count);
// OK: a group with no button checked keeps the value handed in.
int32_t RadioWriteBack(int checked, int32_t before);

// ---- T-axis adjustment --------------------------------------------------------------------

// The shift of a T-axis button (1135 "<<", 1136 "<", 1138 ">", 1137 ">>"); 0 for another id.
int32_t TimeAxisShift(int buttonId, int32_t samplesPerCycle);
// Adds shift to DispOffset of every stored channel whose Disp.Select entry is 1 (held inside the
// i32 range), re-aligns the channel starts and marks the record modified. Returns the number of
// channels moved.
int ShiftSelectedChannels(RecordStore& s, int32_t shift);

// ---- Set Phase ----------------------------------------------------------------------------

constexpr int kChannelListItems = 17;  // "-" and "1" .. "16"
// The list item that shows a stored channel number: -1 .. 15 give 0 .. 16; anything else is
// shown as "-" (item 0).
int ChannelListItem(int32_t channel);
// The channel an item stands for; no selection (-1) and "-" are both -1.
int32_t ChannelOfItem(int item);
// A stored set index outside 0..9 selects set 0.
int SetIndexOf(int32_t stored);

// Groups of Set Phase: 0 voltage lists, 1 main-feeder lists, 2 other-feeder lists, 3 all.
constexpr int kGroupAll = 3;
// The SouDat column of list k (0..3) of a group (0..2).
int ColumnOf(int group, int k);
// The three set lists' selections, each 0..9.
struct SetSelection {
    int set[kSelectedSets] = {0, 0, 0};
};
// Checks that every chosen channel (shown[column], -1 = none) of the group(s) can be used as a
// phase; true when all can. On the first one that cannot, false and message holds the text of
// the box ("Cannot use the channel for ..."). Nothing is stored.
bool CheckPhaseChannels(const RecordStore& s, int group, const int32_t (&shown)[kSouDatEntries],
                        int32_t flagSouName, std::string& message);
// Writes the shown channels of the group(s) into the columns of the selected sets.
void StorePhaseChannels(int32_t (&souDat)[kPhaseSets][kSouDatEntries], const SetSelection& sel,
                        int group, const int32_t (&shown)[kSouDatEntries]);
// The channels the lists show for the selected sets (columns 0-3 of the voltage set, 4-7 of the
// main-feeder set, 8-11 of the other-feeder set), group(s) only.
void ShownChannels(const int32_t (&souDat)[kPhaseSets][kSouDatEntries], const SetSelection& sel,
                   int group, int32_t (&shown)[kSouDatEntries]);

// ---- Property -----------------------------------------------------------------------------

constexpr int kCommentBytes = 40;
inline constexpr const char* kMsgCommentTooLong = "Comment can be entered by \n 40 digit \n or few";

// Trigger time from the header's BCD date and trigger sample, startNanoseconds after its second
// where the record starts there (TriggerInstantOf); dateFormat 1 year first.
std::string TriggerTimeText(const OscFileHeader& h, int32_t dateFormat,
                            int64_t startNanoseconds = 0);
std::string SamplingFrequencyText(const OscFileHeader& h);  // "%dHz"
std::string RecordingTimeText(const OscFileHeader& h);      // "%.2fsec"; "0.00sec" at 0 Hz
// The trigger-factor text of the header's four factor bytes.
std::string TriggerFactorText(const uint8_t (&factor)[4], int32_t flagDenryoku);
// The comment as the header stores it (CP932): true when it fits the header's 40 bytes.
bool CommentFits(std::string_view commentCp932);

// Titles of the sheets' pages, at most 127 bytes: the element sheet's and the relay page's
// (language text 174).
std::string ElementSheetTitle(const OscFileHeader& h);
std::string RelaySheetTitle(const OscFileHeader& h, int language);
// The answer to the locus plug-in's relay request after OK.
constexpr intptr_t kRelaySheetOk = 0x10000;
// A registration index the relay sheet can show (0..3).
bool IsRegistration(uintptr_t registration);

}  // namespace viewer::dlg
