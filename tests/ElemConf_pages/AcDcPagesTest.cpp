// The AC and DC element pages on the offscreen platform: the lists' rows, texts and column
// widths, the editors opened by Edit and by a double click, their checks and messages, what OK
// writes into which channel, what Cancel leaves alone, "Resetting Line#", and the element sheet
// run the way the viewer runs it.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "ElemConf/AcDcPages.h"
#include "ElemConf/ElemConfApi.h"
#include "ElemConf/YousoSheet.h"
#include "platform/FixedStr.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "tests/support/ScratchDir.h"

using namespace elemconf;

namespace {

// Registry section that holds the flag values; UseRegistry writes the Flag() lines directly after
// this header, so every flag a test sets lands in this section.
const char kFlagSection[] =
    "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n";
// Two sections: the first maps unit slots to the names kW and MVar, the second maps each name to
// its code. The AC editor's unit combo lists these after its fixed units, and the AC list shows
// code 0x91 as "kW".
const char kUnitSections[] =
    "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitName]\n"
    "\"Unit0\"=\"kW\"\n\"Unit1\"=\"MVar\"\n"
    "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\TalvorSystem\\ConRbq5\\UnitCode]\n"
    "\"kW\"=\"91\"\n\"MVar\"=\"A0\"\n";

// The exact texts of the editor's refusals. MessageBoxRecorder texts are compared against these
// verbatim, so spaces and line breaks must match character for character.
const char kNameMessage[] = "Line name can be entered by\n32 digit \n or few";
const char kElementMessage[] = "Element name can be entered by\n12 digit \n or few";
const char kPtCtMessage[] = "Enter a number between 0 and 100000 at Ratio(PT/CT)";
const char kOscMessage[] = "Enter a number between 1 and 65535 at Ratio(OSC)";
const char kRyMessage[] = "Enter a number between 1 and 65535 at Ratio(Ry)";

// Points the registry store at a fresh file: the given flag values, and the recorder units
// kW (0x91) and MVar (0xA0) when units is set.
void UseRegistry(const std::string& flags, bool units = false) {
    // The file starts with the header line and a blank line, then the flag section, then the
    // caller's flag lines, and finally the unit sections only when units is set.
    const auto path = testsupport::FreshDir("elemconf_acdc") / "registry.reg";
    testsupport::WriteFile(path, std::string("Windows Registry Editor Version 5.00\n\n") +
                                     kFlagSection + flags + (units ? kUnitSections : ""));
    // Tests call this before constructing a page, so the page and its editors read the flag and
    // unit values written here.
    qputenv("ONDRA_REGISTRY", QByteArray::fromStdString(path.string()));
}

// Builds one value line, e.g. Flag("Flag_DCDispCH", "32") gives "Flag_DCDispCH"="32" followed by a
// newline.
std::string Flag(const char* name, const char* value) {
    return std::string("\"") + name + "\"=\"" + value + "\"\n";
}

// Channel c: "Feeder c+1", element "El c+1", phase Va..Ic by c, line 1, unit A/mm, ratios
// 100 / 5, PT/CT 1.5, colour Red.
OscChannelRecord Channel(int c) {
    // Value-initialised, so every field not set below starts at zero. Pole 0, for example, shows
    // as "Positive" in the AC list.
    OscChannelRecord r{};
    // Big enough for the longest text written here, "Feeder 16" style names for any stored
    // channel.
    char text[40];
    std::snprintf(text, sizeof text, "Feeder %d", c + 1);
    platform::FixedStrCopy(r.Name, text);
    std::snprintf(text, sizeof text, "El %d", c + 1);
    platform::FixedStrCopy(r.Element, text);
    // Phase codes cycle from 1 to 6 over the channels. Channel 0 gets 1 ("Va"), channel 5 gets 6
    // ("Ic"), and channel 15 gets 1 + 15 % 6 = 4 ("Ia"), as the list rows expect.
    r.Elem = static_cast<uint16_t>(1 + c % 6);
    r.Line = 1;
    r.Unit = 1;
    r.RatioOsc = 100;
    r.RatioRy = 5;
    r.color = 10;
    // Calib is written and read only through StoreF64/LoadF64. The list shows 1.5 as "1.50".
    StoreF64(&r.Calib, 1.5);
    return r;
}

// Fills every analog channel with Channel(c), so AC row r holds "Feeder r+1".
void FillAc(AcPageData& d) {
    d.title = "AC list";
    for (int c = 0; c < kAnalogChannels; ++c) d.channels[c] = Channel(c);
}

// The DC page gets the same pattern from channel 0 up, so DC row 0 also reads "Feeder 1"/"El 1".
void FillDc(DcPageData& d) {
    d.title = "DC list";
    for (int c = 0; c < kDigitalChannels; ++c) d.channels[c] = Channel(c);
}

// Controls are found by objectName, the decimal id. A missing id stops the whole run through
// qFatal instead of handing back null. The QWidget default serves inherits() checks.
template <class T = QWidget>
T* Ctl(QWidget& w, int id) {
    T* c = w.findChild<T*>(QString::number(id));
    if (!c) qFatal("no control %d", id);
    return c;
}

// click() runs the button's handlers at once, so when this is called inside a dialog hook, OK or
// Cancel has set the dialog's result before the hook returns.
void Click(QWidget& w, int id) { Ctl<QAbstractButton>(w, id)->click(); }

// Row must be below topLevelItemCount(); the item is dereferenced without a check.
QString Cell(QTreeWidget* list, int row, int column) {
    return list->topLevelItem(row)->text(column);
}

// Whole records, byte for byte, so comparing two snapshots catches a change in any field,
// including ones no list column shows.
std::string Bytes(const OscChannelRecord* channels, int count) {
    return std::string(reinterpret_cast<const char*>(channels), sizeof(OscChannelRecord) * count);
}

// Selects row on the page's list and presses its Edit button; the editor goes to act, and the
// hook answers with the editor's own result. Returns how many editors opened.
template <class Page>
int EditRow(Page& page, int editId, int row, const std::function<void(QDialog&)>& act) {
    // Stays 0 when the page opens no editor; editWithoutAFocusedRowDoesNothing relies on that.
    int opened = 0;
    // While hook lives, an opened dialog is handed to this lambda. act drives it, and the lambda's
    // return value stands as the dialog's result.
    platform::DialogHookScope hook([&](QDialog& dlg) {
        ++opened;
        act(dlg);
        return dlg.result();
    });
    // A negative row leaves the current item as it is, so Edit acts on whatever the page has
    // focused.
    if (row >= 0) page.list()->setCurrentItem(page.list()->topLevelItem(row));
    Click(page, editId);
    return opened;
}

}  // namespace

