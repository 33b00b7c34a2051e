/*
 * Hosts the analysis plug-ins, keeping all of their state in one static HostState. SetDiscovered
 * turns the discovered libraries into slots that hold their three entry points. OnFrameCreated
 * initialises each slot, sorts the slots by the kind each reports, fills the Analyze menu, and
 * tells each plug-in its command id. After that, commands, closings, cursor moves and phase
 * settings are routed to the slots until Shutdown. Every call into a plug-in goes through
 * CommandOf or MessageOf, which first point the shared line-constant pointer at the store's
 * current records. Reset wipes everything.
 */
#include "viewer/PluginHost.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <cstring>

#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/DlgHostData.h"
#include "plugin/HostDataFill.h"
#include "viewer/core/DialogRules.h"

namespace PluginHost {

namespace {

// initialize writes the menu name into name and returns the kind. The kind orders the menu and
// decides which queries reach the slot.
struct HostSlot {
    PluginSlot lib;
    DlgInitializeFn initialize = nullptr;
    DlgCommandFn command = nullptr;
    DlgMessageFn message = nullptr;
    char name[kPluginNameSize] = {};
    int kind = 0;
};

struct HostState {
    std::vector<HostSlot> slots;
    std::vector<int> order;    // slots in menu order
    bool initialized = false;  // DlgInitialize has run for every slot
    bool shutDown = false;
    DlgHostData data{};
    uint8_t* lineConst = nullptr;  // what data.lineConstTable points at
    RelaySheetRunner relaySheet;
};

// The single shared state lives in a function-local static, so it exists from the first call
// onward.
HostState& S() {
    static HostState s;
    return s;
}

// The line-constant records belong to the loaded record and move with each load: the table
// points at this pointer, which follows the store before every call into a plug-in.
void FollowLineConstants() {
    std::vector<uint8_t>& lc = Store().LineConst;
    // An empty vector yields a null pointer explicitly, so no plug-in is handed the data() of an
    // empty buffer.
    S().lineConst = lc.empty() ? nullptr : lc.data();
}

// Live is true only after OnFrameCreated and before Shutdown. SetDiscovered clears both flags, so
// routing stays off until the frame is created again.
bool Live() { return S().initialized && !S().shutDown; }

int CommandOf(HostSlot& slot, int code) {
    FollowLineConstants();
    return slot.command(code);
}

int MessageOf(HostSlot& slot, int code) {
    FollowLineConstants();
    return slot.message(code);
}

// With ids starting at 1104 and three slots, id 1106 gives slot 2 and id 1107 gives -1.
int SlotOfId(int id) {
    const int n = id - kPluginCommandFirst;
    return (n >= 0 && n < static_cast<int>(S().slots.size())) ? n : -1;
}

// The first kind-25 slot whose window is open, or -1.
int OpenLocusSlot() {
    // Each locus slot is asked in turn, so slots past the first one with an open window are never
    // queried.
    for (size_t n = 0; n < S().slots.size(); ++n) {
        HostSlot& s = S().slots[n];
        if (s.kind == kKindLocus && CommandOf(s, kCmdQueryWindow) == 1) return static_cast<int>(n);
    }
    return -1;
}

}  // namespace

void SetDiscovered(std::vector<PluginSlot> discovered) {
    HostState& s = S();
    // A new discovery starts a new run of the frame (the libraries themselves stay loaded).
    s.slots.clear();
    s.order.clear();
    s.initialized = false;
    s.shutDown = false;
    for (PluginSlot& p : discovered) {
        // Slots beyond kPluginSlotCount are dropped. A library missing any of the three entry
        // points is skipped without using up a slot.
        if (static_cast<int>(s.slots.size()) >= kPluginSlotCount) break;
        if (p.fnCommand == nullptr || p.fnInitialize == nullptr || p.fnMessage == nullptr) continue;
        HostSlot h;
        // The pointers are read from p before p is moved into lib.
        h.initialize = reinterpret_cast<DlgInitializeFn>(p.fnInitialize);
        h.command = reinterpret_cast<DlgCommandFn>(p.fnCommand);
        h.message = reinterpret_cast<DlgMessageFn>(p.fnMessage);
        h.lib = std::move(p);
        s.slots.push_back(std::move(h));
    }
    // nAnalysis records how many slots were kept, not how many libraries were discovered.
    Store().Setting.nAnalysis = static_cast<int32_t>(s.slots.size());
}

void FillHostData() {
    // The fill is given the address of lineConst; the follow-up call then sets that pointer to the
    // store's current records.
    plugin::FillHostDataFrom(Store(), S().data, &S().lineConst);
    FollowLineConstants();
}

const DlgHostData* HostData() { return &S().data; }

namespace {
class RecordNames : public plugin::NameSource {
public:
    // Station and Device ignore the channel. Channel and Circuit return nothing outside 0 to
    // kAllChannels - 1.
    std::optional<std::string> Name(names::Field field, int channel) const override {
        switch (field) {
            case names::Field::Station: return names::StationName();
            case names::Field::Device: return names::DeviceName();
            case names::Field::Channel:
            case names::Field::Circuit:
                if (channel < 0 || channel >= kAllChannels) return std::nullopt;
                return field == names::Field::Channel ? names::ChannelName(channel)
                                                      : names::CircuitName(channel);
        }
        return std::nullopt;
    }
};
}  // namespace

const plugin::NameSource& Names() {
    static const RecordNames names;
    return names;
}

plugin::HostView View() { return plugin::HostView(HostData(), &Names()); }

// The high word of wParam selects the field and the low word the channel. The low word is 0 to
// 65535, so only the upper bound check in Name can reject it.
intptr_t OnRecordName(uintptr_t wParam) {
    const uint32_t field = platform::HiWord(wParam);
    if (field > static_cast<uint32_t>(names::Field::Circuit)) return 0;
    std::optional<std::string> name =
        Names().Name(static_cast<names::Field>(field), static_cast<int>(platform::LoWord(wParam)));
    if (!name) return 0;
    // The returned pointer refers to a static string; it stays valid only until the next call
    // overwrites it.
    static std::string answer;
    answer = std::move(*name);
    return reinterpret_cast<intptr_t>(answer.c_str());
}

void OnFrameCreated(QWidget* frame, QMenu* analyzeMenu) {
    HostState& s = S();
    if (s.initialized || s.shutDown) return;
    // Host data is filled here only if no earlier FillHostData call has set its display pointer.
    if (s.data.disp == nullptr) FillHostData();
    FollowLineConstants();

    // Initialisation, in slot order. The name buffer is zeroed before and terminated after, so a
    // plug-in that fails leaves an empty text rather than stray bytes.
    for (HostSlot& slot : s.slots) {
        std::memset(slot.name, 0, sizeof slot.name);
        slot.kind = slot.initialize(static_cast<QObject*>(frame), slot.name, &s.data);
        slot.name[kPluginNameSize - 1] = '\0';
    }
    s.initialized = true;

    // Ascending by kind; exchanging only a strictly greater left key keeps discovery order among
    // equal kinds.
    const int count = static_cast<int>(s.slots.size());
    std::vector<int> key(count);
    s.order.resize(count);
    for (int i = 0; i < count; ++i) {
        key[i] = s.slots[i].kind;
        s.order[i] = i;
    }
    // The slots are sorted with a bubble sort. For kinds [25, 10, 25, 3], order becomes [3, 1, 0,
    // 2], so the two kind-25 slots keep discovery order.
    for (int pass = 0; pass + 1 < count; ++pass)
        for (int j = 0; j + 1 < count - pass; ++j)
            if (key[j] > key[j + 1]) {
                std::swap(key[j], key[j + 1]);
                std::swap(s.order[j], s.order[j + 1]);
            }

    // The menu: items carry 1104 + slot; a separator wherever kind / 10 changes.
    if (analyzeMenu != nullptr && count > 0) {
        for (int j = 0; j < count; ++j) {
            const int n = s.order[j];
            // Plug-in names are decoded from code page 932 for display.
            QAction* a = analyzeMenu->addAction(platform::FromCp932(s.slots[n].name));
            const int id = kPluginCommandFirst + n;
            a->setData(id);
            a->setObjectName(QString::number(id));
            // With the sorted kinds 3, 10, 25, 25, separators go after 3 (0 to 1) and after 10 (1
            // to 2), but not between the two 25s.
            if (j + 1 < count && key[j] / 10 != key[j + 1] / 10) analyzeMenu->addSeparator();
        }
    }

    // Each plug-in learns its command id.
    for (int n = 0; n < count; ++n) MessageOf(s.slots[n], kPluginCommandFirst + n);
}

bool IsPluginCommand(int id) { return SlotOfId(id) >= 0; }

bool IsPluginCommandEnabled(int id) {
    // A command is enabled only while the host is live, the id names a slot, and a record is
    // loaded.
    return Live() && IsPluginCommand(id) && Store().Disp.FileExist != 0;
}

void RunPluginCommand(int id) {
    if (!IsPluginCommandEnabled(id)) return;
    CommandOf(S().slots[SlotOfId(id)], kCmdOpen);
}

void NotifyCursorMoved() {
    if (!Live()) return;
    for (HostSlot& slot : S().slots) MessageOf(slot, kMsgDataChanged);
}

// Returns true only when wParam equals a slot's command id; that slot is then told to close.
bool OnPluginClosed(uintptr_t wParam) {
    if (!Live()) return false;
    for (size_t n = 0; n < S().slots.size(); ++n)
        if (wParam == static_cast<uintptr_t>(kPluginCommandFirst + n)) {
            CommandOf(S().slots[n], kCmdClose);
            return true;
        }
    return false;
}

void CloseResultWindows() {
    if (!Live()) return;
    for (HostSlot& slot : S().slots)
        CommandOf(slot, slot.kind == kKindVectorMap ? kCmdCloseCursorWindows : kCmdClose);
}

void Shutdown() {
    if (!Live()) return;
    // Once shutDown is set, Live stays false, so every routing call becomes a no-op until the next
    // SetDiscovered.
    for (HostSlot& slot : S().slots) CommandOf(slot, kCmdShutdown);
    S().shutDown = true;
}

int Count() { return static_cast<int>(S().slots.size()); }

int Kind(int slot) {
    if (slot < 0 || slot >= Count()) return 0;
    return S().slots[slot].kind;
}

std::string MenuText(int slot) {
    if (slot < 0 || slot >= Count()) return {};
    const char* name = S().slots[slot].name;
    // strnlen bounds the read, so a name that fills the whole buffer still stops at
    // kPluginNameSize.
    return std::string(name, strnlen(name, kPluginNameSize));
}

std::vector<int> MenuOrder() { return S().order; }

// Bit 1 means the phase window is open. Bit 2 means some RMS or vector-map slot reports an open
// window. For example, both together give 3. Bit 1 is returned even when the host is not live.
int RefPhaseMask(bool phaseWindowOpen) {
    int mask = phaseWindowOpen ? 1 : 0;
    if (!Live()) return mask;
    for (HostSlot& slot : S().slots)
        if ((slot.kind == kKindRms || slot.kind == kKindVectorMap) &&
            CommandOf(slot, kCmdQueryWindow) == 1)
            mask |= 2;
    return mask;
}

bool SetRefPhase(bool phaseWindowOpen, const RefPhaseDialog& dialog) {
    const int mask = RefPhaseMask(phaseWindowOpen);
    // A mask of 0 means no open window could use a reference, so the dialog is not shown.
    if (mask == 0 || !dialog) return false;
    ViewerState& d = Store().Disp;
    int32_t ch = d.Kijun_ch;
    int32_t ch2 = d.Kijun_ch2;
    // The dialog edits copies; the store changes only when it returns true.
    if (!dialog(ch, ch2, mask)) return false;
    d.Kijun_ch = ch;
    d.Kijun_ch2 = ch2;
    return true;
}

bool SetPhaseSequence(const PhaseSequenceDialog& dialog, const std::function<void()>& afterOk,
                      QWidget* boxParent) {
    ViewerState& d = Store().Disp;
    PhaseSequenceTables t;
    // The dialog works on copies, so a cancelled dialog leaves the store's tables untouched.
    std::memcpy(t.SouDat, d.SouDat, sizeof t.SouDat);
    std::memcpy(t.SouIndex, d.SouIndex, sizeof t.SouIndex);
    std::memcpy(t.SouNameV, d.SouNameV, sizeof t.SouNameV);
    std::memcpy(t.SouNameI1, d.SouNameI1, sizeof t.SouNameI1);
    std::memcpy(t.SouNameI2, d.SouNameI2, sizeof t.SouNameI2);

    int locus = Live() ? OpenLocusSlot() : -1;
    // An open locus window gets a phase check before the dialog appears.
    if (locus >= 0) CommandOf(S().slots[locus], kCmdPhaseCheck);

    const bool ok = dialog ? dialog(t) : false;
    if (ok) {
        std::memcpy(d.SouDat, t.SouDat, sizeof t.SouDat);
        std::memcpy(d.SouIndex, t.SouIndex, sizeof t.SouIndex);
        std::memcpy(d.SouNameV, t.SouNameV, sizeof t.SouNameV);
        std::memcpy(d.SouNameI1, t.SouNameI1, sizeof t.SouNameI1);
        std::memcpy(d.SouNameI2, t.SouNameI2, sizeof t.SouNameI2);
        // KisekiFirst is set to 1 on OK, before afterOk runs.
        d.KisekiFirst = 1;
        if (afterOk) afterOk();
    }

    // The locus slot is searched for again, so the follow-up calls go to whichever slot has its
    // window open now.
    locus = Live() ? OpenLocusSlot() : -1;
    if (locus >= 0) {
        HostSlot& slot = S().slots[locus];
        if (CommandOf(slot, kCmdWantsRecompute) == 1) {
            d.KisekiFirst = 1;
            MessageOf(slot, kMsgDataChanged);
        }
        // A phase check that answers 0 after the dialog brings up the unregistered-phase message.
        if (CommandOf(slot, kCmdPhaseCheck) == 0)
            platform::ShowMessageBox(boxParent, kMsgUnregisteredPhase, platform::AppCaption(),
                                     platform::MB_OK);
    }
    return ok;
}

void SetRelaySheetRunner(RelaySheetRunner runner) { S().relaySheet = std::move(runner); }

intptr_t OnEditRelayElements(uintptr_t wParam) {
    // The whole value is checked before it becomes an index.
    if (!S().relaySheet || !viewer::dlg::IsRegistration(wParam)) return 0;
    // The runner receives wParam as an int only after IsRegistration has accepted the full value.
    return S().relaySheet(static_cast<int>(wParam));
}

// Reset replaces the whole state, including slots, menu order, host data and the relay-sheet
// runner, and clears both flags.
void Reset() { S() = HostState{}; }

}  // namespace PluginHost
