/*
 * Two dialogs for the record's line constants: a list that edits a working copy of the stored
 * records, and an editor for one record. Add and Edit open the editor with every other record, so
 * its check can compare the entry against them. On OK the editor builds the record, and the list
 * then appends it or replaces the edited one and refills itself. The list's OK only notes whether
 * the records differ byte-wise from those read at open; RunLineConstantsDialog stores them and
 * signals a data change only then.
 */
#include "viewer/dialogs/LineConstDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "record/LineConstants.h"
#include "viewer/CMainFrame.h"
#include "viewer/core/FrameCore.h"
#include "viewer/dialogs/DialogParts.h"

using namespace viewer;

namespace {

using dialogs::parts::Id;
using dialogs::parts::OkCancel;
using dialogs::parts::SetUpDialog;

// Equal only with the same count and each pair byte-wise the same in order, so a mere reordering
// counts as a change.
bool SameRecords(const std::vector<LineConstRecord>& a, const std::vector<LineConstRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (!SameLineConstBytes(a[k], b[k])) return false;
    return true;
}

}  // namespace

// ---- the record editor ----------------------------------------------------------------------

QComboBox* CLineConstEditDlg::SetList(lc::SetRole role, int id, int set) {
    // Each item carries its set number as data; the label is for display, and accept() reads the
    // number back with currentData().
    auto* c = new QComboBox(this);
    c->setObjectName(Id(id));
    for (int s : lc::OfferedSets(store_, role))
        c->addItem(QString::fromStdString(lc::SetLabel(store_, role, s)), s);
    // A record may name a set the record does not have (its channels were moved since): it is
    // shown as it stands, and OK refuses it until another is chosen.
    int at = c->findData(set);
    if (at < 0) {
        c->addItem(QString::fromStdString(lc::SetLabel(store_, role, set)), set);
        at = c->count() - 1;
    }
    c->setCurrentIndex(at);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

CLineConstEditDlg::CLineConstEditDlg(const RecordStore& store, const lc::Entry& entry,
                                     std::vector<LineConstRecord> others, QWidget* parent)
    : QDialog(parent), store_(store), entry_(entry), others_(std::move(others)) {
    SetUpDialog(*this, lcdlg::kEditDialog, "Line Constant");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ct_ = SetList(lc::SetRole::Current, lcdlg::kCtSet, entry.ctSet);
    otherCt_ = SetList(lc::SetRole::OtherCurrent, lcdlg::kOtherCtSet, entry.otherCtSet);
    pt_ = SetList(lc::SetRole::Voltage, lcdlg::kPtSet, entry.ptSet);
    form->addRow(QStringLiteral("&CT set (line currents):"), ct_);
    form->addRow(QStringLiteral("Ot&her-feeder CT set (I'0):"), otherCt_);
    form->addRow(QStringLiteral("&PT set (line voltages):"), pt_);
    ratio_ = new QCheckBox(QStringLiteral("&Secondary ohms (values divided by the ratio)"), this);
    ratio_->setObjectName(Id(lcdlg::kRatio));
    // Only a stored flag of 1 checks the box; on OK, RatioFlagAfter derives the new flag from the
    // old value and the box.
    ratio_->setChecked(entry.ratioFlag == 1);
    form->addRow(QString(), ratio_);
    for (int k = 0; k < lc::kValues; ++k) {
        auto* e = new QLineEdit(QString::fromStdString(entry.values[k]), this);
        e->setObjectName(Id(lcdlg::kFirstValue + k));
        values_[k] = e;
        form->addRow(QStringLiteral("%1 (ohm/km):").arg(QString::fromLatin1(lc::kValueNames[k])),
                     e);
    }
    layout->addLayout(form);
    layout->addWidget(OkCancel(*this));
}

// The entry is rebuilt from the controls and checked against the other records. On failure the
// dialog stays open, and focus goes to the control the check names, or to the first value field
// when it names none of them.
void CLineConstEditDlg::accept() {
    lc::Entry e;
    e.ctSet = ct_->currentData().toInt();
    e.otherCtSet = otherCt_->currentData().toInt();
    e.ptSet = pt_->currentData().toInt();
    e.ratioFlag = lc::RatioFlagAfter(entry_.ratioFlag, ratio_->isChecked());
    for (int k = 0; k < lc::kValues; ++k) e.values[k] = values_[k]->text().toStdString();
    LineConstRecord r;
    const lc::Check c = lc::CheckEntry(store_, e, others_, r);
    if (!c.ok) {
        platform::ShowMessageBox(this, c.message, platform::AppCaption(), platform::MB_OK);
        QWidget* field = values_[0];
        if (c.field == lc::kFieldCt)
            field = ct_;
        else if (c.field == lc::kFieldOtherCt)
            field = otherCt_;
        else if (c.field == lc::kFieldPt)
            field = pt_;
        else if (c.field >= lc::kFieldFirstValue && c.field < lc::kFieldFirstValue + lc::kValues)
            field = values_[c.field - lc::kFieldFirstValue];
        field->setFocus();
        // Only a line edit gets its text selected; a combo box just receives focus.
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
        return;
    }
    record_ = r;
    QDialog::accept();
}

// ---- the list -------------------------------------------------------------------------------

CLineConstDlg::CLineConstDlg(const RecordStore& store, QWidget* parent)
    : QDialog(parent), store_(store), records_(StoredLineConstants(store)), held_(records_) {
    SetUpDialog(*this, lcdlg::kListDialog, "Line Constants");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Constants per km of each line. The impedance "
                                                "window's fault locator takes the record\n"
                                                "whose CT set and PT set it shows."),
                                 this));
    list_ = new QTreeWidget(this);
    list_->setObjectName(Id(lcdlg::kList));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setColumnCount(lc::kColumns);
    QStringList titles;
    for (const char* t : lc::kColumnTitles) titles << QString::fromLatin1(t);
    list_->setHeaderLabels(titles);
    list_->header()->setStretchLastSection(false);
    layout->addWidget(list_);

    auto* row = new QHBoxLayout;
    auto button = [&](const char* text, int id) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(Id(id));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    QPushButton* add = button("&Add...", lcdlg::kAdd);
    edit_ = button("&Edit...", lcdlg::kEdit);
    delete_ = button("&Delete", lcdlg::kDelete);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(OkCancel(*this));

    connect(add, &QPushButton::clicked, this, &CLineConstDlg::Add);
    connect(edit_, &QPushButton::clicked, this, &CLineConstDlg::Edit);
    connect(delete_, &QPushButton::clicked, this, &CLineConstDlg::Delete);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CLineConstDlg::UpdateButtons);
    // The first row is selected when there are records; -1 selects nothing.
    Fill(records_.empty() ? -1 : 0);
}

