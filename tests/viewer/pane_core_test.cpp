#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "record/ChannelClip.h"
#include "record/SampleEnvelope.h"
#include "viewer/core/FrameCore.h"
#include "common/VectorPath.h"
#include "viewer/core/PaneCore.h"

using namespace viewer;

TEST(PaneLayout, PositionsAndDigitalPairs) {
    EXPECT_EQ(AnalogCentre(0, 0.2), 51);
    EXPECT_EQ(AnalogCentre(15, 0.2), 819);
    EXPECT_EQ(DigitalPairLine(0, 0.2), 76);
    EXPECT_EQ(DigitalPairLine(15, 1.0), 4224);
    EXPECT_EQ(WaveDocHeight(0.2), 880);
    EXPECT_EQ(DigitalPairsShown(30), 15);
    EXPECT_EQ(DigitalPairsShown(32), 16);
    EXPECT_EQ(DigitalPairsShown(31), 15);
    EXPECT_EQ(AnalogColour(9), 0xBF0000u);  // blue in 0x00BBGGRR
    EXPECT_EQ(NumberBoxColour(8), 0xBFBFBFu);
    EXPECT_EQ(AnalogColour(8), 0x808080u);
    EXPECT_EQ(DigitalColour(9), 0u);
    EXPECT_EQ(DigitalColour(13), 0xBFBF00u);
    EXPECT_EQ(CursorColour(0), 0xFF00FFu);
    EXPECT_EQ(GridColour(0), 0xFFFFFFu);
    EXPECT_EQ(GridColour(3), 0xBFBFBFu);
}

TEST(PaneLayout, VisibleSamples) {
    SampleSpan s = VisibleSamples(100, 300, 1.0, 1000);
    EXPECT_EQ(s.first, 99);
    EXPECT_EQ(s.last, 302);
    s = VisibleSamples(0, 1920, 1920.0 / 132096, 132096);
    EXPECT_EQ(s.first, 0);
    EXPECT_EQ(s.last, 132096);
    s = VisibleSamples(0, 500, 1.0, 0);
    EXPECT_EQ(s.last - s.first, 0);
}

TEST(Trace, OneSpanPerCrowdedColumn) {
    std::vector<int16_t> buf(1000);
    for (int i = 0; i < 1000; ++i) buf[i] = static_cast<int16_t>((i % 7) * 100 - 300);
    std::vector<Pt> line;
    std::vector<ColumnSpan> spans;
    BuildTrace(buf.data(), 0, {0, 1000}, 0.1, 0, 500, 0.5, line, spans);
    ASSERT_EQ(spans.size(), 100u);
    ASSERT_EQ(line.size(), 200u);  // each column's first and last sample
    EXPECT_EQ(spans[3].x, 3);
    EXPECT_EQ(spans[3].top, 500 - 150);
    EXPECT_EQ(spans[3].bottom, 500 + 150);
    EXPECT_EQ(line[6].x, 3);
    EXPECT_EQ(line[6].y, 500 - static_cast<int>(buf[30] * 0.5));
    EXPECT_EQ(line[7].y, 500 - static_cast<int>(buf[39] * 0.5));
    // At one sample per column every sample is a point and there are no spans.
    BuildTrace(buf.data(), 0, {10, 20}, 1.0, 5, 500, 0.5, line, spans);
    EXPECT_TRUE(spans.empty());
    ASSERT_EQ(line.size(), 10u);
    EXPECT_EQ(line[0].x, 5);
    EXPECT_EQ(line[0].y, 500 - static_cast<int>(buf[10] * 0.5));
    // Two samples on a column stay two points.
    BuildTrace(buf.data(), 0, {0, 10}, 0.5, 0, 500, 0.5, line, spans);
    EXPECT_TRUE(spans.empty());
    EXPECT_EQ(line.size(), 10u);
    // A damaged start index: only samples inside the store's buffer are read.
    std::vector<int16_t> full(kMaxSamples, 7);
    BuildTrace(full.data(), kMaxSamples - 5, {0, 10}, 1.0, 0, 0, 1.0, line, spans);
    EXPECT_EQ(line.size(), 5u);
    BuildTrace(full.data(), -3, {0, 10}, 1.0, 0, 0, 1.0, line, spans);
    EXPECT_EQ(line.size(), 7u);
}

// The trace by its definition, sample by sample: samples group by the column (int)(s x X); a
// group of more than two samples keeps its first and last point and gets a span from its highest
// to its lowest point.
void ReferenceTrace(const int16_t* buf, int bufStart, SampleSpan span, double x, int scrollX,
                    int centre, double scale, std::vector<Pt>& line,
                    std::vector<ColumnSpan>& spans) {
    line.clear();
    spans.clear();
    const int first = std::max(span.first, -bufStart),
              last = std::min(span.last, kMaxSamples - bufStart);
    auto yOf = [&](int v) { return centre - static_cast<int>(v * scale); };
    for (int s = first; s < last;) {
        const int col = static_cast<int>(s * x);
        int e = s;
        int lo = buf[bufStart + s], hi = lo;
        while (e < last && static_cast<int>(e * x) == col) {
            lo = std::min<int>(lo, buf[bufStart + e]);
            hi = std::max<int>(hi, buf[bufStart + e]);
            ++e;
        }
        if (e - s <= 2) {
            for (int k = s; k < e; ++k) line.push_back({col - scrollX, yOf(buf[bufStart + k])});
        } else {
            const int y1 = yOf(hi), y2 = yOf(lo);
            spans.push_back({col - scrollX, std::min(y1, y2), std::max(y1, y2)});
            line.push_back({col - scrollX, yOf(buf[bufStart + s])});
            line.push_back({col - scrollX, yOf(buf[bufStart + e - 1])});
        }
        s = e;
    }
}

// A piece of a channel drawn: the samples [first, last) of a buffer whose sample 0 lies at
// bufStart, in a pane scrolled to scrollX.
struct TraceCase {
    int first, last, bufStart, scrollX;
};

