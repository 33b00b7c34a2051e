// The viewer's plug-in host driven through in-process fake plug-ins (function pointers in the
// slot table, no library loaded).
#include <QAction>
#include <QMenu>
#include <QWidget>
#include <QtTest/QtTest>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/MessageBox.h"
#include "plugin/DlgHostData.h"
#include "viewer/PluginHost.h"

namespace {

// Number of fake plug-ins that can fill slots; g_cfg and the other per-slot arrays are sized by
// it.
constexpr int kFakes = 6;

// Behaviour of one fake: kind is what Init returns and what the menu order sorts on, name is
// copied into the host's name buffer, and the remaining fields set what Cmd returns for codes 4, 5
// and 6.
struct FakeConfig {
    int kind = 11;
    std::string name;
    bool writeFullBuffer = false;  // writes 32 non-zero bytes, no terminator
    bool windowOpen = false;       // answer to code 4
    int answer5 = 1;
    int answer6 = 0;
};

// Per-slot state indexed by K, since the fakes are plain static functions with no object to carry
// it; g_log collects every call as K:init, K:cmdN or K:msgN in call order.
FakeConfig g_cfg[kFakes];
std::vector<std::string> g_log;
bool g_bufferWasZero[kFakes];
void* g_hostSeen[kFakes];
const DlgHostData* g_dataSeen[kFakes];

// Each K yields a distinct set of static functions, so every slot in the table has its own
// entry-point addresses.
template <int K>
struct Fake {
    static int Init(void* host, char* name, DlgHostData* data) {
        g_log.push_back(std::to_string(K) + ":init");
        // Scans the whole name buffer before writing, to check that the host hands it over zeroed.
        g_bufferWasZero[K] = true;
        for (int i = 0; i < kPluginNameSize; ++i)
            if (name[i] != 0) g_bufferWasZero[K] = false;
        g_hostSeen[K] = host;
        g_dataSeen[K] = data;
        // The full-buffer write leaves no terminator, so the host must cut the text itself;
        // otherwise strncpy stops one byte short and the host's last zero byte stays.
        if (g_cfg[K].writeFullBuffer)
            std::memset(name, 'x', kPluginNameSize);
        else
            std::strncpy(name, g_cfg[K].name.c_str(), kPluginNameSize - 1);
        return g_cfg[K].kind;
    }
    static int Cmd(int code) {
        g_log.push_back(std::to_string(K) + ":cmd" + std::to_string(code));
        if (code == 4) return g_cfg[K].windowOpen ? 1 : 0;
        if (code == 5) return g_cfg[K].answer5;
        if (code == 6) return g_cfg[K].answer6;
        return 1;
    }
    static int Msg(int code) {
        g_log.push_back(std::to_string(K) + ":msg" + std::to_string(code));
        return 1;
    }
};

template <int K>
PluginSlot SlotOf() {
    return PluginSlot{"fake" + std::to_string(K), nullptr, reinterpret_cast<void*>(&Fake<K>::Cmd),
                      reinterpret_cast<void*>(&Fake<K>::Init),
                      reinterpret_cast<void*>(&Fake<K>::Msg)};
}

std::vector<PluginSlot> Slots(int count) {
    const PluginSlot all[kFakes] = {SlotOf<0>(), SlotOf<1>(), SlotOf<2>(),
                                    SlotOf<3>(), SlotOf<4>(), SlotOf<5>()};
    return std::vector<PluginSlot>(all, all + count);
}

// "text=id" per item, "-" per separator.
QStringList MenuItems(const QMenu& m) {
    QStringList out;
    for (QAction* a : m.actions())
        out << (a->isSeparator() ? QStringLiteral("-")
                                 : a->text() + "=" + QString::number(a->data().toInt()));
    return out;
}

std::vector<std::string> Log() { return g_log; }

}  // namespace

class PluginHostTest : public QObject {
    Q_OBJECT

    QWidget* frame_ = nullptr;
    QMenu* menu_ = nullptr;

