/*
 * Appends each diagnostic line by opening the file, writing and closing it again, so no file
 * handle stays open between lines.
 */
#include "common/TraceLog.h"

#include <cstdio>

#include "platform/Paths.h"

namespace {
constexpr size_t kMaxLine = 1023;  // text plus CR LF
}

CTraceLog::CTraceLog() : m_name("c:\\trace.log") {}

void CTraceLog::SetName(const std::string& name) { m_name = name; }

void CTraceLog::WriteLine(const std::string& text) {
    std::string line = text + "\r\n";
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    std::FILE* f = std::fopen(platform::NativePath(m_name).c_str(), "ab");
    if (!f) return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}