void ExpectSameTrace(const std::vector<Pt>& line, const std::vector<ColumnSpan>& spans,
                     const std::vector<Pt>& refLine, const std::vector<ColumnSpan>& refSpans,
                     const std::string& what) {
    ASSERT_EQ(line.size(), refLine.size()) << what;
    ASSERT_EQ(spans.size(), refSpans.size()) << what;
    for (size_t i = 0; i < line.size(); ++i) {
        ASSERT_EQ(line[i].x, refLine[i].x) << what << " point " << i;
        ASSERT_EQ(line[i].y, refLine[i].y) << what << " point " << i;
    }
    for (size_t i = 0; i < spans.size(); ++i) {
        ASSERT_EQ(spans[i].x, refSpans[i].x) << what << " span " << i;
        ASSERT_EQ(spans[i].top, refSpans[i].top) << what << " span " << i;
        ASSERT_EQ(spans[i].bottom, refSpans[i].bottom) << what << " span " << i;
    }
}

// The same for a kept trace, at the place it is drawn (its points moved by its offsets).
void ExpectSameTrace(const Trace& t, const std::vector<Pt>& refLine,
                     const std::vector<ColumnSpan>& refSpans, const std::string& what) {
    std::vector<Pt> line = t.polyline;
    std::vector<ColumnSpan> spans = t.spans;
    for (Pt& p : line) p = {p.x + t.dx, p.y + t.dy};
    for (ColumnSpan& c : spans) c = {c.x + t.dx, c.top + t.dy, c.bottom + t.dy};
    ExpectSameTrace(line, spans, refLine, refSpans, what);
}

// A full buffer of pseudo-random samples over the whole 16-bit range.
std::vector<int16_t> NoiseSamples(uint32_t seed) {
    std::vector<int16_t> buf(kMaxSamples);
    uint32_t r = seed;
    for (auto& v : buf) {
        r = r * 1103515245u + 12345u;
        v = static_cast<int16_t>(r >> 16);
    }
    return buf;
}

// Every vector path this processor runs (the widest first), each put in force for a test in turn,
// as a processor without the wider ones would take it; the path found in force is put back.
struct EachVectorPath {
    std::vector<vectorpath::Path> paths;
    vectorpath::Path before = vectorpath::Current();
    EachVectorPath() {
        for (int p = static_cast<int>(vectorpath::Supported()); p >= 0; --p)
            paths.push_back(static_cast<vectorpath::Path>(p));
    }
    ~EachVectorPath() { vectorpath::Force(before); }
    static std::string Name(vectorpath::Path p) {
        return p == vectorpath::Path::Avx2   ? "avx2"
               : p == vectorpath::Path::Sse2 ? "sse2"
                                             : "scalar";
    }
};

TEST(Trace, GroupingFollowsTheColumnOfEverySample) {
    std::vector<int16_t> buf = NoiseSamples(99);
    // Scales whose samples per column are not whole numbers, lie just beside one, or give
    // columns of one and two samples in turn; the Total View of a full record in panes of
    // several widths; the limits of the scale.
    const double scales[] = {0.01,
                             0.0100001,
                             1.0 / 3,
                             2.0 / 3,
                             0.7,
                             0.999999999,
                             1.0,
                             1.000000001,
                             1.5,
                             2.5,
                             10.0,
                             1920.0 / kMaxSamples,
                             1366.0 / kMaxSamples,
                             877.0 / kMaxSamples,
                             1.0 / 69,
                             0.1,
                             0.3,
                             1e-6};
    const TraceCase cases[] = {{0, kMaxSamples, 0, 0},
                               {1, 4001, 0, 3},
                               {37, 20037, 5, -2},
                               {0, 10, -3, 0},
                               {kMaxSamples - 700, kMaxSamples, 0, 100},
                               {5, 6, 0, 0},
                               {0, 2000, 131000, 0}};
    std::vector<Pt> line, refLine;
    std::vector<ColumnSpan> spans, refSpans;
    EachVectorPath each;
    for (const vectorpath::Path path : each.paths) {
        vectorpath::Force(path);
        for (double x : scales) {
            for (const TraceCase& c : cases) {
                const SampleSpan span{c.first, c.last};
                BuildTrace(buf.data(), c.bufStart, span, x, c.scrollX, 400, 0.01, line, spans);
                ReferenceTrace(buf.data(), c.bufStart, span, x, c.scrollX, 400, 0.01, refLine,
                               refSpans);
                ExpectSameTrace(line, spans, refLine, refSpans,
                                each.Name(path) + " scale " + std::to_string(x) + " from " +
                                    std::to_string(c.first));
            }
        }
    }
}

