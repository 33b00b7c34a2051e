/*
 * Builds the modal "Setting Locus" dialog over a copy of the locus settings and writes the edited
 * fields into that copy only when OK passes both checks. Each control carries its numeric control
 * id as its object name, and SetEdit, ReadReal and accept all find controls by that id, so
 * changing an id means changing it everywhere. The two range buttons overwrite the From and To
 * edits from the sample counts and rate given to the constructor.
 */
#include "Plg_Locus/CKisekiPropertyDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Plg_Locus/core/LocusView.h"
#include "common/LangText.h"
#include "platform/Encoding.h"
#include "platform/qt/MessageBox.h"
#include "plugin/ValueRules.h"

namespace {

QString Text(const std::string& cp932) {
    return QString::fromStdString(platform::Cp932ToUtf8(cp932));
}

// Rows of the measured-phase texts per label scheme.
constexpr int kPhaseRows[3][7] = {
    {179, 180, 181, 182, 183, 184, 185},
    {186, 187, 188, 182, 189, 190, 191},
    {180, 192, 186, 182, 193, 194, 195},
};

// Finds a control by the id the constructor stored as its object name; null when no child of type
// T has that name.
template <class T>
T* Find(QDialog* d, int id) {
    return d->findChild<T*>(QString::number(id));
}

// A real number as the dialog's data exchange reads it; false for any other text.
bool ReadReal(QDialog* d, int id, double& out) {
    QLineEdit* e = Find<QLineEdit>(d, id);
    if (e == nullptr) return false;
    bool ok = false;
    // Surrounding spaces are ignored; an empty or partly numeric entry such as "12ms" leaves ok
    // false and out untouched.
    const double v = e->text().trimmed().toDouble(&ok);
    if (!ok) return false;
    out = v;
    return true;
}

}  // namespace

CKisekiPropertyDlg::CKisekiPropertyDlg(const LocusSettings& k, int language, int labelScheme,
                                       double fs, int32_t n, int32_t commonLength, int32_t cursor0,
                                       int32_t cursor2, QWidget* parent)
    : QDialog(parent),
      values_(k),
      language_(language),
      fs_(fs),
      n_(n),
      length_(commonLength),
      cursor0_(cursor0),
      cursor2_(cursor2) {
    setWindowTitle(QStringLiteral("Setting Locus"));
    setModal(true);
    auto* g = new QGridLayout(this);
    // Checkboxes span the row's first four columns and are ticked only for a stored value of
    // exactly 1; any other value shows unticked and is saved back as 0.
    auto check = [&](int id, const char* text, int v, int row) {
        auto* c = new QCheckBox(QString::fromLatin1(text), this);
        c->setObjectName(QString::number(id));
        c->setChecked(v == 1);
        g->addWidget(c, row, 0, 1, 4);
        return c;
    };
    // An empty label or unit skips that label but the edit still lands at column col + 1, which
    // lets the "to" edit share row 0 after the "From" edit's unit label.
    auto edit = [&](int id, const char* label, const char* unit, int row, int col) {
        if (label[0]) g->addWidget(new QLabel(QString::fromLatin1(label), this), row, col);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        g->addWidget(e, row, col + 1);
        if (unit[0]) g->addWidget(new QLabel(QString::fromLatin1(unit), this), row, col + 2);
        return e;
    };
    edit(1000, "From", "msec     to", 0, 0);
    edit(1003, "", "msec", 0, 3);
    auto* all = new QPushButton(QStringLiteral("Calculate &all range"), this);
    all->setObjectName(QStringLiteral("4"));
    auto* between = new QPushButton(QStringLiteral("Between cursors 0-2"), this);
    between->setObjectName(QStringLiteral("5"));
    g->addWidget(all, 1, 0, 1, 2);
    g->addWidget(between, 1, 2, 1, 2);

    auto* phaseLabel = new QLabel(QStringLiteral("Phase &measure"), this);
    g->addWidget(phaseLabel, 2, 0);
    auto* phase = new QComboBox(this);
    phaseLabel->setBuddy(phase);
    phase->setObjectName(QStringLiteral("1001"));
    // A scheme outside 0-2 falls back to scheme 0; each scheme lists the language-text rows shown
    // for phases 0-6 in order.
    const int scheme = labelScheme >= 0 && labelScheme <= 2 ? labelScheme : 0;
    for (int row : kPhaseRows[scheme]) phase->addItem(Text(GetLangText(language, row)));
    phase->setCurrentIndex(k.Kiseki_YouSou >= 0 && k.Kiseki_YouSou <= 6 ? k.Kiseki_YouSou : 0);
    g->addWidget(phase, 2, 1);
    auto* stepLabel = new QLabel(QStringLiteral("St&ep"), this);
    g->addWidget(stepLabel, 2, 2);
    auto* step = new QComboBox(this);
    stepLabel->setBuddy(step);
    step->setObjectName(QStringLiteral("1002"));
    step->addItems(
        {QStringLiteral("1  sample"), QStringLiteral("0.2sample"), QStringLiteral("0.5sample")});
    step->setCurrentIndex(k.Step >= 0 && k.Step <= 2 ? k.Step : 0);
    g->addWidget(step, 2, 3);

    edit(1005, "Current", "A", 3, 0);
    edit(1004, "Voltage", "V", 4, 0);
    edit(1006, "Impedance", "ohm", 5, 0);
    edit(1012, "time", "second", 6, 0);
    check(1009, "At &intervals of time", k.TDist, 7);
    check(1007, "Calculate just fundamental elements", k.Keisan, 8);
    // Created hidden but still read in accept, so a stored 0 or 1 passes through unchanged.
    check(1010, "&Relay operating time", k.TRelay, 9)->setVisible(false);
    check(1008, "With &time mark", k.TTime, 10);
    edit(1011, "", "msec", 11, 0);

    SetEdit(1003, k.EndTime, "%.15g");
    SetEdit(1011, k.TStep, "%.15g");
    SetEdit(1000, k.StartTime, "%.15g");
    SetEdit(1005, k.ScaleI, "%.15g");
    SetEdit(1004, k.ScaleV, "%.15g");
    SetEdit(1006, k.ScaleO, "%.15g");
    SetEdit(1012, k.ScaleT, "%.15g");

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    g->addWidget(box, 12, 0, 1, 5);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Sets From to sample n_ and To to length_, in msec at fs_: fs 4800, n 80 and length 9600 give
    // 16.7 and 2000.0. A rate of zero or below writes 0.0 in both.
    connect(all, &QPushButton::clicked, this, [this] {
        const double f = fs_ > 0 ? fs_ : 0;
        SetEdit(1000, f > 0 ? n_ * 1000.0 / f : 0.0, "%3.1f");
        SetEdit(1003, f > 0 ? length_ * 1000.0 / f : 0.0, "%3.1f");
    });
    // The same conversion, applied to the cursor 0 and cursor 2 samples.
    connect(between, &QPushButton::clicked, this, [this] {
        const double f = fs_ > 0 ? fs_ : 0;
        SetEdit(1000, f > 0 ? cursor0_ * 1000.0 / f : 0.0, "%3.1f");
        SetEdit(1003, f > 0 ? cursor2_ * 1000.0 / f : 0.0, "%3.1f");
    });
}

