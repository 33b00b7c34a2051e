/*
 * Provides the single LibraryState, created on LibState's first call. Print titles are clipped to
 * kPrintTitleMax CP932 bytes, and only the owning sheet clears its references.
 */
#include "ElemConf/core/LibraryState.h"

#include "platform/Encoding.h"

namespace elemconf {

void LibraryState::SetPrintTitle(const std::string& title) {
    printTitle = platform::Cp932Truncate(title, kPrintTitleMax);
}

void LibraryState::ForgetSheet(const void* owner) {
    if (last.owner == owner) last = SheetRefs{};
}

LibraryState& LibState() {
    static LibraryState state;
    return state;
}

void ReadUtilityFlag() { LibState().utilityVariant = ReadUtilityVariantFromRegistry(); }

}  // namespace elemconf
