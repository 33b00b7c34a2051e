#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <vector>

#include "Fixture.h"
#include "platform/Paths.h"
#include "tools/recordgen/RecordGen.h"
#include "record/OscFile.h"
#include "record/DocPaths.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "tests/viewer/ThreePhaseComtrade.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"

namespace {

void FreshDocument() {
    ResetStoreForTest();
    Store().DataFolder = "/home/u/OscData/";
    GetDocPathFlags() = DocPathFlags{};
}

// The framework's open: OnOpenDocument, then on success SetPathName with P.
std::string Open(const std::string& path) {
    DocPathsBeforeOpen(path);
    DocPathsAfterOpen(path);
    return DocPathsSetPathName(path);
}

}  // namespace

TEST(DocPaths, NewDocumentPaths) {
    FreshDocument();
    DocPathsOnNewDocument();
    EXPECT_EQ("/home/u/OscData/Merged_data/NewData.osc", Store().DocPath);
    EXPECT_EQ("/home/u/OscData/Merged_data/NewData.osc", Store().SavePath);
    EXPECT_EQ(0, GetDocPathFlags().hasFileName);
    Store().DataFolder = "/data";  // a folder without its final slash
    DocPathsOnNewDocument();
    EXPECT_EQ("/data/Merged_data/NewData.osc", Store().SavePath);
    // The system's own Windows text of the folder is mapped where files are touched.
    const char* old = std::getenv("ONDRA_DRIVE_ROOT");
    const std::string saved = old ? old : "";
    ::setenv("ONDRA_DRIVE_ROOT", "/drive", 1);
    Store().DataFolder = "C:\\OscData\\";
    DocPathsOnNewDocument();
    EXPECT_EQ("/drive/OscData/Merged_data/NewData.osc", Store().SavePath);
    EXPECT_EQ("/drive/OscData/Merged_data/rec.osc",
              MergedDataCandidate(Store().DataFolder, "/x/rec.osc"));
    if (old)
        ::setenv("ONDRA_DRIVE_ROOT", saved.c_str(), 1);
    else
        ::unsetenv("ONDRA_DRIVE_ROOT");
}

TEST(DocPaths, AcrossTheOpenSequence) {
    FreshDocument();
    RecordStore& s = Store();
    DocPathsBeforeOpen("/mnt/records/rec.osc");
    EXPECT_EQ(1, GetDocPathFlags().hasFileName);
    EXPECT_EQ("/mnt/records/rec.osc", s.DocPath);
    EXPECT_EQ("/home/u/OscData/Merged_data/rec.osc", s.SavePath);
    EXPECT_EQ("/mnt/records/", s.OpenedFolder);
    EXPECT_EQ(0, GetDocPathFlags().pathGiven);
    DocPathsAfterOpen("/mnt/records/rec.osc");
    EXPECT_EQ(1, GetDocPathFlags().pathGiven);
    EXPECT_EQ("/mnt/records/rec.osc", s.OpenedPath);
    const std::string kept = DocPathsSetPathName("/mnt/records/rec.osc");
    EXPECT_EQ("/home/u/OscData/Merged_data/rec.osc", kept);
    EXPECT_EQ(kept, s.DocPath);
    EXPECT_EQ(kept, s.SavePath);
    EXPECT_EQ(0, GetDocPathFlags().pathGiven);
    // A later SetPathName without a preceding open or save changes nothing.
    EXPECT_EQ("/elsewhere/x.osc", DocPathsSetPathName("/elsewhere/x.osc"));
    EXPECT_EQ(kept, s.DocPath);

    // The extension is compared without case.
    FreshDocument();
    EXPECT_EQ("/home/u/OscData/Merged_data/REC.OSC", Open("/r/REC.OSC"));
}

TEST(DocPaths, ACsvRecordIsNeverSavedOverItsText) {
    FreshDocument();
    const std::string kept = Open("/mnt/csv/rec.csv");
    EXPECT_EQ("/home/u/OscData/Merged_data/rec.osc", kept);
    EXPECT_EQ(kept, Store().SavePath);
    FreshDocument();
    EXPECT_EQ("/home/u/OscData/Merged_data/noext.osc", Open("/mnt/noext"));
    EXPECT_EQ("/home/u/OscData/Merged_data/a.b.osc", Open("/mnt/a.b.csv"));
}

