// "Setting Frequency Spectrum": the display area (between two cursors or given times), the times
// in milliseconds and the channel. OK refuses a channel outside 1-16 and stays open.
#pragma once

#include <QDialog>

#include "Plg_Fourier/SpectrumModel.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CSpectorPropertyDlg : public QDialog {
public:
    explicit CSpectorPropertyDlg(const spectrum::SettingsEntry& entry, QWidget* parent = nullptr);

    const spectrum::SettingsEntry& Entry() const { return entry_; }
    void accept() override;

    QRadioButton* betweenCursors = nullptr;  // 1001
    QRadioButton* givenTime = nullptr;       // 1000
    QCheckBox* cursor[9] = {};               // 1002-1005, 1010-1014
    QLineEdit* start = nullptr;              // 1006
    QLineEdit* end = nullptr;                // 1007
    QLineEdit* step = nullptr;               // 1008
    QLineEdit* channel = nullptr;            // 1009

private:
    void SelectCursorPair(int c);
    void EnableForMode(int mode);

    spectrum::SettingsEntry entry_;
};
