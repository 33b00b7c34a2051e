// The printed pages as pictures: pagination of recorder and time-expanded pages, the positions of
// frame, traces, time labels and stamp box, the value columns, the report text and its pages,
// and the hard copy's window-free helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/plugin/SineRecord.h"
#include "viewer/core/PrintLayout.h"

namespace {

using printing::PageBlocks;

std::vector<int> Counts(const std::vector<PageBlocks>& pages) {
    std::vector<int> c;
    for (const PageBlocks& p : pages) c.push_back(p.first < 0 ? -1 : p.count);
    return c;
}

TEST(PrintPagination, BlocksOfARecord) {
    EXPECT_EQ(printing::PrintBlocks(3840, 1920), 20);
    EXPECT_EQ(printing::PrintBlocks(3841, 1920), 21);
    EXPECT_EQ(printing::PrintBlocks(1, 1920), 1);
    EXPECT_EQ(printing::PrintBlocks(0, 1920), 0);  // an empty record has no block
    EXPECT_EQ(printing::PrintBlocks(3840, 0), 0);
    OscFileHeader h{};
    EXPECT_EQ(printing::PrintFrequency(h), 1920);  // unset: laid out at 1920 Hz, header untouched
    EXPECT_EQ(h.Sample, 0);
    h.Sample = 3200;
    EXPECT_EQ(printing::PrintFrequency(h), 3200);
}

TEST(PrintPagination, RecorderPagesOnA4) {
    struct Case {
        int width, k, count;
        std::vector<int> pages;
    } cases[] = {
        {21000, 0, 20, {3, 8, 8, 1}},     // portrait A4: page 1 holds 3 columns, later 8
        {21000, 3000, 20, {2, 8, 8, 2}},  // the ratio column narrows page 1
        {29700, 0, 20, {7, 11, 2}},       // landscape
        {21000, 0, 3, {3}},
        {21000, 0, 0, {0}},        // nothing to print: one page with the frame
        {12000, 0, 8, {0, 4, 4}},  // page 1 holds no column; the blocks start on 2
        {3600, 0, 20, {}},         // later pages hold no column: nothing is printed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::vector<PageBlocks> p = printing::PaginateRecorder(c.width, c.k, c.count);
        EXPECT_EQ(Counts(p), c.pages);
        int first = 0;
        for (const PageBlocks& b : p) {
            EXPECT_EQ(b.first, first);
            first += b.count;
        }
    }
}

TEST(PrintPagination, TimeExpandedPagesOnLandscapeA4) {
    struct Case {
        int width, count;
        std::vector<int> pages;  // -1: a page with only the MAX and MIN columns
    } cases[] = {
        {29700, 20, {1, 4, 4, 4, 4, 3}},   // 6950 left on page 6: MAX/MIN fit beside the blocks
        {29700, 17, {1, 4, 4, 4, 4, -1}},  // a full last page sends MAX/MIN to a page of their own
        {29700, 1, {1, -1}},               // 4150 left on page 1
        {29700, 0, {0}},                   // no block: page 1 alone, 8750 left
        {13000, 5, {}},                    // later pages hold no block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Counts(printing::PaginateTimeExpanded(c.width, c.count)), c.pages);
    }
}

TEST(PrintPagination, ReportPages) {
    struct Case {
        int height, h, lines, perPage, pages;
    } cases[] = {
        {29700, 400, 200, 70, 3},                          // (29700 - 1600) div 400 = 70
        {29700, 400, 70, 70, 1},  {29700, 400, 0, 70, 1},  // a report page is always printed
        {1800, 400, 5, 1, 5},  // between 4h and 5h: one line a page, no division by zero
        {1000, 400, 3, 1, 3},  // below 4h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const printing::ReportPaging r = printing::PaginateReport(c.height, c.h, c.lines);
        EXPECT_EQ(r.linesPerPage, c.perPage);
        EXPECT_EQ(r.pages, c.pages);
    }
}

// A 20-block record: 3840 samples at 1920 Hz (32 a cycle), the sine channels of the plug-in
// tests.
class PrintPages : public ::testing::Test {
protected:
    testrec::OwnStore rec;
    pic::FixedPitchMeasure measure;
    RecordStore& st() { return *rec.st; }
    void SetUp() override {
        st().Header.Sample = 1920;
        st().SamplingFrequency = 1920;
        st().SamplesPerCycle = 32;
        st().CommonLength = 3840;
        st().Header.Cyc = 32;
        st().Disp.DcChannelsShown = 30;
        st().Setting.Flag_Language = 1;
        std::strcpy(st().Channels[0].Name, "Line A Va");
        std::strcpy(st().Channels[0].Element, "Va");
        std::strcpy(st().Channels[16].Name, "Trip");
        std::strcpy(st().Header.SSName, "SS1");
        std::strcpy(st().Header.GroupName, "G1");
        std::strcpy(st().Header.ATCName, "ATC");
        for (int n = 0; n < 3840; ++n) SetDigital(0, n, n >= 1000 && n < 1500);
    }
    printing::PrintInput Input() {
        printing::PrintInput in;
        in.st = rec.st.get();
        in.host = plugin::HostView(&rec.data);
        in.start = 0;
        in.count = printing::PrintBlocks(st().CommonLength, 1920);
        return in;
    }
    static bool HasText(const pic::Picture& p, const std::string& t) {
        return FindText(p, t) != nullptr;
    }
    static const pic::Primitive* FindText(const pic::Picture& p, const std::string& t) {
        for (const pic::Primitive& q : p.items())
            if (q.kind == pic::Kind::Text && q.text == t) return &q;
        return nullptr;
    }
    static bool HasLine(const pic::Picture& p, double x1, double y1, double x2, double y2,
                        double width = -1) {
        for (const pic::Primitive& q : p.items())
            if (q.kind == pic::Kind::Line && q.pts[0] == pic::Point{x1, y1} &&
                q.pts[1] == pic::Point{x2, y2} && (width < 0 || q.pen.width == width))
                return true;
        return false;
    }
    static bool HasRect(const pic::Picture& p, double x1, double y1, double x2, double y2) {
        for (const pic::Primitive& q : p.items())
            if (q.kind == pic::Kind::Rect && q.pts[0] == pic::Point{x1, y1} &&
                q.pts[1] == pic::Point{x2, y2})
                return true;
        return false;
    }
    static std::vector<const pic::Primitive*> Polylines(const pic::Picture& p) {
        std::vector<const pic::Primitive*> r;
        for (const pic::Primitive& q : p.items())
            if (q.kind == pic::Kind::Polyline) r.push_back(&q);
        return r;
    }
};

TEST_F(PrintPages, RecorderPageOneFrameTracesAndLabels) {
    const auto pages = printing::PaginateRecorder(21000, 0, 20);
    const pic::Picture p = printing::RecorderPage(Input(), pages, 1, 4, 21000, measure);
    EXPECT_EQ(p.space(), pic::Space::Page001mm);
    EXPECT_TRUE(HasRect(p, 1000, -1000, 12200, -25200));  // the frame
    EXPECT_TRUE(HasLine(p, 1000, -1580, 12200, -1580));   // its head row
    EXPECT_TRUE(HasLine(p, 7000, -1000, 7000, -25200));   // name | element
    EXPECT_TRUE(HasLine(p, 11900, -1880, 12200, -1880));  // the tick at channel 1's base line
    EXPECT_TRUE(HasLine(p, 11900, -(1000 + 1490 * 14 + 1710), 12200, -(1000 + 1490 * 14 + 1710)));
    // With 30 digital channels the last row has no digital base lines.
    EXPECT_FALSE(HasLine(p, 11900, -(1000 + 1490 * 15 + 1710), 12200, -(1000 + 1490 * 15 + 1710)));
    for (const char* t : {"Line name", "Element", "RMS value", "Line A Va", "Va", "Trip",
                          "Page No. 1/4", "    100.00V ", "0.0sec", "0.1sec", "0.3sec"})
        EXPECT_TRUE(HasText(p, t)) << t;
    EXPECT_FALSE(HasText(p, "Ratio(PT/CT)"));
    // The head texts centre in their cells: "Line name" (9 x 168) in 1000..7000, 1000..1580.
    const pic::Primitive* name = FindText(p, "Line name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->align, pic::Align::Center);
    EXPECT_DOUBLE_EQ(name->pts[0].x, 4000);
    EXPECT_DOUBLE_EQ(name->pts[0].y, -(1000 + (580 - 280) / 2.0));
    // Columns at 12450, 14850, 17250; each column ends with a line over the frame's height.
    EXPECT_TRUE(HasLine(p, 12450, -1000, 12450, -25200));
    EXPECT_TRUE(HasLine(p, 19650, -1000, 19650, -25200));
    EXPECT_FALSE(HasLine(p, 22050, -1000, 22050, -25200));
    // Time scales: at the frame's top and 50 above its bottom, the first tick 200 long.
    EXPECT_TRUE(HasLine(p, 12450, -1000, 14850, -1000));
    EXPECT_TRUE(HasLine(p, 12450, -25150, 14850, -25150));
    EXPECT_TRUE(HasLine(p, 12450, -1000, 12450, -1200));
    EXPECT_TRUE(HasLine(p, 12690, -25150, 12690, -25050));
    // 16 analog traces a column; channel 1's points run 0..192 from 12450 to 14850, its base line
    // at 1880 below the top, a count c drawn c x 12.5 / 256 high.
    const auto lines = Polylines(p);
    ASSERT_EQ(lines.size(), 48u);
    const pic::Primitive& va = *lines[0];
    ASSERT_EQ(va.pts.size(), 193u);
    EXPECT_DOUBLE_EQ(va.pts.front().x, 12450);
    EXPECT_DOUBLE_EQ(va.pts.back().x, 14850);
    EXPECT_DOUBLE_EQ(va.pts[8].x, 12450 + 100);
    EXPECT_DOUBLE_EQ(va.pts[0].y, -(1880 - static_cast<int>(st().Analog[0][0] * 12.5 / 256)));
    EXPECT_DOUBLE_EQ(va.pts[8].y, -(1880 - static_cast<int>(st().Analog[0][8] * 12.5 / 256)));
    // The next column starts where this one ends.
    EXPECT_DOUBLE_EQ(lines[16]->pts.front().x, 14850);
    EXPECT_DOUBLE_EQ(lines[16]->pts.front().y, va.pts.back().y);
    // The information line: cursor 0 and 2 at 0, cursor 1 at 320 samples (166.7 ms at 1920 Hz).
    EXPECT_TRUE(HasText(p, " : ") == false);
    bool info = false;
    for (const pic::Primitive& q : p.items())
        if (q.kind == pic::Kind::Text &&
            q.text.find("    0.0ms ,    0.0cycle") != std::string::npos &&
            q.text.find("  166.7ms ,   10.0cycle") != std::string::npos)
            info = true;
    EXPECT_TRUE(info);
}

TEST_F(PrintPages, RecorderLaterPagesAndThePartlyFilledLastColumn) {
    st().CommonLength = 3800;  // 20 blocks, the last one 0.0792 s of 0.1 s
    const auto pages = printing::PaginateRecorder(21000, 0, 20);
    ASSERT_EQ(pages.size(), 4u);
    const pic::Picture p4 = printing::RecorderPage(Input(), pages, 4, 4, 21000, measure);
    EXPECT_TRUE(HasText(p4, "Page No. 4/4"));
    EXPECT_FALSE(HasText(p4, "Line name"));  // the table is on page 1 only
    EXPECT_TRUE(HasText(p4, "1.9sec"));
    EXPECT_TRUE(HasText(p4, "2.0sec"));
    // Digital base lines stop at the data's end, the scales are drawn in full.
    const double d0 = -(1000 + 1550);
    EXPECT_TRUE(HasLine(p4, 1000, d0, 1000 + 2400 * (3800.0 / 1920 - 1.9) / 0.1, d0, 10));
    EXPECT_TRUE(HasLine(p4, 1000, -1000, 3400, -1000));
    // The trip contact is on from sample 1000 to 1499: page 2 (blocks 3..10) strokes it.
    const pic::Picture p2 = printing::RecorderPage(Input(), pages, 2, 4, 21000, measure);
    const double xOn =
        1000 + 2400 * (5 - 3) + static_cast<int>(40 * 24000.0 / 1920);  // sample 1000
    EXPECT_TRUE(HasLine(p2, xOn, d0, xOn, d0 - 30, 20));
    EXPECT_TRUE(HasLine(p2, xOn + 10, d0, xOn + 10, d0 - 30, 20));
    // A page past the pagination gives an empty picture.
    EXPECT_TRUE(printing::RecorderPage(Input(), pages, 5, 4, 21000, measure).empty());
}

TEST_F(PrintPages, ThirtyTwoDigitalChannelsMakeTheFrameTaller) {
    st().Disp.DcChannelsShown = 32;
    const auto pages = printing::PaginateRecorder(21000, 0, 20);
    EXPECT_TRUE(HasRect(printing::RecorderPage(Input(), pages, 1, 4, 21000, measure), 1000, -1000,
                        12200, -25700));
    st().Setting.Flag_Kouseichi = 1;
    const auto cal = printing::PaginateRecorder(21000, 3000, 20);
    // With the calibrated layout the page is drawn 3100 lower.
    EXPECT_TRUE(HasRect(printing::RecorderPage(Input(), cal, 1, 4, 21000, measure), 1000, -4100,
                        15200, -28400));
}

TEST_F(PrintPages, StampBox) {
    st().Setting.Flag_Kouseichi = 1;
    std::strcpy(st().Setting.Flag_Company, "ACME");
    st().Header.Date[0] = 0x20;
    st().Header.Date[1] = 0x26;
    st().Header.Date[2] = 0x12;
    st().Header.Date[3] = 0x15;
    st().Header.Date[4] = 0x08;
    st().Header.Date[5] = 0x30;
    st().Header.Date[6] = 0x05;
    st().Header.DataSample = 960;  // 0.5 s at 1920 Hz
    const auto pages = printing::PaginateRecorder(21000, 3000, 20);
    ASSERT_EQ(Counts(pages), (std::vector<int>{2, 8, 8, 2}));
    st().DateFormat = 1;
    pic::Picture p1 = printing::RecorderPage(Input(), pages, 1, 4, 21000, measure);
    // The box from the frame's left to the end of page 1's last column (15450 + 2 x 2400),
    // from 350 below the page top to 60 above the frame (4100 - 60).
    EXPECT_TRUE(HasRect(p1, 1000, -350, 20250, -4040));
    EXPECT_TRUE(HasLine(p1, 6400, -350, 6400, -4040));
    EXPECT_TRUE(HasLine(p1, 1000, -(350 + 1590), 6400, -(350 + 1590)));
    EXPECT_TRUE(HasLine(p1, 1000, -(350 + 2190), 6400, -(350 + 2190), 10));
    EXPECT_TRUE(HasLine(p1, 15200 - 1200, -(25200 + 3100), 15200 - 1200, -(25200 + 3100 + 240)));
    for (const char* t :
         {"ACME", "SS1", "G1", "Manager", "Assistant", "Engineer", "Ref.#   ", "Event   ",
          "Weather ", "2026/12/15", "08:30:05.5000", "Fault name", "Outline of fault",
          "Ratio(PT/CT)", " 0", "10", "20", "mm", "Page No. 1/4"})
        EXPECT_TRUE(HasText(p1, t)) << t;
    // Page 1 carries no header line of date and names.
    EXPECT_FALSE(HasText(p1, "ATC"));
    // The ruler: 21 ticks 100 apart upward from 250 above the box's bottom, ending at R - 150
    // (R - 100 every fifth), starting at R - 200 (R - 250 every tenth).
    EXPECT_TRUE(HasLine(p1, 20000, -3790, 20150, -3790));
    EXPECT_TRUE(HasLine(p1, 20050, -3690, 20100, -3690));
    EXPECT_TRUE(HasLine(p1, 20050, -3290, 20150, -3290));
    EXPECT_TRUE(HasLine(p1, 20000, -2790, 20150, -2790));
    EXPECT_TRUE(HasLine(p1, 20050, -3790, 20050, -1790));

    st().DateFormat = 0;
    st().Setting.Flag_StampVersion = 1;
    std::strcpy(st().Setting.Flag_Stamp, "Alexander,Bo,Chris,Dan");
    p1 = printing::RecorderPage(Input(), pages, 1, 4, 21000, measure);
    EXPECT_TRUE(HasRect(p1, 1000, -550, 20250, -4040));
    for (const char* t : {"15/12/2026", "Alexan", "Bo", "Chris", "ATC", "ACME"})
        EXPECT_TRUE(HasText(p1, t)) << t;
    EXPECT_FALSE(HasText(p1, "Dan"));
    EXPECT_FALSE(HasText(p1, "Manager"));

    // Later pages: the box alone, from the first column to the end of the last, and the header.
    const pic::Picture p2 = printing::RecorderPage(Input(), pages, 2, 4, 21000, measure);
    EXPECT_TRUE(HasRect(p2, 1000, -550, 1000 + 8 * 2400, -4040));
    EXPECT_FALSE(HasText(p2, "Manager"));
    bool header = false;
    for (const pic::Primitive& q : p2.items())
        if (q.kind == pic::Kind::Text && q.text.find(" SS1 G1") != std::string::npos) header = true;
    EXPECT_TRUE(header);
}

TEST_F(PrintPages, ValueColumnsAndTheirUnits) {
    const ViewerSettings& s = st().Setting;
    OscChannelRecord ch = st().Channels[0];
    auto setCalib = [&ch](double c) {
        StoreF64(reinterpret_cast<char*>(&ch) + offsetof(OscChannelRecord, Calib), c);
    };
    struct Case {
        uint16_t unit;
        double calib;
        const char* text;
    } cases[] = {
        {0, 0.01, "      0.01 V/mm"}, {0, 1000, "   1000.00 V/mm"}, {0, 1500, "      1.50kV/mm"},
        {1, 2000, "      2.00kA/mm"}, {1, 0.5, "      0.50 A/mm"},  {113, 500, "    500.00mA/mm"},
        {65, 3, "      3.00mA/mm"},   {150, 1, " --------------"},  {7, 1, "      1.00  /mm"},
    };
    for (const Case& c : cases) {
        ch.Unit = c.unit;
        setCalib(c.calib);
        EXPECT_EQ(printing::RatioText(ch, 0, s), c.text) << c.unit << " " << c.calib;
    }
    StoreF64(reinterpret_cast<char*>(&ch) + offsetof(OscChannelRecord, Conv), 0.0);
    EXPECT_EQ(printing::RatioText(ch, 0, s), " --------------");

    const plugin::HostView host(&rec.data);
    EXPECT_EQ(printing::RmsText(host, 0, 320), "    100.00V ");
    EXPECT_EQ(printing::RmsText(host, 4, 320), "      5.00A ");
    EXPECT_EQ(printing::RmsText(host, 0, 30), " -----------");  // less than a cycle from the start
    EXPECT_EQ(printing::RmsText(host, 0, 99999), " -----------");  // a cursor outside the record
    EXPECT_EQ(printing::RmsText(host, 9, 320), " -----------");    // Conv 0
    StoreF64(reinterpret_cast<char*>(&st().Channels[0]) + offsetof(OscChannelRecord, Calib), 0.1);
    EXPECT_EQ(printing::RmsText(host, 0, 320), "      1.00kV");  // from 1000 on

    EXPECT_EQ(printing::MaxMinText(1500, st().Channels[4], 0, "A"), "    1.5kA");
    EXPECT_EQ(printing::MaxMinText(999.94, st().Channels[4], 0, "A"), "  999.9 A");
}

TEST_F(PrintPages, TimeExpandedPages) {
    ReportTables report;
    report.basic.triggerFactor = "OVR";
    report.acElement2[0].maximum = 2500;
    report.acElement2[0].maximumText = "V";
    report.acElement2[0].minimum = -120;
    report.acElement2[0].minimumText = "V";
    st().Header.PreTime = 5;  // 0.5 s before the trigger
    st().Header.GMENo[0] = 0x34;
    st().Header.GMENo[1] = 0x12;
    const auto pages = printing::PaginateTimeExpanded(29700, 20);
    const printing::PrintInput in = Input();
    const pic::Picture p1 = printing::TimeExpandedPage(in, report, pages, 1, measure);
    EXPECT_TRUE(HasRect(p1, 1000, -100, 20400, -19980));
    EXPECT_TRUE(HasLine(p1, 1000, -600, 20400, -600));
    EXPECT_TRUE(HasLine(p1, 3500, -600, 3500, -4600));
    EXPECT_TRUE(HasLine(p1, 19400, -1090, 20400, -1090));
    for (const char* t : {"SS1", "F/R No.", "1234", "Grp. Name", "G1", "Date/Time", "Trigger",
                          "OVR", "RANGE", "ELEMENT NAME", "      0.01 V/mm", "Line A Va", "Trip",
                          "Page No. 1/6", "-0.5sec", "-0.4sec"})
        EXPECT_TRUE(HasText(p1, t)) << t;
    // One block at 20650: 4600 wide, a sample 46000 / 1920 wide.
    const auto lines = Polylines(p1);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_DOUBLE_EQ(lines[0]->pts.front().x, 20650);
    EXPECT_DOUBLE_EQ(lines[0]->pts.back().x, 25250);
    EXPECT_TRUE(HasLine(p1, 20650, -19780, 25250, -19780));
    EXPECT_FALSE(HasText(p1, "MAX  "));

    // Page 6: 3 blocks from 8650, the range's last block closed, MAX/MIN beside the blocks.
    const pic::Picture p6 = printing::TimeExpandedPage(in, report, pages, 6, measure);
    EXPECT_TRUE(HasRect(p6, 1000, -100, 8400, -19980));
    EXPECT_TRUE(HasText(p6, "Page No. 6/6"));
    EXPECT_TRUE(HasText(p6, "1.5sec"));
    EXPECT_TRUE(HasLine(p6, 8650 + 3 * 4600, -100, 8650 + 3 * 4600, -19780));
    EXPECT_TRUE(HasText(p6, "MAX  "));
    EXPECT_TRUE(HasText(p6, "    2.5kV"));
    EXPECT_TRUE(HasText(p6, " -120.0 V"));
    const pic::Primitive* max = FindText(p6, "MAX  ");
    EXPECT_DOUBLE_EQ(max->pts[0].x, 8650 + 3 * 4600 + 1000 + 2500);

    // One block: the MAX/MIN columns take a page of their own with the table but no trace.
    const auto one = printing::PaginateTimeExpanded(29700, 1);
    printing::PrintInput in1 = in;
    in1.count = 1;
    const pic::Picture m = printing::TimeExpandedPage(in1, report, one, 2, measure);
    EXPECT_TRUE(Polylines(m).empty());
    EXPECT_TRUE(HasText(m, "MAX  "));
    EXPECT_TRUE(HasText(m, "ELEMENT NAME"));
    EXPECT_FALSE(HasText(printing::TimeExpandedPage(in1, report, one, 1, measure), "MAX  "));
}

TEST_F(PrintPages, TimeExpandedPageNumbersReadUpwardsInTheirStrip) {
    const auto pages = printing::PaginateTimeExpanded(29700, 20);
    const pic::Picture p2 = printing::TimeExpandedPage(Input(), ReportTables{}, pages, 2, measure);
    // Font 280 (x 130): 280 high, a byte 0.6 x 280 x 130 / 130 wide with the fixed-pitch measure.
    const pic::Primitive* no = FindText(p2, "Page No. 2/6");
    ASSERT_NE(no, nullptr);
    EXPECT_DOUBLE_EQ(no->angleDeg, 90);
    EXPECT_EQ(no->align, pic::Align::Left);
    const double w = measure.Width(no->font, no->text);
    // x centres the text's height in the strip 500..1000; its end lies 200 below the top.
    EXPECT_DOUBLE_EQ(no->pts[0].x, 500 + (500 - 280) / 2.0);
    EXPECT_DOUBLE_EQ(no->pts[0].y, -(200 + w));
    bool line = false;
    for (const pic::Primitive& q : p2.items())
        if (q.kind == pic::Kind::Text && q.text.find("  SS1  G1") != std::string::npos) {
            line = true;
            EXPECT_DOUBLE_EQ(q.angleDeg, 90);
            EXPECT_DOUBLE_EQ(q.pts[0].x, 610);
            EXPECT_DOUBLE_EQ(q.pts[0].y, -19880);  // starts 100 above the strip's bottom
        }
    EXPECT_TRUE(line);
    // Nothing else on the page is turned.
    for (const pic::Primitive& q : p2.items())
        if (q.kind == pic::Kind::Text && q.pts[0].x > 1000) {
            EXPECT_DOUBLE_EQ(q.angleDeg, 0);
        }
    // The recorder pages' numbers stay level.
    const auto rec = printing::PaginateRecorder(21000, 0, 20);
    const pic::Picture r1 = printing::RecorderPage(Input(), rec, 1, 4, 21000, measure);
    ASSERT_NE(FindText(r1, "Page No. 1/4"), nullptr);
    EXPECT_DOUBLE_EQ(FindText(r1, "Page No. 1/4")->angleDeg, 0);
}

TEST_F(PrintPages, ReportText) {
    ReportTables r;
    r.basic.installedPlace = "North";
    r.basic.samplingFrequency = 1920;
    r.basic.preFaultTime = 0.5;
    r.acElement1[0] = {1, 110.0, 5.0, "V", 3, "Up"};
    r.acElement1[1] = {2, 0.0, 2.5, "A", -1, "Dn"};
    r.dcElement1[0] = {1, "ON", "Up", ""};
    r.dcElement1[1] = {2, "OFF", "Dn", "OK"};
    r.acElements = {{"08:30:05.500", 110.0, "V", 1, 1500.0, "V"},
                    {"08:30:05.600", 1.0, "V", 17, 1.0, "V"}};
    r.acElementCount = 2;
    r.dcElements = {{"08:30:05.700", 0.0, "", 1, ""}, {"x", 0, "", 33, ""}};
    r.dcElementCount = 2;
    ReportFaultLocation fl;
    fl.name = "Line 1";
    fl.value[0] = 1;
    fl.value[1] = 99;
    const std::string rows[3][7] = {{"a", "1234.5", "km", "b", "-99.5", "km", "x"},
                                    {"c", "150", "km", "", "", "km", ""},
                                    {"", "abc", "", "", "99.999", "", ""}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 7; ++j) fl.result[i][j] = rows[i][j];
    r.faultLocations = {fl};
    r.faultLocationCount = 1;
    const std::vector<std::string> L = printing::BuildReportLines(r, st(), 0);
    auto has = [&L](const std::string& s) { return std::find(L.begin(), L.end(), s) != L.end(); };
    ASSERT_GE(L.size(), 6u);
    EXPECT_EQ(L[0], std::string(69, '*'));
    EXPECT_EQ(L[2], "*          Transient Fault Analysis Report on Trigger Data          *");
    EXPECT_EQ(L[5], "");
    EXPECT_EQ(L[6], " Installed place    : North");
    EXPECT_TRUE(has(" Sampling frequency : 1920[Hz]"));
    EXPECT_TRUE(has(" Pre.Fault Time     :  0.5[sec]"));
    EXPECT_TRUE(has(" 01 Line A Va                        110.0+/-  5.0V   3     1 Up"));
    EXPECT_TRUE(
        has(" 02                                            2.5A         1 Dn"));  // count -1
    EXPECT_TRUE(has(" 01 Trip                             ON      Up         ---"));
    EXPECT_TRUE(has(" 02                                  OFF     Dn         OK "));
    EXPECT_TRUE(has(" 08:30:05.500   110.0V Line A Va                        01     1.5kV"));
    EXPECT_TRUE(has(" 08:30:05.700     0.0 Trip                             01  ---"));
    // Channel numbers out of range are skipped.
    for (const std::string& s : L) {
        EXPECT_EQ(s.find("08:30:05.600"), std::string::npos);
        EXPECT_NE(s.substr(0, 3), " x ");
    }
    EXPECT_TRUE(has(" Line 1"));
    EXPECT_TRUE(has(" Line A Va"));
    EXPECT_TRUE(has("  a     ------km     b     -99.50km    x"));
    EXPECT_TRUE(has("  c      150.0km           ------km    "));
    // 99.999 is below 100: two decimals, rounded up to 100.00.
    EXPECT_EQ(L.back(), "        ------             100.00      ");

    // No change records and no results: the sections keep their headings only.
    const std::vector<std::string> empty = printing::BuildReportLines(ReportTables{}, st(), 0);
    EXPECT_EQ(empty.back(), "         ====================================================");
    EXPECT_EQ(empty[empty.size() - 2], "                       Result of Fault Location");
}

TEST_F(PrintPages, ReportPagesStartTwoLinesDown) {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) lines.push_back("line " + std::to_string(i));
    lines[71] = "";
    const printing::ReportPaging paging = printing::PaginateReport(29700, 400, 150);
    ASSERT_EQ(paging.pages, 3);
    const pic::Font font = printing::PageFont(1, 400);
    const pic::Picture p2 = printing::ReportPage(lines, 2, paging, 400, font);
    ASSERT_FALSE(p2.empty());
    EXPECT_EQ(p2.items().front().text, "line 70");
    EXPECT_DOUBLE_EQ(p2.items().front().pts[0].x, 150);
    EXPECT_DOUBLE_EQ(p2.items().front().pts[0].y, -800);
    EXPECT_EQ(p2.items()[1].text, "line 72");
    EXPECT_DOUBLE_EQ(p2.items()[1].pts[0].y, -1600);
    EXPECT_EQ(p2.items().back().text, "line 139");
    const pic::Picture p3 = printing::ReportPage(lines, 3, paging, 400, font);
    EXPECT_EQ(p3.size(), 10u);
}

TEST_F(PrintPages, CalibratedLayoutMovesRecorderAndReportPagesDown) {
    // The recorder pages and the report after them share the window origin 3100 above the top;
    // the time-expanded pages keep (0, 0).
    std::vector<std::string> lines = {"first", "second"};
    const printing::ReportPaging paging = printing::PaginateReport(29700, 400, 2);
    const pic::Font font = printing::PageFont(1, 400);
    const pic::Picture plain = printing::ReportPage(lines, 1, paging, 400, font);
    const pic::Picture moved =
        printing::ReportPage(lines, 1, paging, 400, font, printing::kCalibratedShift);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_DOUBLE_EQ(plain.items()[0].pts[0].y, -800);
    EXPECT_DOUBLE_EQ(moved.items()[0].pts[0].y, -3900);
    EXPECT_DOUBLE_EQ(moved.items()[1].pts[0].y, -4300);

    st().Setting.Flag_Kouseichi = 1;
    const auto rec = printing::PaginateRecorder(21000, 3000, 20);
    const pic::Picture r2 = printing::RecorderPage(Input(), rec, 2, 4, 21000, measure);
    EXPECT_TRUE(HasLine(r2, 1000, -4100, 1000, -28300));  // page 2's first column, 3100 lower
    const auto te = printing::PaginateTimeExpanded(29700, 20);
    const pic::Picture t1 = printing::TimeExpandedPage(Input(), ReportTables{}, te, 1, measure);
    EXPECT_TRUE(HasRect(t1, 1000, -100, 20400, -19980));
}

TEST(HardCopy, CaptureRectangleStaysOnTheDisplay) {
    const printing::CaptureRect a = printing::ClampCapture(-20, -10, 700, 500, 1280, 1024);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.w, 700);
    EXPECT_EQ(a.h, 500);
    const printing::CaptureRect b = printing::ClampCapture(1000, 900, 1500, 1300, 1280, 1024);
    EXPECT_EQ(b.w, 280);
    EXPECT_EQ(b.h, 124);
    EXPECT_LE(printing::ClampCapture(1400, 0, 1600, 100, 1280, 1024).w,
              0);  // wholly off the screen
}

