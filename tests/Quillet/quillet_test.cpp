// The COMTRADE writer library through its one entry point: a generated record exported and read
// back with the test's own reader of the standard, values checked against the viewer's
// instantaneous values; bad inputs refused without a file written; the caller's record left
// alone.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Quillet/ComtradeWriter.h"
#include "Quillet/Quillet.h"
#include "common/MessageSink.h"
#include "common/Units.h"
#include "platform/Encoding.h"
#include "platform/FixedStr.h"
#include "platform/Registry.h"
#include "plugin/ValueRules.h"
#include "record/ChannelClip.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/Quillet/ComtradeReader.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/DemoRecord.h"
#include "tools/recordgen/RecordGen.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsKey =
    "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Ondra\\Settings";

class QuilletTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = testsupport::FreshDir(std::string("quillet_") + info->name());
        fs::create_directories(dir / "drive");
        fs::create_directories(dir / "out");
        setenv("ONDRA_REGISTRY", (dir / "registry.reg").c_str(), 1);
        setenv("ONDRA_DRIVE_ROOT", (dir / "drive").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ONDRA_REGISTRY");
        unsetenv("ONDRA_DRIVE_ROOT");
    }

    int Export(const fs::path& input, const std::string& folder) {
        std::string in = input.string(), out = folder;
        return QL_Quillet(in.data(), out.data());
    }
    std::string OutFolder() const { return (dir / "out").string() + "/"; }
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "out"))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir;
};

