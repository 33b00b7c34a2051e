// The data the viewer hands to the sheet's pages and takes back after OK, as plain structs so
// they can be filled and checked without widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/OscLayout.h"
#include "ElemConf/core/RelayCatalog.h"

namespace elemconf {

constexpr int kPageTitleMax = 127;  // bytes of a page title (code page 932)

struct AcPageData {
    std::string title;
    OscChannelRecord channels[kAnalogChannels]{};
};

struct DcPageData {
    int dcCount = 30;  // channels shown: 32 or 30, from "Flag_DCDispCH"
    std::string title;
    OscChannelRecord channels[kDigitalChannels]{};
};

struct RyPageData {
    std::string title;
    int32_t registration = 0;  // shown registration, 0..3
    RelayElementRecord relays[kRelayRegistrations][kRelaysPerRegistration]{};
    char names[kRelayRegistrations][kRegistrationNameSize]{};
    // Page-internal state.
    int32_t selectedSlot = 0;
    int32_t selectedRow = 0;
    RelayCatalogue catalogue{};
};

// "Flag_DCDispCH": 32 when the value reads as the number 32, else 30.
int ParseDcChannelCount(std::string_view value);
int ReadDcChannelCount();

// What the relay page does when it first initialises: a shown registration outside 0..3
// becomes 0, and the catalogue copy is filled from the built-in table.
void InitialiseRelayPageData(RyPageData& data);

}  // namespace elemconf
