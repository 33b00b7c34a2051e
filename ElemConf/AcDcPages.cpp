/*
 * Builds the AC and DC element pages of the sheet and the dialogs that edit one channel each. Each
 * page fills a CElementList from its data.channels, one row per channel, using the elemconf row
 * builders. Edit or a double click runs OnEdit, which opens an editor seeded from the focused row.
 * On OK the editor's checked values are written into the channel picked in its channel combo, and
 * the list is refilled with a new row selected. OnEdit, OnResetLine and both editors' accept hold
 * a ResourceScope on the library module while they run.
 */
#include "ElemConf/AcDcPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ElemConf/ElemConfApi.h"
#include "ElemConf/SheetWidgets.h"
#include "ElemConf/YousoSheet.h"
#include "platform/Encoding.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/EditCheck.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"

using sheetui::Button;
using sheetui::InLibrary;
using sheetui::WithId;

namespace {

// Maps a column's align code to a Qt alignment: 1 centres, 2 aligns right, and any other value
// aligns left. Every case is also vertically centred.
Qt::Alignment AlignmentOf(int align) {
    switch (align) {
        case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
        case 2: return Qt::AlignRight | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The element pages' buttons are not auto-default: Return goes to the sheet's default button.
QPushButton* PageButton(const char* text, int id, QWidget* page) {
    QPushButton* b = Button(text, id, page);
    b->setAutoDefault(false);
    return b;
}

QComboBox* Combo(int id, QWidget* parent) { return WithId(new QComboBox(parent), id); }

// Name fields hold code page 932 text converted for display; Read converts it back with ToCp932.
CEditCheck* NameField(int id, const std::string& cp932, QWidget* parent) {
    auto* e = WithId(new CEditCheck(parent), id);
    e->setText(platform::FromCp932(cp932));
    return e;
}

// Plain text field whose initial text is taken from the string as UTF-8.
QLineEdit* Field(int id, const std::string& text, QWidget* parent) {
    auto* e = WithId(new QLineEdit(parent), id);
    e->setText(QString::fromStdString(text));
    return e;
}

// Appends the label and field as a new grid row. The label is the field's buddy, so the & mnemonic
// in its caption moves focus to the field.
void AddRow(QGridLayout* grid, const char* label, QWidget* field) {
    const int row = grid->rowCount();
    auto* l = new QLabel(QString::fromLatin1(label), field->parentWidget());
    l->setBuddy(field);
    grid->addWidget(l, row, 0);
    grid->addWidget(field, row, 1);
}

// The page's header text field and list, then its own buttons left to right and the Print button
// apart at the right.
void LayOutPage(QWidget* page, QLabel*& header, int headerId, QWidget* list,
                std::initializer_list<QPushButton*> own, QPushButton* print) {
    // The list gets stretch factor 1, so it takes all the height the header and the button row
    // leave.
    auto* layout = new QVBoxLayout(page);
    header = WithId(new QLabel(page), headerId);
    layout->addWidget(header);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    for (QPushButton* b : own) buttons->addWidget(b);
    // The stretch keeps the page's own buttons at the left and pushes Print to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(print);
}

// Edit and a double click on the list (queued, once the list is done with it) both run the
// page's OnEdit; Print asks for the page's print with its title of the moment.
template <class Page>
void WireEditAndPrint(Page* page, QPushButton* edit, QPushButton* print, int32_t printMode) {
    // The double click is queued so that OnEdit's modal dialog opens only after the list has
    // returned from its own mouse handling.
    QObject::connect(edit, &QPushButton::clicked, page, &Page::OnEdit);
    QObject::connect(page->list(), &CElementList::editRequested, page, &Page::OnEdit,
                     Qt::QueuedConnection);
    // The title is read when Print is clicked, not when the button is wired, so a title set after
    // construction is the one printed.
    QObject::connect(print, &QPushButton::clicked, page, InLibrary([page, printMode] {
                         elemconf::SendPrintRequest(printMode, page->data.title);
                     }));
}

// A dcCount above kDigitalChannels shows kDigitalChannels rows, and a negative count shows none.
int ShownDcChannels(int dcCount) { return std::clamp(dcCount, 0, kDigitalChannels); }

}  // namespace

// ---- lists ----

CElementList::CElementList(const elemconf::ColumnSpec* columns, int count, int divisor,
                           QWidget* parent)
    : QTreeWidget(parent), m_columns(columns), m_count(count), m_divisor(divisor) {
    // columns must point to at least count specs; each one gives its column's caption and
    // alignment.
    sheetui::SetUpReportList(this);
    setUniformRowHeights(true);
    // With no edit triggers a double click never starts in-place editing; it only reaches
    // mouseDoubleClickEvent and editRequested.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting stays off so that a row's index is its channel number, which the pages' OnEdit
    // relies on when it uses FocusedRow as the channel index.
    setSortingEnabled(false);
    setColumnCount(count);
    QStringList captions;
    for (int i = 0; i < count; ++i) captions << QString::fromLatin1(columns[i].caption);
    setHeaderLabels(captions);
    for (int i = 0; i < count; ++i)
        headerItem()->setTextAlignment(i, AlignmentOf(columns[i].align));
    // Without a stretching last section, the widths from ApplyColumnWidths stay exactly as
    // computed.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

// Cells beyond m_count are ignored, and a row with fewer cells leaves its remaining columns blank.
void CElementList::Fill(const std::vector<std::vector<std::string>>& rows, int select) {
    clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& cells : rows) {
        auto* item = new QTreeWidgetItem;
        for (int i = 0; i < m_count && i < static_cast<int>(cells.size()); ++i) {
            item->setText(i, platform::FromCp932(cells[i]));
            item->setTextAlignment(i, AlignmentOf(m_columns[i].align));
        }
        items << item;
    }
    addTopLevelItems(items);
    updateGeometry();  // the cells may ask for wider columns
    // An out-of-range select, such as -1, leaves the list with no current row.
    if (select >= 0 && select < items.size()) {
        setCurrentItem(items[select]);
        scrollToItem(items[select]);
    }
}

int CElementList::FocusedRow() const { return sheetui::FocusedRow(this); }

// The widths come from width(), the whole widget including its frame, and are recomputed on every
// resize and show.
void CElementList::ApplyColumnWidths() {
    for (int i = 0; i < m_count; ++i)
        setColumnWidth(i, elemconf::ColumnWidth(width(), m_columns[i].weight, m_divisor));
}

// Each column needs the larger of its caption's width and its widest cell. ListWidthForNeeds turns
// these needs into one total width. The height asked for is only the minimum, and the page
// layout's stretch supplies the rest.
QSize CElementList::sizeHint() const {
    std::vector<int> need(static_cast<size_t>(m_count));
    const QHeaderView* head = header();
    for (int i = 0; i < m_count; ++i)
        need[i] = std::max(head->sectionSizeHint(i), sizeHintForColumn(i));
    // The columns share the whole list, its frame and scroll bar included.
    const int width =
        elemconf::ListWidthForNeeds(need.data(), m_columns, m_count, m_divisor, minimumWidth());
    return QSize(width, minimumHeight());
}

// The base handler runs first so the current item is updated before editRequested is emitted.
void CElementList::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    emit editRequested();
}

// The width may change before the first show as well as after it, so both the resize and show
// events reapply the column widths.
void CElementList::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    ApplyColumnWidths();
}

