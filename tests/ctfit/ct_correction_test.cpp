// The CT correction's window-free rules: rounding, fields, channel offer, range, settings file,
// write-back, diagnostic file, preview picture and the session around the fit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/ctfit/SaturatedRecord.h"
#include "viewer/dialogs/CtCorrection.h"

namespace {

using ct_test::kCtChannel;

std::string TmpDir() {
    const char* base = std::getenv("ONDRA_TEST_TMP");
    std::string dir = (base && *base ? std::string(base) : std::string("/tmp")) + "/ctfit-" +
                      std::to_string(getpid()) + "/";
    ::mkdir(base && *base ? base : "/tmp", 0755);
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

FitVector Params(double idc, double tau, double iac, double omega, double phi) {
    FitVector a{};
    a[1] = idc;
    a[2] = tau;
    a[3] = iac;
    a[4] = omega;
    a[5] = phi;
    return a;
}

// Waits for the session's worker and takes the result.
std::string RunFit(CtCorrectionSession& session, const CtStartValues& sv,
                   const std::string& check = {}) {
    std::string m = session.StartFit(sv, check);
    if (!m.empty()) return m;
    while (session.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return session.FinishFit();
}

}  // namespace

TEST(CtCorrection, RoundingAndTexts) {
    const struct {
        double v;
        int d;
        double want;
    } cases[] = {
        {2.675, 2, 2.68},  // printf would show 2.67
        {1.005, 2, 1.00},      {0.15, 1, 0.2},  {-0.25, 1, -0.3},
        {257.08333, 1, 257.1}, {0.05, 4, 0.05}, {-0.00001, 2, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfAwayFromZero(c.v, c.d), c.want) << c.v;
        EXPECT_FALSE(std::signbit(RoundHalfAwayFromZero(-0.00001, 2)));
    }

    EXPECT_EQ(CtFitResultMessage(kFitConverged), "");
    EXPECT_EQ(CtFitResultMessage(kFitNotConverged), "Did not converge");
    EXPECT_EQ(CtFitResultMessage(kFitNoParameters), "Calculate Abend");
    EXPECT_EQ(CtFitResultMessage(-1), "GAUSS Method Failed");
    EXPECT_EQ(CtFitResultMessage(-2), "GAUSS Method Failed");
    EXPECT_EQ(CtWaitText(99.99), "Wait... 99%");
    EXPECT_EQ(CtWaitText(100), "Wait... 100%");

    EXPECT_EQ(FormatFieldDouble(372.0), "372");
    EXPECT_EQ(FormatFieldDouble(0.1), "0.1");
    const struct {
        const char* text;
        bool ok;
        double v;
    } fields[] = {{"12.5", true, 12.5}, {" 1e3\t", true, 1000}, {"-0.25", true, -0.25},
                  {"", false, 0},       {"abc", false, 0},      {"12x", false, 0},
                  {"inf", false, 0},    {"nan", false, 0},      {"1 2", false, 0}};
    for (const auto& f : fields) {
        double v = -7;
        EXPECT_EQ(ParseFieldDouble(f.text, v), f.ok) << f.text;
        EXPECT_EQ(v, f.ok ? f.v : -7) << f.text;
    }
}

TEST(CtCorrection, ChannelOfferAndChecks) {
    ct_test::FillSaturatedRecord();
    RecordStore& s = Store();
    // Channels 4-7 and 12-15 of the generated record are currents.
    CtChannelOffer offer = OfferCurrentChannels(s);
    EXPECT_EQ(offer.channels, (std::vector<int>{4, 5, 6, 7, 12, 13, 14, 15}));
    EXPECT_EQ(offer.selected, 4);  // none selected: the first
    s.Disp.Select[6] = 1;
    s.Disp.Select[13] = 1;
    s.Disp.Select[2] = 1;                             // a voltage does not count
    EXPECT_EQ(OfferCurrentChannels(s).selected, 13);  // the last selected current channel
    s.Channels[13].Unit = 129;                        // kA is a current too
    EXPECT_EQ(OfferCurrentChannels(s).selected, 13);
    for (int c = 0; c < kAnalogChannels; ++c) s.Channels[c].Unit = 0;
    EXPECT_EQ(OfferCurrentChannels(s).selected, -1);
    EXPECT_TRUE(OfferCurrentChannels(s).channels.empty());

    ct_test::FillSaturatedRecord();
    OscChannelRecord& r = s.Channels[kCtChannel];
    EXPECT_EQ(CheckCtChannel(s, kCtChannel), "");
    EXPECT_EQ(CheckCtChannel(s, -1), "channel is not correct");
    EXPECT_EQ(CheckCtChannel(s, 16), "channel is not correct");
    EXPECT_EQ(CheckCtChannel(s, 0), "Select current element");
    r.Cyc = 0;
    EXPECT_EQ(CheckCtChannel(s, kCtChannel), "channel is not correct");
    r.Cyc = 80;
    StoreF64(reinterpret_cast<char*>(&r) + offsetof(OscChannelRecord, Conv), 0.0);
    EXPECT_EQ(CheckCtChannel(s, kCtChannel), "channel is not correct");
}

TEST(CtCorrection, RangeInMilliseconds) {
    // Cursor 1234 at 4800 Hz: 257.1 ms and back to 1234.
    const CtRangeMs ms = RangeToMs(1234, 2000, 4800);
    EXPECT_EQ(ms.start, 257.1);
    EXPECT_EQ(ms.length, 159.6);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(MsToRange(ms, 4800, start, end));
    EXPECT_EQ(start, 1234);
    EXPECT_EQ(end, 2000);
    EXPECT_FALSE(MsToRange({1e300, 1}, 4800, start, end));
    EXPECT_FALSE(MsToRange({std::nan(""), 1}, 4800, start, end));

    ct_test::FillSaturatedRecord(4000);
    RecordStore& s = Store();
    EXPECT_TRUE(CtRangeInsideChannel(s, kCtChannel, 0, 3999));
    EXPECT_FALSE(CtRangeInsideChannel(s, kCtChannel, 0, 4000));  // x(end) is read
    EXPECT_FALSE(CtRangeInsideChannel(s, kCtChannel, -1, 100));
    EXPECT_FALSE(CtRangeInsideChannel(s, kCtChannel, 100, 100));
    s.StartIndex[kCtChannel] = 10;
    EXPECT_FALSE(CtRangeInsideChannel(s, kCtChannel, 0, 3990));
    EXPECT_TRUE(CtRangeInsideChannel(s, kCtChannel, 0, 3989));
    s.Channels[kCtChannel].Length = 200000;  // a Length beyond the buffer is bounded
    EXPECT_FALSE(CtRangeInsideChannel(s, kCtChannel, 0, kMaxSamples));
}

TEST(CtCorrection, SettingsFile) {
    const std::string dir = TmpDir();
    const std::string ini = CtSettingsPath(dir);
    EXPECT_EQ(ini, dir + "_CTHosei.ini");
    std::remove(ini.c_str());

    CtSettings d = ReadCtSettings(ini, 4800, 80);
    EXPECT_EQ(d.start.idc, 20000.0);
    EXPECT_EQ(d.start.tau, 0.01);
    EXPECT_EQ(d.start.iac, 22000.0);
    EXPECT_EQ(d.start.omega, 372.0);  // 4800 / 80 x 6.2
    EXPECT_EQ(d.start.phi, 0.0);
    EXPECT_EQ(ReadCtSettings(ini, 4000, 80).start.omega, 310.0);
    EXPECT_EQ(d.colours.original, pic::Rgb(0, 0, 255));
    EXPECT_EQ(d.colours.corrected, pic::Rgb(255, 0, 0));
    EXPECT_EQ(d.colours.border, pic::Rgb(192, 192, 192));
    EXPECT_EQ(d.colours.clip, pic::Rgb(192, 255, 255));
    EXPECT_FALSE(d.checkFile);

    WriteText(ini,
              "[parameters]\r\nIDC=1500\r\ntau = 0.04\r\nIac=abc\r\nOmega=\r\n"
              "[ColorOriginal]\r\nR=10\r\nG=20\r\n"
              "[colorhosei]\r\nr=300\r\ng=-5\r\nb=12.9\r\n"
              "[ColorClip]\r\nR=1\r\nG=2\r\nB=3\r\n"
              "[Debug]\r\nCheckParam=1\r\n");
    CtSettings s = ReadCtSettings(ini, 4800, 80);
    EXPECT_EQ(s.start.idc, 1500.0);
    EXPECT_EQ(s.start.tau, 0.04);
    EXPECT_EQ(s.start.iac, 0.0);                         // present but not a number: 0
    EXPECT_EQ(s.start.omega, 372.0);                     // empty text counts as absent
    EXPECT_EQ(s.colours.original, pic::Rgb(0, 0, 255));  // B missing: the whole default
    EXPECT_EQ(s.colours.corrected, pic::Rgb(255, 0, 12));
    EXPECT_EQ(s.colours.clip, pic::Rgb(1, 2, 3));
    EXPECT_TRUE(s.checkFile);
    double v = 0;
    EXPECT_FALSE(GetCtHoseiProfileValue(ini, "Parameters", "Phi", v));
    EXPECT_TRUE(GetCtHoseiProfileValue(ini, "Parameters", "Idc", v));
    EXPECT_EQ(v, 1500.0);
    std::remove(ini.c_str());
}

TEST(CtCorrection, WriteBackIsClampedAndStaysInTheBuffer) {
    ct_test::FillSaturatedRecord(2000);
    RecordStore& s = Store();
    const std::vector<int16_t> before(s.Analog[kCtChannel], s.Analog[kCtChannel] + kMaxSamples);
    const int16_t neighbour = s.Analog[kCtChannel + 1][0];

    // A curve beyond the 16-bit range is written as the limits (Conv 1, Calib 1: raw = v / 1.414).
    const FitVector big = Params(0, 0.05, 100000, 314.159, 0);
    EXPECT_EQ(WriteFittedSamples(s, kCtChannel, 100, 180, big, false), 80);
    EXPECT_EQ(s.Analog[kCtChannel][100], -32768);  // -100000 / sqrt 2
    EXPECT_EQ(s.Analog[kCtChannel][140], 32767);   // half a cycle later
    EXPECT_EQ(s.Analog[kCtChannel][99], before[99]);
    EXPECT_EQ(s.Analog[kCtChannel][180], before[180]);

    // AC only leaves the DC term out; values truncate toward zero.
    const FitVector a = Params(5000, 0.05, 1000, 314.159, 0);
    WriteFittedSamples(s, kCtChannel, 200, 300, a, true);
    EXPECT_EQ(s.Analog[kCtChannel][200], static_cast<int16_t>(std::trunc(-1000 / 1.41421356237)));
    WriteFittedSamples(s, kCtChannel, 200, 300, a, false);
    EXPECT_EQ(s.Analog[kCtChannel][200], static_cast<int16_t>(std::trunc(4000 / 1.41421356237)));
    EXPECT_EQ(s.Analog[kCtChannel][210], CtRawOfValue(CtFittedValue(a, 10 / 4000.0, false), 1, 1));

    // Positions whose buffer index lies outside the channel's samples are not written.
    s.StartIndex[kCtChannel] = 5;
    EXPECT_EQ(WriteFittedSamples(s, kCtChannel, 1990, 2100, a, false), 5);
    EXPECT_EQ(s.Analog[kCtChannel][2000], before[2000]);
    s.StartIndex[kCtChannel] = -10;
    EXPECT_EQ(WriteFittedSamples(s, kCtChannel, 0, 20, a, false), 10);
    s.StartIndex[kCtChannel] = 0;
    s.Channels[kCtChannel].Length = 500000;  // bounded by the buffer
    EXPECT_EQ(WriteFittedSamples(s, kCtChannel, kMaxSamples - 3, kMaxSamples + 50, a, false), 3);
    EXPECT_EQ(s.Analog[kCtChannel + 1][0], neighbour);

    // A curve that is not a number writes nothing.
    s.Channels[kCtChannel].Length = 2000;
    const std::vector<int16_t> kept(s.Analog[kCtChannel], s.Analog[kCtChannel] + 2000);
    EXPECT_EQ(WriteFittedSamples(s, kCtChannel, 0, 100, Params(1, 0, 1, 1, 0), false), -1);
    EXPECT_EQ(WriteFittedSamples(s, kCtChannel, 0, 100, Params(std::nan(""), 1, 1, 1, 0), false),
              -1);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), s.Analog[kCtChannel]));
    EXPECT_FALSE(CtFitUsable(Params(1, 0, 1, 1, 0)));
    EXPECT_TRUE(CtFitUsable(Params(1, 0.02, 1, 1, 0)));
}

