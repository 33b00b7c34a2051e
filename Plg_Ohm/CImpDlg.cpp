#include "Plg_Ohm/CImpDlg.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "Plg_Ohm/ImpSettingDlg.h"
#include "platform/qt/Dialog.h"

pic::Picture CImpDlg::BuildPicture() {
    const int width = Window() ? Window()->width() : plugin::DluToPxX(WidthDlu());
    return ohm::BuildPicture(plugin::Host(), comp_, width, mode_);
}

void CImpDlg::OnWindowCreated(plugin::ResultWindow& w) {
    comp_ = ohm::Compensation{};
    mode_ = ohm::ReadingMode::Fault;
    auto* button = new QPushButton(QStringLiteral("&Setting Calculation"), &w);
    button->setObjectName(QStringLiteral("1000"));
    // Bottom right, below the time line; the fault-locator layout lifts it into the free band
    // between the loops and the separator (at y 260), 16 pixels above the separator.
    const int bw = 150, bh = 26;
    int y = w.height() - bh - 16;
    if (ohm::FaultLocator(plugin::Host())) {
        w.setFixedSize(w.width(), w.height() + 120);
        w.setWindowTitle(QStringLiteral("Impedance,FL"));
        y = 260 - bh - 16;
        // The distances come from the fault's steady stretch; the box reads them at the cursor.
        auto* atCursor = new QCheckBox(QStringLiteral("Read at the &cursor"), &w);
        atCursor->setObjectName(QStringLiteral("ReadAtCursor"));
        atCursor->setGeometry(8, y, std::max(atCursor->sizeHint().width(), 160), bh);
        QObject::connect(atCursor, &QCheckBox::toggled, atCursor, [this](bool on) {
            mode_ = on ? ohm::ReadingMode::Cursor : ohm::ReadingMode::Fault;
            if (Window() != nullptr) Window()->update();
        });
    }
    button->setGeometry(w.width() - bw - 16, y, bw, bh);
    QObject::connect(button, &QPushButton::clicked, button, [this] { OnSettingCalculation(); });
}

void CImpDlg::OnSettingCalculation() {
    plugin::ResultWindow* w = Window();
    if (w == nullptr) return;
    const ViewerSettings* s = plugin::Host().Setting();
    QPointer<QDialog> dlg;
    if (s != nullptr && s->Flag_Denryoku == 2)
        dlg = new CImpProtertySelmar(comp_, w);
    else
        dlg = new CImpPropertyDlg(comp_, w);
    const int result = platform::ExecDialog(*dlg);
    // The viewer may have shut the plug-in down meanwhile: the dialog went with the window, and
    // this object with it.
    if (dlg.isNull()) return;
    delete dlg.data();
    if (result == QDialog::Accepted && Window() != nullptr) Window()->update();
}
