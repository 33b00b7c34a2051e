/*
 * Carries a message with two parameters as a custom Qt event, so code written around window
 * messages can run on QObjects. PostMessage queues one for later; SendMessage delivers one at once
 * and returns the result the receiver left in it; AsWindowMessage recognises one inside an event
 * handler.
 */
#include "platform/qt/WindowMessage.h"

#include <QMetaObject>
#include <QThread>

namespace platform {

QEvent::Type WindowMessageEvent::EventType() {
    // Registered once, on first use, and the same type for every later call.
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
    auto deliver = [to, msg, wParam, lParam] {
        WindowMessageEvent e(msg, wParam, lParam);
        QCoreApplication::sendEvent(to, &e);
        return e.result;
    };
    // A blocking queued call from the receiver's own thread would wait on itself, so that thread
    // delivers directly.
    if (to->thread() == QThread::currentThread()) return deliver();
    // From another thread: run it in the receiver's thread and wait for the result.
    intptr_t result = 0;
    QMetaObject::invokeMethod(
        to, [&result, &deliver] { result = deliver(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace platform