// QtTest runs each private slot as a test. A slot named X_data feeds rows to X, and init runs
// before every test.
class AcDcPages : public QObject {
    Q_OBJECT
private slots:
    // Before each test: no flags, no units, and both shared state fields zeroed, so nothing
    // carries over from a previous test's page.
    void init() {
        UseRegistry("");
        ElemConfState().pageMask = 0;
        ElemConfState().printMode = 0;
    }

    void acListShowsTheChannelRecords() {
        // Units on, so code 0x91 on channel 3 resolves to "kW" through the registry.
        UseRegistry("", true);
        CAcPage page;
        FillAc(page.data);
        OscChannelRecord* ch = page.data.channels;
        ch[0].Pole = 1;
        ch[1].color = 9;
        ch[1].Line = 0;
        ch[1].Unit = 200;  // a recorder unit without a registry entry
        // Code 50 is neither a fixed unit nor a registry unit; its row shows "--/mm". Code 113 on
        // channel 4 shows "mA/mm".
        ch[2].Unit = 50;
        // Phase code 0 shows "--". Colour 9 shows "Blue", 15 "Gray", 20 "--", and Pole 1
        // "Negative".
        ch[2].Elem = 0;
        ch[3].Unit = 0x91;
        ch[3].color = 15;
        ch[4].Unit = 113;
        ch[4].Pole = 2;
        ch[4].color = 20;
        // Shown rounded to two decimals: 12345.678 becomes "12345.68".
        StoreF64(&ch[5].Calib, 12345.678);
        // Lines print in a two-wide field: 10 gives "10", 1 gives " 1", and 0 (channel 1) gives
        // "--".
        ch[5].Line = 10;
        ch[5].RatioOsc = 65535;
        page.resize(900, 500);
        page.show();
        // The page builds its list when it is first shown, which is why show() comes before any
        // check of the list.
        QVERIFY(page.initialised());
        QCOMPARE(Ctl<QLabel>(page, 1003)->text(), QStringLiteral("AC list"));

        CAcList* list = page.list();
        QCOMPARE(list->objectName(), QStringLiteral("1001"));
        QVERIFY(!list->rootIsDecorated());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->topLevelItemCount(), kAnalogChannels);
        QCOMPARE(list->columnCount(), 11);
        const QStringList captions = {" Ch. ",        "Line name",  "Element name", "Phase",
                                      "Ratio(PT/CT)", "Unit",       "Line",         "Color",
                                      "Polarity",     "Ratio(OSC)", "Ratio(Ry)"};
        for (int i = 0; i < 11; ++i) QCOMPARE(list->headerItem()->text(i), captions[i]);
        QCOMPARE(list->FocusedRow(), 0);  // the first row after the page initialises

        struct Row {
            int row;
            QStringList cells;
        };
        // Expected texts of all eleven columns for selected rows. The first column is the channel
        // number padded to three characters plus a space, e.g. "  1 " and " 16 ".
        const Row rows[] = {
            {0,
             {"  1 ", "Feeder 1", "El 1", "Va", "1.50", " A/mm", " 1", "Red", "Negative", "100",
              "5"}},
            {1,
             {"  2 ", "Feeder 2", "El 2", "Vb", "1.50", "", "--", "Blue", "Positive", "100", "5"}},
            {2,
             {"  3 ", "Feeder 3", "El 3", "--", "1.50", "--/mm", " 1", "Red", "Positive", "100",
              "5"}},
            {3,
             {"  4 ", "Feeder 4", "El 4", "Ia", "1.50", "kW", " 1", "Gray", "Positive", "100",
              "5"}},
            {4,
             {"  5 ", "Feeder 5", "El 5", "Ib", "1.50", "mA/mm", " 1", "--", "Positive", "100",
              "5"}},
            {5,
             {"  6 ", "Feeder 6", "El 6", "Ic", "12345.68", " A/mm", "10", "Red", "Positive",
              "65535", "5"}},
            {15,
             {" 16 ", "Feeder 16", "El 16", "Ia", "1.50", " A/mm", " 1", "Red", "Positive", "100",
              "5"}},
        };
        for (const Row& r : rows)
            for (int col = 0; col < 11; ++col) {
                QCOMPARE(Cell(list, r.row, col), r.cells[col]);
            }
        // Alignment by column: centre, left, left, centre, right, ...
        QVERIFY(list->topLevelItem(0)->textAlignment(0) & Qt::AlignHCenter);
        QVERIFY(list->topLevelItem(0)->textAlignment(1) & Qt::AlignLeft);
        QVERIFY(list->topLevelItem(0)->textAlignment(4) & Qt::AlignRight);

