// The COMTRADE export of a record read from COMTRADE files, read back by the project's own
// reader: its start and trigger stamps to the microsecond (to the nanosecond where a revision
// 2013 file has them), its trigger row, and its names in full (UTF-8), as long as the store
// still holds what the load put there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Quillet/Quillet.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "record/Comtrade.h"
#include "record/ComtradeImport.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"
#include "viewer/core/OutsidePrograms.h"

namespace fs = std::filesystem;

namespace {

struct Source {
    const char* what;
    std::string station, device, names[3];  // as the file has them (bytes)
    std::string full[5];  // station, device, names in UTF-8
    std::string revision, start, trigger, codes;
};

// A record of three analog channels (a voltage and a current of one circuit, and a frequency in
// a unit of its own) and one digital, 1000 Hz at 50 Hz, 1200 rows.
std::string Config(const Source& s) {
    return s.station + "," + s.device + "," + s.revision + "\r\n4,3A,1D\r\n1," + s.names[0] +
           ",A,Line,kV,0.01,0,0,-32767,32767,1,1,P\r\n2," + s.names[1] +
           ",A,Line,A,0.1,0,0,-32767,32767,1,1,P\r\n3,f,,Line,Hz,0.001,0,0,-32767,32767,1,1,P\r\n1," +
           s.names[2] +
           ",,,0\r\n50\r\n1\r\n1000,1200\r\n" + s.start + "\r\n" + s.trigger + "\r\nASCII\r\n1\r\n" +
           s.codes;
}

std::string Data() {
    std::string d;
    for (int n = 0; n < 1200; ++n) {
        const double t = 2 * M_PI * 50 * n / 1000.0;
        d += std::to_string(n + 1) + "," + std::to_string(n * 1000) + "," +
             std::to_string(std::lround(9000 * std::sin(t))) + "," +
             std::to_string(std::lround(3000 * std::sin(t - 0.5))) + "," + std::to_string(50000 - n) +
             "," + (n > 700 ? "1" : "0") +
             "\r\n";
    }
    return d;
}

const Source kSources[] = {
    {"revision 2013, nanoseconds, Chinese names",
     "南瑞继保变电站", "系统保护装置", {"系统A相电压", "A相电流", "跳闸出口"},
     {"南瑞继保变电站", "系统保护装置", "系统A相电压", "A相电流", "跳闸出口"},
     "2013", "16/12/2026,09:19:53.156666511", "16/12/2026,09:19:54.156602167",
     "+8h,+8h\r\n0,0\r\n"},
    {"revision 1999, microseconds, Latin-1 names",
     "Esta\xe7\xe3o de Medi\xe7\xe3o", "Rel\xe9 7", {"Tens\xe3o A", "Corrente A", "Disparo"},
     {"Estação de Medição", "Relé 7", "Tensão A", "Corrente A", "Disparo"},
     "1999", "01/02/2024,03:04:05.123456", "01/02/2024,03:04:05.823456", ""},
};

// Reads the record at path into the store with the default selection.
void Load(const std::string& path, comtrade::Record& r) {
    std::string error;
    ASSERT_TRUE(comtrade::ReadRecord(path, r, error)) << error;
    ASSERT_TRUE(comtrade::MapIntoStore(r, comtrade::DefaultSelection(r), error)) << error;
}

std::string Decoded(const comtrade::Record& r, const std::string& bytes) {
    return comtrade::DecodeText(bytes, comtrade::GuessCodePage(r.cfgBytes));
}

// The store as a waveform data file, exported with the texts; the exported record read back.
void ExportAndReadBack(const fs::path& dir, const QL_FullTexts& texts, comtrade::Record& back) {
    std::vector<uint8_t> bytes;
    OscFileWriter::Build(bytes);
    const std::string osc = (dir / "rec.osc").string();
    ASSERT_TRUE(platform::WriteFileAtomically(osc, bytes.data(), bytes.size()));
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::string source = osc, folder = out.string() + "/";
    ASSERT_EQ(QL_QuilletTexts(source.data(), folder.data(), &texts), 0);
    std::string error;
    ASSERT_TRUE(comtrade::ReadRecord((out / "rec.cfg").string(), back, error)) << error;
}

void ExpectSameStamp(const comtrade::Stamp& got, const comtrade::Stamp& want, bool ns,
                     const char* what) {
    ASSERT_TRUE(got.valid) << what;
    EXPECT_EQ(got.year, want.year) << what;
    EXPECT_EQ(got.month, want.month) << what;
    EXPECT_EQ(got.day, want.day) << what;
    EXPECT_EQ(got.hour, want.hour) << what;
    EXPECT_EQ(got.minute, want.minute) << what;
    EXPECT_EQ(got.second, want.second) << what;
    if (ns)
        EXPECT_EQ(got.nanoseconds, want.nanoseconds) << what << " " << got.text;
    else
        EXPECT_EQ((got.nanoseconds + 500) / 1000, (want.nanoseconds + 500) / 1000)
            << what << " " << got.text;
}

class ComtradeExport : public ::testing::Test {
protected:
    void TearDown() override { comtrade::CurrentImport() = comtrade::ImportInfo{}; }
};

TEST_F(ComtradeExport, StampsTriggerRowAndFullNamesComeBack) {
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.what);
        const fs::path dir = testsupport::FreshDir("comtrade_export");
        testsupport::WriteFile(dir / "src.cfg", Config(s));
        testsupport::WriteFile(dir / "src.dat", Data());
        comtrade::Record r;
        Load((dir / "src.cfg").string(), r);
        const int32_t triggerRow = Store().Header.DataSample;
        ASSERT_GT(triggerRow, 0);
        const bool ns = s.revision == "2013";

