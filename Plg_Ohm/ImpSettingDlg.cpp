/*
 * Builds the two compensation dialogs on one shared frame and checks their entries before anything
 * reaches the window's Compensation. Each constructor lays out the group of edits, filled from the
 * current values. OK calls the overridden accept, which runs ReadEntries over the edits. Only when
 * every entry parses and lies in range does accept write the values back through the held
 * reference and close the dialog. The two-edit dialog converts its values through SelmarShown and
 * SelmarStore.
 */
#include "Plg_Ohm/ImpSettingDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/MessageBox.h"

namespace {

// Caption of every message box the entry checks show.
constexpr const char* kCaption = "Plg_Ohm";
const QString kTitle = QStringLiteral("Setting Calculation of Impedance");

// Adds one labelled row whose edit starts with the decimal text of value; the object name lets the
// field be found by its id, and addRow gives the edit to the group's layout.
QLineEdit* AddEdit(QFormLayout* form, const char* id, const char* label, int32_t value) {
    auto* e = new QLineEdit(QString::number(value));
    e->setObjectName(QString::fromLatin1(id));
    form->addRow(QString::fromLatin1(label), e);
    return e;
}

// The frame both dialogs share: a group with the edits, then OK ("1") and Cancel ("2").
QFormLayout* BuildFrame(QDialog& dlg, const char* templateId) {
    dlg.setObjectName(QString::fromLatin1(templateId));
    dlg.setWindowTitle(kTitle);
    dlg.setModal(true);
    auto* top = new QVBoxLayout(&dlg);
    auto* group = new QGroupBox(QStringLiteral("&Zero phase compensation"));
    auto* form = new QFormLayout(group);
    top->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // The accepted signal goes to accept(), which both dialogs override, so OK passes through the
    // entry checks before the dialog can close.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    top->addWidget(buttons);
    return form;
}

// Reads every edit in order; a text that is not an integer is refused first, then the range
// check of the values in order. False (with the message shown and the field focused) when one
// does not fit.
bool ReadEntries(QDialog& dlg, QLineEdit* const* edits, int count, int32_t* values,
                 const char* (*rangeMessage)(int)) {
    // All edits are parsed before any range is checked, so a non-integer in a later field is
    // reported before an out-of-range value in an earlier one.
    for (int k = 0; k < count; ++k) {
        if (!ohm::ParseEntry(edits[k]->text().toStdString(), values[k])) {
            platform::ShowMessageBox(&dlg, ohm::kNotAnInteger, kCaption, platform::MB_OK);
            edits[k]->setFocus();
            edits[k]->selectAll();
            return false;
        }
    }
    const int bad = ohm::FirstOutOfRange(values, count);
    if (bad >= 0) {
        platform::ShowMessageBox(&dlg, rangeMessage(bad), kCaption, platform::MB_OK);
        edits[bad]->setFocus();
        edits[bad]->selectAll();
        return false;
    }
    return true;
}

}  // namespace

CImpPropertyDlg::CImpPropertyDlg(ohm::Compensation& comp, QWidget* parent)
    : QDialog(parent), comp_(comp) {
    QFormLayout* form = BuildFrame(*this, "130");
    edits_[0] = AddEdit(form, "1001", "Real of main feeder", comp.mainRe);
    edits_[1] = AddEdit(form, "1002", "Imag. of main feeder", comp.mainIm);
    edits_[2] = AddEdit(form, "1003", "Real of other feeder", comp.otherRe);
    edits_[3] = AddEdit(form, "1004", "Imag. of other feeder", comp.otherIm);
}

void CImpPropertyDlg::accept() {
    int32_t v[4] = {};
    // comp_ is left untouched unless every entry passes; on a refusal the dialog stays open with
    // the failing field selected.
    if (!ReadEntries(*this, edits_, 4, v, &ohm::PropertyRangeMessage)) return;
    comp_.mainRe = v[0];
    comp_.mainIm = v[1];
    comp_.otherRe = v[2];
    comp_.otherIm = v[3];
    QDialog::accept();
}

CImpProtertySelmar::CImpProtertySelmar(ohm::Compensation& comp, QWidget* parent)
    : QDialog(parent), comp_(comp) {
    QFormLayout* form = BuildFrame(*this, "131");
    // Ids 1002 and 1003 carry the two feeder edits here; the shown value is the stored real part
    // through SelmarShown, so a stored 60 shows as 20.
    edits_[0] = AddEdit(form, "1002", "Main feeder", ohm::SelmarShown(comp.mainRe));
    edits_[1] = AddEdit(form, "1003", "Other feeder", ohm::SelmarShown(comp.otherRe));
}

void CImpProtertySelmar::accept() {
    int32_t v[2] = {};
    if (!ReadEntries(*this, edits_, 2, v, &ohm::SelmarRangeMessage)) return;
    ohm::SelmarStore(v[0], v[1], comp_);
    QDialog::accept();
}
