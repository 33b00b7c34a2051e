// The record's property dialog and the hand-over of the record's channel and relay records to
// and from the settings library's element and relay sheet.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "record/RecordStore.h"

class CEditCheck;
class CMainFrame;

// "Property" (template 160): the record's identification (a COMTRADE record's full stamps, time code
// and local code in 1326-1329), its comment (single-byte text, at most
// 40 bytes) and "&Set Element" (4), which runs the element sheet on the record's channels.
class CPropertyDlg : public QDialog {
    Q_OBJECT
public:
    CPropertyDlg(RecordStore& store, const std::string& commentCp932, QWidget* parent = nullptr);
    void accept() override;
    // The comment as OK took it (CP932).
    const std::string& Comment() const { return comment_; }

private:
    void SetElement();
    RecordStore& store_;
    std::string comment_;
    CEditCheck* edit_ = nullptr;  // 1062
};

namespace dialogs {
// The element sheet ("Set Element", AC and DC pages) on the store's 16 analog and 32 digital
// channel records; the relay records are shown but not taken back. True on OK: the records are
// copied back and the record is marked modified.
bool RunElementSheet(RecordStore& store);
// The relay sheet on the store's relay records and names, showing registration (0..3). After
// OK the records and names are copied back and the answer is the registration chosen + 0x10000;
// 0 after Cancel and for a registration outside 0..3 (then nothing opens). The record is not
// marked modified here: the caller decides.
intptr_t RunRelaySheet(RecordStore& store, int registration);
// The frame's property hook.
bool RunPropertyDialog(CMainFrame& frame, std::string& commentCp932);
}  // namespace dialogs
