// Fake outside programs for the tests that hand work to other programs.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace testsupport {

// An executable shell script at path running body.
inline void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
}

}  // namespace testsupport
