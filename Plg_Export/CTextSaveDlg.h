// The "Store Text" dialog: the time range, the channel choice and the items of the text export.
// It only collects the options; the text itself is built by ExportCsv. Every control carries its
// resource id as its objectName ("1017", "1020", ...), so tests can find and drive it.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "Plg_Export/core/ExportCsv.h"
#include "plugin/HostView.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CTextSaveDlg : public QDialog {
public:
    // viewer: the viewer's main window (the receiver of the phase-sequence command), may be null.
    CTextSaveDlg(const plugin::HostView& host, QObject* viewer, int32_t phaseSequenceCommand,
                 QWidget* parent = nullptr);

    // The dialog's state as its fields show it.
    int mode = textexport::kModeElement;

    // OnInitDialog, then the dialog runs modally (through the platform's dialog runner).
    int DoModal();
    // Fills the fields and enables the group of the mode (run once before the dialog shows).
    void OnInitDialog();
    // Enables the item group (and, for one channel, the channel box) of mode m, disables the rest.
    void EnableItemGroups(int m);
    // The element's nine channels in the statics; selects the first channel of the box.
    void ShowPhaseSequence();
    // Asks the viewer to set the phase sequence, then shows the element again.
    void OnSetPhaseSequence();
    // The whole record: start 0, end at the last sample.
    void OnAll();
    // Checks the fields, asks for a file and writes it; closes after a good save.
    void OnSave();
    // Writes the text to path; false (after its message) when the file cannot be made or written.
    bool WriteCsv(const std::string& path);

    // The options as the fields give them; false (after the platform's message) for a field that
    // holds no number.
    bool ReadOptions(textexport::ExportOptions& opts);
    // The options WriteCsv writes with (OnSave sets them from the fields).
    void SetOptions(const textexport::ExportOptions& opts) { options_ = opts; }
    const textexport::ExportOptions& Options() const { return options_; }

private:
    void Say(const std::string& textCp932);
    // The save-file dialog; empty when it was cancelled.
    std::string AskSavePath();

    plugin::HostView host_;
    QObject* viewer_;
    int32_t phaseSequenceCommand_;
    textexport::ExportOptions options_;

    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* interval_;
    QButtonGroup* modes_;
    QComboBox* channel_;
    QGroupBox* groups_[3];
    QCheckBox* elementItems_[6];  // 1004 1007 1010 1014 1015 1016
    QCheckBox* allItems_[3];      // 1005 1008 1011
    QCheckBox* oneItems_[4];      // 1006 1009 1012 1013
    QLabel* statics_[9];          // 1022-1030
};
