// The whole road for a program: the record read, its selection chosen, mapped onto the store,
// a refusal reported as one message.
#include "common/MessageSink.h"
#include "platform/Encoding.h"
#include "record/ComtradeImport.h"

namespace comtrade {

bool LoadComtrade(const std::string& path, MessageSink& sink, const SelectionChooser& choose) {
    Record r;
    std::string error;
    if (!ReadRecord(path, r, error)) {
        sink.Show(platform::Utf8ToCp932(error));
        return false;
    }
    Selection sel = DefaultSelection(r);
    if (NeedsSelection(r) && choose && !choose(r, sel)) return false;
    if (!MapIntoStore(r, sel, error)) {
        sink.Show(platform::Utf8ToCp932(path + ": " + error));
        return false;
    }
    CurrentImport().path = path;
    return true;
}

}  // namespace comtrade
