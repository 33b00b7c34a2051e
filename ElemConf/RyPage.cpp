/*
 * Builds the relay page and its four dialogs. CRyPageControls lays out the page's widgets and
 * wires every handler through InLibrary. Each handler changes the page's data through elemconf
 * functions, refills the widgets it affects and repaints the page, so that paintEvent redraws the
 * characteristic figure in the preview frame. Data narrows from registration, to the relays of
 * that registration, to the selected relay's parameter rows; FillRelays always refills the
 * parameters too. Each dialog checks its entry in accept and stays open on failure. Signal
 * blockers keep refills done by the code from running the selection handlers.
 */
#include "ElemConf/RyPage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/SheetWidgets.h"
#include "ElemConf/YousoSheet.h"
#include "ElemConf/core/RelayGeometry.h"
#include "platform/Encoding.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/EditCheck.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/Text.h"

using sheetui::AddOkCancel;
using sheetui::Button;
using sheetui::InLibrary;
using sheetui::Say;
using sheetui::WithId;

namespace {

constexpr const char* kMsgNoRelays = "No relays resistered.";
constexpr const char* kMsgAddFull = "You can not add any more relays.";
constexpr const char* kMsgCannotSelect = "Cannot select this relay now.";
constexpr const char* kMsgNameTooLong = "Name is over 31letters";
constexpr const char* kMsgUnderRange = "Parameter is taken under the range";
constexpr const char* kMsgOverRange = "Parameter is taken over the range";
constexpr const char* kMsgNotNumber = "Please enter a number.";
constexpr const char* kAskDelete = "The relay shall be deleted. OK?";
constexpr const char* kAskDeleteAll = "All the relaies shall be deleted. OK?";

bool AskYes(QWidget* owner, const char* text) {
    return platform::ShowMessageBox(owner, text, platform::AppCaption(), platform::MB_YESNO) ==
           platform::IDYES;
}

// The catalogue's display names are padded to fixed columns (a variant's angle note and model
// code start at fixed positions), so the lists that show them draw in a fixed-pitch face of the
// widget's own size.
void UseFixedPitch(QWidget* list) {
    // The font keeps the widget's pixel size, and never goes below 1 pixel.
    const int pixels = std::max(QFontInfo(list->font()).pixelSize(), 1);
    list->setFont(platform::MakeFont(QStringLiteral("Courier New"), pixels));
}

}  // namespace

// The parameter list ---------------------------------------------------------------------------

namespace {
constexpr int kColumnWeights[] = {16, 28, 16, 16};
constexpr int kColumnWeightSum = 83;
}  // namespace

// SizeColumns runs here as well, so the list's minimum width covers the captions before any row
// exists.
CRyList::CRyList(QWidget* parent) : QTreeWidget(parent) {
    sheetui::SetUpReportList(this);
    setUniformRowHeights(true);
    setColumnCount(4);
    QTreeWidgetItem* head = headerItem();
    const char* titles[] = {"Parameter", "Range", "Step", "Parameter value"};
    for (int c = 0; c < 4; ++c) {
        head->setText(c, QString::fromLatin1(titles[c]));
        head->setTextAlignment(c, Qt::AlignCenter);
    }
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    SizeColumns();
}

void CRyList::SizeColumns() {
    // Columns of 16, 28, 16 and 16 parts of 83 of the list's width, but each at least as wide
    // as its caption and its widest cell: a column that needs more takes it from the spare room
    // of the others, from the last one back.
    const int width = viewport()->width();
    int need[4], w[4];
    int sum = 0, total = 0;
    for (int c = 0; c < 4; ++c) {
        need[c] = std::max(header()->sectionSizeHint(c), sizeHintForColumn(c));
        w[c] = std::max(need[c], width * kColumnWeights[c] / kColumnWeightSum);
        sum += need[c];
        total += w[c];
    }
    // For example, with width 415 the shares are 80, 140, 80 and 80. With needs of 60, 200, 60 and
    // 60 this gives 80, 200, 80 and 80, a total of 440. Column 3 gives up its 20 spare pixels,
    // leaving 420, and column 2 gives up 5, leaving 415. When all spare room is used up, the total
    // stays above width.
    for (int c = 3; c >= 0 && total > width; --c) {
        const int take = std::min(total - width, w[c] - need[c]);
        w[c] -= take;
        total -= take;
    }
    for (int c = 0; c < 4; ++c) setColumnWidth(c, w[c]);
    // The list never gets narrower than its texts need.
    const int least = sum + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    // The minimum width is only ever raised; it stays wide after the texts get shorter.
    if (minimumWidth() < least) setMinimumWidth(least);
}

