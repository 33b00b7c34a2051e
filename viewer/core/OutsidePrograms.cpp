/*
 * Builds what each outside program needs and runs it: a fixed request block or argument vector for
 * the fault locator, an "a.txt" sample record for the fault estimation program, the
 * load-characteristics command, the new-viewer failure text, the COMTRADE output folder and the
 * full COMTRADE texts for export. The locator path goes through the caller's send or run
 * callbacks, so the choice of transport stays outside this code. EstimateFault runs in a fixed
 * order: find the channel, check the cursor, write the record, start the program in that folder,
 * then read the same file back for the reply.
 */
#include "viewer/core/OutsidePrograms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/TimeText.h"
#include "platform/FixedStr.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "record/ShownNames.h"

namespace outside {

namespace {

// Writes the int in the host's byte order, unlike PutU16, which always writes the low byte first.
void PutI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, sizeof v); }
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Only a regular file that this process may execute counts, so a folder named like the program is
// not chosen.
bool IsExecutableFile(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool BuildLocatorRequest(int32_t c0, int32_t c1, int32_t c2, const std::string& path,
                         std::vector<uint8_t>& out) {
    // The block is zero-filled, so a path of at most 259 bytes keeps a terminating zero inside the
    // 260-byte field; a longer one is refused rather than cut.
    if (path.size() >= kLocatorPathSize) return false;
    std::vector<uint8_t> block(kLocatorRequestSize, 0);
    PutI32(block.data(), c0);
    PutI32(block.data() + 4, c1);
    PutI32(block.data() + 8, c2);
    std::memcpy(block.data() + 12, path.data(), path.size());
    out = std::move(block);
    return true;
}

Command LocatorCommand(const std::string& exePathName, const std::string& path, int32_t c0,
                       int32_t c1, int32_t c2) {
    return {platform::NativePath(exePathName),
            {path, std::to_string(c0), std::to_string(c1), std::to_string(c2)}};
}

LocatorSettings ReadLocatorSettings() {
    LocatorSettings s;
    s.execMode = platform::GetProfileInt(kLocatorSection, "ExecMode", 0);
    s.exePathName = platform::GetProfileString(kLocatorSection, "ExePathName", kDefaultLocator);
    return s;
}

int PassFileToLocator(const LocatorSettings& settings, const std::string& path, int32_t c0,
                      int32_t c1, int32_t c2, const LocatorSend& send, const ProcessRun& run,
                      int timeoutMs) {
    // A non-zero mode never falls back to starting the program, even when the send fails.
    if (settings.execMode != 0) {
        std::vector<uint8_t> request;
        if (!BuildLocatorRequest(c0, c1, c2, path, request)) return 0;
        int32_t reply = 0;
        if (!send || !send(request, reply)) return 0;
        // Any non-zero reply from the server counts as taken.
        return reply != 0 ? 1 : 0;
    }
    if (!run) return 0;
    return run(LocatorCommand(settings.exePathName, path, c0, c1, c2), timeoutMs) == 0 ? 1 : 0;
}

// Only the first channel with element 14 is used, even when several have it.
int FindResidualCurrentChannel(const RecordStore& st) {
    for (int c = 0; c < kAnalogChannels; ++c)
        if (st.Channels[c].Elem == 14) return c;
    return -1;
}

std::vector<uint8_t> BuildEstimationRecord(const RecordStore& st, int ch, int32_t p) {
    std::vector<uint8_t> rec(kEstimationRecordSize, 0);
    // The three header words are written low byte first, whatever the host.
    PutU16(rec.data(), 32);
    PutU16(rec.data() + 2, 3840);
    PutU16(rec.data() + 4, kEstimationSamples);
    if (ch < 0 || ch >= kAnalogChannels) return rec;
    const int64_t end = ClampLength(st.Channels[ch].Length);
    // The channel's start index is clamped to the buffer first; for example, StartIndex 100 and
    // cursor 500 give from = 280, so samples 280 to 1047 are copied.
    const int64_t from =
        int64_t{std::clamp(st.StartIndex[ch], 0, kMaxSamples)} + p - kEstimationLead;
    for (int j = 0; j < kEstimationSamples; ++j) {
        const int64_t i = from + j;
        // Positions before the buffer or past the channel's clamped length are written as 0 rather
        // than read.
        const int16_t v = (i >= 0 && i < end) ? st.Analog[ch][i] : int16_t{0};
        PutU16(rec.data() + 58 + 2 * j, static_cast<uint16_t>(v));
    }
    return rec;
}

std::string EstimationReply(const std::vector<uint8_t>& file) {
    // A file still at least as long as the record means the program left no reply, so the result
    // is empty.
    if (file.size() >= kEstimationRecordSize) return {};
    std::string line;
    for (uint8_t b : file) {
        if (b == '\n' || line.size() >= 1023) break;
        line.push_back(static_cast<char>(b));
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

std::string EstimationTimeText(const RecordStore& st, int32_t p) {
    const double t =
        CursorTimeTenths(p, st.Disp.NewLine[0], st.Disp.TimeMode, st.Setting.SecondCycle,
                         st.SamplingFrequency, st.SamplesPerCycle);
    char text[64];
    // The time is in tenths: 1234 prints as 123.4 msec, or as 123.4 cycles when SecondCycle is
    // set.
    std::snprintf(text, sizeof text, st.Setting.SecondCycle == 0 ? "  %7.1fmsec" : " %5.1fcycle",
                  t / 10.0);
    return text;
}

EstimationOutcome EstimateFault(const RecordStore& st, const std::string& folder, int timeoutMs) {
    EstimationOutcome out;
    const int ch = FindResidualCurrentChannel(st);
    if (ch < 0) {
        out.kind = EstimationOutcome::NoIo;
        out.text = kNoIoChannel;
        return out;
    }
    // The active index is clamped, so an out-of-range value restored from a file still picks one
    // of the cursors.
    const int32_t p = st.Disp.NewLine[std::clamp(st.Disp.Active, 0, kCursors - 1)];
    // The subtraction is done in 64 bits; a cursor less than 320 samples in cannot fill the lead.
    if (int64_t{p} - kEstimationLead < 0) {
        out.kind = EstimationOutcome::TooEarly;
        out.text = kTooEarly;
        return out;
    }
    const std::string file = folder + kEstimationFile;
    const std::vector<uint8_t> rec = BuildEstimationRecord(st, ch, p);
    // The returned outcome is still Silent, so the caller shows nothing.
    if (!platform::WriteFileAtomically(file, rec.data(), rec.size())) return out;

    // The program of the working folder comes first, as the system's own search has it.
    std::string program = platform::NativePath(folder + kEstimationProgram);
    if (!IsExecutableFile(program)) program = platform::NativePath(kEstimationProgram);
    int startError = 0;
    // Only a failure to start ends the estimation here; the program's exit code is ignored, and
    // the reply is judged by the file it leaves.
    platform::RunProcessAndWait(program, {kEstimationFile}, folder, timeoutMs, &startError);
    if (startError != 0) return out;
    std::vector<uint8_t> back;
    if (!platform::ReadWholeFile(file, back)) return out;

    char text[1200];
    // The buffer has room for the fixed text, a reply of at most 1023 bytes and the time text;
    // snprintf cuts anything longer.
    std::snprintf(text, sizeof text,
                  "Estimation of : Ch.=\"%d\" Location=\"%s\" Cause fault=\"%s\"", ch + 1,
                  EstimationTimeText(st, p).c_str(), EstimationReply(back).c_str());
    out.kind = EstimationOutcome::Shown;
    out.text = text;
    return out;
}

std::string VeskFolder() {
    std::string folder;
    if (!platform::RegQueryStringBounded(kVeskKey, "Path", 1024, folder)) return {};
    // The trailing backslash lets LoadCharacteristicsCommand append "Vesk.exe" directly.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

Command LoadCharacteristicsCommand(const std::string& folder, const std::string& recordPath,
                                   int model) {
    return {platform::NativePath(folder + "Vesk.exe"), {recordPath, std::to_string(model)}};
}

// errno values not listed below keep the generic text; EACCES and EPERM share one message.
std::string NewProcessFailureText(int error) {
    const char* why = "An error has happened";
    switch (error) {
        case ENOENT: why = "Not find the file name"; break;
        case ENOEXEC: why = "No executable files, or not executable form of the files"; break;
        case ENOMEM: why = "Out of memory"; break;
        case EACCES:
        case EPERM: why = "File is locked"; break;
        default: break;
    }
    return std::string("New file has been missed\n") + why;
}

ComtradeFolder PrepareComtradeFolder() {
    ComtradeFolder out;
    std::string folder = platform::NativePath(kComtradeFolder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    out.native = folder;
    if (folder.empty()) {
        out.error = ENOENT;
        return out;
    }
    struct stat st;
    // lstat does not follow a link, so only a name that is truly absent (ENOENT) is created; any
    // other lstat or mkdir error is returned.
    if (lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || mkdir(folder.c_str(), 0777) != 0) {
            out.error = errno;
            return out;
        }
        out.created = true;
    }
    // stat follows a link here, so a link to a folder is accepted as the folder.
    if (stat(folder.c_str(), &st) != 0) {
        out.error = errno;
        return out;
    }
    // A file or other non-folder of that name is left untouched and reported as ENOTDIR.
    if (!S_ISDIR(st.st_mode)) {
        out.error = ENOTDIR;
        return out;
    }
    out.ok = true;
    out.path = folder + "/";
    return out;
}

QL_FullTexts ComtradeExportTexts(const RecordStore& st, const comtrade::ImportInfo& info,
                                 bool sourceIsStore) {
    QL_FullTexts t{};
    // Texts that are not set stay value-initialised, so the export keeps the store's own fields.
    if (!info.fromComtrade || !sourceIsStore) return t;
    const OscFileHeader& h = st.Header;
    t.station = names::KeptWhile(names::Field::Station, 0, h.SSName, sizeof h.SSName);
    t.device = names::KeptWhile(names::Field::Device, 0, h.GroupName, sizeof h.GroupName);
    for (int c = 0; c < kAnalogChannels + kDigitalChannels; ++c) {
        const OscChannelRecord& ch = st.Channels[c];
        const size_t i = static_cast<size_t>(c);
        t.names[c] = names::KeptWhile(names::Field::Channel, c, ch.Name, sizeof ch.Name);
        t.circuits[c] = names::KeptWhile(names::Field::Circuit, c, ch.Element, sizeof ch.Element);
        // The full unit text is used only while the channel's unit code is still the one recorded
        // at load and the info vectors reach this channel.
        if (c < kAnalogChannels && i < info.units.size() && i < info.unitCodes.size() &&
            ch.Unit == info.unitCodes[i] && !info.units[i].full.empty())
            t.units[c] = info.units[i].full.c_str();
    }
    // The stamps are used only while the date, the trigger sample and the sampling frequency all
    // still match what the load kept.
    if (!info.firstSampleStamp.empty() && !info.triggerSampleStamp.empty() &&
        std::memcmp(h.Date, info.keptDate, sizeof h.Date) == 0 &&
        h.DataSample == info.keptDataSample && h.Sample == info.keptSample) {
        t.start = info.firstSampleStamp.c_str();
        t.trigger = info.triggerSampleStamp.c_str();
    }
    // Only a revision-2013 import carries the time, local, quality and leap-second fields.
    if (info.revision == 2013) {
        t.revision = 2013;
        t.timeCode = info.timeCode.c_str();
        t.localCode = info.localCode.c_str();
        t.tmqCode = info.tmqCode.c_str();
        t.leapSecond = info.leapSecond;
    }
    return t;
}

}  // namespace outside