// A generated fault record with the unit codes, ratios, names and edge samples the writer must
// carry, written as a waveform data file through the test's own store.
fs::path WriteTestRecord(const fs::path& path) {
    SyntheticRecordOptions o;
    o.length = 3200;
    o.frequency = 3200;
    o.trigger = 800;
    FillSyntheticRecord(o);
    RecordStore& s = Store();
    const uint8_t date[7] = {0x20, 0x16, 0x08, 0x24, 0x23, 0x59, 0x59};
    std::memcpy(s.Header.Date, date, sizeof date);
    s.Header.DataSample = 4000;  // 1.25 s after the start: the trigger falls on the next day
    platform::FixedStrCopy(s.Channels[0].Name, sizeof s.Channels[0].Name,
                           platform::Utf8ToCp932("  母線電圧 Va  "));
    s.Channels[0].Unit = 128;  // kV
    s.Channels[0].RatioOsc = 66;
    s.Channels[0].RatioRy = 0;  // counts as 1
    s.Channels[1].Unit = 65;    // mA, kept as the viewer shows it
    s.Channels[1].RatioOsc = 0;
    s.Channels[1].RatioRy = 3;
    s.Analog[2][5] = -32768;
    s.Analog[2][6] = 32767;
    StoreF64(reinterpret_cast<char*>(&s.Channels[3]) + offsetof(OscChannelRecord, Conv), 0.0);
    s.Channels[4].Unit = 113;  // scaled mA
    s.Channels[5].Unit = 129;  // kA
    s.Channels[5].RatioOsc = 400;
    s.Channels[5].RatioRy = 5;
    s.Channels[6].Unit = 200;  // a recorder unit: the offset is added
    s.Channels[6].Offset = 2.5f;
    platform::FixedStrCopy(s.Channels[kAnalogChannels + 1].Name,
                           sizeof s.Channels[kAnalogChannels + 1].Name, "CB open,52a");
    platform::FixedStrCopy(s.Channels[kAnalogChannels + 2].Name,
                           sizeof s.Channels[kAnalogChannels + 2].Name, "   ");
    for (int n = 0; n < o.length; n += 7) SetDigitalSample(s.Digital[20], n, true);
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// The record as the viewer holds it after opening the file (in the test's own store).
void LoadIntoOwnStore(const fs::path& path) {
    SilentSink sink;
    OscFileReader reader(sink);
    ASSERT_TRUE(reader.LoadFile(path.string()));
}

struct RatioSide {
    int hensei;
    const char* ps;
};

TEST_F(QuilletTest, ExportReadsBackAsTheViewersInstantaneousValuesOnEachRatioSide) {
    const fs::path input = WriteTestRecord(dir / "fault 1.osc");
    for (const RatioSide side : {RatioSide{0, "P"}, RatioSide{1, "S"}, RatioSide{2, "S"}}) {
        SCOPED_TRACE(side.hensei);
        ASSERT_TRUE(
            platform::RegSetString(kSettingsKey, "HenseiType", std::to_string(side.hensei)));
        ASSERT_EQ(Export(input, OutFolder()), 0);
        LoadIntoOwnStore(input);
        const RecordStore& s = Store();

        comtrade_check::Config cfg;
        std::string error;
        ASSERT_TRUE(
            comtrade_check::ParseConfig(testsupport::ReadFile(dir / "out" / "fault 1.cfg"), cfg, error))
            << error;
        EXPECT_EQ(cfg.station, "SS1");
        EXPECT_EQ(cfg.device, "G1");
        EXPECT_EQ(cfg.revision, 1999);
        EXPECT_EQ(cfg.fileType, "BINARY");
        EXPECT_EQ(cfg.nrates, 1);
        EXPECT_EQ(cfg.rate, 3200.0);
        EXPECT_EQ(cfg.endSample, 3200);
        EXPECT_EQ(cfg.lineFrequency, 50.0);
        EXPECT_EQ(cfg.timeMult, 1.0);
        EXPECT_EQ(cfg.firstTime, "24/08/2016,23:59:59.000000");
        EXPECT_EQ(cfg.triggerTime, "25/08/2016,00:00:00.250000");  // 4000 / 3200 s later

        // Every analog channel with a conversion factor; channel 4 (index 3) has none.
        std::vector<int> channels;
        for (int c = 0; c < kAnalogChannels; ++c)
            if (c != 3) channels.push_back(c);
        ASSERT_EQ(cfg.analog.size(), channels.size());
        EXPECT_EQ(cfg.analog[0].id, "母線電圧 Va");
        EXPECT_EQ(cfg.analog[0].ccbm, "Va");
        const char* units[] = {"V", "mA", "V", "A", "A", "", "A"};  // channels 0-2, 4-7
        for (int i = 0; i < 7; ++i) EXPECT_EQ(cfg.analog[i].unit, units[i]) << i;
        for (const comtrade_check::Analog& a : cfg.analog) {
            EXPECT_EQ(a.ps, side.ps);
            EXPECT_EQ(a.secondary, 1.0);
        }
        // The ratio of the side in use; a ratio of 0 counts as 1.
        EXPECT_EQ(cfg.analog[0].primary, side.hensei == 2 ? 1.0 : 66.0);
        EXPECT_EQ(cfg.analog[1].primary, side.hensei == 2 ? 3.0 : 1.0);
        EXPECT_EQ(cfg.analog[4].primary, side.hensei == 2 ? 5.0 : 400.0);

        // Every named digital channel: all but the third (blank name).
        ASSERT_EQ(cfg.digital.size(), 31u);
        EXPECT_EQ(cfg.digital[0].id, "DI01");
        EXPECT_EQ(cfg.digital[1].id, "CB open 52a");
        EXPECT_EQ(cfg.digital[2].id, "DI04");

        std::vector<comtrade_check::Sample> samples;
        ASSERT_TRUE(comtrade_check::ReadBinaryData(
            cfg, testsupport::ReadFile(dir / "out" / "fault 1.dat"), samples));
        ASSERT_EQ(samples.size(), 3200u);
        for (size_t i = 0; i < channels.size(); ++i) {
            const int c = channels[i];
            const OscChannelRecord& ch = s.Channels[c];
            const comtrade_check::Analog& a = cfg.analog[i];
            const double scale = plugin::ChannelScale(ch, side.hensei);
            const double offset = ch.Unit >= 144 ? ch.Offset : 0.0;
            int lo = 32767, hi = -32768;
            for (int n = 0; n < 3200; ++n) {
                const int16_t x = samples[n].analog[i];
                ASSERT_NE(x, -32768) << "missing-data value written";
                lo = std::min<int>(lo, x);
                hi = std::max<int>(hi, x);
                const double viewer = s.Analog[c][n] * scale + offset;
                const double tolerance =
                    s.Analog[c][n] == -32768 ? std::abs(a.a) * 1.0000001 : std::abs(a.a) * 1e-3;
                ASSERT_NEAR(a.a * x + a.b, viewer, tolerance) << "channel " << c << " n " << n;
            }
            EXPECT_EQ(a.min, lo);
            EXPECT_EQ(a.max, hi);
        }
        for (int n = 0; n < 3200; ++n) {
            ASSERT_EQ(samples[n].number, static_cast<uint32_t>(n + 1));
            ASSERT_EQ(samples[n].timestamp, static_cast<uint32_t>(std::llround(n * 312.5)));
            for (size_t k = 0; k < cfg.digital.size(); ++k) {
                const int d = static_cast<int>(k < 2 ? k : k + 1);
                ASSERT_EQ(samples[n].digital[k], GetDigitalSample(s.Digital[d], n))
                    << "digital " << d << " n " << n;
            }
        }
    }
}

// A merged record: channels pasted from other records start at other elements of their buffers.
// The files carry the samples the viewer shows, on the common time axis.
TEST_F(QuilletTest, MergedRecordIsExportedOnTheCommonTimeAxis) {
    SyntheticRecordOptions o;
    o.length = 3200;
    o.frequency = 3200;
    o.trigger = 800;
    RecordStore& s = Store();
    auto select = [&](std::initializer_list<int> channels) {
        for (int& on : s.Disp.Select) on = 0;
        for (int c : channels) s.Disp.Select[c] = 1;
    };
    // Where a block comes from: its own samples (analog c: 20000 + 1000 c + n % 900, digital
    // channel 3 on at every fifth sample), copied with cursor 0 at `cursor`.
    auto blockOf = [&](std::vector<int> channels, int cursor) {
        FillSyntheticRecord(o);
        for (int c = 0; c < kAnalogChannels; ++c)
            for (int n = 0; n < o.length; ++n)
                s.Analog[c][n] = static_cast<int16_t>(20000 + 1000 * (c % 8) + n % 900);
        std::memset(s.Digital[3], 0, sizeof s.Digital[3]);
        for (int n = 0; n < o.length; n += 5) SetDigitalSample(s.Digital[3], n, true);
        platform::FixedStrCopy(s.Channels[kAnalogChannels + 3].Name,
                               sizeof s.Channels[kAnalogChannels + 3].Name, "Pasted trip");
        s.Disp.NewLine[0] = cursor;
        return clip::BuildChannelClip(s, channels);
    };
    const std::vector<uint8_t> voltages = blockOf({0, 1, 2}, 50);
    const std::vector<uint8_t> trip = blockOf({kAnalogChannels + 3}, 20);

    FillSyntheticRecord(o);
    s.Disp.DcChannelsShown = kDigitalChannels;
    for (int& c : s.Disp.NewLine) c = 0;
    select({0, 1, 2});
    ASSERT_EQ(clip::PasteChannelClip(s, voltages.data(), voltages.size()).outcome,
              clip::PasteOutcome::Pasted);
    select({kAnalogChannels + 3});
    ASSERT_EQ(clip::PasteChannelClip(s, trip.data(), trip.size()).outcome,
              clip::PasteOutcome::Pasted);
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    const fs::path input = dir / "merged.osc";
    testsupport::WriteFile(input, std::string(bytes.begin(), bytes.end()));

    ASSERT_EQ(Export(input, OutFolder()), 0);
    LoadIntoOwnStore(input);
    // The record as the viewer holds it: the pasted channels start later in their buffers.
    ASSERT_EQ(s.StartIndex[0], 50);
    ASSERT_EQ(s.StartIndex[3], 0);
    ASSERT_EQ(s.StartIndex[kAnalogChannels + 3], 20);
    ASSERT_EQ(s.CommonLength, 3150);

    comtrade_check::Config cfg;
    std::string error;
    ASSERT_TRUE(
        comtrade_check::ParseConfig(testsupport::ReadFile(dir / "out" / "merged.cfg"), cfg, error))
        << error;
    EXPECT_EQ(cfg.endSample, 3150);
    ASSERT_EQ(cfg.analog.size(), 16u);
    ASSERT_EQ(cfg.digital.size(), 32u);
    EXPECT_EQ(cfg.digital[3].id, "Pasted trip");
    std::vector<comtrade_check::Sample> samples;
    ASSERT_TRUE(
        comtrade_check::ReadBinaryData(cfg, testsupport::ReadFile(dir / "out" / "merged.dat"), samples));
    ASSERT_EQ(samples.size(), 3150u);
    // The first exported sample of a pasted voltage is the one 50 samples into its block.
    EXPECT_EQ(samples[0].analog[0], 20000 + 50);
    for (int c = 0; c < kAnalogChannels; ++c) {
        const comtrade_check::Analog& a = cfg.analog[size_t(c)];
        const OscChannelRecord& ch = s.Channels[c];
        const double scale = plugin::ChannelScale(ch, 0);
        for (int p = 0; p < s.CommonLength; ++p) {
            const double viewer = s.Analog[c][s.StartIndex[c] + p] * scale;
            ASSERT_NEAR(a.a * samples[size_t(p)].analog[size_t(c)] + a.b, viewer,
                        std::abs(a.a) * 1e-3)
                << "channel " << c << " p " << p;
        }
    }
    for (int d = 0; d < kDigitalChannels; ++d)
        for (int p = 0; p < s.CommonLength; ++p)
            ASSERT_EQ(samples[size_t(p)].digital[size_t(d)],
                      GetDigitalSample(s.Digital[d], s.StartIndex[kAnalogChannels + d] + p))
                << "digital " << d << " p " << p;
    EXPECT_TRUE(samples[0].digital[3]) << "pasted sample 20 is on";
    EXPECT_FALSE(samples[1].digital[3]);
    EXPECT_TRUE(samples[5].digital[3]);
}

TEST_F(QuilletTest, ExportLeavesTheCallersRecordAlone) {
    const fs::path input = WriteTestRecord(dir / "a.osc");
    SyntheticRecordOptions other;
    other.length = 1000;
    other.fault = false;
    FillSyntheticRecord(other);
    const int16_t before = Store().Analog[0][123];
    ASSERT_EQ(Export(input, OutFolder()), 0);
    EXPECT_EQ(Store().Header.Length, 1000);
    EXPECT_EQ(Store().Analog[0][123], before);
    EXPECT_EQ(platform::FixedStr(Store().Channels[0].Name), "Line1 Va");
}

// Reading the record's recorder unit names (a channel of unit 200) writes nothing to the
// settings store: without a store there is still none afterwards, and a store that names no
// units gains no unit keys.
TEST_F(QuilletTest, ExportLeavesTheSettingsStoreAlone) {
    const fs::path input = WriteTestRecord(dir / "a.osc");
    ASSERT_FALSE(fs::exists(dir / "registry.reg"));
    ASSERT_EQ(Export(input, OutFolder()), 0);
    EXPECT_FALSE(fs::exists(dir / "registry.reg"));
    ASSERT_TRUE(platform::RegSetString(kSettingsKey, "HenseiType", "0"));
    const std::string before = testsupport::ReadFile(dir / "registry.reg");
    ASSERT_EQ(Export(input, OutFolder()), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "registry.reg"), before);
    const std::string units = "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\TalvorSystem";
    EXPECT_FALSE(platform::RegKeyExists(units + "\\ConRbq5\\UnitName"));
}

