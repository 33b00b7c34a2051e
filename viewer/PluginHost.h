// Hosting of the analysis plug-ins inside the viewer: their menu, their calls and their windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "record/RecordStore.h"
#include "plugin/HostView.h"
#include "plugin/PluginSlot.h"

class QWidget;
class QMenu;
struct DlgHostData;

namespace PluginHost {
// Takes the slots that discovery filled, in discovery order.
void SetDiscovered(std::vector<PluginSlot> discovered);
// Fills the table of pointers and command ids handed to every plug-in; once, after the record
// store exists.
void FillHostData();
// Frame creation: initialises each plug-in, orders them, builds the analyze menu and tells each
// plug-in its command id.
void OnFrameCreated(QWidget* frame, QMenu* analyzeMenu);
// Menu command ids 1104..1123.
bool IsPluginCommand(int id);
void RunPluginCommand(int id);
bool IsPluginCommandEnabled(int id);
// After every cursor move.
void NotifyCursorMoved();
// A closed-window notice; false when wParam is not a plug-in's id.
bool OnPluginClosed(uintptr_t wParam);
// The frame's close-result-windows step.
void CloseResultWindows();
// Frame destruction.
void Shutdown();
int Count();

// The table handed to the plug-ins (filled by FillHostData).
const DlgHostData* HostData();
// The record's names for people from the record layer (names::Shown): what the viewer's own
// windows read, and what a plug-in's kMsgRecordName is answered with.
const plugin::NameSource& Names();
// The table as the viewer's own windows read it: HostData() with Names().
plugin::HostView View();
// kMsgRecordName: the name (wParam: field in the high word, channel in the low word) as a
// NUL-terminated UTF-8 text kept until the next call; 0 for a field or channel there is not.
intptr_t OnRecordName(uintptr_t wParam);
// Kind and menu text (CP932) of slot n after OnFrameCreated; 0 / empty for another n.
int Kind(int slot);
std::string MenuText(int slot);
// Slots in menu order (ascending kind, equal kinds in slot order).
std::vector<int> MenuOrder();

// Set Ref. Phase: 1 when the viewer's phase window is open, or 2 when a kind-11 or kind-21
// plug-in answers that its window is open (both may be set). 0: nothing to ask.
int RefPhaseMask(bool phaseWindowOpen);
// The reference-phase dialog: gets the reference channel, the reference slot and the mask, true
// on OK (the values are then taken back).
using RefPhaseDialog = std::function<bool(int32_t& kijunCh, int32_t& kijunCh2, int mask)>;
// Runs the dialog unless the mask is 0; true after OK, when the caller repaints the frame and
// refreshes the cursor state.
bool SetRefPhase(bool phaseWindowOpen, const RefPhaseDialog& dialog);

// The tables the phase-sequence dialog edits (copies of Disp's).
struct PhaseSequenceTables {
    int32_t SouDat[kPhaseSets][kSouDatEntries];
    int32_t SouIndex[kSelectedSets];
    char SouNameV[kPhaseSets][kSetNameSize];
    char SouNameI1[kPhaseSets][kSetNameSize];
    char SouNameI2[kPhaseSets][kSetNameSize];
};
using PhaseSequenceDialog = std::function<bool(PhaseSequenceTables& tables)>;
inline constexpr const char* kMsgUnregisteredPhase =
    "Unregisitered item is included in phases measured phase\nChange a phase measuring";
// Set Phase Sequence with the open locus window (the first kind-25 slot whose window is open)
// told before and after the dialog. After OK the tables are copied back, Disp.KisekiFirst := 1
// and afterOk runs (repaint the frame, refresh the cursor state). When the locus window then
// finds a measured phase it cannot use, the message box kMsgUnregisteredPhase appears over
// boxParent. True after OK.
bool SetPhaseSequence(const PhaseSequenceDialog& dialog, const std::function<void()>& afterOk,
                      QWidget* boxParent);

// WM_EDIT_RELAY_ELEMENTS (0x411) from the locus plug-in: runs the relay sheet that the viewer
// installs (wParam = registration index) and returns its answer (0 after Cancel, 0x10000 | the
// registration shown after OK); 0 while none is installed.
using RelaySheetRunner = std::function<intptr_t(int registration)>;
void SetRelaySheetRunner(RelaySheetRunner runner);
intptr_t OnEditRelayElements(uintptr_t wParam);

// Forgets slots, menu and state (tests).
void Reset();
}  // namespace PluginHost