void CKisekiPropertyDlg::SetEdit(int id, double v, const char* fmt) {
    if (QLineEdit* e = Find<QLineEdit>(this, id))
        e->setText(QString::fromStdString(plugin::Format(fmt, v)));
}

void CKisekiPropertyDlg::accept() {
    // Works on a copy, so any failed check returns with values_ left as it was and the dialog
    // still open.
    LocusSettings v = values_;
    // ids and fields pair up by position; the first edit that is not a number, in this order (To
    // first), stops the loop, shows the message and takes the focus.
    const int ids[] = {1003, 1011, 1000, 1005, 1004, 1006, 1012};
    double* fields[] = {&v.EndTime, &v.TStep,  &v.StartTime, &v.ScaleI,
                        &v.ScaleV,  &v.ScaleO, &v.ScaleT};
    for (int i = 0; i < 7; ++i)
        if (!ReadReal(this, ids[i], *fields[i])) {
            platform::ShowMessageBox(this, "Please enter a number.", platform::AppCaption(),
                                     platform::MB_OK | platform::MB_ICONEXCLAMATION);
            if (QLineEdit* e = Find<QLineEdit>(this, ids[i])) e->setFocus();
            return;
        }
    v.TDist = Find<QCheckBox>(this, 1009)->isChecked() ? 1 : 0;
    v.Keisan = Find<QCheckBox>(this, 1007)->isChecked() ? 1 : 0;
    v.TRelay = Find<QCheckBox>(this, 1010)->isChecked() ? 1 : 0;
    v.TTime = Find<QCheckBox>(this, 1008)->isChecked() ? 1 : 0;
    v.Step = Find<QComboBox>(this, 1002)->currentIndex();
    // Only the range and the four scales go to CheckLocusForm, together with the rate, n_ and the
    // common length; a non-empty result is the failure message, shown as is.
    locus::LocusForm f;
    f.StartTime = v.StartTime;
    f.EndTime = v.EndTime;
    f.ScaleI = v.ScaleI;
    f.ScaleV = v.ScaleV;
    f.ScaleO = v.ScaleO;
    f.ScaleT = v.ScaleT;
    const std::string failure = locus::CheckLocusForm(f, language_, fs_, n_, length_);
    if (!failure.empty()) {
        platform::ShowMessageBox(this, failure, platform::AppCaption(), platform::MB_OK);
        return;
    }
    // The phase is copied in only after the form check passes, and only now does values_ change.
    v.Kiseki_YouSou = Find<QComboBox>(this, 1001)->currentIndex();
    values_ = v;
    QDialog::accept();
}
