/*
 * Reads regular files whole or in pieces, and replaces files through a temporary file beside the
 * target that is synced, renamed over the target and followed by a sync of the folder. Each
 * ReadWholeFile overload goes through ReadPath, which opens with OpenFileForReading and lets
 * ReadAll grow the caller's container through a callback. AtomicFileWriter does its checks and
 * creates the temporary file when constructed, and keeps the first errno in m_error. Commit then
 * syncs, closes and renames; Commit or the destructor removes an uncommitted temporary file. One
 * mutex guards a process-wide test hook that can fail the create, each write call, the sync or the
 * rename.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {
namespace {

// ResolveLinks checks the path kMaxLinks + 1 times: a chain of 40 links resolves, while a 41st
// link is followed and then ends the loop with ELOOP.
constexpr int kMaxLinks = 40;
// Least growth step once the size hint is used up: growth adds the larger of the capacity and
// this, so it at least doubles.
constexpr size_t kReadChunk = 65536;

std::mutex& FaultMutex() {
    static std::mutex m;
    return m;
}

AtomicWriteFault& Fault() {
    static AtomicWriteFault f;
    return f;
}

// The errno the test hook asks for at this step, or 0.
int InjectedError(AtomicWriteStep step, const std::string& target) {
    // The lock is held while the hook runs, so the hook is never replaced mid-call; a hook that
    // called SetAtomicWriteFault would lock this non-recursive mutex twice.
    std::lock_guard<std::mutex> guard(FaultMutex());
    const AtomicWriteFault& f = Fault();
    return f ? f(step, target) : 0;
}

// Keeps errno across clean-up calls.
class ErrnoKeeper {
public:
    ErrnoKeeper() : m_saved(errno) {}
    ~ErrnoKeeper() { errno = m_saved; }

private:
    int m_saved;
};

// Used where a failed call is being reported: a close that also fails cannot overwrite that call's
// errno.
void CloseKeepingErrno(int fd) {
    ErrnoKeeper keep;
    ::close(fd);
}

// Reads fd to its end (or to maxBytes) into a container through grow(newSize) -> pointer to the
// container's storage. sizeHint is the file's size when known.
template <class Grow>
bool ReadAll(int fd, size_t sizeHint, size_t maxBytes, size_t& got, Grow grow) {
    got = 0;
    // Starts at the hint, so a file whose size stat gave, and which did not grow, is read with a
    // single grow; the hint is capped by maxBytes.
    size_t capacity = std::min(sizeHint, maxBytes);
    uint8_t* at = grow(capacity);
    for (;;) {
        // First fill the current capacity; a 0 read here means the file ended early (it shrank),
        // and the caller trims to got.
        if (got < capacity) {
            const ssize_t n = ::read(fd, at + got, capacity - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (n == 0) return true;
            got += static_cast<size_t>(n);
            continue;
        }
        // maxBytes reached: the rest of the file is left unread and this counts as success.
        if (capacity >= maxBytes) return true;
        // As long as its size said (or its size is unknown): a small read tells whether more
        // follows, without growing the container for nothing.
        uint8_t probe[4096];
        // Capped so got never passes maxBytes; the probe bytes are kept only once the container
        // has grown.
        const ssize_t n = ::read(fd, probe, std::min(sizeof probe, maxBytes - capacity));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        // Example: hint 10 gives capacity 10; if the file grew, the probe returns bytes and
        // capacity becomes 10 + max(10, 65536) = 65546, or maxBytes if that is smaller.
        capacity += std::min(maxBytes - capacity, std::max(capacity, kReadChunk));
        at = grow(capacity);
        // grow may move the storage, so at is taken afresh before the probe bytes are copied to
        // got, which equals the old capacity.
        std::memcpy(at + got, probe, static_cast<size_t>(n));
        got += static_cast<size_t>(n);
    }
}

template <class Grow>
bool ReadPath(const std::string& path, size_t maxBytes, size_t& got, Grow grow) {
    const int fd = OpenFileForReading(path);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    // A size of 0 (an empty file, or one whose size stat does not give) starts with no storage;
    // the probe then finds any bytes.
    const size_t hint = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    bool ok = false;
    try {
        ok = ReadAll(fd, hint, maxBytes, got, grow);
    } catch (const std::bad_alloc&) {
        // Growing a std::string or vector throws bad_alloc; it becomes a failure with ENOMEM, so
        // no exception leaves the read.
        errno = ENOMEM;
    }
    if (!ok) {
        CloseKeepingErrno(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Examples: "a/b" gives "a", "/b" gives "/", "b" gives "."; relative link texts and the folder
// sync start from this folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Loops over partial writes; the hook is asked before each write call, retries after EINTR
// included, and never for a size of 0.
bool WriteAll(int fd, const uint8_t* data, size_t size, const std::string& target) {
    size_t done = 0;
    while (done < size) {
        if (const int e = InjectedError(AtomicWriteStep::Write, target)) {
            errno = e;
            return false;
        }
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A new temporary file beside target, created with mode (before the umask); -1 on failure.
int CreateTemporary(const std::string& target, unsigned mode, std::string& tmp) {
    // Shared by all writers in the process, and atomic, so two writers never make the same name;
    // the pid keeps processes apart, as in "x.tmp.<pid>.<n>".
    static std::atomic<unsigned> counter{0};
    if (const int e = InjectedError(AtomicWriteStep::CreateTemporary, target)) {
        errno = e;
        return -1;
    }
    // O_EXCL makes open fail with EEXIST on a name that exists, so no existing file is opened; any
    // other error ends the attempts at once, and after 100 taken names the result is -1 with
    // EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              static_cast<mode_t>(mode & 07777));
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Failures to open or sync the folder are ignored: the rename has already happened and the write
// counts as done.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems cannot sync a folder; the rename itself has happened
    ::close(fd);
}

}  // namespace

// O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal; the type
// is checked on the open descriptor, so the path cannot change between the check and the reads.
int OpenFileForReading(const std::string& path) {
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // O_NONBLOCK was only for the open: it is cleared here so reads of the regular file block
    // normally.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    return fd;
}

FileReader::~FileReader() {
    if (m_fd >= 0) ::close(m_fd);
}

// A second Open closes the previous file first; on failure m_fd is -1 and Size() is 0.
bool FileReader::Open(const std::string& path) {
    if (m_fd >= 0) ::close(m_fd);
    m_size = 0;
    m_fd = OpenFileForReading(path);
    if (m_fd < 0) return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        CloseKeepingErrno(m_fd);
        m_fd = -1;
        return false;
    }
    // Taken once here: Size() does not follow later changes, and ReadAt reads past it if the file
    // grew.
    m_size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
}

// pread leaves the file position alone, so calls may come in any order; a failure after some bytes
// returns -1, not the partial count.
int64_t FileReader::ReadAt(uint64_t offset, void* to, size_t n) {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(m_fd, static_cast<uint8_t*>(to) + got, n - got,
                                  static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(got);
}

ByteBuffer::ByteBuffer(size_t size) { Resize(size); }

void ByteBuffer::Resize(size_t size) {
    // Reallocates only to grow past the capacity or when there is no storage yet; at least 1 byte
    // is allocated, so data() is non-null after any Resize.
    if (size > m_capacity || !m_data) {
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[size ? size : 1]);  // default-initialised
        // Copies the old size's bytes: after Resize(10) on capacity 100, Resize(200) allocates 200
        // and keeps the first 10.
        if (m_data) std::memcpy(bigger.get(), m_data.get(), m_size);
        m_data = std::move(bigger);
        m_capacity = size;
    }
    m_size = size;
}

// The container is resized (zero-filled) at each grow; the final resize trims it to the bytes
// read, or empties it on failure.
bool ReadWholeFile(const std::string& path, std::string& out) {
    size_t got = 0;
    const bool ok = ReadPath(path, SIZE_MAX, got, [&out](size_t n) {
        out.resize(n);
        return reinterpret_cast<uint8_t*>(out.data());
    });
    out.resize(ok ? got : 0);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    size_t got = 0;
    const bool ok = ReadPath(path, SIZE_MAX, got, [&out](size_t n) {
        out.resize(n);
        return out.data();
    });
    out.resize(ok ? got : 0);
    return ok;
}

bool ReadWholeFile(const std::string& path, ByteBuffer& out, size_t maxBytes) {
    size_t got = 0;
    out.Resize(0);  // keeps the storage: a buffer sized beforehand is read into as it is
    const bool ok = ReadPath(path, maxBytes, got, [&out](size_t n) {
        out.Resize(n);
        return out.data();
    });
    if (!ok) {
        ErrnoKeeper keep;
        // A failure releases the storage altogether; the keeper holds the read's errno over the
        // reset.
        out = ByteBuffer();
        return false;
    }
    out.Resize(got);
    return true;
}

// lstat failing (a missing file) or a path that is no link ends the walk with the path reached so
// far.
std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // One byte over st_size: readlink neither terminates nor reports truncation, so a result
        // that fills the buffer may be cut and the buffer doubles. 256 is the start when lstat
        // gives no size.
        std::string text(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 256, '\0');
        ssize_t n;
        for (;;) {
            n = ::readlink(current.c_str(), text.data(), text.size());
            if (n < 0) return current;
            if (static_cast<size_t>(n) < text.size()) break;
            text.resize(text.size() * 2);
        }
        text.resize(static_cast<size_t>(n));
        // Example: link "/etc/a" with text "b/c" gives "/etc/b/c"; a text "/x" replaces the path.
        if (!text.empty() && text[0] == '/')
            current = text;
        else
            current = FolderOf(current) + "/" + text;
    }
    errno = ELOOP;
    return {};
}

// Each failure here is kept in m_error; Write then refuses pieces and Commit only reports it.
AtomicFileWriter::AtomicFileWriter(const std::string& path, unsigned newFileMode) {
    m_target = ResolveLinks(path);
    if (m_target.empty()) {
        m_error = errno;
        return;
    }
    struct stat old;
    // stat follows links too, but m_target is already resolved; ENOENT means a new file, and any
    // other error stops.
    const bool existed = ::stat(m_target.c_str(), &old) == 0;
    if (!existed && errno != ENOENT) {
        m_error = errno;
        return;
    }
    if (existed) {
        if (S_ISDIR(old.st_mode)) {
            m_error = EISDIR;
            return;
        }
        if (!S_ISREG(old.st_mode)) {
            m_error = EINVAL;
            return;
        }
        // The owner's write bit decides, not access(): the superuser may write anything.
        if ((old.st_mode & S_IWUSR) == 0) {
            m_error = EACCES;
            return;
        }
    }
    // An existing target's temporary file starts at 0600 and gets the old mode through fchmod,
    // which the umask does not affect; a new file gets newFileMode less the umask.
    m_fd = CreateTemporary(m_target, existed ? 0600 : newFileMode, m_temporary);
    if (m_fd < 0) {
        m_error = errno;
        m_temporary.clear();  // the name tried last may be someone else's file
        return;
    }
    if (existed) {
        // Ownership first: changing it may clear set-id bits that the mode then restores.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
                // Not ours to give: the file is then the writer's.
            }
        // A failed fchmod is kept, so Commit refuses, and the temporary file is removed rather
        // than replacing the target with other permissions.
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) Fail(errno);
    }
}

// After a successful Commit the temporary name is the target's, so m_committed keeps it from being
// unlinked.
AtomicFileWriter::~AtomicFileWriter() {
    ErrnoKeeper keep;
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temporary.empty() && !m_committed) ::unlink(m_temporary.c_str());
}

void AtomicFileWriter::Fail(int error) {
    if (m_error == 0) m_error = error;
}

// Once an error is kept, pieces are refused; a size of 0 succeeds without writing.
bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (m_error != 0 || m_fd < 0) return false;
    if (!WriteAll(m_fd, static_cast<const uint8_t*>(data), size, m_target)) Fail(errno);
    return m_error == 0;
}

bool AtomicFileWriter::Commit() {
    if (m_error == 0 && m_fd >= 0 && !m_committed) {
        if (const int e = InjectedError(AtomicWriteStep::Sync, m_target))
            Fail(e);
        else if (::fsync(m_fd) != 0)
            Fail(errno);
        // m_fd is cleared before close, so neither the clean-up below nor the destructor closes
        // the descriptor again; a failing close is kept as an error as well.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) Fail(errno);
        if (m_error == 0) {
            // The rename is tried only when the sync and the close went well, so a target is never
            // replaced by a file that may be incomplete.
            if (const int e = InjectedError(AtomicWriteStep::Rename, m_target))
                Fail(e);
            else if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
                Fail(errno);
        }
        if (m_error == 0) {
            m_committed = true;
            SyncFolder(FolderOf(m_target));
            return true;
        }
    }
    // A second Commit after a success thus returns false with EBADF and leaves error() non-zero.
    if (m_error == 0) m_error = EBADF;  // committed before, or never opened
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Clearing the name keeps the destructor from unlinking again and makes TemporaryPath() empty.
    if (!m_temporary.empty() && !m_committed) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    errno = m_error;
    return false;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         unsigned newFileMode) {
    AtomicFileWriter w(path, newFileMode);
    // Write's result is not needed: a failure is kept and Commit reports it.
    w.Write(data, size);
    return w.Commit();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    return WriteFileAtomically(path, bytes.data(), bytes.size(), newFileMode);
}

// With SIGXFSZ ignored, the write call fails with EFBIG, which FailureCause gives as
// kCauseTooLarge.
void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// An empty function makes Fault() test false, so InjectedError returns 0 for every step.
void SetAtomicWriteFault(AtomicWriteFault fault) {
    std::lock_guard<std::mutex> guard(FaultMutex());
    Fault() = std::move(fault);
}

// EACCES and EPERM share a text, as do ENOSPC and EDQUOT; 0 gives a text of its own, and any other
// value the system's strerror text.
std::string FailureCause(int error) {
    switch (error) {
        case ENOENT: return "the file or its folder is missing";
        case ENOTDIR: return "a part of the path is not a folder";
        case EACCES:
        case EPERM: return "no permission";
        case EROFS: return "the disk is read-only";
        case ENOSPC:
        case EDQUOT: return "no space left on the disk";
        case EFBIG: return kCauseTooLarge;
        case EISDIR: return "it is a folder, not a file";
        case EINVAL: return "it is no regular file (a named pipe, a device or a socket)";
        case ENAMETOOLONG: return "the name is too long";
        case ENOMEM: return "out of memory";
        case 0: return "cause unknown";
        default: return std::strerror(error);
    }
}

std::string FileFailure(const std::string& path, const std::string& cause) {
    return path + ": " + cause;
}

}  // namespace platform