TEST(CtCorrection, CheckFile) {
    ct_test::FillSaturatedRecord(2000);
    RecordStore& s = Store();
    FitSection sec;
    sec.t0 = 0.0025;
    sec.dt = 1.0 / 4000;
    sec.count = 2;
    sec.y[0] = 1.234567;
    sec.y[1] = -2.5;
    // Range 40..60 with 80 samples per cycle: positions -40..-1 lie before the buffer.
    const std::string text = BuildCheckFile(s, kCtChannel, 40, 60, {sec});
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t eol = text.find("\r\n", at);
        ASSERT_NE(eol, std::string::npos);
        lines.push_back(text.substr(at, eol - at));
        at = eol + 2;
    }
    const unsigned char title[] = {0x43, 0x54, 0x96, 0x4F, 0x98, 0x61, 0x8E, 0x9E,
                                   0x82, 0xCC, 0x95, 0xE2, 0x90, 0xB3, 0x20, 0x2D,
                                   0x20, 0x8A, 0x6D, 0x94, 0x46, 0x97, 0x70};
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], std::string(reinterpret_cast<const char*>(title), sizeof title));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "m_nStart =   10.0 , m_nEnd =   15.0");
    EXPECT_EQ(lines[3], "CH : 5");
    EXPECT_EQ(lines[4], "");
    // Positions 0..39, an empty line, 40..60, an empty line, 61..140.
    char want[160];
    const int16_t raw0 = s.Analog[kCtChannel][0];
    std::snprintf(want, sizeof want, "time = %6.1f , sample = %04hX , val = %9.2f (%12.5f)", 0.0,
                  static_cast<uint16_t>(raw0), RoundHalfAwayFromZero(raw0 * 1.41421356237, 2),
                  raw0 * 1.41421356237);
    EXPECT_EQ(lines[5], want);
    EXPECT_EQ(lines[5 + 40], "");
    EXPECT_EQ(lines[5 + 40 + 1].substr(0, 13), "time =   10.0");
    EXPECT_EQ(lines[5 + 40 + 1 + 21], "");
    EXPECT_EQ(lines[5 + 40 + 1 + 21 + 1].substr(0, 13), "time =   15.3");
    const size_t sectionAt = 5 + 40 + 1 + 21 + 1 + 80;
    ASSERT_EQ(lines.size(), sectionAt + 4);
    EXPECT_EQ(lines[sectionAt], "");
    EXPECT_EQ(lines[sectionAt + 1], "Section 0 : Start =   12.5 , n = 2");
    EXPECT_EQ(lines[sectionAt + 2],
              "time =   12.5 , sample = 0000 , val =      1.23 (     1.23457)");
    EXPECT_EQ(lines[sectionAt + 3],
              "time =   12.8 , sample = 0000 , val =     -2.50 (    -2.50000)");
}

