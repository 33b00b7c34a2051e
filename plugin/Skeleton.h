// The part every analysis plug-in shares: its module state, the persistent result-window object
// with its window's life cycle, the three entry points' common behaviour and the common look.
//
// A plug-in defines one ResultObject subclass (its paint and its own codes) and one Definition,
// and exports the three entry points from its own source file:
//
//   ONDRA_PLUGIN_API int DlgInitialize(void* host, char* name, DlgHostData* data) {
//       return plugin::Initialize(kDefinition, host, name, data);
//   }
//   ONDRA_PLUGIN_API int DlgCommand(int code) { return plugin::Command(code); }
//   ONDRA_PLUGIN_API int DlgMessage(int code) { return plugin::Message(code); }
//
// Each plug-in links its own copy of this library, so the module state is per plug-in.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>

#include "plugin/DlgHostData.h"
#include "plugin/HostView.h"
#include "common/Picture.h"
#include "platform/qt/Fonts.h"
#include "plugin/ResultLook.h"
#include "platform/qt/PictureRender.h"

class QMenuBar;
class QPainter;
class QRect;

namespace plugin {

class ResultObject;

// The window of a result object: a parentless dialog without controls that forwards paint,
// keys and close requests to its object. Enter does nothing; Esc and the close box run the
// object's OnCancel, which keeps the window until the viewer closes it.
class ResultWindow : public QDialog, public platform::FreshValuesWindow {
public:
    explicit ResultWindow(ResultObject* owner);
    void accept() override;
    void reject() override;
    // The platform's own end of a dialog (used when there is no viewer to ask).
    void DefaultReject() { QDialog::reject(); }
    // Repaints what changed in its object's picture (ResultObject::Invalidate).
    void ShowFreshValues() override;
    // The region the paint under way draws (the whole window outside a paint).
    QRegion PaintRegion() const;

protected:
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    ResultObject* owner_;
    const QRegion* painting_ = nullptr;
};

// The persistent object of a plug-in's result window: created by DlgInitialize, given a window
// by code 1, loses it by code 2, deleted by code 3.
class ResultObject {
public:
    explicit ResultObject(QObject* host) : host_(host) {}
    virtual ~ResultObject();
    ResultObject(const ResultObject&) = delete;
    ResultObject& operator=(const ResultObject&) = delete;

    QObject* Host() const { return host_; }
    ResultWindow* Window() const { return window_.data(); }
    bool HasWindow() const { return !window_.isNull(); }

    // Code 1: creates and shows the window, or (window already there) calls OnOpenAgain.
    virtual void Open();
    // Code 2: hides the window and lets it go (deleted once control returns to the event loop).
    virtual void Close();
    // DlgMessage(1): repaint with fresh values; false when there is no window. A window painted
    // by the default OnPaint repaints only the items of its picture that changed.
    virtual bool Invalidate();
    // Codes other than 1-4; 0 unless a plug-in defines them.
    virtual int OnCommand(int code) { return 0; }

    // Esc, the close box, or a plug-in's Exit command: tells the viewer (which answers with
    // code 2); without a viewer, ends the dialog the platform's default way.
    virtual void OnCancel();
    // The window's contents, built without Qt; drawn by the one picture renderer.
    virtual pic::Picture BuildPicture() { return pic::Picture(); }
    // Paints BuildPicture() within the window's paint region, from the picture Invalidate kept
    // when it asked for this paint (the unchanged texts from the layouts of earlier paints); a
    // window that draws more (a pixel cache) overrides this.
    virtual void OnPaint(QPainter& p);
    // Keeps the texts of the picture just painted on the window (kPictureTextsProperty); an
    // OnPaint of its own calls it too.
    void KeepTexts(const pic::Picture& picture);

