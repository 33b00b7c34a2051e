/*
 * Reads the DC channel count setting and prepares the relay page's data. ParseDcChannelCount reads
 * the value the way a %d scan would and maps it to 32 or 30. ReadDcChannelCount gives 30 when the
 * value cannot be read.
 */
#include "ElemConf/core/SheetData.h"

#include "platform/Registry.h"

namespace elemconf {

int ParseDcChannelCount(std::string_view value) {
    // The leading decimal number, as a "%d" read sees it.
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' ||
                                value[i] == '\r' || value[i] == '\v' || value[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    long n = 0;
    bool any = false;
    // Digit reading stops once n reaches 1000000, so it cannot overflow. For example, " 32x" gives
    // 32, while "-32", "320" and "" give 30.
    while (i < value.size() && value[i] >= '0' && value[i] <= '9' && n < 1000000) {
        n = n * 10 + (value[i++] - '0');
        any = true;
    }
    return any && !negative && n == 32 ? 32 : 30;
}

int ReadDcChannelCount() {
    std::string text;
    if (!platform::RegQueryStringBounded(kFlagKey, "Flag_DCDispCH", 32, text)) return 30;
    return ParseDcChannelCount(text);
}

void InitialiseRelayPageData(RyPageData& data) {
    if (data.registration < 0 || data.registration >= kRelayRegistrations) data.registration = 0;
    // Replaces any catalogue already held with the built-in one.
    data.catalogue = BuiltInCatalogue();
}

}  // namespace elemconf