namespace {

// The preview of the CT channel from sample 100 to 260 with these fit sections.
CtPreviewInput PreviewOf(const RecordStore& s, const std::vector<FitSection>& sections) {
    CtPreviewInput in;
    in.store = &s;
    in.channel = kCtChannel;
    in.start = 100;
    in.end = 260;
    in.sections = &sections;
    return in;
}

}  // namespace

// A fit section's shading starts on the column of its first sample, at every rate: its start
// time (a whole number of sample intervals) times the rate often lands a hair below that sample.
TEST(CtCorrection, PreviewSectionsStartOnTheirSample) {
    ct_test::FillSaturatedRecord(2000);
    RecordStore& s = Store();
    const double savedFs = s.SamplingFrequency;
    const int32_t spc = s.SamplesPerCycle;
    for (double fs : {1920.0, 3200.0, 3840.0, 4800.0, 6400.0, 2999.0}) {
        s.SamplingFrequency = fs;
        std::vector<FitSection> sections;
        for (int k = 0; k < 150; ++k) {
            FitSection& sec = sections.emplace_back();
            sec.t0 = k * (1.0 / fs);
            sec.count = 1;
        }
        const pic::Picture p =
            BuildCtPreview(PreviewOf(s, sections), CtPreviewFrame{0, 0, 400, 200});
        std::vector<double> lefts;
        for (const pic::Primitive& q : p.items())
            if (q.kind == pic::Kind::Rect && q.fill.on && q.fill.colour != pic::kWhite)
                lefts.push_back(q.pts[0].x);
        ASSERT_EQ(lefts.size(), sections.size()) << fs;
        for (size_t k = 0; k < lefts.size(); ++k)
            ASSERT_EQ(lefts[k], spc + static_cast<double>(k)) << fs << " Hz, sample " << k;
    }
    s.SamplingFrequency = savedFs;
}