TEST(DocPaths, LengthRules) {
    FreshDocument();
    RecordStore& s = Store();
    const std::string longPath = "/" + std::string(260, 'p') + "/r.osc";  // 256 or longer
    DocPathsBeforeOpen(longPath);
    DocPathsAfterOpen(longPath);
    EXPECT_EQ(longPath, DocPathsSetPathName(longPath));
    EXPECT_EQ("", s.DocPath);
    EXPECT_EQ("", s.SavePath);

    // A candidate of 261 characters or more keeps the path itself.
    FreshDocument();
    s.DataFolder = "/" + std::string(240, 'd') + "/";
    const std::string path = "/r/" + std::string(20, 'n') + ".osc";
    DocPathsBeforeOpen(path);
    EXPECT_EQ(path, s.SavePath);
    DocPathsAfterOpen(path);
    EXPECT_EQ(path, DocPathsSetPathName(path));
    EXPECT_EQ(path, s.DocPath);
}

TEST(DocPaths, SaveSequence) {
    FreshDocument();
    DocPathsBeforeSave("/home/u/OscData/Merged_data/rec.osc");
    EXPECT_EQ(1, GetDocPathFlags().hasFileName);
    EXPECT_EQ(1, GetDocPathFlags().pathGiven);
    EXPECT_EQ("/home/u/OscData/Merged_data/rec.osc",
              DocPathsSetPathName("/home/u/OscData/Merged_data/rec.osc"));
}

TEST(DocPaths, OpenRequestsTheFaultTimeSearchWhenSet) {
    FreshDocument();
    RecordStore& s = Store();
    s.Setting.JikoTime = 1;
    s.Setting.Vn_ch[1][2] = 9;
    DocPathsBeforeOpen("/r/a.osc");
    EXPECT_EQ(1, s.Disp.JikoFirst);
    EXPECT_EQ(6, s.Setting.Vn_ch[1][2]);
    s.Setting.JikoTime = 0;
    DocPathsBeforeOpen("/r/a.osc");
    EXPECT_EQ(0, s.Disp.JikoFirst);
}

TEST(DocPaths, Title) {
    FreshDocument();
    RecordStore& s = Store();
    EXPECT_EQ("Untitled", FormatDocumentTitle("Untitled"));  // no record loaded
    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46};
    std::memcpy(s.Header.Date, date, 7);
    s.Header.DataSample = 0;
    s.SamplingFrequency = 3200;
    std::snprintf(s.Header.GroupName, sizeof s.Header.GroupName, "G1");
    s.DocPath = "/home/u/OscData/Merged_data/rec.osc";
    GetDocPathFlags().hasFileName = 1;
    s.DateFormat = 1;
    EXPECT_EQ("2016/08/24 10:09:46.0000 G1 [/home/u/OscData/Merged_data/rec.osc]",
              FormatDocumentTitle("x"));
    s.DateFormat = 0;
    EXPECT_EQ("24/08/2016 10:09:46.0000 G1 [/home/u/OscData/Merged_data/rec.osc]",
              FormatDocumentTitle("x"));
    GetDocPathFlags().hasFileName = 0;
    s.Header.DataSample = 800;
    EXPECT_EQ("24/08/2016 10:09:46.2500 G1", FormatDocumentTitle("x"));
    // Each part decoded as what it is: the group name is record text (code page 932), the path
    // a native file name.
    platform::FixedStrCopy(s.Header.GroupName, platform::Utf8ToCp932("第1群"));
    s.DocPath = "/home/u/OscData/Merged_data/故障記録.osc";
    GetDocPathFlags().hasFileName = 1;
    EXPECT_EQ("24/08/2016 10:09:46.2500 第1群 [/home/u/OscData/Merged_data/故障記録.osc]",
              FormatDocumentTitle("x"));
    GetDocPathFlags().hasFileName = 0;
    // A group name without NUL and a huge trigger index stay bounded.
    std::memset(s.Header.GroupName, 'g', sizeof s.Header.GroupName);
    s.Header.DataSample = INT32_MAX;
    s.SamplingFrequency = 1e-300;
    const std::string t = FormatDocumentTitle("x");
    EXPECT_NE(std::string::npos, t.find(std::string(33, 'g')));
    // The offset is carried into the date, which stays within the years a date can hold, and
    // the fraction keeps its four digits.
    EXPECT_EQ(t.substr(0, 25), "31/12/9999 23:59:59.0000 ");
}

