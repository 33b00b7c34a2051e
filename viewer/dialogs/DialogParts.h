// Pieces the viewer's dialogs built in code share: the control id as objectName, the template's
// caption and font, and the OK (1) and Cancel (2) buttons.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

#include "platform/qt/Fonts.h"

namespace dialogs::parts {

inline QString Id(int id) { return QString::number(id); }

inline void SetUpDialog(QDialog& d, int templateId, const char* caption) {
    d.setObjectName(Id(templateId));
    d.setWindowTitle(QString::fromLatin1(caption));
    d.setFont(platform::TemplateFont());  // "Courier New" 8
}

inline QDialogButtonBox* OkCancel(QDialog& d) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return box;
}

}  // namespace dialogs::parts
