// What the RMS window tests look at: the open window, its paints, what it drew and what the line
// builder says it should show.
#pragma once

#include "Plg_Rms/RmsLines.h"
#include "plugin/HostView.h"
#include "platform/qt/PictureRender.h"
#include "plugin/Skeleton.h"
#include "viewer/PluginHost.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

inline QDialog* FindRmsWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w))
            if (d->windowTitle() == QStringLiteral("RMS Value") && d->isVisible()) return d;
    return nullptr;
}

// What the window should show: the table drawn with the common look on its background.
inline QImage ExpectedRmsImage(const QWidget& w) {
    QPixmap pm(w.size());
    pm.fill(w.palette().color(QPalette::Window));
    QPainter p(&pm);
    const plugin::HostView host(PluginHost::HostData());
    platform::RenderPicture(p, rms::BuildPicture(host));
    p.end();
    return pm.toImage().convertToFormat(QImage::Format_RGB32);
}

inline QImage DrawnImage(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
