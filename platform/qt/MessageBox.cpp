/*
 * Shows Windows-style message boxes from MB_ flags and returns ID answers. A box goes to the
 * installed hook when there is one. Otherwise, when no one can answer, it is printed to stderr and
 * given the default button's answer; when someone can, it becomes a modal QMessageBox whose
 * clicked button is mapped back to an ID. MessageBoxRecorder installs a hook for its lifetime that
 * records each box and answers from a queue.
 */
#include "platform/qt/MessageBox.h"

#include "platform/Encoding.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/Text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

// The mutex serialises setting and copying the hook; callers get a copy, so the hook itself runs
// outside the lock.
std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
MessageBoxHook& Hook() {
    static MessageBoxHook h;
    return h;
}
std::string& Caption() {
    static std::string c;
    return c;
}
// Once SetNoOneToAnswer sets this, nothing clears it, so every later box without a hook goes to
// stderr.
std::atomic<bool>& NoOneToAnswer() {
    static std::atomic<bool> none{false};
    return none;
}

// The text of the box being asked of a hook, as the box would show it (UTF-8).
std::string& Shown() {
    static std::string shown;
    return shown;
}

// The answers of a box's buttons, left to right.
std::vector<int> ButtonIds(int buttons) {
    // Only the button-type bits choose the set; any other type falls back to a single OK.
    switch (buttons & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

// The answer of the default button.
int DefaultAnswer(int buttons) {
    std::vector<int> ids = ButtonIds(buttons);
    // The default-button bits, shifted down, index the buttons, and an index past the last falls
    // back to the first: MB_DEFBUTTON3 on a Yes/No box answers IDYES.
    size_t def = static_cast<size_t>((buttons & MB_DEFMASK) >> 8);
    return ids[def < ids.size() ? def : 0];
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

MessageBoxHook GetMessageBoxHook() {
    std::lock_guard<std::mutex> lock(HookMutex());
    return Hook();
}

void SetAppCaption(const std::string& captionCp932) { Caption() = captionCp932; }
std::string AppCaption() { return Caption(); }

void SetNoOneToAnswer() { NoOneToAnswer() = true; }

bool BoxesCanBeAnswered() {
    if (NoOneToAnswer()) return false;
    // A QCoreApplication alone has no widgets, and the offscreen platform has no screen; both
    // count as no one to answer.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

int AnswerWithoutScreen(const std::string& textCp932, const std::string& captionCp932,
                        int buttons) {
    std::fprintf(stderr, "%s: %s\n", Cp932ToUtf8(captionCp932).c_str(),
                 Cp932ToUtf8(textCp932).c_str());
    std::fflush(stderr);
    return DefaultAnswer(buttons);
}

int ShowMessageBox(QWidget* parent, const std::string& textCp932, const std::string& captionCp932,
                   int buttons) {
    if (MessageBoxHook hook = GetMessageBoxHook()) {
        // Shown keeps the UTF-8 text, so a recording hook can store it next to the CP932 text it
        // is given.
        Shown() = Cp932ToUtf8(textCp932);
        return hook(textCp932, captionCp932, buttons);
    }
    if (!BoxesCanBeAnswered()) return AnswerWithoutScreen(textCp932, captionCp932, buttons);
    return RunMessageBox(parent, textCp932, captionCp932, buttons);
}

namespace {
int RunBox(QWidget* parent, const QString& text, const std::string& captionCp932, int buttons);
}  // namespace

int ShowMessageBoxUtf8(QWidget* parent, const std::string& textUtf8,
                       const std::string& captionCp932, int buttons) {
    if (MessageBoxHook hook = GetMessageBoxHook()) {
        Shown() = textUtf8;
        // The hook always gets CP932 text, so the UTF-8 text is converted for it while Shown keeps
        // the original.
        return hook(Utf8ToCp932(textUtf8), captionCp932, buttons);
    }
    if (!BoxesCanBeAnswered()) {
        // This matches AnswerWithoutScreen, except that the text is already UTF-8 and is printed
        // as given.
        std::fprintf(stderr, "%s: %s\n", Cp932ToUtf8(captionCp932).c_str(), textUtf8.c_str());
        std::fflush(stderr);
        return DefaultAnswer(buttons);
    }
    return RunBox(parent, QString::fromStdString(textUtf8), captionCp932, buttons);
}

int RunMessageBox(QWidget* parent, const std::string& textCp932, const std::string& captionCp932,
                  int buttons) {
    return RunBox(parent, FromCp932(textCp932), captionCp932, buttons);
}

namespace {

int RunBox(QWidget* parent, const QString& text, const std::string& captionCp932, int buttons) {
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(FromCp932(captionCp932));
    switch (buttons & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B {
        QMessageBox::StandardButton qt;
        int id;
    };
    std::vector<B> list;
    switch (buttons & MB_TYPEMASK) {
        case MB_OKCANCEL: list = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            list = {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            list = {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: list = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL:
            list = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default: list = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : list) all |= b.qt;
    box.setStandardButtons(all);
    // This is the same index as in DefaultAnswer, but an index out of range leaves Qt's own
    // default rather than the first button.
    size_t def = static_cast<size_t>((buttons & MB_DEFMASK) >> 8);
    if (def < list.size()) box.setDefaultButton(list[def].qt);
    bool hasCancel = false;
    for (const B& b : list) hasCancel = hasCancel || b.id == IDCANCEL;
    // Escape maps to Cancel when the box has one, or to the only button of a one-button box;
    // otherwise Qt's own choice stands.
    if (hasCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (list.size() == 1)
        box.setEscapeButton(list[0].qt);

    ExecDialog(box);
    // When no listed button was clicked, the fallbacks below give Cancel, then No for a Yes/No
    // box, then the first button.
    QAbstractButton* clicked = box.clickedButton();
    for (const B& b : list)
        if (clicked != nullptr && clicked == box.button(b.qt)) return b.id;
    if (hasCancel) return IDCANCEL;
    if ((buttons & MB_TYPEMASK) == MB_YESNO) return IDNO;
    return list.front().id;
}

}  // namespace

MessageBoxRecorder::MessageBoxRecorder() : previous_(GetMessageBoxHook()) {
    SetMessageBoxHook([this](const std::string& text, const std::string& caption, int buttons) {
        // Each box is recorded with its shown UTF-8 text before it is answered; queued answers are
        // used in order, and default_ answers once they run out.
        boxes_.push_back({text, caption, buttons, Shown()});
        if (answers_.empty()) return default_;
        int a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

// Restores the hook that was in place when the recorder was made.
MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHook(previous_); }

std::vector<std::string> MessageBoxRecorder::Texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes_) t.push_back(b.text);
    return t;
}

}  // namespace platform
