/*
 * Builds the viewer's settings dialogs. The cursor and time-axis windows change the store when a
 * control is clicked and tell the frame through messages; their reject only posts
 * WM_PLUGIN_CLOSED. The reference-phase, options, phase-set and toolbar dialogs hold their values
 * until OK. The dialogs:: run functions copy those values back only after OK. The phase-set dialog
 * keeps selection_ and its tables in step: before a set list switches, the channels on screen are
 * checked and stored for the old set, and then the new set's channels are shown.
 */
#include "viewer/dialogs/SettingsDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/FixedStr.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "platform/qt/WindowMessage.h"
#include "viewer/Panes.h"
#include "viewer/ViewerMessages.h"
#include "viewer/dialogs/DialogParts.h"
#include "record/ShownNames.h"

using namespace viewer;

namespace {

using dialogs::parts::Id;
using dialogs::parts::OkCancel;
using dialogs::parts::SetUpDialog;

// The button joins the group under value, so checkedId and idClicked report value, not the control
// id.
QRadioButton* Radio(const char* text, int id, QButtonGroup* group, int value, QWidget* parent) {
    auto* b = new QRadioButton(QString::fromLatin1(text), parent);
    b->setObjectName(Id(id));
    group->addButton(b, value);
    return b;
}

// A non-editable list whose objectName is its control id.
QComboBox* List(int id, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(Id(id));
    c->setEditable(false);
    return c;
}

// Counts both the main Return key and the keypad Enter key.
bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

}  // namespace

// ---- Select Cursor ----------------------------------------------------------------------------

CCursorDlg::CCursorDlg(CMainFrame& frame) : frame_(frame) {
    SetUpDialog(*this, 195, "Select Cursor");
    const ViewerState& d = Store().Disp;
    auto* grid = new QGridLayout(this);
    auto* cursors = new QButtonGroup(this);
    // One row per cursor: a radio button in the shared group that picks the active cursor, and its
    // own Show/Hidden pair.
    for (int k = 0; k < kCursors; ++k) {
        // The labels count from Cursor0, and the control ids run on from kCursorRadioFirst.
        QRadioButton* r = Radio(QStringLiteral("Cursor%1").arg(k).toLatin1().constData(),
                                dlg::kCursorRadioFirst + k, cursors, k, this);
        // The checked cursor is the one EffectiveActive(d) gives, not the raw Active field.
        r->setChecked(k == EffectiveActive(d));
        grid->addWidget(r, k, 0);
        auto* box = new QGroupBox(this);
        auto* row = new QHBoxLayout(box);
        auto* pair = new QButtonGroup(box);
        // The pair's ids 0 and 1 match the CursorOnOff values; any other stored value leaves both
        // buttons unchecked.
        QRadioButton* show = Radio("Show", dlg::kCursorShowIds[k], pair, 0, box);
        QRadioButton* hide = Radio("Hidden", dlg::kCursorHiddenIds[k], pair, 1, box);
        show->setChecked(d.CursorOnOff[k] == 0);
        hide->setChecked(d.CursorOnOff[k] == 1);
        row->addWidget(show);
        row->addWidget(hide);
        grid->addWidget(box, k, 1);
        // The clicked id goes straight into CursorOnOff[k], so the store changes at once, with no
        // OK, and the frame is asked to refresh its cursors.
        connect(pair, &QButtonGroup::idClicked, this, [this, k](int hidden) {
            Store().Disp.CursorOnOff[k] = hidden;
            platform::PostMessage(&frame_, WM_REFRESH_CURSORS, 0, 0);
        });
    }
    // Picking a cursor writes its index to Active right away and also posts a cursor refresh.
    connect(cursors, &QButtonGroup::idClicked, this, [this](int k) {
        Store().Disp.Active = k;
        platform::PostMessage(&frame_, WM_REFRESH_CURSORS, 0, 0);
    });
}

// Escape reaches reject, which does not hide the dialog; it only tells the frame, with template id
// 195.
void CCursorDlg::reject() { platform::PostMessage(&frame_, WM_PLUGIN_CLOSED, 195, 0); }

void CCursorDlg::keyPressEvent(QKeyEvent* e) {
    if (IsEnter(e)) return;  // Enter does nothing
    QDialog::keyPressEvent(e);
}

// ---- T-axis adjustment ------------------------------------------------------------------------