void CElementList::showEvent(QShowEvent* e) {
    QTreeWidget::showEvent(e);
    ApplyColumnWidths();
}

// The objectName is the control id. The list is never smaller than 760 x 330.
CAcList::CAcList(QWidget* parent)
    : CElementList(elemconf::kAcColumns, 11, elemconf::kAcWeightDivisor, parent) {
    setObjectName(QStringLiteral("1001"));
    setMinimumSize(760, 330);
}

CDcList::CDcList(QWidget* parent)
    : CElementList(elemconf::kDcColumns, 4, elemconf::kDcWeightDivisor, parent) {
    setObjectName(QStringLiteral("1008"));
    setMinimumSize(760, 330);
}

// ---- AC page ----

CAcPage::CAcPage() {
    setObjectName(QStringLiteral("129"));
    m_list = new CAcList(this);
    QPushButton* edit = PageButton("&Edit", 1000, this);
    QPushButton* reset = PageButton("Resetting Line#", 1042, this);
    QPushButton* print = PageButton("&Print", 1002, this);
    LayOutPage(this, m_header, 1003, m_list, {edit, reset}, print);
    WireEditAndPrint(this, edit, print, elemconf::kPrintAc);
    connect(reset, &QPushButton::clicked, this, &CAcPage::OnResetLine);
}

