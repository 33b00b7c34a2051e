/*
 * Runs a plug-in's result window and the plug-in's side of the viewer protocol. ResultWindow is a
 * control-less dialog that hands its paint, keys and close requests to its ResultObject. The
 * object creates the window on code 1 and lets it go on code 2. Between paints it keeps the last
 * picture, so Invalidate repaints only the items that changed. The entry points share one
 * function-static ModuleState, and every one of them answers 0 until Initialize succeeds. The
 * cursor-set variant holds nine objects and answers close requests first in, first out.
 */
#include "plugin/Skeleton.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/LangText.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/ValueRules.h"

namespace plugin {

// ---------------------------------------------------------------------------------------------
// Window

ResultWindow::ResultWindow(ResultObject* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      owner_(owner) {
    // Non-modal: show() returns at once and the viewer's own windows keep taking input while the
    // result window is open.
    setModal(false);
}

// Does nothing, so nothing can end the dialog through accept; the window lasts until Close.
void ResultWindow::accept() {}

// Esc and the close box land here. With an owner, the window stays up until the viewer answers
// OnCancel with code 2.
void ResultWindow::reject() {
    if (owner_ != nullptr)
        owner_->OnCancel();
    else
        QDialog::reject();
}

// The full update() on restore pairs with Invalidate, which leaves fresh_ false for a hidden or
// minimized window, so this paint rebuilds the picture.
void ResultWindow::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // Restored: values may have moved on while it was minimized.
    if (e->type() == QEvent::WindowStateChange && !isMinimized()) update();
}

// painting_ points at a local region, so it is reset before returning. Outside a paint,
// PaintRegion falls back to the whole rect.
void ResultWindow::paintEvent(QPaintEvent* e) {
    if (owner_ == nullptr) return;
    const QRegion region = e->region();
    painting_ = &region;
    QPainter p(this);
    owner_->OnPaint(p);
    painting_ = nullptr;
}

void ResultWindow::ShowFreshValues() {
    if (owner_ != nullptr)
        owner_->Invalidate();
    else
        update();
}

// Inside paintEvent this is the event's region; otherwise it is the whole window.
QRegion ResultWindow::PaintRegion() const {
    return painting_ != nullptr ? *painting_ : QRegion(rect());
}

// Enter is swallowed so QDialog's default-button handling never runs; every other key, Esc
// included, goes to QDialog.
void ResultWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);  // Esc runs reject()
}

// ---------------------------------------------------------------------------------------------
// Object

void ResultObject::OnPaint(QPainter& p) {
    // From the first default paint on, Invalidate compares pictures instead of repainting the
    // whole window.
    paintsKept_ = true;
    // Without a window, both the rect and the region are empty.
    const QRect whole = window_.isNull() ? QRect() : window_->rect();
    const QRegion region = window_.isNull() ? QRegion() : window_->PaintRegion();
    if (!fresh_) {
        // A paint Invalidate did not ask for (shown, uncovered, a plain update): the values are
        // built afresh, and what changed outside this paint's region is asked for next.
        const QRegion rest = kept_.Take(BuildPicture(), whole).subtracted(region);
        if (!rest.isEmpty()) window_->update(rest);
    }
    // Cleared so that a later paint not asked for by Invalidate rebuilds the values.
    fresh_ = false;
    kept_.Paint(p, region);
    KeepTexts(kept_.Picture());
}

// Joins the text items of the picture, each followed by '\n', and skips all other kinds; a picture
// without texts stores an empty array.
void ResultObject::KeepTexts(const pic::Picture& picture) {
    if (window_.isNull()) return;
    QByteArray texts;
    for (const pic::Primitive& item : picture.items())
        if (item.kind == pic::Kind::Text)
            texts.append(item.text.data(), static_cast<qsizetype>(item.text.size())).append('\n');
    window_->setProperty(kPictureTextsProperty, texts);
}

