/*
 * Runs one import from the command line: checks the source argument, reads the output root and
 * conversion options from the INI file, lets a /CodePage= switch override the code page, and
 * converts either a COMTRADE record or a recorder file. After a successful conversion it
 * optionally removes the source and sets the viewer's new-list flag. It then either appends the
 * output path to a print list, stops, or starts the viewer on that path. All side effects go
 * through the RecImportEnv callbacks, which PlatformRecImportEnv wires to the platform functions.
 * The return value is 0 on success and 1 on any failure.
 */
#include "RecImport/RecImportApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "platform/Encoding.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/ProgramEntry.h"
#include "platform/Registry.h"

namespace recimport {
namespace {

// Up to 600 append attempts with 599 pauses of 1000 ms between them, so the print list is given up
// after about ten minutes.
constexpr int kPrintListTries = 600;
constexpr int kPrintListRetryMs = 1000;

// Tests for a substring rather than an exact argument, so "/Delete" also matches "/Del". Index 0
// is the program and index 1 the source.
bool HasSwitch(const std::vector<std::string>& args, const char* sw) {
    // Only the arguments after the source path: a path such as "/srv/Delivered/x" is no switch.
    for (size_t i = 2; i < args.size(); ++i)
        if (args[i].find(sw) != std::string::npos) return true;
    return false;
}

// The loop is needed because write may take fewer bytes than asked. EINTR is retried; any other
// error returns false with part of the data possibly already written.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// O_APPEND puts every write at the end even when other processes append to the same list. A
// failing close also counts as failure.
bool TryAppend(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, data);
    return ::close(fd) == 0 && ok;
}

}  // namespace

// Missing keys fall back to the given defaults, and the message texts fall back to ConvOptions'
// own. codePageFrom names the INI file even when CodePage is empty.
ConvOptions ReadConvOptions(const std::string& ini) {
    ConvOptions o;
    o.eleCode = platform::IniGetInt(ini, "Set", "EleCode", 6);
    o.useConvZen = platform::IniGetInt(ini, "Set", "UseConvZen", 0);
    o.useSoutiNo = platform::IniGetInt(ini, "Set", "UseRbq5kSoutiNo", 0);
    o.useDcColor = platform::IniGetInt(ini, "Set", "UseRbq5kDcColor", 0);
    o.dcColor = platform::IniGetInt(ini, "Set", "DcColor", 0);
    o.dataName = platform::IniGetInt(ini, "Set", "QuenaraDataName", 0);
    o.codePage = platform::IniGetString(ini, "Set", "CodePage", "");
    o.codePageFrom = "CodePage in [Set] of " + ini;
    o.text2 = platform::IniGetString(ini, "Message", "Text2", o.text2);
    o.text4 = platform::IniGetString(ini, "Message", "Text4", o.text4);
    return o;
}

// Lines end in CR LF. When the first attempt fails, only a missing parent folder is created before
// one retry; an existing folder or a bare file name leaves the failure as it is.
bool AppendPrintListLine(const std::string& listPath, const std::string& line) {
    const std::string data = line + "\r\n";
    if (TryAppend(listPath, data)) return true;
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return false;
    std::filesystem::create_directories(folder, ec);
    return TryAppend(listPath, data);
}