// A recorder unit is written by the name the settings store gives its code, for every channel
// of that unit: channels sharing a unit, a second unit, and a unit the store does not name.
TEST_F(QuilletTest, RecorderUnitsAreWrittenByTheirNamesInTheSettingsStore) {
    ASSERT_TRUE(AddUnitName(200, "kW"));
    ASSERT_TRUE(AddUnitName(201, "Hz"));
    const fs::path input = WriteTestRecord(dir / "units.osc");
    RecordStore& s = Store();
    const uint16_t units[] = {201, 200, 202, 200};  // channels 7-10
    for (int i = 0; i < 4; ++i) s.Channels[7 + i].Unit = units[i];
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    testsupport::WriteFile(input, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(Export(input, OutFolder()), 0);

    comtrade_check::Config cfg;
    std::string error;
    ASSERT_TRUE(comtrade_check::ParseConfig(testsupport::ReadFile(dir / "out" / "units.cfg"), cfg,
                                            error))
        << error;
    // Channel 4 (index 3) has no conversion factor and is left out: channel c is at c - 1.
    ASSERT_GE(cfg.analog.size(), 10u);
    const char* expected[] = {"kW", "Hz", "kW", "", "kW"};  // channels 6-10
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cfg.analog[5 + i].unit, expected[i]) << 6 + i;
}

