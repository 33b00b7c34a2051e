// The pieces of the configuration file's text: numbers byte for byte as printf writes them (the
// writer's numbers were printf's before), stored texts as fields.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Quillet/ConfigText.h"
#include "platform/Encoding.h"

namespace {

std::string Printed(const char* fmt, int n, double v) {
    char text[512];
    std::snprintf(text, sizeof text, fmt, n, v);
    return text;
}

std::string General(double v, int precision) {
    std::string out = "x";  // appended to what is there
    quillet::AppendGeneral(out, v, precision);
    return out.substr(1);
}

TEST(ConfigText, GeneralNumbersAreThoseOfPrintf) {
    const double inf = std::numeric_limits<double>::infinity();
    const double awkward[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.1, 1.0 / 3.0, -2.0 / 3.0,
        // where %g turns to the exponent form, on both sides and at each precision's edge
        1e-4, 9.99999999999e-5, 1e-5, 9.9999999999999e-6, 0.000123456789012345, 1e15, 1e16,
        999999999.0, 999999999.5, 9999999995.0, 999999999999.0, 999999999999.5, 123456789012.5,
        1e100, -1e-100, 1.7976931348623157e308, -1.7976931348623157e308,
        // subnormals and the smallest normal
        5e-324, -5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308, 1e-310,
        // the last digit rounded half-way and just off it
        0.125, 0.375, 1.0000000005, 1.00000000049999, 2.00000000000049, 2.0000000000005,
        8.83883476481e-06, 0.0111355398612, 0.0168720300927, 3200.0, 50.5, 4294967295.0, inf, -inf,
        std::nan(""), -std::nan("")};
    for (const double v : awkward)
        for (const int precision : {1, 2, 6, 9, 12, 15, 17}) {
            SCOPED_TRACE(testing::Message() << std::hexfloat << v << " %." << precision << "g");
            EXPECT_EQ(General(v, precision), Printed("%.*g", precision, v));
        }
    // Doubles of every exponent and scaled whole numbers, at the writer's two precisions.
    std::mt19937_64 rng(20261215);
    int differ = 0;
    for (int i = 0; i < 100000; ++i) {
        uint64_t bits = rng();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        const double scaled =
            std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 90) - 70);
        for (const double v : {any, scaled, -scaled})
            for (const int precision : {9, 12})
                if (General(v, precision) != Printed("%.*g", precision, v) && ++differ <= 5)
                    ADD_FAILURE() << std::hexfloat << v << " %." << precision
                                  << "g: " << General(v, precision) << " against "
                                  << Printed("%.*g", precision, v);
    }
    EXPECT_EQ(differ, 0);
}

TEST(ConfigText, DecimalNumbersAreThoseOfPrintf) {
    for (const long long v : {0LL, 1LL, -1LL, 9LL, 10LL, -67LL, 1999LL, 123456LL, -123456LL,
                              4294967295LL, static_cast<long long>(INT_MIN), LLONG_MAX, LLONG_MIN})
        for (const int width : {0, 1, 2, 4, 6, 19, 20, 24}) {
            SCOPED_TRACE(testing::Message() << v << " width " << width);
            char text[64];
            std::snprintf(text, sizeof text, "%0*lld", width, v);
            std::string out = "x";
            quillet::AppendDecimal(out, v, width);
            EXPECT_EQ(out, std::string("x") + text);
        }
}

std::string Field(const std::string& bytes) {
    std::string out = "x";
    quillet::AppendField(out, bytes.data(), bytes.size());
    EXPECT_EQ(out.size() == 1, quillet::FieldIsEmpty(bytes.data(), bytes.size())) << bytes;
    return out.substr(1);
}

TEST(ConfigText, FieldsAreTrimmedDecodedAndFreeOfSeparators) {
    using platform::Utf8ToCp932;
    struct Case {
        std::string stored, field;
    };
    const Case cases[] = {
        {"", ""},
        {std::string(33, '\0'), ""},
        {" \t\r\n ", ""},
        {"Line1 Va", "Line1 Va"},
        {"  CB open,52a \r\n", "CB open 52a"},
        {std::string("Trip\0old name", 13), "Trip"},  // up to the first NUL
        {"\x01Pickup\x7f", " Pickup "},               // other control characters
        {"a\tb\nc", "a b c"},                         // inside, they are separators
        {"  " + Utf8ToCp932("母線電圧 Va,B") + " ", "母線電圧 Va B"},  // decoded, then separated
        {"\x81", "\xEF\xBF\xBD"},                                      // a lead byte alone
        {"\xFF\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                      // bytes of no character
        {Utf8ToCp932("ｱ"), "ｱ"},                                       // half-width katakana
    };
    for (const Case& c : cases) EXPECT_EQ(Field(c.stored), c.field) << c.stored;

    // A field is empty exactly when nothing but blanks is stored: every text of one and two
    // bytes decodes to at least one character.
    for (int a = 1; a < 256; ++a) {
        Field(std::string(1, static_cast<char>(a)));
        for (int b = 1; b < 256; ++b) Field({static_cast<char>(a), static_cast<char>(b)});
    }
}

}  // namespace
