// Window messages between windows, plug-ins and the frame: one QEvent type, registered once in
// platform_qt, carries the message id and its two parameters. PostMessage queues it, SendMessage
// delivers it at once and returns the receiver's result. A receiver dispatches the ids it knows
// through a MessageMap in its event() override:
//
//   bool MyFrame::event(QEvent* e) {
//       static const platform::MessageMap<MyFrame> map = platform::MessageMap<MyFrame>()
//           .On(platform::WM_USER + 5, &MyFrame::OnCursorMoved)
//           .On(platform::WM_COMMAND, &MyFrame::OnCommandMessage);
//       if (map.Dispatch(this, e)) return true;
//       return QMainWindow::event(e);
//   }
//   intptr_t MyFrame::OnCursorMoved(uintptr_t wParam, intptr_t lParam);
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace platform {

// Message ids (the numbers other programs and plug-ins send).
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_COPYDATA = 0x004A;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// The low and high 16 bits of a parameter (WM_COMMAND carries the command id in the low word).
constexpr uint32_t LoWord(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
constexpr uint32_t HiWord(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }
constexpr uintptr_t MakeWParam(uint32_t lo, uint32_t hi) {
    return static_cast<uintptr_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    // The one event type of every window message (QEvent::registerEventType, done once).
    static QEvent::Type EventType();

    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t result = 0;
    bool handled = false;  // set by a MessageMap that found a handler
};

// The event as a window message, or nullptr when it is another event.
WindowMessageEvent* AsWindowMessage(QEvent* e);

// Queues the message for the receiver's thread (QCoreApplication::postEvent). Ignored for nullptr.
void PostMessage(QObject* to, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Delivers it now (QCoreApplication::sendEvent) and returns the handler's result (0 when none
// handled it, or for nullptr). From another thread it runs in the receiver's thread and waits
// for it (that thread's event loop must be running).
intptr_t SendMessage(QObject* to, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Table of message id -> member function (or any callable) of the receiver class T.
template <class T>
class MessageMap {
public:
    using Member = intptr_t (T::*)(uintptr_t, intptr_t);
    using VoidMember = void (T::*)(uintptr_t, intptr_t);
    using Fn = std::function<intptr_t(T*, uintptr_t, intptr_t)>;

    MessageMap& On(uint32_t msg, Member m) {
        table_[msg] = [m](T* self, uintptr_t w, intptr_t l) { return (self->*m)(w, l); };
        return *this;
    }
    MessageMap& On(uint32_t msg, VoidMember m) {
        table_[msg] = [m](T* self, uintptr_t w, intptr_t l) {
            (self->*m)(w, l);
            return intptr_t{0};
        };
        return *this;
    }
    MessageMap& On(uint32_t msg, Fn f) {
        table_[msg] = std::move(f);
        return *this;
    }
    bool Has(uint32_t msg) const { return table_.count(msg) != 0; }

    // True when e is a window message with a handler in the table: the handler ran and its
    // value is the message's result. False for other events and unknown ids.
    bool Dispatch(T* self, QEvent* e) const {
        WindowMessageEvent* m = AsWindowMessage(e);
        if (m == nullptr) return false;
        auto it = table_.find(m->msg);
        if (it == table_.end()) return false;
        m->result = it->second(self, m->wParam, m->lParam);
        m->handled = true;
        m->accept();
        return true;
    }

private:
    std::unordered_map<uint32_t, Fn> table_;
};

}  // namespace platform
