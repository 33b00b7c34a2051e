// A folder of a benchmark's own for the files it makes, in the temporary folder under the
// program's name and process id; it goes, with what it holds, when the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

// Made at the first call; the same folder at every later one.
inline const std::filesystem::path& ScratchFolder(const char* name) {
    static const std::filesystem::path dir = [name] {
        namespace fs = std::filesystem;
        const fs::path d = fs::temp_directory_path() / (std::string(name) + "_" +
                                                        std::to_string(getpid()));
        fs::create_directories(d);
        // Made before the handler is registered, so it still stands when the handler runs.
        static fs::path made;
        made = d;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        return d;
    }();
    return dir;
}

}  // namespace benchsupport
