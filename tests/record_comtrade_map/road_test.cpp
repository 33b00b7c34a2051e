// The whole road of a COMTRADE record for a program: a load again keeps the channels and takes
// the code page asked for, and a refusal names the files as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/MessageSink.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "record/ComtradeImport.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;
using namespace comtrade;

namespace {

// A record of four analog (Ua, Ub, Uc, In) and two digital channels whose station and circuit
// are GB18030 ("南瑞继保", "220kV线路").
std::string WriteGbRecord(const fs::path& dir) {
    const std::string station = "\xc4\xcf\xc8\xf0\xbc\xcc\xb1\xa3";
    const std::string circuit = "220kV\xcf\xdf\xc2\xb7";
    std::string cfg = station + ",R1,1999\r\n6,4A,2D\r\n";
    const char* names[4] = {"Ua", "Ub", "Uc", "In"};
    const char* phases[4] = {"A", "B", "C", "N"};
    for (int i = 0; i < 4; ++i)
        cfg += std::to_string(i + 1) + "," + names[i] + "," + phases[i] + "," + circuit +
               ",kV,0.01,0,0,-32767,32767,1,1,P\r\n";
    cfg += "1,Trip,," + circuit + ",0\r\n2,Reclose,," + circuit + ",0\r\n";
    cfg += "50\r\n1\r\n1000,40\r\n01/02/2024,03:04:05.000000\r\n01/02/2024,03:04:05.010000\r\n"
           "ASCII\r\n1\r\n";
    std::string dat;
    for (int j = 0; j < 40; ++j)
        dat += std::to_string(j + 1) + "," + std::to_string(j * 1000) + ",100,-50,-50,3,0,1\r\n";
    const fs::path path = dir / "gb.cfg";
    testsupport::WriteFile(path, cfg);
    testsupport::WriteFile(dir / "gb.dat", dat);
    return path.string();
}

std::vector<std::string> StoredAnalogNames() {
    std::vector<std::string> out;
    for (int c = 0; c < kAnalogChannels; ++c) {
        const std::string name = platform::FixedStr(Store().Channels[c].Name);
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

}  // namespace

// The first load guesses the code page and keeps what it mapped; a load again with a kept
// selection takes its channels (those the files still have, in its order) and its code page.
TEST(ComtradeRoad, LoadAgainKeepsTheChannelsInAnotherCodePage) {
    const fs::path dir = testsupport::FreshDir("ctroad_again");
    const std::string path = WriteGbRecord(dir);
    CollectingSink sink;
    ASSERT_TRUE(LoadComtrade(path, sink, nullptr)) << (sink.shown.empty() ? "" : sink.shown[0]);
    const ImportInfo first = CurrentImport();
    EXPECT_EQ(first.path, path);
    EXPECT_TRUE(first.textsInCodePage);
    EXPECT_EQ(first.selection.codePage, "GB18030");
    EXPECT_TRUE(first.dataPath.empty());
    const std::string gbStation = platform::FixedStr(Store().Header.SSName);
    EXPECT_EQ(gbStation.rfind(platform::Utf8ToCp932("南瑞"), 0), 0u) << gbStation;

    struct Case {
        std::vector<int> analog, digital;
        std::string codePage;
        std::vector<int> wantAnalog;
        std::string wantCodePage;
        std::vector<std::string> names;
    } cases[] = {
        {{2, 0}, {1}, "CP1252/Latin-1", {2, 0}, "CP1252/Latin-1", {"Uc", "Ua"}},
        // Channels the files no longer have are dropped; a code page not offered is guessed.
        {{7, 1}, {}, "EBCDIC", {1}, "GB18030", {"Ub"}},
        // None left: the default selection.
        {{9}, {5}, "CP1251", first.selection.analog, "CP1251", {"Ua", "Ub", "Uc", "In"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        LoadChoices choices;
        choices.selection = Selection{c.analog, c.digital, c.codePage};
        ASSERT_TRUE(LoadComtrade(path, sink, nullptr, choices));
        EXPECT_EQ(CurrentImport().selection.analog, c.wantAnalog);
        EXPECT_EQ(CurrentImport().selection.codePage, c.wantCodePage);
        EXPECT_EQ(StoredAnalogNames(), c.names);
        EXPECT_EQ(platform::FixedStr(Store().Header.SSName) == gbStation,
                  c.wantCodePage == "GB18030");
    }
    EXPECT_TRUE(sink.shown.empty());
}

// A refusal's message reaches the sink whole in UTF-8 (a Chinese file name keeps its
// characters), and in code page 932 as far as that code page spells it.
TEST(ComtradeRoad, RefusalsNameTheFilesAsTheyAre) {
    const fs::path dir = testsupport::FreshDir("ctroad_names");
    const fs::path cfg = dir / "220kV线路.cfg";
    fs::copy_file(WriteGbRecord(dir), cfg);
    CollectingSink sink;
    EXPECT_FALSE(LoadComtrade(cfg.string(), sink, nullptr));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_NE(sink.shown[0].find("220kV线路"), std::string::npos) << sink.shown[0];
    EXPECT_EQ(sink.texts[0], platform::Utf8ToCp932(sink.shown[0]));
}

// An unattended load (a converter, scripted steps) of a configuration whose data file has
// another name is refused with the data files its folder holds; named, the data file is read.
TEST(ComtradeRoad, ADataFileOfAnotherNameIsTakenOnlyWhenNamed) {
    const fs::path dir = testsupport::FreshDir("ctroad_other_data");
    const fs::path cfg = dir / "feeder.cfg";
    fs::rename(WriteGbRecord(dir), cfg);
    fs::rename(dir / "gb.dat", dir / "Feeder 7.DAT");
    CollectingSink sink;
    EXPECT_FALSE(LoadComtrade(cfg.string(), sink, nullptr));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_NE(sink.shown[0].find("Feeder 7.DAT"), std::string::npos) << sink.shown[0];
    LoadChoices choices;
    choices.dataPath = (dir / "Feeder 7.DAT").string();
    ASSERT_TRUE(LoadComtrade(cfg.string(), sink, nullptr, choices));
    EXPECT_EQ(Store().Header.Length, 40);
    EXPECT_EQ(CurrentImport().dataPath, choices.dataPath);
    EXPECT_EQ(sink.shown.size(), 1u);
}
