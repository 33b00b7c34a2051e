// The compensation dialogs of the impedance window, modal, on the window's four values:
// CImpPropertyDlg (four percentages, fields 1001-1004) and, for utility variant 2,
// CImpProtertySelmar (one percentage per feeder, fields 1002 and 1003). OK checks the entries
// and keeps the dialog open with a message for the first one that does not fit.
#pragma once

#include <QDialog>

#include "Plg_Ohm/OhmLines.h"

class QLineEdit;

class CImpPropertyDlg : public QDialog {
public:
    CImpPropertyDlg(ohm::Compensation& comp, QWidget* parent);
    void accept() override;

private:
    ohm::Compensation& comp_;
    QLineEdit* edits_[4];
};

class CImpProtertySelmar : public QDialog {
public:
    CImpProtertySelmar(ohm::Compensation& comp, QWidget* parent);
    void accept() override;

private:
    ohm::Compensation& comp_;
    QLineEdit* edits_[2];
};
