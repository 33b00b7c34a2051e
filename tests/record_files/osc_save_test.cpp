// Saving a waveform data file over what is already there: a read-only file refuses the save, a
// replaced file keeps its mode, a link keeps pointing at the file it names, which gets the save.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/FileIo.h"
#include "record/OscFile.h"
#include "tests/support/PermissionBits.h"
#include "tests/support/ScratchDir.h"
#include "tools/recordgen/RecordGen.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Build() {
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    return bytes;
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

}  // namespace

TEST(OscFileSave, ReadOnlyTargetsModesAndLinks) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 100;
    FillSyntheticRecord(o);
    Store().Setting.bModified = 1;  // a save leaves it 1, and the block carries it
    const fs::path dir = testsupport::FreshDir("osc_save");
    const std::vector<uint8_t> bytes = Build();

    // Read-only: refused with the save message, the file and its mode untouched.
    const fs::path readOnly = dir / "ro.osc";
    testsupport::WriteFile(readOnly, "earlier record");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    CollectingSink sink;
    EXPECT_FALSE(OscFileWriter(sink).SaveFile(readOnly.string()));
    EXPECT_EQ(sink.texts, std::vector<std::string>{"Cannot save the file: " + readOnly.string() +
                                                  "\nno permission"});
    EXPECT_EQ(testsupport::ReadFile(readOnly), "earlier record");
    EXPECT_EQ(ModeOf(readOnly), 0444u);

    // Writable with a mode of its own: replaced, the mode kept.
    const fs::path own = dir / "own.osc";
    testsupport::WriteFile(own, "earlier record");
    ASSERT_EQ(::chmod(own.c_str(), 0660), 0);
    sink.texts.clear();
    ASSERT_TRUE(OscFileWriter(sink).SaveFile(own.string()));
    std::vector<uint8_t> written;
    ASSERT_TRUE(ReadWholeFile(own.string(), written));
    EXPECT_TRUE(written == bytes);
    EXPECT_EQ(ModeOf(own), 0660u);

    // Through a link: the link stays a link, the file it names holds the save.
    const fs::path link = dir / "Merged_data" / "link.osc";
    fs::create_directories(link.parent_path());
    fs::create_symlink("../own.osc", link);
    testsupport::WriteFile(own, "earlier record");
    ASSERT_TRUE(OscFileWriter(sink).SaveFile(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_TRUE(ReadWholeFile(own.string(), written));
    EXPECT_TRUE(written == bytes);
    EXPECT_EQ(ModeOf(own), 0660u);
    EXPECT_TRUE(sink.texts.empty());
}

// A save that the file-size limit stops fails like any other failed write, once the program lets
// the write report it (as the viewer does at its start): the save message, the earlier file
// whole, no temporary file beside it.
TEST(OscFileSave, FileSizeLimitFailsTheSave) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 2000;
    FillSyntheticRecord(o);
    const fs::path dir = testsupport::FreshDir("osc_save_limit");
    const fs::path target = dir / "limited.osc";
    testsupport::WriteFile(target, "earlier record");
    platform::IgnoreFileSizeSignal();
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = before.rlim_max < 8192 ? before.rlim_max : 8192;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    CollectingSink sink;
    errno = 0;
    const bool saved = OscFileWriter(sink).SaveFile(target.string());
    const int error = errno;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(sink.texts, std::vector<std::string>{"Cannot save the file: " + target.string() +
                                                  "\nthe file is too large"});
    EXPECT_EQ(testsupport::ReadFile(target), "earlier record");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"limited.osc"});

    // The same save without the limit replaces the file.
    sink.texts.clear();
    EXPECT_TRUE(OscFileWriter(sink).SaveFile(target.string()));
    EXPECT_GT(fs::file_size(target), 8192u);
}

// Every refused save says why on its second line: a folder in the file's place, a path through a
// file, a folder that may not be written (its permission bits holding for the superuser too).
TEST(OscFileSave, RefusedSavesGiveTheirCause) {
    ResetStoreForTest();
    SyntheticRecordOptions o;
    o.length = 100;
    FillSyntheticRecord(o);
    const fs::path dir = testsupport::FreshDir("osc_save_cause");
    fs::create_directories(dir / "folder.osc");
    testsupport::WriteFile(dir / "plain", "a file");
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        fs::path target;
        const char* cause;
    } cases[] = {
        {dir / "folder.osc", "it is a folder, not a file"},
        {dir / "plain" / "x.osc", "a part of the path is not a folder"},
        {dir / "locked" / "x.osc", "no permission"},
        {dir / "locked" / "sub" / "x.osc", "no permission"},
    };
    testsupport::PermissionBitsHold bits;
    for (const auto& c : cases) {
        CollectingSink sink;
        EXPECT_FALSE(OscFileWriter(sink).SaveFile(c.target.string())) << c.target;
        EXPECT_EQ(sink.texts, std::vector<std::string>{"Cannot save the file: " + c.target.string() +
                                                      "\n" + c.cause});
    }
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
    fs::permissions(dir / "locked", fs::perms::owner_all);
}
