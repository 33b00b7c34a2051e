// The window-free rules of a COMTRADE record's way in: the selection's limits, the lines of the
// import notes and their picture, wrapped to the window's width.
#include <gtest/gtest.h>

#include "viewer/core/ComtradeRoad.h"

using namespace viewer;

TEST(ComtradeRoad, SelectionLimits) {
    struct Case {
        int analog, digital;
        std::string refusal;
    } cases[] = {
        {16, 32, ""},
        {1, 0, ""},
        {17, 0, kMsgTooManyAnalog},
        {16, 33, kMsgTooManyDigital},
        {0, 4, kMsgNoAnalog},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionRefusal(c.analog, c.digital), c.refusal) << c.analog << " " << c.digital;
}

TEST(ComtradeRoad, NoteLinesHoldStampsCodesNotesAndTexts) {
    comtrade::ImportInfo info;
    EXPECT_TRUE(ImportNoteLines(info).empty());  // not a COMTRADE record
    info.fromComtrade = true;
    info.path = "/data/rec.cfg";
    info.revision = 2013;
    info.startStamp = "11/07/2013,17:33:04.123456789";
    info.timeCode = "-5h30";
    info.leapSecond = 3;
    info.header = "Relay 7\r\nline 2\r\n\x1a";
    EXPECT_FALSE(ImportNotesWanted(info));
    const std::vector<std::string> plain = {
        "COMTRADE 2013: /data/rec.cfg", "Start: 11/07/2013,17:33:04.123456789",
        "Time code: -5h30",             "Leap second: 3",
        "",                             "Header:",
        "Relay 7",                      "line 2"};
    EXPECT_EQ(ImportNoteLines(info), plain);
    info.notes = {"Channel 3 left out", "Rate 7678.48 Hz resampled"};
    EXPECT_TRUE(ImportNotesWanted(info));
    const std::vector<std::string> lines = ImportNoteLines(info);
    ASSERT_EQ(lines.size(), plain.size() + 3);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "- Channel 3 left out");
    EXPECT_EQ(lines[6], "- Rate 7678.48 Hz resampled");
}

// Each byte is 6 units wide (a 10-unit font at 0.6): 60 units hold 10 bytes.
TEST(ComtradeRoad, WrapsAtBlanksThenBetweenCharacters) {
    pic::FixedPitchMeasure m;
    pic::Font f;
    f.height = 10;
    struct Case {
        std::string line;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {""}},
        {"short", {"short"}},
        {"exactly 10", {"exactly 10"}},
        {"two words here", {"two words", "here"}},
        {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},
        {"a   spaced    out", {"a   spaced", "out"}},
        // A double-byte character (0x82 0xA0) is never cut in two.
        {"123456789\x82\xa0x", {"123456789", "\x82\xa0x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapCp932(c.line, 60, f, m), c.pieces) << c.line;
}

TEST(ComtradeRoad, NotesPictureKeepsEveryTextInsideItsWidth) {
    pic::FixedPitchMeasure m;
    pic::Font f;
    f.height = 10;
    double height = 0;
    const std::vector<std::string> lines = {"first line that is long", "", "x",
                                            "- a note that wraps"};
    const pic::Picture p = BuildImportNotesPicture(lines, 80, f, m, height);
    std::vector<std::string> texts;
    for (const pic::Primitive& item : p.items()) {
        ASSERT_EQ(item.kind, pic::Kind::Text);
        texts.push_back(std::to_string(int(item.pts[0].x)) + "," + std::to_string(int(item.pts[0].y)) +
                        " " + item.text);
        EXPECT_GE(item.pts[0].x, 0);
        EXPECT_LE(item.pts[0].x + m.Width(f, item.text), 80) << item.text;
    }
    // 72 units inside the margins of 4: twelve bytes a line, ten after a note's "- ".
    EXPECT_EQ(texts, (std::vector<std::string>{"4,4 first line", "4,14 that is long", "4,34 x",
                                               "4,44 - a note", "16,54 that wraps"}));
    // Six lines (one of them empty) and the margins.
    EXPECT_DOUBLE_EQ(height, 6 * 10 + 8);
}
