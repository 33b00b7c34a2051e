/*
 * Builds the settings dialog in code: a group with the range choice, nine cursor boxes and the
 * start and end fields, then the step and channel fields and OK and Cancel. The dialog edits its
 * own SettingsEntry. Cursor clicks and the range buttons change entry_ at once, but the typed
 * numbers are read only in accept. accept writes them into entry_ only when every check passes, so
 * Entry() gives the accepted values.
 */
#include "Plg_Fourier/CSpectorPropertyDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/MessageBox.h"
#include "plugin/ValueRules.h"

namespace {

constexpr const char* kCaption = "PLG_FOURIER";

QString Number(double v) { return QString::fromStdString(plugin::ShortestNumber(v)); }

// The text is trimmed before it is parsed. On failure the box names the problem, focus goes to the
// field and out is left unchanged, so the caller stops at the first bad field.
bool ReadNumber(QLineEdit* edit, double& out) {
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (!ok) {
        platform::ShowMessageBox(nullptr, "Please enter a number.", kCaption, platform::MB_OK);
        edit->setFocus();
        return false;
    }
    out = v;
    return true;
}

}  // namespace

CSpectorPropertyDlg::CSpectorPropertyDlg(const spectrum::SettingsEntry& entry, QWidget* parent)
    : QDialog(parent), entry_(entry) {
    setWindowTitle(QStringLiteral("Setting Frequency Spectrum"));
    auto* top = new QVBoxLayout(this);
    auto* area = new QGroupBox(QStringLiteral("Display a&rea"), this);
    auto* grid = new QGridLayout(area);
    betweenCursors = new QRadioButton(QStringLiteral("Between cursors"), area);
    givenTime = new QRadioButton(QStringLiteral("Given &time"), area);
    grid->addWidget(betweenCursors, 0, 0, 1, 5);
    // The boxes are laid out five to a row: c / 5 picks row 1 or 2 and c % 5 picks the column. For
    // example, box 7 sits in row 2, column 2.
    for (int c = 0; c < 9; ++c) {
        cursor[c] = new QCheckBox(QStringLiteral("Cursor&%1").arg(c), area);
        grid->addWidget(cursor[c], 1 + c / 5, c % 5);
        // Every click goes through SelectCursorPair, which sets all nine boxes from the pair. A
        // click that unchecks a box of the pair is therefore undone.
        QObject::connect(cursor[c], &QCheckBox::clicked, this, [this, c] { SelectCursorPair(c); });
    }
    grid->addWidget(givenTime, 3, 0, 1, 5);
    // Both fields are read at OK even in cursor mode, where they are disabled, so they must still
    // hold numbers. In that mode FromEntry replaces them with cursor positions.
    start = new QLineEdit(Number(entry.startMs), area);
    end = new QLineEdit(Number(entry.endMs), area);
    grid->addWidget(start, 4, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("msec    to"), area), 4, 2);
    grid->addWidget(end, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("msec"), area), 4, 4);
    top->addWidget(area);

    auto* rest = new QGridLayout;
    step = new QLineEdit(Number(entry.stepMs), this);
    // Shown 1-based, as ToEntry gives it.
    channel = new QLineEdit(QString::number(entry.channel), this);
    auto* stepLabel = new QLabel(QStringLiteral("&Step:"), this);
    stepLabel->setBuddy(step);
    rest->addWidget(stepLabel, 0, 0);
    rest->addWidget(step, 0, 1);
    rest->addWidget(new QLabel(QStringLiteral("msec interval"), this), 0, 2);
    auto* channelLabel = new QLabel(QStringLiteral("Display &ch.:"), this);
    channelLabel->setBuddy(channel);
    rest->addWidget(channelLabel, 1, 0);
    rest->addWidget(channel, 1, 1);
    rest->addWidget(new QLabel(QStringLiteral("ch."), this), 1, 2);
    top->addLayout(rest);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);

    QObject::connect(betweenCursors, &QRadioButton::clicked, this, [this] { EnableForMode(0); });
    QObject::connect(givenTime, &QRadioButton::clicked, this, [this] { EnableForMode(1); });
    (entry_.rangeMode == 0 ? betweenCursors : givenTime)->setChecked(true);
    // latestCursor is already the latest, so the pair stays as it is and only the boxes are set.
    SelectCursorPair(entry_.latestCursor);
    EnableForMode(entry_.rangeMode == 0 ? 0 : 1);
}

// A new cursor becomes the latest and the former latest becomes the previous one; only those two
// boxes stay checked. For example, with previous 0 and latest 1, clicking 4 gives previous 1 and
// latest 4: boxes 1 and 4 are checked and box 0 is cleared.
void CSpectorPropertyDlg::SelectCursorPair(int c) {
    spectrum::SelectCursorPair(entry_, c);
    for (int k = 0; k < 9; ++k)
        cursor[k]->setChecked(k == entry_.latestCursor || k == entry_.previousCursor);
}

// Mode 0 is between cursors and mode 1 is given time. The choice is stored at once, and only the
// matching controls are enabled.
void CSpectorPropertyDlg::EnableForMode(int mode) {
    entry_.rangeMode = mode;
    for (QCheckBox* b : cursor) b->setEnabled(mode == 0);
    start->setEnabled(mode == 1);
    end->setEnabled(mode == 1);
}

void CSpectorPropertyDlg::accept() {
    // The checks work on a copy, so a refused OK leaves entry_ as it was. The fields are read in
    // the order start, end, step, then channel.
    spectrum::SettingsEntry e = entry_;
    if (!ReadNumber(start, e.startMs) || !ReadNumber(end, e.endMs) || !ReadNumber(step, e.stepMs))
        return;
    bool ok = false;
    e.channel = channel->text().trimmed().toInt(&ok);
    if (!ok) {
        platform::ShowMessageBox(nullptr, "Please enter an integer.", kCaption, platform::MB_OK);
        return;
    }
    // Only the channel is checked here. The times are judged against the record when the window
    // paints.
    const std::string refused = spectrum::CheckEntry(e);
    if (!refused.empty()) {
        platform::ShowMessageBox(nullptr, refused, kCaption, platform::MB_OK);
        channel->setFocus();
        return;
    }
    entry_ = e;
    QDialog::accept();
}