    // The window's caption and its client size in dialog units of its template's font.
    virtual QString Title() const = 0;
    virtual int WidthDlu() const = 0;
    virtual int HeightDlu() const = 0;
    virtual QFont TemplateFont() const;

protected:
    // An open window met code 1 again; left as it is unless a plug-in brings it forward
    // (BringForward).
    virtual void OnOpenAgain() {}
    // Raises and activates the window (the window manager may refuse the focus).
    void BringForward();
    // A new window was created (before it is shown).
    virtual void OnWindowCreated(ResultWindow& w) {}

private:
    QObject* host_;
    platform::KeptPicture kept_;
    bool paintsKept_ = false;  // the default OnPaint draws the window
    bool fresh_ = false;       // Invalidate kept the picture the next paint draws
    QPointer<ResultWindow> window_;
    QPointer<ResultWindow> released_;  // closed by code 2, not yet deleted
};

// The texts of the picture a result window painted last, one per line (CP932), kept on the
// window under this property name for runs without anyone at the screen to read.
inline constexpr const char* kPictureTextsProperty = "pictureTexts";

// What a plug-in tells the skeleton about itself.
struct Definition {
    int kind;
    // The menu text (CP932) for the name buffer.
    std::string (*menuText)(const HostView& host);
    ResultObject* (*create)(QObject* host);
};

// The module state: the object, the own command id and the copied host table.
struct ModuleState {
    ResultObject* object = nullptr;
    int32_t ownId = 0;
    bool initialized = false;  // DlgInitialize succeeded (and code 3 has not come yet)
    DlgHostData data{};
    QObject* host = nullptr;  // the viewer's main window, which answers the record's names
};
ModuleState& State();
// The host table as copied by DlgInitialize, its names asked of the host window.
HostView Host();

// The entry points' common behaviour. Every exception is caught and answered with 0; after a
// failed DlgInitialize (or after code 3) every call answers 0.
int Initialize(const Definition& def, void* host, char* nameBuffer, DlgHostData* data) noexcept;
int Command(int code) noexcept;
int Message(int code) noexcept;

// Dialog units to pixels with the metrics of a template's font ("Courier New" 8 by default).
int DluToPxX(int dlu, const QFont& templateFont = platform::TemplateFont());
int DluToPxY(int dlu, const QFont& templateFont = platform::TemplateFont());

// A resizable result window whose drawing lies below a menu bar: the bar goes into the window's
// layout, and the window takes its template's client size plus the bar's height.
void SetUpMenuWindow(ResultWindow& w, QMenuBar* bar, int widthDlu, int heightDlu,
                     const QFont& templateFont = platform::TemplateFont());
// The drawing area of such a window: the part below its menu bar (all of it without a bar);
// empty without a window.
QRect AreaBelowMenu(const QWidget* w, const QMenuBar* bar);
// Draws a picture with its origin at the area's top left, clipped to the area.
void RenderPictureIn(QPainter& p, const QRect& area, const pic::Picture& picture);

// ---------------------------------------------------------------------------------------------
// Plug-ins with one result window per cursor (nine objects, index = cursor 0-8). Code 1 opens
// (or brings forward) the window of the active cursor; every window follows its own cursor.
// Close requests are answered in the order they were made: code 2 closes the window whose
// request is the oldest still pending. Code 12 closes the windows of cursors 1-8.

class CursorResultObject : public ResultObject {
public:
    CursorResultObject(QObject* host, int cursor) : ResultObject(host), cursor_(cursor) {}
    int Cursor() const { return cursor_; }
    // Notes the close request of this cursor's window, then tells the viewer.
    void OnCancel() override;

protected:
    void OnOpenAgain() override { BringForward(); }

private:
    int cursor_;
};

struct CursorSetDefinition {
    int kind;
    std::string (*menuText)(const HostView& host);
    CursorResultObject* (*create)(QObject* host, int cursor);
};

// The nine objects (a failed creation leaves a null entry) and the pending close requests.
struct CursorSetState {
    CursorResultObject* objects[kCursors] = {};
    std::deque<int> closeRequests;
};
CursorSetState& CursorSet();

// The entry points of a cursor-set plug-in (the module state's single object stays null).
// DlgMessage(1) repaints every open window and answers 1 with or without a window.
int InitializeCursorSet(const CursorSetDefinition& def, void* host, char* nameBuffer,
                        DlgHostData* data) noexcept;
int CommandCursorSet(int code) noexcept;
int MessageCursorSet(int code) noexcept;

}  // namespace plugin