// The trace worked out from the columns' summaries (rows of many columns at a time), and the one
// worked out with them in one pass, are the trace of the samples, for columns of one, two, three
// and many samples (just under, at and just over multiples of sixteen too), amplitudes up, down,
// flat and large, the centre above the image, and a buffer whose start puts the first or the last
// columns partly outside it. The pass sets whole steps of the bytes it is given to fill, from
// their start on, and no byte past where it says it stopped.
TEST(Trace, TraceFromColumnsIsTheTraceOfTheSamples) {
    std::vector<int16_t> buf = NoiseSamples(5);
    buf[777] = -32768;
    buf[778] = 32767;
    buf[kMaxSamples - 4100] = 32767;
    buf[kMaxSamples - 4099] = -32768;
    const double scales[] = {1.0,         0.5,         1.0 / 3,    1.0 / 15.5, 1.0 / 16,
                             1.0 / 16.5,  1.0 / 31.5,  1.0 / 32.5, 1.0 / 47.5, 1.0 / 69,
                             1.0 / 100.5, 1.0 / 126.5, 1.0 / 200};
    const double amplitudes[] = {0.01, 0.5, -0.3, 0.0, 3.7};
    struct Piece {
        int first, last, bufStart;
    };
    const Piece pieces[] = {{3, 19000, 0}, {0, 5000, kMaxSamples - 4203}, {0, 6000, -333}};
    std::vector<ColumnRun> runs;
    std::vector<ColumnSamples> columns, together;
    std::vector<Pt> line, refLine;
    std::vector<ColumnSpan> spans, refSpans;
    std::vector<uint8_t> white(40000);
    EachVectorPath each;
    std::vector<std::pair<vectorpath::Path, int>> pathsAndCentres;
    for (const vectorpath::Path path : each.paths)
        for (int centre : {400, -7}) pathsAndCentres.emplace_back(path, centre);
    for (const Piece& piece : pieces)
        for (double x : scales)
            for (double a : amplitudes)
                for (const auto& [path, centre] : pathsAndCentres) {
                    vectorpath::Force(path);
                    const std::string what = each.Name(path) + " scale " + std::to_string(x) +
                                             " amplitude " + std::to_string(a) + " start " +
                                             std::to_string(piece.bufStart);
                    const SampleSpan span{piece.first, piece.last};
                    TraceColumns(span, x, runs);
                    SummariseColumns(buf.data(), piece.bufStart, runs, columns);
                    TraceFromColumns(columns, 11, centre, a, line, spans);
                    ReferenceTrace(buf.data(), piece.bufStart, span, x, 11, centre, a, refLine,
                                   refSpans);
                    ExpectSameTrace(line, spans, refLine, refSpans, what);

                    std::fill(white.begin(), white.end(), uint8_t{0});
                    WhiteFill fill{white.data() + 1, white.data() + white.size() - 3};
                    SummariseAndTrace(buf.data(), piece.bufStart, runs, together, 11, centre, a,
                                      line, spans, &fill);
                    ExpectSameTrace(line, spans, refLine, refSpans, what + " in one pass");
                    ASSERT_EQ(together.size(), columns.size()) << what;
                    for (size_t i = 0; i < columns.size(); ++i)
                        ASSERT_EQ(std::memcmp(&together[i], &columns[i], sizeof columns[i]), 0)
                            << what << " column " << i;
                    const size_t set = static_cast<size_t>(fill.at - white.data());
                    ASSERT_GE(set, 1u) << what;
                    EXPECT_EQ((set - 1) % 256, 0u) << what;
                    if (vectorpath::UseAvx2()) {
                        EXPECT_EQ(set - 1, std::min<size_t>(columns.size(), 39996 / 256) * 256)
                            << what;
                    }
                    ASSERT_LE(fill.at, white.data() + white.size() - 3) << what;
                    EXPECT_EQ(fill.end, white.data() + white.size() - 3) << what;
                    ASSERT_EQ(white[0], 0) << what;
                    for (size_t i = 1; i < set; ++i) ASSERT_EQ(white[i], 0xFF) << what << " " << i;
                    for (size_t i = set; i < white.size(); ++i)
                        ASSERT_EQ(white[i], 0) << what << " " << i;
                }
}

// What a pass left of the bytes to set white is set to the last one, from any start and of any
// length (whole vectors and parts of one), and nothing around them.
TEST(Trace, FinishWhiteFillSetsEveryByteLeftAndNoOther) {
    std::vector<uint8_t> bytes(200);
    for (const size_t from : {0u, 1u, 7u, 32u})
        for (const size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 95u, 150u}) {
            std::fill(bytes.begin(), bytes.end(), uint8_t{0x5A});
            WhiteFill fill{bytes.data() + from, bytes.data() + from + n};
            FinishWhiteFill(fill);
            EXPECT_EQ(fill.at, fill.end) << from << " " << n;
            for (size_t i = 0; i < bytes.size(); ++i)
                ASSERT_EQ(bytes[i], i >= from && i < from + n ? 0xFF : 0x5A)
                    << from << " " << n << " byte " << i;
        }
}

// A slow swing with lone spikes at scattered samples: a block of the levels taken one too many or
// one too few at a column's end shows as a spike that moves to the wrong column or goes missing.
std::vector<int16_t> SpikySamples(uint32_t seed) {
    std::vector<int16_t> buf(kMaxSamples);
    uint32_t r = seed;
    for (int i = 0; i < kMaxSamples; ++i) {
        r = r * 1103515245u + 12345u;
        int v = static_cast<int>((i / 7) % 4001) - 2000 + static_cast<int>((r >> 16) % 64);
        if ((r >> 8) % 89 == 0) v = ((r >> 4) & 1) ? 20000 + i % 9000 : -20000 - i % 9000;
        buf[i] = static_cast<int16_t>(v);
    }
    // The very first and last samples of the buffer are the extremes of their columns.
    buf.front() = 32767;
    buf.back() = -32768;
    return buf;
}

TEST(SampleEnvelope, ExtremesOfEveryRunEqualAPassOverItsSamples) {
    // Long enough for four levels, its length no multiple of a block.
    const std::vector<int16_t> all = SpikySamples(7);
    const std::vector<int16_t> buf(all.begin(), all.begin() + 2085);
    SampleEnvelope env;
    env.Build(buf.data(), static_cast<int>(buf.size()));
    ASSERT_EQ(env.Size(), 2085);
    const int n = env.Size();
    for (int a = 0; a < n; ++a) {
        int lo = buf[a], hi = buf[a];
        for (int b = a + 1; b <= n; ++b) {
            lo = std::min<int>(lo, buf[b - 1]);
            hi = std::max<int>(hi, buf[b - 1]);
            int elo = 0, ehi = 0;
            env.MinMax(buf.data(), a, b, elo, ehi);
            ASSERT_EQ(elo, lo) << a << ".." << b;
            ASSERT_EQ(ehi, hi) << a << ".." << b;
        }
    }
    // Fewer samples than a block: no levels, the samples are read.
    SampleEnvelope shortOne;
    shortOne.Build(buf.data(), 5);
    int lo = 0, hi = 0;
    shortOne.MinMax(buf.data(), 1, 5, lo, hi);
    EXPECT_EQ(lo, *std::min_element(buf.begin() + 1, buf.begin() + 5));
    EXPECT_EQ(hi, *std::max_element(buf.begin() + 1, buf.begin() + 5));
}

