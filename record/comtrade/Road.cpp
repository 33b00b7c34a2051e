// The whole road for a program: the record read, its selection chosen, mapped onto the store,
// a refusal reported as one message.
#include <algorithm>

#include "common/MessageSink.h"
#include "platform/Encoding.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"

namespace comtrade {

namespace {

// The kept selection on the record as its files are now: the channels they still have, in the
// kept order, and the kept code page where it is one of those offered.
Selection KeptSelection(const Record& r, const Selection& kept) {
    const auto within = [](const std::vector<int>& chosen, size_t count) {
        std::vector<int> out;
        for (int i : chosen)
            if (i >= 0 && static_cast<size_t>(i) < count) out.push_back(i);
        return out;
    };
    Selection sel;
    sel.analog = within(kept.analog, r.cfg.analog.size());
    sel.digital = within(kept.digital, r.cfg.digital.size());
    if (sel.analog.empty() && sel.digital.empty()) sel = DefaultSelection(r);
    const std::vector<std::string>& pages = CodePages();
    if (std::find(pages.begin(), pages.end(), kept.codePage) != pages.end())
        sel.codePage = kept.codePage;
    return sel;
}

}  // namespace

bool LoadComtrade(const std::string& path, MessageSink& sink, const SelectionChooser& choose,
                  const LoadChoices& choices) {
    Record r;
    std::string error;
    if (!ReadRecord(path, r, error, kAsciiChunkBytes, choices.dataPath)) {
        sink.ShowUtf8(error);
        return false;
    }
    Selection sel = DefaultSelection(r, choices.codePage);
    if (choices.selection)
        sel = KeptSelection(r, *choices.selection);
    else if (NeedsSelection(r) && choose && !choose(r, sel))
        return false;
    if (!choices.codePage.empty()) sel.codePage = choices.codePage;
    if (sel.codePage.empty()) sel.codePage = GuessCodePage(r.cfgBytes);
    if (!MapIntoStore(r, sel, error)) {
        sink.ShowUtf8(path + ": " + error);
        return false;
    }
    ImportInfo& info = CurrentImport();
    info.path = path;
    info.selection = sel;
    info.dataPath = choices.dataPath;
    info.textsInCodePage = !platform::AllAscii(r.cfgBytes);
    ViewerState& d = Store().Disp;
    if (choices.reference >= 0 && choices.reference < Store().Header.ACch) {
        d.Kijun_ch = choices.reference;
        if (choices.referenceSlot >= 0 && choices.referenceSlot <= 7)
            d.Kijun_ch2 = choices.referenceSlot;
        for (std::string& note : info.notes)
            if (note.rfind(kReferenceNote, 0) == 0)
                note = kReferenceNote + std::string("channel ") +
                       std::to_string(choices.reference + 1) + ", as chosen for this record";
    }
    info.reference = d.Kijun_ch;
    info.referenceSlot = d.Kijun_ch2;
    return true;
}

}  // namespace comtrade
