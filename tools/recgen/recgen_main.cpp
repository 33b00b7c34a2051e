// recgen: writes one synthetic recorder record file: a phase-a-to-earth fault on a 110 kV line
// computed from a network model, with trip, breaker opening, dead time and reclose; or, with
// --fault, a fault of any kind on a 220 kV line fed from both ends (tools/recgen/LineModel.h).
//   recgen OUTPUT [--n N] [--fs HZ] [--freq HZ] [--fault-ms MS] [--distance-km KM]
//                 [--group NAME] [--device NAME] [--kind K] [--second-feeder] [--line-side-vt]
//                 [--fill]
//                 [--fault KIND [--fault-ohm R] [--line-km L] [--load-a A] [--load-deg D]
//                  [--open-ms MS] [--remote-open-ms MS] [--no-remote-source] [--no-residual]]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/recgen/LineModel.h"
#include "tools/recgen/RecorderFileBuilder.h"

namespace {

// Prints the help text to the given stream: main sends it to stdout for --help or -h (exit 0) and
// to stderr after a usage error (exit 2).
void Usage(std::FILE* to) {
    std::fprintf(
        to,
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
        "  --line-side-vt  the relay's voltages from the line side of its breaker: gone while\n"
        "       the line is open (also with --fault)\n"
        "  --fill  fill the areas the converter does not read with 0xA5\n"
        "  --fault KIND  instead, a fault on a 220 kV line fed from both ends: KIND names\n"
        "       the faulted phases and g for earth (ag, bc, abg, abc, ...; none: no\n"
        "       fault); the relay's breaker and the far one open their poles one by one\n"
        "       at their current zeros. With it:\n"
        "    --fault-ohm  resistance of each faulted phase (default 0)\n"
        "    --line-km  line length (default 120; the fault at --distance-km, default 45)\n"
        "    --load-a, --load-deg  the line's load before the fault out of the relay's\n"
        "       bus and its lag (default 500 A, 10 degrees; 180 + x: power flows in)\n"
        "    --open-ms, --remote-open-ms  the breakers' commands after the inception\n"
        "       (default 80 each; below 0: none)\n"
        "    --no-remote-source  the far end feeds a load only\n"
        "    --no-residual  no residual-current channel\n"
        "  The fault's default instant is then 200 ms.\n"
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
                       long kind, bool fill, const std::string& fault = {}) {
    // The same default rate main picks: 5760 only for exactly 60 Hz, otherwise 4800, so "_fs" is
    // added only for a rate the user chose that differs from it.
    const long defaultFs = m.frequency == 60.0 ? 5760 : 4800;
    char b[256];
    std::string name = group;
    // %g drops trailing zeros, so the defaults (50 Hz, 0.35 s, 18 km) give "_50Hz_350ms_18km".
    std::snprintf(b, sizeof b, "_%gHz_%gms_%gkm", m.frequency, m.faultSeconds * 1000.0,
                  m.distanceKm);
    name += b;
    if (!fault.empty()) name += "_" + fault;
    // Compared against the same 2.5 s default main uses: at fs 4800, n 12000 adds nothing, while n
    // 4800 adds "_n4800".
    if (n != fs * 5 / 2) name += "_n" + std::to_string(n);
    if (fs != defaultFs) name += "_fs" + std::to_string(fs);
    if (kind != 7) name += "_k" + std::to_string(kind);
    if (m.secondFeeder) name += "_2f";
    if (m.lineSideVoltages) name += "_lv";
    if (fill) name += "_fill";
    constexpr size_t kField = 33;
    // A name of at most 33 bytes is returned whole; only longer ones are hashed.
    if (name.size() <= kField) return name;
    // The 32-bit FNV-1a hash runs over the whole name, including the part that truncation drops,
    // so two names that differ only after byte 26 still end differently.
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    std::snprintf(b, sizeof b, "~%06x", static_cast<unsigned>(h & 0xFFFFFFu));
    // 26 kept bytes plus "~" and six hex digits (the hash's low 24 bits) make exactly 33 bytes: a
    // 40-byte name becomes its first 26 bytes followed by "~" and the digits.
    return name.substr(0, kField - 7) + b;
}

}  // namespace

int main(int argc, char** argv) {
    // The help scan runs over every argument before any other check, so --help anywhere wins even
    // when the output name is missing or another option is invalid.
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
    recgen::LineModel line;
    // twoEnded selects the LineModel path; faultMsGiven and distanceGiven record whether the user
    // set these, so the line model's own defaults replace the network model's only when they were
    // not given.
    bool twoEnded = false, faultMsGiven = false, distanceGiven = false;
    // -1 means "not given": the defaults depend on --freq, which may come later on the command
    // line, so they are resolved after the loop.
    long n = -1, fs = -1;
    std::string group = "G1", device = "DEV01";
    long kind = 7;
    bool fill = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but is the last argument fails this test and falls through
        // to the unknown-option error instead of reading past argv.
        const bool hasValue = i + 1 < argc;
        // Numbers are parsed without checking for trailing text; a non-number reads as 0 and is
        // left to the range checks after the loop.
        if (a == "--n" && hasValue)
            n = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--fs" && hasValue)
            fs = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--freq" && hasValue)
            model.frequency = std::strtod(argv[++i], nullptr);
        else if (a == "--fault-ms" && hasValue) {
            model.faultSeconds = std::strtod(argv[++i], nullptr) / 1000.0;
            faultMsGiven = true;
        } else if (a == "--distance-km" && hasValue) {
            model.distanceKm = std::strtod(argv[++i], nullptr);
            distanceGiven = true;
        } else if (a == "--fault" && hasValue) {
            line.fault = argv[++i];
            // "none" becomes the empty fault string, which still selects the two-ended line but
            // with no fault on it.
            if (line.fault == "none") line.fault.clear();
            twoEnded = true;
        } else if (a == "--fault-ohm" && hasValue)
            line.faultOhm = std::strtod(argv[++i], nullptr);
        else if (a == "--line-km" && hasValue)
            line.lineKm = std::strtod(argv[++i], nullptr);
        else if (a == "--load-a" && hasValue)
            line.loadAmps = std::strtod(argv[++i], nullptr);
        else if (a == "--load-deg" && hasValue)
            line.loadAngleDeg = std::strtod(argv[++i], nullptr);
        else if (a == "--open-ms" && hasValue)
            line.localOpenSeconds = std::strtod(argv[++i], nullptr) / 1000.0;
        else if (a == "--remote-open-ms" && hasValue)
            line.remoteOpenSeconds = std::strtod(argv[++i], nullptr) / 1000.0;
        else if (a == "--no-remote-source")
            line.remoteSource = false;
        else if (a == "--line-side-vt")
            line.lineSideVt = model.lineSideVoltages = true;
        else if (a == "--no-residual")
            line.residualChannel = false;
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
    if (twoEnded) {
        // The two-ended line has its own defaults (200 ms and 45 km per the help text); copying
        // them here lets the checks below and NamedAfter see the values LineSpec will use.
        if (!faultMsGiven) model.faultSeconds = line.faultSeconds;
        if (!distanceGiven) model.distanceKm = line.distanceKm;
        // Always copied, so the distance check below measures against the two-ended line's length
        // rather than the network model's 40 km.
        model.lineKm = line.lineKm;
        if (!recgen::ValidFaultKind(line.fault)) {
            std::fprintf(stderr,
                         "recgen: --fault takes the faulted phases a, b, c and g for earth, each "
                         "once (ag, bc, abg, abc, ...), or none: %s\n",
                         line.fault.c_str());
            return 2;
        }
        // The comparisons are written negated so that a NaN from strtod fails them and is
        // rejected.
        if (!(line.lineKm > 0) || line.lineKm > 1000 || !(line.faultOhm >= 0) ||
            line.faultOhm > 10000 || !std::isfinite(line.loadAmps) ||
            std::fabs(line.loadAmps) > 100000 || !std::isfinite(line.loadAngleDeg)) {
            std::fprintf(stderr,
                         "recgen: --line-km must be above 0 and at most 1000, --fault-ohm 0-10000, "
                         "--load-a at most 100000 A either way\n");
            return 2;
        }
    }
    // 96 samples per cycle at 50 Hz; at 60 Hz a rate the converter takes for 60 Hz (a multiple
    // of 1920) with 96 samples per cycle as well.
    if (fs < 0) fs = model.frequency == 60.0 ? 5760 : 4800;
    // 2.5 s of samples: 4800 * 5 / 2 = 12000 at 50 Hz, 14400 at 5760 Hz.
    if (n < 0) n = fs * 5 / 2;
    // The upper bound on fs matters because fs is cast to uint16_t when the spec is built.
    if (fs <= 0 || fs > 65535 || n < 0 || n > 200000) {
        std::fprintf(stderr, "recgen: --fs must be 1-65535 and --n at most 200000\n");
        return 2;
    }
    // The network frequency must be positive and at most half the sampling rate; a NaN fails the
    // first test.
    if (!(model.frequency > 0) || model.frequency > fs / 2.0) {
        std::fprintf(stderr, "recgen: --freq must be above 0 and at most half of --fs\n");
        return 2;
    }
    if (!(model.faultSeconds >= 0) || model.faultSeconds > 10.0) {
        std::fprintf(stderr, "recgen: --fault-ms must be 0-10000\n");
        return 2;
    }
    // lineKm is the two-ended line's length when --fault was given, otherwise the network model's
    // own.
    if (!(model.distanceKm > 0) || model.distanceKm > model.lineKm) {
        std::fprintf(stderr, "recgen: --distance-km must be above 0 and at most %.0f\n",
                     model.lineKm);
        return 2;
    }
    // Converts a sample index to milliseconds, e.g. 1680 at 4800 Hz gives 350.0; an index of
    // UINT32_MAX prints as -1.
    auto ms = [&](uint32_t m) { return m == UINT32_MAX ? -1.0 : m * 1000.0 / fs; };
    recgen::RecorderSpec layout;
    if (twoEnded) {
        // The validated figures, including the defaults copied above, are handed back to the line
        // model so LineSpec uses the same values that were checked and that go into the name.
        line.frequency = model.frequency;
        line.faultSeconds = model.faultSeconds;
        line.distanceKm = model.distanceKm;
        recgen::LineEvents ev;
        layout = recgen::LineSpec(line, static_cast<uint32_t>(n), static_cast<uint16_t>(fs), &ev);
        // The earliest of the three pole openings; if every entry is UINT32_MAX the minimum is
        // too, and ms prints it as -1.
        auto first = [](const std::array<uint32_t, 3>& open) {
            return *std::min_element(open.begin(), open.end());
        };
        if (line.fault.empty())
            std::printf("recgen: a healthy %.0f kV line of %.0f km under %.0f A of load\n",
                        line.nominalKv, line.lineKm, line.loadAmps);
        else
            std::printf(
                "recgen: %s fault through %g ohm at %.1f ms, %.2f km from the relay on a %.0f km "
                "line (Z1 %.2f+j%.2f, Z0 %.2f+j%.2f ohm/km) under %.0f A of load; first pole open "
                "at %.1f ms at the relay's end, %.1f ms at the far end\n",
                line.fault.c_str(), line.faultOhm, ms(ev.fault), line.distanceKm, line.lineKm,
                line.R1, line.X1, line.R0, line.X0, line.loadAmps, ms(first(ev.localOpen)),
                ms(first(ev.remoteOpen)));
    } else {
        // NetworkSpec fills ev with the event indices and fault figures printed below.
        recgen::NetworkEvents ev;
        layout =
            recgen::NetworkSpec(model, static_cast<uint32_t>(n), static_cast<uint16_t>(fs), &ev);
        // The percentage relates Va to the nominal phase voltage, nominalKv / sqrt(3): at 110 kV
        // about 63.5 kV, so a Va of 31.8 kV prints as about 50 %.
        std::printf(
            "recgen: phase-a-to-earth fault at %.1f ms, %.2f km from the relay on a %.0f km line "
            "(Z1 %.2f+j%.2f, Z0 %.2f+j%.2f ohm/km), relay's Ia %.0f A, fault-branch current "
            "(= 3I0) %.0f A, Va %.1f kV (%.0f %%); trip at %.1f ms, breaker open at %.1f ms, "
            "reclose at %.1f ms\n",
            ms(ev.fault), model.distanceKm, model.lineKm, model.R1, model.X1, model.R0, model.X0,
            ev.relayAmps, ev.faultAmps, ev.vaFaultVolts / 1000.0,
            100.0 * ev.vaFaultVolts / (model.nominalKv * 1000.0 / std::sqrt(3.0)), ms(ev.trip),
            ms(ev.cleared), ms(ev.close));
    }
    // Set after the spec is built, replacing the group name the spec carries; a two-ended record
    // adds "L" and its fault kind, e.g. "G1_50Hz_200ms_45km_Lag", or "Lnone" for a healthy line.
    layout.groupName = NamedAfter(
        group, model, n, fs, kind, fill,
        twoEnded ? "L" + (line.fault.empty() ? std::string("none") : line.fault) : std::string());
    // Device name, trigger kind and fill are applied after the spec so they hold on both paths.
    layout.deviceName = device;
    layout.triggerKind = static_cast<uint16_t>(kind);
    layout.fillUnread = fill;
    // A write failure exits with 1, unlike the usage errors above, which exit with 2.
    if (!recgen::WriteFileBytes(argv[1], recgen::BuildRecorderFile(layout))) {
        std::fprintf(stderr, "recgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
