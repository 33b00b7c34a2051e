// What the viewer takes back from the programs outside the suite: the fault-estimation file as
// the program left it (read back for its reply), the locator server's reply word or the locator
// program's exit code, and the request and command built for a record path of any bytes; with the
// estimation record built from a channel window and cursor of the input's choosing.
//
// Input: bytes 0-15 the numbers (mode, cursors, reply, exit code, channel length, start, cursor),
// byte 16 the length of the path that follows; the rest is the file the program left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/core/OutsidePrograms.h"

namespace {

int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void CheckReply(const std::vector<uint8_t>& file) {
    const std::string reply = outside::EstimationReply(file);
    if (file.size() >= outside::kEstimationRecordSize) {
        if (!reply.empty()) __builtin_trap();
        return;
    }
    // The first line, bounded, without its line end.
    if (reply.size() > 1023 || reply.find('\n') != std::string::npos) __builtin_trap();
    if (!reply.empty() && reply.back() == '\r') __builtin_trap();
    // (An empty file holds no bytes to compare: its data pointer may be null.)
    if (!reply.empty() && (reply.size() > file.size() ||
                           std::memcmp(reply.data(), file.data(), reply.size()) != 0))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 17) {
        CheckReply(std::vector<uint8_t>(data, data + size));
        return 0;
    }
    const int32_t cursors[3] = {I32(data), I32(data + 4), I32(data + 8)};
    const int32_t reply = static_cast<int8_t>(data[12]);
    const int exitCode = static_cast<int8_t>(data[13]);
    const bool sent = data[14] & 1;
    outside::LocatorSettings settings;
    settings.execMode = data[14] & 2;
    settings.exePathName = "c:\\fl\\bin\\Kestrel.exe";
    const size_t pathSize = std::min<size_t>(data[15] + (data[14] & 4 ? 256 : 0), size - 17);
    const std::string path(reinterpret_cast<const char*>(data) + 17, pathSize);

    // The locator: 1 exactly when the server took the request and answered non-zero, or the
    // program ended with 0.
    std::vector<uint8_t> request;
    const int passed = outside::PassFileToLocator(
        settings, path, cursors[0], cursors[1], cursors[2],
        [&](const std::vector<uint8_t>& r, int32_t& answer) {
            request = r;
            answer = reply;
            return sent;
        },
        [&](const outside::Command& c, int) {
            if (c.args.size() != 4 || c.args[0] != path ||
                c.args[1] != std::to_string(cursors[0]) || c.args[3] != std::to_string(cursors[2]))
                __builtin_trap();
            return exitCode;
        });
    if (settings.execMode != 0) {
        const bool fits = path.size() < outside::kLocatorPathSize;
        if (passed != (fits && sent && reply != 0 ? 1 : 0)) __builtin_trap();
        if (fits) {
            if (request.size() != outside::kLocatorRequestSize ||
                I32(request.data()) != cursors[0] || I32(request.data() + 8) != cursors[2] ||
                std::memcmp(request.data() + 12, path.data(), path.size()) != 0 ||
                request[12 + path.size()] != 0)
                __builtin_trap();
        } else if (!request.empty()) {
            __builtin_trap();  // a path that does not fit is never sent cut
        }
    } else if (passed != (exitCode == 0 ? 1 : 0)) {
        __builtin_trap();
    }

    // The estimation record of channel 0 from the input's window and cursor.
    RecordStore& st = Store();
    st.Channels[0].Length = I32(data + 4);
    st.StartIndex[0] = I32(data + 8);
    const std::vector<uint8_t> rec = outside::BuildEstimationRecord(st, 0, cursors[0]);
    if (rec.size() != outside::kEstimationRecordSize) __builtin_trap();

    CheckReply(std::vector<uint8_t>(data + 17 + pathSize, data + size));
    return 0;
}