// The title's time is the trigger's own: the start's second moved on by the trigger's offset,
// carried into seconds, minutes, hours and the date; for a record of another recorder the offset
// counts from the start's whole second, so the start's fraction is not lost.
TEST(DocPaths, TitleTimeIsTheTriggers) {
    FreshDocument();
    RecordStore& s = Store();
    std::snprintf(s.Header.GroupName, sizeof s.Header.GroupName, "G1");
    GetDocPathFlags().hasFileName = 0;
    s.DateFormat = 1;
    s.SamplingFrequency = 3200;
    struct Case {
        uint8_t date[7];
        int32_t dataSample;
        const char* title;
    };
    const Case cases[] = {
        {{0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46}, 4800, "2016/08/24 10:09:47.5000 G1"},
        {{0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46}, 3200 * 74 + 1, "2016/08/24 10:11:00.0003 G1"},
        {{0x20, 0x16, 0x12, 0x31, 0x23, 0x59, 0x59}, 4800, "2017/01/01 00:00:00.5000 G1"},
        {{0x20, 0x16, 0x08, 0x24, 0x10, 0x09, 0x46}, -800, "2016/08/24 10:09:45.7500 G1"},
    };
    for (const Case& c : cases) {
        std::memcpy(s.Header.Date, c.date, 7);
        s.Header.DataSample = c.dataSample;
        EXPECT_EQ(FormatDocumentTitle("x"), c.title) << c.dataSample;
    }

    // 17:37:12.422969, the trigger 1.5 s later: 17:37:13.922969.
    const testrec::ComtradeTexts t = testrec::ThreePhaseComtrade(
        1600, 1500, "BUS", "LINE", [](int, int) { return 1.0; }, "17:37:12.422969");
    comtrade::Record r;
    std::string error;
    ASSERT_TRUE(testrec::ParseComtrade(t, r, error)) << error;
    ASSERT_TRUE(comtrade::MapIntoStore(r, comtrade::DefaultSelection(r), error)) << error;
    ASSERT_EQ(s.Header.DataSample, 1500);
    EXPECT_EQ(FormatDocumentTitle("x"), "2024/02/01 17:37:13.9229 R7");
    comtrade::CurrentImport() = comtrade::ImportInfo{};
}

TEST(DocPaths, ACsvRecordOpenedAndSavedLeavesItsTextAlone) {
    FreshDocument();
    RecordStore& s = Store();
    s.DataFolder = TestTempDir() + "/csvsave_" + std::to_string(::getpid()) + "/OscData/";
    const std::string folder = TestTempDir() + "/csvsave_" + std::to_string(::getpid()) + "/in/";
    ASSERT_TRUE(platform::EnsureDirectory(folder));
    const std::string csvPath = folder + "rec.csv";
    SyntheticRecordOptions o;
    o.length = 200;
    o.trigger = 50;
    const std::string text = MakeSyntheticCsv(o);
    ASSERT_TRUE(
        WriteFileAtomically(csvPath, reinterpret_cast<const uint8_t*>(text.data()), text.size()));

    CollectingSink sink;
    DocPathsBeforeOpen(csvPath);
    ASSERT_TRUE(OscFileReader(sink).LoadFile(csvPath));
    DocPathsAfterOpen(csvPath);
    const std::string target = DocPathsSetPathName(csvPath);
    EXPECT_EQ(s.DataFolder + "Merged_data/rec.osc", target);

    s.Setting.bModified = 1;
    DocPathsBeforeSave(target);
    ASSERT_TRUE(OscFileWriter(sink).SaveFile(target));
    std::vector<uint8_t> after;
    ASSERT_TRUE(ReadWholeFile(csvPath, after));
    EXPECT_EQ(text, std::string(after.begin(), after.end()));
    ResetStoreForTest();
    ASSERT_TRUE(OscFileReader(sink).LoadFile(target));
    EXPECT_EQ(200, s.Header.Length);
    EXPECT_EQ(SyntheticAnalog(o, 4, 120), s.Analog[4][120]);
    EXPECT_TRUE(sink.texts.empty());
}