TEST(HardCopy, ColourReductions) {
    const std::vector<uint32_t> bg = {0xD4D0C8, 0xF0F0F0};
    std::vector<uint32_t> px = {0xFFFFFF, 0xD4D0C8, 0xF0F0F0, 0x0000FF, 0x123456, 0x000000};
    printing::ReduceToBlackAndWhite(px.data(), px.size(), bg);
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0}));

    // The key colour and backgrounds white, drawing colours black, others grey; a background
    // that is also a drawing colour (0x808080) no longer whitens that colour.
    const uint32_t other = pic::Rgb(100, 200, 50);  // (200 x 150 + 50 x 29 + 100 x 77) >> 8 = 152
    std::vector<uint32_t> q = {0xC0C0C0, 0xD4D0C8, 0x808080, 0x0000FF, other, 0xFFFFFF};
    printing::ReduceToGreys(q.data(), q.size(), {0xD4D0C8, 0x808080}, 0xC0C0C0);
    EXPECT_EQ(q, (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0, 0, 0x989898, 0xFFFFFF}));
}

TEST(HardCopy, FitIntoThePage) {
    printing::FitRect r;
    ASSERT_TRUE(printing::FitHardCopy(4960, 7016, 600, 600, 1280, 1024, r));
    EXPECT_EQ(r.x, 300);
    EXPECT_EQ(r.y, 300);
    EXPECT_EQ(r.w, 4360);
    EXPECT_EQ(r.h, 3488);
    ASSERT_TRUE(printing::FitHardCopy(4960, 7016, 600, 600, 500, 1000, r));  // taller: full height
    EXPECT_EQ(r.h, 6416);
    EXPECT_EQ(r.w, 3208);
    EXPECT_FALSE(printing::FitHardCopy(4960, 7016, 600, 600, 0, 1000, r));
    EXPECT_FALSE(printing::FitHardCopy(4960, 7016, 600, 600, 1000, 0, r));
}

}  // namespace