CAcPage::~CAcPage() = default;

// Shows the page title, then lists all channels with row 0 selected.
void CAcPage::Initialise() {
    sheetui::ShowPageTitle(m_header, data.title);
    RefreshList(0);
}

void CAcPage::RefreshList(int row) {
    // The phase scheme is read on every refresh, so the rows follow the scheme in force at that
    // moment.
    const int scheme = elemconf::ReadPhaseScheme();
    std::vector<std::vector<std::string>> rows;
    for (int c = 0; c < kAnalogChannels; ++c)
        rows.push_back(elemconf::AcListRow(c, data.channels[c], scheme));
    m_list->Fill(rows, row);
}

void CAcPage::OnEdit() {
    // The scope is held until OnEdit returns, which covers the dialog and the write-back.
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    const int row = m_list->FocusedRow();
    // When no row is focused, nothing opens.
    if (row < 0 || row >= kAnalogChannels) return;
    // The editor starts from the focused row's values. The user may pick another channel in its
    // combo, and the accepted values then go to that channel instead of the one that was opened.
    CAcEditDlg dlg(elemconf::AcEditorValues(row, data.channels[row]), this);
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    const elemconf::AcEditValues& v = dlg.Values();
    // The combo index is -1 when nothing is chosen, so the channel is checked again before it is
    // used as an index.
    if (v.channel < 0 || v.channel >= kAnalogChannels) return;
    elemconf::ApplyAcEdit(v, data.channels[v.channel]);
    RefreshList(elemconf::NextRow(v.channel, kAnalogChannels));
}

void CAcPage::OnResetLine() {
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    // After the reset, the list is refilled with the last channel selected.
    elemconf::ResetLineNumbers(data.channels, kAnalogChannels);
    RefreshList(kAnalogChannels - 1);
}

// ---- DC page ----

CDcPage::CDcPage() {
    setObjectName(QStringLiteral("131"));
    // dcCount is read once, when the page is built; every later refresh and edit uses this stored
    // count.
    data.dcCount = elemconf::ReadDcChannelCount();
    m_list = new CDcList(this);
    QPushButton* edit = PageButton("&Edit", 1009, this);
    QPushButton* print = PageButton("&Print", 1011, this);
    LayOutPage(this, m_header, 1010, m_list, {edit}, print);
    WireEditAndPrint(this, edit, print, elemconf::kPrintDc);
}

CDcPage::~CDcPage() = default;

void CDcPage::Initialise() {
    sheetui::ShowPageTitle(m_header, data.title);
    RefreshList(0);
}

void CDcPage::RefreshList(int row) {
    std::vector<std::vector<std::string>> rows;
    // Only the first ShownDcChannels(dcCount) channels are listed; the data of any channels beyond
    // them is kept but not shown.
    for (int c = 0; c < ShownDcChannels(data.dcCount); ++c)
        rows.push_back(elemconf::DcListRow(c, data.channels[c]));
    m_list->Fill(rows, row);
}

