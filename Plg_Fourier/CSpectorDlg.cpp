/*
 * Runs the spectrum window. A new window sets the host's SpectorFirst flag to 1 and resets the
 * model from the cursors, so the first paint computes the traces. Each paint builds a picture from
 * the model, which recomputes only while that flag is 1, and draws it in the area below the menu.
 * A range error found by the model during a paint is shown later from the event loop, and clearing
 * it lets the window draw again. The settings command runs the property dialog and hands its
 * result to the model, which sets the flag again.
 */
#include "Plg_Fourier/CSpectorDlg.h"

#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QApplication>

#include "Plg_Fourier/CSpectorPropertyDlg.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/WindowMessage.h"

void CSpectorDlg::Open() {
    if (!HasWindow()) {
        const plugin::HostView host = plugin::Host();
        host.SetSpectorFirst(1);
        model_.Reset(host);
    }
    ResultObject::Open();
}

void CSpectorDlg::Close() {
    // Clearing the error first means a window opened again does not start blank, waiting for a box
    // that will never come.
    model_.ClearError();
    ResultObject::Close();
}

void CSpectorDlg::OnWindowCreated(plugin::ResultWindow& w) {
    auto* bar = new QMenuBar(&w);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QObject::connect(file->addAction(QStringLiteral("&Print")), &QAction::triggered, &w,
                     [this] { OnFilePrint(); });
    QObject::connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, &w,
                     [this] { OnFileExit(); });
    QMenu* setting = bar->addMenu(QStringLiteral("&Setting"));
    QObject::connect(setting->addAction(QStringLiteral("Setting S&pectrum")), &QAction::triggered,
                     &w, [this] { OnSettingSpectrum(); });
    menu_ = bar;
    // Resizable: the client size of the template, the drawing follows every new size.
    plugin::SetUpMenuWindow(w, bar, WidthDlu(), HeightDlu());
}

QRect CSpectorDlg::CanvasRect() const { return plugin::AreaBelowMenu(Window(), menu_); }

pic::Picture CSpectorDlg::BuildPicture() {
    const plugin::HostView host = plugin::Host();
    // When Paint refuses, because the settings fail a check or an error is waiting, the picture is
    // empty and the canvas shows nothing.
    if (!model_.Paint(host)) return pic::Picture();
    const QRect r = CanvasRect();
    return model_.Picture(r.width(), r.height(), host.Fs());
}

void CSpectorDlg::OnPaint(QPainter& p) {
    // Read before BuildPicture, because Paint resets the flag to 0. The wait cursor shows only for
    // a paint that will recompute.
    const bool waiting = plugin::Host().SpectorFirst() == 1 && !model_.ErrorPending();
    if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    const pic::Picture picture = BuildPicture();
    if (waiting) QApplication::restoreOverrideCursor();
    plugin::RenderPictureIn(p, CanvasRect(), picture);
    KeepTexts(picture);
    // True once per recorded error, so only the paint that found it queues a box.
    if (model_.TakeErrorToShow()) ShowPendingError();
}

// The box never opens inside a paint: it is queued for the event loop, and the window draws
// nothing until it has been closed.
void CSpectorDlg::ShowPendingError() {
    plugin::ResultWindow* w = Window();
    if (w == nullptr) return;
    std::weak_ptr<int> alive = alive_;
    const std::string text = model_.ErrorText();
    QPointer<plugin::ResultWindow> guard(w);
    // The zero-delay timer runs after the paint has returned, and it is dropped if the window goes
    // first. The text is copied so that the box needs nothing from the model.
    QTimer::singleShot(0, w, [this, alive, text, guard] {
        platform::ShowMessageBox(nullptr, text, "PLG_FOURIER", platform::MB_OK);
        if (alive.expired()) return;  // the plug-in shut down meanwhile
        model_.ClearError();
        if (guard) guard->update();
    });
}

void CSpectorDlg::OnFilePrint() {
    const DlgHostData* d = plugin::Host().Data();
    if (d == nullptr || Host() == nullptr) return;
    // The print is the host's own hard-copy command, sent to it as WM_COMMAND. Nothing is sent
    // without host data or a host object.
    platform::SendMessage(Host(), platform::WM_COMMAND, static_cast<uintptr_t>(d->cmdHardCopy), 0);
}

void CSpectorDlg::OnFileExit() {
    // The reject waits for the event loop, after the menu action's handler has returned.
    if (plugin::ResultWindow* w = Window()) QTimer::singleShot(0, w, [w] { w->reject(); });
}

void CSpectorDlg::OnSettingSpectrum() {
    const plugin::HostView host = plugin::Host();
    CSpectorPropertyDlg dlg(spectrum::ToEntry(model_.settings(), host), Window());
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    // Cancel leaves the settings and the recompute flag untouched. Apply sets the flag, so the
    // update below triggers a recompute.
    model_.Apply(spectrum::FromEntry(dlg.Entry(), host), host);
    if (plugin::ResultWindow* w = Window()) w->update();
}