// QPointer is null once Qt has deleted a window, so deleting through data() only deletes a window
// still alive.
ResultObject::~ResultObject() {
    delete window_.data();
    delete released_.data();
}

// A second code 1 while the window exists creates nothing new.
void ResultObject::Open() {
    if (HasWindow()) {
        OnOpenAgain();
        return;
    }
    auto* w = new ResultWindow(this);
    fresh_ = false;  // the new window's first paint builds its picture
    w->setWindowTitle(Title());
    w->setFixedSize(platform::DialogUnitsToPixels(WidthDlu(), HeightDlu(), TemplateFont()));
    w->setAutoFillBackground(true);
    // window_ is set before OnWindowCreated, so HasWindow and Window already work inside that
    // hook.
    window_ = w;
    OnWindowCreated(*w);
    w->show();
}

QFont ResultObject::TemplateFont() const { return platform::TemplateFont(); }

// Without a window this returns at once, so repeated code 2 is harmless.
void ResultObject::Close() {
    ResultWindow* w = window_.data();
    if (w == nullptr) return;
    window_.clear();  // from now on code 4 and DlgMessage(1) see no window
    w->hide();
    delete released_.data();  // an earlier window still waiting for the event loop
    // released_ remembers the window that deleteLater will delete, so the destructor or the next
    // Close can delete it sooner; deleting it at once could pull it out from under an event still
    // being handled.
    released_ = w;
    w->deleteLater();
}

void ResultObject::BringForward() {
    if (!HasWindow()) return;
    window_->raise();
    window_->activateWindow();
}

// Has three outcomes: a whole repaint (the default OnPaint has never run), a deferred rebuild (the
// window is hidden or minimized), or a repaint of only the changed area.
bool ResultObject::Invalidate() {
    if (!HasWindow()) return false;
    if (!paintsKept_) {
        window_->update();
        return true;
    }
    // A window no one sees builds no values: the paint that shows it again builds them
    // (ResultWindow repaints whole when it is restored).
    if (!window_->isVisible() || window_->isMinimized()) {
        fresh_ = false;
        return true;
    }
    // Take stores the new picture and returns the area whose items differ; an empty result asks
    // for no paint at all.
    const QRegion changed = kept_.Take(BuildPicture(), window_->rect());
    if (!changed.isEmpty()) {
        // Tells OnPaint to draw the picture kept here instead of building it again.
        fresh_ = true;
        window_->update(changed);
    }
    return true;
}

// The message is posted, not sent, and carries the id stored by Message. The viewer answers with
// code 2.
void ResultObject::OnCancel() {
    if (host_ != nullptr) {
        platform::PostMessage(host_, kMsgPluginClosed, static_cast<uintptr_t>(State().ownId), 0);
        return;
    }
    if (HasWindow()) window_->DefaultReject();
}

// ---------------------------------------------------------------------------------------------
// Module state and entry points

ModuleState& State() {
    // Created on first use and shared by every entry point of this module.
    static ModuleState state;
    return state;
}

namespace {

// The record's names, asked of the viewer (its one name service) by a message to its window.
class HostNames : public NameSource {
public:
    // The channel must fit 16 bits before it is packed into the wParam. An answer of 0 means no
    // name; any other answer points to a zero-terminated string, which is copied at once.
    std::optional<std::string> Name(names::Field field, int channel) const override {
        QObject* host = State().host;
        if (host == nullptr || channel < 0 || channel > 0xFFFF) return std::nullopt;
        const intptr_t answer = platform::SendMessage(
            host, kMsgRecordName,
            platform::MakeWParam(static_cast<uint32_t>(channel), static_cast<uint32_t>(field)),
            0);
        if (answer == 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(answer));
    }
};

}  // namespace

// Before Initialize succeeds, the view gets no host table but still gets the name source.
HostView Host() {
    ModuleState& s = State();
    static const HostNames names;
    return HostView(s.initialized ? &s.data : nullptr, &names);
}

