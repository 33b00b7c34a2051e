// The windows of a COMTRADE record's way into the viewer: the channel selection dialog, offered
// when a record has more channels than the store holds, and the "Import notes" window, which lists
// what the mapping chose, left out or changed.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "record/ComtradeImport.h"

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// "Select COMTRADE Channels" (template 320): every analog (list 1320) and digital channel (list
// 1321) with its number, name, phase, circuit, unit and range, checked as the selection handed
// in; the code page of the names (1322) redecodes the rows. A check beyond 16 analog or 32
// digital channels is refused with a message and taken back. The counts show in 1323.
class CComtradeSelectDlg : public QDialog {
    Q_OBJECT
public:
    CComtradeSelectDlg(const comtrade::Record& record, const comtrade::Selection& initial,
                       QWidget* parent = nullptr);
    // The channels checked, in the order they were checked (those handed in first, in their
    // order), and the code page chosen.
    const comtrade::Selection& Selection() const { return sel_; }
    QTreeWidget* AnalogList() const { return analog_; }
    QTreeWidget* DigitalList() const { return digital_; }
    QComboBox* CodePageBox() const { return codePage_; }
    void accept() override;

private:
    void FillRows();
    void Checked(QTreeWidgetItem* item, bool digital);
    void ShowCounts();
    const comtrade::Record& record_;
    comtrade::Selection sel_;
    QTreeWidget* analog_ = nullptr;
    QTreeWidget* digital_ = nullptr;
    QComboBox* codePage_ = nullptr;
    QLabel* counts_ = nullptr;
    bool filling_ = false;
};

namespace dialogs {

// The selection dialog run modally on the record: true on OK with sel taken from it.
bool ChooseComtradeChannels(const comtrade::Record& record, comtrade::Selection& sel,
                            QWidget* parent);

// The "Import notes" window (template 321) of the record in the store, made when missing and
// brought up to date; it lists ImportNoteLines of CurrentImport() and offers the code pages
// (1328, at the one the record was read in) to read the record again in (1329). Modeless; Esc
// closes it.
QWidget* ShowImportNotes(QWidget* parent);
// What the notes window's button does with the code page chosen (the viewer reads the record
// again).
void SetReopenHandler(std::function<void(const std::string& codePage)> handler);
// The window while it exists, else nullptr.
QWidget* ImportNotesWindow();
// The widget that draws the notes' picture inside the window's scroll area.
QWidget* ImportNotesView();

}  // namespace dialogs
