// recordgen: writes a synthetic record.
//   recordgen [--clean] [--csv | --converter] [--full] [--length N] [--rate HZ] OUTPUT
// --full gives a full-size record (132096 samples per channel). Waveform data files carry the
// cursors placed around the trigger.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/recordgen/RecordGen.h"
#include "record/OscFile.h"

namespace {

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: recordgen [--clean] [--csv | --converter] [--full] [--length N] "
                 "[--rate HZ] OUTPUT\n");
}

}  // namespace

int main(int argc, char** argv) {
    SyntheticRecordOptions o;
    o.cursorsAtTrigger = true;
    bool csv = false, converter = false;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        if (a == "--clean")
            o.fault = false;
        else if (a == "--csv")
            csv = true;
        else if (a == "--converter")
            converter = true;
        else if (a == "--full")
            o.length = 132096;
        else if (a == "--length" && i + 1 < argc)
            o.length = std::atoi(argv[++i]);
        else if (a == "--rate" && i + 1 < argc)
            o.frequency = std::atoi(argv[++i]);
        else if (!a.empty() && a[0] != '-')
            output = a;
        else {
            // Also an output name that starts with '-': never written as a file.
            std::fprintf(stderr, "recordgen: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (output.empty() || o.length < 0 || o.length > 132096 || o.frequency <= 0) {
        Usage(stderr);
        return 2;
    }
    if (o.trigger >= o.length) o.trigger = o.length / 4;
    std::vector<uint8_t> bytes;
    if (csv) {
        const std::string text = MakeSyntheticCsv(o);
        bytes.assign(text.begin(), text.end());
    } else if (converter) {
        bytes = MakeConverterStyleFile(o);
    } else {
        bytes = MakeSyntheticOscFile(o);
    }
    if (!WriteFileAtomically(output, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "recordgen: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