    // Discovery order kinds; names "k<kind>".
    void Start(std::vector<int> kinds) {
        // Reset before configuring so nothing from an earlier test remains; every config is
        // cleared, then slot k gets kind kinds[k] and name k<kind>.
        PluginHost::Reset();
        for (int k = 0; k < kFakes; ++k) g_cfg[k] = FakeConfig{};
        for (size_t k = 0; k < kinds.size(); ++k) {
            g_cfg[k].kind = kinds[k];
            g_cfg[k].name = "k" + std::to_string(kinds[k]);
        }
        // FileExist 1 lets plug-in commands run unless a test clears it.
        Store().Disp.FileExist = 1;
        PluginHost::SetDiscovered(Slots(static_cast<int>(kinds.size())));
        PluginHost::FillHostData();
        // The previous menu is deleted and a fresh one built, and the log is cleared just before
        // OnFrameCreated so it holds only the start-up calls.
        delete menu_;
        menu_ = new QMenu(QStringLiteral("&Analyze"));
        g_log.clear();
        PluginHost::OnFrameCreated(frame_, menu_);
    }

private slots:
    // One frame widget is shared by all tests and passed to plug-ins as the host pointer.
    void initTestCase() { frame_ = new QWidget; }
    void cleanupTestCase() {
        delete menu_;
        delete frame_;
    }

    void menuOrderKeepsIdsBySlot() {
        // Slot k gets id 1104 + k: k25=1104, k11=1105, k91=1106, k14=1107; sorted by kind (11, 14,
        // 25, 91) the order is slots 1, 3, 0, 2, with a separator between 14 and 25 and between 25
        // and 91 but not between 11 and 14.
        Start({25, 11, 91, 14});
        QCOMPARE(MenuItems(*menu_),
                 (QStringList{"k11=1105", "k14=1107", "-", "k25=1104", "-", "k91=1106"}));
        // Every slot initialised in slot order with the frame and the table, then told its id.
        QCOMPARE(Log(),
                 (std::vector<std::string>{"0:init", "1:init", "2:init", "3:init", "0:msg1104",
                                           "1:msg1105", "2:msg1106", "3:msg1107"}));
        for (int k = 0; k < 4; ++k) {
            // Each Init receives the frame as a QObject* and the host's own table pointer.
            QCOMPARE(g_hostSeen[k], static_cast<void*>(static_cast<QObject*>(frame_)));
            QCOMPARE(g_dataSeen[k], PluginHost::HostData());
        }
        QCOMPARE(PluginHost::MenuOrder(), (std::vector<int>{1, 3, 0, 2}));
        QCOMPARE(Store().Setting.nAnalysis, 4);
    }

    void equalKindsKeepDiscoveryOrder() {
        // Slots 1, 2 and 4 share kind 11 and stay in slot order, so ties keep discovery order.
        Start({12, 11, 11, 13, 11});
        QCOMPARE(MenuItems(*menu_),
                 (QStringList{"k11=1105", "k11=1106", "k11=1108", "k12=1104", "k13=1107"}));
    }

    void nameBufferZeroedAndTerminated() {
        // Start is not used here, so the two slots keep exactly the configs set below.
        PluginHost::Reset();
        g_cfg[0] = FakeConfig{};
        g_cfg[0].kind = 0;  // failed initialisation writes nothing
        g_cfg[1] = FakeConfig{};
        g_cfg[1].writeFullBuffer = true;
        PluginHost::SetDiscovered(Slots(2));
        QMenu menu;
        PluginHost::OnFrameCreated(frame_, &menu);
        QVERIFY(g_bufferWasZero[0]);
        QVERIFY(g_bufferWasZero[1]);
        // The kind-0 slot still gets an entry, sorted first with empty text; the unterminated
        // 32-byte name comes back as 31 characters.
        QCOMPARE(PluginHost::MenuText(0), std::string());
        QCOMPARE(PluginHost::MenuText(1), std::string(31, 'x'));
        // The failed plug-in is listed first, with its empty text.
        QCOMPARE(MenuItems(menu), (QStringList{"=1104", "-", QString(31, 'x') + "=1105"}));
    }

