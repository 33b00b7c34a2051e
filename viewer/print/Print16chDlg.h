// "Print Waveform Data": the range of the recorder-format pages in blocks of 0.1 s.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

class CPrint16chDlg : public QDialog {
    Q_OBJECT
public:
    // start and count: the range the dialog opens with; blocks: the record's block count.
    CPrint16chDlg(QWidget* parent, int start, int count, int blocks, bool printSetup);
    // The range the fields hold once the dialog has closed (restored on a failed Cancel).
    int Start() const { return start_; }
    int Count() const { return count_; }
    // Set when Print Setup was asked for.
    std::function<void()> onPrintSetup;

    void accept() override;
    void reject() override;

private:
    QLineEdit* startEdit_;
    QLineEdit* countEdit_;
    int start_, count_, blocks_;
    int openStart_, openCount_;
};
