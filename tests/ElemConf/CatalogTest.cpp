// The relay type catalogue: spot checks of the table, offer lists, utility variants, new relays
// and the parameter range check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ElemConf/core/LibraryState.h"
#include "ElemConf/core/RelayCatalog.h"
#include "tests/support/ScratchDir.h"

using namespace elemconf;

namespace {

// Every name check goes through the built-in catalogue; for a type outside 0..67 the result
// contains "unknown" rather than failing, as UnknownTypeIsNeverAnIndex expects.
std::string Name(int t) { return RelayTypeName(BuiltInCatalogue(), t); }

// One expected catalogue entry: the parameter at position pos of a relay type, with its unit code
// and the limits, step and default the table should hold for it.
struct ParamCase {
    int type;
    int pos;
    const char* name;
    int unit;
    double min, max, step, def;
};

}  // namespace

// Each display name is 44 characters padded with spaces and never starts blank; the substr checks
// pin the column where a second field begins, e.g. "30deg." at column 15 of type 23 and "HITACHI"
// at column 22 of type 41, so trimming removes only the trailing padding and keeps the inner
// spacing.
TEST(Catalogue, DisplayNamesKeepTheirColumns) {
    EXPECT_EQ(kRelayTypeCount, 68);
    for (int t = 0; t < kRelayTypeCount; ++t) {
        const std::string n = Name(t);
        EXPECT_EQ(n.size(), 44u) << t;
        EXPECT_NE(n[0], ' ') << t;
    }
    EXPECT_EQ(Name(0), "44S-1" + std::string(39, ' '));
    EXPECT_EQ(TrimmedName(Name(23)), "44S-1          30deg.");
    EXPECT_EQ(Name(23).substr(15, 6), "30deg.");
    EXPECT_EQ(TrimmedName(Name(26)), "27S-2               TOSHIBA FYV2L-33B2");
    EXPECT_EQ(Name(26).substr(20, 7), "TOSHIBA");
    EXPECT_EQ(TrimmedName(Name(41)), "50S-2          60deg. HITACHI");
    EXPECT_EQ(Name(41).substr(22, 7), "HITACHI");
    EXPECT_EQ(TrimmedName(Name(38)), "44SB,44OMB-3        HITACHI UHX2-3G2+UHY-2E1");
    EXPECT_EQ(TrimmedName(Name(33)), "44SB,44OMB-1   75deg.");
    EXPECT_EQ(TrimmedName(Name(67)), "BLINDER");
}

TEST(Catalogue, ParameterSpotChecks) {
    // Among these are fixed parameters whose minimum equals their maximum (type 54 LOC 0.7, type
    // 55 HOC 10, type 56 64VBF 20); the range tests below depend on those entries.
    const ParamCase cases[] = {
        {0, 0, "X1", 1, 0.3, 200, 0.1, 10},     {0, 3, "BL", 1, 5, 200, 1, 15},
        {1, 2, "Theta1", 2, 60, 75, 15, 75},    {5, 7, "Kol'", 4, 0, 1000, 1, 0},
        {16, 0, "Io", 3, 10, 500, 1, 15},       {23, 3, "RR,RL", 1, 2, 20, 0.01, 2},
        {28, 7, "RL", 1, 0.5, 5, 0.01, 1},      {45, 0, "DG", 3, 0.1, 1, 0.01, 0.1},
        {49, 2, "44SDB", 1, 0.1, 50, 0.1, 6},   {53, 1, "T", 6, 0.1, 10, 0.1, 0.1},
        {54, 0, "LOC", 3, 0.7, 0.7, 0.1, 0.7},  {55, 2, "HOC", 3, 10, 10, 1, 10},
        {56, 0, "64VBF", 5, 20, 20, 1, 20},     {59, 2, "SX1", 1, 0.01, 300, 0.01, 4.5},
        {60, 2, "SX2", 1, 0.01, 300, 0.01, 16}, {60, 5, "-R", 1, 0.01, 300, 0.01, 5},
        {65, 0, "B", 1, 0.01, 300, 0.01, 17},   {67, 1, "Theta", 2, 0, 90, 1, 60},
    };
    // SCOPED_TRACE tags each failure with type:name, because the expectations inside the loop
    // would not otherwise say which case failed.
    for (const ParamCase& c : cases) {
        const RelayParameter& p = FindRelayType(c.type)->params[c.pos];
        SCOPED_TRACE(std::to_string(c.type) + ":" + c.name);
        EXPECT_STREQ(p.name, c.name);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_DOUBLE_EQ(p.minimum, c.min);
        EXPECT_DOUBLE_EQ(p.maximum, c.max);
        EXPECT_DOUBLE_EQ(p.step, c.step);
        EXPECT_DOUBLE_EQ(p.defaultValue, c.def);
    }
}

