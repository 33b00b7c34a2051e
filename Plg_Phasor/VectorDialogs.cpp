/*
 * Builds the vector map's three dialogs and checks their input before they close. Each accept
 * reads its line edits as numbers and passes them to a check in vectormap that returns a text id,
 * zero when the input passes. On a nonzero id it shows that text and keeps the dialog open; only
 * on success does it store the result and call QDialog::accept, so Result() holds new values only
 * after an accepted close. The indicator does not close itself on Cancel but hands the request to
 * its owner through the event loop.
 */
#include "Plg_Phasor/VectorDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "common/LangText.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "plugin/Skeleton.h"
#include "plugin/ValueRules.h"

namespace {

constexpr const char* kCaption = "Plg_Phasor";

// Read from the host on every call, so each message follows the host's current language.
int Language() { return plugin::Host().Language(); }

// Message boxes have no parent window and carry the plugin's name as their caption.
void Say(const std::string& text) {
    platform::ShowMessageBox(nullptr, text, kCaption, platform::MB_OK);
}

// "%g" keeps six significant digits, so a per-division value of 123.4567 shows as 123.457 and
// rounds that way when OK stores it back.
QString Number(double v) { return QString::fromStdString(plugin::Format("%g", v)); }
// Times keep every digit they need: an unchanged OK gives the same positions back.
QString TimeNumber(double ms) { return QString::fromStdString(plugin::ShortestNumber(ms)); }

bool ReadNumber(QLineEdit* edit, double& out) {
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (!ok) {
        Say("Please enter a number.");
        edit->setFocus();
        return false;
    }
    out = v;
    return true;
}

// OK goes through the accept overrides below, which may refuse; Cancel closes at once.
QDialogButtonBox* OkCancel(QDialog* d) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

}  // namespace

// settings_ starts equal to s, so Result() gives back the input unchanged unless an accepted OK
// overwrites the shown fields.
CVectorPropertyDlg::CVectorPropertyDlg(const vectormap::Settings& s, QWidget* parent)
    : QDialog(parent), settings_(s) {
    setWindowTitle(QStringLiteral("Setting Vector"));
    auto* grid = new QGridLayout(this);
    showVoltage = new QCheckBox(QStringLiteral("Display &Voltage"), this);
    showCurrent = new QCheckBox(QStringLiteral("Display &Current"), this);
    voltagePhase = new QRadioButton(QStringLiteral("Phase voltage"), this);
    voltageLine = new QRadioButton(QStringLiteral("Phase+li&ne"), this);
    currentPhase = new QRadioButton(QStringLiteral("Phase current"), this);
    currentLine = new QRadioButton(QStringLiteral("&Phase+line"), this);
    threePhase = new QRadioButton(QStringLiteral("&Three phase"), this);
    symmetrical = new QRadioButton(QStringLiteral("Symme&trical"), this);
    autoScale = new QCheckBox(QStringLiteral("Display scale &automatically"), this);
    // The fields show a tenth of the full scale: a voltageFull of 1500 shows "1500 / 10 = 150"
    // V/div.
    voltsPerDiv = new QLineEdit(Number(s.voltageFull / 10.0), this);
    ampsPerDiv = new QLineEdit(Number(s.currentFull / 10.0), this);
    // Each pair gets its own exclusive group. Without the groups all six radio buttons, sharing
    // one parent, would exclude each other.
    auto group = [this](QRadioButton* a, QRadioButton* b) {
        auto* g = new QButtonGroup(this);
        g->addButton(a);
        g->addButton(b);
    };
    group(voltagePhase, voltageLine);
    group(currentPhase, currentLine);
    group(threePhase, symmetrical);
    showVoltage->setChecked(s.showVoltage);
    showCurrent->setChecked(s.showCurrent);
    (s.voltageMode == 1 ? voltageLine : voltagePhase)->setChecked(true);
    (s.currentMode == 1 ? currentLine : currentPhase)->setChecked(true);
    (s.displayMode == 1 ? symmetrical : threePhase)->setChecked(true);
    autoScale->setChecked(s.autoScale);
    grid->addWidget(showVoltage, 0, 0);
    grid->addWidget(voltagePhase, 0, 1);
    grid->addWidget(voltageLine, 0, 2);
    grid->addWidget(showCurrent, 1, 0);
    grid->addWidget(currentPhase, 1, 1);
    grid->addWidget(currentLine, 1, 2);
    grid->addWidget(threePhase, 2, 1);
    grid->addWidget(symmetrical, 2, 2);
    grid->addWidget(autoScale, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Voltage:"), this), 4, 0);
    grid->addWidget(voltsPerDiv, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("V/div"), this), 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Current:"), this), 5, 0);
    grid->addWidget(ampsPerDiv, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("A/div"), this), 5, 2);
    grid->addWidget(OkCancel(this), 6, 0, 1, 3);
}

void CVectorPropertyDlg::accept() {
    double v = 0;
    double a = 0;
    // The checks short-circuit: a bad volts field is reported and focused before the amps field is
    // read.
    if (!ReadNumber(voltsPerDiv, v) || !ReadNumber(ampsPerDiv, a)) return;
    // A nonzero result is the id of the message text; nothing is stored and the dialog stays open.
    if (const int text = vectormap::CheckScales(v, a)) {
        Say(GetLangText(Language(), text));
        return;
    }
    settings_.showVoltage = showVoltage->isChecked();
    settings_.showCurrent = showCurrent->isChecked();
    settings_.voltageMode = voltageLine->isChecked() ? 1 : 0;
    settings_.currentMode = currentLine->isChecked() ? 1 : 0;
    settings_.displayMode = symmetrical->isChecked() ? 1 : 0;
    settings_.autoScale = autoScale->isChecked();
    // Stored back as ten divisions: 150 V/div becomes a voltageFull of 1500.
    settings_.voltageFull = v * 10.0;
    settings_.currentFull = a * 10.0;
    QDialog::accept();
}