// The record's file follows what was last read or written: an opened waveform data file until a
// save, then the saved file; a CSV text record has none until it is saved, a new record none.
TEST(DocPaths, RecordFileIsTheFileLastReadOrWritten) {
    FreshDocument();
    RecordStore& s = Store();
    struct Step {
        const char* what;  // "open", "open csv", "save", "new"
        const char* path;
        const char* recordFile;
    } steps[] = {
        {"open", "/mnt/records/rec.osc", "/mnt/records/rec.osc"},
        {"save", "/home/u/OscData/Merged_data/rec.osc", "/home/u/OscData/Merged_data/rec.osc"},
        {"open csv", "/mnt/records/text.csv", ""},
        {"save", "/home/u/OscData/Merged_data/text.osc", "/home/u/OscData/Merged_data/text.osc"},
        {"open", "/mnt/records/other.osc", "/mnt/records/other.osc"},
        {"new", "", ""},
    };
    for (const Step& st : steps) {
        const std::string what = st.what;
        if (what == "new") {
            DocPathsOnNewDocument();
        } else if (what == "save") {
            DocPathsBeforeSave(st.path);
            DocPathsAfterSave(st.path);
            DocPathsSetPathName(st.path);
        } else {
            DocPathsBeforeOpen(st.path);
            DocPathsAfterOpen(st.path, what == "open csv");
            DocPathsSetPathName(st.path);
        }
        EXPECT_EQ(st.recordFile, s.RecordFile) << what << " " << st.path;
    }
    // After an open the document path is the "Merged_data" candidate, not the file read.
    DocPathsBeforeOpen("/mnt/records/rec.osc");
    DocPathsAfterOpen("/mnt/records/rec.osc");
    DocPathsSetPathName("/mnt/records/rec.osc");
    EXPECT_EQ("/home/u/OscData/Merged_data/rec.osc", s.DocPath);
    EXPECT_EQ("/mnt/records/rec.osc", s.RecordFile);
}

// The record's own file, for people and for files named after it: the file opened, the
// waveform data file once saved, nothing for a new record; a CSV text record stays its CSV file
// until it is saved.
TEST(DocPaths, TheRecordsOwnFileAndFilesBesideIt) {
    FreshDocument();
    DocPathsOnNewDocument();
    EXPECT_EQ(RecordSourcePath(), "");
    EXPECT_EQ(BesideTheRecord(".pdf"), "");
    Open("/mnt/records/rec.2024.osc");
    EXPECT_EQ(RecordSourcePath(), "/mnt/records/rec.2024.osc");
    EXPECT_EQ(BesideTheRecord(".pdf"), "/mnt/records/rec.2024.pdf");
    DocPathsBeforeSave("/home/u/OscData/Merged_data/rec.2024.osc");
    DocPathsAfterSave("/home/u/OscData/Merged_data/rec.2024.osc");
    EXPECT_EQ(RecordSourcePath(), "/home/u/OscData/Merged_data/rec.2024.osc");
    DocPathsBeforeOpen("/mnt/csv/text.csv");
    DocPathsAfterOpen("/mnt/csv/text.csv", true);
    EXPECT_EQ(RecordSourcePath(), "/mnt/csv/text.csv");
    EXPECT_EQ(BesideTheRecord(".pdf"), "/mnt/csv/text.pdf");
    DocPathsOnNewDocument();
    EXPECT_EQ(RecordSourcePath(), "");
    // A name that is all extension keeps it; a name without one gets the new one.
    Open("/mnt/.osc");
    EXPECT_EQ(BesideTheRecord(".pdf"), "/mnt/.osc.pdf");
    Open("noext");
    EXPECT_EQ(BesideTheRecord(".pdf"), "noext.pdf");
}