namespace {

TEST(PrintRange, DialogFieldsReadAsSignedNumbers) {
    struct Case {
        const char *start, *count;
        bool ok;
        const char* message;
    } cases[] = {
        {"0", "20", true, ""},
        {"19", "1", true, ""},
        {"20", "1", false, "Enter a number from 0 among 19\n at Start time"},
        {"-1", "5", false, "Enter a number from 0 among 19\n at Start time"},
        {"x", "5", false, "Enter a number from 0 among 19\n at Start time"},
        {"5", "0", false, "Enter a number from 1 among 15\n at Print time"},
        {"5", "16", false, "Enter a number from 1 among 15\n at Print time"},
        {"5", "-3", false, "Enter a number from 1 among 15\n at Print time"},  // no wrap-round
        {"5", "", false, "Enter a number from 1 among 15\n at Print time"},
    };
    for (const Case& c : cases) {
        const printing::RangeCheck r = printing::CheckPrintRange(c.start, c.count, 20);
        EXPECT_EQ(r.ok, c.ok) << c.start << " " << c.count;
        EXPECT_EQ(r.message, c.message) << c.start << " " << c.count;
    }
    const printing::RangeCheck r = printing::CheckPrintRange("3", "4", 20);
    EXPECT_EQ(r.start, 3);
    EXPECT_EQ(r.count, 4);
}

}  // namespace