// A type's used parameters come first; every position from UsedParameterCount up to
// kRelayParamCount carries the unused mark: name "\\", unit 0 and -1 for all four figures. Across
// the table the count runs from 1 (type 11) to 8 (type 5).
TEST(Catalogue, UsedPositionsAndUnusedMarks) {
    int minUsed = 10, maxUsed = 0;
    for (int t = 0; t < kRelayTypeCount; ++t) {
        const RelayType& type = *FindRelayType(t);
        const int n = UsedParameterCount(type);
        minUsed = std::min(minUsed, n);
        maxUsed = std::max(maxUsed, n);
        EXPECT_EQ(type.defaultColour, 0u);
        for (int i = n; i < kRelayParamCount; ++i) {
            EXPECT_STREQ(type.params[i].name, "\\") << t << " " << i;
            EXPECT_EQ(type.params[i].unit, 0);
            EXPECT_EQ(type.params[i].minimum, -1);
            EXPECT_EQ(type.params[i].maximum, -1);
            EXPECT_EQ(type.params[i].step, -1);
            EXPECT_EQ(type.params[i].defaultValue, -1);
        }
    }
    EXPECT_EQ(minUsed, 1);
    EXPECT_EQ(maxUsed, 8);
    EXPECT_EQ(UsedParameterCount(*FindRelayType(11)), 1);
    EXPECT_EQ(UsedParameterCount(*FindRelayType(5)), 8);
    // Same name, different position: the figures read by name.
    EXPECT_EQ(ParameterIndex(*FindRelayType(59), "SX2"), 3);
    EXPECT_EQ(ParameterIndex(*FindRelayType(60), "SX2"), 2);
}

// FindRelayType gives nullptr for any type below 0 or above 67. MakeNewRelay refuses such a type,
// and the slot is filled in beforehand so the test can see that its type and colour stay as they
// were.
TEST(Catalogue, UnknownTypeIsNeverAnIndex) {
    for (int t : {-1, -128, 68, 100, 127}) {
        EXPECT_EQ(FindRelayType(t), nullptr) << t;
        EXPECT_NE(Name(t).find("unknown"), std::string::npos) << t;
    }
    RelayElementRecord slot{};
    slot.type = 99;
    slot.color = 3;
    EXPECT_FALSE(MakeNewRelay(BuiltInCatalogue(), 99, slot));
    EXPECT_EQ(slot.type, 99);  // left as it was
    EXPECT_EQ(slot.color, 3);
}

