// File dialogs. Every program asks for a file name through AskFileName; while a test (or a batch
// run) sets a hook, no dialog is shown: the hook gets the request and answers it with a path, or
// with an empty string for Cancel, as the user would have in the dialog (its questions included).
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace platform {

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Save;
    std::string caption;        // window title; empty: the platform's own
    std::string start;          // the folder or file name the dialog starts with
    std::string filter;         // name filter, e.g. "CSV Files (*.csv)"; empty: all files
    std::string defaultSuffix;  // added to a chosen name without one, e.g. "csv"
};

using FileDialogHook = std::function<std::string(const FileDialogRequest& request)>;

// The chosen path, or an empty string when the dialog was cancelled. The default suffix is
// added to an answer without one, whether the dialog or the hook gave it. Where no one can answer
// a dialog (no hook, and a run without a screen, as for message boxes) the request goes to
// stderr and the answer is Cancel.
std::string AskFileName(QWidget* parent, const FileDialogRequest& request);

// Installs (or, with an empty function, removes) the process-wide hook.
void SetFileDialogHook(FileDialogHook hook);
FileDialogHook GetFileDialogHook();

// Test helper: installs a hook for its lifetime and restores the previous one afterwards.
class FileDialogHookScope {
public:
    explicit FileDialogHookScope(FileDialogHook hook) : previous_(GetFileDialogHook()) {
        SetFileDialogHook(std::move(hook));
    }
    ~FileDialogHookScope() { SetFileDialogHook(previous_); }
    FileDialogHookScope(const FileDialogHookScope&) = delete;
    FileDialogHookScope& operator=(const FileDialogHookScope&) = delete;

private:
    FileDialogHook previous_;
};

}  // namespace platform
