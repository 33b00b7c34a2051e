/*
 * Runs the print-range dialog: two edit fields, and Print, Print Setup and Cancel buttons. Both
 * closing paths check the entered text with CheckPrintRange against the record's block count.
 * Print keeps the dialog open on a bad range. Cancel closes in either case, keeping a valid range
 * or going back to the range the dialog opened with. Print Setup calls onPrintSetup, if it is set,
 * without closing the dialog.
 */
#include "viewer/print/Print16chDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/MessageBox.h"
#include "viewer/core/PrintLayout.h"

CPrint16chDlg::CPrint16chDlg(QWidget* parent, int start, int count, int blocks, bool printSetup)
    : QDialog(parent),
      start_(start),
      count_(count),
      blocks_(blocks),
      openStart_(start),
      openCount_(count) {
    setObjectName("161");
    setWindowTitle(QStringLiteral("Print Waveform Data"));
    auto* grid = new QGridLayout(this);
    startEdit_ = new QLineEdit(QString::number(start), this);
    startEdit_->setObjectName("1063");
    countEdit_ = new QLineEdit(QString::number(count), this);
    countEdit_->setObjectName("1065");
    grid->addWidget(new QLabel(QStringLiteral("Print from"), this), 0, 0);
    grid->addWidget(startEdit_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("00msec"), this), 0, 2);
    grid->addWidget(countEdit_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("00msec Length"), this), 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Print"), this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    auto* setup = new QPushButton(QStringLiteral("Print &Setup"), this);
    setup->setObjectName("PrintSetup");
    // Without printSetup the button still exists but is hidden, so the layout and its object name
    // stay the same.
    setup->setVisible(printSetup);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName("IDCANCEL");
    buttons->addWidget(ok);
    buttons->addWidget(setup);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(ok, &QPushButton::clicked, this, &CPrint16chDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrint16chDlg::reject);
    // onPrintSetup is read at click time, so it may be assigned after the dialog is built.
    connect(setup, &QPushButton::clicked, this, [this] {
        if (onPrintSetup) onPrintSetup();
    });
}

// On a bad range the message is shown and QDialog::accept is skipped. Start() and Count() then
// still hold their last values.
void CPrint16chDlg::accept() {
    const printing::RangeCheck r = printing::CheckPrintRange(
        startEdit_->text().toStdString(), countEdit_->text().toStdString(), blocks_);
    if (!r.ok) {
        platform::ShowMessageBox(this, r.message, platform::AppCaption(), platform::MB_OK);
        return;  // the dialog stays open
    }
    start_ = r.start;
    count_ = r.count;
    QDialog::accept();
}

// Cancel also parses the fields, so a valid range typed before Cancel is kept. A bad one is
// reported and replaced by the range the dialog was opened with; the dialog closes either way.
void CPrint16chDlg::reject() {
    const printing::RangeCheck r = printing::CheckPrintRange(
        startEdit_->text().toStdString(), countEdit_->text().toStdString(), blocks_);
    if (r.ok) {
        start_ = r.start;
        count_ = r.count;
    } else {
        platform::ShowMessageBox(this, r.message, platform::AppCaption(), platform::MB_OK);
        start_ = openStart_;
        count_ = openCount_;
    }
    QDialog::reject();
}