CSampleHoseiDlg::CSampleHoseiDlg(CMainFrame& frame) : frame_(frame) {
    SetUpDialog(*this, 162, "T-axis adj. for waveform merged");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Selected ch. moves by pressing key"), this));
    auto* row = new QHBoxLayout;
    // Each button passes its control id to Move, where TimeAxisShift turns the id and
    // SamplesPerCycle into a shift; the row order is the order of this table, not of the ids.
    const struct {
        int id;
        const char* text;
    } buttons[] = {{1135, "<<"}, {1136, "<"}, {1138, ">"}, {1137, ">>"}};
    for (const auto& b : buttons) {
        auto* p = new QPushButton(QString::fromLatin1(b.text), this);
        p->setObjectName(Id(b.id));
        // With autoDefault off, Enter never presses an arrow button; Close is the only default
        // button.
        p->setAutoDefault(false);
        const int id = b.id;
        connect(p, &QPushButton::clicked, this, [this, id] { Move(id); });
        row->addWidget(p);
    }
    v->addLayout(row);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &CSampleHoseiDlg::reject);
    v->addWidget(close, 0, Qt::AlignHCenter);
}

// Every press shifts the selected channels in the store at once, fully repaints the wave view if
// one exists, and then sends WM_CURSOR_CHANGED to the frame.
void CSampleHoseiDlg::Move(int buttonId) {
    RecordStore& st = Store();
    dlg::ShiftSelectedChannels(st, dlg::TimeAxisShift(buttonId, st.SamplesPerCycle));
    if (CWaveView* w = frame_.WaveView()) w->FullRepaint();
    platform::SendMessage(&frame_, WM_CURSOR_CHANGED, 0, 0);
}

// As in the cursor window, this does not hide the dialog; it posts WM_PLUGIN_CLOSED with template
// id 162.
void CSampleHoseiDlg::reject() { platform::PostMessage(&frame_, WM_PLUGIN_CLOSED, 162, 0); }

