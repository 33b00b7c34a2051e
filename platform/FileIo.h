// Whole-file reads and atomic whole-file writes: the one way the programs read a file in one go
// and replace a file's contents (INI files, the registry store, waveform data files, converter
// output).
//
// An atomic write never leaves a half-written target: the bytes go to a temporary file in the
// target's folder, which is flushed to the disk and renamed over the target; then the folder is
// synced, so the new name survives a power cut. A failed write leaves an existing target whole and
// removes the temporary file. The target is the file a symbolic link names (followed link by
// link), so the link stays a link and its target is replaced. A target without the owner's write
// bit is refused (checked on the mode bits, so it holds for the superuser as well), as is a target
// that is not a regular file. A replaced file keeps its mode (and, where the process may set it,
// its owner).
//
// Functions set errno on failure and never throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bytes in storage that is not zero-filled when allocated: for buffers that are written over
// completely (a file read into it, an output built in it).
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(size_t size);

    uint8_t* data() { return m_data.get(); }
    const uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::span<const uint8_t> bytes() const { return {m_data.get(), m_size}; }

    // A new size; bytes up to the smaller of the two sizes are kept, bytes beyond are not set.
    // Shrinking keeps the storage.
    void Resize(size_t size);

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Opens a file for reading without waiting on it: a named pipe, a device or a socket is refused
// at once (errno EINVAL) instead of blocking the reader until something writes to it, and a
// folder is refused with EISDIR. The descriptor (close-on-exec, blocking reads) or -1 with errno.
int OpenFileForReading(const std::string& path);

// The whole file; false (errno set, ENOENT for a missing file) when it cannot be opened or read.
// Only regular files are read (see OpenFileForReading).
bool ReadWholeFile(const std::string& path, std::string& out);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
// At most maxBytes from the start of the file; storage out already holds is reused.
bool ReadWholeFile(const std::string& path, ByteBuffer& out, size_t maxBytes = SIZE_MAX);

// A file read piece by piece, for a reader that goes through a large file with a buffer of its
// own instead of holding all of it at once. Opened as OpenFileForReading opens it; its size is
// taken when it is opened. Reads do not throw and set errno on failure.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // False with errno set when the file cannot be opened (see OpenFileForReading).
    bool Open(const std::string& path);
    uint64_t Size() const { return m_size; }
    // Up to n bytes from offset on into `to`: the bytes read, fewer than n only where the file
    // ends (it may have been cut since it was opened), or -1 with errno set.
    int64_t ReadAt(uint64_t offset, void* to, size_t n);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// An atomic write in parts, for output made piece by piece: the checks and the temporary file
// when made, Write() for each piece, Commit() to flush, sync and rename. Without a successful
// Commit() (a failed piece, or none at all) the temporary file is removed and the target stays
// as it was. The first failure is kept: later calls do nothing, and Commit() returns false with
// errno set to that failure.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, unsigned newFileMode = 0666);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Write(const void* data, size_t size);
    bool Commit();
    int error() const { return m_error; }  // 0 while all went well
    // The temporary file, for output that a library writes to a file it is given by name (a PDF):
    // what it has written there by Commit() is what replaces the target. Empty when there is
    // none (the checks or its creation failed).
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    void Fail(int error);

    std::string m_target, m_temporary;
    int m_fd = -1;
    int m_error = 0;
    bool m_committed = false;
};

// Replaces path's contents with the bytes as described above. newFileMode is the mode of a file
// that did not exist (the process's umask applies). False with errno set on any failure: EACCES
// for a target without the owner's write bit, EISDIR (or EINVAL) for one that is no regular file,
// ENOENT when the folder is missing.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         unsigned newFileMode = 0666);
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         unsigned newFileMode = 0666);

// Lets a write past the process's file-size limit (RLIMIT_FSIZE) fail with EFBIG, so that it is a
// failed write like any other (message, the target whole, no temporary file left), instead of
// the signal SIGXFSZ ending the program in the middle of it. A program that writes files calls
// it once at its start.
void IgnoreFileSizeSignal();

// The file a path names after following symbolic links (a link to a missing file gives that
// missing file's path); the path itself when it is no link. Relative link texts are taken from
// the folder of the link. Empty (errno ELOOP) for a chain of more than 40 links.
std::string ResolveLinks(const std::string& path);

// Why a file could not be read or written, as the programs' messages give it on the line after
// their own text: the cause of an errno value ("the file or its folder is missing", "no
// permission", "no space left on the disk", "the file is too large", EINVAL for a path that names
// no regular file, ...; the system's text for any other), and the causes that are no errno.
std::string FailureCause(int error);
inline constexpr const char* kCauseTooShort = "the file is too short";
inline constexpr const char* kCauseTooLarge = "the file is too large";
// "<path>: <cause>".
std::string FileFailure(const std::string& path, const std::string& cause);

// For tests of the callers' failure paths: before each step of an atomic write the hook gets the
// step and the target; a non-zero errno it returns makes that step fail with that error. An
// empty function removes the hook. Not for use by the programs.
enum class AtomicWriteStep { CreateTemporary, Write, Sync, Rename };
using AtomicWriteFault = std::function<int(AtomicWriteStep step, const std::string& target)>;
void SetAtomicWriteFault(AtomicWriteFault fault);

}  // namespace platform