        comtrade::Record back;
        ExportAndReadBack(dir, outside::ComtradeExportTexts(Store(), comtrade::CurrentImport(), true),
                          back);
        EXPECT_EQ(back.cfg.revision, ns ? 2013 : 1999);
        ExpectSameStamp(back.cfg.start, r.cfg.start, ns, "start");
        ExpectSameStamp(back.cfg.trigger, r.cfg.trigger, ns, "trigger");
        const std::string got[5] = {Decoded(back, back.cfg.station), Decoded(back, back.cfg.device),
                                    Decoded(back, back.cfg.analog.at(0).name),
                                    Decoded(back, back.cfg.analog.at(1).name),
                                    Decoded(back, back.cfg.digital.at(0).name)};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(got[k], s.full[k]) << k;
            EXPECT_EQ(Decoded(r, k == 0   ? r.cfg.station
                                 : k == 1 ? r.cfg.device
                                 : k < 4  ? r.cfg.analog.at(k - 2).name
                                          : r.cfg.digital.at(0).name),
                      s.full[k])
                << k;
        }
        // A unit the store has no code for keeps its text.
        EXPECT_EQ(back.cfg.analog.at(2).unit, "Hz");
        // The exported record reads into the store with the same trigger row.
        std::string error;
        ASSERT_TRUE(comtrade::MapIntoStore(back, comtrade::DefaultSelection(back), error)) << error;
        EXPECT_EQ(Store().Header.DataSample, triggerRow);
    }
}

// A name changed in the viewer since the load wins over the kept one; other names stay whole. A
// changed start or trigger sample drops the kept stamps (the header's are written, to the second),
// and a source that is not the record in the store takes nothing kept.
TEST_F(ComtradeExport, WhatTheViewerChangedSinceTheLoadWins) {
    const Source& s = kSources[0];
    const fs::path dir = testsupport::FreshDir("comtrade_export_changed");
    testsupport::WriteFile(dir / "src.cfg", Config(s));
    testsupport::WriteFile(dir / "src.dat", Data());
    comtrade::Record r;
    Load((dir / "src.cfg").string(), r);
    RecordStore& st = Store();
    platform::FixedStrCopy(st.Channels[0].Name, "Feeder 1 Va");
    QL_FullTexts texts = outside::ComtradeExportTexts(st, comtrade::CurrentImport(), true);
    EXPECT_EQ(texts.names[0], nullptr);
    ASSERT_NE(texts.names[1], nullptr);
    EXPECT_EQ(std::string(texts.names[1]), s.full[3]);
    ASSERT_NE(texts.station, nullptr);
    ASSERT_NE(texts.start, nullptr);
    comtrade::Record back;
    ExportAndReadBack(dir, texts, back);
    EXPECT_EQ(back.cfg.analog.at(0).name, "Feeder 1 Va");
    EXPECT_EQ(Decoded(back, back.cfg.analog.at(1).name), s.full[3]);

    st.Header.DataSample += 1;
    texts = outside::ComtradeExportTexts(st, comtrade::CurrentImport(), true);
    EXPECT_EQ(texts.start, nullptr);
    EXPECT_EQ(texts.trigger, nullptr);
    comtrade::Record moved;
    ExportAndReadBack(dir, texts, moved);
    EXPECT_EQ(moved.cfg.start.nanoseconds, 0);
    EXPECT_EQ(moved.cfg.start.second, r.cfg.start.second);

    texts = outside::ComtradeExportTexts(st, comtrade::CurrentImport(), false);
    EXPECT_EQ(texts.station, nullptr);
    EXPECT_EQ(texts.names[1], nullptr);
    EXPECT_EQ(texts.revision, 0);
    comtrade::CurrentImport() = comtrade::ImportInfo{};
    texts = outside::ComtradeExportTexts(st, comtrade::CurrentImport(), true);
    EXPECT_EQ(texts.names[1], nullptr);
}

}  // namespace
