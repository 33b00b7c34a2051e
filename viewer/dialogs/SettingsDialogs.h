// The viewer's settings dialogs: cursor selection and time-axis adjustment (modeless result
// windows of the frame), the reference phase, the options, the phase sets and the toolbars
// (modal, on copies handed in by the frame). Every control's objectName is its control id.
#pragma once

#include <QDialog>

#include <array>

#include "viewer/CMainFrame.h"
#include "viewer/PluginHost.h"
#include "viewer/core/DialogRules.h"

class QButtonGroup;
class QComboBox;
class QLabel;

// "Select Cursor" (template 195): each click changes the current cursor or a cursor's
// visibility at once and asks the frame to refresh its cursors; closing asks the frame to
// destroy the window.
class CCursorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCursorDlg(CMainFrame& frame);
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CMainFrame& frame_;
};

// "T-axis adj. for waveform merged" (template 162): the buttons move the selected channels on
// the common time axis; "Close" asks the frame to destroy the window.
class CSampleHoseiDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSampleHoseiDlg(CMainFrame& frame);
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Move(int buttonId);
    CMainFrame& frame_;
};

// "Setting Ref. Phase" (template 154).
class CKijunsouDlg : public QDialog {
    Q_OBJECT
public:
    CKijunsouDlg(int32_t kijunCh, int32_t kijunCh2, int mask, int32_t flagSouName,
                 QWidget* parent = nullptr);
    void accept() override;
    int32_t KijunCh() const { return kijunCh_; }
    int32_t KijunCh2() const { return kijunCh2_; }

private:
    int32_t kijunCh_, kijunCh2_;
    QComboBox* channels_ = nullptr;   // 1054
    QComboBox* sequences_ = nullptr;  // 1055
};

// "Options" (template 184).
class COptionDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionDlg(const CMainFrame::OptionValues& v, QWidget* parent = nullptr);
    void accept() override;
    const CMainFrame::OptionValues& Values() const { return values_; }

private:
    CMainFrame::OptionValues values_;
    QButtonGroup* prn_ = nullptr;
    QButtonGroup* isou_ = nullptr;
    QButtonGroup* time_ = nullptr;
    QButtonGroup* ratio_ = nullptr;
};

// "Set Phase" (template 153): the channels of the selected voltage, main-feeder and
// other-feeder phase sets; a channel that cannot be a phase is refused by name.
class CSojunDlg : public QDialog {
    Q_OBJECT
public:
    CSojunDlg(const PluginHost::PhaseSequenceTables& tables, const RecordStore& store,
              QWidget* parent = nullptr);
    void accept() override;
    const PluginHost::PhaseSequenceTables& Tables() const { return tables_; }

protected:
    // Group 0 voltage lists, 1 main-feeder lists, 2 other-feeder lists, 3 all. True when every
    // chosen channel of the group(s) is usable; they are then stored in the selected sets.
    virtual bool CheckAndStoreChannels(int group);
    virtual void ShowSetChannels(int group);
    virtual void FillSetLists();
    virtual void ReadSetSelections();

private:
    void SetListChanged(int group, int index);
    PluginHost::PhaseSequenceTables tables_;
    const RecordStore& store_;
    viewer::dlg::SetSelection selection_;
    std::array<QComboBox*, kSelectedSets> sets_{};       // 1040, 1041, 1042
    std::array<QComboBox*, kSouDatEntries> channels_{};  // in SouDat column order
};

// "Toolbar" (template 151).
class CToolbarDlg : public QDialog {
    Q_OBJECT
public:
    struct Values {
        bool cursor = false, file = false, measure = false;
    };
    explicit CToolbarDlg(const Values& v, QWidget* parent = nullptr);
    void accept() override;
    const Values& Result() const { return values_; }

private:
    Values values_;
};

namespace dialogs {
// The modeless windows for the frame's result slots 6 and 8.
QWidget* CreateTimeAxisWindow(int index, CMainFrame* frame);
QWidget* CreateCursorWindow(int index, CMainFrame* frame);
// The modal dialogs as the frame's hooks run them.
bool RunRefPhaseDialog(CMainFrame& frame, int32_t& kijunCh, int32_t& kijunCh2, int mask);
bool RunOptionsDialog(CMainFrame& frame, CMainFrame::OptionValues& v);
bool RunPhaseSequenceDialog(CMainFrame& frame, PluginHost::PhaseSequenceTables& tables);
// Shows or hides the frame's three toolbars after OK.
void RunToolbarDialog(CMainFrame& frame);
}  // namespace dialogs