void CRyList::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    SizeColumns();
}

// The columns are resized after every refill because the needs change with the texts.
void CRyList::SetRows(const std::vector<elemconf::ParameterRow>& rows) {
    clear();
    for (const elemconf::ParameterRow& r : rows) {
        auto* item = new QTreeWidgetItem(this);
        const std::string* texts[] = {&r.name, &r.range, &r.step, &r.value};
        for (int c = 0; c < 4; ++c) {
            item->setText(c, platform::FromCp932(*texts[c]));
            item->setTextAlignment(c, Qt::AlignCenter);
        }
    }
    SizeColumns();
}

// The base handler runs first so FocusedRow is already updated when Clicked reaches the page.
// Other mouse buttons emit nothing; the double-click handler follows the same rule.
void CRyList::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) emit Clicked();
}

void CRyList::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit DoubleClicked();
}

int CRyList::FocusedRow() const { return sheetui::FocusedRow(this); }

// Add Relay --------------------------------------------------------------------------------------

CAddRyDlg::CAddRyDlg(elemconf::RelayCatalogue& catalogue, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("137"));
    setWindowTitle(QStringLiteral("Add Relay"));
    // Runs before the rows are built from the state's utilityVariant, and runs again in accept
    // before a row is mapped to a type.
    elemconf::ReadUtilityFlag();
    auto* layout = new QVBoxLayout(this);
    m_list = WithId(new QTreeWidget(this), 1043);
    sheetui::SetUpReportList(m_list);
    m_list->setColumnCount(1);
    m_list->headerItem()->setText(0, QStringLiteral("Type"));
    m_list->headerItem()->setTextAlignment(0, Qt::AlignLeft);
    m_list->setMinimumSize(320, 300);
    UseFixedPitch(m_list);
    for (const std::string& name :
         elemconf::AddRelayRows(catalogue, elemconf::ElemConfState().utilityVariant)) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, platform::FromCp932(name));
        item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // No row starts selected, so OK without a choice passes row -1 to AddRelayChoice.
    m_list->setCurrentItem(nullptr);
    m_list->clearSelection();
    // Wide enough for the longest name whole.
    const int need = static_cast<const QAbstractItemView*>(m_list)->sizeHintForColumn(0);
    // The floor is 320 pixels. For example, a need of 300 gives ceil(360) plus both frames and a
    // scroll bar's width.
    m_list->setMinimumWidth(std::max(
        320, static_cast<int>(std::ceil(need * 1.2)) + 2 * m_list->frameWidth() +
                 m_list->verticalScrollBar()->sizeHint().width()));
    SizeColumn();
    layout->addWidget(m_list);
    AddOkCancel(this, layout);
    // A double click on a name goes through the same check in accept as the OK button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
}

void CAddRyDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    SizeColumn();
}

void CAddRyDlg::SizeColumn() {
    // The column is the viewport width divided by 1.2, but never narrower than the longest name;
    // for example, a viewport of 360 gives 300.
    m_list->setColumnWidth(0, std::max(static_cast<int>(m_list->viewport()->width() / 1.2),
                                       static_cast<const QAbstractItemView*>(m_list)
                                           ->sizeHintForColumn(0)));
}

void CAddRyDlg::accept() {
    elemconf::ReadUtilityFlag();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
    // A negative type means the row cannot be chosen now. The message is shown, the dialog stays
    // open, and m_type is left unchanged.
    const int type = elemconf::AddRelayChoice(elemconf::ElemConfState().utilityVariant, row);
    if (type < 0) {
        Say(this, kMsgCannotSelect);
        return;
    }
    m_type = type;
    QDialog::accept();
}

