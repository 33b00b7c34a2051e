/*
 * A cursor-bound vector window that repaints from its model and forwards some menu commands to the
 * host. Continuous display runs from a dialog's result: the model is started, a repeating timer
 * requests repaints at the chosen refresh interval, and an indicator dialog is shown while the
 * window is disabled. The paint in which the model reports the end stops all of this and then
 * shows a message. Close, cancel, the destructor and the indicator's end all go through
 * StopContinuous, which undoes the timer, the indicator and the disabled state in one place.
 */
#include "Plg_Phasor/CVectorDlg.h"

#include <QMenuBar>
#include <QPainter>

#include "Plg_Phasor/VectorDialogs.h"
#include "common/LangText.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/WindowMessage.h"

CVectorDlg::CVectorDlg(QObject* host, int cursor)
    : CursorResultObject(host, cursor), model_(cursor) {
    // Each timeout only requests a repaint; OnPaint then asks the model whether the view has
    // ended.
    timer_.setSingleShot(false);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (plugin::ResultWindow* w = Window()) w->update();
    });
}

CVectorDlg::~CVectorDlg() { StopContinuous(-1); }

QString CVectorDlg::Title() const { return QStringLiteral("Vector - Cursor%1").arg(Cursor()); }

void CVectorDlg::Open() {
    // The model is reset only when no window exists yet, so opening an already shown window keeps
    // its settings and state.
    if (!HasWindow()) model_.Reset(plugin::Host());
    CursorResultObject::Open();
}

void CVectorDlg::Close() {
    StopContinuous(-1);
    CursorResultObject::Close();
}

void CVectorDlg::OnCancel() {
    StopContinuous(-1);
    CursorResultObject::OnCancel();
}

void CVectorDlg::OnWindowCreated(plugin::ResultWindow& w) {
    auto* bar = new QMenuBar(&w);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    auto on = [&w](QMenu* m, const char* text, std::function<void()> f) {
        QObject::connect(m->addAction(QString::fromUtf8(text)), &QAction::triggered, &w,
                         [f] { f(); });
    };
    on(file, "&Print", [this] { OnPrint(); });
    on(file, "E&xit", [this] { OnExit(); });
    QMenu* setting = bar->addMenu(QStringLiteral("&Setting"));
    on(setting, "Setting &Vector", [this] { OnSettingVector(); });
    on(setting, "Setting Ref. Phase", [this] { OnSettingRefPhase(); });
    on(setting, "Setting Phase &Sequence", [this] { OnSettingPhaseSequence(); });
    QAction* cont = bar->addAction(QStringLiteral("Display &Continuously"));
    QObject::connect(cont, &QAction::triggered, &w, [this] { OnDisplayContinuously(); });
    menu_ = bar;
    w.setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    const QFont font = TemplateFont();
    plugin::SetUpMenuWindow(w, bar, WidthDlu(), HeightDlu(), font);
    w.move(plugin::DluToPxX(80, font), plugin::DluToPxY(80, font));
}

QRect CVectorDlg::CanvasRect() const { return plugin::AreaBelowMenu(Window(), menu_); }

void CVectorDlg::OnPaint(QPainter& p) {
    const plugin::HostView host = plugin::Host();
    const QRect r = CanvasRect();
    bool ended = false;
    const pic::Picture picture = model_.Paint(host, r.width(), r.height(), ended);
    plugin::RenderPictureIn(p, r, picture);
    KeepTexts(picture);
    if (!ended) return;
    // The last step has been drawn: the view ends, and its message follows the paint.
    StopContinuous(-1);
    // The message box runs after the paint returns; the weak pointer lets the callback skip the
    // repaint when this object was destroyed while the box was open.
    std::weak_ptr<int> alive = alive_;
    const std::string text = GetLangText(host.Language(), 120);
    QTimer::singleShot(0, Window(), [this, alive, text] {
        platform::ShowMessageBox(nullptr, text, "Plg_Phasor", platform::MB_OK);
        if (alive.expired()) return;
        if (plugin::ResultWindow* w = Window()) w->update();
    });
}

// State -1 comes from close, cancel, destruction or a finished view and stops the model only if it
// runs; -2 comes from the indicator's end and always reaches the model. The pointer is cleared
// before deleteLater, so a second call finds no indicator.
void CVectorDlg::StopContinuous(int state) {
    timer_.stop();
    if (CDoContDlg* d = indicator_.data()) {
        indicator_.clear();
        d->hide();
        d->deleteLater();
    }
    if (plugin::ResultWindow* w = Window()) w->setEnabled(true);
    if (model_.Running() || state == -2) model_.Stop(state);
}

void CVectorDlg::OnContinuousEnd() {
    StopContinuous(-2);
    if (plugin::ResultWindow* w = Window()) w->update();
}

// A posted command (print) is queued and returns at once; a sent one waits until the host has
// handled it.
void CVectorDlg::SendToHost(int32_t command, bool post) {
    if (Host() == nullptr) return;
    if (post)
        platform::PostMessage(Host(), platform::WM_COMMAND, static_cast<uintptr_t>(command), 0);
    else
        platform::SendMessage(Host(), platform::WM_COMMAND, static_cast<uintptr_t>(command), 0);
}

void CVectorDlg::OnPrint() {
    if (const DlgHostData* d = plugin::Host().Data()) SendToHost(d->cmdHardCopy, true);
}

void CVectorDlg::OnSettingRefPhase() {
    if (const DlgHostData* d = plugin::Host().Data()) SendToHost(d->cmdRefPhase, false);
}

void CVectorDlg::OnSettingPhaseSequence() {
    if (const DlgHostData* d = plugin::Host().Data()) SendToHost(d->cmdPhaseSequence, false);
}

void CVectorDlg::OnExit() {
    // The reject is deferred so the menu action's handler returns before the window closes.
    if (plugin::ResultWindow* w = Window()) QTimer::singleShot(0, w, [w] { w->reject(); });
}

void CVectorDlg::OnSettingVector() {
    CVectorPropertyDlg dlg(model_.settings(), Window());
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    model_.settings() = dlg.Result();
    if (plugin::ResultWindow* w = Window()) w->update();
}

void CVectorDlg::OnDisplayContinuously() {
    const plugin::HostView host = plugin::Host();
    CVectorContDlg dlg(model_.continuous(), Cursor(), Window());
    if (platform::ExecDialog(dlg) != QDialog::Accepted) return;
    // When the model refuses to start, nothing else changes: no timer, no indicator.
    if (!model_.Start(host, dlg.Result())) return;
    plugin::ResultWindow* w = Window();
    if (w == nullptr) return;
    // Only one indicator exists; a start while one is shown only restarts the timer with the new
    // interval.
    if (indicator_.isNull()) {
        auto* d = new CDoContDlg(platform::OwnerWindow(Host()), [this] { OnContinuousEnd(); });
        d->PlaceBy(*w);
        d->show();
        indicator_ = d;
        w->setEnabled(false);
    }
    // The refresh value is the timer's interval in milliseconds.
    timer_.start(model_.continuous().refresh);
}