    void commandsCursorAndClose() {
        Start({11, 14, 21, 25, 91});
        g_log.clear();
        // Five slots use ids 1104 to 1108, so 1103 and 1109 are not plug-in commands.
        QVERIFY(PluginHost::IsPluginCommand(1108));
        QVERIFY(!PluginHost::IsPluginCommand(1109));
        QVERIFY(!PluginHost::IsPluginCommand(1103));
        // Id 1105 runs slot 1 with code 1; the second run, made while FileExist is 0, adds nothing
        // to the log.
        PluginHost::RunPluginCommand(1105);
        Store().Disp.FileExist = 0;
        QVERIFY(!PluginHost::IsPluginCommandEnabled(1105));
        PluginHost::RunPluginCommand(1105);  // no record: nothing runs
        Store().Disp.FileExist = 1;
        QCOMPARE(Log(), (std::vector<std::string>{"1:cmd1"}));

        g_log.clear();
        // A cursor move sends message 1 to every slot in slot order.
        PluginHost::NotifyCursorMoved();
        QCOMPARE(Log(),
                 (std::vector<std::string>{"0:msg1", "1:msg1", "2:msg1", "3:msg1", "4:msg1"}));

        // 1104 + 5 with five slots in use is not a plug-in's id.
        g_log.clear();
        QVERIFY(!PluginHost::OnPluginClosed(1104 + 5));
        QVERIFY(!PluginHost::OnPluginClosed(0));
        QVERIFY(Log().empty());
        // Closing id 1106 passes code 2 to slot 2 alone.
        QVERIFY(PluginHost::OnPluginClosed(1106));
        QCOMPARE(Log(), (std::vector<std::string>{"2:cmd2"}));

        g_log.clear();
        // Every slot gets code 2 except slot 2, whose kind 21 gets code 12.
        PluginHost::CloseResultWindows();
        QCOMPARE(Log(),
                 (std::vector<std::string>{"0:cmd2", "1:cmd2", "2:cmd12", "3:cmd2", "4:cmd2"}));

        g_log.clear();
        // Shutdown sends code 3 to each slot; afterwards even a second Shutdown reaches none.
        PluginHost::Shutdown();
        QCOMPARE(Log(),
                 (std::vector<std::string>{"0:cmd3", "1:cmd3", "2:cmd3", "3:cmd3", "4:cmd3"}));
        // Nothing reaches a plug-in after its shut-down.
        g_log.clear();
        PluginHost::Shutdown();
        PluginHost::NotifyCursorMoved();
        PluginHost::RunPluginCommand(1104);
        QVERIFY(!PluginHost::OnPluginClosed(1104));
        QVERIFY(Log().empty());
    }

    void noPluginsNoMenu() {
        PluginHost::Reset();
        PluginHost::SetDiscovered({});
        QMenu menu;
        PluginHost::OnFrameCreated(frame_, &menu);
        QVERIFY(menu.actions().isEmpty());
        QVERIFY(!PluginHost::IsPluginCommand(1104));
        QCOMPARE(PluginHost::RefPhaseMask(false), 0);
    }

