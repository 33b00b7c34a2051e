// The relay settings page on the offscreen platform, driven through its controls by id: adding,
// deleting, renaming, recolouring and setting parameters of the shown registration with the
// page's dialogs (answered through the dialog and message-box hooks), the refilled lists, and the
// characteristic preview read back from what the page drew.
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/PixelChecks.h"
#include "ElemConf/ElemConfApi.h"
#include "ElemConf/RyPage.h"
#include "ElemConf/YousoSheet.h"
#include "ElemConf/core/RelayGeometry.h"
#include "platform/FixedStr.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/EditCheck.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "tests/support/ScratchDir.h"

using namespace elemconf;

namespace {

// Every helper that writes a file uses this per-process scratch directory: the variant registry
// files and the saved preview image.
QString TmpDir() {
    return QString::fromStdString(testsupport::ProcessDir("elemconf_relay").string());
}

// Points the registry store at a file of its own holding "Flag_Denryoku" (none when empty).
void UseVariant(const QString& value) {
    // The value is part of the file name, so each variant gets its own file; an empty value is
    // named "none" so that the name never ends in "variant_.reg".
    const QString path = TmpDir() + "/variant_" + (value.isEmpty() ? "none" : value) + ".reg";
    QFile f(path);
    // Truncate drops whatever an earlier call wrote to the same file. On failure QVERIFY returns
    // from this helper only, and the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Flag\\Ondra]\n";
    // With an empty value the key line is left out entirely. The cases below expect this to offer
    // the same 21 rows as the non-digit ":" value.
    if (!value.isEmpty()) text += "\"Flag_Denryoku\"=\"" + value.toUtf8() + "\"\n";
    f.write(text);
    f.close();
    // The variable is set only after the file is complete, so any read sees the whole file.
    // addRelayRefusesWhatCannotBeChosen switches files while a dialog is open, which shows the
    // page reads the variant again at that point.
    qputenv("ONDRA_REGISTRY", path.toLocal8Bit());
}

// Controls are looked up by an object name equal to their decimal id, searched recursively under
// the given widget. The same number can therefore name different controls on the page and in a
// dialog (1026 is both the page's editor button and the editor's text field). A miss only warns
// and returns null.
template <class T = QWidget>
T* Ctl(QWidget& w, int id) {
    T* c = w.findChild<T*>(QString::number(id));
    if (!c) qWarning("no control %d", id);
    return c;
}

// Presses a button the way the user does.
void Click(QWidget& w, int id) {
    // A real mouse press and release on the button, so the clicked signal and any default-button
    // handling run as they would for a user.
    auto* b = Ctl<QAbstractButton>(w, id);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks on a row of a list widget or list control.
void ClickRow(QAbstractItemView* view, int row, bool twice = false) {
    // Column 0 of the row; for the tree widgets this is the row's first cell.
    const QModelIndex index = view->model()->index(row, 0);
    // Scrolling first matters because visualRect of a row outside the view lies outside the
    // viewport, and the check on the next line would fail.
    view->scrollTo(index);
    const QRect r = view->visualRect(index);
    QVERIFY(view->viewport()->rect().contains(r.center()));
    // visualRect is in viewport coordinates, so the click is sent to the viewport at the row's
    // centre.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    // The single click comes first, so the view gets the ordinary press of the pair before the
    // double click.
    if (twice) QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// A relay sheet with only the relay page, shown, all slots empty unless a case fills them.
struct Sheet {
    // Owned by the Sheet, so each loop iteration of a case table builds fresh widgets and destroys
    // them at the end of the iteration.
    std::unique_ptr<CYousoSheet> sheet;
    explicit Sheet(const std::function<void(RyPageData&)>& fill = {}) {
        GetYousoInstRy();
        sheet = std::make_unique<CYousoSheet>("Relay");
        RyPageData& d = sheet->m_ryPage.data;
        // Every slot of every registration is cleared. Untouched slots therefore read as type -1
        // and colour 0, which is what Types and the colour checks expect.
        for (auto& reg : d.relays)
            for (auto& slot : reg) ClearRelaySlot(slot);
        // Registration r gets "Reg r+1", so registration 1 is "Reg 2"; the rename and open cases
        // compare against these names.
        for (int r = 0; r < kRelayRegistrations; ++r)
            platform::FixedStrCopy(d.names[r], "Reg " + std::to_string(r + 1));
        // opensOnTheRequestedRegistration reads this title back from label 1011.
        d.title = "Substation A";
        // The fill runs after the defaults and before show, so the page's lists are built from the
        // filled data. Changes made to data() after show affect only later reads, as with colour 9
        // in colourOfAnEmptyOrUnknownSlot.
        if (fill) fill(d);
        // A fixed size keeps the preview rectangle, and with it the pixel positions checked in the
        // colour case, the same on every run.
        sheet->resize(900, 600);
        sheet->show();
        // Clicks and grabs need a laid-out, exposed window; a failure here returns from the
        // constructor only.
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    }
    // page() and data() give live access: tests read data() after each click to see what the page
    // changed.
    CRyPage& page() { return sheet->m_ryPage; }
    RyPageData& data() { return sheet->m_ryPage.data; }
    // The relay list is 1016, the registration combo is 1015 and the parameter tree is 1022, all
    // found under the page.
    QListWidget* relays() { return Ctl<QListWidget>(page(), 1016); }
    QComboBox* registrations() { return Ctl<QComboBox>(page(), 1015); }
    QTreeWidget* parameters() { return Ctl<QTreeWidget>(page(), 1022); }
    QStringList RelayRows() {
        QStringList rows;
        // Row texts in list order; slot i of the shown registration is expected at row i.
        for (int i = 0; i < relays()->count(); ++i) rows << relays()->item(i)->text();
        return rows;
    }
    // The grab is converted to RGB32 so that pixelColor comparisons do not depend on the pixmap's
    // native format.
    QImage Grab() { return page().grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The slot gets the built-in catalogue's defaults for the type. A colour of -1 keeps the type's
// default colour; any other value overwrites the colour byte.
void Put(RyPageData& d, int reg, int slot, int type, int colour = -1) {
    QVERIFY(MakeNewRelay(BuiltInCatalogue(), type, d.relays[reg][slot]));
    if (colour >= 0) d.relays[reg][slot].color = static_cast<uint8_t>(colour);
}

// One entry per slot in slot order, empty slots included as -1. Comparisons pad the expected list
// to kRelaysPerRegistration.
std::vector<int> Types(const RyPageData& d, int reg) {
    std::vector<int> t;
    for (const auto& s : d.relays[reg]) t.push_back(s.type);
    return t;
}

// The catalogue's name for the type, untrimmed, as the relay list is expected to show it for
// relays that were filled in before the page opened.
QString Shown(int type) { return QString::fromStdString(RelayTypeName(BuiltInCatalogue(), type)); }

using testsupport::ColourNear;

// The box of the mho circle the preview draws for the selected relay (type 3 in the cases).
QRect CircleBox(Sheet& s) {
    // previewRect is in page coordinates, which are also the coordinates of Grab's image.
    const QRect r = s.page().previewRect();
    // Rect takes right and bottom as left+width and top+height, one past QRect's right() and
    // bottom().
    const Rect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    // The figure is drawn again here from the same inputs the page uses, so its primitive
    // coordinates match the pixels the page painted.
    const pic::Picture fig = DrawRelayCharacteristic(rect, s.data().registration,
                                                     s.data().selectedSlot, s.data().relays);
    const RelayElementRecord& sel = s.data().relays[s.data().registration][s.data().selectedSlot];
    // The first ellipse drawn with the selected slot's pen is taken; ellipses drawn with other
    // slots' pens do not match.
    for (const pic::Primitive& p : fig.items())
        if (p.kind == pic::Kind::Ellipse && p.pen == CreateRelayPen(sel.color))
            return QRect(QPoint(int(p.pts[0].x), int(p.pts[0].y)),
                         QPoint(int(p.pts[1].x), int(p.pts[1].y)));
    // An invalid QRect when no such ellipse was drawn; colourChangesOnlyThePen checks isValid
    // before using the box.
    return {};
}

// The hook gets the dialog built but not shown; shown, it takes clicks as on the screen.
void Show(QDialog& dlg) {
    dlg.show();
    // Clicks sent before the dialog is exposed would not reach its buttons.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
}

// Answers a dialog: fill runs on it, then the button pressed (1 OK, 2 Cancel); the result is
// what the dialog decided (Rejected when OK kept it open).
platform::DialogHook Answer(std::function<void(QDialog&)> fill, int button = 1) {
    // fill and button are captured by value because the hook is called after Answer has returned.
    return [fill, button](QDialog& dlg) {
        Show(dlg);
        if (fill) fill(dlg);
        // Dialog buttons are found by id the same way page controls are: "1" for OK and "2" for
        // Cancel.
        Click(dlg, button);
        // The returned value is what the page receives as the dialog's outcome. When OK was
        // refused and the dialog stayed open, the result is still Rejected.
        return dlg.result();
    };
}

}  // namespace

// Each private slot is one test function. QtTest calls init before each of them, and initTestCase
// once at the start.
class RelayPageTest : public QObject {
    Q_OBJECT
private slots:
    // The "C" numeric locale makes "%7.2f" use a '.' decimal point, so the page's cells match the
    // strings the tests build with snprintf.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }
    void init() {
        // Before every test function the print mode is reset and the registry file holds no
        // variant key, so a variant set by one test does not carry into the next.
        ElemConfState().printMode = 0;
        UseVariant({});
    }

    void deleteMovesSlotsAndSelection() {
        struct Case {
            const char* what;
            int registration;
            std::vector<int> types;  // the shown registration's relays
            int select;
            int answer;
            std::vector<int> after;  // the first slots afterwards (the rest empty)
            int selected;
            // The registration's name afterwards. Deleting the only relay of registration index 1
            // renames it "Setting 2" (1-based); registrations that keep relays keep "Reg N".
            const char* name;
        } cases[] = {
            {"only relay of registration 2", 1, {3}, 0, platform::IDYES, {}, 0, "Setting 2"},
            {"slot 1 of four", 0, {0, 1, 3, 4}, 1, platform::IDYES, {0, 3, 4}, 1, "Reg 1"},
            {"slot 3 of four", 0, {0, 1, 3, 4}, 3, platform::IDYES, {0, 1, 3}, 2, "Reg 1"},
            {"slot 0 of two", 3, {5, 6}, 0, platform::IDYES, {6}, 0, "Reg 4"},
            {"answered No", 2, {0, 1}, 1, platform::IDNO, {0, 1}, 1, "Reg 3"},
        };
        // Traced for "slot 1 of four": types {0,1,3,4}, delete slot 1 gives {0,3,4,-1,...}, and
        // the selection stays on slot 1, now type 3. Deleting slot 3 of four instead leaves the
        // selection on slot 2, the new last relay.
        for (const Case& c : cases) {
            Sheet s([&](RyPageData& d) {
                d.registration = c.registration;
                for (size_t i = 0; i < c.types.size(); ++i)
                    Put(d, c.registration, int(i), c.types[i]);
            });
            // Selecting a row is what sets selectedSlot; the delete acts on that slot.
            ClickRow(s.relays(), c.select);
            QCOMPARE(s.data().selectedSlot, c.select);
            // The recorder collects every message box the page shows and answers it with c.answer.
            platform::MessageBoxRecorder boxes;
            boxes.Answer(c.answer);
            // 1018 deletes the selected relay after a Yes/No confirmation.
            Click(s.page(), 1018);
            QCOMPARE(boxes.Texts(), std::vector<std::string>{"The relay shall be deleted. OK?"});
            // Only the button-type bits are compared, so icon flags in the same value do not
            // matter.
            QCOMPARE(boxes.Last().buttons & platform::MB_TYPEMASK, platform::MB_YESNO);
            std::vector<int> expect = c.after;
            // The slots after the remaining relays are expected empty (-1).
            expect.resize(kRelaysPerRegistration, -1);
            QVERIFY2(Types(s.data(), c.registration) == expect, c.what);
            QVERIFY2(s.data().selectedSlot == c.selected, c.what);
            QCOMPARE(RegistrationName(s.data(), c.registration), std::string(c.name));
            // What the page shows follows.
            QStringList rows;
            for (int t : c.after) rows << Shown(t);
            QCOMPARE(s.RelayRows(), rows);
            // With no relays left there is no current row to compare.
            if (!c.after.empty()) QCOMPARE(s.relays()->currentRow(), c.selected);
            QCOMPARE(s.registrations()->itemText(c.registration), QString(c.name));
            QCOMPARE(s.registrations()->currentIndex(), c.registration);
            // The emptied slot is empty as a new document's: colour 0, values 0.
            const RelayElementRecord& last = s.data().relays[c.registration][7];
            QCOMPARE(int(last.color), 0);
            QCOMPARE(LoadF64(&last.value[0]), 0.0);
        }
    }

    void deleteAllEmptiesTheRegistration() {
        for (int answer : {platform::IDYES, platform::IDNO}) {
            Sheet s([](RyPageData& d) {
                d.registration = 2;
                // All eight slots are filled with types 0..7 and colours i%7 (0..6), so the reset
                // to colour 0 is visible in every slot.
                for (int i = 0; i < kRelaysPerRegistration; ++i) Put(d, 2, i, i, i % 7);
                // A relay in registration 0 checks that the delete-all touches only the shown
                // registration.
                Put(d, 0, 0, 3);
            });
            // Row 5 is selected so that the reset of the selection to slot 0 can be observed.
            ClickRow(s.relays(), 5);
            // A full copy of the data, compared byte for byte when the answer is No.
            const RyPageData before = s.data();
            platform::MessageBoxRecorder boxes;
            boxes.Answer(answer);
            // 1019 deletes every relay of the shown registration after one confirmation.
            Click(s.page(), 1019);
            QCOMPARE(boxes.Texts(),
                     std::vector<std::string>{"All the relaies shall be deleted. OK?"});
            if (answer == platform::IDNO) {
                QVERIFY(std::memcmp(before.relays, s.data().relays, sizeof before.relays) == 0);
                QCOMPARE(int(s.RelayRows().size()), 8);
                continue;
            }
            QCOMPARE(Types(s.data(), 2), std::vector<int>(8, -1));
            for (const auto& slot : s.data().relays[2]) QCOMPARE(int(slot.color), 0);
            QCOMPARE(s.data().selectedSlot, 0);
            // The emptied registration index 2 takes the name "Setting 3", both in the data and in
            // the combo.
            QCOMPARE(RegistrationName(s.data(), 2), std::string("Setting 3"));
            QCOMPARE(s.registrations()->itemText(2), QStringLiteral("Setting 3"));
            QCOMPARE(s.RelayRows(), QStringList{});
            // Slot 0 is empty after the delete, so no parameter rows are listed.
            QCOMPARE(s.parameters()->topLevelItemCount(), 0);
            QCOMPARE(int(s.data().relays[0][0].type), 3);  // other registrations kept
        }
    }

    void deletingFromAnEmptyRegistrationSaysSo() {
        for (int button : {1018, 1019}) {
            Sheet s([](RyPageData& d) { d.registration = 1; });
            platform::MessageBoxRecorder boxes;
            // The default answer of Yes means that if the page asked for confirmation instead of
            // reporting the empty registration, the question would be answered and its text would
            // show up in the comparison.
            boxes.SetDefaultAnswer(platform::IDYES);
            Click(s.page(), button);
            QCOMPARE(boxes.Texts(), std::vector<std::string>{"No relays resistered."});
            // Neither delete button renames an empty registration.
            QCOMPARE(RegistrationName(s.data(), 1), std::string("Reg 2"));  // name kept
        }
    }

    void addRelayOfferedByTheVariant() {
        struct Case {
            QString variant;
            // rows is how many entries the add dialog offers for the variant, row is the one
            // chosen and type is the relay type expected. For "2", row 13 gives type 42; for ":",
            // row 20 gives type 20.
            int rows;
            int row;
            int type;
        } cases[] = {
            {"", 21, 5, 5},    {"2", 30, 13, 42},  // rows follow the offer list, not the type numbers
            {"2", 30, 29, 48}, {"4", 8, 0, 49},   {"7", 9, 8, 67},
            {":", 21, 20, 20},  // not a digit: variant 0
        };
        for (const Case& c : cases) {
            // The variant is set before the sheet is built so the page's reads see it.
            UseVariant(c.variant);
            // Slot 0 is filled so the new relay must land in slot 1.
            Sheet s([](RyPageData& d) { Put(d, 0, 0, 0); });
            QStringList offered;
            platform::DialogHookScope hook(Answer([&](QDialog& dlg) {
                QCOMPARE(dlg.objectName(), QStringLiteral("137"));
                auto* list = Ctl<QTreeWidget>(dlg, 1043);
                QVERIFY(list);
                // The dialog opens with no row selected, so OK would choose nothing until a row is
                // set.
                QVERIFY(list->selectedItems().isEmpty());  // no row chosen
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    offered << list->topLevelItem(i)->text(0);
                list->setCurrentItem(list->topLevelItem(c.row));
            }));
            // 1017 opens the add dialog (object name "137", list 1043).
            Click(s.page(), 1017);
            QCOMPARE(offered.size(), c.rows);
            // The offered text is the catalogue name trimmed, and the relay list shows the same
            // trimmed name once the relay is added.
            const std::string trimmed = TrimmedName(RelayTypeName(BuiltInCatalogue(), c.type));
            QCOMPARE(offered.at(c.row), QString::fromStdString(trimmed));
            const RelayElementRecord& added = s.data().relays[0][1];
            QCOMPARE(int(added.type), c.type);
            const RelayType& t = *FindRelayType(c.type);
            // The new relay takes the type's default colour and all kRelayParamCount defaults, not
            // only the used parameters.
            QCOMPARE(int(added.color), int(t.defaultColour));
            for (int i = 0; i < kRelayParamCount; ++i)
                QCOMPARE(LoadF64(&added.value[i]), t.params[i].defaultValue);
            // The selection moves to the slot just filled, in the data and in the list.
            QCOMPARE(s.data().selectedSlot, 1);
            QCOMPARE(s.relays()->currentRow(), 1);
            // The page's catalogue copy now holds the trimmed name, and the list shows it.
            QCOMPARE(s.RelayRows().at(1), QString::fromStdString(trimmed));
            // The parameter tree lists only the type's used parameters.
            QCOMPARE(s.parameters()->topLevelItemCount(), UsedParameterCount(t));
        }
    }

    // The variant's names are padded to fixed columns: both lists that show them draw in a
    // fixed-pitch face, so every name's second column starts at the same pixel.
    void variantNamesLineUpInBothLists() {
        UseVariant("2");
        // Only rows longer than 15 characters are measured, at the width of their first 15
        // characters; a single distinct width means every second column starts at the same x. At
        // least three rows must be measured, and the font must report a fixed pitch.
        const auto columnsLineUp = [](const QFont& font, const QStringList& rows) {
            QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
            const QFontMetricsF fm(font);
            QSet<qreal> starts;
            int padded = 0;
            for (const QString& row : rows) {
                if (row.size() <= 15) continue;
                starts.insert(fm.horizontalAdvance(row.left(15)));
                ++padded;
            }
            QVERIFY(padded >= 3);
            QCOMPARE(starts.size(), 1);
        };
        QStringList offered;
        QFont addFont;
        Sheet s([](RyPageData& d) {
            // Six relays from every fourth entry of variant 2's offer list (entries 0, 4, ... 20),
            // so the relay list shows variant names too.
            for (int slot = 0; slot < 6; ++slot) Put(d, 0, slot, OfferList(2)[slot * 4].type);
        });
        platform::DialogHookScope hook(Answer([&](QDialog& dlg) {
            auto* list = Ctl<QTreeWidget>(dlg, 1043);
            QVERIFY(list);
            // The font is copied inside the hook because the dialog is gone once the page's click
            // returns.
            addFont = list->font();
            // sizeHintForColumn is called through the QAbstractItemView base, where it is public.
            const QAbstractItemView& view = *list;
            // Column 0 must hold its widest cell and still fit inside the viewport.
            QVERIFY(list->columnWidth(0) >= view.sizeHintForColumn(0));
            QVERIFY(list->columnWidth(0) <= list->viewport()->width());
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                offered << list->topLevelItem(i)->text(0);
        }, 2));
        Click(s.page(), 1017);
        columnsLineUp(addFont, offered);
        columnsLineUp(s.relays()->font(), s.RelayRows());
    }

    void addRelayRefusesWhatCannotBeChosen() {
        UseVariant("2");
        Sheet s;
        platform::MessageBoxRecorder boxes;
        int shown = 0;
        {
            // OK with no row, then a row of a list the registry no longer offers (the variant is
            // read again on OK: variant 4 has 8 entries), then a row that is offered.
            platform::DialogHookScope hook([&](QDialog& dlg) {
                ++shown;
                Show(dlg);
                // The checks run in an immediately called void lambda because QCOMPARE and QVERIFY
                // expand to a plain return, which the int-returning hook could not contain. A
                // failure leaves the lambda, and the hook still returns the dialog's result.
                [&] {
                    auto* list = Ctl<QTreeWidget>(dlg, 1043);
                    // OK with no row chosen is refused with the first message, and the dialog
                    // stays open.
                    Click(dlg, 1);
                    QCOMPARE(dlg.result(), int(QDialog::Rejected));
                    // Row 25 exists in variant 2's 30 rows. Switching to variant 4 (8 entries)
                    // before OK makes it a row no longer offered, which gives the second message.
                    list->setCurrentItem(list->topLevelItem(25));
                    UseVariant("4");
                    Click(dlg, 1);
                    QCOMPARE(dlg.result(), int(QDialog::Rejected));
                    // Variant 2 is restored so the double-clicked row 2 is valid again; it adds
                    // type 23 in slot 0.
                    UseVariant("2");
                    // A double click on a row acts as OK.
                    ClickRow(list, 2, true);
                }();
                return dlg.result();
            });
            Click(s.page(), 1017);
        }
        // The hook ran once: neither refused OK closed the dialog or opened it again.
        QCOMPARE(shown, 1);
        QCOMPARE(boxes.Texts(), (std::vector<std::string>{"Cannot select this relay now.",
                                                          "Cannot select this relay now."}));
        QCOMPARE(int(s.data().relays[0][0].type), 23);
        QCOMPARE(int(s.data().relays[0][1].type), -1);

        // Cancel adds nothing.
        {
            platform::DialogHookScope hook(Answer(
                [](QDialog& dlg) {
                    auto* list = Ctl<QTreeWidget>(dlg, 1043);
                    // A row is chosen before Cancel to show that Cancel ignores the choice.
                    list->setCurrentItem(list->topLevelItem(0));
                },
                2));
            Click(s.page(), 1017);
        }
        QCOMPARE(int(s.data().relays[0][1].type), -1);
    }

    void ninthRelayIsRefused() {
        Sheet s([](RyPageData& d) {
            // All eight slots are full (types 1..8, colour 1), so no slot is free for a ninth
            // relay.
            for (int i = 0; i < kRelaysPerRegistration; ++i) Put(d, 0, i, i + 1, 1);
        });
        ClickRow(s.relays(), 3);
        const RyPageData before = s.data();
        platform::MessageBoxRecorder boxes;
        // The hook answers OK with row 0 in case the dialog opens; only the message text, the
        // unchanged bytes and the kept selection are checked.
        platform::DialogHookScope hook(Answer([](QDialog& dlg) {
            auto* list = Ctl<QTreeWidget>(dlg, 1043);
            list->setCurrentItem(list->topLevelItem(0));
        }));
        Click(s.page(), 1017);
        QCOMPARE(boxes.Texts(), std::vector<std::string>{"You can not add any more relays."});
        QVERIFY(std::memcmp(before.relays, s.data().relays, sizeof before.relays) == 0);
        QCOMPARE(s.data().selectedSlot, 3);
    }

    void parameterEditorSnapsAndChecks() {
        struct Case {
            // type and row pick the parameter; text is what is typed; stored is the value after
            // snapping to a whole number of steps.
            int type, row;
            const char* text;
            const char* message;  // nullptr: accepted
            double stored;
        } cases[] = {
            {1, 2, "70", nullptr, 60},  // trunc(70 / 15 + 0.05) = 4
            {1, 2, "74", nullptr, 60},
            {1, 2, "74.5", nullptr, 75},
            {23, 0, "10.007", nullptr, 10.00},
            {54, 0, "0.7", nullptr, 0.7},  // minimum equals maximum
            {1, 2, "59", "Parameter is taken under the range", 0},
            {1, 2, "90", "Parameter is taken over the range", 0},
            {23, 0, "abc", "Please enter a number.", 0},
            {1, 2, "70abc", "Please enter a number.", 0},
        };
        for (const Case& c : cases) {
            Sheet s([&](RyPageData& d) {
                // Slot 0 is filled so the relay under edit is slot 1, selected by clicking its
                // row.
                Put(d, 0, 0, 0);
                Put(d, 0, 1, c.type);
            });
            ClickRow(s.relays(), 1);
            // Clicking the parameter row sets selectedRow, the row the editor opens on.
            ClickRow(s.parameters(), c.row);
            QCOMPARE(s.data().selectedRow, c.row);
            // Kept so that a refused entry can be shown to leave the stored value unchanged.
            const double before = LoadF64(&s.data().relays[0][1].value[c.row]);
            platform::MessageBoxRecorder boxes;
            int opened = 0;
            {
                platform::DialogHookScope hook(Answer([&](QDialog& dlg) {
                    ++opened;
                    // The editor is object "135": label 1028 names the parameter, and edit 1026
                    // takes the text.
                    QCOMPARE(dlg.objectName(), QStringLiteral("135"));
                    const RelayParameter& p = FindRelayType(c.type)->params[c.row];
                    QCOMPARE(Ctl<QLabel>(dlg, 1028)->text(), QString(p.name));
                    Ctl<QLineEdit>(dlg, 1026)->setText(QString::fromLatin1(c.text));
                }));
                // The page's own 1026 button opens the editor for the selected row.
                Click(s.page(), 1026);
            }
            // The hook runs once per case, whether the value is accepted or refused.
            QCOMPARE(opened, 1);
            const double stored = LoadF64(&s.data().relays[0][1].value[c.row]);
            if (c.message) {
                QCOMPARE(boxes.Texts(), std::vector<std::string>{c.message});
                QCOMPARE(stored, before);
                continue;
            }
            QVERIFY2(boxes.Count() == 0, c.text);
            // A tolerance, because the stored value comes from multiplying a step count by the
            // step.
            QVERIFY2(qAbs(stored - c.stored) < 1e-9, c.text);
            // The list shows the stored value.
            char cell[32];
            // The list cell format: the value in 7 characters with 2 decimals, then the unit
            // padded to 2; 60 becomes "  60.00" followed by the unit.
            std::snprintf(cell, sizeof cell, "%7.2f%2s", stored,
                          UnitText(FindRelayType(c.type)->params[c.row].unit));
            QCOMPARE(s.parameters()->topLevelItem(c.row)->text(3), QString(cell));
        }
    }

    void parameterEditorArrowsFollowTheText() {
        Sheet s([](RyPageData& d) {
            Put(d, 0, 0, 1);   // Theta1 60..75 step 15 in row 2
            Put(d, 0, 1, 23);  // Zs-1 0.25..25 step 0.01 in row 0
        });
        // Slot 0 is shown when the sheet opens, so this picks Theta1 of the type 1 relay.
        ClickRow(s.parameters(), 2);
        platform::DialogHookScope hook(Answer([](QDialog& dlg) {
            auto* edit = Ctl<QLineEdit>(dlg, 1026);
            auto* arrows = Ctl<CUpDown>(dlg, 1025);
            QVERIFY(edit && arrows);
            QCOMPARE(Ctl<QLabel>(dlg, 1027)->text(), QStringLiteral("44SOM-1"));
            QCOMPARE(Ctl<QLabel>(dlg, 1029)->text(), QStringLiteral("60.00 - 75.00"));
            QCOMPARE(Ctl<QLabel>(dlg, 1030)->text(), QStringLiteral("15.00"));
            QCOMPARE(edit->text(), QStringLiteral("75.00"));
            // Arrow positions count steps: 60/15 = 4 and 75/15 = 5, and the default 75 starts at
            // 5.
            QCOMPARE(arrows->Lower(), 4);
            QCOMPARE(arrows->Upper(), 5);
            QCOMPARE(arrows->Position(), 5);
            edit->clear();
            QTest::keyClicks(edit, "70");
            // 70/15 = 4.667, plus 0.01 truncates to 4. The typed text is left as typed, not
            // reformatted.
            QCOMPARE(arrows->Position(), 4);  // trunc(70 / 15 + 0.01)
            QCOMPARE(edit->text(), QStringLiteral("70"));
            // The two tool buttons are told apart by their arrow type, not by their order among
            // the children.
            auto buttons = arrows->findChildren<QToolButton*>();
            QCOMPARE(buttons.size(), 2);
            QToolButton* up = buttons[0]->arrowType() == Qt::UpArrow ? buttons[0] : buttons[1];
            QToolButton* down = up == buttons[0] ? buttons[1] : buttons[0];
            QTest::mouseClick(up, Qt::LeftButton);
            // An arrow step rewrites the text with two decimals: position 5 times 15 gives
            // "75.00".
            QCOMPARE(edit->text(), QStringLiteral("75.00"));
            QTest::mouseClick(up, Qt::LeftButton);  // at the end of the range
            QCOMPARE(arrows->Position(), 5);
            QTest::mouseClick(down, Qt::LeftButton);
            QCOMPARE(edit->text(), QStringLiteral("60.00"));
        }));
        Click(s.page(), 1026);
        // OK after the last down step stores 60.
        QCOMPARE(LoadF64(&s.data().relays[0][0].value[2]), 60.0);

        // A typed value far beyond the 16-bit positions: 400 at step 0.01 is held at the end.
        ClickRow(s.relays(), 1);
        ClickRow(s.parameters(), 0);
        platform::DialogHookScope hook2(Answer(
            [](QDialog& dlg) {
                auto* edit = Ctl<QLineEdit>(dlg, 1026);
                auto* arrows = Ctl<CUpDown>(dlg, 1025);
                QCOMPARE(arrows->Upper(), 2500);
                edit->setText(QStringLiteral("400"));
                // 400 would be position 40000; the arrows hold at 2500, and one step down gives
                // 2499, shown as "24.99".
                QCOMPARE(arrows->Position(), 2500);
                arrows->StepDown();
                QCOMPARE(edit->text(), QStringLiteral("24.99"));
            },
            2));
        Click(s.page(), 1026);
        QCOMPARE(LoadF64(&s.data().relays[0][1].value[0]), 2.0);  // cancelled: the default
    }

    void parameterRowIsKeptAcrossRelays() {
        // Row 3 chosen on a type 2 relay (four parameters), then a type 3 relay (two) selected:
        // Parameter edits its unused position 3, shown with the -1 limits.
        Sheet s([](RyPageData& d) {
            Put(d, 0, 0, 2);
            Put(d, 0, 1, 3);
        });
        // Row 3 exists for the type 2 relay in slot 0; selecting slot 1 then keeps selectedRow at
        // 3 although only two rows are listed.
        ClickRow(s.parameters(), 3);
        ClickRow(s.relays(), 1);
        QCOMPARE(s.data().selectedRow, 3);
        QCOMPARE(s.parameters()->topLevelItemCount(), 2);
        QString range;
        {
            platform::DialogHookScope hook(
                Answer([&](QDialog& dlg) { range = Ctl<QLabel>(dlg, 1029)->text(); }, 2));
            Click(s.page(), 1026);
        }
        // The dialog's range label has no column padding, unlike the list's "%7.2f" cells.
        QCOMPARE(range, QStringLiteral("-1.00 - -1.00"));

        // A double click on a row opens the editor for that row, once the click is over.
        QString name;
        platform::DialogHookScope hook(
            Answer([&](QDialog& dlg) { name = Ctl<QLabel>(dlg, 1028)->text(); }, 2));
        ClickRow(s.parameters(), 1, true);
        // QTRY_COMPARE processes events until the name arrives, because the editor opens only
        // after the double click has been handled.
        QTRY_COMPARE(name, QStringLiteral("Theta1"));
        QCOMPARE(s.data().selectedRow, 1);

        // An empty slot has no editor.
        name.clear();
        // A second sheet with every slot empty, built while the hook is still installed, so any
        // opened editor would set name.
        Sheet empty;
        Click(empty.page(), 1026);
        // Lets any deferred opening run before the check that nothing opened.
        QCoreApplication::processEvents();
        QCOMPARE(name, QString());
    }

    void renameCountsBytes() {
        std::string kanji16;  // sixteen double-byte characters: 32 bytes
        for (int i = 0; i < 16; ++i) kanji16 += "\x93\xfa";
        struct Case {
            std::string start;  // the name as stored (CP932)
            QString typed;      // replaces it unless null
            bool stays;         // OK refused: "Name is over 31letters"
            std::string stored;
        } cases[] = {
            {"Reg 1", QString(31, 'a'), false, std::string(31, 'a')},
            {"Reg 1", QString(32, 'a'), true, "Reg 1"},
            {"Reg 1", QStringLiteral(""), false, ""},
            // Counted in bytes: a name from a file with sixteen double-byte characters.
            {kanji16, QString(), true, kanji16},
            {"\x93\xfa\x96\x7b", QString(), false, "\x93\xfa\x96\x7b"},
        };
        for (const Case& c : cases) {
            Sheet s([&](RyPageData& d) {
                d.registration = 1;
                // The whole field is zeroed before copying, so shorter names end in NUL bytes.
                std::memset(d.names[1], 0, sizeof d.names[1]);
                std::memcpy(d.names[1], c.start.data(), c.start.size());
            });
            platform::MessageBoxRecorder boxes;
            int result = -1;
            {
                // OK is pressed and its result recorded. When OK is refused the dialog is still
                // open, so Cancel closes it and the name stays.
                platform::DialogHookScope hook([&](QDialog& dlg) {
                    Show(dlg);
                    auto* edit = Ctl<CEditCheck>(dlg, 1033);
                    // A null typed value leaves the text as the dialog shows it, which tests the
                    // stored name itself against the limit.
                    if (edit && !c.typed.isNull()) edit->setText(c.typed);
                    Click(dlg, 1);
                    result = dlg.result();
                    if (c.stays) Click(dlg, 2);
                    return dlg.result();
                });
                // 1025 opens the rename dialog for the shown registration, with edit 1033.
                Click(s.page(), 1025);
            }
            // The limit is 31 bytes in the stored encoding: 31 'a' are accepted and 32 are
            // refused. The 32-byte double-byte name is refused even unedited, while the 4-byte
            // name passes.
            QCOMPARE(result, c.stays ? int(QDialog::Rejected) : int(QDialog::Accepted));
            QCOMPARE(boxes.Texts(), c.stays ? std::vector<std::string>{"Name is over 31letters"}
                                            : std::vector<std::string>{});
            QCOMPARE(RegistrationName(s.data(), 1), c.stored);
            // The combo shows the stored bytes decoded from CP932.
            QCOMPARE(s.registrations()->itemText(1), platform::FromCp932(c.stored));
            QCOMPARE(s.registrations()->currentIndex(), 1);
        }
    }

    void colourChangesOnlyThePen() {
        Sheet s([](RyPageData& d) {
            Put(d, 0, 0, 0);
            Put(d, 0, 1, 3, 1);  // SM 30 at 75 degrees, red
        });
        ClickRow(s.relays(), 1);
        const QRect box = CircleBox(s);
        QVERIFY(box.isValid());
        // Colour indices 1 and 4 are expected on screen near these values, within ColourNear's
        // tolerance.
        const QColor red(191, 0, 0), blue(0, 0, 191);
        QImage img = s.Grab();
        // The left edge at mid-height and the top at the centre x both lie on the circle's
        // outline.
        QVERIFY(ColourNear(img, box.left(), box.center().y(), red));
        QVERIFY(ColourNear(img, box.center().x(), box.top(), red));
        int preselected = -2;
        {
            platform::DialogHookScope hook(Answer([&](QDialog& dlg) {
                auto* combo = Ctl<QComboBox>(dlg, 1024);
                // The combo opens on the slot's current colour index (1 here).
                preselected = combo->currentIndex();
                QCOMPARE(combo->count(), 7);
                QCOMPARE(combo->itemText(4), QStringLiteral("Blue"));
                combo->setCurrentIndex(4);
            }));
            // 1024 opens the colour dialog, combo 1024, with seven choices.
            Click(s.page(), 1024);
        }
        QCOMPARE(preselected, 1);
        QCOMPARE(int(s.data().relays[0][1].color), 4);
        // Only the selected slot's colour byte changes; slot 0 keeps 0.
        QCOMPARE(int(s.data().relays[0][0].color), 0);
        // The geometry is unchanged; only the pen that draws it differs.
        QCOMPARE(CircleBox(s), box);  // the figure stays where it was
        img = s.Grab();
        QVERIFY(img.save(TmpDir() + "/relay_page_blue.png"));  // kept for a look
        QVERIFY(ColourNear(img, box.left(), box.center().y(), blue));
        QVERIFY(ColourNear(img, box.center().x(), box.top(), blue));
        // The outline point is no longer red at the tighter setting.
        QVERIFY(!ColourNear(img, box.left(), box.center().y(), red, 2));
        // A point inside the circle, a quarter of its width right of the centre, is still white,
        // so only the outline changed colour.
        QCOMPARE(img.pixelColor(box.center().x() + box.width() / 4, box.center().y()),
                 QColor(Qt::white));
    }

    void colourOfAnEmptyOrUnknownSlot() {
        // An empty slot takes the colour; a relay added there later gets its type's own.
        Sheet s;
        {
            platform::DialogHookScope hook(
                Answer([](QDialog& dlg) { Ctl<QComboBox>(dlg, 1024)->setCurrentIndex(2); }));
            // The colour dialog also works on the empty slot 0 and stores 2 there without giving
            // it a type.
            Click(s.page(), 1024);
        }
        QCOMPARE(int(s.data().relays[0][0].color), 2);
        QCOMPARE(int(s.data().relays[0][0].type), -1);
        {
            platform::DialogHookScope hook(Answer([](QDialog& dlg) {
                auto* list = Ctl<QTreeWidget>(dlg, 1043);
                // With no variant key, row 3 offers type 3, so the add overwrites colour 2 with
                // type 3's default colour.
                list->setCurrentItem(list->topLevelItem(3));
            }));
            Click(s.page(), 1017);
        }
        QCOMPARE(int(s.data().relays[0][0].type), 3);
        QCOMPARE(int(s.data().relays[0][0].color), int(FindRelayType(3)->defaultColour));

        // A colour byte outside the table (from a file) shows no choice; OK keeps the byte.
        s.data().relays[0][0].color = 9;
        int preselected = -2;
        {
            platform::DialogHookScope hook(Answer(
                [&](QDialog& dlg) { preselected = Ctl<QComboBox>(dlg, 1024)->currentIndex(); }));
            Click(s.page(), 1024);
        }
        // Index -1 means the combo opened with no item selected; OK with no choice leaves byte 9
        // as it was.
        QCOMPARE(preselected, -1);
        QCOMPARE(int(s.data().relays[0][0].color), 9);
    }

    void opensOnTheRequestedRegistration() {
        // The viewer hands the page the registration the locus window asked for.
        struct Case {
            int handed, shown;
        } cases[] = {{2, 2}, {3, 3}, {4, 0}, {-1, 0}};
        for (const Case& c : cases) {
            Sheet s([&](RyPageData& d) {
                Put(d, 0, 0, 0);
                Put(d, 2, 0, 3);
                Put(d, 2, 1, 9);
                Put(d, 3, 0, 12);
                d.registration = c.handed;
            });
            QCOMPARE(s.data().registration, c.shown);
            QCOMPARE(s.registrations()->currentIndex(), c.shown);
            QCOMPARE(s.registrations()->currentText(), QString("Reg %1").arg(c.shown + 1));
            QStringList rows;
            // The expected rows are built from the shown registration's filled slots, in slot
            // order.
            for (int i = 0; i < RelayCount(s.data().relays[c.shown]); ++i)
                rows << Shown(s.data().relays[c.shown][i].type);
            QCOMPARE(s.RelayRows(), rows);
            QCOMPARE(s.relays()->currentRow(), 0);
            QCOMPARE(Ctl<QLabel>(s.page(), 1011)->text(), QStringLiteral("Substation A"));
        }

        // Choosing another registration is what the viewer reads back after OK.
        Sheet s([](RyPageData& d) {
            Put(d, 1, 0, 5);
            Put(d, 2, 0, 3);
            d.registration = 2;
        });
        s.registrations()->setFocus();
        // Key_Up on the focused combo moves to registration 1, and the page refills the relay and
        // parameter lists at once.
        QTest::keyClick(s.registrations(), Qt::Key_Up);
        QCOMPARE(s.data().registration, 1);
        QCOMPARE(s.RelayRows(), QStringList{Shown(5)});
        QCOMPARE(s.parameters()->topLevelItemCount(), UsedParameterCount(*FindRelayType(5)));
        // The sheet's OK is button 1; the chosen registration is still in the data after it is
        // accepted.
        QTest::mouseClick(Ctl<QPushButton>(*s.sheet, 1), Qt::LeftButton);
        QCOMPARE(s.sheet->result(), int(QDialog::Accepted));
        QCOMPARE(s.data().registration, 1);
    }

    void dataFromAFileIsReadBounded() {
        // A type byte beyond the catalogue and a name filling all 32 bytes without its end.
        Sheet s([](RyPageData& d) {
            Put(d, 0, 0, 3);
            // Type 100 is outside the catalogue, but the slot still counts as a relay and is
            // listed as the second row.
            d.relays[0][1].type = 100;
            d.relays[0][1].color = 2;
            // All 32 bytes are 'X' with no NUL. The combo shows exactly 32 'X' and the next entry
            // is still "Reg 2", so the read stopped at the field's end.
            std::memset(d.names[0], 'X', sizeof d.names[0]);
        });
        const QString full(32, 'X');
        QCOMPARE(s.registrations()->itemText(0), full);
        QCOMPARE(s.registrations()->itemText(1), QStringLiteral("Reg 2"));
        QCOMPARE(int(s.RelayRows().size()), 2);
        ClickRow(s.relays(), 1);
        QCOMPARE(s.data().selectedSlot, 1);
        // An unknown type lists no parameters.
        QCOMPARE(s.parameters()->topLevelItemCount(), 0);
        (void)s.Grab();  // the preview draws nothing for it

        // Parameter has nothing to edit; the name is shown whole and is too long to keep.
        platform::MessageBoxRecorder boxes;
        int opened = 0;
        QString shownName;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                ++opened;
                if (auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("1033")))
                    shownName = edit->text();
                // The dialog is neither shown nor clicked; returning Rejected is taken as a
                // cancel.
                return int(QDialog::Rejected);
            });
            Click(s.page(), 1026);
            // Parameter (1026) opens no editor for the unknown type, while rename (1025) then
            // opens once.
            QCOMPARE(opened, 0);
            Click(s.page(), 1025);
        }
        QCOMPARE(opened, 1);
        QCOMPARE(shownName, full);
        // The full 32-byte name is shown for editing, but no message appears when the dialog is
        // cancelled.
        QCOMPARE(boxes.Count(), size_t{0});

        // The unknown relay is deleted like any other.
        boxes.Answer(platform::IDYES);
        Click(s.page(), 1018);
        QCOMPARE(Types(s.data(), 0), (std::vector<int>{3, -1, -1, -1, -1, -1, -1, -1}));
        // Deleting slot 1, the last filled slot, moves the selection back to slot 0.
        QCOMPARE(s.data().selectedSlot, 0);
    }

