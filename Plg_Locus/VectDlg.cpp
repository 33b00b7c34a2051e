/*
 * Owns at most one modeless vector window, parented to the host's owner window and held by a
 * QPointer, so a window deleted by Qt reads as null. Create builds the seven read-only fields and
 * the spin, and RefreshVectorDialog then fills them through locus::RefreshVector. A user move of
 * the spin goes to OnSpin, which moves the vector through locus::MoveVector and repaints the locus
 * window. initialized_ gates every refresh and drops when the window is destroyed or Destroy runs.
 */
#include "Plg_Locus/VectDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "Plg_Locus/CKisekiDlg.h"
#include "platform/Encoding.h"
#include "platform/qt/Dialog.h"

namespace {

const int kEdits[] = {1009, 1010, 1011, 1013, 1015, 1016, 1017};

QLineEdit* Edit(QDialog* w, int id) { return w->findChild<QLineEdit*>(QString::number(id)); }

}  // namespace

// The QPointer yields null once the window is gone, and deleting null does nothing.
VectDlg::~VectDlg() { delete window_.data(); }

QDialog* VectDlg::Window() const { return window_.data(); }

void VectDlg::Create() {
    if (window_) return;
    auto* w = new QDialog(platform::OwnerWindow(locus_->Host()),
                         Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    w->setModal(false);
    w->setWindowTitle(QStringLiteral("Setting vector for locus diagram"));
    auto* grid = new QGridLayout(w);
    const char* labels[] = {"Start point for calc.",
                            "End point for calc.",
                            "Display position",
                            "Angle",
                            "Scale",
                            "Voltage(V)",
                            "Current(A)"};
    const char* units[] = {"msec", "msec", "msec", "deg.", "", "", ""};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), w), i, 0);
        auto* e = new QLineEdit(w);
        e->setObjectName(QString::number(kEdits[i]));
        e->setReadOnly(true);
        grid->addWidget(e, i, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(units[i]), w), i, 2);
    }
    auto* spin = new QSpinBox(w);
    spin->setObjectName(QStringLiteral("1014"));
    // The range stays 0-0 until RefreshVectorDialog sets its top from the computed fields.
    spin->setRange(0, 0);
    grid->addWidget(spin, 2, 3);
    // refreshing_ keeps a value set during a refresh from counting as a user move, which would
    // move the vector and repaint.
    QObject::connect(spin, &QSpinBox::valueChanged, w, [this](int v) {
        if (!refreshing_) OnSpin(v);
    });
    QObject::connect(w, &QObject::destroyed, [this] { initialized_ = false; });
    window_ = w;
    // Must be set before the first refresh, which returns early while it is false.
    initialized_ = true;  // the dialog's own opening
    RefreshVectorDialog();
    w->show();
}

void VectDlg::Destroy() {
    QDialog* w = window_.data();
    initialized_ = false;
    if (w == nullptr) return;
    // Clearing the pointer before deleteLater lets a later Create build a new window at once,
    // while the old one is still pending deletion.
    window_.clear();
    w->hide();
    w->deleteLater();
}

void VectDlg::Show(const locus::VectorFields& f) {
    QDialog* w = window_.data();
    if (w == nullptr) return;
    auto set = [&](int id, const std::string& text) {
        if (QLineEdit* e = Edit(w, id))
            e->setText(QString::fromStdString(platform::Cp932ToUtf8(text)));
    };
    set(1011, f.position);
    set(1013, f.angle);
    set(1015, f.scale);
    set(1016, f.voltage);
    set(1017, f.current);
    set(1009, f.start);
    set(1010, f.end);
}

void VectDlg::RefreshVectorDialog() {
    if (!initialized_ || !window_) return;
    const plugin::HostView host = plugin::Host();
    LocusSettings& k = locus_->Settings();
    const locus::VectorFields f =
        locus::RefreshVector(k, locus_->Points(), host.Fs(), host.N(), host.CommonLength());
    if (auto* spin = window_->findChild<QSpinBox*>(QStringLiteral("1014"))) {
        refreshing_ = true;
        spin->setRange(0, f.spinMax);
        spin->setValue(k.VectPos);
        refreshing_ = false;
    }
    Show(f);
}

void VectDlg::OnSpin(int pos) {
    const plugin::HostView host = plugin::Host();
    const locus::VectorFields f = locus::MoveVector(locus_->Settings(), locus_->Points(), host.Fs(),
                                                    host.N(), host.CommonLength(), pos);
    Show(f);
    locus_->Repaint();
}
