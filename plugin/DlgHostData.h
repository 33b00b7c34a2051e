// The interface between the viewer and its analysis plug-ins: the table of pointers into the
// viewer's record that every plug-in receives, the three entry points each plug-in exports, and
// the codes that travel through them.
//
// Host and plug-ins are built from this one header by one compiler in one tree. The table keeps
// the field order of the original 32-bit table with native pointers, so its offsets depend only
// on the pointer size; both layouts are pinned below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/OscLayout.h"
#include "record/ViewerState.h"

// The blocks reached through the table cross a module boundary by pointer: plain data only.
static_assert(std::is_standard_layout_v<ViewerState> && std::is_trivially_copyable_v<ViewerState>);
static_assert(std::is_standard_layout_v<ViewerSettings> &&
              std::is_trivially_copyable_v<ViewerSettings>);
static_assert(std::is_standard_layout_v<LocusSettings> &&
              std::is_trivially_copyable_v<LocusSettings>);

struct DlgHostData {
    int16_t* analog[kAnalogChannels];            // 132096 samples each
    uint16_t* digital[kDigitalChannels];         // 8256 words each
    int32_t* startIndex[kStoredChannels];        // one pointer per channel's StartIndex
    double* samplingFrequency;                   // Hz; 0 = no record
    int32_t* samplesPerCycle;                    // N
    OscChannelRecord* channel[kStoredChannels];  // packed records (unaligned doubles)
    ViewerState* disp;
    ViewerSettings* setting;
    RelayElementRecord* relay[kRelayRecords];     // entry 8 * registration + slot
    char* registrationName[kRelayRegistrations];  // 32 bytes each
    int32_t* commonLength;
    OscFileHeader* header;
    int32_t cmdHardCopy;       // 32839
    int32_t cmdRefPhase;       // 32824
    int32_t cmdPhaseSequence;  // 32818
    int16_t* computed[7];      // computed sample buffers 0-6
    OscChannelRecord* computedRecord[7];
    int16_t* computed7;  // computed buffer 7 (residual voltage)
    OscChannelRecord* computedRecord7;
    LocusSettings* kPara;
    // Address of the viewer's pointer to the loaded record's line-constant records (32 bytes
    // each, count in Setting.LineConstCount); the pointer itself may be null.
    uint8_t** lineConstTable;
};

// Offsets of every field for a given pointer size (4: the original 32-bit table, 8: ours).
struct DlgHostDataOffsets {
    size_t analog, digital, startIndex, samplingFrequency, samplesPerCycle, channel, disp, setting,
        relay, registrationName, commonLength, header, cmdHardCopy, cmdRefPhase, cmdPhaseSequence,
        computed, computedRecord, computed7, computedRecord7, kPara, lineConstTable, size;
};

constexpr DlgHostDataOffsets HostDataOffsetsFor(size_t p) {
    DlgHostDataOffsets o{};
    o.analog = 0;
    o.digital = 16 * p;
    o.startIndex = 48 * p;
    o.samplingFrequency = 96 * p;
    o.samplesPerCycle = 97 * p;
    o.channel = 98 * p;
    o.disp = 146 * p;
    o.setting = 147 * p;
    o.relay = 148 * p;
    o.registrationName = 180 * p;
    o.commonLength = 184 * p;
    o.header = 185 * p;
    o.cmdHardCopy = 186 * p;
    o.cmdRefPhase = o.cmdHardCopy + 4;
    o.cmdPhaseSequence = o.cmdHardCopy + 8;
    o.computed = (o.cmdHardCopy + 12 + p - 1) / p * p;  // the next pointer is aligned
    o.computedRecord = o.computed + 7 * p;
    o.computed7 = o.computed + 14 * p;
    o.computedRecord7 = o.computed + 15 * p;
    o.kPara = o.computed + 16 * p;
    o.lineConstTable = o.computed + 17 * p;
    o.size = o.computed + 18 * p;
    return o;
}

namespace dlg_host_data_check {
// The 32-bit table, field by field.
constexpr DlgHostDataOffsets kOff32 = HostDataOffsetsFor(4);
static_assert(kOff32.digital == 0x040 && kOff32.startIndex == 0x0C0 &&
              kOff32.samplingFrequency == 0x180 && kOff32.samplesPerCycle == 0x184 &&
              kOff32.channel == 0x188 && kOff32.disp == 0x248 && kOff32.setting == 0x24C &&
              kOff32.relay == 0x250 && kOff32.registrationName == 0x2D0 &&
              kOff32.commonLength == 0x2E0 && kOff32.header == 0x2E4 &&
              kOff32.cmdHardCopy == 0x2E8 && kOff32.cmdRefPhase == 0x2EC &&
              kOff32.cmdPhaseSequence == 0x2F0 && kOff32.computed == 0x2F4 &&
              kOff32.computedRecord == 0x310 && kOff32.computed7 == 0x32C &&
              kOff32.computedRecord7 == 0x330 && kOff32.kPara == 0x334 &&
              kOff32.lineConstTable == 0x338 && kOff32.size == 828);
// With 8-byte pointers the three command ids are followed by 4 bytes of padding.
constexpr DlgHostDataOffsets kOff64 = HostDataOffsetsFor(8);
static_assert(kOff64.disp == 0x490 && kOff64.relay == 0x4A0 && kOff64.cmdHardCopy == 0x5D0 &&
              kOff64.cmdPhaseSequence == 0x5D8 && kOff64.computed == 0x5E0 &&
              kOff64.kPara == 0x660 && kOff64.lineConstTable == 0x668 && kOff64.size == 1648);
}  // namespace dlg_host_data_check

