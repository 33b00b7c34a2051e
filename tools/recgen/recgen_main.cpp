// recgen: writes one synthetic recorder record file.
//   recgen OUTPUT [--n N] [--fs HZ] [--freq HZ] [--group NAME] [--device NAME] [--kind K]
//                 [--second-feeder] [--fill]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/recgen/RecorderFileBuilder.h"

namespace {

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: recgen OUTPUT [--n N] [--fs HZ] [--freq HZ] [--group NAME] "
                 "[--device NAME] [--kind K] [--second-feeder] [--fill]\n");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
    }
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    // The output comes first; a name that looks like an option is a mistyped command line, not a
    // file to write.
    if (argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fprintf(stderr,
                     "recgen: the output file name comes first and does not start with '-': %s\n",
                     argv[1]);
        Usage(stderr);
        return 2;
    }
    recgen::FaultModel model;
    uint32_t n = 4800;
    long fs = 4800;
    std::string group = "G1", device = "DEV01";
    long kind = 7;
    bool fill = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--n" && hasValue)
            n = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--fs" && hasValue)
            fs = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--freq" && hasValue)
            model.frequency = std::strtod(argv[++i], nullptr);
        else if (a == "--group" && hasValue)
            group = argv[++i];
        else if (a == "--device" && hasValue)
            device = argv[++i];
        else if (a == "--kind" && hasValue)
            kind = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--second-feeder")
            model.secondFeeder = true;
        else if (a == "--fill")
            fill = true;
        else {
            std::fprintf(stderr, "recgen: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (fs <= 0 || fs > 65535 || n > 200000) {
        std::fprintf(stderr, "recgen: --fs must be 1-65535 and --n at most 200000\n");
        return 2;
    }
    if (!(model.frequency > 0) || model.frequency > fs / 2.0) {
        std::fprintf(stderr, "recgen: --freq must be above 0 and at most half of --fs\n");
        return 2;
    }
    recgen::RecorderSpec layout = recgen::DefaultSpec(model);
    layout.n = n;
    layout.fs = static_cast<uint16_t>(fs);
    layout.triggerSample = static_cast<uint16_t>(model.faultSeconds * fs);
    layout.preSample = layout.triggerSample;
    layout.groupName = group;
    layout.deviceName = device;
    layout.triggerKind = static_cast<uint16_t>(kind);
    layout.fillUnread = fill;
    recgen::Synthesize(layout, model);
    if (!recgen::WriteFileBytes(argv[1], recgen::BuildRecorderFile(layout))) {
        std::fprintf(stderr, "recgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
