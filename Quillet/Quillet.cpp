/*
 * Two C entry points: QL_Quillet passes no texts to QL_QuilletTexts, which returns kBadArguments
 * for null paths and otherwise runs ExportComtrade, turning any std::exception it throws into
 * kWriteFailed so that none crosses the C boundary.
 */
#include "Quillet/Quillet.h"

#include <exception>

#include "Quillet/ComtradeWriter.h"

extern "C" __attribute__((visibility("default"))) int QL_QuilletTexts(
    char* dataFilePath, char* outputFolder, const QL_FullTexts* texts) {
    if (dataFilePath == nullptr || outputFolder == nullptr) return quillet::kBadArguments;
    try {
        return quillet::ExportComtrade(dataFilePath, outputFolder, texts);
    } catch (const std::exception&) {
        return quillet::kWriteFailed;  // out of memory while building the files
    }
}

extern "C" __attribute__((visibility("default"))) int QL_Quillet(char* dataFilePath,
                                                                 char* outputFolder) {
    // Null texts: the file's own texts and stamps are written.
    return QL_QuilletTexts(dataFilePath, outputFolder, nullptr);
}