// Full texts given with the record replace the stored ones, made safe as fields; a recorder
// unit takes its full text, a unit the values are scaled to keeps its own; stamps replace the
// header's only in the configuration's form; a revision 2013 file carries its codes.
TEST_F(QuilletTest, FullTextsReplaceTheStoredOnes) {
    LoadIntoOwnStore(WriteTestRecord(dir / "full.osc"));
    QL_FullTexts t{};
    t.station = " Estação, Norte ";
    t.names[0] = "母线电压 Va";
    t.names[kAnalogChannels + 1] = "Trip\t52a";
    t.units[0] = "kV";    // the values are written in V
    t.units[6] = "kW/h";  // a recorder unit
    t.start = "24/08/2016,23:59:59.123456";
    t.trigger = "25/08/2016,00:00:00.373456";
    quillet::ComtradeFiles files;
    ASSERT_TRUE(quillet::BuildComtrade(Store(), 0, files, &t));
    comtrade_check::Config cfg;
    std::string error;
    ASSERT_TRUE(comtrade_check::ParseConfig(files.cfg, cfg, error)) << error;
    EXPECT_EQ(cfg.station, "Estação  Norte");
    EXPECT_EQ(cfg.device, platform::Cp932ToUtf8(platform::FixedStr(Store().Header.GroupName)));
    EXPECT_EQ(cfg.revision, 1999);
    EXPECT_EQ(cfg.analog.at(0).id, "母线电压 Va");
    EXPECT_EQ(cfg.analog.at(1).id, platform::Cp932ToUtf8(platform::FixedStr(Store().Channels[1].Name)));
    EXPECT_EQ(cfg.analog.at(0).unit, "V");
    EXPECT_EQ(cfg.analog.at(5).unit, "kW/h");  // channel 4 is left out
    bool trip = false;
    for (const comtrade_check::Digital& d : cfg.digital) trip = trip || d.id == "Trip 52a";
    EXPECT_TRUE(trip);
    EXPECT_EQ(cfg.firstTime, t.start);
    EXPECT_EQ(cfg.triggerTime, t.trigger);

    struct Case {
        const char* start;
        const char* trigger;
        int revision;
        const char* firstTime;  // written
    };
    const Case cases[] = {
        {"24/08/2016,23:59:59.1234567", t.trigger, 1999, "24/08/2016,23:59:59.000000"},
        {"24/08/2016,23:59:59.123456789", t.trigger, 1999, "24/08/2016,23:59:59.000000"},
        {t.start, nullptr, 1999, "24/08/2016,23:59:59.000000"},
        {"24/08/2016,23:59:59.123456789", "25/08/2016,00:00:00.373456789", 2013,
         "24/08/2016,23:59:59.123456789"},
        {"24/08/2016 23:59:59.123456", t.trigger, 1999, "24/08/2016,23:59:59.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        QL_FullTexts u{};
        u.start = c.start;
        u.trigger = c.trigger;
        u.revision = c.revision;
        u.timeCode = "+5h30";
        u.leapSecond = 1;
        ASSERT_TRUE(quillet::BuildComtrade(Store(), 0, files, &u));
        const std::string line = "\r\n" + std::string(c.firstTime) + "\r\n";
        EXPECT_NE(files.cfg.find(line), std::string::npos) << files.cfg;
        const std::string tail = "\r\nBINARY\r\n1\r\n";
        if (c.revision == 2013) {
            EXPECT_NE(files.cfg.find(",2013\r\n"), std::string::npos);
            EXPECT_EQ(files.cfg.substr(files.cfg.size() - tail.size() - 14),
                      tail + "+5h30,0\r\n0,1\r\n");
        } else {
            EXPECT_EQ(files.cfg.substr(files.cfg.size() - tail.size()), tail);
        }
    }
}

TEST_F(QuilletTest, WindowsOutputFolderMapsToTheDriveRoot) {
    const fs::path input = WriteTestRecord(dir / "rec.osc");
    fs::create_directories(dir / "drive" / "Comtrade");
    ASSERT_EQ(Export(input, "C:\\Comtrade\\"), 0);
    EXPECT_TRUE(fs::is_regular_file(dir / "drive" / "Comtrade" / "rec.cfg"));
    EXPECT_TRUE(fs::is_regular_file(dir / "drive" / "Comtrade" / "rec.dat"));
}

TEST_F(QuilletTest, BadInputsReturnNonZeroAndWriteNothing) {
    const fs::path good = WriteTestRecord(dir / "good.osc");
    const std::string bytes = testsupport::ReadFile(good);
    std::string longLength = bytes;
    const int32_t tooLong = kMaxSamples + 1;
    std::memcpy(longLength.data() + offsetof(OscFileHeader, Length), &tooLong, 4);
    std::string noRate = bytes;
    const int32_t zero = 0;
    std::memcpy(noRate.data() + offsetof(OscFileHeader, Sample), &zero, 4);
    struct Case {
        const char* name;
        std::string contents;
        bool create;
    };
    const Case cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"garbage", std::string(5000, '\x5a'), true},
        {"header only", bytes.substr(0, 256), true},
        {"cut off in the samples", bytes.substr(0, bytes.size() * 3 / 5), true},
        {"cut off by one byte", bytes.substr(0, bytes.size() - 1), true},
        {"length past the buffers", longLength, true},
        {"no sampling frequency", noRate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / "bad.osc";
        fs::remove(input);
        if (c.create) testsupport::WriteFile(input, c.contents);
        EXPECT_NE(Export(input, OutFolder()), 0);
        EXPECT_TRUE(OutFiles().empty());
    }
    // A folder that does not exist: refused, nothing made.
    EXPECT_NE(Export(good, (dir / "nowhere").string() + "/"), 0);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    // Null and empty arguments.
    std::string path = good.string();
    EXPECT_NE(QL_Quillet(nullptr, path.data()), 0);
    EXPECT_NE(QL_Quillet(path.data(), nullptr), 0);
    std::string empty;
    EXPECT_NE(QL_Quillet(path.data(), empty.data()), 0);
}

