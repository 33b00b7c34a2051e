// The printed parameter lists as page pictures: line texts, positions from the line step, the
// DC count, and the relay settings' own pages with their page breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ElemConf/core/ParameterPrint.h"
#include "ElemConf/core/RelayPage.h"
#include "platform/FixedStr.h"

using namespace elemconf;

namespace {

struct Text {
    double x, y;
    std::string text;
};

std::vector<Text> Texts(const pic::Picture& p) {
    std::vector<Text> out;
    for (const pic::Primitive& item : p.items())
        if (item.kind == pic::Kind::Text) out.push_back({item.pts[0].x, item.pts[0].y, item.text});
    return out;
}

const Text* Find(const std::vector<Text>& texts, const std::string& text) {
    for (const Text& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

struct Sheet {
    OscChannelRecord ac[kAnalogChannels]{};
    OscChannelRecord dc[kDigitalChannels]{};
    RyPageData ry;
    Sheet() {
        for (auto& reg : ry.relays)
            for (auto& s : reg) ClearRelaySlot(s);
        for (int r = 0; r < kRelayRegistrations; ++r)
            platform::FixedStrCopy(ry.names[r], DefaultRegistrationName(r));
        InitialiseRelayPageData(ry);
    }
    SheetRefs Refs() const {
        SheetRefs s;
        s.ac = ac;
        s.dc = dc;
        s.relays = &ry.relays[0][0];
        s.names = ry.names;
        s.catalogue = &ry.catalogue;
        return s;
    }
    void Fill(int reg, std::initializer_list<int> types) {
        ry.registration = reg;
        for (int t : types) AddRelay(ry, t);
    }
};

const pic::Font kFont{"Courier New", 28};

}  // namespace

TEST(ParameterListPrint, AcListLinesAndPositions) {
    Sheet sh;
    OscChannelRecord& r = sh.ac[0];
    platform::FixedStrCopy(r.Name, "Main line 1");
    platform::FixedStrCopy(r.Element, "Bus A");
    r.Elem = 7;
    StoreF64(&r.Calib, 1234.5);
    r.Unit = 113;
    r.Line = 3;
    r.color = 10;
    r.Pole = 2;
    r.RatioOsc = 100;
    r.RatioRy = 5;
    const std::vector<Text> t =
        Texts(BuildListPage(kPrintAc, sh.Refs(), "Title A", -1.6, kFont, 0, 30));
    ASSERT_EQ(t.size(), 2u + 2u + 16u);
    EXPECT_EQ(t[0].text, "             ********  Parameter List  ********");
    EXPECT_EQ(t[0].y, -22);  // trunc(14 x -1.6)
    EXPECT_EQ(t[1].text, "Title A");
    EXPECT_EQ(t[1].y, -86);
    const Text* head = Find(t, "AC element");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->y, -150);  // trunc(94 x -1.6)
    EXPECT_EQ(head->x, 8);
    EXPECT_EQ(
        t[3].text,
        "Ch. Line name                       Element      Phase Ratio(PT/CT) Unit  Line Color  "
        "Polarity (OSC) (Ry)");
    EXPECT_EQ(t[4].y, -214);  // trunc(134 x -1.6)
    // Unit 113 prints five blanks; a Pole other than 0 prints "Nega.".
    EXPECT_EQ(t[4].text,
              " 1 Main line 1                      Bus A        Vab        1234.50          3 Red"
              "    Nega.      100     5");
    EXPECT_EQ(t[5].y, std::trunc(154 * -1.6));
    EXPECT_EQ(t[19].text.substr(0, 3), "16 ");
    for (const Text& x : t) EXPECT_EQ(x.x, 8);
    // Every text takes the caller's font.
    const pic::Picture page = BuildListPage(kPrintAc, sh.Refs(), "", -1.6, kFont, 0, 30);
    for (const auto& item : page.items()) EXPECT_EQ(item.font, kFont);
}

TEST(ParameterListPrint, TextsOutsideTheTables) {
    OscChannelRecord r{};
    r.Elem = 30;
    r.color = 16;
    r.Unit = 50;
    const std::string line = AcPrintLine(1, r, 1);
    EXPECT_EQ(line,
              " 2                                               ---           0.00         --  "
              "      Posi.        0     0");
    EXPECT_EQ(PrintPhaseName(1, 1), "Vr ");
    EXPECT_EQ(PrintPhaseName(0, 7), "Vab");
    EXPECT_EQ(PrintPhaseName(0, 0), "---");
    EXPECT_STREQ(PrintColourName(7), "  ");
    EXPECT_STREQ(PrintColourName(9), "Blue");
    EXPECT_STREQ(PrintColourName(255), "  ");
    EXPECT_EQ(PrintAcUnitText(1), " A/mm");
    EXPECT_EQ(PrintAcUnitText(65), "     ");
}

TEST(ParameterListPrint, DcListFollowsTheDcCount) {
    Sheet sh;
    platform::FixedStrCopy(sh.dc[0].Name, "Trip");
    platform::FixedStrCopy(sh.dc[0].Element, "CB1");
    sh.dc[0].color = 13;
    for (int count : {30, 32}) {
        const auto t = Texts(BuildListPage(kPrintDc, sh.Refs(), "T", -1.6, kFont, 0, count));
        ASSERT_EQ(t.size(), 4u + count) << count;
        EXPECT_EQ(t[2].text, "DC element");
        EXPECT_EQ(t[3].text, "Ch. Line Name                       Element       Color");
        EXPECT_EQ(t[4].text, " 1 Trip                             CB1           Cyan");
        EXPECT_EQ(t.back().y, std::trunc((80 + 54 + 20 * (count - 1)) * -1.6));
    }
    EXPECT_EQ(Texts(BuildListPage(kPrintDc, sh.Refs(), "T", -1.6, kFont, 0, 31)).size(), 34u);
}

TEST(ParameterListPrint, StepNotNegativeAndOtherModes) {
    Sheet sh;
    // A step of 0 or more: no header lines, offset 0.
    auto t = Texts(BuildListPage(kPrintAc, sh.Refs(), "T", 1.6, kFont, 0, 30));
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(t[0].text, "AC element");
    EXPECT_EQ(t[0].y, 22);
    // Any other mode: the common header only.
    t = Texts(BuildListPage(kPrintNone, sh.Refs(), "T", -1.6, kFont, 0, 30));
    ASSERT_EQ(t.size(), 2u);
    // Without a sheet no rows are printed.
    t = Texts(BuildListPage(kPrintAc, SheetRefs{}, "T", -1.6, kFont, 0, 30));
    EXPECT_EQ(t.size(), 4u);
}

TEST(RelayPrint, LinesAndOnePage) {
    Sheet sh;
    sh.Fill(0, {53});
    const auto pages = BuildRelayPages(sh.Refs(), "Property", -1.6, 42, kFont);
    ASSERT_EQ(pages.size(), 1u);  // one page, ended once
    const auto t = Texts(pages[0]);
    // Head at x = h: positions h, 2h, 4h; y downward on the page.
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0].text, "             ********  Parameter List  ********");
    EXPECT_EQ(t[0].x, 42);
    EXPECT_EQ(t[0].y, -67);  // trunc(42 x 1.6)
    EXPECT_EQ(t[1].text, "Property");
    EXPECT_EQ(t[1].y, -134);
    EXPECT_EQ(t[2].text, "Setting Relay");
    EXPECT_EQ(t[2].y, -268);
    // Registration name at 2h; the counter starts at 3h and a line is d = 33 (h = 42).
    EXPECT_EQ(t[3].text, "Setting 1");
    EXPECT_EQ(t[3].x, 84);
    EXPECT_EQ(t[3].y, -std::trunc((126 + 33 + 84) * 1.6));
    EXPECT_EQ(t[4].text.substr(0, 5), "67GAB");
    EXPECT_EQ(t[4].x, 126);
    EXPECT_EQ(t[5].text, "    Io:   0.10A  ");
    EXPECT_EQ(t[5].x, 168);
    EXPECT_EQ(t[6].text, "     T:   0.10 S ");  // type 53's "T" prints the unit "S"
    // Registrations without relays print only their names, after the relay's empty line.
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[7].text, "Setting 2");
    EXPECT_EQ(t[7].y, -std::trunc((126 + 33 * 6 + 84) * 1.6));
    EXPECT_EQ(t[9].text, "Setting 4");
}