// Change Name -----------------------------------------------------------------------------------

CEditDlg::CEditDlg(const std::string& nameCp932, QWidget* parent)
    : QDialog(parent), m_name(nameCp932) {
    setObjectName(QStringLiteral("139"));
    setWindowTitle(QStringLiteral("Change Name"));
    auto* layout = new QVBoxLayout(this);
    m_edit = WithId(new CEditCheck(this), 1033);
    m_edit->setText(platform::FromCp932(nameCp932));
    layout->addWidget(m_edit);
    AddOkCancel(this, layout);
}

void CEditDlg::accept() {
    // Counted in the bytes the record stores; a name read from a file may hold double-byte
    // characters the field itself does not let the user type.
    const std::string text = platform::ToCp932(m_edit->text());
    // A name longer than kRegistrationNameMax bytes is refused and the dialog stays open; m_name
    // keeps the name it was opened with.
    if (text.size() > static_cast<size_t>(elemconf::kRegistrationNameMax)) {
        Say(this, kMsgNameTooLong);
        return;
    }
    m_name = text;
    QDialog::accept();
}

// The up-down control ------------------------------------------------------------------------

CUpDown::CUpDown(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        // Holding an arrow repeats the steps. NoFocus keeps keyboard focus in the value field.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(18, 11);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { StepUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { StepDown(); });
}

// A new range also clamps the current position into it.
void CUpDown::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    SetPosition(m_position);
}

void CUpDown::SetPosition(int position) {
    // The bounds may come in either order; for example, the range (10, 0) with position 12 gives
    // 10. SetPosition emits no signal.
    m_position = std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
}

void CUpDown::Step(int direction) {
    // The up arrow moves towards the upper end of the range, also when it is the smaller one.
    const int towards = direction > 0 ? m_upper : m_lower;
    // At the end of the range, a step changes nothing and emits nothing.
    if (m_position == towards) return;
    // For example, with lower 10, upper 0 and position 5, the up arrow heads for 0 and gives 4.
    m_position += towards > m_position ? 1 : -1;
    emit PositionChanged(m_position);
}

// Relay Parameter ------------------------------------------------------------------------------

