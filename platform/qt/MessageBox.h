// Message boxes. Texts and captions are the system's CP932 bytes. A test (or a batch run) sets a
// hook: then no box is shown and the hook's answer is returned, so nothing blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

// Buttons (the low 4 bits).
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_ABORTRETRYIGNORE = 0x02;
inline constexpr int MB_YESNOCANCEL = 0x03;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_RETRYCANCEL = 0x05;
inline constexpr int MB_TYPEMASK = 0x0F;
// Icons.
inline constexpr int MB_ICONHAND = 0x10;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONSTOP = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONASTERISK = 0x40;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_ICONMASK = 0xF0;
// Default button.
inline constexpr int MB_DEFBUTTON1 = 0x000;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;
inline constexpr int MB_DEFMASK = 0xF00;
// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

using MessageBoxHook =
    std::function<int(const std::string& text, const std::string& caption, int buttons)>;

// Shows a modal box (or asks the hook) and returns the button pressed. Closing the box without a
// button gives IDCANCEL where there is a Cancel button, else IDNO for Yes/No, else IDOK. Where no
// one can answer a box -- a process without a QApplication, or one on the offscreen platform (a
// run without a screen) -- the caption and text go to stderr and the default button is the answer.
int ShowMessageBox(QWidget* parent, const std::string& textCp932, const std::string& captionCp932,
                   int buttons);

// The same for a UTF-8 text, shown as it is (a file name or a name from another recorder's file
// that code page 932 may not spell). A hook gets the text in code page 932 (what it can spell);
// MessageBoxRecorder keeps what the box showed in `shown`.
int ShowMessageBoxUtf8(QWidget* parent, const std::string& textUtf8,
                       const std::string& captionCp932, int buttons);

// False where ShowMessageBox answers without showing a box (see above), and in a process marked
// as one no one answers.
bool BoxesCanBeAnswered();
// Marks this process as one no one answers, whatever its platform (a run driven by scripted
// steps, also under a real display): from then on boxes, dialogs and menus answer themselves as
// they do without a screen, so the run never waits for a person.
void SetNoOneToAnswer();
// The answer given where no box can be shown: caption and text on stderr, the default button.
int AnswerWithoutScreen(const std::string& textCp932, const std::string& captionCp932, int buttons);
// The modal box itself, shown whatever the platform (ShowMessageBox decides when to use it).
int RunMessageBox(QWidget* parent, const std::string& textCp932, const std::string& captionCp932,
                  int buttons);

// Installs (or, with an empty function, removes) the process-wide hook.
void SetMessageBoxHook(MessageBoxHook hook);
MessageBoxHook GetMessageBoxHook();

// The caption programs give their boxes when they have no other ("Waveform Analysis" for the
// viewer); empty until set.
void SetAppCaption(const std::string& captionCp932);
std::string AppCaption();

struct RecordedBox {
    std::string text;
    std::string caption;
    int buttons;
    std::string shown;  // the text as the box shows it (UTF-8)
};

// Test helper: while it lives, every box is recorded and answered from the queue of answers
// (IDOK once the queue is empty). Restores the previous hook when it ends.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void Answer(int id) { answers_.push_back(id); }
    void SetDefaultAnswer(int id) { default_ = id; }
    const std::vector<RecordedBox>& Boxes() const { return boxes_; }
    size_t Count() const { return boxes_.size(); }
    const RecordedBox& Last() const { return boxes_.back(); }
    // The texts of all boxes, in order.
    std::vector<std::string> Texts() const;
    void Clear() { boxes_.clear(); }

private:
    std::vector<RecordedBox> boxes_;
    std::deque<int> answers_;
    int default_ = IDOK;
    MessageBoxHook previous_;
};

}  // namespace platform