void CDcPage::OnEdit() {
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    // The same shown count limits the focused row, the editor's channel combo and the target
    // channel, so no edit can reach a channel that is not listed.
    const int shown = ShownDcChannels(data.dcCount);
    const int row = m_list->FocusedRow();
    if (row < 0 || row >= shown) return;
    CDcEditDlg dlg(elemconf::DcEditorValues(row, data.channels[row]), shown, this);
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    const elemconf::DcEditValues& v = dlg.Values();
    if (v.channel < 0 || v.channel >= shown) return;
    elemconf::ApplyDcEdit(v, data.channels[v.channel]);
    RefreshList(elemconf::NextRow(v.channel, shown));
}

// ---- AC editor ----

CAcEditDlg::CAcEditDlg(const elemconf::AcEditValues& values, QWidget* parent)
    : QDialog(parent), m_values(values) {
    setObjectName(QStringLiteral("130"));
    setWindowTitle(QStringLiteral("Setting AC Element"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    m_channel = Combo(1005, this);
    for (int c = 1; c <= kAnalogChannels; ++c) m_channel->addItem(QString::number(c));
    // The combo's items are "1" to kAnalogChannels, so index n stands for channel n; for example
    // channel 0 shows as "1".
    m_channel->setCurrentIndex(values.channel);
    AddRow(grid, "&Channel", m_channel);

    m_name = NameField(1007, values.name, this);
    AddRow(grid, "Line &Name", m_name);
    m_element = NameField(1008, values.element, this);
    AddRow(grid, "&Element", m_element);

    // The phase names of the scheme in force when the editor opens.
    const int scheme = elemconf::ReadPhaseScheme();
    m_phase = Combo(1010, this);
    for (int code = 0; code < elemconf::kPhaseCodes; ++code)
        m_phase->addItem(QString::fromLatin1(elemconf::PhaseName(scheme, code)));
    m_phase->setCurrentIndex(values.elemIndex);  // -1: a code the list does not offer
    AddRow(grid, "&Input Element", m_phase);

    m_line = Combo(1011, this);
    // Item 0 is "--", so lineIndex 0 means no line number and index l means line l, for l from 1
    // to kMaxLineNumber.
    m_line->addItem(QStringLiteral("--"));
    for (int l = 1; l <= elemconf::kMaxLineNumber; ++l) m_line->addItem(QString::number(l));
    m_line->setCurrentIndex(values.lineIndex);
    AddRow(grid, "Line N&umber", m_line);

    m_unit = Combo(1009, this);
    // The unit list is built from the current unit, and its index comes from UnitEntryIndex. The
    // colour combo below is built the same way.
    m_units = elemconf::AcUnitEntries(values.unit);
    for (const elemconf::UnitEntry& u : m_units) m_unit->addItem(platform::FromCp932(u.text));
    m_unit->setCurrentIndex(elemconf::UnitEntryIndex(m_units, values.unit));
    AddRow(grid, "Uni&t", m_unit);

    m_ptct = Field(1012, values.ratioPtCt, this);
    AddRow(grid, "Ratio(&PT/CT)", m_ptct);
    m_osc = Field(1041, values.ratioOsc, this);
    AddRow(grid, "Ratio(&OSC)", m_osc);
    m_ry = Field(1042, values.ratioRy, this);
    AddRow(grid, "Ratio(&Ry)", m_ry);

    m_colour = Combo(1037, this);
    m_colours = elemconf::AcColourEntries(values.colour);
    for (const elemconf::CodeEntry& c : m_colours) m_colour->addItem(QString::fromLatin1(c.text));
    m_colour->setCurrentIndex(elemconf::CodeEntryIndex(m_colours, values.colour));
    AddRow(grid, "C&olor", m_colour);

    m_pole = new QCheckBox(QStringLiteral("Change &Polarity"), this);
    m_pole->setObjectName(QStringLiteral("1006"));
    m_pole->setChecked(values.negative);
    // The polarity box sits alone in column 1 of a new last row, with no label of its own.
    grid->addWidget(m_pole, grid->rowCount(), 1);

    sheetui::AddOkCancel(this, layout);
}

// Read starts from m_values, so every field the dialog does not show keeps its value. When the
// colour or unit combo has no valid index, the original code is kept.
elemconf::AcEditValues CAcEditDlg::Read() const {
    elemconf::AcEditValues v = m_values;
    v.channel = m_channel->currentIndex();
    v.name = platform::ToCp932(m_name->text());
    v.element = platform::ToCp932(m_element->text());
    v.elemIndex = m_phase->currentIndex();
    v.lineIndex = m_line->currentIndex();
    v.negative = m_pole->isChecked();
    v.ratioPtCt = platform::ToCp932(m_ptct->text());
    v.ratioOsc = platform::ToCp932(m_osc->text());
    v.ratioRy = platform::ToCp932(m_ry->text());
    const int colour = m_colour->currentIndex();
    if (colour >= 0 && colour < static_cast<int>(m_colours.size()))
        v.colour = static_cast<uint8_t>(m_colours[colour].code);
    const int unit = m_unit->currentIndex();
    if (unit >= 0 && unit < static_cast<int>(m_units.size())) v.unit = m_units[unit].code;
    return v;
}

// The entries are checked before anything is stored. A non-empty failure text is shown and the
// dialog stays open, with m_values unchanged. Only a passing check updates m_values and closes the
// dialog.
void CAcEditDlg::accept() {
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    const elemconf::AcEditValues v = Read();
    const std::string failure = elemconf::CheckAcEdit(v);
    if (!failure.empty()) {
        sheetui::Say(this, failure);
        return;
    }
    m_values = v;
    QDialog::accept();
}

// ---- DC editor ----

CDcEditDlg::CDcEditDlg(const elemconf::DcEditValues& values, int dcCount, QWidget* parent)
    : QDialog(parent), m_values(values) {
    setObjectName(QStringLiteral("132"));
    setWindowTitle(QStringLiteral("Setting DC Element"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    m_channel = Combo(1005, this);
    for (int c = 1; c <= kDigitalChannels; ++c) m_channel->addItem(QString::number(c));
    // Only the channels the page shows can be chosen.
    while (m_channel->count() > ShownDcChannels(dcCount))
        m_channel->removeItem(m_channel->count() - 1);
    m_channel->setCurrentIndex(values.channel);
    AddRow(grid, "&Channel", m_channel);

    m_name = NameField(1007, values.name, this);
    AddRow(grid, "Line &Name", m_name);
    m_element = NameField(1008, values.element, this);
    AddRow(grid, "&Element", m_element);

    m_colour = Combo(1037, this);
    m_colours = elemconf::DcColourEntries(values.colour);
    for (const elemconf::CodeEntry& c : m_colours) m_colour->addItem(QString::fromLatin1(c.text));
    m_colour->setCurrentIndex(elemconf::CodeEntryIndex(m_colours, values.colour));
    AddRow(grid, "C&olor", m_colour);

    sheetui::AddOkCancel(this, layout);
}

// Builds the result the same way as the AC Read: from m_values, with colour overwritten only for a
// valid combo index.
elemconf::DcEditValues CDcEditDlg::Read() const {
    elemconf::DcEditValues v = m_values;
    v.channel = m_channel->currentIndex();
    v.name = platform::ToCp932(m_name->text());
    v.element = platform::ToCp932(m_element->text());
    const int colour = m_colour->currentIndex();
    if (colour >= 0 && colour < static_cast<int>(m_colours.size()))
        v.colour = static_cast<uint8_t>(m_colours[colour].code);
    return v;
}

// Checks the entries with CheckDcEdit; a failure text is shown and the dialog stays open with
// m_values unchanged.
void CDcEditDlg::accept() {
    elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
    const elemconf::DcEditValues v = Read();
    const std::string failure = elemconf::CheckDcEdit(v);
    if (!failure.empty()) {
        sheetui::Say(this, failure);
        return;
    }
    m_values = v;
    QDialog::accept();
}
