// A light window manager (openbox) on the test's own X display (xvfb-run -a), started by a suite
// that looks at windows as a desktop user sees them (frames, stacking, minimising) and ended with
// it. scripts/setup installs openbox and xprop.
#pragma once

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace testsupport {

// xprop's answer about the root window, or an empty text.
inline QString RootProperty(const char* name) {
    QProcess p;
    p.start("xprop", {"-root", QString::fromLatin1(name)});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline bool WindowManagerRunning() {
    return RootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id #");
}

class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager() { Stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts it and waits until it manages the display. Empty when it runs; else why it does not
    // (a suite skips then: no X display, a tool not installed).
    QString Start() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return "needs an X server: run under xvfb-run -a with QT_QPA_PLATFORM=xcb";
        for (const char* tool : {"openbox", "xprop"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return QString("%1 is not installed (scripts/setup installs it)").arg(tool);
        if (WindowManagerRunning()) return {};  // the display has one already
        wm_.start("openbox", {"--sm-disable"});
        if (!wm_.waitForStarted()) return "openbox did not start";
        QDeadlineTimer deadline(20000);
        while (!WindowManagerRunning()) {
            if (deadline.hasExpired() || wm_.state() == QProcess::NotRunning)
                return "openbox did not take the display";
            QThread::msleep(50);
        }
        return {};
    }

    void Stop() {
        if (wm_.state() == QProcess::NotRunning) return;
        wm_.terminate();
        if (!wm_.waitForFinished(5000)) wm_.kill();
        wm_.waitForFinished();
    }

private:
    QProcess wm_;
};

}  // namespace testsupport