TEST(Trace, LevelsGiveTheSameTraceAsEverySample) {
    const std::vector<int16_t> buf = SpikySamples(99);
    SampleEnvelope env;
    env.Build(buf.data(), kMaxSamples);
    // Columns just under, at and just over the shortest that reads the levels, whole and broken
    // numbers of blocks per column (column ends inside blocks), one to three and a few dozen
    // whole blocks, the Total View in panes of several widths, a few columns for a whole record.
    const double scales[] = {1.0 / 31.5,
                             1.0 / 32,
                             1.0 / 32.000001,
                             1.0 / 33,
                             1.0 / 40,
                             1.0 / 64,
                             1.0 / 69,
                             1.0 / 126.5,
                             1.0 / 127,
                             1.0 / 127.9,
                             1.0 / 128,
                             1.0 / 128.000001,
                             1.0 / 129,
                             1.0 / 143.7,
                             1.0 / 200.3,
                             1.0 / 255.9,
                             1.0 / 256,
                             1.0 / 513,
                             1.0 / 520.25,
                             1920.0 / kMaxSamples,
                             1366.0 / kMaxSamples,
                             877.0 / kMaxSamples,
                             0.01,
                             0.0100001,
                             1e-3,
                             1e-4,
                             1e-6};
    // The whole buffer, runs starting and ending off the blocks, both ends of the buffer, a
    // channel window starting before the buffer.
    const TraceCase cases[] = {{0, kMaxSamples, 0, 0},
                               {1, 4001, 0, 3},
                               {37, 20037, 5, -2},
                               {kMaxSamples - 700, kMaxSamples, 0, 100},
                               {0, 2000, 131000, 0},
                               {0, kMaxSamples, -13, 0},
                               {kMaxSamples - 3001, kMaxSamples - 1, 1, 7}};
    // Levels over the whole buffer, and over a length whose last block is partial (the columns
    // that reach past the levels read their samples).
    SampleEnvelope shorter;
    shorter.Build(buf.data(), kMaxSamples - 9);
    std::vector<Pt> line, refLine;
    std::vector<ColumnSpan> spans, refSpans;
    for (const SampleEnvelope* levels : {&env, &shorter})
        for (double x : scales)
            for (const TraceCase& c : cases) {
                const SampleSpan span{c.first, c.last};
                BuildTrace(buf.data(), c.bufStart, span, x, c.scrollX, 400, 0.01, line, spans,
                           levels);
                ReferenceTrace(buf.data(), c.bufStart, span, x, c.scrollX, 400, 0.01, refLine,
                               refSpans);
                ExpectSameTrace(line, spans, refLine, refSpans,
                                "levels of " + std::to_string(levels->Size()) + ", scale " +
                                    std::to_string(x) + " from " + std::to_string(c.first));
            }
}

// The levels built eight first-level blocks and four upper blocks at a time, for lengths that
// leave every kind of rest (no whole block, fewer than eight blocks, blocks that fill no upper
// block, a partial last block): the extremes of runs that start and end on and off the blocks,
// over one to many blocks, equal a pass over their samples.
TEST(SampleEnvelope, EveryLengthBuildsLevelsThatGiveTheExtremesOfItsSamples) {
    const std::vector<int16_t> all = SpikySamples(21);
    const int lengths[] = {0,   5,    16,   17,   112,  127,  128,        129,        143,
                           512, 1024, 1040, 4111, 8192, 8207, 65536 + 37, kMaxSamples};
    for (int n : lengths) {
        SampleEnvelope env;
        env.Build(all.data(), n);
        ASSERT_EQ(env.Size(), n);
        const int starts[] = {0,   1,     7,         15,      16,     17,   31,
                              100, n / 3, n / 2 + 5, n - 130, n - 17, n - 1};
        const int lengthsOfRuns[] = {1,  2,  15, 16,  17,  31,  32,  33,  47,   48,   63,
                                     64, 65, 80, 128, 129, 255, 513, 600, 2048, 5000, n};
        for (int a : starts) {
            if (a < 0 || a >= n) continue;
            for (int len : lengthsOfRuns) {
                const int b = std::min(n, a + len);
                int lo = 0, hi = 0;
                env.MinMax(all.data(), a, b, lo, hi);
                ASSERT_EQ(lo, *std::min_element(all.begin() + a, all.begin() + b))
                    << n << ": " << a << ".." << b;
                ASSERT_EQ(hi, *std::max_element(all.begin() + a, all.begin() + b))
                    << n << ": " << a << ".." << b;
            }
        }
    }
}

// A new document of n samples a channel at 4800 Hz in the store, every channel from sample 0.
RecordStore& LoadEmptyRecord(int n) {
    RecordStore& st = Store();
    ResetRecordForNewDocument();
    st.Header.Sample = 4800;
    st.Header.Cyc = 80;
    st.Header.Length = n;
    st.SamplingFrequency = 4800;
    st.SamplesPerCycle = 80;
    st.CommonLength = n;
    for (int c = 0; c < kStoredChannels; ++c) {
        st.Channels[c].Sample = 4800;
        st.Channels[c].Cyc = 80;
        st.Channels[c].Length = n;
        st.StartIndex[c] = 0;
    }
    return st;
}

// The store's levels follow every change of its samples: polarity, cut and paste.
TEST(Trace, StoreLevelsFollowEveryChangeOfSamples) {
    const int n = 100000;
    RecordStore& st = LoadEmptyRecord(n);
    const std::vector<int16_t> a = SpikySamples(3), b = SpikySamples(4);
    std::copy(a.begin(), a.begin() + n, st.Analog[0]);
    std::copy(b.begin(), b.begin() + n, st.Analog[1]);
    NoteAnalogSamplesChanged();
    std::vector<Pt> line, refLine;
    std::vector<ColumnSpan> spans, refSpans;
    // Columns read from their samples (a wide pane) and from the levels (a narrow one).
    auto expectCurrent = [&](const std::string& what) {
        for (const double x : {1366.0 / n, 500.0 / n})
            for (int c = 0; c < 2; ++c) {
                const SampleSpan span{0, n};
                BuildTrace(st.Analog[c], st.StartIndex[c], span, x, 0, 400, 0.01, line, spans,
                           AnalogEnvelope(c));
                ReferenceTrace(st.Analog[c], st.StartIndex[c], span, x, 0, 400, 0.01, refLine,
                               refSpans);
                ExpectSameTrace(line, spans, refLine, refSpans,
                                what + " channel " + std::to_string(c));
                // Something is drawn from the levels at all.
                ASSERT_FALSE(spans.empty()) << what;
                // The pane's trace, whose columns are kept from one repaint to the next (drawn
                // twice: once working them out, once from what was kept).
                std::vector<ColumnRun> runs;
                TraceColumns(span, x, runs);
                for (int pass = 0; pass < 2; ++pass) {
                    const Trace& t = StoreTrace(c, span, x, runs, 0, 400, 0.01);
                    ExpectSameTrace(t, refLine, refSpans,
                                    what + " kept columns, channel " + std::to_string(c));
                }
            }
    };
    expectCurrent("loaded");

    const AnalogAssignment before = KeepAnalogAssignment(st);
    st.Channels[0].Pole ^= 1;
    ApplyAnalogAssignmentChanges(st, before);
    ASSERT_EQ(st.Analog[0][5], static_cast<int16_t>(-a[5]));
    expectCurrent("polarity");

    std::fill(std::begin(st.Disp.Select), std::end(st.Disp.Select), 0);
    st.Disp.Select[1] = 1;
    const clip::CutResult cut = clip::CutChannels(st);
    ASSERT_FALSE(cut.block.empty());
    ASSERT_EQ(st.Analog[1][5], 0);
    expectCurrent("cut");

    // Channel 1's samples pasted onto channel 0.
    std::fill(std::begin(st.Disp.Select), std::end(st.Disp.Select), 0);
    st.Disp.Select[0] = 1;
    const clip::PasteReport pasted = clip::PasteChannelClip(st, cut.block.data(), cut.block.size());
    ASSERT_EQ(pasted.outcome, clip::PasteOutcome::Pasted);
    ASSERT_EQ(st.Analog[0][5], b[5]);
    expectCurrent("paste");
    ResetRecordForNewDocument();
}

