// The files of a record: the .cfg with the data file and the texts beside it, or the .cff.
#include <algorithm>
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

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The entry beside `cfg` with its base name and the extension in any letter case (the exact
// spelling first, then the base name's own letters, then any letters; a regular file before any
// other entry). Only regular files are found unless anyKind: a data file that
// is a folder, a named pipe or a broken link is then found too, so that reading it gives the
// reason.
bool FindBeside(const fs::path& cfg, const char* ext, fs::path& found, bool anyKind = false) {
    const std::string stem = cfg.stem().string();
    std::error_code ec;
    int best = 0;
    for (fs::directory_iterator it(FolderOf(cfg), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != stem.size() + 4 || !EqualNoCase(name, stem + ext)) continue;
        std::error_code kindError;
        const bool regular = it->is_regular_file(kindError);
        if (!regular && !anyKind) continue;
        const bool sameStem = name.compare(0, stem.size(), stem) == 0;
        const int rank = (regular ? 4 : 0) + (name == stem + ext ? 3 : sameStem ? 2 : 1);
        if (rank > best) best = rank, found = it->path();
    }
    return best > 0;
}

// The refusal when no data file lies beside the configuration: the name looked for (its
// extension in the configuration's letter case) and the data files the folder holds.
std::string MissingDataFile(const fs::path& cfg) {
    const std::string ext = cfg.extension().string();
    const bool upper = ext.size() == 4 && ext[1] >= 'A' && ext[1] <= 'Z';
    std::string message = "data file " + FileName(cfg.stem().string() + (upper ? ".DAT" : ".dat")) +
                          " not found beside " + FileName(cfg.filename().string());
    const std::vector<std::string> beside = DataFilesBeside(cfg.string());
    if (beside.empty()) return message + "; the folder holds no data file (.dat)";
    constexpr size_t kListed = 20;
    message += beside.size() == 1 ? "; the folder holds " : "; the folder holds these: ";
    for (size_t i = 0; i < beside.size() && i < kListed; ++i)
        message += (i ? ", " : "") + FileName(beside[i]);
    if (beside.size() > kListed)
        message += " and " + Num(static_cast<int64_t>(beside.size() - kListed)) + " more";
    return message;
}

// A binary data file, read only as far as the rows kept: into `file`, then parsed.
bool ReadBinaryData(const Config& cfg, const fs::path& path, std::shared_ptr<platform::ByteBuffer> file,
                    Data& out, std::string& why, std::vector<std::string>& notes) {
    platform::FileReader reader;
    if (!reader.Open(path.string())) {
        why = "cannot be read (" + platform::FailureCause(errno) + ")";
        return false;
    }
    int nA, nD;
    ChannelCounts(cfg, nA, nD);
    const uint64_t rowBytes = Data::BinaryRowBytes(cfg.format, nA, nD);
    const uint64_t size = reader.Size();
    const uint64_t keep = static_cast<uint64_t>(MaxRowsRead(cfg));
    const uint64_t want = size / rowBytes > keep ? keep * rowBytes : size;
    if (want > kMaxFileBytes) {
        why = "cannot be read (" + std::string(platform::kCauseTooLarge) + " (more than 2 GiB))";
        return false;
    }
    file->Resize(static_cast<size_t>(want));
    const int64_t got = want ? reader.ReadAt(0, file->data(), static_cast<size_t>(want)) : 0;
    if (got < 0) {
        why = "cannot be read (" + platform::FailureCause(errno) + ")";
        return false;
    }
    file->Resize(static_cast<size_t>(got));  // fewer where the file was cut meanwhile
    size_t bytes = file->size();
    const uint8_t* data = NotNull(file->data(), bytes);
    return ParseDataAt(cfg, data, bytes, 1, "data file", out, why, notes, std::move(file),
                       std::max<uint64_t>(size, bytes));
}

}  // namespace
}  // namespace reader

bool IsComtradePath(const std::string& path) {
    using reader::EndsWithNoCase;
    return EndsWithNoCase(path, ".cfg") || EndsWithNoCase(path, ".cff");
}

std::vector<std::string> DataFilesBeside(const std::string& cfgPath) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(reader::FolderOf(fs::path(cfgPath)), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (name.size() > 4 && reader::EndsWithNoCase(name, ".dat") &&
            it->is_regular_file(kindError))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool NeedsDataFile(const std::string& cfgPath) {
    if (!reader::EndsWithNoCase(cfgPath, ".cfg")) return false;
    fs::path found;
    return !reader::FindBeside(fs::path(cfgPath), ".dat", found, true);
}

bool ReadRecord(const std::string& path, Record& out, std::string& error, size_t asciiChunkBytes,
                const std::string& dataPath) {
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
        fs::path datPath(dataPath);
        if (dataPath.empty() && !FindBeside(p, ".dat", datPath, true)) {
            error = MissingDataFile(p);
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
            ByteSource source;
            source.size = reader.Size();
            source.readAt = [&reader](uint64_t at, void* to, size_t n) {
                return reader.ReadAt(at, to, n);
            };
            if (!ReadAsciiData(r.cfg, source, asciiChunkBytes, r.data, why, r.notes)) {
                error = datName + ": " + why;
                return false;
            }
        } else if (!ReadBinaryData(r.cfg, datPath, std::move(file), r.data, why, r.notes)) {
            error = datName + ": " + why;
            return false;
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