namespace {

// A primitive's points and, for a text, its cell's top and bottom.
std::pair<double, double> VerticalExtent(const pic::Primitive& q, const pic::TextMeasure& m) {
    double top = 1e300, bottom = -1e300;
    for (const pic::Point& pt : q.pts) {
        top = std::min(top, pt.y);
        bottom = std::max(bottom, pt.y);
    }
    if (q.kind == pic::Kind::Text) top = bottom - m.LineHeight(q.font);
    return {top, bottom};
}

}  // namespace

// The recorder layout fitted into the printable area's height: as it is where it fits (portrait
// A4, with or without the calibrated layout), scaled down the page on a landscape page or one
// with large margins, so that every channel's row, every text and every time label lies on the
// page, widths unchanged.
TEST_F(PrintPages, RecorderPagesFitThePageHeight) {
    struct Case {
        int width, height, kouseichi, dcShown;
        double scale;
    } cases[] = {
        {21000, 29700, 0, 30, 1},
        {21000, 29700, 1, 30, 1},
        {21000, 29700, 0, 32, 1},
        {29700, 21000, 0, 30, 21000 / 25500.0},
        {29700, 21000, 0, 32, 21000 / 26000.0},
        {29700, 21000, 1, 30, 21000 / 28800.0},
        {20100, 28000, 1, 30, 28000 / 28800.0},  // portrait with a printer's margins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " cal " << c.kouseichi
                                        << " dc " << c.dcShown);
        st().Setting.Flag_Kouseichi = c.kouseichi;
        st().Disp.DcChannelsShown = c.dcShown;
        EXPECT_DOUBLE_EQ(printing::RecorderPageScale(st(), c.height), c.scale);
        const int k = c.kouseichi ? 3000 : 0;
        const auto pages = printing::PaginateRecorder(c.width, k, 20);
        for (int page = 1; page <= static_cast<int>(pages.size()); ++page) {
            const pic::Picture p = printing::RecorderPage(Input(), pages, page, 4, c.width,
                                                          measure, c.height);
            int labels = 0;
            for (const pic::Primitive& q : p.items()) {
                if (q.kind != pic::Kind::Text && q.kind != pic::Kind::Line &&
                    q.kind != pic::Kind::Rect)
                    continue;
                // The calibrated layout's header strip starts just above the page, as it did.
                if (q.kind == pic::Kind::Text && q.text.rfind("Page No.", 0) == 0) continue;
                const auto [top, bottom] = VerticalExtent(q, measure);
                EXPECT_GE(top, -c.height) << q.text;
                EXPECT_LE(bottom, 0.0) << q.text;
                if (q.kind == pic::Kind::Text && q.text.size() > 3 &&
                    q.text.compare(q.text.size() - 3, 3, "sec") == 0)
                    ++labels;
            }
            EXPECT_EQ(labels, pages[page - 1].count + (pages[page - 1].count > 0 ? 1 : 0))
                << page;
        }
        if (c.scale == 1) {
            // Where it fits the frame is where it always was.
            const pic::Picture p1 =
                printing::RecorderPage(Input(), pages, 1, 4, c.width, measure, c.height);
            const double shift = c.kouseichi ? printing::kCalibratedShift : 0;
            EXPECT_TRUE(HasRect(p1, 1000, -(1000 + shift), 12200 + k,
                                -(printing::RecorderFrameBottom(st()) + shift)));
        }
    }
    st().Setting.Flag_Kouseichi = 0;
    st().Disp.DcChannelsShown = 30;
}