int RunRecImport(const std::vector<std::string>& args, const RecImportEnv& env) {
    const std::string& ini = env.iniPath;
    // A negative wait is clamped to 0; without a sleepMs callback there is no wait at all.
    auto sleepFor = [&env](int ms) {
        if (env.sleepMs) env.sleepMs(ms < 0 ? 0 : ms);
    };
    auto show = [&env](const std::string& text) {
        if (env.message) env.message(text);
    };

    if (args.size() < 2 || args[1].empty()) {
        show(platform::IniGetString(ini, "Message", "Text1", "No file specified."));
        return 1;
    }
    const std::string& source = args[1];

    const std::string rootSetting =
        platform::IniGetString(ini, "Set", "VylDataDir", "c:\\talvor\\vyldata");
    // An empty value names no folder: the record would land in whatever folder the program was
    // started in, where no one looks for it. It is not taken for the default either, which the
    // user has cleared on purpose or by mistake; the user is told what to set.
    if (rootSetting.empty()) {
        show(platform::Utf8ToCp932("No output folder is set: VylDataDir in " + ini +
                                   " is empty.\n(Set the folder the converted records go to.)"));
        return 1;
    }
    const std::string root = platform::NativePath(rootSetting);
    // PreSleep pauses before the source is read, 1000 ms unless set.
    sleepFor(platform::IniGetWaitMs(ini, "Set", "PreSleep", 1000));
    platform::EnsureDirectory(root);

    ConvOptions opt = ReadConvOptions(ini);
    // The switch /CodePage=NAME after the source wins over the INI file's; a name that is no
    // code page the converter knows is said on standard error and the code page is guessed.
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i].rfind(kCodePageSwitch, 0) != 0) continue;
        opt.codePage = args[i].substr(std::strlen(kCodePageSwitch));
        opt.codePageFrom = "the switch " + args[i];
    }
    if (!opt.codePage.empty()) {
        const std::string page = comtrade::CodePageNamed(opt.codePage);
        if (page.empty()) {
            std::string known;
            for (const std::string& p : comtrade::CodePages()) known += (known.empty() ? "" : ", ") + p;
            std::fprintf(stderr, "%s: '%s' is no code page the converter knows (%s): the code page of "
                         "a COMTRADE record's names is guessed\n",
                         opt.codePageFrom.c_str(), opt.codePage.c_str(), known.c_str());
        }
        // Replaced by the converter's own name for the code page, or by an empty string for an
        // unknown one, which means the code page is guessed.
        opt.codePage = page;
    }
    std::string outPath, msg;
    // The recorder converter is given deleteSource 0, so the source is removed only through /Del
    // below, after the conversion has succeeded.
    const bool converted = comtrade::IsComtradePath(source)
                               ? ConvertComtradeFile(source, root, outPath, msg, opt)
                               : ConvertRecorderFile(source, root, outPath, msg, 0, opt, env.unitCode);
    if (!converted) {
        show(msg);
        return 1;
    }

    // Sleep pauses after the conversion and before the follow-up steps, 1000 ms unless set.
    sleepFor(platform::IniGetWaitMs(ini, "Set", "Sleep", 1000));
    const std::string appFullPath = platform::NativePath(
        platform::IniGetString(ini, "Set", "AppFullPath", "C:\\Quenara\\Ondra.exe"));
    const std::string appDir =
        platform::NativePath(platform::IniGetString(ini, "Set", "AppDir", "C:\\Quenara"));
    const std::string printList = platform::NativePath(
        platform::IniGetString(ini, "RecvAfterManage", "AutoPFile", "c:\\com\\autoprint.txt"));

    if (HasSwitch(args, "/Del")) {
        // A failure to remove the source is ignored and still lets the run succeed.
        std::error_code ec;
        std::filesystem::remove(source, ec);
    }
    if (env.setHdListNew) env.setHdListNew();

    // /AutoPrint is checked first, so it overrides /NoDisp and never starts the viewer.
    if (HasSwitch(args, "/AutoPrint")) {
        for (int attempt = 0; attempt < kPrintListTries; ++attempt) {
            if (AppendPrintListLine(printList, outPath)) return 0;
            if (attempt + 1 < kPrintListTries) sleepFor(kPrintListRetryMs);
        }
        return 1;  // given up without a message
    }
    if (HasSwitch(args, "/NoDisp")) return 0;

    // An unset spawn callback counts as a failed start and shows Text3 with the command line.
    if (!env.spawn || !env.spawn(appFullPath, {outPath}, appDir)) {
        const std::string text3 =
            platform::IniGetString(ini, "Message", "Text3", "Could not start process.");
        show(text3 + "\n(" + platform::Utf8ToCp932(appFullPath + " " + outPath) + ")");
        return 1;
    }
    return 0;
}

RecImportEnv PlatformRecImportEnv(const std::string& iniPath) {
    RecImportEnv env;
    env.iniPath = iniPath;
    env.sleepMs = platform::SleepMs;
    env.spawn = platform::StartProgram;
    env.setHdListNew = [] { return platform::RegSetString(kViewerSettingsKey, "HdListNew", "1"); };
    env.unitCode = [](const std::string& unitText, uint32_t& code) {
        std::string text;
        if (unitText.empty() || !platform::RegQueryString(kUnitCodeKey, unitText, text))
            return false;
        char* end = nullptr;
        // The registry value is read as hexadecimal, so "1A" gives code 26. A value with no
        // leading hex digit counts as not registered.
        const unsigned long v = std::strtoul(text.c_str(), &end, 16);
        if (end == text.c_str()) return false;
        code = static_cast<uint32_t>(v);
        return true;
    };
    return env;
}

}  // namespace recimport
