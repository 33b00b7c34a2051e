// The one file service: whole-file reads and atomic writes, with the targets the programs meet
// (a new file, a file with its own mode, a read-only file, links, a folder) and failures at every
// step of the write.
#include "platform/FileIo.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::FreshDir("file_io"); }
    void TearDown() override { SetAtomicWriteFault({}); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    // The names in a folder, sorted: a temporary file left behind shows here.
    static std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir;
};

mode_t CurrentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

}  // namespace

TEST_F(FileIoTest, WritesNewAndReplacesExistingFilesKeepingTheirMode) {
    const std::string file = Path("a.txt");
    ASSERT_TRUE(WriteFileAtomically(file, std::string_view("first"), 0640));
    EXPECT_EQ(testsupport::ReadFile(file), "first");
    EXPECT_EQ(ModeOf(file), 0640 & ~CurrentUmask());

    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(WriteFileAtomically(file, std::string_view("second, longer")));
    EXPECT_EQ(testsupport::ReadFile(file), "second, longer");
    EXPECT_EQ(ModeOf(file), 0604u);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced by a rename, never rewritten in place

    ASSERT_TRUE(WriteFileAtomically(file, nullptr, 0));
    EXPECT_EQ(testsupport::ReadFile(file), "");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

// Targets that are refused stay exactly as they were.
TEST_F(FileIoTest, RefusedTargetsStayAsTheyWere) {
    const std::string readOnly = Path("ro.txt");
    testsupport::WriteFile(readOnly, "kept");
    const std::string folder = Path("folder");
    fs::create_directories(folder);
    const std::string missingFolder = Path("no/such/x.txt");
    const std::string loop = Path("loop");
    fs::create_symlink("loop", loop);

    struct Case {
        std::string path;
        mode_t mode;  // applied before the write when non-zero
        int error;
    };
    const Case cases[] = {
        {readOnly, 0444, EACCES}, {readOnly, 0400, EACCES},
        {readOnly, 0044, EACCES},  // write bits for others do not make it the owner's
        {folder, 0, EISDIR},      {missingFolder, 0, ENOENT},
        {loop, 0, ELOOP},
    };
    for (const Case& c : cases) {
        if (c.mode != 0) ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
        errno = 0;
        EXPECT_FALSE(WriteFileAtomically(c.path, std::string_view("new"))) << c.path;
        EXPECT_EQ(errno, c.error) << c.path << " " << c.mode;
        if (c.mode != 0) {
            EXPECT_EQ(testsupport::ReadFile(c.path), "kept");
            EXPECT_EQ(ModeOf(c.path), c.mode);
        }
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"folder", "loop", "ro.txt"}));
}

// A link is followed, link by link; relative link texts count from the link's folder; the links
// stay links, the file at the end is replaced (created when missing) and keeps its mode.
TEST_F(FileIoTest, LinksAreFollowedToTheFileTheyName) {
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "links");
    const std::string target = Path("data/real.txt");
    testsupport::WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink("../data/real.txt", dir / "links/one");  // relative
    fs::create_symlink(dir / "links/one", dir / "two");         // absolute, to a link

    ASSERT_TRUE(WriteFileAtomically(Path("two"), std::string_view("through two links")));
    EXPECT_TRUE(fs::is_symlink(dir / "two"));
    EXPECT_TRUE(fs::is_symlink(dir / "links/one"));
    EXPECT_EQ(testsupport::ReadFile(target), "through two links");
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(Names(dir / "data"), std::vector<std::string>{"real.txt"});
    EXPECT_EQ(ResolveLinks(Path("two")), Path("links") + "/../data/real.txt");

    fs::create_symlink("made.txt", dir / "data/dangling");
    ASSERT_TRUE(WriteFileAtomically(Path("data/dangling"), std::string_view("made")));
    EXPECT_TRUE(fs::is_symlink(dir / "data/dangling"));
    EXPECT_EQ(testsupport::ReadFile(dir / "data/made.txt"), "made");

    // A read-only file behind a link is refused like one named directly.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_FALSE(WriteFileAtomically(Path("two"), std::string_view("no")));
    EXPECT_EQ(testsupport::ReadFile(target), "through two links");
}

// A failure at any step leaves the old file whole, gives the step's error and leaves no
// temporary file.
TEST_F(FileIoTest, AFailedStepLeavesTheOldFileWhole) {
    const std::string file = Path("f.bin");
    testsupport::WriteFile(file, "old contents");
    for (AtomicWriteStep step : {AtomicWriteStep::CreateTemporary, AtomicWriteStep::Write,
                                 AtomicWriteStep::Sync, AtomicWriteStep::Rename}) {
        std::vector<std::string> targets;
        SetAtomicWriteFault([&](AtomicWriteStep s, const std::string& target) {
            targets.push_back(target);
            return s == step ? ENOSPC : 0;
        });
        errno = 0;
        EXPECT_FALSE(WriteFileAtomically(file, std::string(100000, 'x')));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(testsupport::ReadFile(file), "old contents");
        EXPECT_EQ(Names(dir), std::vector<std::string>{"f.bin"});
        ASSERT_FALSE(targets.empty());
        EXPECT_EQ(targets.front(), file);
    }
    SetAtomicWriteFault({});
    EXPECT_TRUE(WriteFileAtomically(file, std::string_view("new")));
    EXPECT_EQ(testsupport::ReadFile(file), "new");
}

