// recgen: writes one synthetic recorder record file: a phase-a-to-earth fault on a 110 kV line
// computed from a network model, with trip, breaker opening, dead time and reclose.
//   recgen OUTPUT [--n N] [--fs HZ] [--freq HZ] [--fault-ms MS] [--distance-km KM]
//                 [--group NAME] [--device NAME] [--kind K] [--second-feeder] [--line-side-vt]
//                 [--fill]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/recgen/RecorderFileBuilder.h"

namespace {

void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: recgen OUTPUT [--n N] [--fs HZ] [--freq HZ] [--fault-ms MS] "
                 "[--distance-km KM] [--group NAME] [--device NAME] [--kind K] [--second-feeder] "
                 "[--line-side-vt] [--fill]\n"
                 "  A phase-a-to-earth fault on a 110 kV line (50 Hz, or 60 Hz with --freq 60):\n"
                 "  --freq  network frequency in Hz (default 50)\n"
                 "  --fault-ms  fault inception from the first sample (default 350)\n"
                 "  --distance-km  from the relay to the fault (default 18, line 40 km)\n"
                 "  --n  samples per channel (default 2.5 s), --fs  sampling frequency (default\n"
                 "       4800, 5760 at 60 Hz)\n"
                 "  --group  group name (default G1), --device  recorder name (default DEV01,\n"
                 "       the converter's folder), --kind  trigger kind (default 7)\n"
                 "  --second-feeder  the healthy parallel feeder's currents as a third phase set\n"
                 "  --line-side-vt  the voltage transformers on the line side of the breaker: the\n"
                 "       voltages are gone while the line is open\n"
                 "  --fill  fill the areas the converter does not read with 0xA5\n"
                 "  The group name the record carries is the one given followed by the record's\n"
                 "  figures (G1_50Hz_350ms_18km), so each record gets a file name of its own.\n");
}

// The record's group name: the one given, then the figures that make this record what it is, so
// that the converter, which names its file after the group (and the time stamp, the same in
// every record), gives two different records two names: "G1_50Hz_350ms_18km", with "_n", "_fs",
// "_k", "_2f", "_lv" and "_fill" for a length, rate, trigger kind, second feeder, line-side
// voltage transformers or fill other than the defaults. A name longer than the field's 33 bytes
// keeps its first 26 and a checksum of the whole.
std::string NamedAfter(const std::string& group, const recgen::NetworkModel& m, long n, long fs,
                       long kind, bool fill) {
    const long defaultFs = m.frequency == 60.0 ? 5760 : 4800;
    char b[256];
    std::string name = group;
    std::snprintf(b, sizeof b, "_%gHz_%gms_%gkm", m.frequency, m.faultSeconds * 1000.0,
                  m.distanceKm);
    name += b;
    if (n != fs * 5 / 2) name += "_n" + std::to_string(n);
    if (fs != defaultFs) name += "_fs" + std::to_string(fs);
    if (kind != 7) name += "_k" + std::to_string(kind);
    if (m.secondFeeder) name += "_2f";
    if (m.lineSideVoltages) name += "_lv";
    if (fill) name += "_fill";
    constexpr size_t kField = 33;
    if (name.size() <= kField) return name;
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    std::snprintf(b, sizeof b, "~%06x", static_cast<unsigned>(h & 0xFFFFFFu));
    return name.substr(0, kField - 7) + b;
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
    recgen::NetworkModel model;
    long n = -1, fs = -1;
    std::string group = "G1", device = "DEV01";
    long kind = 7;
    bool fill = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--n" && hasValue)
            n = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--fs" && hasValue)
            fs = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--freq" && hasValue)
            model.frequency = std::strtod(argv[++i], nullptr);
        else if (a == "--fault-ms" && hasValue)
            model.faultSeconds = std::strtod(argv[++i], nullptr) / 1000.0;
        else if (a == "--distance-km" && hasValue)
            model.distanceKm = std::strtod(argv[++i], nullptr);
        else if (a == "--group" && hasValue)
            group = argv[++i];
        else if (a == "--device" && hasValue)
            device = argv[++i];
        else if (a == "--kind" && hasValue)
            kind = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--second-feeder")
            model.secondFeeder = true;
        else if (a == "--line-side-vt")
            model.lineSideVoltages = true;
        else if (a == "--fill")
            fill = true;
        else {
            std::fprintf(stderr, "recgen: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // 96 samples per cycle at 50 Hz; at 60 Hz a rate the converter takes for 60 Hz (a multiple
    // of 1920) with 96 samples per cycle as well.
    if (fs < 0) fs = model.frequency == 60.0 ? 5760 : 4800;
    if (n < 0) n = fs * 5 / 2;
    if (fs <= 0 || fs > 65535 || n < 0 || n > 200000) {
        std::fprintf(stderr, "recgen: --fs must be 1-65535 and --n at most 200000\n");
        return 2;
    }
    if (!(model.frequency > 0) || model.frequency > fs / 2.0) {
        std::fprintf(stderr, "recgen: --freq must be above 0 and at most half of --fs\n");
        return 2;
    }
    if (!(model.faultSeconds >= 0) || model.faultSeconds > 10.0) {
        std::fprintf(stderr, "recgen: --fault-ms must be 0-10000\n");
        return 2;
    }
    if (!(model.distanceKm > 0) || model.distanceKm > model.lineKm) {
        std::fprintf(stderr, "recgen: --distance-km must be above 0 and at most %.0f\n",
                     model.lineKm);
        return 2;
    }
    recgen::NetworkEvents ev;
    recgen::RecorderSpec layout = recgen::NetworkSpec(
        model, static_cast<uint32_t>(n), static_cast<uint16_t>(fs), &ev);
    layout.groupName = NamedAfter(group, model, n, fs, kind, fill);
    layout.deviceName = device;
    layout.triggerKind = static_cast<uint16_t>(kind);
    layout.fillUnread = fill;
    auto ms = [&](uint32_t m) { return m == UINT32_MAX ? -1.0 : m * 1000.0 / fs; };
    std::printf(
        "recgen: phase-a-to-earth fault at %.1f ms, %.2f km from the relay on a %.0f km line "
        "(Z1 %.2f+j%.2f, Z0 %.2f+j%.2f ohm/km), relay's Ia %.0f A, fault-branch current "
        "(= 3I0) %.0f A, Va %.1f kV (%.0f %%); trip at %.1f ms, breaker open at %.1f ms, "
        "reclose at %.1f ms\n",
        ms(ev.fault), model.distanceKm, model.lineKm, model.R1, model.X1, model.R0, model.X0,
        ev.relayAmps, ev.faultAmps, ev.vaFaultVolts / 1000.0,
        100.0 * ev.vaFaultVolts / (model.nominalKv * 1000.0 / std::sqrt(3.0)), ms(ev.trip),
        ms(ev.cleared), ms(ev.close));
    if (!recgen::WriteFileBytes(argv[1], recgen::BuildRecorderFile(layout))) {
        std::fprintf(stderr, "recgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