// Refuses a second call and missing tables. The host table is copied, so the caller's struct need
// not outlive the call.
int Initialize(const Definition& def, void* host, char* nameBuffer, DlgHostData* data) noexcept {
    ModuleState& s = State();
    try {
        if (s.initialized || data == nullptr || data->disp == nullptr || data->setting == nullptr)
            return 0;
        s.data = *data;
        s.host = static_cast<QObject*>(host);
        // The unique_ptr deletes the object if menuText throws before ownership moves to the
        // state.
        std::unique_ptr<ResultObject> obj(def.create(static_cast<QObject*>(host)));
        if (!obj) return 0;
        if (nameBuffer != nullptr) CopyMenuText(nameBuffer, def.menuText(HostView(&s.data)));
        s.object = obj.release();
        s.initialized = true;
        // Success answers the definition's kind, not 1.
        return def.kind;
    } catch (...) {
        return 0;
    }
}

int Command(int code) noexcept {
    ModuleState& s = State();
    if (!s.initialized || s.object == nullptr) return 0;
    try {
        switch (code) {
            case kCmdOpen: s.object->Open(); return 1;
            case kCmdClose: s.object->Close(); return 1;
            case kCmdShutdown: {
                // The state is cleared before the delete, so any entry point reached while the
                // object is being destroyed answers 0.
                ResultObject* obj = s.object;
                s.object = nullptr;
                s.initialized = false;
                delete obj;
                return 1;
            }
            case kCmdQueryWindow: return s.object->HasWindow() ? 1 : 0;
            // Any other code goes to the plug-in; the default answer is 0.
            default: return s.object->OnCommand(code);
        }
    } catch (...) {
        return 0;
    }
}