    void refPhaseAsksKinds11And21() {
        // Kinds 11, 21, 25, 21: only the kind-11 and kind-21 slots 0, 1 and 3 are asked code 4,
        // and slot 2's kind 25 is skipped.
        Start({11, 21, 25, 21});
        bool ran = false;
        auto dialog = [&](int32_t& ch, int32_t& ch2, int mask) {
            ran = true;
            ch = 5;
            ch2 = 2;
            return mask != 0;
        };
        // No window anywhere: nothing happens.
        g_log.clear();
        // No slot answers that its window is open, so SetRefPhase returns false without calling
        // the dialog.
        QVERIFY(!PluginHost::SetRefPhase(false, dialog));
        QVERIFY(!ran);
        QCOMPARE(Log(), (std::vector<std::string>{"0:cmd4", "1:cmd4", "3:cmd4"}));

        // With no window open, true gives mask 1; once slot 3 answers open, false gives 2 and true
        // gives 3.
        QCOMPARE(PluginHost::RefPhaseMask(true), 1);
        g_cfg[3].windowOpen = true;
        QCOMPARE(PluginHost::RefPhaseMask(false), 2);
        QCOMPARE(PluginHost::RefPhaseMask(true), 3);

        Store().Disp.Kijun_ch = 0;
        Store().Disp.Kijun_ch2 = 0;
        int maskSeen = -1;
        // The dialog receives mask 2, and the two values it writes become Kijun_ch and Kijun_ch2.
        QVERIFY(PluginHost::SetRefPhase(false, [&](int32_t& ch, int32_t& ch2, int mask) {
            maskSeen = mask;
            ch = 4;
            ch2 = 6;
            return true;
        }));
        QCOMPARE(maskSeen, 2);
        QCOMPARE(Store().Disp.Kijun_ch, 4);
        QCOMPARE(Store().Disp.Kijun_ch2, 6);
        // Cancel keeps the values.
        QVERIFY(!PluginHost::SetRefPhase(true, [](int32_t& ch, int32_t& ch2, int) {
            ch = ch2 = 1;
            return false;
        }));
        QCOMPARE(Store().Disp.Kijun_ch, 4);
    }

    void phaseSequenceWithoutLocusWindow() {
        Start({11, 25});
        // Records message boxes so their count and text can be checked without showing them.
        platform::MessageBoxRecorder boxes;
        Store().Disp.SouIndex[0] = 0;
        g_log.clear();
        bool after = false;
        // The edit puts 3 in the tables' SouIndex[0]; on acceptance it reaches the store, the
        // refresh callback runs and KisekiFirst becomes 1.
        QVERIFY(PluginHost::SetPhaseSequence(
            [](PluginHost::PhaseSequenceTables& t) {
                t.SouIndex[0] = 3;
                return true;
            },
            [&] { after = true; }, frame_));
        QVERIFY(after);
        QCOMPARE(Store().Disp.SouIndex[0], 3);
        QCOMPARE(Store().Disp.KisekiFirst, 1);
        // Only the window queries; no plug-in is told anything and no message appears.
        QCOMPARE(Log(), (std::vector<std::string>{"1:cmd4", "1:cmd4"}));
        QCOMPARE(boxes.Count(), size_t(0));
    }

    void phaseSequenceWithLocusWindow() {
        // Kinds 25, 11, 25: only the kind-25 slots 0 and 2 are asked code 4, and only slot 2,
        // whose window is open, is asked codes 5 and 6.
        Start({25, 11, 25});
        g_cfg[2].windowOpen = true;  // the second locus plug-in has the open window
        g_cfg[2].answer6 = 0;
        g_cfg[2].answer5 = 0;
        platform::MessageBoxRecorder boxes;
        Store().Disp.KisekiFirst = 0;
        Store().Disp.SouIndex[0] = 0;
        g_log.clear();
        QVERIFY(!PluginHost::SetPhaseSequence(
            [](PluginHost::PhaseSequenceTables& t) {
                t.SouIndex[0] = 7;
                return false;  // Cancel
            },
            [] { QFAIL("no refresh after Cancel"); }, frame_));
        // Cancel leaves the store's SouIndex at 0 and the refresh callback uncalled.
        QCOMPARE(Store().Disp.SouIndex[0], 0);
        // Code 6 answered 0: not asked to repaint; code 5 answered 0: the message.
        QCOMPARE(Log(), (std::vector<std::string>{"0:cmd4", "2:cmd4", "2:cmd5", "0:cmd4", "2:cmd4",
                                                  "2:cmd6", "2:cmd5"}));
        QCOMPARE(Store().Disp.KisekiFirst, 0);
        QCOMPARE(boxes.Count(), size_t(1));
        QCOMPARE(boxes.Last().text, std::string("Unregisitered item is included in phases measured "
                                                "phase\nChange a phase measuring"));

        // A locus window that wants to recompute is repainted; a usable phase gives no message.
        g_cfg[2].answer6 = 1;
        g_cfg[2].answer5 = 1;
        boxes.Clear();
        g_log.clear();
        PluginHost::SetPhaseSequence([](PluginHost::PhaseSequenceTables&) { return false; },
                                     nullptr, frame_);
        QCOMPARE(Log(), (std::vector<std::string>{"0:cmd4", "2:cmd4", "2:cmd5", "0:cmd4", "2:cmd4",
                                                  "2:cmd6", "2:msg1", "2:cmd5"}));
        QCOMPARE(Store().Disp.KisekiFirst, 1);
        QCOMPARE(boxes.Count(), size_t(0));
    }