// The record the damaged files are made from: 400 samples at 3200 Hz.
std::vector<uint8_t> RecordToDamage() {
    SyntheticRecordOptions o;
    o.length = 400;
    o.frequency = 3200;
    o.trigger = 100;
    return MakeSyntheticOscFile(o);
}

// A copy of good with one to eight bytes changed, half of them in its first `front` bytes.
std::string DamagedCopy(const std::vector<uint8_t>& good, std::mt19937& rng, size_t front) {
    std::string bytes(good.begin(), good.end());
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < flips; ++k) {
        const size_t at = rng() % 2 ? rng() % front : rng() % bytes.size();
        bytes[at] = static_cast<char>(rng());
    }
    return bytes;
}

// The converter loads a record without its computed channels, which it never writes: its files
// are those built from the record as the viewer loads it, computed channels and all, for the
// record on every ratio side and for damaged copies (a damaged channel block among them).
TEST_F(QuilletTest, FilesOfALoadWithoutComputedChannelsAreThoseOfAFullLoad) {
    const std::vector<uint8_t> good = RecordToDamage();
    std::vector<std::string> inputs{std::string(good.begin(), good.end())};
    std::mt19937 rng(20261216);
    for (int round = 0; round < 80; ++round) inputs.push_back(DamagedCopy(good, rng, 0x1000));
    int compared = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(inputs[i].data());
        const size_t size = inputs[i].size();
        for (int side = 0; side <= 2; ++side) {
            quillet::ComtradeFiles built;
            if (quillet::BuildComtradeOfFile(bytes, size, side, built) != quillet::kExported)
                continue;
            for (int k = 0; k < kComputedChannels; ++k)
                EXPECT_EQ(Store().Channels[kStoredChannels + k].Length, 0) << i;
            SilentSink sink;
            ASSERT_TRUE(OscFileReader(sink).Load(bytes, size)) << i;
            quillet::ComtradeFiles expected;
            ASSERT_TRUE(quillet::BuildComtrade(Store(), side, expected)) << i;
            EXPECT_EQ(built.cfg, expected.cfg) << i << " side " << side;
            ASSERT_EQ(built.datSize, expected.datSize) << i;
            EXPECT_EQ(std::memcmp(built.dat.get(), expected.dat.get(), built.datSize), 0) << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 120);
}