// A change of one channel's samples (reversed, as a change of its polarity reverses them) and
// its undoing (the samples as they were put back): the kept trace of that channel follows both,
// at a wide pane's scale (columns from the samples) and a narrow one's (from the levels), and the
// other channels keep what they worked out.
TEST(Trace, KeptTracesFollowAChangeOfOneChannelAndItsUndo) {
    RecordStore& st = LoadEmptyRecord(kMaxSamples);
    std::vector<int16_t> original[3];
    for (int c = 0; c < 3; ++c) {
        original[c] = SpikySamples(40 + c);
        std::copy(original[c].begin(), original[c].end(), st.Analog[c]);
    }
    NoteAnalogSamplesChanged();
    const SampleSpan span{0, kMaxSamples};
    std::vector<Pt> refLine;
    std::vector<ColumnSpan> refSpans;
    std::vector<ColumnRun> runs;
    auto expectCurrent = [&](const std::string& what) {
        for (const double x : {1920.0 / kMaxSamples, 600.0 / kMaxSamples}) {
            TraceColumns(span, x, runs);
            for (int c = 0; c < 3; ++c) {
                const Trace& t = StoreTrace(c, span, x, runs, 0, 400, 0.01);
                ReferenceTrace(st.Analog[c], 0, span, x, 0, 400, 0.01, refLine, refSpans);
                ExpectSameTrace(
                    t, refLine, refSpans,
                    what + ", channel " + std::to_string(c) + " at " + std::to_string(x));
            }
        }
    };
    expectCurrent("loaded");
    const unsigned versions[3] = {AnalogSamplesVersion(0), AnalogSamplesVersion(1),
                                  AnalogSamplesVersion(2)};
    for (const char* step : {"reversed", "undone"}) {
        if (step[0] == 'r')
            InvertChannel(st.Analog[1], kMaxSamples);
        else
            std::copy(original[1].begin(), original[1].end(), st.Analog[1]);
        NoteAnalogSamplesChanged(1);
        expectCurrent(step);
        EXPECT_NE(AnalogSamplesVersion(1), versions[1]) << step;
        EXPECT_EQ(AnalogSamplesVersion(0), versions[0]) << step;
        EXPECT_EQ(AnalogSamplesVersion(2), versions[2]) << step;
    }
    EXPECT_TRUE(std::equal(original[1].begin(), original[1].end(), st.Analog[1]));
    ResetRecordForNewDocument();
}

// A polarity flip in the record's properties works out again what is kept (levels, columns) of
// the flipped channels and of no other: an element or line changed alone flips none. The other
// channels' buffers are overwritten without a note while the flip is applied, so that what was
// worked out again from them would show it.
TEST(Trace, PolarityFlipsWorkOutOnlyTheFlippedChannelsAgain) {
    RecordStore& st = LoadEmptyRecord(kMaxSamples);
    std::vector<int16_t> original[kAnalogChannels];
    for (int c = 0; c < kAnalogChannels; ++c) {
        original[c] = SpikySamples(60 + c);
        std::copy(original[c].begin(), original[c].end(), st.Analog[c]);
        st.Channels[c].Elem = static_cast<uint16_t>(1 + c % 6);
        st.Channels[c].Line = static_cast<uint16_t>(1 + c / 6);
    }
    NoteAnalogSamplesChanged();
    const SampleSpan span{0, kMaxSamples};
    // The pane's columns are read from the samples; the levels serve a narrower pane.
    const double wide = 1920.0 / kMaxSamples, narrow = 600.0 / kMaxSamples;
    std::vector<ColumnRun> wideRuns;
    TraceColumns(span, wide, wideRuns);
    std::vector<Pt> line, refLine;
    std::vector<ColumnSpan> spans, refSpans;
    // Channel c's kept columns are those of the samples v.
    auto expectKept = [&](int c, const int16_t* v, const std::string& what) {
        ReferenceTrace(v, 0, span, wide, 0, 400, 0.01, refLine, refSpans);
        ExpectSameTrace(StoreTrace(c, span, wide, wideRuns, 0, 400, 0.01), refLine, refSpans,
                        what + ", kept columns of channel " + std::to_string(c));
    };
    // Channel c's levels are those of its samples.
    auto expectLevels = [&](int c, const std::string& what) {
        BuildTrace(st.Analog[c], 0, span, narrow, 0, 400, 0.01, line, spans, AnalogEnvelope(c));
        ReferenceTrace(st.Analog[c], 0, span, narrow, 0, 400, 0.01, refLine, refSpans);
        ExpectSameTrace(line, spans, refLine, refSpans,
                        what + ", levels of channel " + std::to_string(c));
    };
    struct Case {
        const char* what;
        std::vector<int> flipped;
        int reassigned;  // a channel whose element changes, -1 for none
    };
    const Case cases[] = {
        {"one channel flipped", {3}, -1},
        {"two channels flipped, one reassigned", {0, 15}, 7},
        {"one reassigned", {}, 9},
        {"one flipped back", {3}, -1},
    };
    for (const Case& k : cases) {
        unsigned versions[kAnalogChannels];
        for (int c = 0; c < kAnalogChannels; ++c) {
            expectKept(c, st.Analog[c], k.what + std::string(", before"));
            expectLevels(c, k.what + std::string(", before"));
            versions[c] = AnalogSamplesVersion(c);
        }
        const AnalogAssignment before = KeepAnalogAssignment(st);
        for (const int c : k.flipped) st.Channels[c].Pole ^= 1;
        if (k.reassigned >= 0) st.Channels[k.reassigned].Elem ^= 8;
        auto flipped = [&](int c) {
            return std::find(k.flipped.begin(), k.flipped.end(), c) != k.flipped.end();
        };
        std::vector<int16_t> held[kAnalogChannels];
        for (int c = 0; c < kAnalogChannels; ++c) {
            held[c].assign(st.Analog[c], st.Analog[c] + kMaxSamples);
            if (!flipped(c)) std::fill(st.Analog[c], st.Analog[c] + kMaxSamples, int16_t{5});
        }
        ApplyAnalogAssignmentChanges(st, before);
        for (int c = 0; c < kAnalogChannels; ++c) {
            const std::string what = std::string(k.what) + (flipped(c) ? ", flipped" : ", kept");
            EXPECT_EQ(AnalogSamplesVersion(c) != versions[c], flipped(c)) << what << " " << c;
            if (flipped(c)) {
                std::vector<int16_t> negated = held[c];
                InvertChannel(negated.data(), kMaxSamples);
                ASSERT_TRUE(std::equal(negated.begin(), negated.end(), st.Analog[c])) << what;
                expectKept(c, st.Analog[c], what);
                expectLevels(c, what);
                continue;
            }
            expectKept(c, held[c].data(), what);
            // The whole buffer's extremes through levels built from the overwritten samples would
            // be 5 and 5.
            int lo = 0, hi = 0;
            AnalogEnvelope(c)->MinMax(st.Analog[c], 0, kMaxSamples, lo, hi);
            EXPECT_EQ(lo, *std::min_element(held[c].begin(), held[c].end())) << what << " " << c;
            EXPECT_EQ(hi, *std::max_element(held[c].begin(), held[c].end())) << what << " " << c;
            std::copy(held[c].begin(), held[c].end(), st.Analog[c]);
        }
    }
    ResetRecordForNewDocument();
}

