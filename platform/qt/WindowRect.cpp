#include "platform/qt/WindowRect.h"

#include <QWidget>

namespace platform {

QRect GetWindowRectDwm(const QWidget* window, double* scaleX, double* scaleY) {
    const QRect windowRect = window ? window->window()->frameGeometry() : QRect();
    const QRect visible = windowRect;  // no shadow border to leave out on this platform
    if (scaleX)
        *scaleX = windowRect.width() > 0 ? double(visible.width()) / windowRect.width() : 1.0;
    if (scaleY)
        *scaleY = windowRect.height() > 0 ? double(visible.height()) / windowRect.height() : 1.0;
    return visible;
}

}  // namespace platform