// Damaged files of every kind: the library returns, and when it reports success the files it
// wrote read back as a whole configuration and a data file of whole records.
TEST_F(QuilletTest, DamagedFilesNeverCrashAndSuccessMeansReadableFiles) {
    const std::vector<uint8_t> good = RecordToDamage();
    std::mt19937 rng(20261215);
    const fs::path input = dir / "damaged.osc";
    for (int round = 0; round < 150; ++round) {
        // Mostly the header, directory and channel records, where counts and offsets live.
        testsupport::WriteFile(input, DamagedCopy(good, rng, 0x100));
        const int result = Export(input, OutFolder());
        if (result == 0) {
            comtrade_check::Config cfg;
            std::string error;
            ASSERT_TRUE(comtrade_check::ParseConfig(testsupport::ReadFile(dir / "out" / "damaged.cfg"),
                                              cfg, error))
                << "round " << round << ": " << error;
            std::vector<comtrade_check::Sample> samples;
            ASSERT_TRUE(comtrade_check::ReadBinaryData(
                cfg, testsupport::ReadFile(dir / "out" / "damaged.dat"), samples));
            EXPECT_EQ(static_cast<long>(samples.size()), cfg.endSample);
        }
    }
}

// The written files byte for byte, against the files this writer wrote when they were stored
// (tests/Quillet/expected): the configuration files whole, the data files by size and digest.
// Running the test with ONDRA_WRITE_EXPECTED=1 writes the expectations anew instead (only for a
// deliberate change of the output).
uint64_t Fnv1a(std::string_view bytes, uint64_t h = 14695981039346656037ull) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

