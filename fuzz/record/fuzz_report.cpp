// The report parser and the line splitter.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "viewer/record/Report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReportTables tables;
    CReportInfo(0, nullptr, &tables).Parse(data, size);
    std::vector<std::string> fields;
    CCsv().Split(std::string_view(reinterpret_cast<const char*>(data), size), fields);
    return 0;
}