int Message(int code) noexcept {
    ModuleState& s = State();
    if (!s.initialized || s.object == nullptr) return 0;
    try {
        // A code in the plug-in command range is the viewer telling this plug-in its own id;
        // OnCancel sends it back.
        if (code >= kPluginCommandFirst && code <= kPluginCommandLast) {
            s.ownId = code;
            return 1;
        }
        if (code == kMsgDataChanged) return s.object->Invalidate() ? 1 : 0;
        return 0;
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Look

int DluToPxX(int dlu, const QFont& templateFont) {
    // Each axis is converted by passing 0 for the other.
    return platform::DialogUnitsToPixels(dlu, 0, templateFont).width();
}
int DluToPxY(int dlu, const QFont& templateFont) {
    return platform::DialogUnitsToPixels(0, dlu, templateFont).height();
}

// Undoes Open's fixed size so the window can be resized. The stretch keeps the free space below
// the bar. Example: a 100-pixel client height and a 20-pixel bar give a window 120 pixels high.
void SetUpMenuWindow(ResultWindow& w, QMenuBar* bar, int widthDlu, int heightDlu,
                     const QFont& templateFont) {
    auto* layout = new QVBoxLayout(&w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(bar);
    layout->addStretch(1);
    const int barHeight = bar->sizeHint().height();
    w.setMinimumSize(1, 1);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize client = platform::DialogUnitsToPixels(widthDlu, heightDlu, templateFont);
    w.resize(client.width(), client.height() + barHeight);
}

// Example: a window 200 high whose bar ends at y 19 gives top 20 and height 180; the height never
// goes below 0.
QRect AreaBelowMenu(const QWidget* w, const QMenuBar* bar) {
    if (w == nullptr) return {};
    const int top = bar ? bar->geometry().bottom() + 1 : 0;
    return QRect(0, top, w->width(), std::max(0, w->height() - top));
}

void RenderPictureIn(QPainter& p, const QRect& area, const pic::Picture& picture) {
    // save and restore keep the translation and clip from reaching the caller's later drawing.
    p.save();
    p.translate(area.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), area.size()));
    platform::RenderPicture(p, picture);
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Cursor sets

CursorSetState& CursorSet() {
    static CursorSetState state;
    return state;
}

void CursorResultObject::OnCancel() {
    // Here Host() is the object's own host pointer, so a request is queued only when base OnCancel
    // posts a message that the viewer answers with code 2.
    if (Host() != nullptr) CursorSet().closeRequests.push_back(cursor_);
    ResultObject::OnCancel();
}

int InitializeCursorSet(const CursorSetDefinition& def, void* host, char* nameBuffer,
                        DlgHostData* data) noexcept {
    ModuleState& s = State();
    CursorSetState& set = CursorSet();
    try {
        if (s.initialized || data == nullptr || data->disp == nullptr || data->setting == nullptr)
            return 0;
        s.data = *data;
        s.host = static_cast<QObject*>(host);
        for (int c = 0; c < kCursors; ++c) {
            // Running out of memory for one cursor leaves a null entry and the others are still
            // created; any other exception reaches the outer catch, which deletes all of them.
            try {
                set.objects[c] = def.create(static_cast<QObject*>(host), c);
            } catch (const std::bad_alloc&) {
                set.objects[c] = nullptr;
            }
        }
        set.closeRequests.clear();
        if (nameBuffer != nullptr) CopyMenuText(nameBuffer, def.menuText(HostView(&s.data)));
        s.initialized = true;
        return def.kind;
    } catch (...) {
        for (CursorResultObject*& o : set.objects) {
            delete o;
            o = nullptr;
        }
        return 0;
    }
}

int CommandCursorSet(int code) noexcept {
    ModuleState& s = State();
    CursorSetState& set = CursorSet();
    if (!s.initialized) return 0;
    try {
        switch (code) {
            case kCmdOpen: {
                const int active = Host().ActiveCursor();
                // A negative active cursor, or a cursor whose object failed to be created, answers
                // 0.
                if (active < 0 || set.objects[active] == nullptr) return 0;
                set.objects[active]->Open();
                return 1;
            }
            case kCmdClose: {
                // With no pending request, code 2 closes nothing but still answers 1.
                if (set.closeRequests.empty()) return 1;
                // The oldest request is answered first.
                const int c = set.closeRequests.front();
                set.closeRequests.pop_front();
                if (set.objects[c] != nullptr) set.objects[c]->Close();
                return 1;
            }
            case kCmdShutdown:
                s.initialized = false;
                set.closeRequests.clear();
                for (CursorResultObject*& o : set.objects) {
                    // The entry is nulled before the delete, so no loop over the set can reach an
                    // object being destroyed.
                    CursorResultObject* gone = o;
                    o = nullptr;
                    delete gone;
                }
                return 1;
            case kCmdQueryWindow:
                // Answers 1 if any of the nine windows is open.
                for (CursorResultObject* o : set.objects)
                    if (o != nullptr && o->HasWindow()) return 1;
                return 0;
            case kCmdCloseCursorWindows: {
                // Starts at 1, so cursor 0's window and its pending requests stay, in their order.
                for (int c = 1; c < kCursors; ++c)
                    if (set.objects[c] != nullptr) set.objects[c]->Close();
                // Requests of the windows closed here need no answer any more.
                auto& q = set.closeRequests;
                q.erase(std::remove_if(q.begin(), q.end(), [](int c) { return c != 0; }), q.end());
                return 1;
            }
            default: return 0;
        }
    } catch (...) {
        return 0;
    }
}

int MessageCursorSet(int code) noexcept {
    ModuleState& s = State();
    if (!s.initialized) return 0;
    try {
        if (code >= kPluginCommandFirst && code <= kPluginCommandLast) {
            s.ownId = code;
            return 1;
        }
        if (code == kMsgDataChanged) {
            // Every object is invalidated; the answer is 1 even when none has a window.
            for (CursorResultObject* o : CursorSet().objects)
                if (o != nullptr) o->Invalidate();
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace plugin
