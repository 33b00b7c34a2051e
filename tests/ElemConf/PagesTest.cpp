// The element pages' and the relay page's rules without widgets: list texts, editor checks and
// write-back, line renumbering, relay add/delete/rename/colour, the parameter editor's snapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ElemConf/core/ElementPages.h"
#include "ElemConf/core/RelayPage.h"
#include "platform/FixedStr.h"
#include "tests/support/ScratchDir.h"

using namespace elemconf;

namespace {

// Points the registry store at a fresh file with the given lines (one key section each).
class RegistryFile {
public:
    // Writes a registry export header followed by the given key sections into a scratch file, then
    // points the ONDRA_REGISTRY variable at it so registry reads in the code under test come from
    // that file.
    explicit RegistryFile(const std::string& body) {
        path_ = (testsupport::FreshDir("elemconf_pages") / "registry.reg").string();
        std::ofstream o(path_);
        o << "Windows Registry Editor Version 5.00\n\n" << body;
        o.close();
        setenv("ONDRA_REGISTRY", path_.c_str(), 1);
    }
    // Only the variable is cleared; the scratch file stays on disk, so every test that needs
    // registry data builds its own RegistryFile instance.
    ~RegistryFile() { unsetenv("ONDRA_REGISTRY"); }

private:
    std::string path_;
};

// Two recorder units by name and by code: the UnitCode values are hex, so "91" is expected to show
// up as code 0x91 and "A0" as 0xA0 in the AC unit texts and combo.
const char kUnitKeys[] =
    "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitName]\n"
    "\"Unit0\"=\"kW\"\n\"Unit1\"=\"MegaVarLong\"\n"
    "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitCode]\n"
    "\"kW\"=\"91\"\n\"MegaVarLong\"=\"A0\"\n";

// Builds a channel record with fixed ratios (100 for OSC, 5 for Ry), element "El" and a Calib of
// 1.5, which the lists and editors show as "1.50".
OscChannelRecord Channel(const char* name, uint16_t elem, uint16_t unit, uint8_t colour) {
    OscChannelRecord r{};
    platform::FixedStrCopy(r.Name, name);
    platform::FixedStrCopy(r.Element, "El");
    r.Elem = elem;
    r.Unit = unit;
    r.color = colour;
    r.RatioOsc = 100;
    r.RatioRy = 5;
    StoreF64(&r.Calib, 1.5);
    return r;
}

RyPageData RelayData() {
    RyPageData d;
    for (auto& reg : d.relays)
        for (auto& s : reg) ClearRelaySlot(s);
    for (int r = 0; r < kRelayRegistrations; ++r)
        platform::FixedStrCopy(d.names[r], "Line " + std::to_string(r));
    InitialiseRelayPageData(d);
    return d;
}

}  // namespace

// Only the first character picks the scheme: "12" counts as 1, while "3", "7", letters and the
// empty text all fall back to scheme 0.
TEST(ElementLists, PhaseSchemeByFirstCharacter) {
    struct Case {
        const char* value;
        int scheme;
    } cases[] = {{"", 0},  {"0", 0}, {"1", 1}, {"12", 1}, {"2", 2},
                 {"3", 0}, {"7", 0}, {"A", 0}, {"-", 0}};
    for (const Case& c : cases) EXPECT_EQ(ParsePhaseScheme(c.value), c.scheme) << c.value;
    EXPECT_STREQ(PhaseName(1, 1), "Vr");
    EXPECT_STREQ(PhaseName(1, 9), "Vtr");
    EXPECT_STREQ(PhaseName(0, 4), "Ia");
    EXPECT_STREQ(PhaseName(2, 17), "Irl");
    EXPECT_STREQ(PhaseName(0, 25), "Eex");
    EXPECT_STREQ(PhaseName(0, 26), "--");
    // The second argument indexes the phase table: index 26 is past its end and gives "--", and a
    // scheme out of range is read with scheme 0's names.
    EXPECT_STREQ(PhaseName(7, 1), "Va");  // a scheme outside 0..2 is scheme 0
    {
        // The scheme comes from the first character of Flag_SouName, so "1xyz" reads as 1 and "7"
        // falls back to 0.
        RegistryFile reg(
            "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
            "\"Flag_SouName\"=\"1xyz\"\n");
        EXPECT_EQ(ReadPhaseScheme(), 1);
    }
    {
        RegistryFile reg(
            "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n"
            "\"Flag_SouName\"=\"7\"\n");
        EXPECT_EQ(ReadPhaseScheme(), 0);
    }
}

