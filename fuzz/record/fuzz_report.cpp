// The report parser and the line splitter. Inputs whose first byte is odd patch a well-formed
// report of every section, so the section handlers are reached without a seed corpus; an even
// first byte is followed by the text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "record/Report.h"

namespace {

const char kReport[] =
    "# recorder report\n"
    "@BASIC Element\n"
    "place=Station\ndevice=12\ntime=2016/08/24 10:09:46\nchannels=16\nfs=3200\n"
    "pre=0.1\noff=0.2\nfactor=OVG\n"
    "@AC Element1\n1,1.5,0.1,kV,3,UP\n2,2.5,0.2,A,,\n"
    "@AC Element2\n1,3.0,max,1.0,min,0.05,t\n"
    "@DC Element1\n17,ON,UP,CLOSE\n"
    "@ AC Element\n2\n10:09:46,1.0,kV,1,0.9\n10:09:47,2.0,A,4,1.8,\"a,\"\"b\"\n"
    "@DC Element\n1\n10:09:46,1.0,x,17,ON\n"
    "@Result of Fault Location\n1\nLine 1\n1\n2\n3\n4\n5\n6\n"
    "a,b,c,d,e,f\na,b,c,d,e,f,g\na,b,c,d,e,f\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> text(size > 0 ? data + 1 : data, data + size);
    if (size > 0 && (data[0] & 1)) {
        text.assign(kReport, kReport + sizeof kReport - 1);
        ApplyPatches(text, data, size, 1);
    }
    ReportTables tables;
    CReportInfo(0, nullptr, &tables).Parse(text.data(), text.size());
    std::vector<std::string> fields;
    CCsv().Split(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), fields);
    return 0;
}