std::string DataDigest(const std::string& dat) {
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016" PRIx64, dat.size(), Fnv1a(dat));
    return line;
}

class ExpectedFiles {
public:
    ExpectedFiles() : m_update(std::getenv("ONDRA_WRITE_EXPECTED") != nullptr) {
        if (!m_update) m_digests = testsupport::ReadFile(Folder() / "dat-digests.txt");
    }
    ~ExpectedFiles() {
        if (m_update) testsupport::WriteFile(Folder() / "dat-digests.txt", m_written);
    }
    void Check(const std::string& name, const std::string& cfg, const std::string& datDigest) {
        SCOPED_TRACE(name);
        const fs::path cfgPath = Folder() / (name + ".cfg");
        if (m_update) {
            testsupport::WriteFile(cfgPath, cfg);
        } else {
            ASSERT_TRUE(fs::exists(cfgPath)) << cfgPath;
            EXPECT_EQ(cfg, testsupport::ReadFile(cfgPath));
        }
        CheckDigest(name, datDigest);
    }
    void CheckDigest(const std::string& name, const std::string& digest) {
        const std::string line = name + " " + digest + "\n";
        if (m_update)
            m_written += line;
        else
            EXPECT_NE(m_digests.find(line), std::string::npos)
                << name << ": " << digest << " is not the stored digest";
    }
    static fs::path Folder() { return fs::path(QUILLET_EXPECTED_DIR); }

private:
    bool m_update;
    std::string m_digests, m_written;
};