// The kept columns of a channel serve only the samples, start index, span and scale they were
// worked out for; the kept trace only its amplitude too, moved to each scroll position and
// centre (both ways, and back, and far off the image).
TEST(Trace, StoreTraceKeepsColumnsForTheSameSamplesSpanAndScaleOnly) {
    RecordStore& st = Store();
    ResetRecordForNewDocument();
    const std::vector<int16_t> a = SpikySamples(11);
    std::copy(a.begin(), a.end(), st.Analog[2]);
    st.StartIndex[2] = 0;
    NoteAnalogSamplesChanged(2);
    struct Step {
        const char* what;
        int first, last, bufStart, scrollX, centre;
        double x, scale;
        int16_t sample;  // written to the buffer at 6009 (and noted) before drawing
    };
    const Step steps[] = {
        {"first", 0, kMaxSamples, 0, 0, 400, 1920.0 / kMaxSamples, 0.01, 32767},
        {"again", 0, kMaxSamples, 0, 0, 400, 1920.0 / kMaxSamples, 0.01, 32767},
        {"scrolled, moved, taller", 0, kMaxSamples, 0, 37, 811, 1920.0 / kMaxSamples, 0.05, 32767},
        {"scrolled back", 0, kMaxSamples, 0, 0, 811, 1920.0 / kMaxSamples, 0.05, 32767},
        {"moved up", 0, kMaxSamples, 0, 0, -90, 1920.0 / kMaxSamples, 0.05, 32767},
        {"scrolled and moved", 0, kMaxSamples, 0, 500, 3000, 1920.0 / kMaxSamples, 0.05, 32767},
        {"far off", 0, kMaxSamples, 0, 1000000, -200000, 1920.0 / kMaxSamples, 0.05, 32767},
        {"back", 0, kMaxSamples, 0, 1, 400, 1920.0 / kMaxSamples, 0.05, 32767},
        {"shorter", 0, kMaxSamples, 0, 1, 400, 1920.0 / kMaxSamples, 0.01, 32767},
        {"other scale", 0, kMaxSamples, 0, 0, 400, 1366.0 / kMaxSamples, 0.01, 32767},
        {"other span", 5000, kMaxSamples, 0, 0, 400, 1366.0 / kMaxSamples, 0.01, 32767},
        {"other start", 5000, kMaxSamples, 9, 0, 400, 1366.0 / kMaxSamples, 0.01, 32767},
        {"samples changed", 5000, kMaxSamples, 9, 0, 400, 1366.0 / kMaxSamples, 0.01, -32768},
        {"narrow pane", 5000, kMaxSamples, 9, 0, 400, 600.0 / kMaxSamples, 0.01, -32768},
        {"narrow again", 5000, kMaxSamples, 9, 3, 420, 600.0 / kMaxSamples, 0.01, -32768},
        {"narrow, changed", 5000, kMaxSamples, 9, 3, 420, 600.0 / kMaxSamples, 0.01, 32767},
        {"wide, changed", 0, kMaxSamples, 0, 0, 400, 1920.0 / kMaxSamples, 0.01, -32768},
    };
    std::vector<Pt> line, refLine;
    std::vector<ColumnSpan> spans, refSpans;
    std::vector<ColumnRun> runs;
    for (const Step& c : steps) {
        st.StartIndex[2] = c.bufStart;
        if (st.Analog[2][6009] != c.sample) {
            st.Analog[2][6009] = c.sample;
            NoteAnalogSamplesChanged(2);
        }
        const SampleSpan span{c.first, c.last};
        TraceColumns(span, c.x, runs);
        const Trace& t = StoreTrace(2, span, c.x, runs, c.scrollX, c.centre, c.scale);
        ReferenceTrace(st.Analog[2], c.bufStart, span, c.x, c.scrollX, c.centre, c.scale, refLine,
                       refSpans);
        ExpectSameTrace(t, refLine, refSpans, c.what);
    }
    ResetRecordForNewDocument();
}

