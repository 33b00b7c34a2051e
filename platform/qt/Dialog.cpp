#include "platform/qt/Dialog.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <cstdio>

#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"

namespace platform {

QWidget* OwnerWindow(QObject* host) {
    auto* widget = qobject_cast<QWidget*>(host);
    return widget != nullptr ? widget->window() : nullptr;
}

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

namespace {

// The button a dialog answers with when Enter is pressed: its default button, else the first
// accepting button of its button box (the one Qt makes the default once the dialog shows).
QPushButton* DefaultButton(QDialog& dialog) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isDefault() && b->isEnabled()) return b;
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isEnabled())
                return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// Where no one can answer a dialog (the offscreen platform): its caption and texts go to stderr
// and it is answered with its default button, as a message box is; a dialog that stays open
// after that (or has no such button) is cancelled.
int AnswerDialogWithoutScreen(QDialog& dialog) {
    QString texts;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts += (texts.isEmpty() ? "" : " / ") + WithoutMnemonics(l->text());
    QPushButton* answer = DefaultButton(dialog);
    std::fprintf(stderr, "%s: %s [%s]\n", dialog.windowTitle().toUtf8().constData(),
                 texts.simplified().toUtf8().constData(),
                 answer ? WithoutMnemonics(answer->text()).toUtf8().constData() : "Cancel");
    std::fflush(stderr);
    QPointer<QDialog> alive(&dialog);
    dialog.setResult(QDialog::Rejected);
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished] { finished = true; });
    if (answer != nullptr) answer->click();
    if (!alive) return QDialog::Rejected;
    if (!finished) dialog.reject();
    return alive ? dialog.result() : QDialog::Rejected;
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
    if (!BoxesCanBeAnswered()) return AnswerDialogWithoutScreen(dialog);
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
    if (!BoxesCanBeAnswered()) return nullptr;
    return menu.exec(globalPos);
}

void SetMenuHook(MenuHook hook) { MenuHookSlot() = std::move(hook); }
MenuHook GetMenuHook() { return MenuHookSlot(); }

}  // namespace platform