CParamDlg::CParamDlg(const elemconf::ParamEditor& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_value(editor.value) {
    setObjectName(QStringLiteral("135"));
    setWindowTitle(QStringLiteral("Relay Parameter"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto label = [&](const char* caption, const std::string& text, int id, int row) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        grid->addWidget(WithId(new QLabel(platform::FromCp932(text), this), id), row, 1, 1, 2);
    };
    label("Relay :", elemconf::TrimmedName(editor.relayName), 1027, 0);
    label("Parameter :", editor.parameterName, 1028, 1);
    label("Range :", editor.rangeText, 1029, 2);
    label("Step :", editor.stepText, 1030, 3);
    auto* valueLabel = new QLabel(QStringLiteral("&Value :"), this);
    grid->addWidget(valueLabel, 4, 0);
    m_edit = WithId(new QLineEdit(this), 1026);
    valueLabel->setBuddy(m_edit);
    m_upDown = WithId(new CUpDown(this), 1025);
    // The range is set before the position, so the position is clamped to the editor's range.
    m_upDown->SetRange(editor.lower, editor.upper);
    m_upDown->SetPosition(editor.position);
    // The text is set before the connections are made, so the initial value does not move the
    // arrows.
    m_edit->setText(platform::FromCp932(editor.valueText));
    grid->addWidget(m_edit, 4, 1);
    grid->addWidget(m_upDown, 4, 2);
    layout->addLayout(grid);
    AddOkCancel(this, layout);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { EditChanged(); });
    connect(m_upDown, &CUpDown::PositionChanged, this, [this](int p) { ArrowMoved(p); });
}

void CParamDlg::EditChanged() {
    // Text with no leading number counts as 0. The arrows' signals are blocked, so the new
    // position cannot rewrite the text being typed.
    const double v = elemconf::LeadingNumber(platform::ToCp932(m_edit->text())).value_or(0.0);
    const QSignalBlocker block(m_upDown);
    m_upDown->SetPosition(elemconf::UpDownPosition(v, m_editor.step));
}

void CParamDlg::ArrowMoved(int position) {
    // The field's signals are blocked, so EditChanged does not run again on text the arrows
    // produced.
    const QSignalBlocker block(m_edit);
    m_edit->setText(QString::fromStdString(elemconf::PositionText(position, m_editor.step)));
}

void CParamDlg::accept() {
    const elemconf::ParamCheckResult r =
        elemconf::CheckParamEntry(m_editor, platform::ToCp932(m_edit->text()));
    switch (r.result) {
        case elemconf::ParamCheck::NotNumber: Say(this, kMsgNotNumber); return;
        case elemconf::ParamCheck::Below: Say(this, kMsgUnderRange); return;
        case elemconf::ParamCheck::Above: Say(this, kMsgOverRange); return;
        case elemconf::ParamCheck::Ok: break;
    }
    m_value = r.value;
    QDialog::accept();
}

// Setting Color ---------------------------------------------------------------------------------

CRyColorDlg::CRyColorDlg(int colour, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("134"));
    setWindowTitle(QStringLiteral("Setting Color"));
    auto* layout = new QVBoxLayout(this);
    m_combo = WithId(new QComboBox(this), 1024);
    for (int i = 0; i < elemconf::kRelayColourCount; ++i)
        m_combo->addItem(QString::fromLatin1(elemconf::RelayColourName(i)));
    // ColourChoiceIndex turns the stored colour into the combo's index; Chosen returns the combo
    // index as it stands.
    m_combo->setCurrentIndex(elemconf::ColourChoiceIndex(colour));
    layout->addWidget(m_combo);
    AddOkCancel(this, layout);
}

int CRyColorDlg::Chosen() const { return m_combo->currentIndex(); }

// The page ---------------------------------------------------------------------------------------