TEST(CtCorrection, PreviewPicture) {
    ct_test::FillSaturatedRecord(2000);
    RecordStore& s = Store();
    s.Channels[kCtChannel].Dummy[0] = 0xFE;  // -2 as a signed byte: magnification 1
    std::vector<FitSection> sections(2);
    sections[0].t0 = 0;
    sections[0].count = 30;
    sections[1].t0 = 0.02;  // 80 samples later
    sections[1].count = 12;
    const FitVector fitted = Params(0, 0.05, 1e6, 314.159, 0);  // cut at the raw limits
    CtPreviewInput in = PreviewOf(s, sections);
    in.fitted = &fitted;
    const CtPreviewFrame frame{0, 0, 300, 200};
    const pic::Picture p = BuildCtPreview(in, frame);

    std::vector<const pic::Primitive*> rects, lines, polylines;
    for (const pic::Primitive& q : p.items()) {
        if (q.kind == pic::Kind::Rect && q.fill.on) rects.push_back(&q);
        if (q.kind == pic::Kind::Line) lines.push_back(&q);
        if (q.kind == pic::Kind::Polyline) polylines.push_back(&q);
    }
    EXPECT_EQ(p.items().front().kind, pic::Kind::Clip);
    ASSERT_EQ(rects.size(), 3u);  // white ground, two sections
    EXPECT_EQ(rects[0]->fill.colour, pic::kWhite);
    EXPECT_EQ(rects[1]->fill.colour, pic::Rgb(192, 255, 255));
    EXPECT_EQ(rects[1]->pts[0], (pic::Point{80, 0}));  // left + one cycle + t0 x fs
    EXPECT_EQ(rects[1]->pts[1], (pic::Point{110, 200}));
    EXPECT_EQ(rects[2]->pts[0].x, 160);
    ASSERT_EQ(lines.size(), 2u);  // the range border at x(start) and x(end)
    EXPECT_EQ(lines[0]->pts[0].x, 80);
    EXPECT_EQ(lines[1]->pts[0].x, 240);
    EXPECT_EQ(lines[0]->pen.colour, pic::Rgb(192, 192, 192));

    ASSERT_EQ(polylines.size(), 2u);
    // The recorded wave from one cycle before the start: one pixel per sample over the frame.
    const pic::Primitive& wave = *polylines[0];
    EXPECT_EQ(wave.pen.colour, pic::Rgb(0, 0, 255));
    ASSERT_EQ(wave.pts.size(), 300u);
    const double gain = 204.8 / 1.0 / 149 * 1.25;
    EXPECT_EQ(wave.pts[7].x, 7);
    EXPECT_EQ(wave.pts[7].y, 100 - std::trunc(s.Analog[kCtChannel][27] * gain));
    // The corrected curve: from x(start) while inside the frame and the range, cut at the offsets
    // of the raw limits.
    const pic::Primitive& fit = *polylines[1];
    EXPECT_EQ(fit.pen.colour, pic::Rgb(255, 0, 0));
    EXPECT_EQ(fit.pen.width, 2);
    ASSERT_EQ(fit.pts.size(), 1u + 160u);
    EXPECT_EQ(fit.pts[0].x, 80);
    EXPECT_EQ(fit.pts[1].y, 100 - std::trunc(gain * -32768));
    EXPECT_EQ(fit.pts[41].y, 100 - std::trunc(gain * 32767));

    // A range at the very start: the samples before the buffer are not drawn.
    in.start = 10;
    in.end = 50;
    in.fitted = nullptr;
    const pic::Picture early = BuildCtPreview(in, frame);
    int drawn = 0;
    for (const pic::Primitive& q : early.items())
        if (q.kind == pic::Kind::Polyline) {
            ++drawn;
            EXPECT_EQ(q.pts.front().x, 70);  // position 0 is one cycle minus 10 in
            EXPECT_EQ(q.pts.size(), 230u);
        }
    EXPECT_EQ(drawn, 1);
}