        // Column widths follow the list's width: trunc(width x weight / 102).
        const int weights[11] = {4, 28, 12, 6, 9, 8, 4, 6, 8, 8, 8};
        // Three widths: the current one, 1020 (column 1 gets 1020 × 28 / 102 = 280), and 777 (777
        // × 28 / 102 = 213.29, truncated to 213). The weights sum to 101, so at 1020 the sections
        // total 1010 and a little width stays unused.
        for (int width : {list->width(), 1020, 777}) {
            list->resize(width, list->height());
            // Confirms the resize took effect; otherwise the formula would be checked against a
            // different width.
            QCOMPARE(list->width(), width);
            for (int i = 0; i < 11; ++i)
                QCOMPARE(list->header()->sectionSize(i), width * weights[i] / 102);
        }
    }

    // Flag_DCDispCH sets how many DC rows are shown. Only "32" gives 32 rows; a missing value and
    // "31" both give 30.
    void dcListShowsTheShownChannels_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("rows");
        QTest::newRow("missing") << QString() << 30;
        QTest::newRow("31") << "31" << 30;
        QTest::newRow("32") << "32" << 32;
    }

    void dcListShowsTheShownChannels() {
        QFETCH(QString, flag);
        QFETCH(int, rows);
        // A null flag writes no line at all, which differs from writing an empty value.
        UseRegistry(flag.isNull() ? "" : Flag("Flag_DCDispCH", flag.toLatin1().constData()));
        CDcPage page;
        FillDc(page.data);
        // Colour 9 shows "Blue" and 0 shows "Black" on the DC list. Colour 16 shows "--".
        page.data.channels[0].color = 9;
        page.data.channels[1].color = 15;  // "Gray" on the AC page, "--" here
        page.data.channels[2].color = 0;
        page.data.channels[3].color = 16;
        page.resize(900, 500);
        page.show();
        QCOMPARE(Ctl<QLabel>(page, 1010)->text(), QStringLiteral("DC list"));
        CDcList* list = page.list();
        QCOMPARE(list->objectName(), QStringLiteral("1008"));
        QCOMPARE(list->topLevelItemCount(), rows);
        QCOMPARE(list->columnCount(), 4);
        const QStringList captions = {" Ch. ", "Line name", "Element", "Color"};
        for (int i = 0; i < 4; ++i) QCOMPARE(list->headerItem()->text(i), captions[i]);
        const QStringList first = {"  1 ", "Feeder 1", "El 1", "Blue"};
        for (int i = 0; i < 4; ++i) QCOMPARE(Cell(list, 0, i), first[i]);
        QCOMPARE(Cell(list, 1, 3), QStringLiteral("--"));
        QCOMPARE(Cell(list, 2, 3), QStringLiteral("Black"));
        QCOMPARE(Cell(list, 3, 3), QStringLiteral("--"));
        // The last shown row's number, e.g. " 30 " for 30 rows or " 32 " for 32.
        QCOMPARE(Cell(list, rows - 1, 0), QString::asprintf(" %2d ", rows));
        // The DC weights sum to 50 but are divided by 71, so the four columns take about 70% of
        // the list's width.
        const int weights[4] = {4, 28, 12, 6};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(list->header()->sectionSize(i), list->width() * weights[i] / 71);
    }

    // Flag_SouName picks the phase naming. "1abc" is read as 1, so leading digits count and
    // trailing text is ignored. Unknown values such as 7 and -1 fall back to the a/b/c names, as a
    // missing flag or 0 does.
    void phaseSchemesInTheListAndTheEditor_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("names");  // codes 1, 4, 7, 15, 22
        const QStringList abc = {"Va", "Ia", "Vab", "Ial", "Val"};
        QTest::newRow("missing") << QString() << abc;
        QTest::newRow("0") << "0" << abc;
        QTest::newRow("1 (r/s/t)") << "1abc" << QStringList{"Vr", "Ir", "Vrs", "Irl", "Vrl"};
        QTest::newRow("2 (b/w/r)") << "2" << QStringList{"Vb", "Ib", "Vbw", "Ibl", "Vbl"};
        QTest::newRow("7 (a/b/c)") << "7" << abc;
        QTest::newRow("minus") << "-1" << abc;
    }

    void phaseSchemesInTheListAndTheEditor() {
        QFETCH(QString, value);
        QFETCH(QStringList, names);
        UseRegistry(value.isNull() ? "" : Flag("Flag_SouName", value.toLatin1().constData()));
        CAcPage page;
        FillAc(page.data);
        const int codes[5] = {1, 4, 7, 15, 22};
        // Rows 0 to 4 carry the five codes. Row 5 (code 0) and row 6 (code 26) both show "--".
        for (int i = 0; i < 5; ++i) page.data.channels[i].Elem = static_cast<uint16_t>(codes[i]);
        page.data.channels[5].Elem = 0;
        page.data.channels[6].Elem = 26;
        page.show();
        for (int i = 0; i < 5; ++i) QCOMPARE(Cell(page.list(), i, 3), names[i]);
        QCOMPARE(Cell(page.list(), 5, 3), QStringLiteral("--"));
        QCOMPARE(Cell(page.list(), 6, 3), QStringLiteral("--"));
        QStringList combo;
        // The editor's phase combo is indexed by phase code: index 0 is "--", index codes[i] holds
        // names[i], and index 25 is "Eex", in every naming.
        const int opened = EditRow(page, 1000, 0, [&](QDialog& dlg) {
            auto* phase = Ctl<QComboBox>(dlg, 1010);
            for (int i = 0; i < phase->count(); ++i) combo << phase->itemText(i);
        });
        QCOMPARE(opened, 1);
        QCOMPARE(combo.size(), kPhaseCodes);
        QCOMPARE(combo.value(0), QStringLiteral("--"));
        for (int i = 0; i < 5; ++i) QCOMPARE(combo.value(codes[i]), names[i]);
        QCOMPARE(combo.value(25), QStringLiteral("Eex"));
    }

    void acEditorShowsTheRowsRecord() {
        UseRegistry("", true);
        CAcPage page;
        FillAc(page.data);
        OscChannelRecord& r = page.data.channels[6];
        r.color = 9;
        r.Pole = 1;
        r.Line = 7;
        r.Elem = 8;
        // 0xA0 is MVar in the unit sections, so the unit combo opens on its last entry. Phase code
        // 8 opens as "Vbc".
        r.Unit = 0xA0;
        r.RatioOsc = 12;
        r.RatioRy = 65535;
        StoreF64(&r.Calib, 0.5);
        page.show();
        // Row 6 is channel 7. The channel combo lists "1" to "16" and opens on index 6.
        const int opened = EditRow(page, 1000, 6, [&](QDialog& dlg) {
            QCOMPARE(dlg.objectName(), QStringLiteral("130"));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Setting AC Element"));
            auto* channel = Ctl<QComboBox>(dlg, 1005);
            QCOMPARE(channel->count(), 16);
            QCOMPARE(channel->itemText(15), QStringLiteral("16"));
            QCOMPARE(channel->currentIndex(), 6);
            QCOMPARE(Ctl<QLineEdit>(dlg, 1007)->text(), QStringLiteral("Feeder 7"));
            QCOMPARE(Ctl<QLineEdit>(dlg, 1008)->text(), QStringLiteral("El 7"));
            QVERIFY(Ctl(dlg, 1007)->inherits("CEditCheck"));
            QVERIFY(Ctl(dlg, 1008)->inherits("CEditCheck"));
            QCOMPARE(Ctl<QComboBox>(dlg, 1010)->currentText(), QStringLiteral("Vbc"));
            auto* line = Ctl<QComboBox>(dlg, 1011);
            QCOMPARE(line->count(), 11);
            QCOMPARE(line->itemText(0), QStringLiteral("--"));
            QCOMPARE(line->currentText(), QStringLiteral("7"));
            // Pole 1 (shown "Negative" in the list) checks the box. Calib 0.5 shows "0.50".
            QVERIFY(Ctl<QCheckBox>(dlg, 1006)->isChecked());
            QCOMPARE(Ctl<QLineEdit>(dlg, 1012)->text(), QStringLiteral("0.50"));
            QCOMPARE(Ctl<QLineEdit>(dlg, 1041)->text(), QStringLiteral("12"));
            QCOMPARE(Ctl<QLineEdit>(dlg, 1042)->text(), QStringLiteral("65535"));
            auto* colour = Ctl<QComboBox>(dlg, 1037);
            const QStringList colours = {"Black", "Red",    "Green", "Yellow",
                                         "Blue",  "Purple", "Cyan",  "Gray"};
            QCOMPARE(colour->count(), 8);
            for (int i = 0; i < 8; ++i) QCOMPARE(colour->itemText(i), colours[i]);
            QCOMPARE(colour->currentText(), QStringLiteral("Blue"));  // code 9
            // The fixed units, then the recorder units by ascending code.
            auto* unit = Ctl<QComboBox>(dlg, 1009);
            // Five fixed units, then kW (code 0x91) before MVar (code 0xA0). Picking kV/mm stores
            // code 128, as unknownCodesAreKeptUnlessPicked shows.
            const QStringList units = {" A/mm", "kV/mm", " V/mm", "kA/mm", "mA/mm", "kW", "MVar"};
            QCOMPARE(unit->count(), units.size());
            for (int i = 0; i < units.size(); ++i) QCOMPARE(unit->itemText(i), units[i]);
            QCOMPARE(unit->currentText(), QStringLiteral("MVar"));
        });
        QCOMPARE(opened, 1);
    }

    void acColourIndexMapsBothWays() {
        // Every colour of the combo stores its code, and a code reopens on its colour.
        const int codes[8] = {0, 10, 12, 14, 9, 11, 13, 8};
        CAcPage page;
        FillAc(page.data);
        page.show();
        for (int i = 0; i < 8; ++i) {
            // Each pass selects one colour and presses OK, then reopens the same row to check that
            // the stored code maps back to index i.
            EditRow(page, 1000, 0, [&](QDialog& dlg) {
                Ctl<QComboBox>(dlg, 1037)->setCurrentIndex(i);
                Click(dlg, 1);
            });
            QCOMPARE(int(page.data.channels[0].color), codes[i]);
            EditRow(page, 1000, 0,
                    [&](QDialog& dlg) { QCOMPARE(Ctl<QComboBox>(dlg, 1037)->currentIndex(), i); });
        }
        // A recorder's colour code the combo does not name: an entry of its own, kept on an
        // unchanged OK, replaced when a colour is picked.
        for (int code : {1, 2, 3, 4, 5, 6, 7, 15}) {
            page.data.channels[0].color = uint8_t(code);
            EditRow(page, 1000, 0, [&](QDialog& dlg) {
                auto* colour = Ctl<QComboBox>(dlg, 1037);
                QCOMPARE(colour->count(), 9);
                QCOMPARE(colour->currentIndex(), 8);
                QCOMPARE(colour->currentText(), QString::fromLatin1(AcListColourName(code)));
                Click(dlg, 1);
            });
            QCOMPARE(int(page.data.channels[0].color), code);
        }
        // After code 15 was kept, picking index 1 (Red) replaces it with 10.
        EditRow(page, 1000, 0, [&](QDialog& dlg) {
            Ctl<QComboBox>(dlg, 1037)->setCurrentIndex(1);
            Click(dlg, 1);
        });
        QCOMPARE(int(page.data.channels[0].color), 10);
    }

    void acEditorChecks_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<double>("stored");    // the stored value (name lengths in bytes)
        // Sixteen characters that the name check counts as 32 bytes. One more ASCII letter makes
        // 33 and is refused, so the limit is on bytes, not characters.
        const QString kanji16 = QString::fromUtf8("日本語日本語日本語日本語日本語日");
        QTest::newRow("name 32") << 1007 << QString(32, 'n') << QString() << 32.0;
        QTest::newRow("name 33") << 1007 << QString(33, 'n') << kNameMessage << 0.0;
        QTest::newRow("name 32 bytes") << 1007 << kanji16 << QString() << 32.0;
        QTest::newRow("name 33 bytes") << 1007 << kanji16 + "a" << kNameMessage << 0.0;
        QTest::newRow("element 12") << 1008 << QString(12, 'e') << QString() << 12.0;
        QTest::newRow("element 13") << 1008 << QString(13, 'e') << kElementMessage << 0.0;
        // "12.345" is stored as 12.34, cut to two decimals rather than rounded to 12.35. 0.29 and
        // 1.15 must come back exactly equal to their literals.
        QTest::newRow("pt/ct 12.345") << 1012 << "12.345" << QString() << 12.34;
        QTest::newRow("pt/ct 0.29") << 1012 << "0.29" << QString() << 0.29;
        QTest::newRow("pt/ct 1.15") << 1012 << "1.15" << QString() << 1.15;
        QTest::newRow("pt/ct 7") << 1012 << "7" << QString() << 7.0;
        QTest::newRow("pt/ct 100000") << 1012 << "100000" << QString() << 100000.0;
        // PT/CT accepts 0 to 100000. 100000.5 is over the limit, and "-1", ".5" (no leading digit)
        // and "" are refused with the same message.
        QTest::newRow("pt/ct 100000.5") << 1012 << "100000.5" << kPtCtMessage << 0.0;
        QTest::newRow("pt/ct minus") << 1012 << "-1" << kPtCtMessage << 0.0;
        QTest::newRow("pt/ct point") << 1012 << ".5" << kPtCtMessage << 0.0;
        QTest::newRow("pt/ct empty") << 1012 << "" << kPtCtMessage << 0.0;
        QTest::newRow("osc 0") << 1041 << "0" << kOscMessage << 0.0;
        QTest::newRow("osc 65536") << 1041 << "65536" << kOscMessage << 0.0;
        // A ratio is read from its leading digits: "12abc" stores 12 and "7x" stores 7, while
        // "abc" has none and is refused. Valid ratios are 1 to 65535.
        QTest::newRow("osc 12abc") << 1041 << "12abc" << QString() << 12.0;
        QTest::newRow("osc 1") << 1041 << "1" << QString() << 1.0;
        QTest::newRow("osc 65535") << 1041 << "65535" << QString() << 65535.0;
        QTest::newRow("osc letters") << 1041 << "abc" << kOscMessage << 0.0;
        QTest::newRow("ry 0") << 1042 << "0" << kRyMessage << 0.0;
        QTest::newRow("ry 65536") << 1042 << "65536" << kRyMessage << 0.0;
        QTest::newRow("ry 7x") << 1042 << "7x" << QString() << 7.0;
    }

    void acEditorChecks() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(double, stored);
        CAcPage page;
        FillAc(page.data);
        page.show();
        // Snapshot of all AC channels, compared again after a refusal to prove nothing was
        // written.
        const std::string before = Bytes(page.data.channels, kAnalogChannels);
        // Collects each message box shown while it lives, so checks read Count(), Last() and
        // Texts() instead of a box appearing.
        platform::MessageBoxRecorder boxes;
        bool accepted = false;
        QString kept;
        EditRow(page, 1000, 2, [&](QDialog& dlg) {
            Ctl<QLineEdit>(dlg, field)->setText(text);
            Click(dlg, 1);
            // Read inside the hook right after OK: a refused OK leaves the editor open and not
            // accepted.
            accepted = dlg.result() == QDialog::Accepted;
            kept = Ctl<QLineEdit>(dlg, field)->text();
        });
        if (!message.isEmpty()) {
            QCOMPARE(boxes.Count(), size_t(1));
            QCOMPARE(QString::fromStdString(boxes.Last().text), message);
            QVERIFY(!accepted);
            QCOMPARE(kept, text);  // the editor stays open with what was entered
            QVERIFY(Bytes(page.data.channels, kAnalogChannels) == before);
            return;
        }
        QCOMPARE(boxes.Count(), size_t(0));
        QVERIFY(accepted);
        const OscChannelRecord& r = page.data.channels[2];
        switch (field) {
            // Every row edits channel 3 (row 2). Name and element lengths are compared in bytes,
            // as FixedStr stores them.
            case 1007: QCOMPARE(double(platform::FixedStr(r.Name).size()), stored); break;
            case 1008: QCOMPARE(double(platform::FixedStr(r.Element).size()), stored); break;
            // An exact == comparison, with the entered text printed on failure; QCOMPARE on
            // doubles would compare fuzzily.
            case 1012: QVERIFY2(LoadF64(&r.Calib) == stored, qPrintable(text)); break;
            case 1041: QCOMPARE(double(r.RatioOsc), stored); break;
            case 1042: QCOMPARE(double(r.RatioRy), stored); break;
        }
    }

    // All five fields are wrong at once. Each OK reports only the first failing field, in the
    // order name, element, PT/CT, OSC, Ry. The loop fixes one field after each refusal, so five
    // messages appear before the sixth OK is accepted.
    void acEditorChecksInOrderAndStaysOpen() {
        CAcPage page;
        FillAc(page.data);
        page.show();
        platform::MessageBoxRecorder boxes;
        bool accepted = false;
        EditRow(page, 1000, 0, [&](QDialog& dlg) {
            Ctl<QLineEdit>(dlg, 1007)->setText(QString(40, 'x'));
            Ctl<QLineEdit>(dlg, 1008)->setText(QString(20, 'y'));
            Ctl<QLineEdit>(dlg, 1012)->setText("-3");
            Ctl<QLineEdit>(dlg, 1041)->setText("0");
            Ctl<QLineEdit>(dlg, 1042)->setText("0");
            QLineEdit* fixes[] = {Ctl<QLineEdit>(dlg, 1007), Ctl<QLineEdit>(dlg, 1008),
                                  Ctl<QLineEdit>(dlg, 1012), Ctl<QLineEdit>(dlg, 1041),
                                  Ctl<QLineEdit>(dlg, 1042)};
            const QString good[] = {"Bus A", "87B", "2.5", "200", "3"};
            for (int i = 0; i < 5; ++i) {
                Click(dlg, 1);
                // Still open after each refused OK.
                QCOMPARE(dlg.result(), int(QDialog::Rejected));
                fixes[i]->setText(good[i]);
            }
            Click(dlg, 1);
            accepted = dlg.result() == QDialog::Accepted;
        });
        QVERIFY(accepted);
        const std::vector<std::string> expected = {kNameMessage, kElementMessage, kPtCtMessage,
                                                   kOscMessage, kRyMessage};
        QCOMPARE(boxes.Texts(), expected);
        const OscChannelRecord& r = page.data.channels[0];
        QCOMPARE(platform::FixedStr(r.Name), std::string("Bus A"));
        QCOMPARE(platform::FixedStr(r.Element), std::string("87B"));
        QCOMPARE(LoadF64(&r.Calib), 2.5);
        QCOMPARE(int(r.RatioOsc), 200);
        QCOMPARE(int(r.RatioRy), 3);
        // Once accepted, the list row shows the new name.
        QCOMPARE(Cell(page.list(), 0, 1), QStringLiteral("Bus A"));
    }

    // The channel combo chooses where OK writes: row 3 is opened, channel 5 (index 4) is picked,
    // and the record lands in channels[4] while channels[2] stays byte-identical.
    void editingRowThreeIntoChannelFive() {
        CAcPage page;
        FillAc(page.data);
        page.show();
        const OscChannelRecord third = page.data.channels[2];
        EditRow(page, 1000, 2, [&](QDialog& dlg) {
            Ctl<QComboBox>(dlg, 1005)->setCurrentIndex(4);
            Ctl<QLineEdit>(dlg, 1007)->setText("Moved");
            Ctl<QComboBox>(dlg, 1011)->setCurrentIndex(3);
            Ctl<QCheckBox>(dlg, 1006)->setChecked(true);
            Click(dlg, 1);
        });
        QVERIFY(std::memcmp(&page.data.channels[2], &third, sizeof third) == 0);
        const OscChannelRecord& fifth = page.data.channels[4];
        QCOMPARE(platform::FixedStr(fifth.Name), std::string("Moved"));
        // The rest of what the editor showed comes from row 3.
        QCOMPARE(platform::FixedStr(fifth.Element), std::string("El 3"));
        // Phase code 3 comes from channel 2's 1 + 2 % 6, carried over from the opened row.
        QCOMPARE(int(fifth.Elem), 3);
        QCOMPARE(int(fifth.Line), 3);
        QCOMPARE(int(fifth.Pole), 1);
        QCOMPARE(Cell(page.list(), 4, 1), QStringLiteral("Moved"));
        QCOMPARE(Cell(page.list(), 4, 8), QStringLiteral("Negative"));
        QCOMPARE(page.list()->FocusedRow(), 5);  // the row after the channel written
    }

    void unknownCodesAreKeptUnlessPicked() {
        // A unit, line or phase the combos do not offer stays as it is on OK; picking an entry
        // replaces it.
        CAcPage page;
        FillAc(page.data);
        page.data.channels[0].Unit = 200;  // recorder unit without a registry name
        page.data.channels[0].Line = 12;
        page.data.channels[0].Elem = 30;
        // Code 65 has no unit name; its cell reads "--/mm", like code 50.
        page.data.channels[1].Unit = 65;
        page.show();
        // This test loads no unit sections, so code 200 has no name and its cell is empty.
        QCOMPARE(Cell(page.list(), 0, 5), QString());
        QCOMPARE(Cell(page.list(), 1, 5), QStringLiteral("--/mm"));
        EditRow(page, 1000, 0, [&](QDialog& dlg) {
            auto* unit = Ctl<QComboBox>(dlg, 1009);
            // Five fixed units plus a sixth entry of its own for the unnamed code 200, selected at
            // index 5.
            QCOMPARE(unit->count(), 6);
            QCOMPARE(unit->currentIndex(), 5);
            QCOMPARE(Ctl<QComboBox>(dlg, 1011)->currentIndex(), -1);
            QCOMPARE(Ctl<QComboBox>(dlg, 1010)->currentIndex(), -1);
            Ctl<QLineEdit>(dlg, 1007)->setText("Renamed");
            Click(dlg, 1);
        });
        const OscChannelRecord& r = page.data.channels[0];
        QCOMPARE(platform::FixedStr(r.Name), std::string("Renamed"));
        QCOMPARE(int(r.Unit), 200);
        QCOMPARE(int(r.Line), 12);
        QCOMPARE(int(r.Elem), 30);
        QCOMPARE(Cell(page.list(), 0, 6), QStringLiteral("12"));
        // An unchanged OK keeps code 65 as well.
        EditRow(page, 1000, 1, [&](QDialog& dlg) { Click(dlg, 1); });
        QCOMPARE(int(page.data.channels[1].Unit), 65);
        EditRow(page, 1000, 0, [&](QDialog& dlg) {
            Ctl<QComboBox>(dlg, 1009)->setCurrentIndex(1);  // kV/mm
            Ctl<QComboBox>(dlg, 1011)->setCurrentIndex(0);  // --
            Ctl<QComboBox>(dlg, 1010)->setCurrentIndex(25);
            Click(dlg, 1);
        });
        // kV/mm stores 128, "--" on the line combo stores 0, and phase index 25 stores 25 ("Eex").
        QCOMPARE(int(r.Unit), 128);
        QCOMPARE(int(r.Line), 0);
        QCOMPARE(int(r.Elem), 25);
        QCOMPARE(Cell(page.list(), 0, 5), QStringLiteral("kV/mm"));
        QCOMPARE(Cell(page.list(), 0, 3), QStringLiteral("Eex"));
    }

    // After OK the focus moves to the row after the written channel, wrapping to 0 past the last
    // shown row. On the DC page, the last shown row is 29 or 31 depending on the flag.
    void okSelectsTheNextRowWrapping_data() {
        QTest::addColumn<bool>("dc");
        QTest::addColumn<QString>("dcFlag");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("next");
        QTest::newRow("ac middle") << false << "" << 7 << 8;
        QTest::newRow("ac last") << false << "" << 15 << 0;
        QTest::newRow("dc 30 last") << true << "30" << 29 << 0;
        QTest::newRow("dc 32 row 29") << true << "32" << 29 << 30;
        QTest::newRow("dc 32 last") << true << "32" << 31 << 0;
    }

    void okSelectsTheNextRowWrapping() {
        QFETCH(bool, dc);
        QFETCH(QString, dcFlag);
        QFETCH(int, row);
        QFETCH(int, next);
        // The AC cases write an empty Flag_DCDispCH; only the DC cases depend on its value.
        UseRegistry(Flag("Flag_DCDispCH", dcFlag.toLatin1().constData()));
        auto ok = [](QDialog& dlg) { Click(dlg, 1); };
        if (dc) {
            CDcPage page;
            FillDc(page.data);
            page.show();
            QCOMPARE(EditRow(page, 1009, row, ok), 1);
            QCOMPARE(page.list()->FocusedRow(), next);
        } else {
            CAcPage page;
            FillAc(page.data);
            page.show();
            QCOMPARE(EditRow(page, 1000, row, ok), 1);
            QCOMPARE(page.list()->FocusedRow(), next);
        }
    }

    // Button 2 is Cancel: neither page's records change, and the focus stays on the edited row (3)
    // instead of advancing.
    void cancelLeavesTheDataUntouched() {
        CAcPage ac;
        FillAc(ac.data);
        ac.show();
        CDcPage dc;
        FillDc(dc.data);
        dc.show();
        const std::string acBefore = Bytes(ac.data.channels, kAnalogChannels);
        const std::string dcBefore = Bytes(dc.data.channels, kDigitalChannels);
        EditRow(ac, 1000, 3, [&](QDialog& dlg) {
            Ctl<QComboBox>(dlg, 1005)->setCurrentIndex(9);
            Ctl<QLineEdit>(dlg, 1007)->setText("Changed");
            Ctl<QLineEdit>(dlg, 1012)->setText("9.99");
            Ctl<QComboBox>(dlg, 1037)->setCurrentIndex(2);
            Click(dlg, 2);
        });
        EditRow(dc, 1009, 3, [&](QDialog& dlg) {
            Ctl<QLineEdit>(dlg, 1008)->setText("Changed");
            Ctl<QComboBox>(dlg, 1037)->setCurrentIndex(3);
            Click(dlg, 2);
        });
        QVERIFY(Bytes(ac.data.channels, kAnalogChannels) == acBefore);
        QVERIFY(Bytes(dc.data.channels, kDigitalChannels) == dcBefore);
        QCOMPARE(ac.list()->FocusedRow(), 3);
        QCOMPARE(Cell(ac.list(), 3, 1), QStringLiteral("Feeder 4"));
    }

    void dcEditorWritesTheChosenChannel() {
        UseRegistry(Flag("Flag_DCDispCH", "32"));
        CDcPage page;
        FillDc(page.data);
        page.data.channels[5].color = 9;  // Blue has no DC entry: an entry of its own, kept
        page.show();
        QCOMPARE(Cell(page.list(), 5, 3), QStringLiteral("Blue"));
        // Snapshot of row 5, which must stay untouched because OK is finally sent to channel 30.
        const OscChannelRecord before = page.data.channels[5];
        platform::MessageBoxRecorder boxes;
        EditRow(page, 1009, 5, [&](QDialog& dlg) {
            QCOMPARE(dlg.objectName(), QStringLiteral("132"));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Setting DC Element"));
            auto* channel = Ctl<QComboBox>(dlg, 1005);
            QCOMPARE(channel->count(), 32);
            QCOMPARE(channel->currentIndex(), 5);
            QVERIFY(Ctl(dlg, 1007)->inherits("CEditCheck"));
            QVERIFY(Ctl(dlg, 1008)->inherits("CEditCheck"));
            auto* colour = Ctl<QComboBox>(dlg, 1037);
            const QStringList colours = {"Black", "Red", "Cyan", "Yellow", "Blue"};
            QCOMPARE(colour->count(), 5);
            for (int i = 0; i < 5; ++i) QCOMPARE(colour->itemText(i), colours[i]);
            QCOMPARE(colour->currentText(), QStringLiteral("Blue"));
            // A 33-character name is refused first. Then, with the name fixed, a 13-character
            // element is refused. Each refusal keeps the editor open and adds one message.
            Ctl<QLineEdit>(dlg, 1007)->setText(QString(33, 'd'));
            Click(dlg, 1);
            Ctl<QLineEdit>(dlg, 1007)->setText("Breaker");
            Ctl<QLineEdit>(dlg, 1008)->setText(QString(13, 'x'));
            Click(dlg, 1);
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            Ctl<QLineEdit>(dlg, 1008)->setText("52A");
            // Picking channel 31 (index 30) moves the write there. The editor still holds row 5's
            // values, so colour 9 (Blue) goes along with the new texts.
            channel->setCurrentIndex(30);
            Click(dlg, 1);
        });
        const std::vector<std::string> expected = {kNameMessage, kElementMessage};
        QCOMPARE(boxes.Texts(), expected);
        QVERIFY(std::memcmp(&page.data.channels[5], &before, sizeof before) == 0);
        const OscChannelRecord& r = page.data.channels[30];
        QCOMPARE(platform::FixedStr(r.Name), std::string("Breaker"));
        QCOMPARE(platform::FixedStr(r.Element), std::string("52A"));
        QCOMPARE(int(r.color), 9);
        QCOMPARE(int(r.Elem), 1 + 30 % 6);  // the DC editor leaves the AC fields alone
        QCOMPARE(Cell(page.list(), 30, 1), QStringLiteral("Breaker"));
        // The row after the written channel 30.
        QCOMPARE(page.list()->FocusedRow(), 31);

        // Each colour stores its code and reopens on it.
        const int codes[4] = {0, 10, 13, 14};
        for (int i = 0; i < 4; ++i) {
            EditRow(page, 1009, 0, [&](QDialog& dlg) {
                Ctl<QComboBox>(dlg, 1037)->setCurrentIndex(i);
                Click(dlg, 1);
            });
            QCOMPARE(int(page.data.channels[0].color), codes[i]);
            EditRow(page, 1009, 0,
                    [&](QDialog& dlg) { QCOMPARE(Ctl<QComboBox>(dlg, 1037)->currentIndex(), i); });
        }
    }

    // With the flag at 30, the DC editor lists channels "1" to "30" only.
    void dcEditorOffersOnlyTheShownChannels() {
        UseRegistry(Flag("Flag_DCDispCH", "30"));
        CDcPage page;
        FillDc(page.data);
        page.show();
        EditRow(page, 1009, 29, [&](QDialog& dlg) {
            auto* channel = Ctl<QComboBox>(dlg, 1005);
            QCOMPARE(channel->count(), 30);
            QCOMPARE(channel->itemText(29), QStringLiteral("30"));
            QCOMPARE(channel->currentIndex(), 29);
        });
    }

    void doubleClickPostsEdit() {
        CAcPage ac;
        FillAc(ac.data);
        ac.resize(900, 500);
        ac.show();
        CDcPage dc;
        FillDc(dc.data);
        dc.resize(900, 500);
        dc.show();
        // Waits until both windows are exposed so visualItemRect has real geometry and the double
        // click lands on row 4.
        QVERIFY(QTest::qWaitForWindowExposed(&ac));
        QVERIFY(QTest::qWaitForWindowExposed(&dc));
        struct Case {
            QTreeWidget* list;
            const char* editor;
        };
        for (const Case& c : {Case{ac.list(), "130"}, Case{dc.list(), "132"}}) {
            int opened = 0;
            int channel = -1;
            QString name;
            platform::DialogHookScope hook([&](QDialog& dlg) {
                ++opened;
                name = dlg.objectName();
                channel = Ctl<QComboBox>(dlg, 1005)->currentIndex();
                // Rejected, so closing the editor writes nothing and the next case starts from the
                // same data.
                return int(QDialog::Rejected);
            });
            const QRect rect = c.list->visualItemRect(c.list->topLevelItem(4));
            QTest::mouseDClick(c.list->viewport(), Qt::LeftButton, {}, rect.center());
            // The editor opens only after the event loop runs; QTRY_COMPARE spins it until the
            // hook has run once.
            QCOMPARE(opened, 0);  // posted, not run from inside the click
            QTRY_COMPARE(opened, 1);
            QCOMPARE(name, QString::fromLatin1(c.editor));
            // Row 4 opens the editor on channel index 4.
            QCOMPARE(channel, 4);
        }
    }

    void editWithoutAFocusedRowDoesNothing() {
        CAcPage ac;
        FillAc(ac.data);
        ac.show();
        CDcPage dc;
        FillDc(dc.data);
        dc.show();
        // No current item on either list, so pressing Edit must open no editor at all.
        ac.list()->setCurrentItem(nullptr);
        dc.list()->setCurrentItem(nullptr);
        QCOMPARE(EditRow(ac, 1000, -1, [](QDialog&) {}), 0);
        QCOMPARE(EditRow(dc, 1009, -1, [](QDialog&) {}), 0);
    }

    void resettingLineNumbers() {
        CAcPage page;
        FillAc(page.data);
        for (auto& r : page.data.channels) {
            r.Elem = 0;
            r.Line = 9;
        }
        page.data.channels[0].Elem = 1;  // Va
        page.data.channels[1].Elem = 1;
        page.data.channels[4].Elem = 1;
        page.data.channels[2].Elem = 4;  // Ia
        page.data.channels[7].Elem = 4;
        page.data.channels[9].Elem = 26;  // no phase
        page.show();
        Click(page, 1042);
        // Lines are counted per phase code in channel order. Va on channels 0, 1, 4 becomes 1, 2,
        // 3; Ia on channels 2, 7 becomes 1, 2. Code 0 and code 26 channels become 0, shown "--".
        const int lines[16] = {1, 2, 1, 0, 3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int c = 0; c < 16; ++c) QCOMPARE(int(page.data.channels[c].Line), lines[c]);
        QCOMPARE(Cell(page.list(), 4, 6), QStringLiteral(" 3"));
        QCOMPARE(Cell(page.list(), 3, 6), QStringLiteral("--"));
        // After resetting, the focus is on the last AC row.
        QCOMPARE(page.list()->FocusedRow(), 15);
    }

    void elementSheetRoundTrip_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void elementSheetRoundTrip() {
        // As the viewer runs "Set Element": copies in, the sheet, copies back after OK only.
        QFETCH(bool, ok);
        // One array for both pages: the first kAnalogChannels records go to the AC page, the rest
        // to the DC page.
        OscChannelRecord store[kStoredChannels];
        for (int c = 0; c < kStoredChannels; ++c) store[c] = Channel(c);
        const std::string before = Bytes(store, kStoredChannels);
        // Kept for the whole test, around the sheet's construction and run.
        ResourceScope resources(GetYousoInstAcDc());
        CYousoSheet sheet("Set Element", nullptr, 0);
        sheet.m_acPage.data.title = "Station";
        sheet.m_dcPage.data.title = "Station";
        std::memcpy(sheet.m_acPage.data.channels, store, sizeof sheet.m_acPage.data.channels);
        std::memcpy(sheet.m_dcPage.data.channels, store + kAnalogChannels,
                    sizeof sheet.m_dcPage.data.channels);
        QStringList editors;
        // Scopes the hook so it is removed right after ExecDialog returns.
        const int result = [&] {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                // The first call is for the sheet itself. Driving its pages opens the two editors,
                // which re-enter this hook while the sheet's call is still running.
                if (&dlg != &sheet) {
                    editors << dlg.objectName();
                    if (dlg.objectName() == "130") {
                        Ctl<QComboBox>(dlg, 1010)->setCurrentIndex(4);  // Ia
                        Ctl<QComboBox>(dlg, 1011)->setCurrentIndex(2);
                    } else {
                        Ctl<QLineEdit>(dlg, 1008)->setText("Trip");
                    }
                    // Editors and sheet all press OK, or all press Cancel, depending on the data
                    // row.
                    Click(dlg, ok ? 1 : 2);
                    return dlg.result();
                }
                // QCOMPARE and QVERIFY return from the enclosing function on failure. Wrapping
                // them in a void lambda keeps that return out of the hook, which must return an
                // int.
                [&] {
                    sheet.show();
                    QTabWidget* tabs = sheet.tabs();
                    QCOMPARE(tabs->count(), 2);
                    // The sheet opens on the AC tab. The DC page initialises only once its tab is
                    // made current.
                    QCOMPARE(tabs->currentWidget(), static_cast<QWidget*>(&sheet.m_acPage));
                    CAcList* ac = sheet.m_acPage.list();
                    QCOMPARE(ac->topLevelItemCount(), 16);
                    ac->setCurrentItem(ac->topLevelItem(1));
                    Click(sheet.m_acPage, 1000);
                    tabs->setCurrentIndex(1);
                    QVERIFY(sheet.m_dcPage.initialised());
                    CDcList* dc = sheet.m_dcPage.list();
                    dc->setCurrentItem(dc->topLevelItem(0));
                    Click(sheet.m_dcPage, 1009);
                }();
                Click(sheet, ok ? 1 : 2);
                return sheet.result();
            });
            return platform::ExecDialog(sheet);
        }();
        QCOMPARE(editors, (QStringList{"130", "132"}));
        QCOMPARE(result, int(ok ? QDialog::Accepted : QDialog::Rejected));
        // Copies back only on Accepted, as the viewer does for "Set Element".
        if (result == QDialog::Accepted) {
            std::memcpy(store, sheet.m_acPage.data.channels, sizeof sheet.m_acPage.data.channels);
            std::memcpy(store + kAnalogChannels, sheet.m_dcPage.data.channels,
                        sizeof sheet.m_dcPage.data.channels);
        }
        // After Cancel, the store still holds its original bytes.
        if (!ok) {
            QVERIFY(Bytes(store, kStoredChannels) == before);
            return;
        }
        // AC row 1 is store[1], and DC row 0 is store[kAnalogChannels].
        QCOMPARE(int(store[1].Elem), 4);
        QCOMPARE(int(store[1].Line), 2);
        QCOMPARE(platform::FixedStr(store[kAnalogChannels].Element), std::string("Trip"));
        QCOMPARE(int(store[kAnalogChannels].color), 10);  // Red kept
        // Nothing else moved.
        store[1] = Channel(1);
        store[kAnalogChannels] = Channel(kAnalogChannels);
        QVERIFY(Bytes(store, kStoredChannels) == before);
    }
};

// Creates the application and runs every private slot as a test. The class is declared in this
// .cpp, so the moc include below is what compiles its Q_OBJECT code.
QTEST_MAIN(AcDcPages)
#include "AcDcPagesTest.moc"
