// Print Setup: the printer and the page orientation of the suite's one printer settings value.
#pragma once

#include <QDialog>

class QComboBox;
class QRadioButton;

class CPrintSetupDlg : public QDialog {
    Q_OBJECT
public:
    // The last entry of the printer list: the pages go to a PDF file asked for at each print.
    static constexpr const char* kPdfChoice = "PDF file";

    // Opens with the suite's printer settings; OK stores the choice back into them.
    explicit CPrintSetupDlg(QWidget* parent);

    void accept() override;

private:
    QComboBox* printer_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
};
