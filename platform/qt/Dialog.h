// Modal dialogs. Programs run their dialogs through ExecDialog; while a test sets a hook, the
// dialog is not shown modally: the hook gets it (built and ready, so it can fill fields, press
// buttons and read what the dialog shows) and returns the result the caller sees
// (QDialog::Accepted / Rejected).
#pragma once

#include <functional>

class QDialog;

namespace platform {

using DialogHook = std::function<int(QDialog& dialog)>;

int ExecDialog(QDialog& dialog);
void SetDialogHook(DialogHook hook);
DialogHook GetDialogHook();

// Test helper: installs a hook for its lifetime and restores the previous one afterwards.
class DialogHookScope {
public:
    explicit DialogHookScope(DialogHook hook) : previous_(GetDialogHook()) {
        SetDialogHook(std::move(hook));
    }
    ~DialogHookScope() { SetDialogHook(previous_); }
    DialogHookScope(const DialogHookScope&) = delete;
    DialogHookScope& operator=(const DialogHookScope&) = delete;

private:
    DialogHook previous_;
};

}  // namespace platform