// The lines of the time grid are the samples where the tenth of a second changes, sample by
// sample; frequencies below ten give several tenths on one sample.
TEST(TimeGrid, LinesAtEverySampleThatStartsATenthOfASecond) {
    const int64_t frequencies[] = {1, 3, 7, 10, 11, 999, 4800, 4801, 1000000, 2147483646};
    const SampleSpan spans[] = {{0, kMaxSamples}, {1, 2},     {0, 1},
                                {479, 481},       {480, 960}, {481, 9601},
                                {5, 5},           {7, 3},     {kMaxSamples - 1, kMaxSamples}};
    for (int64_t f : frequencies)
        for (const SampleSpan& span : spans) {
            std::vector<int> ref;
            for (int sm = std::max(span.first, 1); sm < span.last; ++sm)
                if ((static_cast<int64_t>(sm) * 10) / f != (static_cast<int64_t>(sm - 1) * 10) / f)
                    ref.push_back(sm);
            EXPECT_EQ(TimeGridSamples(span.first, span.last, f), ref)
                << "f " << f << " samples " << span.first << ".." << span.last;
        }
}

TEST(AnalogScale, CalibratedAmplitudeWithZeroConvDrawsFlat) {
    OscChannelRecord r{};
    StoreF64(&r.Conv, 0.0);
    EXPECT_DOUBLE_EQ(AnalogScale(r, 0.2, 1), 0.0);
    EXPECT_DOUBLE_EQ(AnalogScale(r, 0.2, 0), 0.2 / 256);
    StoreF64(&r.Conv, 100.0);
    r.Dummy[0] = 0xFE;  // -2 counts as 1
    EXPECT_NEAR(AnalogScale(r, 0.2, 1), 0.2 * 1024 / 100 / 149 * 1.25, 1e-12);
    r.type = 0x211;
    EXPECT_NEAR(AnalogScale(r, 0.2, 1), 0.2 * 1024 * 2 * 1.41421356237 / 100 / 149 * 1.25, 1e-12);
}

TEST(CursorPick, WindowNearestAndTies) {
    int32_t c[kCursors] = {100, 104, 96, 500, 500, 0, 2000, 2000, 2000};
    EXPECT_EQ(PickCursor(100, 0, 1.0, c), 0);
    EXPECT_EQ(PickCursor(102, 0, 1.0, c), 0);  // 0 and 1 both 2 away: lower wins
    EXPECT_EQ(PickCursor(103, 0, 1.0, c), 1);
    EXPECT_EQ(PickCursor(92, 0, 1.0, c), 2);
    EXPECT_EQ(PickCursor(90, 0, 1.0, c), -1);  // 96 lies 6 pixels away
    EXPECT_EQ(PickCursor(300, 0, 1.0, c), -1);
    EXPECT_EQ(PickCursor(300, 200, 1.0, c), 3);  // document x 500
    EXPECT_EQ(PickCursor(3, 0, 1.0, c), 5);      // near the left edge the window starts there
    EXPECT_EQ(PickCursor(3, 0, 1.0, c), 5);
    EXPECT_EQ(PickCursor(200, 0, 0.1, c), 6);  // 200 px at X 0.1 = sample 2000
}

TEST(CursorPick, DragPositionsAreClamped) {
    EXPECT_EQ(CursorAtDocX(-20, 1.0, 1000), 0);
    EXPECT_EQ(CursorAtDocX(50000, 0.01, 1000), 999);
    EXPECT_EQ(CursorAtDocX(50, 0.5, 1000), 100);
    EXPECT_EQ(CursorAtDocX(50, 0.5, 0), 0);
}

// A press on the pixel of a whole sample puts the cursor on that sample, not on the one before
// (7 pixels at X 0.07 are sample 100, though 7 / 0.07 is 99.99999999999999 in doubles).
TEST(CursorPick, PixelOfAWholeSampleIsThatSample) {
    const struct {
        double x;
        int pixelsPerStep, samplesPerStep;
    } scales[] = {{0.07, 7, 100}, {0.03, 3, 100}, {0.09, 9, 100}, {0.3, 3, 10},
                  {0.7, 7, 10},   {2.3, 23, 10},  {0.01, 1, 100}, {1.0, 1, 1}};
    for (const auto& s : scales)
        for (int k = 0; k < 400; ++k) {
            const int sample = k * s.samplesPerStep;
            ASSERT_EQ(CursorAtDocX(k * s.pixelsPerStep, s.x, 1000000), sample) << s.x << " " << k;
            // A press 5 pixels left of a cursor still reaches it.
            const int pixel = k * s.pixelsPerStep;
            if (pixel < 11) continue;
            int32_t c[kCursors];
            for (int32_t& v : c) v = -100;
            c[4] = sample;
            ASSERT_EQ(PickCursor(pixel - 5, 0, s.x, c), 4) << s.x << " " << k;
        }
}

TEST(ChangeTime, Labels) {
    EXPECT_EQ(ChangeTimeLabel(480, 0, 80, 4800, 0, 0), "100.0");
    EXPECT_EQ(ChangeTimeLabel(480, 1, 80, 4800, 0, 0), "6.0");
    EXPECT_EQ(ChangeTimeLabel(480, 0, 80, 4800, 1, 480), "0.0");
    EXPECT_EQ(ChangeTimeLabel(240, 0, 80, 4800, 1, 480), "-50.0");
    EXPECT_EQ(ChangeTimeLabel(480, 0, 80, 0, 0, 0), "0.0");
    EXPECT_EQ(ChangeTimeLabel(480, 1, 0, 4800, 0, 0), "0.0");
}

