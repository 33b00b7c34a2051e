/*
 * Checks the two-language text table, the value and unit formatting, the phase-usable channel
 * test, the cursor captions and times, and the scroll-origin clamp. Japanese rows are compared
 * with their English rows through two local parsers of printf conversions. ArgKinds reduces a
 * format to the kinds of arguments it consumes. Conversions keeps each conversion's flags, width
 * and precision. Expected Japanese texts are written in UTF-8 and converted with Cp, because the
 * table returns code page 932 bytes for language 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/LangText.h"
#include "common/TimeText.h"
#include "common/Units.h"
#include "platform/Encoding.h"

namespace {

// Turns a UTF-8 literal into the code page 932 bytes that GetLangText returns for language 0.
std::string Cp(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// The printf conversions of a format text, as the argument kinds they consume.
std::string ArgKinds(const std::string& format) {
    std::string kinds;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        size_t j = i + 1;
        // "%%" prints a literal percent sign and consumes no argument, so both characters are
        // skipped.
        if (j < format.size() && format[j] == '%') {
            i = j;
            continue;
        }
        while (j < format.size() && std::strchr("-+ #0123456789.lh", format[j])) ++j;
        // A '%' at the very end of the text adds nothing.
        if (j < format.size()) {
            const char c = format[j];
            // f, e and g all become 'f', and d, x and X all become 'd'; any other letter stays as
            // it is. For example, "%-18s : %8.2f%s" gives "sfs".
            kinds += (c == 'f' || c == 'e' || c == 'g')   ? 'f'
                     : (c == 'd' || c == 'x' || c == 'X') ? 'd'
                                                          : c;
        }
        // Resumes at the conversion letter, and the loop's increment then steps past it.
        i = j;
    }
    return kinds;
}

// The printf conversions of a format text with their flags, widths and precisions.
std::string Conversions(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            i = j;
            continue;
        }
        while (j < format.size() && std::strchr("-+ #0123456789.lh", format[j])) ++j;
        // Keeps everything from '%' through the letter, each followed by '|'. For example, "%7.1f
        // x %6.1f" gives "%7.1f|%6.1f|". A '%' at the very end gives "%|".
        out += format.substr(i, j + 1 - i) + "|";
        i = j;
    }
    return out;
}

}  // namespace

TEST(LangText, LooksUpByLanguageAndId) {
    // Language 1 is English and language 0 is Japanese, and the same id names the same row in
    // both.
    EXPECT_STREQ(GetLangText(1, 14), "Top");
    EXPECT_EQ(GetLangText(0, 14), Cp("先頭"));
    // Pins the exact bytes, so the check does not rest on Cp alone.
    EXPECT_EQ(std::string(GetLangText(0, 14)), "\x90\xE6\x93\xAA");
    EXPECT_STREQ(GetLangText(1, 0), " Ch. Instant. value");
    EXPECT_STREQ(GetLangText(1, 129), "Channel setting\r\n");
    EXPECT_STREQ(GetLangText(1, 241), "%-18s : %8.2f%s");
    EXPECT_STREQ(GetLangText(1, 199), "");
    // Row 220 is empty in English but holds "V1" in Japanese.
    EXPECT_STREQ(GetLangText(1, 220), "");
    EXPECT_EQ(GetLangText(0, 220), std::string("V1"));
    EXPECT_EQ(GetLangText(0, 125),
              Cp("終了時間には%3.1fmsecまでの時間を\n半角で入力してください。"));
}

// Unknown languages, negative ids and ids from 242 up all give a non-null empty string, so callers
// can print the result without a null check.
TEST(LangText, ReservedAndOutOfRangeGiveEmptyText) {
    for (auto [lang, id] : std::vector<std::pair<int, int>>{
             {2, 14}, {3, 14}, {7, 14}, {-1, 14}, {1, 242}, {1, -1}, {0, 242}, {0, 100000}}) {
        const char* t = GetLangText(lang, id);
        ASSERT_NE(t, nullptr) << lang << "," << id;
        EXPECT_STREQ(t, "") << lang << "," << id;
    }
}

// Callers format a row with the same arguments in either language, and printed columns count
// code page 932 bytes.
TEST(LangText, JapaneseRowsTakeTheEnglishArgumentsAndKeepColumnWidths) {
    // Every row must consume the same argument kinds in both languages, so one argument list
    // serves either language.
    for (int id = 0; id < kLangTextCount; ++id) {
        const std::string en = GetLangText(1, id);
        const std::string ja = GetLangText(0, id);
        EXPECT_EQ(ArgKinds(ja), ArgKinds(en)) << "text " << id;
        // Every character had a code page 932 form.
        EXPECT_EQ(ja.find('?'), std::string::npos) << "text " << id;
    }
    // These Japanese rows are 11 bytes each, because printed columns are counted in code page 932
    // bytes.
    for (int id : {1, 2, 3}) EXPECT_EQ(std::strlen(GetLangText(0, id)), 11u) << id;
    // These rows must match the English rows' byte length exactly.
    for (int id : {22, 28, 217, 218, 219, 40, 41, 42, 47})
        EXPECT_EQ(std::strlen(GetLangText(0, id)), std::strlen(GetLangText(1, id))) << id;
    EXPECT_EQ(std::string(GetLangText(0, 2)), Cp("(2次側:ｵｼﾛ)"));
}

// Only the rows whose Japanese form is given on its own may differ in field widths; every other
// Japanese row formats its numbers exactly as the English row does.
TEST(LangText, JapaneseRowsKeepTheEnglishFieldWidthsUnlessTheyHaveTheirOwn) {
    // The exempt rows, whose Japanese form has field widths of its own.
    const std::vector<int> own = {0,   1,   2,   3,   4,   11,  12,  13,  14,  17,  30,  37,  51,
                                  63,  109, 110, 111, 112, 113, 114, 115, 116, 125, 216, 220, 221,
                                  222, 223, 224, 225, 226, 227, 228, 230, 231, 234, 241};
    for (int id = 0; id < kLangTextCount; ++id) {
        if (std::find(own.begin(), own.end(), id) != own.end()) continue;
        EXPECT_EQ(Conversions(GetLangText(0, id)), Conversions(GetLangText(1, id)))
            << "text " << id;
    }
    // Rows 27, 32 and 33 are pinned outright as well, so a change made to both languages at once
    // is still caught.
    EXPECT_EQ(Conversions(GetLangText(0, 27)), "%7.1f|%6.1f|%d|%d|%d|");
    EXPECT_EQ(Conversions(GetLangText(0, 32)), "%7.1f|%6.1f|");
    EXPECT_EQ(Conversions(GetLangText(0, 33)), "%7.1f|%6.1f|");
}

// The returned number is the value scaled to the unit written into unit. Code 0 moves to kV from a
// magnitude of 1000, so 6600 gives 6.6 and 999.5 stays in V. With code 1, mA appears only when
// both flags are set and the magnitude is below 1. Units shorter than two characters are padded
// with a space.
TEST(Units, FormatValueWithUnit) {
    struct Case {
        uint16_t unit;
        double x;
        bool flag, setting;
        double value;
        const char* text;
    } cases[] = {
        {0, 6600.0, false, false, 6.6, "kV"},   {0, -1000.0, false, false, -1.0, "kV"},
        {0, 999.5, false, false, 999.5, "V "},  {128, 66000.0, false, false, 66.0, "kV"},
        {113, 0.25, false, false, 250.0, "mA"}, {113, 2.5, false, false, 2.5, "A "},
        {1, 0.25, false, false, 0.25, "A "},    {1, 0.25, true, false, 0.25, "A "},
        {1, 0.25, false, true, 0.25, "A "},     {1, 0.25, true, true, 250.0, "mA"},
        {1, 1.5, true, true, 1.5, "A "},        {129, -0.5, true, true, -500.0, "mA"},
        {65, 12.0, false, false, 12.0, "mA"},   {7, 3.0, true, true, 3.0, "  "},
    };
    for (const Case& c : cases) {
        // Starting unit at "?" shows that every case overwrites it.
        std::string unit = "?";
        EXPECT_DOUBLE_EQ(FormatValueWithUnit(c.unit, c.x, unit, kLangEnglish, c.flag, c.setting),
                         c.value)
            << c.unit << " " << c.x;
        EXPECT_EQ(unit, c.text) << c.unit << " " << c.x;
    }
}

TEST(Units, FactorsAndPhaseUse) {
    // Code 113 scales by a thousandth, and 128 and 129 by a thousand. Code 65 scales by 1 unless
    // the second argument is true, which makes it a thousandth.
    EXPECT_EQ(GetUnitFactor(113), 0.001);
    EXPECT_EQ(GetUnitFactor(128), 1000.0);
    EXPECT_EQ(GetUnitFactor(129), 1000.0);
    EXPECT_EQ(GetUnitFactor(0), 1.0);
    EXPECT_EQ(GetUnitFactor(65), 1.0);
    EXPECT_EQ(GetUnitFactor(65, true), 0.001);
    EXPECT_EQ(GetUnitFactor(129, true), 1000.0);
}

// Phase work takes a channel by the low byte of its kind: the converter's 0x211 (a DC channel
// such as the battery voltage) is out as 0x11 is, its 0x210 and 0x220 are in; recorder units
// are out whatever the kind.
TEST(Units, PhaseUsableChannelByKindLowByteAndUnit) {
    struct Case {
        uint16_t type, unit;
        bool usable;
    };
    // Only the kind's low byte counts: 0x211 and 0xFF11 are out like 0x11, while 0x1100 is in like
    // 0x00. Units 144, 200 and 255 rule a channel out, while 143 and 256 do not.
    const Case cases[] = {
        {0x10, 200, false}, {0x10, 129, true},   {0x11, 0, false},  {0x10, 144, false},
        {0x10, 255, false}, {0x10, 143, true},   {0x10, 256, true}, {0x211, 0, false},
        {0x211, 1, false},  {0x111, 129, false}, {0x210, 0, true},  {0x220, 1, true},
        {0x1100, 0, true},  {0x210, 200, false}, {0x0, 128, true},  {0xFF11, 65, false},
    };
    for (const Case& c : cases) {
        // Value-initialising the record zeroes every other field, so only the kind and unit vary
        // between cases.
        OscChannelRecord ch{};
        ch.type = c.type;
        ch.Unit = c.unit;
        EXPECT_EQ(IsPhaseUsableChannel(ch), c.usable) << std::hex << c.type << " " << c.unit;
    }
}

TEST(CursorTexts, Captions) {
    EXPECT_EQ(FormatCursorRangeCaption(kLangEnglish, 1, 3), " Cursor0- cursor3:");
    EXPECT_EQ(FormatCursorRangeCaption(kLangEnglish, 0, 3), " Top- cursor3:");
    EXPECT_EQ(FormatCursorRangeCaption(kLangJapanese, 1, 8), " " + Cp("ｶｰｿﾙ0～ｶｰｿﾙ8:"));
    EXPECT_EQ(FormatCursorLabel(kLangEnglish, 0, 5), "Top");
    // A first argument of 2 gives "Top" just as 0 does.
    EXPECT_EQ(FormatCursorLabel(kLangEnglish, 2, 5), "Top");
    EXPECT_EQ(FormatCursorLabel(kLangEnglish, 1, 5), "Cursor5");
    // The bytes are raw code page 932. The "2" sits in its own literal so the \xD9 hex escape does
    // not swallow it.
    EXPECT_EQ(FormatCursorLabel(kLangJapanese, 1, 2),
              "\xB6\xB0\xBF\xD9"
              "2");
    EXPECT_EQ(FormatRatioSideCaption(kLangEnglish, 15, 0), " Ch. RMS value(Primary)  ");
    EXPECT_EQ(FormatRatioSideCaption(kLangEnglish, 0, 2), " Ch. Instant. value(2ndary:RY)");
    // Sides 3 and -1 both fall back to the instant-value caption after the RMS one.
    EXPECT_EQ(FormatRatioSideCaption(kLangEnglish, 15, 3), " Ch. RMS value Ch. Instant. value");
    EXPECT_EQ(FormatRatioSideCaption(kLangEnglish, 15, -1), " Ch. RMS value Ch. Instant. value");
}

// Times are (pos, minus pos0 only in time mode 1) x 1000 / fs. For example, (500 - 100) / 5000
// gives 80.0 msec. Cycles are the same difference over spc: 200 / 100 gives 2.0. A zero fs or spc
// gives 0.0. Milliseconds fill nine columns and cycles fill six.
TEST(CursorTexts, ActiveCursorTime) {
    struct Case {
        int pos, pos0, timeMode, secondCycle;
        double fs, spc;
        const char* text;
    } cases[] = {
        {500, 0, 0, 0, 5000, 100, "    100.0msec"},
        {500, 100, 1, 0, 5000, 100, "     80.0msec"},
        {500, 100, 0, 0, 5000, 100, "    100.0msec"},  // cursor 0 only counts in time mode 1
        {100, 500, 1, 0, 5000, 100, "    -80.0msec"},
        {1, 0, 0, 0, 3840, 64, "      0.3msec"},  // 0.26 ms rounds to 0.3
        {250, 0, 0, 1, 5000, 100, "   2.5cycle"},
        {250, 50, 1, 1, 5000, 100, "   2.0cycle"},
        {500, 0, 0, 0, 0, 100, "      0.0msec"},  // no sampling frequency
        {500, 10, 1, 1, 5000, 0, "   0.0cycle"},  // no samples per cycle
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatActiveCursorTime(kLangEnglish, c.pos, c.pos0, c.timeMode, c.secondCycle,
                                         c.fs, c.spc),
                  c.text)
            << c.pos << " " << c.timeMode << " " << c.secondCycle;
    EXPECT_EQ(FormatActiveCursorTime(kLangJapanese, 250, 0, 0, 1, 5000, 100), Cp("   2.5ｻｲｸﾙ"));
}

// The result is length - visible. The time is clamped into 0..result: 90 becomes 70 and -5 becomes
// 0. When the record is shorter than the pane, the result goes negative but the time stops at 0.
TEST(ScrollOrigin, StaysInsideTheRecord) {
    struct Case {
        int time, length, visible, time_after, result;
    } cases[] = {
        {50, 100, 30, 50, 70}, {90, 100, 30, 70, 70}, {-5, 100, 30, 0, 70},
        {10, 20, 30, 0, -10},  // record shorter than the pane: never before the buffer
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int time = c.time;
        EXPECT_EQ(ClampScrollOrigin(time, c.length, c.visible), c.result);
        EXPECT_EQ(time, c.time_after) << c.time << " " << c.length << " " << c.visible;
    }
    // PrintLoopContinue takes no arguments and returns 1.
    EXPECT_EQ(PrintLoopContinue(), 1);
}
