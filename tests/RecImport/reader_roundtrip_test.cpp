// The converter's output opened by the viewer's own waveform data file reader.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "RecImport/Convert.h"
#include "common/MessageSink.h"
#include "tests/RecImport/TestDir.h"
#include "tools/recgen/RecorderFileBuilder.h"
#include "record/OscFile.h"
#include "record/RecordStore.h"

using namespace recimport;
namespace fs = std::filesystem;

// The generator's recorder file is converted, the output is loaded back with the viewer's reader,
// and every header field, channel and sample is compared with the layout the file was built from.
TEST(ReaderRoundTrip, ViewerReaderGetsTheGeneratorsRecord) {
    const fs::path dir = testdir::Make("reader");
    recgen::FaultModel model;
    model.secondFeeder = true;
    recgen::FaultEvents ev;
    recgen::RecorderSpec layout = recgen::DefaultSpec(model, &ev);
    layout.fs = 3840;  // 60 Hz style: 64 samples per cycle
    // The frequency must agree with fs so that a cycle is 3840 / 60 = 64 samples, which the header
    // check on Cyc expects.
    model.frequency = 60.0;
    // The cast to uint16_t only holds while faultSeconds * 3840 stays below 65536. preSample is
    // given the same sample.
    layout.triggerSample = static_cast<uint16_t>(model.faultSeconds * 3840);
    layout.preSample = layout.triggerSample;
    // The samples are synthesized only after fs, frequency and the trigger are set, because they
    // depend on these values.
    recgen::Synthesize(layout, model, &ev);
    const fs::path src = dir / "rec.bin";
    ASSERT_TRUE(recgen::WriteFileBytes(src.string(), recgen::BuildRecorderFile(layout)));
    std::string outPath, msg;
    // A return of 1 is the success case here. On failure msg is printed, and outPath names the
    // file the reader opens below.
    ASSERT_EQ(ConvertRecorderFile(src.string(), (dir / "root").string(), outPath, msg, 0, {}, {}),
              1)
        << msg;

    CollectingSink sink;
    OscFileReader reader(sink);
    ASSERT_TRUE(reader.LoadFile(outPath));
    // A clean load reports nothing to the sink.
    EXPECT_TRUE(sink.texts.empty());
    const RecordStore& s = Store();
    EXPECT_EQ(+s.Header.Length, static_cast<int32_t>(layout.n));
    EXPECT_EQ(+s.Header.Cyc, 64);
    EXPECT_EQ(+s.Header.Sample, 3840);
    EXPECT_STREQ(s.Header.GroupName, "G1");
    EXPECT_EQ(+s.Directory.Offset[0], 3008u);
    EXPECT_EQ(+s.Directory.Offset[1], 256u);
    EXPECT_EQ(+s.Relay[0].type, -1);
    EXPECT_EQ(s.RelayName[2][4], '2');
    // Exact equality means the analog counts pass through the conversion unchanged.
    for (int c = 0; c < 16; ++c) {
        EXPECT_STREQ(s.Channels[c].Name, layout.analogName[c].c_str()) << c;
        for (uint32_t m = 0; m < layout.n; ++m)
            ASSERT_EQ(s.Analog[c][m], layout.analog[c][m]) << c << "," << m;
    }
    // The 32 digital channels follow the 16 analog ones. Channel k is bit k % 16 of word k / 16,
    // so k = 17 is bit 1 of word 1.
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(+s.Channels[16 + k].type, 0x220);
        for (uint32_t m = 0; m < layout.n; ++m)
            ASSERT_EQ(GetDigital(k, static_cast<int>(m)),
                      ((layout.digitalWords[k / 16][m] >> (k % 16)) & 1u) != 0)
                << k << "," << m;
    }
    EXPECT_EQ(+s.Channels[4].Line, 1);
    EXPECT_EQ(+s.Channels[8].Line, 2);

    // Pre-fault RMS (primary side) and lags against Va over one cycle.
    const int N = s.Header.Cyc;
    // The window is the last N samples before the fault: samples end - N + 1 through end.
    const int end = static_cast<int>(ev.fault) - 1;
    auto phasor = [&](int c) {
        const OscChannelRecord& r = s.Channels[c];
        const double scale = LoadF64(&r.Calib) * 1.41421356237 / LoadF64(&r.Conv);
        double re = 0, im = 0, sq = 0;
        for (int j = 0; j < N; ++j) {
            const double x = s.Analog[c][end - N + 1 + j] * scale;
            re += x * std::cos(2 * std::numbers::pi * j / N);
            im -= x * std::sin(2 * std::numbers::pi * j / N);
            sq += x * x;
        }
        // The pair holds the window's RMS and the phase, in degrees within ±180, of its one-cycle
        // DFT.
        return std::pair{std::sqrt(sq / N), std::atan2(im, re) * 180 / std::numbers::pi};
    };
    const auto va = phasor(0);
    EXPECT_NEAR(va.first, model.Vp / std::sqrt(2.0) * 100 * 2.0, 0.005 * va.first);
    const auto ia = phasor(4);
    EXPECT_NEAR(ia.first, model.Ip / std::sqrt(2.0) * 40 * 0.5, 0.01 * ia.first);
    // Both angles lie within ±180, so their difference is above -360, and adding 720 keeps fmod's
    // argument positive. For example, 10 - (-110) gives 120.
    auto lag = [&](double a) { return std::fmod(va.second - a + 720.0, 360.0); };
    EXPECT_NEAR(lag(phasor(1).second), 120.0, 0.5);
    EXPECT_NEAR(lag(phasor(2).second), 240.0, 0.5);
    EXPECT_NEAR(lag(ia.second), model.loadAngleDeg, 0.5);

    // Trip and breaker times from the contact edges; no current once each phase opened.
    auto firstEdge = [&](int k, bool on) {
        for (int m = 0; m < s.Header.Length; ++m)
            if (GetDigital(k, m) == on) return static_cast<uint32_t>(m);
        return static_cast<uint32_t>(s.Header.Length);
    };
    EXPECT_EQ(firstEdge(0, true), ev.trip);
    // Channels 1 and 2 change in opposite directions at the same open sample.
    EXPECT_EQ(firstEdge(1, false), ev.open);
    EXPECT_EQ(firstEdge(2, true), ev.open);
    EXPECT_EQ(firstEdge(3, true), ev.pickup);
    EXPECT_EQ(firstEdge(17, true), ev.recloseStart);
    for (int k = 0; k < 3; ++k) {
        // The bound is needed because an open sample past the end would leave the loop below with
        // nothing to check.
        ASSERT_LT(ev.phaseOpen[k], layout.n);
        for (int m = static_cast<int>(ev.phaseOpen[k]); m < s.Header.Length; ++m)
            ASSERT_LE(std::abs(s.Analog[4 + k][m]), model.noise) << k << "," << m;
    }
}