TEST(ZoomRect, ScalesAndLimits) {
    ZoomResult z = ZoomToRect(1.0, 0.2, 1000, 800, 0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(z.x, 10.0);
    EXPECT_DOUBLE_EQ(z.y, 1.0);
    z = ZoomToRect(1.0, 0.2, 1000, 800, 500, -1600, 200, 40);
    EXPECT_DOUBLE_EQ(z.x, 2.0);
    EXPECT_DOUBLE_EQ(z.y, 0.1);
    EXPECT_EQ(z.hScroll, 400);
    EXPECT_EQ(z.vScroll, 20);
}

TEST(NameSelection, ShiftRangesDigitalRowsAndMisses) {
    ViewerState d{};
    int anchor = -1;
    const double y = 0.2;
    SelectByName(d, anchor, AnalogCentre(2, y), false, y, 30);
    EXPECT_EQ(anchor, 2);
    EXPECT_EQ(d.Select[2], 1);
    SelectByName(d, anchor, AnalogCentre(5, y) + 3, true, y, 30);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.Select[i], i >= 2 && i <= 5) << i;
    EXPECT_EQ(anchor, 2);
    SelectByName(d, anchor, AnalogCentre(4, y), false, y, 30);  // already selected: unchanged
    EXPECT_EQ(d.Select[2], 1);
    SelectByName(d, anchor, AnalogCentre(0, y), true, y, 30);  // range below the anchor
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.Select[i], i <= 2) << i;
    // Digital: channel 17 (second of pair 0) at the pair line, 16 twelve above.
    SelectByName(d, anchor, DigitalPairLine(0, y), false, y, 30);
    EXPECT_EQ(anchor, 17);
    EXPECT_EQ(d.Select[17], 1);
    EXPECT_EQ(d.Select[0], 0);
    SelectByName(d, anchor, DigitalPairLine(2, y) - 12, true, y, 30);
    for (int i = 16; i < 48; ++i) EXPECT_EQ(d.Select[i], i >= 17 && i <= 20) << i;
    // Pair 15 (channels 46, 47) is not shown with 30 digital channels.
    SelectByName(d, anchor, DigitalPairLine(15, y), false, y, 30);
    EXPECT_EQ(anchor, -1);
    for (int v : d.Select) EXPECT_EQ(v, 0);
    SelectByName(d, anchor, DigitalPairLine(15, y), false, y, 32);
    EXPECT_EQ(anchor, 47);
    // Below Y 0.15 digital rows ignore the press and keep the selection.
    const double small = 0.1;
    SelectByName(d, anchor, DigitalPairLine(3, small), false, small, 30);
    EXPECT_EQ(anchor, 47);
    EXPECT_EQ(d.Select[47], 1);
}

TEST(Selection, ElementGroupAndSelectAll) {
    RecordStore& st = Store();
    for (int i = 0; i < 16; ++i) {
        st.Channels[i].Line = static_cast<uint16_t>(i < 8 ? 1 : 2);
        st.Channels[i].Unit = static_cast<uint16_t>(i % 4 == 3 ? 1 : 0);
    }
    st.Disp.Select[20] = 1;
    SelectElementGroup(st, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(st.Disp.Select[i], i < 8 && i % 4 != 3) << i;
    EXPECT_EQ(st.Disp.Select[20], 1);
    ViewerState d{};
    ToggleSelectAll(d, 30);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(d.Select[i], i < 46) << i;
    ToggleSelectAll(d, 30);
    for (int v : d.Select) EXPECT_EQ(v, 0);
    d.Select[3] = 1;
    ToggleSelectAll(d, 32);
    for (int v : d.Select) EXPECT_EQ(v, 1);
}

TEST(ChangeTime, FirstChange) {
    RecordStore& st = Store();
    st.CommonLength = 100;
    st.StartIndex[16] = 0;
    for (auto& w : st.Digital[0]) w = 0;
    EXPECT_EQ(FirstChange(st, 0), -1);
    SetDigital(0, 37, true);
    EXPECT_EQ(FirstChange(st, 0), 37);
    st.StartIndex[16] = kMaxSamples;  // damaged start: reads nothing past the buffer
    EXPECT_EQ(FirstChange(st, 0), -1);
    st.StartIndex[16] = 0;
}

// The first change kept for the panes' repaints follows every change of what it depends on: the
// channel's samples (set by hand, cut, pasted back, a new document, a load's marks), its start
// and the record's length; each time it is the first change worked out afresh.
TEST(ChangeTime, KeptFirstChangeFollowsTheSamplesStartAndLength) {
    RecordStore& st = Store();
    ResetRecordForNewDocument();
    st.Header.Length = st.CommonLength = 2000;
    st.Header.Sample = 4800;
    st.StartIndex[16] = st.StartIndex[17] = 0;
    std::vector<uint8_t> clip;
    const struct {
        const char* what;
        void (*change)(RecordStore&, std::vector<uint8_t>&);
    } steps[] = {
        {"nothing yet", [](RecordStore&, std::vector<uint8_t>&) {}},
        {"a sample set", [](RecordStore&, std::vector<uint8_t>&) { SetDigital(0, 700, true); }},
        {"an earlier sample set",
         [](RecordStore&, std::vector<uint8_t>&) { SetDigital(0, 90, true); }},
        {"the start moved", [](RecordStore& s, std::vector<uint8_t>&) { s.StartIndex[16] = 95; }},
        {"the record shortened",
         [](RecordStore& s, std::vector<uint8_t>&) { s.CommonLength = 500; }},
        {"the record lengthened",
         [](RecordStore& s, std::vector<uint8_t>&) { s.CommonLength = 2000; }},
        {"the channel cut",
         [](RecordStore& s, std::vector<uint8_t>& c) {
             std::fill(std::begin(s.Disp.Select), std::end(s.Disp.Select), 0);
             s.Disp.Select[16] = 1;
             c = clip::CutChannels(s).block;
         }},
        {"the channel pasted back",
         [](RecordStore& s, std::vector<uint8_t>& c) {
             clip::PasteChannelClip(s, c.data(), c.size());
         }},
        {"written behind the store's back, then a load's marks",
         [](RecordStore& s, std::vector<uint8_t>&) {
             std::fill(std::begin(s.Digital[0]), std::end(s.Digital[0]), uint16_t{0});
             s.Digital[0][3] = 0x0100;
             NoteRecordLengths();
         }},
        {"a new document",
         [](RecordStore& s, std::vector<uint8_t>&) {
             ResetRecordForNewDocument();
             s.CommonLength = 2000;
         }},
    };
    for (const auto& step : steps) {
        step.change(st, clip);
        for (int d : {0, 1})
            EXPECT_EQ(KeptFirstChange(d), FirstChange(st, d)) << step.what << " " << d;
        // Asked again with nothing changed: the same.
        EXPECT_EQ(KeptFirstChange(0), FirstChange(st, 0)) << step.what;
    }
    EXPECT_EQ(KeptFirstChange(-1), -1);
    EXPECT_EQ(KeptFirstChange(kDigitalChannels), -1);
    ResetRecordForNewDocument();
}
