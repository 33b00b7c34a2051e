/*
 * Builds a dialog from the suite's one printer settings value: a list of the offered printers with
 * a PDF entry always last, and two orientation buttons. The constructor fills both from the
 * settings, and accept writes the choice back before closing. The PDF entry is told apart only by
 * being the last item, so anything appended after it would be read as a printer.
 */
#include "viewer/print/PrintSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/Printing.h"

CPrintSetupDlg::CPrintSetupDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("PrintSetup");
    setWindowTitle(QStringLiteral("Print Setup"));
    const platform::PrinterSettings& settings = platform::SuitePrinterSettings();
    auto* grid = new QGridLayout(this);
    printer_ = new QComboBox(this);
    printer_->setObjectName("printer");
    QStringList names = platform::AvailablePrinterNames();
    // Taken before the remembered name is prepended, so it tells whether the system itself offers
    // any printer.
    const bool noPrinter = names.isEmpty();
    // A printer chosen before stays the choice even while the system does not offer it.
    if (!settings.printerName.isEmpty() && !names.contains(settings.printerName))
        names.prepend(settings.printerName);
    printer_->addItems(names);
    // After the printers: a PDF file, asked for at each print (what a print without any printer
    // does).
    printer_->addItem(QString::fromLatin1(kPdfChoice));
    // With no printer offered and no remembered name, the list holds only the PDF entry, which is
    // selected. With printers but no remembered name, neither branch runs and the first system
    // printer stays selected.
    if (settings.pdfFile || (noPrinter && settings.printerName.isEmpty()))
        printer_->setCurrentIndex(printer_->count() - 1);
    else if (!settings.printerName.isEmpty())
        printer_->setCurrentIndex(names.indexOf(settings.printerName));
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(printer_);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(printer_, 0, 1);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* box = new QVBoxLayout(orientation);
    portrait_ = new QRadioButton(QStringLiteral("P&ortrait"), orientation);
    portrait_->setObjectName("portrait");
    landscape_ = new QRadioButton(QStringLiteral("L&andscape"), orientation);
    landscape_->setObjectName("landscape");
    box->addWidget(portrait_);
    box->addWidget(landscape_);
    (settings.orientation == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
    grid->addWidget(orientation, 1, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPrintSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPrintSetupDlg::reject);
}

void CPrintSetupDlg::accept() {
    platform::PrinterSettings& settings = platform::SuitePrinterSettings();
    // The last index is the PDF entry; every earlier index is a printer name.
    settings.pdfFile = printer_->currentIndex() == printer_->count() - 1;
    // A PDF choice clears the printer name, so the next opening selects the PDF entry through
    // pdfFile alone.
    settings.printerName = settings.pdfFile ? QString() : printer_->currentText();
    settings.orientation = landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    QDialog::accept();
}