TEST(RelayPrint, PageBreaksAfterARelay) {
    const RelayPrintLayout l = RelayLayout(42);
    EXPECT_EQ(l.d, 33);
    EXPECT_EQ(l.limit, 2 * (42 + 22 * 33));

    // Five relays of eight parameters (ten lines each) pass the limit after the fifth: the
    // page ends there and the sixth relay opens the next page one line further down, as its
    // type is above 0.
    Sheet a;
    a.Fill(0, {5, 5, 5, 5, 5, 5, 5, 5});
    auto pages = BuildRelayPages(a.Refs(), "P", -1.6, 42, kFont);
    ASSERT_EQ(pages.size(), 2u);
    auto t1 = Texts(pages[0]);
    EXPECT_EQ(t1.size(), 3u + 1u + 5u * 9u);
    auto t2 = Texts(pages[1]);
    EXPECT_EQ(t2[2].text, "Setting Relay");
    EXPECT_EQ(t2[3].text.substr(0, 5), "44G-1");
    EXPECT_EQ(t2[3].y, -std::trunc((126 + 33 + 33 + 84) * 1.6));
    EXPECT_EQ(t2.size(), 3u + 3u * 9u + 3u);

    // The same break before a relay of type 0 takes no extra line.
    Sheet b;
    b.Fill(0, {5, 5, 5, 5, 5, 0});
    pages = BuildRelayPages(b.Refs(), "P", -1.6, 42, kFont);
    ASSERT_EQ(pages.size(), 2u);
    t2 = Texts(pages[1]);
    EXPECT_EQ(t2[3].text.substr(0, 5), "44S-1");
    EXPECT_EQ(t2[3].y, -std::trunc((126 + 33 + 84) * 1.6));

    // The check comes only after a whole relay: the fifth relay finishes on the first page.
    t1 = Texts(BuildRelayPages(b.Refs(), "P", -1.6, 42, kFont)[0]);
    EXPECT_EQ(t1.back().text.substr(0, 6), "  Kol'");

    // Full registrations everywhere: no page is left with its head alone, and the last full
    // page is not followed by an empty one.
    Sheet c;
    for (int r = 0; r < 4; ++r) c.Fill(r, {5, 5, 5, 5, 5, 5, 5, 5});
    pages = BuildRelayPages(c.Refs(), "P", -1.6, 42, kFont);
    EXPECT_EQ(pages.size(), 7u);
    for (const auto& p : pages) EXPECT_GT(Texts(p).size(), 3u);
    EXPECT_EQ(Texts(pages.back()).back().text.substr(0, 6), "  Kol'");

    // A positive step prints the same.
    EXPECT_EQ(BuildRelayPages(c.Refs(), "P", 1.6, 42, kFont).size(), 7u);
}