// The two unit tables differ only at codes 5 and 6: the list text is "V" and "" where the print
// text is "V " and "S". Code 200, past the table, gives an empty text, and colour index -1 falls
// back to white, the same as 7.
TEST(Catalogue, UnitTextsAndColours) {
    const char* list[] = {"  ", "ohm", "deg.", "A ", "% ", "V", "", ""};
    const char* print[] = {"  ", "ohm", "deg.", "A ", "% ", "V ", "S", ""};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(UnitText(i), list[i]);
        EXPECT_STREQ(PrintUnitText(i), print[i]);
    }
    EXPECT_STREQ(UnitText(200), "");
    EXPECT_EQ(RelayColour(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(RelayColour(3), (Rgb{191, 191, 0}));
    EXPECT_EQ(RelayColour(6), (Rgb{0, 191, 191}));
    EXPECT_EQ(RelayColour(7), (Rgb{255, 255, 255}));
    EXPECT_EQ(RelayColour(-1), (Rgb{255, 255, 255}));
    EXPECT_STREQ(RelayColourName(5), "Purple");
}

// Every variant without its own list gets variant 0's list, whether negative, out of range or an
// ordinary number: types 0 to 20 in order, closed by an entry of type -1. Only variants 2, 4 and 7
// have lists of their own.
TEST(OfferLists, PerVariant) {
    for (int v : {0, 1, 3, 5, 6, 8, 9, 10, 11, -3, 12, 99}) {
        auto list = OfferList(v);
        ASSERT_EQ(OfferCount(v), 21) << v;
        for (int i = 0; i < 21; ++i) EXPECT_EQ(list[i].type, i);
        EXPECT_EQ(list.back().type, -1);
    }
    // Variant 2's 30 entries mostly run upward from 21, but 42 and 58 sit at rows 13 and 14, 57 at
    // row 22 and 34 at row 24, so a row index has to be mapped through the list.
    const int v2[] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 42, 58,
                      35, 36, 37, 38, 39, 40, 41, 57, 43, 34, 44, 45, 46, 47, 48};
    auto l2 = OfferList(2);
    ASSERT_EQ(OfferCount(2), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(l2[i].type, v2[i]) << i;
        EXPECT_TRUE(l2[i].available);
    }
    // The row picks the list position, not the type: row 13 of variant 2 is type 42.
    EXPECT_EQ(l2[13].type, 42);
    ASSERT_EQ(OfferCount(4), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(OfferList(4)[i].type, 49 + i);
    ASSERT_EQ(OfferCount(7), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(OfferList(7)[i].type, 59 + i);
}

// Only the first character counts: a digit gives its value ("7x" is 7, "12" is 1), while ':' and
// ';', the two characters after '9', give 10 and 11. '<' and any other character, or an empty
// text, give 0.
TEST(OfferLists, UtilityVariantFromText) {
    EXPECT_EQ(ParseUtilityVariant("2"), 2);
    EXPECT_EQ(ParseUtilityVariant("7x"), 7);
    EXPECT_EQ(ParseUtilityVariant(":"), 10);
    EXPECT_EQ(ParseUtilityVariant(";"), 11);
    EXPECT_EQ(ParseUtilityVariant("12"), 1);
    EXPECT_EQ(ParseUtilityVariant(""), 0);
    EXPECT_EQ(ParseUtilityVariant("<"), 0);
    EXPECT_EQ(ParseUtilityVariant("A"), 0);
    EXPECT_EQ(ParseUtilityVariant("/"), 0);
    EXPECT_EQ(ParseUtilityVariant("\xff"), 0);
    // ":" and ";" offer the list of variant 0.
    EXPECT_EQ(OfferCount(ParseUtilityVariant(":")), 21);
    EXPECT_EQ(OfferCount(ParseUtilityVariant(";")), 21);
}

// ReadUtilityFlag reads the registry export named by the environment variable and stores the
// parsed Flag_Denryoku value in LibState(). When the value is absent the variant goes back to 0;
// the earlier 7 is not kept.
TEST(OfferLists, ReadUtilityFlagFromTheRegistry) {
    const std::string file = (testsupport::FreshDir("elemconf_catalog") / "registry.reg").string();
    auto write = [&](const char* value) {
        std::ofstream o(file, std::ios::trunc);
        o << "Windows Registry Editor Version 5.00\n\n"
          << "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n";
        if (value) o << "\"Flag_Denryoku\"=\"" << value << "\"\n";
    };
    // The variable points the reader at the scratch file; at the end it is unset and the file
    // removed.
    setenv("ONDRA_REGISTRY", file.c_str(), 1);
    write("4");
    ReadUtilityFlag();
    EXPECT_EQ(LibState().utilityVariant, 4);
    write("7777777777777");  // longer than the 10-byte read: only the first character counts
    ReadUtilityFlag();
    EXPECT_EQ(LibState().utilityVariant, 7);
    write(nullptr);
    ReadUtilityFlag();
    EXPECT_EQ(LibState().utilityVariant, 0);
    unsetenv("ONDRA_REGISTRY");
    std::remove(file.c_str());
}

// Type 11 uses one parameter, so only value[0] gets its default of 3 and the other nine take the
// -1 unused mark; type 60's eight defaults fill positions 0..7. MakeNewRelay leaves colour 0, and
// ClearRelaySlot returns the slot to type -1 with every value 0.
TEST(NewRelay, TakesAllTenDefaults) {
    RelayElementRecord slot{};
    ASSERT_TRUE(MakeNewRelay(BuiltInCatalogue(), 11, slot));
    EXPECT_EQ(slot.type, 11);
    EXPECT_EQ(slot.color, 0);
    EXPECT_EQ(LoadF64(&slot.value[0]), 3.0);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(LoadF64(&slot.value[i]), -1.0) << i;
    ASSERT_TRUE(MakeNewRelay(BuiltInCatalogue(), 60, slot));
    const double want60[] = {20, 60, 16, 12, 5, 5, 15, 60, -1, -1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LoadF64(&slot.value[i]), want60[i]) << i;
    ClearRelaySlot(slot);
    EXPECT_EQ(slot.type, -1);
    EXPECT_EQ(slot.color, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LoadF64(&slot.value[i]), 0.0);
}

// TrimNameInPlace changes only the copied entry: the copy's name loses its padding, while
// BuiltInCatalogue() still gives 44 characters for type 23.
TEST(NewRelay, TrimmedNameGoesIntoTheCopy) {
    RelayCatalogue copy = BuiltInCatalogue();
    TrimNameInPlace(copy[23]);
    EXPECT_EQ(RelayTypeName(copy, 23), "44S-1          30deg.");
    EXPECT_EQ(Name(23).size(), 44u);  // the built-in table is untouched
}

// A typed value goes through SnapForCheck before CheckParameterRange sees it, and the snapped
// value goes through SnapForStore for storing. With a step of 15, 70 and 74 snap to 60, 74.5 snaps
// to 75 and 59 to 45, so the check judges a multiple of the step and never the raw input.
TEST(RangeCheck, SnappedValuesAgainstTheLimits) {
    struct Case {
        int type, pos;
        double typed;
        double stored;  // what the page stores after OK
        RangeResult want;
    };
    const Case cases[] = {
        // The only legal value of a fixed parameter (7 x 0.1 is 0.7000000000000001).
        {54, 0, 0.7, 0.7, RangeResult::Inside},
        {54, 1, 0.7, 0.7, RangeResult::Inside},
        {55, 0, 0.7, 0.7, RangeResult::Inside},
        {55, 1, 0.7, 0.7, RangeResult::Inside},
        {54, 0, 0.8, 0.8, RangeResult::Above},
        {54, 0, 0.6, 0.6, RangeResult::Below},
        {54, 2, 10, 10, RangeResult::Inside},
        {54, 2, 11, 11, RangeResult::Above},
        {56, 0, 20, 20, RangeResult::Inside},
        {56, 0, 19, 19, RangeResult::Below},
        // 60..75 in steps of 15: 70 and 74 check and store as 60, 74.5 as 75.
        {1, 2, 60, 60, RangeResult::Inside},
        {1, 2, 75, 75, RangeResult::Inside},
        {1, 2, 70, 60, RangeResult::Inside},
        {1, 2, 74, 60, RangeResult::Inside},
        {1, 2, 74.5, 75, RangeResult::Inside},
        {1, 2, 59, 45, RangeResult::Below},
        {1, 2, 90, 90, RangeResult::Above},
        // Ordinary limits, including two-decimal steps at both ends.
        {0, 0, 0.3, 0.3, RangeResult::Inside},
        {0, 0, 0.2, 0.2, RangeResult::Below},
        {0, 0, 200, 200, RangeResult::Inside},
        {0, 0, 200.1, 200.1, RangeResult::Above},
        {45, 0, 0.1, 0.1, RangeResult::Inside},
        {45, 0, 1.0, 1.0, RangeResult::Inside},
        {59, 0, 0.01, 0.01, RangeResult::Inside},
        {59, 0, 300, 300, RangeResult::Inside},
        {67, 0, 0, 0, RangeResult::Inside},
    };
    for (const Case& c : cases) {
        const RelayParameter& p = FindRelayType(c.type)->params[c.pos];
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.pos) + " " +
                     std::to_string(c.typed));
        // Both the check and the store start from SnapForCheck's result, as the page does on OK;
        // EXPECT_NEAR absorbs the float error of n × step.
        EXPECT_EQ(CheckParameterRange(p, SnapForCheck(c.typed, p.step)), c.want);
        EXPECT_NEAR(SnapForStore(SnapForCheck(c.typed, p.step), p.step), c.stored, 1e-9);
    }
    // The snap itself stays as it is: 7 x 0.1 lands just above 0.7, and the check still accepts it.
    EXPECT_GT(SnapForCheck(0.7, 0.1), 0.7);
    EXPECT_DOUBLE_EQ(SnapForCheck(70, 15), 60);
    EXPECT_DOUBLE_EQ(SnapForCheck(74, 15), 60);
    EXPECT_DOUBLE_EQ(SnapForCheck(74.5, 15), 75);
    // 67.5 is 4.5 steps of 15, and SnapForStore takes the half step up to 75.
    EXPECT_DOUBLE_EQ(SnapForStore(67.5, 15), 75);
    EXPECT_DOUBLE_EQ(SnapForCheck(5, 0), 5);  // no step: left alone
}