TEST(ElementLists, AcAndDcRowTexts) {
    RegistryFile reg(kUnitKeys);
    OscChannelRecord r = Channel("Main line", 1, 200, 9);
    r.Pole = 1;
    // The first argument is a zero-based row, shown one-based and padded, so row 2 shows as "  3
    // ".
    auto cells = AcListRow(2, r, 0);
    ASSERT_EQ(cells.size(), 11u);
    EXPECT_EQ(cells[0], "  3 ");
    EXPECT_EQ(cells[1], "Main line");
    EXPECT_EQ(cells[3], "Va");
    EXPECT_EQ(cells[4], "1.50");
    EXPECT_EQ(cells[5], "");  // a recorder unit the registry does not name
    // The record's Line is 0 here, which shows as "--"; a line of 7 later shows as " 7".
    EXPECT_EQ(cells[6], "--");
    EXPECT_EQ(cells[7], "Blue");
    // Pole 1 is listed as "Negative"; any other pole value, such as 2 below, is listed as
    // "Positive".
    EXPECT_EQ(cells[8], "Negative");
    EXPECT_EQ(cells[9], "100");
    EXPECT_EQ(cells[10], "5");

    struct Case {
        uint16_t unit;
        const char* text;
    } units[] = {{0, " V/mm"},          {1, " A/mm"},  {113, "mA/mm"}, {128, "kV/mm"},
                 {129, "kA/mm"},        {50, "--/mm"}, {65, "--/mm"},  {0x91, "kW"},
                 {0xA0, "MegaVarLong"}, {200, ""}};
    // The five fixed codes have their own texts, codes 50 and 65 get "--/mm", codes from the
    // registry get the registry name, and a code that is neither named nor fixed gives an empty
    // cell.
    for (const Case& c : units) EXPECT_EQ(AcListUnitText(c.unit), c.text) << c.unit;

    // Pole 2 is not "Negative" in the list; line and phase codes out of the tables.
    r.Pole = 2;
    r.Line = 7;
    r.Elem = 40;
    // Element 40 is outside the phase table, so the phase cell reads "--" whatever the last
    // argument selects.
    cells = AcListRow(0, r, 1);
    EXPECT_EQ(cells[8], "Positive");
    EXPECT_EQ(cells[6], " 7");
    EXPECT_EQ(cells[3], "--");

    // The AC and DC lists name colours differently: code 15 is "Gray" in the AC list but "--" in
    // the DC list.
    EXPECT_STREQ(AcListColourName(15), "Gray");
    EXPECT_STREQ(DcListColourName(15), "--");
    EXPECT_STREQ(AcListColourName(3), "--");
    EXPECT_STREQ(AcListColourName(200), "--");
    const auto dc = DcListRow(31, Channel("Trip", 0, 0, 13));
    EXPECT_EQ(dc, (std::vector<std::string>{" 32 ", "Trip", "El", "Cyan"}));

    // Widths from the list width: the AC weights over 102, the DC weights over 71.
    EXPECT_EQ(ColumnWidth(1020, kAcColumns[1].weight, kAcWeightDivisor), 280);
    EXPECT_EQ(ColumnWidth(500, kAcColumns[4].weight, kAcWeightDivisor), 44);
    EXPECT_EQ(ColumnWidth(500, kDcColumns[1].weight, kDcWeightDivisor), 197);
}

// Each case checks that the returned width meets every column's need after truncation; for ptct,
// 1009 * 9 / 102 is 89.03, which reaches 89, while 1008 gives 88.9 and falls short.
TEST(ElementLists, WidthForNeedsGivesEveryColumnItsNeed) {
    struct Case {
        const char* name;
        std::vector<int> need;  // per AC column
        int minimum;
        int width;
    };
    const std::vector<int> none(11, 0);
    std::vector<int> ptct = none;
    ptct[4] = 89;  // "Ratio(PT/CT)": weight 9 of 102
    std::vector<int> two = ptct;
    // Ratio(OSC) needs 78 at weight 8, which 995 already meets, so the 1009 required by
    // Ratio(PT/CT) stays the answer.
    two[9] = 78;  // "Ratio(OSC)": weight 8
    std::vector<int> exact = none;
    exact[1] = 280;  // "Line name": 28 of 102 at 1020
    const Case cases[] = {
        {"nothing needed keeps the minimum", none, 760, 760},
        {"one narrow caption", ptct, 760, 1009},
        {"the widest need wins", two, 760, 1009},
        {"a need met exactly", exact, 0, 1020},
        {"a minimum above every need", ptct, 1200, 1200},
    };
    for (const Case& c : cases) {
        const int w =
            ListWidthForNeeds(c.need.data(), kAcColumns, 11, kAcWeightDivisor, c.minimum);
        EXPECT_EQ(w, c.width) << c.name;
        for (int i = 0; i < 11; ++i)
            EXPECT_GE(ColumnWidth(w, kAcColumns[i].weight, kAcWeightDivisor), c.need[i]) << c.name;
    }
}