// A full-scale channel (another recorder's record scaled to the 16-bit range, a two-cycle record
// among them) is drawn higher than its row: on the recorder and the time-expanded pages each
// trace shows only within its own row, never in a neighbour's or in the header above the frame.
TEST_F(PrintPages, TracesStayInTheirOwnRows) {
    st().CommonLength = 64;  // two cycles
    for (int k = 0; k < kAnalogChannels; ++k)
        for (int n = 0; n < 64; ++n) st().Analog[k][n] = n % 32 < 16 ? 32767 : -32768;
    struct Layout {
        const char* name;
        pic::Picture page;
        double firstRow, rowHeight;
    };
    const printing::PrintInput in = Input();
    ReportTables report;
    Layout layouts[] = {
        {"recorder", printing::RecorderPage(in, printing::PaginateRecorder(21000, 0, in.count), 1,
                                            1, 21000, measure),
         1000, 1490},
        {"time-expanded",
         printing::TimeExpandedPage(in, report, printing::PaginateTimeExpanded(29700, in.count), 1,
                                    measure),
         100, 1180},
    };
    for (const Layout& l : layouts) {
        // Each polyline (a trace) against the clip it is drawn in, in page distances below
        // the top.
        bool clipped = false;
        double clipTop = 0, clipBottom = 0;
        int traces = 0;
        for (const pic::Primitive& q : l.page.items()) {
            if (q.kind == pic::Kind::Clip) {
                clipped = true;
                clipTop = std::min(-q.pts[0].y, -q.pts[1].y);
                clipBottom = std::max(-q.pts[0].y, -q.pts[1].y);
            } else if (q.kind == pic::Kind::NoClip) {
                clipped = false;
            } else if (q.kind == pic::Kind::Polyline) {
                const int k = traces++ % kAnalogChannels;
                const double rowTop = l.firstRow + l.rowHeight * k;
                double top = 1e9, bottom = -1e9;
                for (const pic::Point& p : q.pts) {
                    top = std::min(top, -p.y);
                    bottom = std::max(bottom, -p.y);
                }
                if (clipped) {
                    top = std::max(top, clipTop);
                    bottom = std::min(bottom, clipBottom);
                }
                EXPECT_GE(top, rowTop) << l.name << " channel " << k + 1;
                EXPECT_LE(bottom, rowTop + l.rowHeight) << l.name << " channel " << k + 1;
            }
        }
        EXPECT_EQ(traces, kAnalogChannels) << l.name;
    }
}

// The trigger more than a second after the record's start (and over a minute): the stamp box and
// every page's header strip show its own time, the offset carried into the seconds and minutes.
TEST_F(PrintPages, TriggerTimeCarried) {
    const uint8_t date[7] = {0x20, 0x26, 0x12, 0x15, 0x08, 0x30, 0x05};
    std::memcpy(st().Header.Date, date, 7);
    st().Header.DataSample = 1920 * 55 + 960;  // 55.5 s at 1920 Hz
    st().DateFormat = 1;
    const auto pages = printing::PaginateRecorder(21000, 3000, 20);
    st().Setting.Flag_Kouseichi = 1;
    const pic::Picture stamped = printing::RecorderPage(Input(), pages, 1, 4, 21000, measure);
    EXPECT_TRUE(HasText(stamped, "2026/12/15"));
    EXPECT_TRUE(HasText(stamped, "08:31:00.5000"));
    st().Setting.Flag_Kouseichi = 0;
    const pic::Picture plain = printing::RecorderPage(
        Input(), printing::PaginateRecorder(21000, 0, 20), 2, 4, 21000, measure);
    EXPECT_TRUE(HasText(plain, "2026/12/15 08:31:00.5000 ATC SS1 G1"));
}
