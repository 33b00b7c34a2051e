// The vector map's dialogs: "Setting Vector" (what is drawn and the scales), "Display
// Continuously" (the range, step and refresh of the continuous view) and the indicator shown
// while the view runs.
#pragma once

#include <QDialog>

#include <functional>

#include "Plg_Phasor/VectorMap.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CVectorPropertyDlg : public QDialog {
public:
    explicit CVectorPropertyDlg(const vectormap::Settings& s, QWidget* parent = nullptr);
    const vectormap::Settings& Result() const { return settings_; }
    void accept() override;

    QCheckBox* showVoltage = nullptr;      // 1004
    QCheckBox* showCurrent = nullptr;      // 1005
    QRadioButton* voltagePhase = nullptr;  // 1006
    QRadioButton* voltageLine = nullptr;   // 1007
    QRadioButton* currentPhase = nullptr;  // 1008
    QRadioButton* currentLine = nullptr;   // 1009
    QRadioButton* threePhase = nullptr;    // 1010
    QRadioButton* symmetrical = nullptr;   // 1011
    QCheckBox* autoScale = nullptr;        // 1012
    QLineEdit* voltsPerDiv = nullptr;      // 1013
    QLineEdit* ampsPerDiv = nullptr;       // 1014

private:
    vectormap::Settings settings_;
};

class CVectorContDlg : public QDialog {
public:
    CVectorContDlg(const vectormap::Continuous& c, int cursor, QWidget* parent = nullptr);
    const vectormap::ContinuousEntry& Result() const { return entry_; }
    void accept() override;
    void OnBetweenCursors();
    void OnAllArea();

    QLineEdit* start = nullptr;             // 1000
    QLineEdit* end = nullptr;               // 1001
    QLineEdit* step = nullptr;              // 1002
    QLineEdit* refresh = nullptr;           // 1003, units of 100 ms, digits only
    QPushButton* betweenCursors = nullptr;  // 3
    QPushButton* allArea = nullptr;         // 4

private:
    int cursor_;
    vectormap::ContinuousEntry entry_;
};

// "Displaying the data continuously" with a Cancel button; shown on top without taking the
// focus. Cancel tells the owner (once the event loop runs again).
class CDoContDlg : public QDialog {
public:
    CDoContDlg(QWidget* owner, std::function<void()> onCancel);
    void reject() override;
    // Top-left at (owner's left - 96, owner's top - 48), never off the screen's origin.
    void PlaceBy(const QWidget& owner);

private:
    std::function<void()> onCancel_;
};
