#include "platform/qt/Dialog.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>

namespace platform {
namespace {
DialogHook& Hook() {
    static DialogHook hook;
    return hook;
}
MenuHook& MenuHookSlot() {
    static MenuHook hook;
    return hook;
}
}  // namespace

int ExecDialog(QDialog& dialog) {
    if (DialogHook hook = Hook()) {
        // The dialog as exec() would show it, without the modal loop.
        // The hook may end the dialog's owner, and the dialog with it.
        QPointer<QDialog> alive(&dialog);
        dialog.setModal(false);
        int r = hook(dialog);
        if (alive) alive->hide();
        return r;
    }
    return dialog.exec();
}

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }
DialogHook GetDialogHook() { return Hook(); }

QAction* ExecMenu(QMenu& menu, const QPoint& globalPos) {
    if (MenuHook hook = MenuHookSlot()) {
        QAction* chosen = hook(menu);
        if (chosen == nullptr || !chosen->isEnabled()) return nullptr;
        chosen->trigger();
        return chosen;
    }
    return menu.exec(globalPos);
}

void SetMenuHook(MenuHook hook) { MenuHookSlot() = std::move(hook); }
MenuHook GetMenuHook() { return MenuHookSlot(); }

}  // namespace platform