void CSampleHoseiDlg::keyPressEvent(QKeyEvent* e) {
    if (IsEnter(e)) {  // the default button: Close
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- Setting Ref. Phase -----------------------------------------------------------------------

CKijunsouDlg::CKijunsouDlg(int32_t kijunCh, int32_t kijunCh2, int mask, int32_t flagSouName,
                           QWidget* parent)
    : QDialog(parent), kijunCh_(kijunCh), kijunCh2_(kijunCh2) {
    SetUpDialog(*this, 154, "Setting Ref. Phase");
    // RefPhaseInitial turns the two channels and the mask into the lists' starting indices and
    // into whether each group can be used.
    const dlg::RefPhaseState s = dlg::RefPhaseInitial(kijunCh, kijunCh2, mask);
    auto* v = new QVBoxLayout(this);

    auto* g1 = new QGroupBox(QStringLiteral("&Channel Ref. Phase"), this);
    g1->setObjectName(QStringLiteral("1154"));
    auto* r1 = new QHBoxLayout(g1);
    channels_ = List(1054, g1);
    // The items read 1 to kRefChannels, so item index k shows channel number k + 1.
    for (int k = 1; k <= dlg::kRefChannels; ++k) channels_->addItem(QString::number(k));
    channels_->setCurrentIndex(s.channelIndex);
    auto* t1 = new QLabel(QStringLiteral("ch."), g1);
    t1->setObjectName(QStringLiteral("1156"));
    r1->addWidget(channels_);
    r1->addWidget(t1);

    auto* g2 = new QGroupBox(QStringLiteral("Ref. for Phase &Sequence"), this);
    g2->setObjectName(QStringLiteral("1155"));
    auto* r2 = new QHBoxLayout(g2);
    sequences_ = List(1055, g2);
    {
        // Refilled in one go with the labels of the current naming scheme.
        QSignalBlocker quiet(sequences_);
        sequences_->setUpdatesEnabled(false);
        for (int k = 0; k < dlg::kRefSequences; ++k)
            sequences_->addItem(QString::fromLatin1(dlg::PhaseLabel(flagSouName, k)));
        sequences_->setUpdatesEnabled(true);
    }
    // The index is set after the fill, once the items exist.
    sequences_->setCurrentIndex(s.sequenceIndex);
    auto* t2 = new QLabel(QString(), g2);
    t2->setObjectName(QStringLiteral("1157"));
    r2->addWidget(sequences_);
    r2->addWidget(t2);

    for (QWidget* w :
         {static_cast<QWidget*>(channels_), static_cast<QWidget*>(g1), static_cast<QWidget*>(t1)})
        w->setEnabled(s.channelEnabled);
    for (QWidget* w :
         {static_cast<QWidget*>(sequences_), static_cast<QWidget*>(g2), static_cast<QWidget*>(t2)})
        w->setEnabled(s.sequenceEnabled);
    // A disabled group greys its children; the lists themselves carry the rule as well.
    g1->setEnabled(s.channelEnabled);
    g2->setEnabled(s.sequenceEnabled);

    v->addWidget(g1);
    v->addWidget(g2);
    v->addWidget(OkCancel(*this));
}

// Both list indices go to RefPhaseWriteBack together with kijunCh_ and kijunCh2_;
// RunRefPhaseDialog reads the results through KijunCh() and KijunCh2().
void CKijunsouDlg::accept() {
    dlg::RefPhaseWriteBack(channels_->currentIndex(), sequences_->currentIndex(), kijunCh_,
                           kijunCh2_);
    QDialog::accept();
}

// ---- Options ----------------------------------------------------------------------------------

COptionDlg::COptionDlg(const CMainFrame::OptionValues& v, QWidget* parent)
    : QDialog(parent), values_(v) {
    SetUpDialog(*this, 184, "Options");
    auto* layout = new QVBoxLayout(this);
    // The radios get group ids 0, 1, ... in the order listed; RadioOf maps the stored value to one
    // of them, and -1 leaves the group with nothing checked.
    auto group = [&](const char* title, QButtonGroup*& g,
                     std::initializer_list<std::pair<const char*, int>> radios, int32_t value) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* row = new QHBoxLayout(box);
        g = new QButtonGroup(box);
        int k = 0;
        for (const auto& [text, id] : radios) row->addWidget(Radio(text, id, g, k++, box));
        const int checked = dlg::RadioOf(value, k);
        if (checked >= 0) g->button(checked)->setChecked(true);
        layout->addWidget(box);
    };
    group("Hard Copy Mode", prn_, {{"Monochrome", 1120}, {"C&olor", 9}}, v.prnMode);
    group("Phase", isou_, {{"Lead an&gle", 1122}, {"Lag angle", 1123}}, v.isouMode);
    group("Time Display", time_, {{"&msec", 1169}, {"&cycle", 1170}}, v.secondCycle);
    auto* fault = new QGroupBox(QStringLiteral("Fault-time Calculation"), this);
    auto* fr = new QHBoxLayout(fault);
    auto* calc = new QCheckBox(QStringLiteral("Calculate on Reading Data"), fault);
    calc->setObjectName(QStringLiteral("1128"));
    // The box is checked only when jikoTime is exactly 1.
    calc->setChecked(v.jikoTime == 1);
    fr->addWidget(calc);
    layout->addWidget(fault);
    group("Use transfer ratio", ratio_,
          {{"No use ratio(Primary)", 1180}, {"Use ratio(FR)", 1181}, {"Use ratio(Ry)", 1182}},
          v.henseiType);
    layout->addWidget(OkCancel(*this));
}

// checkedId is -1 for a group with nothing checked; RadioWriteBack receives the old value as well.
void COptionDlg::accept() {
    values_.prnMode = dlg::RadioWriteBack(prn_->checkedId(), values_.prnMode);
    values_.isouMode = dlg::RadioWriteBack(isou_->checkedId(), values_.isouMode);
    values_.secondCycle = dlg::RadioWriteBack(time_->checkedId(), values_.secondCycle);
    values_.henseiType = dlg::RadioWriteBack(ratio_->checkedId(), values_.henseiType);
    // No member holds the check box, so it is found by its id; jikoTime becomes 0 or 1 even if
    // another value was stored.
    values_.jikoTime = findChild<QCheckBox*>(QStringLiteral("1128"))->isChecked() ? 1 : 0;
    QDialog::accept();
}

// ---- Set Phase --------------------------------------------------------------------------------

namespace {
// The channel lists in SouDat column order: Va Vb Vc V0, Ia Ib Ic I0, I'0 I'a I'b I'c.
constexpr int kChannelListIds[kSouDatEntries] = {1052, 1062, 1063, 1064, 1065, 1066,
                                                 1067, 1068, 1069, 1124, 1125, 1072};
// The list ids for the three chosen sets: voltage, main feeder current, other feeder current.
constexpr int kSetListIds[kSelectedSets] = {1040, 1041, 1042};
}  // namespace

CSojunDlg::CSojunDlg(const PluginHost::PhaseSequenceTables& tables, const RecordStore& store,
                     QWidget* parent)
    : QDialog(parent), tables_(tables), store_(store) {
    SetUpDialog(*this, 153, "Set Phase");
    const int32_t scheme = store.Setting.Flag_SouName;
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Voltage"), this));
    // Set list 0 is the voltage set, 1 the main feeder's current set and 2 the other feeder's; the
    // group numbers used below follow this order.
    sets_[0] = List(kSetListIds[0], this);
    top->addWidget(sets_[0]);
    auto* current = new QGroupBox(QStringLiteral("Current"), this);
    auto* cr = new QHBoxLayout(current);
    cr->addWidget(new QLabel(QStringLiteral("Main Feeder"), current));
    sets_[1] = List(kSetListIds[1], current);
    cr->addWidget(sets_[1]);
    cr->addWidget(new QLabel(QStringLiteral("Other Feeder"), current));
    sets_[2] = List(kSetListIds[2], current);
    cr->addWidget(sets_[2]);
    top->addWidget(current);
    layout->addLayout(top);

    // The lambda fills SouDat columns first .. first + count - 1. Each column gets a phase label
    // (ids labelId + k) and a list whose item 0 is "-" and whose items 1 .. kChannelListItems - 1
    // are channel numbers.
    auto feeder = [&](const char* title, int first, int count, int labelId) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* grid = new QGridLayout(box);
        for (int k = 0; k < count; ++k) {
            const int col = first + k;
            auto* label = new QLabel(QString::fromLatin1(dlg::PhaseLabel(scheme, col)), box);
            label->setObjectName(Id(labelId + k));
            QComboBox* list = List(kChannelListIds[col], box);
            list->addItem(QStringLiteral("-"));
            for (int c = 1; c < dlg::kChannelListItems; ++c) list->addItem(QString::number(c));
            grid->addWidget(label, 0, k);
            grid->addWidget(list, 1, k);
            channels_[col] = list;
        }
        layout->addWidget(box);
    };
    // Columns 0 to 7 (Va to I0, labels 1171 to 1178) go to the main feeder box and columns 8 to 11
    // (I'0 to I'c, labels 1179 to 1182) to the other feeder box.
    feeder("Main Feeder", 0, 8, 1171);
    feeder("Other Feeder", 8, 4, 1179);
    layout->addWidget(OkCancel(*this));

    // FillSetLists must set selection_ before ShowSetChannels reads it. The signals are connected
    // last, so this first fill cannot call SetListChanged.
    FillSetLists();
    ShowSetChannels(dlg::kGroupAll);
    for (int g = 0; g < kSelectedSets; ++g)
        connect(sets_[g], &QComboBox::currentIndexChanged, this,
                [this, g](int index) { SetListChanged(g, index); });
}

