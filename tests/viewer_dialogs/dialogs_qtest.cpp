// The settings and property dialogs in the running viewer (offscreen), driven through their
// controls by id: initial values from the store, input checks with their messages, OK writing
// back and Cancel leaving the record alone; the single-byte edit field; the element sheet and
// the relay sheet handed the record's data and taking it back.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest/QtTest>

#include <cstring>

#include "ElemConf/AcDcPages.h"
#include "ElemConf/YousoSheet.h"
#include "common/MessageSink.h"
#include "platform/FileIo.h"
#include "platform/FixedStr.h"
#include "platform/Registry.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/WindowMessage.h"
#include "record/ComputedChannels.h"
#include "record/OscFile.h"
#include "tests/support/StartedViewer.h"
#include "tools/recordgen/RecordGen.h"
#include "viewer/CMainFrame.h"
#include "viewer/COndraApp.h"
#include "viewer/PluginHost.h"
#include "viewer/ViewerMessages.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/StartupCore.h"
#include "platform/qt/EditCheck.h"

using namespace viewer;

namespace {

std::string g_dir;

// Fills the shared store with a synthetic record of 9600 samples at 4800 Hz with the trigger at
// sample 2400, fixes the display and header fields the dialogs show, then writes the record as a
// file. It returns the path that each test hands to a started viewer. At these numbers the
// property dialog reads 9600 / 4800 = "2.00sec" and a trigger fraction of 2400 / 4800 = ".5000".
std::string WriteRecord(const std::string& name) {
    SyntheticRecordOptions o;
    o.frequency = 4800;
    o.length = 9600;
    o.trigger = 2400;
    FillSyntheticRecord(o);
    RecordStore& st = Store();
    // A known display state, so the cursor radios have a fixed starting point. Only the entries a
    // test then sets differ from it.
    st.Disp.JikoFirst = 0;
    st.Disp.Active = 1;
    // In CursorOnOff, one marks a cursor hidden and zero marks it shown, as the select-cursor test
    // reads back. Clearing every cursor means only the entry set there starts hidden.
    for (int k = 0; k < kCursors; ++k) st.Disp.NewLine[k] = 0, st.Disp.CursorOnOff[k] = 0;
    // Factor bytes 8, 3, 4 with no power-company flag give "Line trigger 3ch-4ch" in
    // TriggerFactorText, the text the property dialog is expected to show.
    st.Header.Factor[0] = 8;
    st.Header.Factor[1] = 3;
    st.Header.Factor[2] = 4;
    // The property test expects this comment in its edit field and expects it to survive a Cancel.
    platform::FixedStrCopy(st.Header.Comment, "first comment");
    std::vector<uint8_t> bytes;
    // Build takes no record argument, so it serialises the store as edited above. Every header or
    // display edit must come before this call to reach the file.
    OscFileWriter::Build(bytes);
    const std::string path = g_dir + name;
    WriteFileAtomically(path, bytes.data(), bytes.size());
    return path;
}

using Viewer = testsupport::StartedViewer;

// Controls are found by an object name equal to their decimal id. The result is null when no child
// of type T has that name, so callers that dereference it depend on the id being right.
template <class T = QWidget>
T* Ctl(QWidget& d, int id) {
    return d.findChild<T*>(QString::number(id));
}

// A missing button fails the test with its id as the message. QVERIFY2 returns only from this
// helper, so the calling test carries on after the failure is recorded.
void Click(QWidget& d, int id) {
    QAbstractButton* b = Ctl<QAbstractButton>(d, id);
    QVERIFY2(b, qPrintable(QString::number(id)));
    b->click();
}

QString Text(QWidget& d, int id) {
    QLabel* l = Ctl<QLabel>(d, id);
    return l ? l->text() : QStringLiteral("<none>");
}

}  // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first. Each test starts
// its own viewer on a freshly written record.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test, so every WriteRecord call has its directory ready.
    void initTestCase() { g_dir = testsupport::PrepareViewerArea("viewer_dialogs"); }

    void selectCursorFollowsClicksAndTheFrame() {
        Viewer v({WriteRecord("cursor.osc")});
        QVERIFY(v.ok);
        // A reference into the live store. Writes made here before the command are what the window
        // reads when it opens.
        ViewerState& d = Store().Disp;
        d.CursorOnOff[3] = 1;
        QVERIFY(v.frame()->RunCommand(cmd::SelectCursor));
        // SelectCursor opens a modeless window that the frame keeps under slot 8. The QPointer
        // turns null once the window is deleted, which the close check further down waits for.
        QPointer<QWidget> w = v.frame()->ResultWindow(8);
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("195"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Select Cursor"));
        QVERIFY(Ctl<QRadioButton>(*w, 1159)->isChecked());  // cursor 1
        QVERIFY(Ctl<QRadioButton>(*w, 1180)->isChecked());  // cursor 3 hidden
        QVERIFY(Ctl<QRadioButton>(*w, 1177)->isChecked());  // cursor 8 shown

        // Clicks in this window write straight into the store as they happen. There is no OK step,
        // so each value is checked right after its click.
        Click(*w, 1163);
        QCOMPARE(d.Active, 5);
        Click(*w, 1181);  // cursor 4 hidden
        QCOMPARE(d.CursorOnOff[4], 1);
        Click(*w, 1172);  // cursor 3 shown
        QCOMPARE(d.CursorOnOff[3], 0);
        // Lets queued events settle before the key press, so the press reaches a window in a
        // steady state.
        QCoreApplication::processEvents();

        // Enter does nothing; a cursor command of the frame sets the radios.
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY(w->isVisible());
        // A cursor command run on the frame pushes its choice into the open window. The radio for
        // that cursor becomes checked and the previously active one is cleared.
        QVERIFY(v.frame()->RunCommand(cmd::Cursor[2]));
        QVERIFY(Ctl<QRadioButton>(*w, 1160)->isChecked());
        QVERIFY(!Ctl<QRadioButton>(*w, 1163)->isChecked());

        // Closing asks the frame, which destroys the window; the next command makes a new one.
        w->close();
        // The window is destroyed through the event loop rather than inside close(). QTRY_VERIFY
        // keeps processing events until the pointer clears.
        QTRY_VERIFY(w.isNull());
        // The frame forgets the slot once the window is gone, which is why the next SelectCursor
        // builds a new window instead of reusing a dead one.
        QVERIFY(v.frame()->ResultWindow(8) == nullptr);
        QVERIFY(v.frame()->RunCommand(cmd::SelectCursor));
        QVERIFY(v.frame()->ResultWindow(8) != nullptr);
    }

    void timeAxisButtonsMoveTheSelectedChannels() {
        Viewer v({WriteRecord("taxis.osc")});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        // Only channels 0 and 1 are selected, so channel 2 serves as the unmoved control.
        for (int c = 0; c < kStoredChannels; ++c) st.Disp.Select[c] = 0;
        st.Disp.Select[0] = st.Disp.Select[1] = 1;
        st.Setting.bModified = 0;
        // Read after the viewer has loaded the record, because the shift amounts depend on it.
        const int spc = st.SamplesPerCycle;
        QVERIFY(v.frame()->RunCommand(cmd::AdjustTime));
        QPointer<QWidget> w = v.frame()->ResultWindow(6);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("T-axis adj. for waveform merged"));
        // "<<" shifts by one whole cycle (TimeAxisShift gives spc for this id). The common axis
        // then shrinks by the same amount: 9600 - spc.
        Click(*w, 1135);  // "<<"
        QCOMPARE(st.Channels[0].DispOffset, spc);
        QCOMPARE(st.Channels[1].DispOffset, spc);
        QCOMPARE(st.Channels[2].DispOffset, 0);
        QCOMPARE(st.Setting.bModified, 1);
        QCOMPARE(st.CommonLength, 9600 - spc);
        // Net effect of the three presses: -1 + 1 - spc. Added to the earlier +spc, this brings
        // the offset back to 0 and the common length back to 9600.
        Click(*w, 1138);  // ">"
        Click(*w, 1136);  // "<"
        Click(*w, 1137);  // ">>"
        QCOMPARE(st.Channels[0].DispOffset, 0);
        QCOMPARE(st.CommonLength, 9600);
        // Button 2 closes the window. Deletion is deferred, hence the polling check.
        Click(*w, 2);
        QTRY_VERIFY(w.isNull());
    }

    void refPhaseMasksValuesAndCancel() {
        Viewer v({WriteRecord("ref.osc")});
        QVERIFY(v.ok);
        ViewerState& d = Store().Disp;
        Store().Setting.Flag_SouName = 1;
        int shown = 0;
        // Neither window open: nothing to ask.
        {
            // While this scope lives, each dialog the frame would run is handed to the lambda, and
            // the lambda's return value stands for the dialog's result. Leaving the block removes
            // the hook.
            platform::DialogHookScope hook([&](QDialog&) {
                ++shown;
                return int(QDialog::Accepted);
            });
            // With neither the phase window nor a plug-in window open, the command returns without
            // building a dialog, so the counter stays 0.
            QVERIFY(v.frame()->RunCommand(cmd::RefPhase));
        }
        QCOMPARE(shown, 0);

        // Opening only the phase window gives mask 1: the channel list is enabled and the sequence
        // list disabled, as RefPhaseInitial decides.
        QVERIFY(v.frame()->RunCommand(cmd::Phase));  // the phase window: mask 1
        // 99 lies outside 0..15, so the channel combo starts on item 0. The sequence value 3 is in
        // range and is shown as it is.
        d.Kijun_ch = 99;                             // restored out of range
        d.Kijun_ch2 = 3;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                ++shown;
                auto* ch = Ctl<QComboBox>(dlg, 1054);
                auto* seq = Ctl<QComboBox>(dlg, 1055);
                // QCOMPARE and QVERIFY expand to a bare return on failure. That cannot compile
                // inside a lambda returning int, so the checks sit in a void lambda called on the
                // spot.
                [&] {
                    QCOMPARE(dlg.windowTitle(), QStringLiteral("Setting Ref. Phase"));
                    QCOMPARE(ch->currentIndex(), 0);  // out of range: the first item
                    QCOMPARE(seq->currentIndex(), 3);
                    // The eight sequence items are the first eight phase labels, Vr through Io.
                    QCOMPARE(seq->count(), 8);
                    QCOMPARE(seq->itemText(0), QStringLiteral("Vr"));
                    QCOMPARE(seq->itemText(7), QStringLiteral("Io"));
                    QVERIFY(ch->isEnabled());
                    QVERIFY(!seq->isEnabled());
                    QVERIFY(!Ctl(dlg, 1155)->isEnabled());
                    QVERIFY(!Ctl(dlg, 1157)->isEnabled());
                    QVERIFY(Ctl(dlg, 1154)->isEnabled());
                }();
                // Item 4 is written back as Kijun_ch 4 on OK. The disabled sequence combo keeps
                // its restored 3.
                ch->setCurrentIndex(4);
                Click(dlg, 1);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::RefPhase));
        }
        QCOMPARE(shown, 1);
        QCOMPARE(d.Kijun_ch, 4);
        QCOMPARE(d.Kijun_ch2, 3);
        {
            // Cancel with another channel chosen: the stored channel stays at 4.
            platform::DialogHookScope hook([&](QDialog& dlg) {
                Ctl<QComboBox>(dlg, 1054)->setCurrentIndex(9);
                Click(dlg, 2);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::RefPhase));
        }
        QCOMPARE(d.Kijun_ch, 4);
    }

    void optionsMapToSettingsAndRegistry() {
        Viewer v({WriteRecord("options.osc")});
        QVERIFY(v.ok);
        ViewerSettings& s = Store().Setting;
        s.PrnMode = 1;
        s.IsouMode = 0;
        // 7 matches no radio, so none of that group starts checked, and RadioWriteBack would keep
        // 7 if nothing were chosen. A click below replaces it with 1.
        s.SecondCycle = 7;  // out of range: no button, and OK keeps it... unless one is chosen
        s.JikoTime = 1;
        s.HenseiType = 2;
        // A stale profile value. It must already read 0 when the dialog opens.
        platform::WriteProfileInt("Settings", "SecCyc", 5);
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                [&] {
                    QCOMPARE(dlg.windowTitle(), QStringLiteral("Options"));
                    // The frame rewrote the stored "SecCyc" before the dialog opened.
                    QCOMPARE(platform::GetProfileInt("Settings", "SecCyc", -1), 0);
                    QVERIFY(Ctl<QRadioButton>(dlg, 9)->isChecked());
                    QVERIFY(Ctl<QRadioButton>(dlg, 1122)->isChecked());
                    QVERIFY(!Ctl<QRadioButton>(dlg, 1169)->isChecked());
                    QVERIFY(!Ctl<QRadioButton>(dlg, 1170)->isChecked());
                    QVERIFY(Ctl<QCheckBox>(dlg, 1128)->isChecked());
                    QVERIFY(Ctl<QRadioButton>(dlg, 1182)->isChecked());
                }();
                // These five clicks and OK together produce the settings checked below. That
                // includes turning off the checkbox that started checked.
                Click(dlg, 1120);
                Click(dlg, 1123);
                Click(dlg, 1170);
                Click(dlg, 1128);
                Click(dlg, 1181);
                Click(dlg, 1);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Options));
        }
        QCOMPARE(s.PrnMode, 0);
        QCOMPARE(s.IsouMode, 1);
        QCOMPARE(s.SecondCycle, 1);
        QCOMPARE(s.JikoTime, 0);
        QCOMPARE(s.HenseiType, 1);
        // OK writes each setting both to the store and to the "Settings" profile. HenseiType goes
        // to the registry key as the string "1".
        QCOMPARE(platform::GetProfileInt("Settings", "HCopy", -1), 0);
        QCOMPARE(platform::GetProfileInt("Settings", "Isou", -1), 1);
        QCOMPARE(platform::GetProfileInt("Settings", "JTime", -1), 0);
        QCOMPARE(platform::GetProfileInt("Settings", "SecCyc", -1), 1);
        std::string hensei;
        QVERIFY(platform::RegQueryString(kSettingsKey, "HenseiType", hensei));
        QCOMPARE(hensei, std::string("1"));
        {
            // Cancel after picking the radio that showed PrnMode 1 leaves the stored 0 from the
            // previous OK.
            platform::DialogHookScope hook([&](QDialog& dlg) {
                Click(dlg, 9);
                Click(dlg, 2);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Options));
        }
        QCOMPARE(s.PrnMode, 0);
    }

    void setPhaseRefusesUnusableChannelsByName() {
        Viewer v({WriteRecord("phase.osc")});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        ViewerState& d = st.Disp;
        st.Setting.Flag_SouName = 1;
        // -1 marks "no channel" in every column of every phase set.
        for (auto& set : d.SouDat)
            for (int32_t& c : set) c = -1;
        d.SouDat[0][0] = 0;
        // 42 lies outside -1..15, so ChannelListItem shows it as item 0, "-".
        d.SouDat[2][4] = 42;  // restored out of range: shown as "-"
        d.SouIndex[0] = 0;
        d.SouIndex[1] = 0;
        // SetIndexOf maps 12, outside 0..9, to set 0.
        d.SouIndex[2] = 12;  // restored out of range: set 0
        platform::FixedStrCopy(d.SouNameV[1], "Bus 2");
        // Unit 200 makes channel 5 fail CheckPhaseChannels. List item 6 is channel 5, since
        // ChannelOfItem subtracts one.
        st.Channels[5].Unit = 200;  // a recorder unit: not a phase
        d.KisekiFirst = 0;
        int32_t before[kPhaseSets][kSouDatEntries];
        // A snapshot of every set, so the Cancel case can prove that no byte changed.
        std::memcpy(before, d.SouDat, sizeof before);

        // Message boxes are recorded here instead of shown, so their count and text can be checked
        // while the dialog is still running.
        platform::MessageBoxRecorder boxes;
        // Cancel after edits: nothing reaches the record.
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                Ctl<QComboBox>(dlg, 1062)->setCurrentIndex(3);
                Click(dlg, 2);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::PhaseSeq));
        }
        QVERIFY(std::memcmp(before, d.SouDat, sizeof before) == 0);
        QCOMPARE(d.KisekiFirst, 0);

        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                QString labels;
                // The twelve column labels, in order, are the same sequence PhaseLabel gives for
                // scheme 1 in the rule tests.
                for (int id = 1171; id <= 1182; ++id) labels += Text(dlg, id) + " ";
                auto* main = Ctl<QComboBox>(dlg, 1041);
                auto* ia = Ctl<QComboBox>(dlg, 1065);
                [&] {
                    QCOMPARE(labels, QStringLiteral("Vr Vs Vt Vo Ir Is It Io Io Ir Is It "));
                    QCOMPARE(Ctl<QComboBox>(dlg, 1040)->itemText(1), QStringLiteral("Bus 2"));
                    QCOMPARE(Ctl<QComboBox>(dlg, 1042)->currentIndex(), 0);
                    QCOMPARE(Ctl<QComboBox>(dlg, 1052)->currentText(), QStringLiteral("1"));
                    // 17 items: "-" followed by the 16 stored channels. ChannelListItem(15) gives
                    // 16.
                    QCOMPARE(ia->count(), 17);
                    QCOMPARE(ia->currentIndex(), 0);
                }();
                // Channel 6 (a recorder unit) as main-feeder Ir, then another set: refused.
                ia->setCurrentIndex(6);
                // Changing the set first checks the columns on screen. Channel 5 is refused with
                // the column's name, the set combo returns to set 0, and the bad choice stays
                // visible for correction.
                main->setCurrentIndex(2);
                [&] {
                    QCOMPARE(boxes.Count(), size_t{1});
                    QCOMPARE(boxes.Last().text,
                             std::string("Cannot use the channel for main feeder Ir"));
                    QCOMPARE(main->currentIndex(), 0);  // back to the old set
                    QCOMPARE(ia->currentIndex(), 6);
                }();
                // OK fails as well and the dialog stays open.
                Click(dlg, 1);
                [&] {
                    QCOMPARE(boxes.Count(), size_t{2});
                    QVERIFY(dlg.result() != QDialog::Accepted);
                }();
                // A usable channel: switching stores it in the old set and shows the new one.
                ia->setCurrentIndex(3);
                main->setCurrentIndex(2);
                [&] {
                    QCOMPARE(boxes.Count(), size_t{2});
                    QCOMPARE(ia->currentIndex(), 0);  // set 2's entry 42 shows as "-"
                }();
                // This combo belongs to a group whose set is still 0. Item 8, channel 7, therefore
                // lands in set 0's column 11 rather than in set 2.
                Ctl<QComboBox>(dlg, 1072)->setCurrentIndex(8);
                Click(dlg, 1);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::PhaseSeq));
        }
        QCOMPARE(d.SouDat[0][4], 2);   // set 0 kept channel 3
        // Set 2 held the unreadable 42. It was shown as "-" and is now stored as -1.
        QCOMPARE(d.SouDat[2][4], -1);  // set 2 stored "-" for its unreadable entry
        QCOMPARE(d.SouDat[0][11], 7);  // other-feeder phase c of set 0
        QCOMPARE(d.SouIndex[1], 2);
        QCOMPARE(d.SouIndex[2], 0);
        // Only an accepted dialog sets KisekiFirst; the earlier Cancel left it at 0.
        QCOMPARE(d.KisekiFirst, 1);
    }

    void toolbarDialogShowsAndHides() {
        Viewer v({WriteRecord("toolbar.osc")});
        QVERIFY(v.ok);
        // Hiding toolbar 1 before the command shows up as its checkbox starting unchecked.
        v.frame()->ToolBar(1)->hide();
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                [&] {
                    QCOMPARE(dlg.windowTitle(), QStringLiteral("Toolbar"));
                    QVERIFY(Ctl<QCheckBox>(dlg, 1021)->isChecked());
                    QVERIFY(!Ctl<QCheckBox>(dlg, 1020)->isChecked());
                    QVERIFY(Ctl<QCheckBox>(dlg, 1024)->isChecked());
                }();
                Click(dlg, 1020);
                Click(dlg, 1024);
                Click(dlg, 1);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Toolbars));
        }
        // After the two clicks and OK, toolbar 1 is shown again and toolbar 2 is hidden, while
        // toolbar 0 is untouched.
        QVERIFY(!v.frame()->ToolBar(0)->isHidden());
        QVERIFY(!v.frame()->ToolBar(1)->isHidden());
        QVERIFY(v.frame()->ToolBar(2)->isHidden());
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                // The toggle is made but Cancel is pressed, so toolbar 0 stays shown.
                Click(dlg, 1021);
                Click(dlg, 2);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Toolbars));
        }
        QVERIFY(!v.frame()->ToolBar(0)->isHidden());
    }

    void editCheckTakesTypedSingleByteTextOnly() {
        QWidget top;
        // Owned by top, which deletes it when the test leaves.
        auto* e = new CEditCheck(&top);
        top.show();
        // Keys and focus go to the field only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        e->setFocus();
        // Typed characters, as the keyboard delivers them (no key code for the non-ASCII ones).
        for (QChar c : QStringLiteral("ab\u3042c\uFF71\u00E9")) {
            // ASCII characters carry their upper-case letter as the key code, which matches Qt's
            // Key_A..Key_Z. Other characters carry only text. The field keeps a, b, c and the
            // half-width katakana, and drops the hiragana (two CP932 bytes) and the é, which has
            // no CP932 form.
            QKeyEvent press(QEvent::KeyPress, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : 0,
                            Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(e, &press);
        }
        QCOMPARE(e->text(), QStringLiteral("abc\uFF71"));

        // Both the clipboard and the selection hold text that would be easy to spot. Whichever
        // route below tried to paste, the text would then show in the field.
        QApplication::clipboard()->setText(QStringLiteral("PASTED"));
        QApplication::clipboard()->setText(QStringLiteral("SELECTED"), QClipboard::Selection);
        QTest::keySequence(e, QKeySequence::Paste);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(e, Qt::MiddleButton, {}, QPoint(5, 5));
        QTest::mouseClick(e, Qt::RightButton, {}, QPoint(5, 5));
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5));
        // The event counts as handled only if no menu is built. The next line checks that no menu
        // or popup exists.
        QVERIFY(!QCoreApplication::sendEvent(e, &menu) || menu.isAccepted());
        QVERIFY(top.findChildren<QMenu*>().isEmpty() &&
                QApplication::activePopupWidget() == nullptr);
        QVERIFY(!e->acceptDrops());
        QMimeData mime;
        mime.setText(QStringLiteral("DROPPED"));
        // The drop is sent directly even though drops are off, to show it still leaves the text
        // unchanged.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &drop);
        QCOMPARE(e->text(), QStringLiteral("abc\uFF71"));

        // Copy still works.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc\uFF71"));
        QVERIFY(!e->testAttribute(Qt::WA_InputMethodEnabled));
    }

    void propertyShowsTheRecordAndChecksTheComment() {
        Viewer v({WriteRecord("property.osc")});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        // With the power-company flag at 0, the trigger text is the plain table entry rather than
        // "----".
        st.Setting.Flag_Denryoku = 0;
        st.Setting.bModified = 0;
        platform::MessageBoxRecorder boxes;
        // Cancel: the comment stays and the record is not marked.
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                // Ids are looked up per dialog, so 1062 names this edit field here and a combo in
                // the phase dialog.
                auto* edit = Ctl<CEditCheck>(dlg, 1062);
                [&] {
                    QVERIFY(edit);
                    QCOMPARE(dlg.objectName(), QStringLiteral("160"));
                    QCOMPARE(edit->text(), QStringLiteral("first comment"));
                    QCOMPARE(Text(dlg, 1153), QStringLiteral("Line trigger 3ch-4ch"));
                    QCOMPARE(Text(dlg, 1063), QStringLiteral("4800Hz"));
                    QCOMPARE(Text(dlg, 1061), QStringLiteral("2.00sec"));
                    QCOMPARE(Text(dlg, 1059),
                             QString::fromStdString(platform::FixedStr(st.Header.SSName)));
                    // The trigger time ends in the sample fraction 2400 / 4800 = 0.5 s.
                    QVERIFY(Text(dlg, 1057).endsWith(QStringLiteral(".5000")));
                }();
                edit->clear();
                // Typed through the key path, so the text goes through the single-byte filter.
                QTest::keyClicks(edit, QStringLiteral("changed"));
                Click(dlg, 2);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Property));
        }
        QCOMPARE(platform::FixedStr(st.Header.Comment), std::string("first comment"));
        QCOMPARE(st.Setting.bModified, 0);

        // 41 bytes are refused with the message, 40 are taken.
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                auto* edit = Ctl<CEditCheck>(dlg, 1062);
                edit->clear();
                // 41 bytes fail CommentFits. OK shows the message and keeps the dialog open with
                // the text as typed.
                QTest::keyClicks(edit, QString(41, QLatin1Char('x')));
                Click(dlg, 1);
                [&] {
                    QCOMPARE(boxes.Count(), size_t{1});
                    QCOMPARE(boxes.Last().text,
                             std::string("Comment can be entered by \n 40 digit \n or few"));
                    QVERIFY(dlg.result() != QDialog::Accepted);
                    QCOMPARE(edit->text().size(), 41);
                }();
                // One backspace brings the text to 40 bytes, which fits. OK then accepts it
                // without a second message.
                QTest::keyClick(edit, Qt::Key_Backspace);
                Click(dlg, 1);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Property));
        }
        QCOMPARE(boxes.Count(), size_t{1});
        QCOMPARE(platform::FixedStr(st.Header.Comment), std::string(40, 'x'));
        // The accepted comment marks the record modified. The earlier Cancel left the mark at 0.
        QCOMPARE(st.Setting.bModified, 1);
    }

    void setElementRoundTrip() {
        Viewer v({WriteRecord("element.osc")});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        st.Setting.bModified = 0;
        // Snapshots taken before any sheet opens, used to prove that Cancel leaves them byte for
        // byte.
        const OscChannelRecord ch2 = st.Channels[2];
        const int16_t sample0 = st.Analog[0][100];
        const RelayElementRecord relay0 = st.Relay[0];
        int sheets = 0;

        // Cancel in the sheet, then in the property dialog: nothing changes.
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                if (auto* sheet = qobject_cast<CYousoSheet*>(&dlg)) {
                    ++sheets;
                    sheet->m_acPage.data.channels[2].Line = 9;
                    return int(QDialog::Rejected);
                }
                // Button 4 of the property dialog runs the element sheet. That calls this same
                // hook again from inside, which is why the hook first tests for a sheet.
                Click(dlg, 4);
                Click(dlg, 2);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Property));
        }
        QCOMPARE(sheets, 1);
        QVERIFY(std::memcmp(&ch2, &st.Channels[2], sizeof ch2) == 0);
        QCOMPARE(st.Setting.bModified, 0);

        // OK: channel 3 moves to another element and line, channel 1's polarity flips; the relay
        // edits of the same sheet are thrown away.
        int32_t souDatBefore[kPhaseSets][kSouDatEntries];
        std::memcpy(souDatBefore, st.Disp.SouDat, sizeof souDatBefore);
        // Any element number different from the current one, so the move is visible.
        const uint16_t newElem = ch2.Elem == 1 ? 2 : 1;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                if (auto* sheet = qobject_cast<CYousoSheet*>(&dlg)) {
                    ++sheets;
                    [&] {
                        QCOMPARE(sheet->windowTitle(), QStringLiteral("Set Element"));
                        QCOMPARE(sheet->pageCount(), 2);
                        QCOMPARE(
                            QString::fromStdString(sheet->m_acPage.data.title),
                            QStringLiteral("Substation name:%1    Group name:%2")
                                .arg(QString::fromStdString(platform::FixedStr(st.Header.SSName)),
                                     QString::fromStdString(
                                         platform::FixedStr(st.Header.GroupName))));
                        // Both pages get the element-sheet title, with four spaces between the two
                        // names.
                        QCOMPARE(sheet->m_dcPage.data.title, sheet->m_acPage.data.title);
                        QVERIFY(std::memcmp(&sheet->m_acPage.data.channels[2], &ch2, sizeof ch2) ==
                                0);
                        // DC row k is store channel 16 + k. That is why the DC edit of row 3 lands
                        // on channel 19.
                        QVERIFY(std::memcmp(&sheet->m_dcPage.data.channels[0], &st.Channels[16],
                                            sizeof ch2) == 0);
                    }();
                    sheet->m_acPage.data.channels[2].Elem = newElem;
                    sheet->m_acPage.data.channels[2].Line = 2;
                    // Flipping channel 0's polarity negates its samples on OK. -32768 has no int16
                    // negation, so it is expected as 32767.
                    sheet->m_acPage.data.channels[0].Pole ^= 1;
                    sheet->m_dcPage.data.channels[3].Elem = 7;
                    // The relay page's edits are not written back by this sheet. The relay record
                    // is expected unchanged.
                    sheet->m_ryPage.data.relays[0][0].type = 5;
                    return int(QDialog::Accepted);
                }
                Click(dlg, 4);
                Click(dlg, 1);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Property));
        }
        QCOMPARE(sheets, 2);
        QCOMPARE(st.Channels[2].Elem, newElem);
        QCOMPARE(st.Channels[2].Line, uint16_t{2});
        QCOMPARE(st.Channels[16 + 3].Elem, uint16_t{7});
        QCOMPARE(st.Setting.bModified, 1);
        QCOMPARE(st.Analog[0][100], int16_t(sample0 == -32768 ? 32767 : -sample0));
        QVERIFY(std::memcmp(&relay0, &st.Relay[0], sizeof relay0) == 0);
        // The phase sets follow the new assignment: rebuilding them again changes nothing.
        int32_t souDatAfter[kPhaseSets][kSouDatEntries];
        std::memcpy(souDatAfter, st.Disp.SouDat, sizeof souDatAfter);
        QVERIFY(std::memcmp(souDatBefore, souDatAfter, sizeof souDatAfter) != 0);
        // The sets were rebuilt from the new channel assignment. Building them again gives the
        // same bytes.
        BuildPhaseSetsFromChannels();
        QVERIFY(std::memcmp(souDatAfter, st.Disp.SouDat, sizeof souDatAfter) == 0);

        // Sheet OK, property Cancel: the records stay changed and the samples follow them.
        st.Setting.bModified = 0;
        const int16_t sample1 = st.Analog[1][200];
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                if (auto* sheet = qobject_cast<CYousoSheet*>(&dlg)) {
                    // The sheet's OK writes at once. Cancelling the property dialog afterwards
                    // does not undo the flip, the negated samples or the modified mark.
                    sheet->m_acPage.data.channels[1].Pole ^= 1;
                    return int(QDialog::Accepted);
                }
                Click(dlg, 4);
                Click(dlg, 2);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Property));
        }
        QCOMPARE(st.Setting.bModified, 1);
        QCOMPARE(st.Analog[1][200], int16_t(sample1 == -32768 ? 32767 : -sample1));
    }

    // The recorder's own colour codes (1-7 on AC channels, 9 on a DC channel, which the DC
    // combo does not name) survive the element sheet when each row's editor is closed with an
    // unchanged OK, through a save and a reading of the saved file.
    void unchangedOkKeepsTheRecordersColourCodes() {
        Viewer v({WriteRecord("colours.osc")});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        // Colour codes 1..7 on the first seven AC channels and 9 on DC row 0.
        for (int c = 0; c < 7; ++c) st.Channels[c].color = uint8_t(c + 1);
        st.Channels[kAnalogChannels].color = 9;
        int editors = 0;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                if (auto* sheet = qobject_cast<CYousoSheet*>(&dlg)) {
                    sheet->show();
                    for (int row = 0; row < 7; ++row) {
                        CAcList* ac = sheet->m_acPage.list();
                        ac->setCurrentItem(ac->topLevelItem(row));
                        // Button 1000 opens the row editor (named 130) for the current row. Seven
                        // AC rows and one DC row give the eight editors counted.
                        Click(sheet->m_acPage, 1000);
                    }
                    sheet->tabs()->setCurrentIndex(1);
                    CDcList* dc = sheet->m_dcPage.list();
                    dc->setCurrentItem(dc->topLevelItem(0));
                    Click(sheet->m_dcPage, 1009);
                    Click(*sheet, 1);
                    return sheet->result();
                }
                // Row editors are accepted untouched. The check is that an unchanged OK writes
                // back the code it was given, including 9, which the DC combo does not list.
                if (dlg.objectName() == "130" || dlg.objectName() == "132") {
                    ++editors;
                    Click(dlg, 1);  // OK, nothing changed
                    return dlg.result();
                }
                Click(dlg, 4);
                Click(dlg, 1);
                return dlg.result();
            });
            QVERIFY(v.frame()->RunCommand(cmd::Property));
        }
        QCOMPARE(editors, 8);
        const std::string saved = g_dir + "colours_saved.osc";
        QVERIFY(v.frame()->GetTemplate()->SaveAs(saved));
        // Clearing the colours in memory means only the saved file can bring them back when it is
        // reread.
        for (OscChannelRecord& r : st.Channels) r.color = 0;
        SilentSink sink;
        QVERIFY(OscFileReader(sink).LoadFile(saved));
        for (int c = 0; c < 7; ++c) QCOMPARE(int(Store().Channels[c].color), c + 1);
        QCOMPARE(int(Store().Channels[kAnalogChannels].color), 9);
    }

    void relayPageOpensOnTheRequestedRegistration() {
        // The relay page itself, shown on the registration the locus window asks for; the
        // registration the user then picks on it comes back in the answer.
        Viewer v({WriteRecord("relay_page.osc")});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        // -1 empties every relay slot. Registration 2 then holds one relay and registration 1
        // holds two, so the list length shows which registration is current.
        for (auto& slot : st.Relay) slot.type = -1;
        st.Relay[2 * kRelaysPerRegistration].type = 3;
        st.Relay[1 * kRelaysPerRegistration].type = 0;
        st.Relay[1 * kRelaysPerRegistration + 1].type = 1;
        platform::FixedStrCopy(st.RelayName[1], "Line B");
        platform::FixedStrCopy(st.RelayName[2], "Line C");
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                auto* sheet = qobject_cast<CYousoSheet*>(&dlg);
                if (!sheet) return int(QDialog::Rejected);
                [&] {
                    sheet->show();
                    QVERIFY(QTest::qWaitForWindowExposed(sheet));
                    auto* combo = Ctl<QComboBox>(sheet->m_ryPage, 1015);
                    auto* list = Ctl<QListWidget>(sheet->m_ryPage, 1016);
                    QVERIFY(combo && list);
                    QCOMPARE(combo->currentIndex(), 2);
                    QCOMPARE(combo->currentText(), QStringLiteral("Line C"));
                    QCOMPARE(list->count(), 1);
                    QVERIFY(list->item(0)->text().startsWith(QStringLiteral("44SM-1")));
                    combo->setFocus();
                    // Up moves the combo to registration 1, and the list refills with its two
                    // relays.
                    QTest::keyClick(combo, Qt::Key_Up);
                    QCOMPARE(list->count(), 2);
                }();
                Click(*sheet, 1);
                return sheet->result();
            });
            // The wParam is the registration to open.
            const intptr_t r = platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS, 2, 0);
            // Both this request and the one in the next test give 0x10001, after an Up press from
            // registration 2 and after a sheet that set its registration to 1.
            QCOMPARE(r, intptr_t{0x10001});
        }
        // Moving around the page without editing leaves registration 2's relay as it was.
        QCOMPARE(int(st.Relay[2 * kRelaysPerRegistration].type), 3);
    }

    void relaySheetRequestFromTheLocusWindow() {
        Viewer v({WriteRecord("relay.osc")});
        QVERIFY(v.ok);
        RecordStore& st = Store();
        st.Setting.bModified = 0;
        st.Setting.Flag_Language = 1;
        const RelayElementRecord before = st.Relay[2 * kRelaysPerRegistration + 1];
        int opened = 0;
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                auto* sheet = qobject_cast<CYousoSheet*>(&dlg);
                ++opened;
                [&] {
                    QVERIFY(sheet);
                    QCOMPARE(sheet->windowTitle(), QStringLiteral("Property"));
                    QCOMPARE(sheet->pageCount(), 1);
                    // The sheet opens on the registration sent as wParam.
                    QCOMPARE(sheet->m_ryPage.data.registration, 2);
                    QVERIFY(QString::fromStdString(sheet->m_ryPage.data.title)
                                .startsWith(QStringLiteral("Substation name:")));
                    QCOMPARE(std::string(sheet->m_ryPage.data.names[0]),
                             std::string(st.RelayName[0]));
                }();
                // Page cell [registration][slot] maps to store index registration *
                // kRelaysPerRegistration + slot. Cell [2][1] therefore lands in Relay[2 *
                // kRelaysPerRegistration + 1].
                sheet->m_ryPage.data.relays[2][1].type = 3;
                sheet->m_ryPage.data.relays[2][1].value[0] = 12.5;
                std::strcpy(sheet->m_ryPage.data.names[2], "Line A");
                sheet->m_ryPage.data.registration = 1;
                return int(QDialog::Accepted);
            });
            const intptr_t r = platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS, 2, 0);
            QCOMPARE(r, intptr_t{0x10001});
        }
        QCOMPARE(opened, 1);
        QCOMPARE(int(st.Relay[2 * kRelaysPerRegistration + 1].type), 3);
        QCOMPARE(st.Relay[2 * kRelaysPerRegistration + 1].value[0], 12.5);
        QCOMPARE(std::string(st.RelayName[2]), std::string("Line A"));
        // OK writes the relays and names but leaves the modified mark alone.
        QCOMPARE(st.Setting.bModified, 0);  // the locus window marks the record itself

        // Cancel returns 0 and changes nothing; a registration outside 0..3 opens nothing.
        const RelayElementRecord kept = st.Relay[0];
        {
            platform::DialogHookScope hook([&](QDialog& dlg) {
                ++opened;
                qobject_cast<CYousoSheet*>(&dlg)->m_ryPage.data.relays[0][0].type = 9;
                return int(QDialog::Rejected);
            });
            // Registration 0 opens a sheet, which the hook rejects, so the request returns 0. The
            // three requests after it open nothing at all, as the final count of 2 shows.
            QCOMPARE(platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS, 0, 0), intptr_t{0});
            QCOMPARE(platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS, 4, 0), intptr_t{0});
            QCOMPARE(platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS, uintptr_t(-1), 0),
                     intptr_t{0});
            // The low 32 bits read 2, but the whole value is out of range. Nothing is opened, so
            // the value is not cut down to 2.
            QCOMPARE(platform::SendMessage(v.frame(), WM_EDIT_RELAY_ELEMENTS,
                                           uintptr_t(0x100000002ULL), 0),
                     intptr_t{0});
        }
        QCOMPARE(opened, 2);
        QVERIFY(std::memcmp(&kept, &st.Relay[0], sizeof kept) == 0);
        (void)before;
    }
};

// Creates the application object and runs every slot. The moc include provides the meta-object for
// the Q_OBJECT class defined in this file.
QTEST_MAIN(DialogsTest)
#include "dialogs_qtest.moc"