namespace dlg_host_data_check {
constexpr DlgHostDataOffsets kOff = HostDataOffsetsFor(sizeof(void*));
static_assert(offsetof(DlgHostData, analog) == kOff.analog);
static_assert(offsetof(DlgHostData, digital) == kOff.digital);
static_assert(offsetof(DlgHostData, startIndex) == kOff.startIndex);
static_assert(offsetof(DlgHostData, samplingFrequency) == kOff.samplingFrequency);
static_assert(offsetof(DlgHostData, samplesPerCycle) == kOff.samplesPerCycle);
static_assert(offsetof(DlgHostData, channel) == kOff.channel);
static_assert(offsetof(DlgHostData, disp) == kOff.disp);
static_assert(offsetof(DlgHostData, setting) == kOff.setting);
static_assert(offsetof(DlgHostData, relay) == kOff.relay);
static_assert(offsetof(DlgHostData, registrationName) == kOff.registrationName);
static_assert(offsetof(DlgHostData, commonLength) == kOff.commonLength);
static_assert(offsetof(DlgHostData, header) == kOff.header);
static_assert(offsetof(DlgHostData, cmdHardCopy) == kOff.cmdHardCopy);
static_assert(offsetof(DlgHostData, cmdRefPhase) == kOff.cmdRefPhase);
static_assert(offsetof(DlgHostData, cmdPhaseSequence) == kOff.cmdPhaseSequence);
static_assert(offsetof(DlgHostData, computed) == kOff.computed);
static_assert(offsetof(DlgHostData, computedRecord) == kOff.computedRecord);
static_assert(offsetof(DlgHostData, computed7) == kOff.computed7);
static_assert(offsetof(DlgHostData, computedRecord7) == kOff.computedRecord7);
static_assert(offsetof(DlgHostData, kPara) == kOff.kPara);
static_assert(offsetof(DlgHostData, lineConstTable) == kOff.lineConstTable);
static_assert(sizeof(DlgHostData) == kOff.size);
static_assert(sizeof(void*) != 8 || sizeof(DlgHostData) == 1648);
static_assert(sizeof(void*) != 4 || sizeof(DlgHostData) == 828);
}  // namespace dlg_host_data_check

// Kinds that DlgInitialize returns: the sort key of the analyze menu (kind / 10 is its group).
inline constexpr int kKindRms = 11;
inline constexpr int kKindSymmetrical = 12;
inline constexpr int kKindPower = 13;
inline constexpr int kKindImpedance = 14;
inline constexpr int kKindVectorMap = 21;
inline constexpr int kKindSpectrum = 22;
inline constexpr int kKindLocus = 25;
inline constexpr int kKindExport = 91;

// DlgCommand codes.
inline constexpr int kCmdOpen = 1;
inline constexpr int kCmdClose = 2;
inline constexpr int kCmdShutdown = 3;
inline constexpr int kCmdQueryWindow = 4;
inline constexpr int kCmdPhaseCheck = 5;           // locus: phases of the measured element usable
inline constexpr int kCmdWantsRecompute = 6;       // locus: the phase sequence changed its input
inline constexpr int kCmdCloseCursorWindows = 12;  // vector map: windows of cursors 1-8

// DlgMessage codes: the plug-in's own menu command id, or "cursors or data changed".
inline constexpr int kMsgDataChanged = 1;
inline constexpr int kPluginCommandFirst = 1104;
inline constexpr int kPluginCommandLast = 1123;
inline constexpr int kPluginSlotCount = 20;

// Messages a plug-in sends to the viewer's main window.
inline constexpr uint32_t kMsgPluginClosed = 0x405;       // wParam: own command id, lParam 0
inline constexpr uint32_t kMsgEditRelayElements = 0x411;  // wParam: registration index
// A name of the record for people, sent (the answer is the result): wParam holds the field
// (names::Field) in its high word and the store's channel (0-55) in its low word; the result is
// the name as a NUL-terminated UTF-8 text that stays the host's (valid until the next such
// message), or 0 when the host does not answer.
inline constexpr uint32_t kMsgRecordName = 0x420;

// Command ids carried in the table.
inline constexpr int32_t kIdHardCopy = 32839;
inline constexpr int32_t kIdRefPhase = 32824;
inline constexpr int32_t kIdPhaseSequence = 32818;

// The menu text buffer: at most 31 bytes and a terminating zero.
inline constexpr int kPluginNameSize = 32;

// The three entry points. `host` is the viewer's main window as a QObject* (the receiver of the
// messages above); it may be null for a plug-in run without a viewer.
#define ONDRA_PLUGIN_API extern "C" __attribute__((visibility("default")))
ONDRA_PLUGIN_API int DlgInitialize(void* host, char* nameBuffer, DlgHostData* data);
ONDRA_PLUGIN_API int DlgCommand(int code);
ONDRA_PLUGIN_API int DlgMessage(int code);

using DlgInitializeFn = int (*)(void* host, char* nameBuffer, DlgHostData* data);
using DlgCommandFn = int (*)(int code);
using DlgMessageFn = int (*)(int code);
