#include "platform/qt/Dialog.h"

#include <QDialog>

namespace platform {
namespace {
DialogHook& Hook() {
    static DialogHook hook;
    return hook;
}
}  // namespace

int ExecDialog(QDialog& dialog) {
    if (DialogHook hook = Hook()) {
        // The dialog as exec() would show it, without the modal loop.
        dialog.setModal(false);
        int r = hook(dialog);
        dialog.hide();
        return r;
    }
    return dialog.exec();
}

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }
DialogHook GetDialogHook() { return Hook(); }

}  // namespace platform
