/*
 * Starts and ends the viewer for Qt tests. PrepareViewerArea has to run before a StartedViewer is
 * built, because the viewer reads the environment variables it sets. StartedViewer owns the
 * COndraApp. Close, End and the destructor share the closed_ flag, so the frame is closed at most
 * once.
 */
#include "tests/support/StartedViewer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QtTest>

#include <clocale>
#include <cstdlib>

#include "platform/qt/MessageBox.h"
#include "record/RecordStore.h"
#include "tests/support/ScratchDir.h"

namespace testsupport {

std::string PrepareViewerArea(const std::string& tag) {
    std::setlocale(LC_NUMERIC, "C");
    const std::string dir = FreshDir(tag).string() + "/";
    // The 1 overwrites any value an earlier suite in the same process set.
    setenv("ONDRA_REGISTRY", (dir + "registry.reg").c_str(), 1);
    setenv("ONDRA_DRIVE_ROOT", dir.c_str(), 1);
    return dir;
}

StartedViewer::StartedViewer(std::vector<std::string> args, QObject* frameFilter) {
    std::vector<char*> argv;
    // argv needs writable char pointers. The program name is a static array, and args is held by
    // value so its data() pointers live through InitInstance.
    static char name[] = "Ondra";
    argv.push_back(name);
    for (std::string& a : args) argv.push_back(a.data());
    ok = app->InitInstance(static_cast<int>(argv.size()), argv.data());
    if (ok && frame()) {
        if (frameFilter) frame()->installEventFilter(frameFilter);
        frame()->show();
        // On failure QVERIFY records it and returns from the constructor, so the extra event
        // processing is skipped.
        QVERIFY(QTest::qWaitForWindowExposed(frame()));
        QCoreApplication::processEvents();
    }
}

StartedViewer::~StartedViewer() { Close(); }

void StartedViewer::Close() {
    if (closed_) return;
    // The flag is set before the start checks, so a viewer that failed to start also counts as
    // closed.
    closed_ = true;
    if (!ok || frame() == nullptr) return;
    // Marking the record unchanged avoids the save question. The recorder answers No to any other
    // box while it lives, that is, through the close.
    Store().Setting.bModified = 0;
    platform::MessageBoxRecorder quiet;
    quiet.SetDefaultAnswer(platform::IDNO);
    frame()->close();
    QCoreApplication::processEvents();
}

int StartedViewer::RunClosingTheFrame(bool& hung) {
    hung = false;
    CMainFrame* f = frame();
    // A zero-delay timer fires only once Run's event loop is running, so the close happens from
    // inside it.
    QTimer::singleShot(0, f, [f] { f->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&hung] {
        hung = true;
        // Leaving the loop with 99 makes Run return that code.
        QCoreApplication::exit(99);
    });
    guard.start(10000);
    const int rc = app->Run();
    guard.stop();
    return rc;
}

void StartedViewer::End() {
    Close();
    // Destroying the application comes first. Only then are the deleteLater requests it left
    // flushed.
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testsupport
