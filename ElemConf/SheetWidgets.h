// Small widget helpers the sheet's pages and dialogs share (inside the library only). Every
// control's objectName is its control id.
#pragma once

#include <QString>

#include <string>

#include "ElemConf/ElemConfApi.h"

class QDialog;
class QDialogButtonBox;
class QLabel;
class QLayout;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace sheetui {

template <class W>
W* WithId(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

QPushButton* Button(const char* text, int id, QWidget* parent);

// OK (1) and Cancel (2) of a dialog, wired to its accept() and reject(), added to layout.
QDialogButtonBox* AddOkCancel(QDialog* dlg, QLayout* layout);

// A page's header text: its title (code page 932) cut to the page title length.
void ShowPageTitle(QLabel* header, const std::string& titleCp932);

// An OK box with the application's caption.
void Say(QWidget* owner, const std::string& textCp932);

// A report list: single full-row selection, no tree decoration.
void SetUpReportList(QTreeWidget* list);
// The focused row of a report list, -1 when there is none.
int FocusedRow(const QTreeWidget* list);

// A handler that runs with the library's resources current.
template <class F>
auto InLibrary(F f) {
    return [f] {
        elemconf::ResourceScope scope(elemconf::ElemConfModuleHandle());
        f();
    };
}

}  // namespace sheetui