// The session: a range the channel cannot give is refused before any thread starts; a range
// without usable sections fails the fit with the solve's message; a saturated current is fitted
// and written back, marking the record as corrected but not modified.
TEST(CtCorrection, SessionFitsAndWritesBack) {
    const ct_test::Samples wave = ct_test::FillSaturatedRecord(4000);
    RecordStore& s = Store();
    CtCorrectionSession session(s);
    const CtStartValues sv = ReadCtSettings("", s.SamplingFrequency, s.SamplesPerCycle).start;

    EXPECT_EQ(session.ApplyRange(kCtChannel, 0, 4000), "Scope is not correct");
    EXPECT_EQ(session.ApplyRange(kCtChannel, 500, 500), "Scope is not correct");
    EXPECT_EQ(session.ApplyRange(0, 0, 100), "Select current element");
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(session.ExitCode(), kFitNoParameters);  // no worker was started
    EXPECT_EQ(session.channel(), -1);

    // An all-zero stretch: no section, "GAUSS Method Failed" after the driver's steps.
    std::memset(s.Analog[kCtChannel] + 3000, 0, 900 * sizeof(int16_t));
    ASSERT_EQ(session.ApplyRange(kCtChannel, 3000, 3800), "");
    EXPECT_EQ(RunFit(session, sv), "GAUSS Method Failed");
    EXPECT_FALSE(session.fitDone());
    EXPECT_DOUBLE_EQ(session.Progress(), 100.0);
    EXPECT_EQ(session.WriteBack(false), -1);

    // The saturated current, with the diagnostic file.
    const std::string check = CtCheckFilePath(TmpDir());
    std::remove(check.c_str());
    ASSERT_EQ(session.ApplyRange(kCtChannel, 0, 1500), "");
    ASSERT_EQ(RunFit(session, sv, check), "");
    ASSERT_TRUE(session.fitDone());
    const FitVector& a = session.parameters();
    EXPECT_NEAR(a[1], 8000 * 1.41421356237, 5);
    EXPECT_NEAR(a[2], 0.05, 1e-4);
    EXPECT_NEAR(a[3], 10000 * 1.41421356237, 5);
    EXPECT_NEAR(a[5], 0.3, 1e-3);
    EXPECT_FALSE(session.sections().empty());
    EXPECT_NE(ReadText(check).find("Section 0 : Start =    0.0"), std::string::npos);

    // The write replaces the saturated samples by the undistorted current.
    const int16_t after = s.Analog[kCtChannel][1500];
    EXPECT_EQ(session.WriteBack(false), 1500);
    int restored = 0;
    for (int p = 0; p < 1500; ++p) {
        const double want = ct_test::Primary(ct_test::RecordWave(), p / 4000.0);
        EXPECT_NEAR(s.Analog[kCtChannel][p], want, 4) << p;
        if (wave.saturated[p]) ++restored;
    }
    EXPECT_GT(restored, 100);
    EXPECT_EQ(s.Analog[kCtChannel][1500], after);
    EXPECT_EQ(s.SamplesCorrected, 1);
    EXPECT_EQ(s.Setting.bModified, 0);
}
