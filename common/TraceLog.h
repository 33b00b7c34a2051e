// The trace log: diagnostic lines appended to a text file ("c:\trace.log", mapped to a native
// path where the file is opened).
#pragma once

#include <string>

class CTraceLog {
public:
    CTraceLog();

    // Replaces the file name (a Windows or native path).
    void SetName(const std::string& name);
    const std::string& Name() const { return m_name; }

    // Appends text and CR LF, the whole cut to 1023 bytes. When the file cannot be opened nothing
    // is written and nothing is reported.
    void WriteLine(const std::string& text);

private:
    std::string m_name;
};
