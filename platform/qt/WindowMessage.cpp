#include "platform/qt/WindowMessage.h"

namespace platform {

QEvent::Type WindowMessageEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessageEvent::WindowMessageEvent(uint32_t m, uintptr_t w, intptr_t l)
    : QEvent(EventType()), msg(m), wParam(w), lParam(l) {}

WindowMessageEvent* AsWindowMessage(QEvent* e) {
    if (e == nullptr || e->type() != WindowMessageEvent::EventType()) return nullptr;
    return static_cast<WindowMessageEvent*>(e);
}

void PostMessage(QObject* to, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (to == nullptr) return;
    QCoreApplication::postEvent(to, new WindowMessageEvent(msg, wParam, lParam));
}

intptr_t SendMessage(QObject* to, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (to == nullptr) return 0;
    WindowMessageEvent e(msg, wParam, lParam);
    QCoreApplication::sendEvent(to, &e);
    return e.result;
}

}  // namespace platform