// Each set list shows kPhaseSets names, each built from its name table entry and that set's SouDat
// row; the signals are blocked while the list is refilled.
void CSojunDlg::FillSetLists() {
    const char(*names[kSelectedSets])[kSetNameSize] = {tables_.SouNameV, tables_.SouNameI1,
                                                       tables_.SouNameI2};
    for (int g = 0; g < kSelectedSets; ++g) {
        QSignalBlocker quiet(sets_[g]);
        sets_[g]->clear();
        for (int k = 0; k < kPhaseSets; ++k)
            sets_[g]->addItem(QString::fromStdString(names::SetName(
                names[g][k], kSetNameSize, tables_.SouDat[k], kSouDatEntries)));
        // The set each list starts on comes from the tables' SouIndex through SetIndexOf and is
        // kept in selection_.
        selection_.set[g] = dlg::SetIndexOf(tables_.SouIndex[g]);
        sets_[g]->setCurrentIndex(selection_.set[g]);
    }
}

// Columns with no channel stay -1. With kGroupAll every list is set; otherwise only columns with
// col / 4 equal to the group are set, so group 1 updates columns 4 to 7 and leaves the rest as
// they are.
void CSojunDlg::ShowSetChannels(int group) {
    int32_t shown[kSouDatEntries];
    for (int col = 0; col < kSouDatEntries; ++col) shown[col] = -1;
    dlg::ShownChannels(tables_.SouDat, selection_, group, shown);
    for (int col = 0; col < kSouDatEntries; ++col)
        if (group == dlg::kGroupAll || col / 4 == group)
            channels_[col]->setCurrentIndex(dlg::ChannelListItem(shown[col]));
}

// All twelve lists are read whatever the group. If CheckPhaseChannels refuses them, its message is
// shown and nothing is stored; otherwise they are stored for the sets selection_ names, which for
// a switching list are still the old ones.
bool CSojunDlg::CheckAndStoreChannels(int group) {
    int32_t shown[kSouDatEntries];
    for (int col = 0; col < kSouDatEntries; ++col)
        shown[col] = dlg::ChannelOfItem(channels_[col]->currentIndex());
    std::string message;
    if (!dlg::CheckPhaseChannels(store_, group, shown, store_.Setting.Flag_SouName, message)) {
        platform::ShowMessageBox(this, message, platform::AppCaption(), platform::MB_OK);
        return false;
    }
    dlg::StorePhaseChannels(tables_.SouDat, selection_, group, shown);
    return true;
}