TEST(RangeCheck, EveryTwoDecimalLegalValueIsAccepted) {
    // Every whole step position between the limits is inside; one step beyond each limit is not.
    for (int t = 0; t < kRelayTypeCount; ++t) {
        const RelayType& type = *FindRelayType(t);
        for (int i = 0; i < UsedParameterCount(type); ++i) {
            const RelayParameter& p = type.params[i];
            // lround turns the limits into whole step counts; type 0's X1, for example, with
            // 0.3..200 in steps of 0.1, gives n from 3 to 2000. Each n × step is snapped the way
            // typed input would be.
            const long lo = std::lround(p.minimum / p.step), hi = std::lround(p.maximum / p.step);
            for (long n = lo; n <= hi; ++n) {
                const double v = SnapForCheck(n * p.step, p.step);
                ASSERT_EQ(CheckParameterRange(p, v), RangeResult::Inside)
                    << t << " " << p.name << " " << n;
            }
            EXPECT_EQ(CheckParameterRange(p, SnapForCheck((hi + 1) * p.step, p.step)),
                      RangeResult::Above);
            // The value one step below the minimum is checked without snapping, unlike the value
            // above the maximum.
            EXPECT_EQ(CheckParameterRange(p, (lo - 1) * p.step), RangeResult::Below);
        }
    }
}

TEST(LibraryStateTest, PrintTitleAndSheetReferences) {
    LibraryState st;
    // SetPrintTitle cuts a longer title to 127 bytes.
    st.SetPrintTitle(std::string(200, 'a'));
    EXPECT_EQ(st.printTitle.size(), 127u);
    // A double-byte character across the limit is left out whole.
    st.SetPrintTitle(std::string(126, 'a') + "\x93\xfa");
    EXPECT_EQ(st.printTitle, std::string(126, 'a'));
    // ForgetSheet clears the remembered catalogue and owner only when its argument is the recorded
    // owner; any other pointer leaves both in place.
    int a = 0, b = 0;
    st.last.owner = &a;
    st.last.catalogue = &BuiltInCatalogue();
    st.ForgetSheet(&b);  // not the sheet that holds them
    EXPECT_NE(st.last.catalogue, nullptr);
    st.ForgetSheet(&a);
    EXPECT_EQ(st.last.catalogue, nullptr);
    EXPECT_EQ(st.last.owner, nullptr);
}