CRyPageControls::CRyPageControls(CRyPage& page) : QObject(&page), m_page(page), m_data(page.data) {
    auto* layout = new QHBoxLayout(&page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    m_header = WithId(new QLabel(&page), 1011);
    left->addWidget(m_header);

    auto* regLabel = new QLabel(QStringLiteral("Registration &Name"), &page);
    m_registrations = WithId(new QComboBox(&page), 1015);
    regLabel->setBuddy(m_registrations);
    auto* rename = Button("Ed&it", 1025, &page);
    auto* regRow = new QHBoxLayout;
    regRow->addWidget(m_registrations, 1);
    regRow->addWidget(rename);
    left->addWidget(regLabel);
    left->addLayout(regRow);

    auto* listLabel = new QLabel(QStringLiteral("Relay &List"), &page);
    m_relays = WithId(new QListWidget(&page), 1016);
    UseFixedPitch(m_relays);
    listLabel->setBuddy(m_relays);
    auto* add = Button("&Add", 1017, &page);
    auto* del = Button("&Delete", 1018, &page);
    auto* delAll = Button("Delete All", 1019, &page);
    auto* relayButtons = new QVBoxLayout;
    relayButtons->addWidget(add);
    relayButtons->addWidget(del);
    relayButtons->addWidget(delAll);
    relayButtons->addStretch(1);
    auto* relayRow = new QHBoxLayout;
    relayRow->addWidget(m_relays, 1);
    relayRow->addLayout(relayButtons);
    left->addWidget(listLabel);
    left->addLayout(relayRow, 1);

    m_parameters = WithId(new CRyList(&page), 1022);
    auto* param = Button("&Parameter", 1026, &page);
    left->addWidget(m_parameters, 1);
    left->addWidget(param, 0, Qt::AlignRight);

    right->addWidget(new QLabel(QStringLiteral("Relay characteristics"), &page));
    m_preview = WithId(new QFrame(&page), 1035);
    m_preview->setFrameShape(QFrame::Box);
    m_preview->setMinimumSize(300, 200);
    right->addWidget(m_preview, 1);
    auto* colour = Button("&Color", 1024, &page);
    auto* print = Button("&Print", 1039, &page);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(colour);
    bottom->addStretch(1);
    bottom->addWidget(print);
    right->addLayout(bottom);

    // These signals carry an argument, so a lambda builds the InLibrary callable with that
    // argument and calls it at once.
    connect(m_registrations, &QComboBox::currentIndexChanged, this,
            [this](int i) { InLibrary([this, i] { RegistrationChosen(i); })(); });
    connect(m_relays, &QListWidget::currentRowChanged, this,
            [this](int r) { InLibrary([this, r] { RelayChosen(r); })(); });
    connect(m_parameters, &CRyList::Clicked, this, InLibrary([this] { ParameterClicked(); }));
    connect(m_parameters, &CRyList::DoubleClicked, this,
            InLibrary([this] { ParameterDoubleClicked(); }));
    connect(add, &QPushButton::clicked, this, InLibrary([this] { AddRelay(); }));
    connect(del, &QPushButton::clicked, this, InLibrary([this] { DeleteRelay(); }));
    connect(delAll, &QPushButton::clicked, this, InLibrary([this] { DeleteAllRelays(); }));
    connect(rename, &QPushButton::clicked, this, InLibrary([this] { Rename(); }));
    connect(colour, &QPushButton::clicked, this, InLibrary([this] { Colour(); }));
    connect(param, &QPushButton::clicked, this, InLibrary([this] { Parameter(); }));
    connect(print, &QPushButton::clicked, this, InLibrary([this] { Print(); }));
}

// Returns the preview frame's rectangle in page coordinates, because paintEvent paints on the
// page, not on the frame.
QRect CRyPageControls::PreviewRect() const {
    return QRect(m_preview->mapTo(&m_page, QPoint(0, 0)), m_preview->size());
}

void CRyPageControls::Initialise() {
    elemconf::InitialiseRelayPageData(m_data);  // registration 0..3, the catalogue copy
    // After the data is initialised, the first relay and the first parameter row are selected.
    m_data.selectedSlot = 0;
    m_data.selectedRow = 0;
    sheetui::ShowPageTitle(m_header, m_data.title);
    FillRegistrations();
    FillRelays();
    elemconf::ReadUtilityFlag();
}

void CRyPageControls::FillRegistrations() {
    // The blocker keeps clear and refill from calling RegistrationChosen.
    const QSignalBlocker block(m_registrations);
    m_registrations->clear();
    for (int r = 0; r < kRelayRegistrations; ++r)
        m_registrations->addItem(platform::FromCp932(elemconf::RegistrationName(m_data, r)));
    m_registrations->setCurrentIndex(m_data.registration);
}

void CRyPageControls::FillRelays() {
    {
        const QSignalBlocker block(m_relays);
        m_relays->clear();
        for (const std::string& name : elemconf::RelayListNames(m_data))
            m_relays->addItem(platform::FromCp932(name));
        // A slot outside the refilled list leaves no current row, and selectedSlot itself is not
        // changed.
        if (m_data.selectedSlot >= 0 && m_data.selectedSlot < m_relays->count())
            m_relays->setCurrentRow(m_data.selectedSlot);
    }
    // The parameters are refilled after the blocker has ended, from the relay slot now in m_data.
    FillParameters();
}

void CRyPageControls::FillParameters() { m_parameters->SetRows(elemconf::ParameterRows(m_data)); }

void CRyPageControls::RegistrationChosen(int index) {
    // An index of -1, as from an emptied combo, counts as registration 0; the relay list below is
    // refilled with it.
    m_data.registration = std::max(index, 0);
    FillRelays();
    // The repaint redraws the figure for the new registration.
    m_page.update();
}

void CRyPageControls::RelayChosen(int row) {
    m_data.selectedSlot = std::max(row, 0);
    FillParameters();
    m_page.update();
}

void CRyPageControls::ParameterClicked() {
    // When no parameter row is focused, row 0 is used.
    m_data.selectedRow = std::max(m_parameters->FocusedRow(), 0);
}

void CRyPageControls::ParameterDoubleClicked() {
    ParameterClicked();
    // Posted: the editor opens once the list has finished with the click.
    QMetaObject::invokeMethod(
        this, [this] { InLibrary([this] { Parameter(); })(); }, Qt::QueuedConnection);
}

void CRyPageControls::AddRelay() {
    CAddRyDlg dlg(m_data.catalogue, &m_page);
    if (platform::ExecDialog(dlg) == QDialog::Accepted) {
        // The full check happens after the dialog closes: a full registration shows the message
        // and adds nothing. When AddRelay returns false, the lists are not refilled.
        if (elemconf::ShownRelayCount(m_data) >= kRelaysPerRegistration)
            Say(&m_page, kMsgAddFull);
        else if (elemconf::AddRelay(m_data, dlg.ChosenType()))
            FillRelays();
    }
    m_page.update();
}

void CRyPageControls::DeleteRelay() {
    if (elemconf::ShownRelayCount(m_data) == 0) {
        Say(&m_page, kMsgNoRelays);
        return;
    }
    if (!AskYes(&m_page, kAskDelete)) return;
    elemconf::DeleteSelectedRelay(m_data);
    FillRelays();
    m_page.update();
    // Once the registration holds no relays, the registration names are refilled as well.
    if (elemconf::ShownRelayCount(m_data) == 0) FillRegistrations();
}

void CRyPageControls::DeleteAllRelays() {
    if (elemconf::ShownRelayCount(m_data) == 0) {
        Say(&m_page, kMsgNoRelays);
        return;
    }
    if (!AskYes(&m_page, kAskDeleteAll)) return;
    elemconf::DeleteAllRelays(m_data);
    // The registration names are refilled before the relays, which then use the registration they
    // leave current.
    FillRegistrations();
    FillRelays();
    m_page.update();
}

void CRyPageControls::Rename() {
    CEditDlg dlg(elemconf::RegistrationName(m_data, m_data.registration), &m_page);
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    elemconf::RenameRegistration(m_data, dlg.Name());
    FillRegistrations();
    m_page.update();
}

void CRyPageControls::Colour() {
    // Both indices are clamped, so reading the current colour stays inside the relays array even
    // if the stored registration or slot is out of range.
    const int reg = std::clamp(m_data.registration, 0, kRelayRegistrations - 1);
    const int slot = std::clamp(m_data.selectedSlot, 0, kRelaysPerRegistration - 1);
    CRyColorDlg dlg(m_data.relays[reg][slot].color, &m_page);
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    elemconf::SetSelectedColour(m_data, dlg.Chosen());
    m_page.update();
}

void CRyPageControls::Parameter() {
    const std::optional<elemconf::ParamEditor> editor = elemconf::OpenParamEditor(m_data);
    // When no editor is returned for the current selection, nothing opens.
    if (!editor) return;
    CParamDlg dlg(*editor, &m_page);
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    elemconf::StoreParameter(m_data, dlg.Value());
    FillParameters();
    m_page.update();
}

// Relay print mode makes PrintSetting print the relay settings as a job of its own, with
// "Property" as the title.
void CRyPageControls::Print() { elemconf::SendPrintRequest(elemconf::kPrintRelay, "Property"); }

QRect CRyPage::previewRect() const { return m_controls->PreviewRect(); }

void CRyPage::Initialise() { m_controls->Initialise(); }

void CRyPage::paintEvent(QPaintEvent* e) {
    // The base page paints first; the white fill and the figure then cover the preview frame's
    // area.
    CSheetPage::paintEvent(e);
    const QRect r = previewRect();
    QPainter painter(this);
    painter.fillRect(r, Qt::white);
    // The drawing rectangle's right and bottom edges lie just outside the frame, as the
    // figures' centre and scale are defined on them.
    const elemconf::Rect rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    // The figure shows the selected relay of the current registration, drawn from the page's
    // current data on every paint.
    const pic::Picture figure =
        elemconf::DrawRelayCharacteristic(rect, data.registration, data.selectedSlot, data.relays);
    platform::RenderPicture(painter, figure);
}