TEST(ElementEditors, ColourCombosOfferTheRecordsOwnCode) {
    // Every named colour is an entry of its own; a code the combo does not name (a recorder's
    // colour code) gets one more entry, under the list's name for it, so it is kept.
    struct Case {
        bool dc;
        uint8_t code;
        size_t entries;
        int index;
        const char* text;
    };
    // AC offers eight named colours and DC offers four; any other code adds one more entry at the
    // end. For AC, code 15 adds an entry labelled "Gray" even though code 8 is already "Gray".
    const Case cases[] = {
        {false, 0, 8, 0, "Black"}, {false, 9, 8, 4, "Blue"},  {false, 8, 8, 7, "Gray"},
        {false, 1, 9, 8, "--"},    {false, 7, 9, 8, "--"},    {false, 15, 9, 8, "Gray"},
        {false, 200, 9, 8, "--"},  {true, 0, 4, 0, "Black"},  {true, 14, 4, 3, "Yellow"},
        {true, 9, 5, 4, "Blue"},   {true, 3, 5, 4, "--"},     {true, 15, 5, 4, "--"},
    };
    for (const Case& c : cases) {
        const std::vector<CodeEntry> e = c.dc ? DcColourEntries(c.code) : AcColourEntries(c.code);
        ASSERT_EQ(e.size(), c.entries) << int(c.code);
        const int i = CodeEntryIndex(e, c.code);
        EXPECT_EQ(i, c.index) << int(c.code);
        EXPECT_EQ(e[i].code, c.code);
        EXPECT_EQ(e[i].text, c.text) << int(c.code);
    }
    // The order of codes in the AC combo, which is also the preselection index order checked
    // above: Black, then codes 10, 12, 14, 9, 11, 13, and Gray last.
    const uint8_t ac[8] = {0, 10, 12, 14, 9, 11, 13, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(AcColourEntries(0)[i].code, ac[i]);
}

// Cases show that leading digits are read, trailing junk is ignored, and an exponent is accepted.
// The value is cut to two decimals, not rounded, and must lie between 0 and 100000. A sign, a
// leading dot, a leading blank or an empty text is refused.
TEST(ElementEditors, RatioPtCtKeepsTwoTypedDecimals) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"12.345", true, 12.34}, {"0.29", true, 0.29},     {"1.13", true, 1.13},
                 {"2.01", true, 2.01},    {"100000", true, 100000}, {"7", true, 7},
                 {"3.", true, 3},         {"1e3", true, 1000},      {"12abc", true, 12},
                 {"-1", false, 0},        {".5", false, 0},         {"", false, 0},
                 {"100000.01", false, 0}, {" 5", false, 0},         {"2e5", false, 0}};
    for (const Case& c : cases) {
        const auto v = ParseRatioPtCt(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (v && c.ok) EXPECT_EQ(*v, c.value) << c.text;
    }
    // Every two-decimal entry from 0.00 to 200.00 is stored as typed.
    int wrong = 0;
    // Checks all 20001 texts from 0.00 to 200.00 against strtod, so that cutting to two decimals
    // never drops a hundredth through binary rounding, for example storing 0.29 as 0.28.
    for (int k = 0; k <= 20000; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%02d", k / 100, k % 100);
        const auto v = ParseRatioPtCt(text);
        if (!v || *v != std::strtod(text, nullptr)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // Only the first 15 bytes count.
    EXPECT_EQ(*ParseRatioPtCt("12345.678901234567"), 12345.67);
}

// Accepted values are 1 to 65535 from the leading digits: 0, 65536, a sign, an empty or non-digit
// text, and a number past the word range are all refused.
TEST(ElementEditors, RatioWords) {
    struct Case {
        const char* text;
        int value;  // -1 refused
    } cases[] = {{"0", -1},   {"65536", -1},    {"12abc", 12},
                 {"1", 1},    {"65535", 65535}, {"", -1},
                 {"abc", -1}, {"-3", -1},       {"99999999999999", -1}};
    for (const Case& c : cases) {
        const auto v = ParseRatioWord(c.text);
        EXPECT_EQ(v ? int(*v) : -1, c.value) << c.text;
    }
}

// CheckAcEdit reports the first failing field in this order: name, element, Ratio(PT/CT),
// Ratio(OSC), Ratio(Ry). An empty string means the values pass.
TEST(ElementEditors, AcChecksInOrderWithTheirMessages) {
    AcEditValues v = AcEditorValues(0, Channel("L", 1, 1, 0));
    EXPECT_EQ(CheckAcEdit(v), "");
    // Lengths count code page 932 bytes: 16 double-byte characters are 32 bytes.
    std::string kanji;
    for (int i = 0; i < 16; ++i) kanji += "\x93\xfa";
    v.name = kanji;
    EXPECT_EQ(CheckAcEdit(v), "");
    v.name += "a";
    // Ratio(OSC) is made invalid here too, but the name error is reported first; that error shows
    // only once the name is fixed.
    v.ratioOsc = "0";
    EXPECT_EQ(CheckAcEdit(v), "Line name can be entered by\n32 digit \n or few");
    v.name = "L";
    v.element = "1234567890123";
    EXPECT_EQ(CheckAcEdit(v), "Element name can be entered by\n12 digit \n or few");
    v.element = "123456789012";
    // With the element at exactly 12 bytes it passes, so Ratio(PT/CT) is the next field to fail.
    v.ratioPtCt = "-1";
    EXPECT_EQ(CheckAcEdit(v), "Enter a number between 0 and 100000 at Ratio(PT/CT)");
    v.ratioPtCt = "1";
    EXPECT_EQ(CheckAcEdit(v), "Enter a number between 1 and 65535 at Ratio(OSC)");
    v.ratioOsc = "2";
    v.ratioRy = "65536";
    EXPECT_EQ(CheckAcEdit(v), "Enter a number between 1 and 65535 at Ratio(Ry)");
    // The DC editor applies the same 12-byte element check and copies the record's colour code
    // unchanged.
    DcEditValues dv = DcEditorValues(3, Channel("D", 0, 0, 10));
    EXPECT_EQ(dv.colour, 10);
    dv.element = "1234567890123";
    EXPECT_EQ(CheckDcEdit(dv), "Element name can be entered by\n12 digit \n or few");
}

TEST(ElementEditors, OkWritesTheFieldsAndKeepsCodesTheCombosDoNotOffer) {
    RegistryFile reg(kUnitKeys);
    OscChannelRecord r = Channel("Old", 30, 65, 9);
    r.Line = 12;
    AcEditValues v = AcEditorValues(4, r);
    EXPECT_EQ(v.elemIndex, -1);
    EXPECT_EQ(v.lineIndex, -1);
    EXPECT_EQ(v.colour, 9);
    EXPECT_EQ(v.ratioPtCt, "1.50");
    // The unit combo offers the record's own code, preselected.
    const auto entries = AcUnitEntries(r.Unit);
    ASSERT_EQ(entries.size(), 8u);  // five fixed, two recorder units, the record's code
    EXPECT_EQ(entries[5].text, "kW");
    EXPECT_EQ(entries[6].code, 0xA0);
    EXPECT_EQ(entries[UnitEntryIndex(entries, 65)].code, 65);
    EXPECT_EQ(AcUnitEntries(1).size(), 7u);
    EXPECT_EQ(UnitEntryIndex(AcUnitEntries(1), 1), 0);

    v.name = "New name";
    v.ratioPtCt = "0.29";
    v.ratioOsc = "12abc";
    v.negative = true;
    // "12abc" is stored as 12, as in ParseRatioWord, and negative sets Pole to 1. Colour 9 and the
    // -1 indices leave those fields unchanged.
    ApplyAcEdit(v, r);
    EXPECT_EQ(platform::FixedStr(r.Name), "New name");
    EXPECT_EQ(r.Unit, 65);
    EXPECT_EQ(r.Elem, 30);
    EXPECT_EQ(r.Line, 12);
    EXPECT_EQ(r.RatioOsc, 12);
    EXPECT_EQ(r.Pole, 1);
    EXPECT_EQ(LoadF64(&r.Calib), 0.29);
    EXPECT_EQ(r.color, 9);

    v.elemIndex = 4;
    v.lineIndex = 0;
    v.colour = 8;
    v.unit = 128;
    ApplyAcEdit(v, r);
    EXPECT_EQ(r.Elem, 4);
    EXPECT_EQ(r.Line, 0);
    EXPECT_EQ(r.color, 8);
    EXPECT_EQ(r.Unit, 128);
    // A 32-byte name fills the field with its terminator.
    v.name = std::string(32, 'n');
    ApplyAcEdit(v, r);
    EXPECT_EQ(r.Name[32], '\0');
    EXPECT_EQ(platform::FixedStr(r.Name).size(), 32u);

    // NextRow wraps to 0 after the last row, for a 16-row list as well as a 30-row one.
    EXPECT_EQ(NextRow(2, 16), 3);
    EXPECT_EQ(NextRow(15, 16), 0);
    EXPECT_EQ(NextRow(29, 30), 0);
}

TEST(ElementPages, ResettingLineNumbers) {
    OscChannelRecord ch[kAnalogChannels]{};
    for (auto& c : ch) c.Line = 9;
    ch[0].Elem = ch[1].Elem = ch[4].Elem = 1;  // channels 1, 2 and 5 on "Va"
    ch[2].Elem = 4;
    ch[3].Elem = 26;  // no phase
    ch[6].Elem = 4;
    ResetLineNumbers(ch, kAnalogChannels);
    EXPECT_EQ(ch[0].Line, 1);
    EXPECT_EQ(ch[1].Line, 2);
    EXPECT_EQ(ch[4].Line, 3);
    EXPECT_EQ(ch[2].Line, 1);
    EXPECT_EQ(ch[6].Line, 2);
    EXPECT_EQ(ch[3].Line, 0);
    EXPECT_EQ(ch[15].Line, 0);
}

// Registration 1 takes eight relays; each add selects the new slot, and a ninth add fails without
// changing any slot. Registration 0 stays empty.
TEST(RelayPage, AddUpToEightRelays) {
    RyPageData d = RelayData();
    d.registration = 1;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(AddRelay(d, i));
        EXPECT_EQ(d.selectedSlot, i);
    }
    const RyPageData before = d;
    EXPECT_FALSE(AddRelay(d, 9));
    EXPECT_EQ(std::memcmp(before.relays, d.relays, sizeof d.relays), 0);
    EXPECT_EQ(ShownRelayCount(d), 8);
    EXPECT_EQ(RelayListNames(d).size(), 8u);
    EXPECT_EQ(RelayCount(d.relays[0]), 0);
    // A new relay takes every default of its type.
    EXPECT_EQ(LoadF64(&d.relays[1][0].value[3]), 15.0);
    EXPECT_EQ(LoadF64(&d.relays[1][0].value[4]), -1.0);
    // Type 68 is refused even on a fresh, empty registration.
    EXPECT_FALSE(AddRelay(d = RelayData(), 68));
}

TEST(RelayPage, DeleteShiftsAndMovesTheSelection) {
    RyPageData d = RelayData();
    for (int t : {0, 1, 2, 3}) AddRelay(d, t);
    d.selectedSlot = 1;
    // Deleting slot 1 moves the later relays down one slot and clears the last slot. The selection
    // stays at 1 because a relay is still there.
    DeleteSelectedRelay(d);
    EXPECT_EQ(d.relays[0][0].type, 0);
    EXPECT_EQ(d.relays[0][1].type, 2);
    EXPECT_EQ(d.relays[0][2].type, 3);
    EXPECT_EQ(d.relays[0][3].type, -1);
    EXPECT_EQ(d.selectedSlot, 1);
    d.selectedSlot = 2;
    // Deleting the last relay moves the selection back one slot, from 2 to 1.
    DeleteSelectedRelay(d);
    EXPECT_EQ(d.selectedSlot, 1);
    EXPECT_EQ(ShownRelayCount(d), 2);
    // The emptied last slot holds type -1, colour 0 and zeros.
    EXPECT_EQ(d.relays[0][7].type, -1);
    EXPECT_EQ(LoadF64(&d.relays[0][7].value[0]), 0.0);

    // The only relay of registration number 2: default name, slot 0.
    RyPageData e = RelayData();
    e.registration = 1;
    AddRelay(e, 5);
    DeleteSelectedRelay(e);
    EXPECT_EQ(RegistrationName(e, 1), "Setting 2");
    EXPECT_EQ(e.selectedSlot, 0);
    EXPECT_EQ(RegistrationName(e, 0), "Line 0");

    RyPageData f = RelayData();
    f.registration = 3;
    for (int i = 0; i < 8; ++i) AddRelay(f, 10);
    f.selectedSlot = 5;
    // All eight slots of registration 3 are cleared, the selection returns to 0, and the name
    // becomes "Setting 4".
    DeleteAllRelays(f);
    EXPECT_EQ(ShownRelayCount(f), 0);
    for (const auto& s : f.relays[3]) EXPECT_EQ(s.type, -1);
    EXPECT_EQ(f.selectedSlot, 0);
    EXPECT_EQ(RegistrationName(f, 3), "Setting 4");
}

TEST(RelayPage, RenameAndColour) {
    RyPageData d = RelayData();
    std::string kanji;
    for (int i = 0; i < 15; ++i) kanji += "\x93\xfa";
    // Names are counted in bytes and may use at most 31 of them, which leaves room for a
    // terminator. A 32-byte name is refused and the old one is kept.
    EXPECT_TRUE(RenameRegistration(d, kanji + "a"));  // 31 bytes
    EXPECT_EQ(RegistrationName(d, 0), kanji + "a");
    EXPECT_FALSE(RenameRegistration(d, kanji + "ab"));
    EXPECT_EQ(RegistrationName(d, 0), kanji + "a");
    EXPECT_TRUE(RenameRegistration(d, ""));
    EXPECT_EQ(RegistrationName(d, 0), "");
    // A 32-byte name from a file has no terminator: read bounded.
    std::memset(d.names[2], 'x', kRegistrationNameSize);
    EXPECT_EQ(RegistrationName(d, 2), std::string(32, 'x'));

    // Colour on an empty slot is stored there; a relay added later takes its default colour.
    SetSelectedColour(d, 4);
    EXPECT_EQ(d.relays[0][0].color, 4);
    // Adding a relay overwrites the colour stored on the empty slot with the type's default, 0.
    AddRelay(d, 3);
    EXPECT_EQ(d.relays[0][0].color, 0);
    // A colour byte outside the dialog's list preselects nothing, and no choice keeps it.
    d.relays[0][0].color = 9;
    EXPECT_EQ(ColourChoiceIndex(9), -1);
    // An index of -1, meaning nothing was chosen, leaves the out-of-list colour byte 9 in place.
    SetSelectedColour(d, -1);
    EXPECT_EQ(d.relays[0][0].color, 9);
    EXPECT_EQ(ColourChoiceIndex(6), 6);
}

TEST(RelayPage, ParameterListRows) {
    RyPageData d = RelayData();
    EXPECT_TRUE(ParameterRows(d).empty());
    AddRelay(d, 53);
    const auto rows = ParameterRows(d);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Io");
    // Range, step and value cells are padded numbers with two decimals followed by the unit text.
    // Unit code 6 has no text, so two blanks stand in its place.
    EXPECT_EQ(rows[0].range, "   0.10 -    2.00A ");
    EXPECT_EQ(rows[0].step, "   0.01A ");
    EXPECT_EQ(rows[0].value, "   0.10A ");
    EXPECT_EQ(rows[1].name, "T");
    EXPECT_EQ(rows[1].value, "   0.10  ");  // code 6: no unit text, padded to two
    // A type byte the catalogue does not have lists nothing and opens no editor.
    d.relays[0][0].type = 100;
    EXPECT_TRUE(ParameterRows(d).empty());
    EXPECT_FALSE(OpenParamEditor(d).has_value());
}

// Cases show that a value is checked against the limits first and then snapped down to a step of
// the minimum. For type 1, row 2 (60 to 75, step 15), 74 gives trunc(74/15 + 0.05) = trunc(4.98) =
// 4, which stores 60. For 74.5 the sum is 5.02, which stores 75.
TEST(RelayPage, ParameterEditorSnapsTwice) {
    struct Case {
        int type;
        int row;
        const char* text;
        ParamCheck check;
        double stored;
    } cases[] = {
        {1, 2, "70", ParamCheck::Ok, 60},  // trunc(70/15 + 0.05) = 4
        {1, 2, "74", ParamCheck::Ok, 60},
        {1, 2, "74.5", ParamCheck::Ok, 75},
        {1, 2, "59", ParamCheck::Below, 0},
        {1, 2, "90", ParamCheck::Above, 0},
        {23, 0, "10.007", ParamCheck::Ok, 10.00},
        {54, 0, "0.7", ParamCheck::Ok, 0.7},  // minimum equals maximum
        {54, 0, "0.8", ParamCheck::Above, 0},
        {55, 2, "10", ParamCheck::Ok, 10},
        {56, 0, "20", ParamCheck::Ok, 20},
        {0, 0, "abc", ParamCheck::NotNumber, 0},
        {0, 0, "12x", ParamCheck::NotNumber, 0},  // the whole text is the number
        {1, 2, "70abc", ParamCheck::NotNumber, 0},
        {1, 2, "70 5", ParamCheck::NotNumber, 0},
        {1, 2, "", ParamCheck::NotNumber, 0},
        {1, 2, " 70\t", ParamCheck::Ok, 60},  // blanks around it are no part of it
    };
    // Each case starts from a fresh page with one relay in slot 0. StoreParameter runs only for
    // entries the check accepts.
    for (const Case& c : cases) {
        RyPageData d = RelayData();
        AddRelay(d, c.type);
        d.selectedRow = c.row;
        const auto e = OpenParamEditor(d);
        ASSERT_TRUE(e.has_value());
        const ParamCheckResult r = CheckParamEntry(*e, c.text);
        EXPECT_EQ(r.result, c.check) << c.type << " " << c.text;
        if (r.result != ParamCheck::Ok) continue;
        StoreParameter(d, r.value);
        EXPECT_NEAR(LoadF64(&d.relays[0][0].value[c.row]), c.stored, 1e-9)
            << c.type << " " << c.text;
    }
    // The editor's texts and up-down range.
    RyPageData d = RelayData();
    AddRelay(d, 1);
    d.selectedRow = 2;
    auto e = OpenParamEditor(d);
    EXPECT_EQ(e->rangeText, "60.00 - 75.00");
    EXPECT_EQ(e->stepText, "15.00");
    EXPECT_EQ(e->valueText, "75.00");
    // Up-down positions are value divided by step: 60/15 = 4, 75/15 = 5, and the default of 75
    // sits at position 5.
    EXPECT_EQ(e->lower, 4);
    EXPECT_EQ(e->upper, 5);
    EXPECT_EQ(e->position, 5);
    EXPECT_EQ(e->parameterName, "Theta1");
    EXPECT_EQ(PositionText(4, 15), "60.00");
    // Positions hold 16 bits: 400 with a step of 0.01 is clamped.
    EXPECT_EQ(UpDownPosition(400, 0.01), 32767);
    EXPECT_EQ(UpDownPosition(10.007, 0.01), 1000);

    // The kept parameter row on a relay that does not use it: the -1 limits, nothing breaks.
    d.selectedRow = 7;
    e = OpenParamEditor(d);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->minimum, -1);
    EXPECT_EQ(e->step, -1);
    EXPECT_EQ(e->parameterName, "\\");
    EXPECT_EQ(CheckParamEntry(*e, "5").result, ParamCheck::Above);
    EXPECT_EQ(CheckParamEntry(*e, "-1").result, ParamCheck::Ok);
}

TEST(AddRelay, RowsAndChoice) {
    RelayCatalogue cat = BuiltInCatalogue();
    const auto rows = AddRelayRows(cat, 2);
    // Group 2 lists 30 relay types. Rows map to catalogue type numbers that need not be
    // consecutive: row 13 is type 42 and row 14 is type 58.
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0], "27S-1");
    EXPECT_EQ(rows[13], "50S-3          75deg. HITACHI");  // type 42, row 13
    // The trimmed names are written back into the copy.
    EXPECT_STREQ(cat[42].name, "50S-3          75deg. HITACHI");
    EXPECT_EQ(AddRelayChoice(2, 13), 42);
    EXPECT_EQ(AddRelayChoice(2, 14), 58);
    // A row outside 0 to 29 for group 2 returns -1, meaning no type.
    EXPECT_EQ(AddRelayChoice(2, -1), -1);
    EXPECT_EQ(AddRelayChoice(2, 30), -1);
    EXPECT_EQ(AddRelayChoice(4, 0), 49);
    EXPECT_EQ(AddRelayChoice(7, 8), 67);
    EXPECT_EQ(AddRelayChoice(0, 20), 20);
}