// Reads all three set lists and writes both selection_ and the tables' SouIndex, so the two stay
// equal.
void CSojunDlg::ReadSetSelections() {
    for (int g = 0; g < kSelectedSets; ++g) {
        selection_.set[g] = dlg::SetIndexOf(sets_[g]->currentIndex());
        tables_.SouIndex[g] = selection_.set[g];
    }
}

void CSojunDlg::SetListChanged(int group, int index) {
    // A list reports -1 when it has no current item; there is nothing to switch to.
    if (index < 0) return;
    if (!CheckAndStoreChannels(group)) {
        // The channels shown stay; the list goes back to the set they belong to.
        QSignalBlocker quiet(sets_[group]);
        sets_[group]->setCurrentIndex(selection_.set[group]);
        return;
    }
    // Only after the old set's channels are stored does selection_ move to the new set and the
    // group's columns show its channels.
    ReadSetSelections();
    ShowSetChannels(group);
}

// OK checks and stores every column; a refusal keeps the dialog open.
void CSojunDlg::accept() {
    if (!CheckAndStoreChannels(dlg::kGroupAll)) return;
    ReadSetSelections();
    QDialog::accept();
}

// ---- Toolbar ----------------------------------------------------------------------------------

CToolbarDlg::CToolbarDlg(const Values& v, QWidget* parent) : QDialog(parent), values_(v) {
    SetUpDialog(*this, 151, "Toolbar");
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Show Toolbar"), this);
    auto* col = new QVBoxLayout(box);
    const struct {
        int id;
        const char* text;
        bool on;
    } checks[] = {
        {1021, "&File", v.file}, {1020, "&Cursor", v.cursor}, {1024, "&Measure", v.measure}};
    for (const auto& c : checks) {
        auto* b = new QCheckBox(QString::fromLatin1(c.text), box);
        b->setObjectName(Id(c.id));
        b->setChecked(c.on);
        col->addWidget(b);
    }
    layout->addWidget(box);
    layout->addWidget(OkCancel(*this));
}

// The check boxes are found by their ids, since no member holds them.
void CToolbarDlg::accept() {
    auto on = [this](int id) { return findChild<QCheckBox*>(Id(id))->isChecked(); };
    values_.file = on(1021);
    values_.cursor = on(1020);
    values_.measure = on(1024);
    QDialog::accept();
}

// ---- Hooks ------------------------------------------------------------------------------------

namespace dialogs {

// The int argument is not used; with no frame, no window is made.
QWidget* CreateTimeAxisWindow(int, CMainFrame* frame) {
    return frame ? new CSampleHoseiDlg(*frame) : nullptr;
}

QWidget* CreateCursorWindow(int, CMainFrame* frame) {
    return frame ? new CCursorDlg(*frame) : nullptr;
}

// Both channels are read when the dialog opens and written only after OK.
bool RunRefPhaseDialog(CMainFrame& frame, int32_t& kijunCh, int32_t& kijunCh2, int mask) {
    CKijunsouDlg d(kijunCh, kijunCh2, mask, Store().Setting.Flag_SouName, &frame);
    if (platform::ExecDialog(d) != QDialog::Accepted) return false;
    kijunCh = d.KijunCh();
    kijunCh2 = d.KijunCh2();
    return true;
}

bool RunOptionsDialog(CMainFrame& frame, CMainFrame::OptionValues& v) {
    COptionDlg d(v, &frame);
    if (platform::ExecDialog(d) != QDialog::Accepted) return false;
    v = d.Values();
    return true;
}

bool RunPhaseSequenceDialog(CMainFrame& frame, PluginHost::PhaseSequenceTables& tables) {
    CSojunDlg d(tables, Store(), &frame);
    if (platform::ExecDialog(d) != QDialog::Accepted) return false;
    tables = d.Tables();
    return true;
}

void RunToolbarDialog(CMainFrame& frame) {
    // Toolbars 0 File, 1 Cursor, 2 Measure.
    auto shown = [&frame](int i) { return frame.ToolBar(i) && !frame.ToolBar(i)->isHidden(); };
    CToolbarDlg d({shown(1), shown(0), shown(2)}, &frame);
    if (platform::ExecDialog(d) != QDialog::Accepted) return;
    const CToolbarDlg::Values& r = d.Result();
    const bool want[3] = {r.file, r.cursor, r.measure};
    // A toolbar the frame lacks is skipped.
    for (int i = 0; i < 3; ++i)
        if (QToolBar* t = frame.ToolBar(i)) t->setVisible(want[i]);
}

}  // namespace dialogs
