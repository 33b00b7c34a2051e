// The "Adjust CT" dialog (template 202): pick a current channel and a range, set the start
// values, preview the fit against the recorded wave and write the fitted curve over the range;
// and the "Operating..." notice (template 198). Every control's objectName is its control id.
//
// The fit runs on the correction session's worker thread; a timer polls it (10 ms, then every
// 200 ms) and shows its progress in the status text, so the event loop keeps running. While a
// fit runs, Preview, OK and the channel list are disabled; Cancel stops the fit and closes.
#pragma once

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <string>

#include "viewer/dialogs/CtCorrection.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSaturationRevisionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSaturationRevisionDlg(RecordStore& store, QWidget* parent = nullptr);
    ~CSaturationRevisionDlg() override;

    // The picture the preview frame shows at its current size.
    pic::Picture PreviewPicture() const;
    const CtCorrectionSession& Session() const { return session_; }
    const CtSettings& Settings() const { return settings_; }
    bool Fitting() const { return fitting_; }

public slots:
    void accept() override;  // OK: fields checked first, then the write, then the close
    void reject() override;  // Cancel: a running fit is stopped first

private:
    void OnPreview();
    void OnSelChangeChannel();
    void OnAcOnly();
    bool ApplyRange();
    bool Calculate();
    void Poll();
    void FinishCalculate();
    // Reads every number field; false (after the platform's message) at the first that does not
    // hold a number.
    bool ReadFields();
    void ShowFields();
    void SetFitting(bool on);
    void Message(const std::string& text);

    RecordStore& store_;
    CtCorrectionSession session_;
    CtSettings settings_;
    CtRangeMs rangeMs_;
    CtStartValues start_;
    double results_[5] = {};  // IDC, tau, IAC, omega, phi as shown
    bool acOnly_ = false;
    bool fitting_ = false;
    QTimer poll_;

    QComboBox* channelList_ = nullptr;
    QLineEdit* startField_ = nullptr;
    QLineEdit* lengthField_ = nullptr;
    QLineEdit* startValueFields_[5] = {};
    QLineEdit* resultFields_[5] = {};
    QCheckBox* acOnlyBox_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QWidget* frame_ = nullptr;
    QLabel* status_ = nullptr;
};

// "Operating...": a modeless notice owned by its owner's main window, without buttons; Enter and Esc do
// nothing, so only its owner removes it. Show it and repaint it once before a long call.
class CWaitDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWaitDlg(QWidget* owner = nullptr);

public slots:
    void accept() override {}
    void reject() override {}
};