CVectorContDlg::CVectorContDlg(const vectormap::Continuous& c, int cursor, QWidget* parent)
    : QDialog(parent), cursor_(cursor) {
    setWindowTitle(QStringLiteral("Display Continuously"));
    auto* grid = new QGridLayout(this);
    // Start and end go through TimeFieldText, so a time typed earlier keeps its own digits instead
    // of the sample's text.
    start = new QLineEdit(QString::fromStdString(vectormap::TimeFieldText(plugin::Host(), c.start)),
                          this);
    end = new QLineEdit(QString::fromStdString(vectormap::TimeFieldText(plugin::Host(), c.end)),
                        this);
    step = new QLineEdit(TimeNumber(c.step), this);
    // The refresh is kept in milliseconds but shown in hundreds, completed by the "00msec" label:
    // 500 ms shows "5", and 550 ms also shows "5".
    refresh = new QLineEdit(QString::number(c.refresh / 100), this);
    // Digits only, and no more than fit the refresh period in milliseconds.
    refresh->setMaxLength(7);
    // The pattern accepts an empty field; accept turns that into 0, which CheckContinuous rejects.
    refresh->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), refresh));
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    grid->addWidget(start, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("msec   to"), this), 0, 2);
    grid->addWidget(end, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("msec"), this), 0, 4);
    auto* stepLabel = new QLabel(QStringLiteral("&Step"), this);
    stepLabel->setBuddy(step);
    grid->addWidget(stepLabel, 1, 0);
    grid->addWidget(step, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("msec each, displaying continuously"), this), 1, 2, 1,
                    3);
    grid->addWidget(new QLabel(QStringLiteral("Refreshing the picture in every"), this), 2, 0, 1,
                    2);
    grid->addWidget(refresh, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("00msec"), this), 2, 3);
    betweenCursors = new QPushButton(
        platform::FromCp932(plugin::FormatText(GetLangText(Language(), 72), cursor)), this);
    allArea = new QPushButton(QStringLiteral("&All area"), this);
    // Without autoDefault, pressing Enter in a field does not trigger these two buttons.
    betweenCursors->setAutoDefault(false);
    allArea->setAutoDefault(false);
    QObject::connect(betweenCursors, &QPushButton::clicked, this, [this] { OnBetweenCursors(); });
    QObject::connect(allArea, &QPushButton::clicked, this, [this] { OnAllArea(); });
    grid->addWidget(betweenCursors, 3, 0, 1, 2);
    grid->addWidget(allArea, 3, 2);
    grid->addWidget(OkCancel(this), 4, 0, 1, 5);
}

// Start gets cursor 0's time and end gets this dialog's cursor's time, both as texts formatted by
// vectormap.
void CVectorContDlg::OnBetweenCursors() {
    std::string a, b;
    vectormap::BetweenCursors(plugin::Host(), cursor_, a, b);
    start->setText(QString::fromStdString(a));
    end->setText(QString::fromStdString(b));
}

// Fills the whole range from the first sample with a full calculation window to the last common
// sample.
void CVectorContDlg::OnAllArea() {
    std::string a, b;
    vectormap::AllArea(plugin::Host(), a, b);
    start->setText(QString::fromStdString(a));
    end->setText(QString::fromStdString(b));
}

void CVectorContDlg::accept() {
    vectormap::ContinuousEntry e;
    // Stops at the first field that is not a number; that field gets the focus.
    if (!ReadNumber(start, e.start) || !ReadNumber(end, e.end) || !ReadNumber(step, e.step)) return;
    bool ok = false;
    // An unparsable refresh becomes 0, so CheckContinuous reports it instead of this dialog.
    e.refreshUnits = refresh->text().trimmed().toLongLong(&ok);
    if (!ok) e.refreshUnits = 0;
    if (const int text = vectormap::CheckContinuous(plugin::Host(), e)) {
        Say(GetLangText(Language(), text));
        return;
    }
    // entry_ changes only here, after every check has passed.
    entry_ = e;
    QDialog::accept();
}

CDoContDlg::CDoContDlg(QWidget* owner, std::function<void()> onCancel)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint),
      onCancel_(std::move(onCancel)) {
    setWindowTitle(QStringLiteral("Display Continuously"));
    // The indicator appears without taking the focus from the vector window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* box = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Displaying the data continuously"), this);
    text->setAlignment(Qt::AlignCenter);
    box->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
}

// The dialog stays open; the owner's callback removes it. The copy is posted on a zero timer with
// this dialog as context, so it runs after the click has been handled and is dropped if the
// indicator is destroyed first.
void CDoContDlg::reject() {
    // The owner ends the view after this click has been handled.
    std::function<void()> f = onCancel_;
    if (f) QTimer::singleShot(0, this, f);
}

// Owner frame at (300, 200) gives (204, 152); at (50, 30) both coordinates clamp to 0.
void CDoContDlg::PlaceBy(const QWidget& owner) {
    const QRect r = owner.frameGeometry();
    move(std::max(0, r.left() - 96), std::max(0, r.top() - 48));
}
