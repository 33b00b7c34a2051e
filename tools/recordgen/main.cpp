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

// Prints the help text to the given stream: stdout for --help, stderr before a usage error exits.
void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: recordgen [--clean] [--csv | --converter] [--full] [--length N] "
                 "[--rate HZ] OUTPUT\n"
                 "  Writes a synthetic 50 Hz record: line 1 (channels 1-8, Va Vb Vc Vo Ia Ib Ic\n"
                 "  Io) with a phase-a-to-earth fault at the trigger, sample 800 (a quarter into\n"
                 "  a shorter record), line 2 (channels 9-16) healthy, the trip and breaker\n"
                 "  contacts. A waveform data file carries its cursors around the trigger.\n"
                 "  OUTPUT        the file to write\n"
                 "  --clean       no fault: healthy load all through\n"
                 "  --csv         a CSV text record instead of a waveform data file\n"
                 "  --converter   a waveform data file laid out as the converter writes it\n"
                 "                (header, relay block and channel block only)\n"
                 "  --full        full size: 132096 samples per channel\n"
                 "  --length N    samples per channel, 0-132096 (default 3200)\n"
                 "  --rate HZ     sampling frequency in Hz (default 3200; a CSV record takes\n"
                 "                1600 to 15360)\n"
                 "  --help, -h    this text\n");
}

}  // namespace

// Arguments are read left to right, so a later --full or --length overrides an earlier one. When
// both --csv and --converter are given, the CSV record is written. The exit status is 0 for help
// or success, 2 for bad arguments and 1 when the file cannot be written.
int main(int argc, char** argv) {
    SyntheticRecordOptions o;
    // The tool turns on cursor placement, which the options otherwise leave off.
    o.cursorsAtTrigger = true;
    bool csv = false, converter = false;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        // A --length or --rate given last, with no value after it, fails both value tests and ends
        // in the unknown-option branch.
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
    // The rate is only checked for being positive here, and a missing OUTPUT also ends with the
    // usage text and status 2.
    if (output.empty() || o.length < 0 || o.length > 132096 || o.frequency <= 0) {
        Usage(stderr);
        return 2;
    }
    // The default trigger of 800 is kept for records longer than 800 samples; a shorter record
    // gets its trigger a quarter of the way in, for example 600 samples give 150 and 0 samples
    // give 0.
    if (o.trigger >= o.length) o.trigger = o.length / 4;
    // All three forms end as one byte buffer, written in a single atomic call.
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
