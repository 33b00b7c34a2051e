// The settings library's process-wide state: which pages the next sheet gets, the pending print
// request, and references into the most recently constructed sheet for the parameter-list print.
// One instance per library; used only on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "common/OscLayout.h"
#include "ElemConf/core/RelayCatalog.h"

namespace elemconf {

enum PageBits : uint32_t { kPageAc = 1, kPageDc = 2, kPageRelay = 4, kPageAll = 7 };
enum PrintMode : int32_t { kPrintNone = 0, kPrintAc = 1, kPrintDc = 2, kPrintRelay = 4 };

constexpr int kPrintTitleMax = 127;

// Where the last sheet keeps the data the print reads. All null when no sheet exists.
struct SheetRefs {
    const OscChannelRecord* ac = nullptr;                  // 16 records
    const OscChannelRecord* dc = nullptr;                  // 32 records
    const RelayElementRecord* relays = nullptr;            // 4 x 8 records
    const char (*names)[kRegistrationNameSize] = nullptr;  // 4 names
    const RelayCatalogue* catalogue = nullptr;
    const void* owner = nullptr;  // the sheet that set them
};

struct LibraryState {
    uint32_t pageMask = 0;
    int32_t printMode = kPrintNone;
    std::string printTitle;  // at most kPrintTitleMax bytes
    SheetRefs last;
    int32_t utilityVariant = 0;

    void SetPrintTitle(const std::string& title);
    // The sheet owner goes away: its references are dropped, others' stay.
    void ForgetSheet(const void* owner);
};

LibraryState& LibState();

// Reads "Flag_Denryoku" and sets the library's utility variant.
void ReadUtilityFlag();

}  // namespace elemconf