TEST_F(FileIoTest, WholeFileReads) {
    const std::string file = Path("r.bin");
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    testsupport::WriteFile(file, bytes);

    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text));
    EXPECT_EQ(text, bytes);
    std::vector<uint8_t> vec;
    ASSERT_TRUE(ReadWholeFile(file, vec));
    EXPECT_EQ(std::string(vec.begin(), vec.end()), bytes);
    ByteBuffer buf;
    ASSERT_TRUE(ReadWholeFile(file, buf));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), buf.size()), bytes);
    ASSERT_TRUE(ReadWholeFile(file, buf, 4624));  // at most the bytes asked for
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), buf.size()),
              bytes.substr(0, 4624));

    // A file whose size is unknown beforehand is read to its end.
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", text));
    EXPECT_NE(text.find("Pid:"), std::string::npos);

    testsupport::WriteFile(Path("empty"), "");
    ASSERT_TRUE(ReadWholeFile(Path("empty"), buf));
    EXPECT_EQ(buf.size(), 0u);

    const std::pair<std::string, int> failures[] = {{Path("missing"), ENOENT},
                                                    {dir.string(), EISDIR}};
    for (const auto& [path, error] : failures) {
        text = "stale";
        errno = 0;
        EXPECT_FALSE(ReadWholeFile(path, text)) << path;
        EXPECT_EQ(errno, error) << path;
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(ReadWholeFile(path, buf));
        EXPECT_EQ(errno, error) << path;
    }
}

// Read in pieces: any piece from any offset, fewer bytes where the file ends (also when it was
// cut after it was opened), none past it; the refusals of the whole-file read.
TEST_F(FileIoTest, ReadInPieces) {
    const std::string file = Path("p.bin");
    std::string bytes(70000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    testsupport::WriteFile(file, bytes);
    FileReader r;
    ASSERT_TRUE(r.Open(file));
    EXPECT_EQ(r.Size(), bytes.size());
    std::string piece(70001, 'x');
    EXPECT_EQ(r.ReadAt(0, piece.data(), 70000), 70000);
    EXPECT_EQ(piece.substr(0, 70000), bytes);
    EXPECT_EQ(r.ReadAt(65530, piece.data(), 10), 10);
    EXPECT_EQ(piece.substr(0, 10), bytes.substr(65530, 10));
    EXPECT_EQ(r.ReadAt(69990, piece.data(), 100), 10);
    EXPECT_EQ(piece.substr(0, 10), bytes.substr(69990, 10));
    EXPECT_EQ(r.ReadAt(70000, piece.data(), 100), 0);
    EXPECT_EQ(r.ReadAt(1u << 30, piece.data(), 100), 0);
    ASSERT_EQ(::truncate(file.c_str(), 5000), 0);
    EXPECT_EQ(r.Size(), bytes.size());  // as it was when opened
    EXPECT_EQ(r.ReadAt(4990, piece.data(), 100), 10);

    const std::pair<std::string, int> failures[] = {{Path("missing"), ENOENT},
                                                    {dir.string(), EISDIR}};
    for (const auto& [path, error] : failures) {
        FileReader f;
        errno = 0;
        EXPECT_FALSE(f.Open(path)) << path;
        EXPECT_EQ(errno, error) << path;
        EXPECT_EQ(f.ReadAt(0, piece.data(), 1), -1);
    }
}

// Written in parts: the target changes only on a successful Commit(); a failed part, or no
// Commit() at all, leaves it whole and removes the temporary file.
TEST_F(FileIoTest, WrittenInPartsTheTargetChangesOnlyOnCommit) {
    const std::string file = Path("parts.bin");
    testsupport::WriteFile(file, "old");
    {
        AtomicFileWriter w(file);
        EXPECT_TRUE(w.Write("abc", 3));
        EXPECT_EQ(testsupport::ReadFile(file), "old");
    }  // abandoned
    EXPECT_EQ(testsupport::ReadFile(file), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"parts.bin"});

    {
        int writes = 0;
        SetAtomicWriteFault([&](AtomicWriteStep s, const std::string&) {
            return s == AtomicWriteStep::Write && ++writes == 2 ? EFBIG : 0;
        });
        AtomicFileWriter w(file);
        EXPECT_TRUE(w.Write("abc", 3));
        EXPECT_FALSE(w.Write("def", 3));
        EXPECT_FALSE(w.Write("ghi", 3));  // nothing after the first failure
        EXPECT_EQ(w.error(), EFBIG);
        errno = 0;
        EXPECT_FALSE(w.Commit());
        EXPECT_EQ(errno, EFBIG);
        SetAtomicWriteFault({});
    }
    EXPECT_EQ(testsupport::ReadFile(file), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"parts.bin"});

    AtomicFileWriter w(file);
    EXPECT_TRUE(w.Write("new ", 4));
    EXPECT_TRUE(w.Write("contents", 8));
    EXPECT_TRUE(w.Commit());
    EXPECT_FALSE(w.Commit());  // once only
    EXPECT_EQ(testsupport::ReadFile(file), "new contents");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"parts.bin"});
}