TEST_F(QuilletTest, WrittenFilesAreTheStoredFilesByteForByte) {
    ExpectedFiles expected;
    auto exportAndCheck = [&](const fs::path& input, const std::string& name) {
        ASSERT_EQ(Export(input, OutFolder()), 0) << name;
        const std::string base = input.stem().string();
        expected.Check(name, testsupport::ReadFile(dir / "out" / (base + ".cfg")),
                       DataDigest(testsupport::ReadFile(dir / "out" / (base + ".dat"))));
    };

    // The test record on each ratio side.
    const fs::path record = WriteTestRecord(dir / "fault 1.osc");
    for (int side = 0; side <= 2; ++side) {
        ASSERT_TRUE(platform::RegSetString(kSettingsKey, "HenseiType", std::to_string(side)));
        exportAndCheck(record, "test-record-side" + std::to_string(side));
    }
    ASSERT_TRUE(platform::RegSetString(kSettingsKey, "HenseiType", "0"));

    // Generated records: the usual one, a full-size one, a rate that is no whole number of
    // samples per line cycle, and a record so slow that its time stamps count in tens.
    struct Generated {
        const char* name;
        int32_t length, frequency;
        double mainsHz;
    };
    for (const Generated& g : {Generated{"generated-3200", 3200, 3200, 50.0},
                               Generated{"generated-full-4800", 132096, 4800, 50.0},
                               Generated{"generated-3333-60hz", 2000, 3333, 60.0},
                               Generated{"generated-slow-20", 100000, 20, 50.0}}) {
        SyntheticRecordOptions o;
        o.length = g.length;
        o.frequency = g.frequency;
        o.mainsHz = g.mainsHz;
        o.trigger = g.length / 4;
        const std::vector<uint8_t> bytes = MakeSyntheticOscFile(o);
        const fs::path input = dir / (std::string(g.name) + ".osc");
        testsupport::WriteFile(input, std::string(bytes.begin(), bytes.end()));
        exportAndCheck(input, g.name);
    }

    // The demo's record as the converter writes it.
    {
        std::string converted, msg;
        ASSERT_TRUE(testsupport::ConvertDemoRecord(dir, converted, msg)) << msg;
        const fs::path input = dir / "demo.osc";
        fs::copy_file(converted, input);
        exportAndCheck(input, "demo-record");
    }

    // Damaged records (as the fuzz-like test makes them): every configuration and data file
    // written, in one digest, with the results of the exports that failed.
    {
        const std::vector<uint8_t> good = RecordToDamage();
        std::mt19937 rng(20261216);
        const fs::path input = dir / "damaged.osc";
        std::string all;
        int written = 0;
        for (int round = 0; round < 400; ++round) {
            testsupport::WriteFile(input, DamagedCopy(good, rng, 0x1000));
            const int result = Export(input, OutFolder());
            all += std::to_string(result) + "\n";
            if (result == 0) {
                ++written;
                all += testsupport::ReadFile(dir / "out" / "damaged.cfg");
                all += testsupport::ReadFile(dir / "out" / "damaged.dat");
                fs::remove(dir / "out" / "damaged.cfg");
                fs::remove(dir / "out" / "damaged.dat");
            }
        }
        EXPECT_GT(written, 100);
        expected.CheckDigest("damaged-records", DataDigest(all));
    }
}

}  // namespace
