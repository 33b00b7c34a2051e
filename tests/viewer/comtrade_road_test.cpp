// The window-free rules of a COMTRADE record's way in: the selection's limits, the lines of the
// import notes and their picture, wrapped to the window's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
    // The reference of the phase angles alone opens the window only where it is not channel 1.
    info.notes = {std::string(comtrade::kReferenceNote) + "channel 1 (analog 1 'Va')"};
    info.reference = 0;
    EXPECT_FALSE(ImportNotesWanted(info));
    info.reference = 4;
    EXPECT_TRUE(ImportNotesWanted(info));
    info.notes = {"Channel 3 left out", "Rate 7678.48 Hz resampled"};
    EXPECT_TRUE(ImportNotesWanted(info));
    const std::vector<std::string> lines = ImportNoteLines(info);
    ASSERT_EQ(lines.size(), plain.size() + 3);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "- Channel 3 left out");
    EXPECT_EQ(lines[6], "- Rate 7678.48 Hz resampled");
}

// Each character cell is 6 units wide (a 10-unit font at 0.6): 60 units hold 10 cells, a wide
// character takes two.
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
        // A character of several bytes is never cut in two, and a wide one takes two cells.
        {"123456789\xe3\x81\x82x", {"123456789", "\xe3\x81\x82x"}},
        {"Esta\xc3\xa7\xc3\xa3o de Medi\xc3\xa7\xc3\xa3o", {"Esta\xc3\xa7\xc3\xa3o de", "Medi\xc3\xa7\xc3\xa3o"}},
        {"220kV\xe7\xba\xbf\xe8\xb7\xaf\xe7\xba\xbf\xe8\xb7\xaf",
         {"220kV\xe7\xba\xbf\xe8\xb7\xaf", "\xe7\xba\xbf\xe8\xb7\xaf"}},
        // A stray byte is one character.
        {"abcdefghi\xff\xfe", {"abcdefghi\xff", "\xfe"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapText(c.line, 60, f, m), c.pieces) << c.line;
    // The narrowest window: each character (blanks left out) goes alone.
    for (const Case& c : cases) {
        size_t characters = 0;
        for (unsigned char b : c.line) characters += (b & 0xC0) != 0x80 && b != ' ';
        EXPECT_EQ(WrapText(c.line, 1, f, m).size(), std::max<size_t>(characters, 1)) << c.line;
    }
}

// A measure that counts the bytes it is asked to measure, and makes a piece wider than the sum
// of its characters (as kerning may): the wrap must give characters back.
class CountingMeasure : public pic::FixedPitchMeasure {
public:
    double Utf8Width(const pic::Font& font, std::string_view utf8) const override {
        measured += utf8.size();
        const double sum = pic::FixedPitchMeasure::Utf8Width(font, utf8);
        return utf8.size() > 1 ? sum + 1 : sum;
    }
    mutable size_t measured = 0;
};

// However long a line, each byte is measured a bounded number of times: one header line of
// 60 000 characters and a name of 200 000 wrap in time that grows with their length.
TEST(ComtradeRoad, WrapTimeGrowsWithTheLength) {
    pic::Font f;
    f.height = 10;
    std::string words;
    while (words.size() < 60000) words += "Relay 7 line ";
    std::string name;
    while (name.size() < 600000) name += "\xe7\xba\xbf";  // 200 000 wide characters
    for (const std::string& line : {words, name, std::string(200000, 'x')}) {
        CountingMeasure m;
        const std::vector<std::string> pieces = WrapText(line, 60, f, m);
        EXPECT_LE(m.measured, 4 * line.size());
        std::string joined;
        for (const std::string& p : pieces) {
            EXPECT_LE(m.pic::FixedPitchMeasure::Utf8Width(f, p) + (p.size() > 1 ? 1 : 0), 60) << p;
            joined += p;
        }
        // Nothing lost but the blanks at the breaks.
        std::string bare = line;
        std::erase(bare, ' ');
        std::erase(joined, ' ');
        EXPECT_EQ(joined, bare);
    }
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
        EXPECT_TRUE(item.utf8);
        EXPECT_LE(item.pts[0].x + m.Utf8Width(f, item.text), 80) << item.text;
    }
    // 72 units inside the margins of 4: twelve bytes a line, ten after a note's "- ".
    EXPECT_EQ(texts, (std::vector<std::string>{"4,4 first line", "4,14 that is long", "4,34 x",
                                               "4,44 - a note", "16,54 that wraps"}));
    // Six lines (one of them empty) and the margins.
    EXPECT_DOUBLE_EQ(height, 6 * 10 + 8);
}
