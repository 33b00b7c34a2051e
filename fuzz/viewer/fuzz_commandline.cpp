// The viewer's command line and the start-up readings behind it: an argument vector of any bytes
// joined as the program joins it and parsed into its print options and record path; the data
// folder normalized from that path; and the installation flags read with the arguments as their
// values.
//
// Input: the arguments, separated by NUL bytes. Flag number i reads argument i modulo their
// count, an empty argument counting as a missing flag.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/core/StartupCore.h"

namespace {

bool Terminated(const char (&field)[kFlagTextSize]) {
    return std::memchr(field, '\0', sizeof field) != nullptr;
}

void CheckCommandLine(const std::string& text) {
    const viewer::CommandLine cl = viewer::ParseViewerCommandLine(text);
    if (cl.empty != text.empty()) __builtin_trap();
    if (cl.optP + cl.optH + cl.optR > 1) __builtin_trap();
    auto from = [&](size_t i) { return i < text.size() ? text.substr(i) : std::string(); };
    // An option takes its two characters and one separator; "/r" three digits more.
    const std::string expected = cl.optP || cl.optH ? from(3) : cl.optR ? from(6) : text;
    if (cl.path != expected) __builtin_trap();
    if (!cl.optR && (cl.ratio || cl.layout || cl.exitAfter)) __builtin_trap();
    if (cl.ratio < 0 || cl.ratio > 1 || cl.layout < 0 || cl.layout > 4 || cl.exitAfter < 0 ||
        cl.exitAfter > 1)
        __builtin_trap();

    // The data folder keeps what it was given and adds at most the final backslash.
    const std::string folder = viewer::NormalizeDataFolder(cl.path);
    if (folder.compare(0, cl.path.size(), cl.path) != 0 || folder.size() > cl.path.size() + 1)
        __builtin_trap();
    if (cl.path.size() >= 2 && folder.back() != '\\') __builtin_trap();
    if (cl.path.size() < 2 && folder != cl.path) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The arguments in one buffer, each ended by its NUL as the system hands them over.
    std::string buffer(reinterpret_cast<const char*>(data), size);
    buffer += '\0';
    const size_t count =
        1 + static_cast<size_t>(std::count(buffer.begin(), buffer.end() - 1, '\0'));
    static char program[] = "Ondra";
    std::vector<char*> argv;
    argv.reserve(count + 2);
    argv.push_back(program);
    std::vector<std::string_view> args;  // the arguments after the program's name
    args.reserve(count);
    for (size_t start = 0; start <= size;) {
        const size_t end = buffer.find('\0', start);
        argv.push_back(buffer.data() + start);
        args.emplace_back(buffer.data() + start, end - start);
        start = end + 1;
    }
    argv.push_back(nullptr);
    const std::string text = viewer::JoinArguments(static_cast<int>(argv.size() - 1), argv.data());

    std::string joined;
    joined.reserve(size);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += args[i];
    }
    if (text != joined) __builtin_trap();
    CheckCommandLine(text);

    // The flags, each read from one of the arguments.
    size_t asked = 0;
    const viewer::FlagQuery query = [&](const std::string&, std::string& value) {
        const std::string_view a = args[asked++ % args.size()];
        if (a.empty()) return false;
        value.assign(a);
        return true;
    };
    ViewerSettings s{};
    ViewerState d{};
    int32_t dateFormat = 7;
    viewer::ReadFeatureFlags(query, s, d, dateFormat);
    if (s.Flag_Disp_mA != 0 && s.Flag_Disp_mA != 1) __builtin_trap();
    if (d.DcChannelsShown != 30 && d.DcChannelsShown != 32) __builtin_trap();
    if (!(s.Flag_TimeOfRefVal >= 0.025 && s.Flag_TimeOfRefVal <= 0.15)) __builtin_trap();
    if (d.GridColor < 0 || d.GridKind < 0 || !(d.GridPosition >= 0)) __builtin_trap();
    if (dateFormat != 0 && dateFormat != 1 && dateFormat != 7) __builtin_trap();
    if (!Terminated(s.Flag_Company) || !Terminated(s.Flag_Stamp) ||
        !Terminated(s.Flag_Print_JikoTime) || !Terminated(s.Flag_Print_MinVoltage))
        __builtin_trap();
    if (viewer::PhaseNameScheme(s) < 0 || viewer::PhaseNameScheme(s) > 2) __builtin_trap();
    return 0;
}