    void relaySheetRequest() {
        PluginHost::Reset();
        QCOMPARE(PluginHost::OnEditRelayElements(2), intptr_t(0));
        int seen = -1;
        // The runner receives the register value and its return value is handed back unchanged.
        PluginHost::SetRelaySheetRunner([&](int reg) {
            seen = reg;
            return intptr_t(0x10000 | 3);
        });
        QCOMPARE(PluginHost::OnEditRelayElements(2), intptr_t(0x10003));
        QCOMPARE(seen, 2);
        // Only a whole value of 0 to 3 reaches the sheet; no part of a larger one does.
        const struct {
            uintptr_t wParam;
            int reaches;  // -1: refused with 0
        } cases[] = {
            {0, 0},
            {3, 3},
            {4, -1},
            {uintptr_t(0x100000002ULL), -1},
            {uintptr_t(0x80000001ULL), -1},
            {uintptr_t(-1), -1},
        };
        // Values whose low bits alone would be in range, such as 0x100000002 or 0x80000001, are
        // refused as a whole.
        for (const auto& c : cases) {
            seen = -1;
            const intptr_t r = PluginHost::OnEditRelayElements(c.wParam);
            QCOMPARE(seen, c.reaches);
            QCOMPARE(r, c.reaches < 0 ? intptr_t(0) : intptr_t(0x10003));
        }
        // Cleared because the runner captures the local seen by reference, which ends with this
        // test.
        PluginHost::SetRelaySheetRunner(nullptr);
    }

    // The host table holds addresses into the store, not copies: relay entry 8 * 3 + 7 is
    // Relay[31], computedRecord7 is Channels[55], and the command ids are fixed numbers.
    void hostTablePointsIntoTheStore() {
        PluginHost::Reset();
        PluginHost::FillHostData();
        const DlgHostData* d = PluginHost::HostData();
        RecordStore& st = Store();
        QCOMPARE(d->analog[15], st.Analog[15]);
        QCOMPARE(d->startIndex[47], &st.StartIndex[47]);
        QCOMPARE(d->channel[3], &st.Channels[3]);
        QCOMPARE(d->relay[8 * 3 + 7], &st.Relay[31]);
        QCOMPARE(d->computed7, st.Computed[7]);
        QCOMPARE(d->computedRecord7, &st.Channels[55]);
        QCOMPARE(d->cmdHardCopy, 32839);
        QCOMPARE(d->cmdRefPhase, 32824);
        QCOMPARE(d->cmdPhaseSequence, 32818);
        // The line-constant pointer follows the loaded record.
        st.LineConst.assign(64, 7);
        PluginHost::SetDiscovered(Slots(1));
        // A null menu is accepted; d was fetched earlier, so the table keeps its address while the
        // line-constant pointer it refers to is refreshed on OnFrameCreated and again on
        // NotifyCursorMoved, becoming null once LineConst is empty.
        PluginHost::OnFrameCreated(frame_, nullptr);
        QCOMPARE(*d->lineConstTable, st.LineConst.data());
        st.LineConst.clear();
        PluginHost::NotifyCursorMoved();
        QCOMPARE(*d->lineConstTable, static_cast<uint8_t*>(nullptr));
    }
};

QTEST_MAIN(PluginHostTest)
#include "plugin_host_test.moc"
