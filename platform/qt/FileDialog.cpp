/*
 * Asks for a file name, either through the process-wide hook or through a modal QFileDialog. It
 * returns the chosen path with the default suffix added when the file name has none, or an empty
 * string for Cancel.
 */
#include "platform/qt/FileDialog.h"

#include <QFileDialog>

#include <cstdio>

#include "platform/qt/Dialog.h"
#include "platform/qt/DocView.h"
#include "platform/qt/MessageBox.h"

namespace platform {
namespace {
// The hook is a function-local static, so it exists on first use and every caller shares it.
FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

std::string Suffixed(const std::string& path, const std::string& suffix) {
    // An empty answer (Cancel) stays empty; otherwise the suffix gets its dot, so "report" with
    // "csv" becomes "report.csv".
    if (path.empty() || suffix.empty()) return path;
    return DocTemplate::WithDefaultExtension(path, "." + suffix);
}
}  // namespace

std::string AskFileName(QWidget* parent, const FileDialogRequest& request) {
    if (FileDialogHook hook = Hook()) return Suffixed(hook(request), request.defaultSuffix);
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    // With no dialog hook either, nothing could answer the dialog, so the request is logged and
    // cancelled.
    if (!BoxesCanBeAnswered() && !GetDialogHook()) {
        std::fprintf(stderr, "%s file dialog \"%s\" (%s): cancelled, no one can answer it\n",
                     save ? "Save" : "Open", request.caption.c_str(), request.start.c_str());
        return {};
    }
    QFileDialog dialog(parent, QString::fromStdString(request.caption),
                       QString::fromStdString(request.start),
                       QString::fromStdString(request.filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (ExecDialog(dialog) != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    return Suffixed(files.front().toStdString(), request.defaultSuffix);
}

void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }
FileDialogHook GetFileDialogHook() { return Hook(); }

}  // namespace platform
