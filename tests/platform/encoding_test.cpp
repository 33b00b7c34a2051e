#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace platform;

TEST(Cp932, RoundTripAndByteWidths) {
    struct Case {
        const char* utf8;
        const char* cp932;
    } cases[] = {
        {"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
        {"ｱｲｳ", "\xB1\xB2\xB3"},      // half-width kana are one byte
        {"～", "\x81\x60"},           // U+FF5E as Windows maps it
        {"①㈱", "\x87\x40\x87\x8A"},  // NEC row 13
        {"ⅰ", "\xFA\x40"},            // IBM extension
        {"\\~", "\x5C\x7E"},
        {"表示", "\x95\x5C\x8E\xA6"},  // a trail byte 0x5C
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
    }
    // Field widths of printed columns count CP932 bytes.
    EXPECT_EQ(Utf8ToCp932("(1次側)    ").size(), 11u);
    EXPECT_EQ(Utf8ToCp932("(2次側:ｵｼﾛ)").size(), 11u);
    EXPECT_EQ(Utf8ToCp932("(2次側:ﾘﾚｰ)").size(), 11u);
}

TEST(Cp932, BadInputIsReplacedNotTruncated) {
    // 0x80 and 0xFD are not CP932; 0x93 at the end lacks its trail byte.
    EXPECT_EQ(Cp932ToUtf8("a\x80"
                          "b\xFD"
                          "c\x93"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xEF\xBF\xBD");
    // A character without a CP932 form, and a malformed UTF-8 byte.
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80"
                          "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp932("a\xC3"
                          "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp932("x\xE6\x97\xA5"), "x\x93\xFA");
}

TEST(Cp932, LeadBytesAndCharacterBoundaries) {
    for (int c = 0; c < 256; ++c) {
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(IsCp932LeadByte(static_cast<unsigned char>(c)), lead) << c;
    }
    std::string t = Utf8ToCp932("A表B");  // 41 95 5C 42
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(Cp932CharStart(t, 0), 0u);
    EXPECT_EQ(Cp932CharStart(t, 2), 1u) << "0x5C here is a trail byte";
    EXPECT_EQ(Cp932CharStart(t, 3), 3u);
    EXPECT_EQ(Cp932CharStart(t, 9), 4u);
    EXPECT_EQ(Cp932Truncate(t, 2), "A");
    EXPECT_EQ(Cp932Truncate(t, 3), t.substr(0, 3));
    EXPECT_EQ(Cp932Truncate(t, 10), t);
    // A lone lead byte at the end counts as one character.
    EXPECT_EQ(Cp932CharStart(std::string("a\x93"), 1), 1u);
}

// Longer than one conversion buffer.
TEST(Cp932, LongTexts) {
    std::string u;
    for (int i = 0; i < 2000; ++i) u += "日本ｱa";
    std::string c = Utf8ToCp932(u);
    EXPECT_EQ(c.size(), 2000u * 6u);
    EXPECT_EQ(Cp932ToUtf8(c), u);
}

// Long texts go to the converter in pieces: a character across any piece's end, good or
// refused, comes out as it does alone, in every direction and code page.
TEST(Cp932, LongTextsCutNoCharacter) {
    const std::string gbLine = "\xcf\xdf\xc2\xb7";  // 线路 in GB18030
    for (size_t shift = 0; shift < 4; ++shift) {
        std::string u(shift, 'a'), bad(shift, 'a'), gb(shift, 'a'), gbWant(shift, 'a');
        std::string cpBad(shift, 'a'), cpBadWant(shift, 'a'), u16, u16Want;
        while (u.size() < 20000) {
            u += "日本ｱa";
            bad += "线路x";  // 线 has no CP932 form
            gb += gbLine;
            gbWant += "线路";
            cpBad += "\x85\x40\x82\xa0";  // an unassigned pair, then あ
            cpBadWant += "\xef\xbf\xbd\xe3\x81\x82";
        }
        const std::string c = Utf8ToCp932(u);
        EXPECT_EQ(Cp932ToUtf8(c), u) << shift;
        std::string badWant(shift, 'a');
        for (size_t k = 0; k < (bad.size() - shift) / 7; ++k) badWant += "?\x98\x48x";  // 路: 98 48
        EXPECT_EQ(Utf8ToCp932(bad), badWant) << shift;
        EXPECT_EQ(DecodeToUtf8(gb, "GB18030"), gbWant) << shift;
        EXPECT_EQ(Cp932ToUtf8(cpBad), cpBadWant) << shift;
        u16.assign(shift * 2, '\0');
        u16Want.assign(shift, '\0');
        while (u16.size() < 20000) {
            u16 += std::string("\x3d\xd8\x00\xde", 4);  // U+1F600, a surrogate pair
            u16Want += "\xf0\x9f\x98\x80";
        }
        EXPECT_EQ(Utf16LeToUtf8(u16), u16Want) << shift;
    }
}

// Texts of ASCII characters only are taken as they are; the converter itself gives the same
// bytes for every one of them (controls and the NUL byte included).
TEST(Cp932, AsciiTextsAreTheConvertersOwnBytes) {
    std::string all;
    for (int c = 0; c < 0x80; ++c) all.push_back(static_cast<char>(c));
    const std::string mixed = all + "\x93\xFA";  // forces the converter's path
    EXPECT_EQ(Cp932ToUtf8(all), all);
    EXPECT_EQ(Utf8ToCp932(all), all);
    EXPECT_EQ(Cp932ToUtf8(mixed), all + "日");
    EXPECT_EQ(Utf8ToCp932(all + "日"), mixed);
}

// Names match ignoring ASCII case; the trail byte of a double-byte character is never folded
// (0x41-0x5A are trail bytes too), and a lead byte at the very end is a byte of its own.
TEST(Cp932, SameIgnoringCaseFoldsAsciiOnly) {
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"", "", true},
        {"Flag_Language", "FLAG_language", true},
        {"Flag", "Flags", false},
        {"a[", "A{", false},        // '[' and '{' are not a case pair
        {"\202A", "\202a", false},  // the trail byte keeps its case
        {"\202A", "\202A", true},
        {"x\202A", "X\202A", true},
        {"\x82", "\x82", true},
        {"A\x82", "a\x82", true},  // a lead byte at the end stands alone
        {"\202AB", "\202Ab", true},
        {"\x93\xFA\x96\x7B", "\x93\xFA\x96\x7C", false},
        {"@", "`", false},
        {"Z", "z", true},
        {"\261A", "\261a", true},  // half-width kana is one byte: the next one folds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameIgnoringCaseCp932(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameIgnoringCaseCp932(c.b, c.a), c.same) << c.b << " / " << c.a;
        EXPECT_EQ(FoldCaseCp932(c.a) == FoldCaseCp932(c.b), c.same) << c.a << " / " << c.b;
    }
}

// A conversion starts where a new one would, whatever the one before it on the thread met: a lead
// byte cut off at the end, an undecodable pair, a character with no CP932 form; and a thread of
// its own converts as the first one does.
TEST(Cp932, EachConversionStartsAfresh) {
    struct Case {
        bool toUtf8;
        std::string in, out;
    } cases[] = {
        {true, "\x93", "\xEF\xBF\xBD"},     {true, "\x93\xFA", "\xE6\x97\xA5"},
        {false, "\xE6\x97", "?"},           {false, "\xE6\x97\xA5", "\x93\xFA"},
        {true, "\x85\x40", "\xEF\xBF\xBD"}, {true, "\xB1", "\xEF\xBD\xB1"},
        {false, "\xF0\x9F\x98\x80", "?"},   {false, "\xEF\xBD\xB1", "\xB1"},
    };
    auto convertAll = [&cases] {
        std::vector<std::string> got;
        for (const Case& c : cases) got.push_back(c.toUtf8 ? Cp932ToUtf8(c.in) : Utf8ToCp932(c.in));
        return got;
    };
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::string> got = convertAll();
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].out) << i;
    }
    std::vector<std::string> other;
    std::thread([&] { other = convertAll(); }).join();
    EXPECT_EQ(other, convertAll());
}
