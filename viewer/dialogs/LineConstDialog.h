// "Line Constants" (Settings menu): the record's line-constant records, the constants per km of
// each line that the impedance window's fault locator reads. The list adds, edits and deletes
// records; OK writes them into the record, Cancel leaves it as it was. Every control's objectName
// is its control id.
#pragma once

#include <QDialog>

#include <array>
#include <vector>

#include "common/LineConstRecord.h"
#include "record/RecordStore.h"
#include "viewer/core/LineConstRules.h"

class CMainFrame;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace lcdlg {
inline constexpr int kListDialog = 250, kEditDialog = 251;
// The list dialog: the list, Add..., Edit..., Delete.
inline constexpr int kList = 1501, kAdd = 1502, kEdit = 1503, kDelete = 1504;
// The record editor: the three sets, the ratio flag, R0 X0 R1 X1 Rm Xm.
inline constexpr int kCtSet = 1511, kOtherCtSet = 1512, kPtSet = 1513, kRatio = 1514;
inline constexpr int kFirstValue = 1515;  // 1515 .. 1520
}  // namespace lcdlg

// The record editor (Add... and Edit...): the sets offered by their channels' names, the
// constants as typed. OK checks the entry (viewer::lc::CheckEntry); a refused entry is named in a
// message box and the editor stays open.
class CLineConstEditDlg : public QDialog {
    Q_OBJECT
public:
    CLineConstEditDlg(const RecordStore& store, const viewer::lc::Entry& entry,
                      std::vector<LineConstRecord> others, QWidget* parent = nullptr);
    void accept() override;
    const LineConstRecord& Record() const { return record_; }

private:
    QComboBox* SetList(viewer::lc::SetRole role, int id, int set);
    const RecordStore& store_;
    viewer::lc::Entry entry_;
    std::vector<LineConstRecord> others_;
    LineConstRecord record_;
    QComboBox* ct_ = nullptr;
    QComboBox* otherCt_ = nullptr;
    QComboBox* pt_ = nullptr;
    QCheckBox* ratio_ = nullptr;
    std::array<QLineEdit*, viewer::lc::kValues> values_{};
};

class CLineConstDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLineConstDlg(const RecordStore& store, QWidget* parent = nullptr);
    void accept() override;
    // The records as the list holds them; after OK, Changed() tells whether they differ from
    // what the store held (RunLineConstantsDialog then writes them).
    const std::vector<LineConstRecord>& Records() const { return records_; }
    bool Changed() const { return changed_; }

private:
    void Fill(int select);
    void Add();
    void Edit();
    void Delete();
    void UpdateButtons();
    std::vector<LineConstRecord> OthersThan(int index) const;
    const RecordStore& store_;
    std::vector<LineConstRecord> records_;
    std::vector<LineConstRecord> held_;  // what the store held when the dialog opened
    bool changed_ = false;
    QTreeWidget* list_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
};

namespace dialogs {
// The command: the dialog on the store's records; after OK with a change the records go into
// the store (the record counts as modified) and every window that shows the record (the
// impedance window among them) is brought up to date.
void RunLineConstantsDialog(CMainFrame& frame);
void InstallLineConstants();
}  // namespace dialogs