void CLineConstDlg::Fill(int select) {
    list_->clear();
    for (const LineConstRecord& r : records_) {
        auto* item = new QTreeWidgetItem(list_);
        const auto texts = lc::RowTexts(store_, r);
        for (int c = 0; c < lc::kColumns; ++c) {
            item->setText(c, QString::fromStdString(texts[c]));
            // Columns from the fourth on are right-aligned.
            if (c >= 3) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // Every column as wide as its title and its widest cell; the list as wide as its columns.
    int width = 2 * list_->frameWidth();
    for (int c = 0; c < lc::kColumns; ++c) {
        list_->resizeColumnToContents(c);
        width += list_->columnWidth(c);
    }
    // Room for the vertical scroll bar is added so the columns still fit once the list scrolls.
    list_->setMinimumWidth(width + list_->verticalScrollBar()->sizeHint().width());
    if (select >= 0 && select < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(select));
    UpdateButtons();
}

void CLineConstDlg::UpdateButtons() {
    // Edit and Delete need a row that is both current and selected, because a current item can
    // remain after the selection is cleared.
    const bool selected = list_->currentItem() != nullptr && !list_->selectedItems().isEmpty();
    edit_->setEnabled(selected);
    delete_->setEnabled(selected);
}

// Copies every record except the one at index; -1 or an index out of range gives all of them.
std::vector<LineConstRecord> CLineConstDlg::OthersThan(int index) const {
    std::vector<LineConstRecord> out;
    for (int k = 0; k < static_cast<int>(records_.size()); ++k)
        if (k != index) out.push_back(records_[k]);
    return out;
}

void CLineConstDlg::Add() {
    // A new record is checked against every existing one, so the whole list is passed.
    CLineConstEditDlg d(store_, lc::NewEntry(store_), records_, this);
    if (platform::ExecDialog(d) != QDialog::Accepted) return;
    records_.push_back(d.Record());
    Fill(static_cast<int>(records_.size()) - 1);
}

void CLineConstDlg::Edit() {
    const int at = list_->indexOfTopLevelItem(list_->currentItem());
    if (at < 0 || at >= static_cast<int>(records_.size())) return;
    CLineConstEditDlg d(store_, lc::EntryOf(records_[at]), OthersThan(at), this);
    if (platform::ExecDialog(d) != QDialog::Accepted) return;
    records_[at] = d.Record();
    Fill(at);
}

void CLineConstDlg::Delete() {
    const int at = list_->indexOfTopLevelItem(list_->currentItem());
    if (at < 0 || at >= static_cast<int>(records_.size())) return;
    records_.erase(records_.begin() + at);
    // Selects the row that moved into the freed slot, or the new last row. Example: deleting row 2
    // of 3 leaves 2 records, and min(2, 1) selects row 1; deleting the only record gives -1, which
    // selects nothing.
    Fill(std::min(at, static_cast<int>(records_.size()) - 1));
}

void CLineConstDlg::accept() {
    // Unchanged records leave the block as it was, bytes beyond the records included.
    changed_ = !SameRecords(records_, held_);
    QDialog::accept();
}

namespace dialogs {

void RunLineConstantsDialog(CMainFrame& frame) {
    CLineConstDlg d(Store(), &frame);
    // Nothing is stored when the dialog is cancelled or its records are unchanged.
    if (platform::ExecDialog(d) != QDialog::Accepted || !d.Changed()) return;
    // The records move to a new buffer: the plug-ins are told at once (nothing paints in
    // between), they follow the table to it and repaint from the new records.
    ReplaceLineConstants(Store(), d.Records());
    // The frame is told about a data change only after the new records are stored.
    frame.OnStateChanged(CMainFrame::kStateData);
}

void InstallLineConstants() {
    // The command table enables the command while a record is open.
    CMainFrame::SetCommandHandler(cmd::LineConstants, &RunLineConstantsDialog);
}

}  // namespace dialogs
