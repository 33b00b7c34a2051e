// What the plug-in tests that run with Qt share: a plug-in module loaded from the output folder,
// a stand-in for the viewer's main window, the open window found by its title, its menus and
// drawing area, and the pixels a window should show for a picture.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/DynLib.h"
#include "platform/qt/PictureRender.h"
#include "platform/qt/WindowMessage.h"
#include "plugin/DlgHostData.h"

namespace probe {

struct Module {
    void* lib = nullptr;
    DlgInitializeFn init = nullptr;
    DlgCommandFn cmd = nullptr;
    DlgMessageFn msg = nullptr;
    std::string error;
    bool ok() const { return init && cmd && msg; }
};

// The module at this absolute path, with its three entry points.
inline Module LoadFrom(const std::string& path) {
    Module m;
    m.lib = platform::LoadLibraryAbs(path, &m.error);
    if (m.lib == nullptr) return m;
    m.init = reinterpret_cast<DlgInitializeFn>(platform::FindSymbol(m.lib, "DlgInitialize"));
    m.cmd = reinterpret_cast<DlgCommandFn>(platform::FindSymbol(m.lib, "DlgCommand"));
    m.msg = reinterpret_cast<DlgMessageFn>(platform::FindSymbol(m.lib, "DlgMessage"));
    return m;
}

// Plg_X.so beside the test program.
inline Module Load(const char* fileName) {
    return LoadFrom(QCoreApplication::applicationDirPath().toStdString() + "/" + fileName);
}

struct Posted {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

// Stands in for the viewer's main window: records the messages a plug-in sends it.
class HostFrame : public QWidget {
public:
    std::vector<Posted> got;

protected:
    bool event(QEvent* e) override {
        if (platform::WindowMessageEvent* m = platform::AsWindowMessage(e)) {
            got.push_back({m->msg, m->wParam, m->lParam});
            return true;
        }
        return QWidget::event(e);
    }
};

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The visible top-level dialog with this title, or null.
inline QDialog* FindWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w))
            if (d->windowTitle() == title && d->isVisible()) return d;
    return nullptr;
}

// The action with this text in a window's menus, or null.
inline QAction* MenuAction(QWidget* w, const QString& text) {
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

// The part of a window below its menu bar (the whole window without one).
inline QRect Canvas(QWidget* w) {
    auto* bar = w->findChild<QMenuBar*>();
    const int top = bar ? bar->geometry().bottom() + 1 : 0;
    return QRect(0, top, w->width(), w->height() - top);
}

// What a window without controls should show: the picture on its background.
inline QImage Expected(const QWidget& w, const pic::Picture& picture) {
    QPixmap pm(w.size());
    pm.fill(w.palette().color(QPalette::Window));
    QPainter p(&pm);
    platform::RenderPicture(p, picture);
    p.end();
    return pm.toImage().convertToFormat(QImage::Format_RGB32);
}

inline QImage Drawn(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace probe
