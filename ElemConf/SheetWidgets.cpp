/*
 * Implements the widget helpers that the sheet's pages and dialogs share. Each helper sets up a Qt
 * control the same way for every caller and, where it creates a control, tags it with its control
 * id. Text arrives in code page 932 and is converted only at the point of display.
 */
#include "ElemConf/SheetWidgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeWidget>

#include "ElemConf/core/SheetData.h"
#include "platform/Encoding.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"

namespace sheetui {

QPushButton* Button(const char* text, int id, QWidget* parent) {
    return WithId(new QPushButton(QString::fromLatin1(text), parent), id);
}

QDialogButtonBox* AddOkCancel(QDialog* dlg, QLayout* layout) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    // OK and Cancel take ids 1 and 2, since every control's objectName is its control id.
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

void ShowPageTitle(QLabel* header, const std::string& titleCp932) {
    // The title is cut while it is still in code page 932 and only then converted, so the length
    // limit applies to the encoded text.
    header->setText(
        platform::FromCp932(platform::Cp932Truncate(titleCp932, elemconf::kPageTitleMax)));
}

void Say(QWidget* owner, const std::string& textCp932) {
    platform::ShowMessageBox(owner, textCp932, platform::AppCaption(), platform::MB_OK);
}

void SetUpReportList(QTreeWidget* list) {
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
}

int FocusedRow(const QTreeWidget* list) {
    QTreeWidgetItem* item = list->currentItem();
    // With no current item the result is -1; indexOfTopLevelItem also gives -1 for an item that is
    // not a top-level row.
    return item ? list->indexOfTopLevelItem(item) : -1;
}

}  // namespace sheetui
