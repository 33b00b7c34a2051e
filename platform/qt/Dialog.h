// Modal dialogs and pop-up menus. Programs run their dialogs through ExecDialog; while a test sets a hook, the
// dialog is not shown modally: the hook gets it (built and ready, so it can fill fields, press
// buttons and read what the dialog shows) and returns the result the caller sees
// (QDialog::Accepted / Rejected). Where no one can answer a dialog (the offscreen platform, as
// BoxesCanBeAnswered tells) and no hook is set, its caption and texts go to stderr and it is
// answered by itself with its default button, as a message box is, so a run without a screen
// never waits.
#pragma once

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QObject;
class QPoint;
class QWidget;

namespace platform {

// The window that owns the windows a part opens beside the main window (result windows, their
// companions, notes and waits): the top-level window of `host` when it is a widget, else null.
// A window created with it as its parent stays above it, minimises with it and never falls
// behind it, as the window manager keeps a transient window with its owner.
QWidget* OwnerWindow(QObject* host);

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

// Pop-up menus run through ExecMenu; while a test sets a menu hook, the menu is not shown: the
// hook gets it, built, and returns the action chosen (nullptr: the menu was dismissed). A chosen
// action is triggered, as the menu would, unless it is disabled: then nothing was chosen. Where
// no one can answer (BoxesCanBeAnswered) a menu is dismissed at once.
using MenuHook = std::function<QAction*(QMenu& menu)>;

QAction* ExecMenu(QMenu& menu, const QPoint& globalPos);
void SetMenuHook(MenuHook hook);
MenuHook GetMenuHook();

class MenuHookScope {
public:
    explicit MenuHookScope(MenuHook hook) : previous_(GetMenuHook()) {
        SetMenuHook(std::move(hook));
    }
    ~MenuHookScope() { SetMenuHook(previous_); }
    MenuHookScope(const MenuHookScope&) = delete;
    MenuHookScope& operator=(const MenuHookScope&) = delete;

private:
    MenuHook previous_;
};

}  // namespace platform