    void parameterListRows() {
        Sheet s([](RyPageData& d) { Put(d, 0, 0, 1); });
        QTreeWidget* list = s.parameters();
        QCOMPARE(list->columnCount(), 4);
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("Parameter value"));
        // Type 1 has three used parameters, and row 2 is Theta1 (60..75, step 15, default 75).
        QCOMPARE(list->topLevelItemCount(), 3);
        QTreeWidgetItem* row = list->topLevelItem(2);
        QCOMPARE(row->text(0), QStringLiteral("Theta1"));
        char range[64], step[32], value[32];
        const char* unit = UnitText(FindRelayType(1)->params[2].unit);
        // Range, step and value cells use the same padded formats, with the unit padded to two
        // characters.
        std::snprintf(range, sizeof range, "%7.2f - %7.2f%2s", 60.0, 75.0, unit);
        std::snprintf(step, sizeof step, "%7.2f%2s", 15.0, unit);
        std::snprintf(value, sizeof value, "%7.2f%2s", 75.0, unit);
        QCOMPARE(row->text(1), QString(range));
        QCOMPARE(row->text(2), QString(step));
        QCOMPARE(row->text(3), QString(value));
        // Column widths: 16, 28, 16 and 16 parts of 83 of the list's width where that holds
        // the caption and the cells; a column needing more takes it from the others' spare room.
        const int w = list->viewport()->width();
        int total = 0;
        for (int c = 0; c < 4; ++c) {
            // Reached through the base class, where sizeHintForColumn is public.
            const QAbstractItemView& view = *list;
            const int need =
                std::max(list->header()->sectionSizeHint(c), view.sizeHintForColumn(c));
            // Each column must hold the larger of its caption and its widest cell.
            QVERIFY2(list->columnWidth(c) >= need, qPrintable(QString::number(c)));
            total += list->columnWidth(c);
        }
        // The columns together fit in the viewport without a horizontal scroll.
        QVERIFY(total <= w);

        // A click takes the focused row, also a click beside the rows; the keys alone do not.
        ClickRow(list, 0);
        QCOMPARE(s.data().selectedRow, 0);
        QTest::keyClick(list, Qt::Key_Down);
        // Key_Down moves the focus to row 1 but does not change selectedRow.
        QCOMPARE(s.data().selectedRow, 0);
        const QRect last = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(last.center().x(), last.bottom() + 40));
        // The click 40 pixels below the last row's centre takes the row that had the focus, row 1
        // after the Key_Down.
        QCOMPARE(s.data().selectedRow, 1);
    }
};

// QTEST_MAIN creates the application object that the widgets need. The .moc include follows
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(RelayPageTest)
#include "RelayPageTest.moc"
