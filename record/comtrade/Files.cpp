// The files of a record: the .cfg with the data file and the texts beside it, or the .cff.
#include <cerrno>
#include <filesystem>

#include "platform/FileIo.h"
#include "record/comtrade/Reader.h"

namespace comtrade {

namespace fs = std::filesystem;

namespace reader {
namespace {

// The whole file; false with the reason.
bool ReadBytes(const fs::path& path, platform::ByteBuffer& out, std::string& why) {
    if (!platform::ReadWholeFile(path.string(), out, kMaxFileBytes + 1)) {
        why = platform::FailureCause(errno);
        return false;
    }
    if (out.size() > kMaxFileBytes) {
        why = std::string(platform::kCauseTooLarge) + " (more than 2 GiB)";
        return false;
    }
    return true;
}

// The file beside `cfg` with its base name and the extension in any letter case (the exact
// spelling first, then the base name's own letters, then any letters).
bool FindBeside(const fs::path& cfg, const char* ext, fs::path& found) {
    const fs::path folder = cfg.has_parent_path() ? cfg.parent_path() : fs::path(".");
    const std::string stem = cfg.stem().string();
    std::error_code ec;
    int best = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != stem.size() + 4 || !EqualNoCase(name, stem + ext)) continue;
        if (!it->is_regular_file(ec)) continue;
        const bool sameStem = name.compare(0, stem.size(), stem) == 0;
        const int rank = name == stem + ext ? 3 : sameStem ? 2 : 1;
        if (rank > best) best = rank, found = it->path();
    }
    return best > 0;
}

}  // namespace
}  // namespace reader

bool IsComtradePath(const std::string& path) {
    using reader::EndsWithNoCase;
    return EndsWithNoCase(path, ".cfg") || EndsWithNoCase(path, ".cff");
}

bool ReadRecord(const std::string& path, Record& out, std::string& error,
                size_t asciiChunkBytes) {
    using namespace reader;
    const fs::path p(path);
    const std::string name = FileName(p.filename().string());
    // The file with the data (the .dat, or the .cff) is read into storage of its own, which a
    // binary data part keeps as its rows.
    auto file = std::make_shared<platform::ByteBuffer>();
    platform::ByteBuffer bytes;
    std::string why;
    if (!IsComtradePath(path)) {
        error = name + ": not a COMTRADE configuration (.cfg) or single-file record (.cff)";
        return false;
    }
    const bool cff = EndsWithNoCase(path, ".cff");
    if (!ReadBytes(p, cff ? *file : bytes, why)) {
        error = name + ": cannot be read (" + why + ")";
        return false;
    }
    Record r;
    if (cff) {
        size_t size = file->size();
        const uint8_t* data = NotNull(file->data(), size);
        if (!ParseCffInto(data, size, r, why, std::move(file))) {
            error = name + ": " + why;
            return false;
        }
    } else {
        if (!ParseConfig(bytes.data(), bytes.size(), r.cfg, why, r.notes)) {
            error = name + ": " + why;
            return false;
        }
        r.cfgBytes.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        fs::path datPath;
        if (!FindBeside(p, ".dat", datPath)) {
            error = "data file " + FileName(p.stem().string()) + ".dat not found beside " + name;
            return false;
        }
        const std::string datName = FileName(datPath.filename().string());
        if (r.cfg.format == DataFormat::Ascii) {
            // Text is read in pieces: its rows take less room than its bytes.
            platform::FileReader reader;
            if (!reader.Open(datPath.string())) {
                error = datName + ": cannot be read (" + platform::FailureCause(errno) + ")";
                return false;
            }
            if (reader.Size() > kMaxFileBytes) {
                error = datName + ": cannot be read (" + platform::kCauseTooLarge +
                        " (more than 2 GiB))";
                return false;
            }
            ByteSource source;
            source.size = reader.Size();
            source.readAt = [&reader](uint64_t at, void* to, size_t n) {
                return reader.ReadAt(at, to, n);
            };
            if (!ReadAsciiData(r.cfg, source, asciiChunkBytes, r.data, why, r.notes)) {
                error = datName + ": " + why;
                return false;
            }
        } else {
            if (!ReadBytes(datPath, *file, why)) {
                error = datName + ": cannot be read (" + why + ")";
                return false;
            }
            size_t size = file->size();
            const uint8_t* data = NotNull(file->data(), size);
            if (!ParseDataAt(r.cfg, data, size, 1, "data file", r.data, why, r.notes,
                             std::move(file))) {
                error = datName + ": " + why;
                return false;
            }
        }
        fs::path textPath;
        if (FindBeside(p, ".hdr", textPath) && ReadBytes(textPath, bytes, why))
            r.header = TrimmedText(bytes.data(), bytes.size());
        if (FindBeside(p, ".inf", textPath) && ReadBytes(textPath, bytes, why))
            r.information = TrimmedText(bytes.data(), bytes.size());
    }
    r.baseName = p.stem().string();
    out = std::move(r);
    return true;
}

}  // namespace comtrade
