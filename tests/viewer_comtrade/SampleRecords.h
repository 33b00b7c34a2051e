// The COMTRADE records of other tools that the viewer's tests open: read from
// ../shared/comtrade-samples beside the source tree ($ONDRA_COMTRADE_SAMPLES names another folder)
// at run time, never copied.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace samples {

inline std::filesystem::path Dir() {
    if (const char* env = std::getenv("ONDRA_COMTRADE_SAMPLES"); env && *env) return env;
    return ONDRA_COMTRADE_SAMPLES;
}

// Links a record's files into caseDir: its configuration (or single file) under its own name and,
// beside a configuration, its data file under the configuration's name (data names another data
// file of the samples, or nullptr for the one of the same name). Returns the path to open.
inline std::filesystem::path Link(const std::filesystem::path& caseDir, const char* file,
                                  const char* data) {
    namespace fs = std::filesystem;
    fs::create_directories(caseDir);
    const fs::path source = Dir() / file;
    const fs::path cfg = caseDir / source.filename();
    fs::create_symlink(source, cfg);
    if (cfg.extension() != ".cff" && cfg.extension() != ".CFF") {
        const char* ext = cfg.extension() == ".CFG" ? ".DAT" : ".dat";
        const fs::path dat = data ? Dir() / data : fs::path(source).replace_extension(ext);
        fs::create_symlink(dat, fs::path(cfg).replace_extension(ext));
    }
    return cfg;
}

}  // namespace samples
