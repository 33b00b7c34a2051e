#include "Quillet/Quillet.h"

#include <exception>

#include "Quillet/ComtradeWriter.h"

extern "C" __attribute__((visibility("default"))) int QL_Quillet(char* dataFilePath,
                                                                 char* outputFolder) {
    if (dataFilePath == nullptr || outputFolder == nullptr) return quillet::kBadArguments;
    try {
        return quillet::ExportComtrade(dataFilePath, outputFolder);
    } catch (const std::exception&) {
        return quillet::kWriteFailed;  // out of memory while building the files
    }
}
