#include "viewer/ScriptedSteps.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/qt/DocView.h"
#include "platform/qt/MessageBox.h"
#include "record/RecordStore.h"
#include "plugin/Skeleton.h"
#include "viewer/CMainFrame.h"
#include "viewer/PluginHost.h"
#include "viewer/core/FrameCore.h"
#include "viewer/core/PaneCore.h"

namespace {

constexpr int kWaitStepMs = 50;
constexpr int kWaitLimitMs = 60000;

// A window with this caption is up: the main window once shown, any other once it has painted
// a picture.
bool IsShown(CMainFrame* frame, const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == caption &&
            (w == frame || w->property(plugin::kPictureTextsProperty).isValid()))
            return true;
    return false;
}

// Lets every window draw what the steps before asked of it: the messages they posted, and the
// repaints those asked for, are handled before the texts are read (a window's texts are those
// of its last paint).
void Settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

bool WriteTexts(CMainFrame* frame, const std::string& path) {
    Settle();
    std::ofstream out(path, std::ios::binary);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        out << "[" << w->windowTitle().toStdString() << "]\n";
        if (w == frame) {
            for (int i = 1; i <= 10; ++i)
                if (QLabel* pane = frame->StatusPane(i)) out << pane->text().toStdString() << "\n";
        } else {
            out << w->property(plugin::kPictureTextsProperty).toByteArray().toStdString();
        }
    }
    return static_cast<bool>(out.flush());
}

struct Runner {
    CMainFrame* frame;
    std::vector<std::string> steps;
    size_t next = 0;
    int waited = 0;

    void Fail(const std::string& step) {
        std::fprintf(stderr, "step failed: %s\n", step.c_str());
        QCoreApplication::exit(3);
    }
    // Runs steps until one has to wait or the steps end.
    void Continue(const std::shared_ptr<Runner>& self) {
        while (next < steps.size()) {
            const std::string step = steps[next];
            std::istringstream in(step);
            std::string verb, arg;
            in >> verb;
            std::getline(in >> std::ws, arg);
            if (verb == "wait" || verb == "shown") {
                const bool ready = verb == "wait" ? std::filesystem::exists(arg)
                                                  : IsShown(frame, QString::fromStdString(arg));
                if (!ready) {
                    waited += kWaitStepMs;
                    if (waited > kWaitLimitMs) return Fail(step);
                    QTimer::singleShot(kWaitStepMs, frame, [self] { self->Continue(self); });
                    return;
                }
                waited = 0;
            } else if (verb == "plugin") {
                int id = -1;
                for (int slot = 0; slot < PluginHost::Count(); ++slot)
                    if (PluginHost::Kind(slot) == std::atoi(arg.c_str())) id = 1104 + slot;
                if (id < 0 || !frame->RunCommand(id)) return Fail(step);
            } else if (verb == "texts") {
                if (!WriteTexts(frame, arg)) return Fail(step);
            } else if (verb == "select") {
                int first = -1, last = -1;
                if (std::sscanf(arg.c_str(), "%d %d", &first, &last) != 2 || first < 0 ||
                    last < first || last >= kStoredChannels)
                    return Fail(step);
                ViewerState& d = Store().Disp;
                for (int c = 0; c < kStoredChannels; ++c) d.Select[c] = c >= first && c <= last;
                frame->OnStateChanged(CMainFrame::kStateSelection);
            } else if (verb == "scroll") {
                // The panes' rows from analog channel k's on, as the vertical scroll bar moves them.
                const int k = std::atoi(arg.c_str());
                if (k < 0 || k >= kAnalogChannels) return Fail(step);
                // After the scale commands posted by earlier steps.
                QCoreApplication::sendPostedEvents();
                const double y = viewer::EffectiveY(Store().Disp);
                frame->SetVScrollPos(viewer::AnalogCentre(k, y) - static_cast<int>(128 * y));
            } else if (verb == "run") {
                if (!frame->RunCommand(std::atoi(arg.c_str()))) return Fail(step);
            } else if (verb == "save") {
                if (!frame->GetTemplate() || !frame->GetTemplate()->SaveAs(arg)) return Fail(step);
            } else if (verb == "touch") {
                if (!std::ofstream(arg)) return Fail(step);
            } else if (verb == "quit") {
                // The jobs earlier steps started are done first (the hard copy starts a moment
                // after its command), with what they post.
                if (frame->PendingJobs() > 0) {
                    waited += kWaitStepMs;
                    if (waited > kWaitLimitMs) return Fail(step);
                    QTimer::singleShot(kWaitStepMs, frame, [self] { self->Continue(self); });
                    return;
                }
                Settle();
                std::fprintf(stderr, "step done: quit\n");
                QCoreApplication::exit(0);
                return;
            } else {
                return Fail(step);
            }
            std::fprintf(stderr, "step done: %s\n", step.c_str());
            ++next;
        }
    }
};

}  // namespace

void RunScriptedSteps(CMainFrame* frame, const std::string& steps) {
    // No one answers a run driven by its steps, on any platform.
    platform::SetNoOneToAnswer();
    platform::SetMessageBoxHook(
        [](const std::string& text, const std::string& caption, int buttons) {
            return platform::AnswerWithoutScreen(text, caption, buttons);
        });
    auto runner = std::make_shared<Runner>();
    runner->frame = frame;
    std::string step;
    std::istringstream in(steps);
    while (std::getline(in, step, ';'))
        if (step.find_first_not_of(' ') != std::string::npos) runner->steps.push_back(step);
    QTimer::singleShot(0, frame, [runner] { runner->Continue(runner); });
}
