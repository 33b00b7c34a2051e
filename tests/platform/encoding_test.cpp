#include "platform/Encoding.h"

#include <gtest/gtest.h>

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
