// Window messages, message boxes and CP932 text at the Qt boundary.
#include "platform/Encoding.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"
#include "platform/qt/WindowMessage.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace platform;

namespace {

// What `run` writes on standard error.
QString StderrOf(const std::function<void()>& run) {
    // The capture lives in a temporary file removed when this function returns.
    QTemporaryFile capture;
    if (!capture.open()) return QStringLiteral("(no capture file)");
    // The flush pushes earlier buffered stderr output to the real stream before the descriptor is
    // swapped.
    std::fflush(stderr);
    // The duplicate keeps the original stderr so it can be restored after run.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    run();
    // The flush makes run's buffered output land in the capture file before stderr is restored.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Reading restarts at the start because the writes left the file position at its end.
    capture.seek(0);
    return QString::fromUtf8(capture.readAll());
}

// The receiver records each message it handles with its message id and value. otherEvents counts
// window messages that no entry of the map handled.
class Receiver : public QObject {
public:
    std::vector<std::pair<uint32_t, intptr_t>> seen;
    int otherEvents = 0;

    intptr_t OnUserFive(uintptr_t w, intptr_t l) {
        seen.emplace_back(WM_USER + 5, l);
        // The result is wParam times ten plus lParam, so (4, 2) gives 42 and (3, 4) gives 34.
        return static_cast<intptr_t>(w) * 10 + l;
    }
    // Only the low word of wParam is kept, so MakeWParam(32771, 1) records 32771.
    void OnCommand(uintptr_t w, intptr_t) { seen.emplace_back(WM_COMMAND, LoWord(w)); }

    bool event(QEvent* e) override {
        // The map is static, so it is built once on the first event and shared by every Receiver.
        // Each On binds a message id to a member function or to a lambda that takes the receiver.
        static const MessageMap<Receiver> map =
            MessageMap<Receiver>()
                .On(WM_USER + 5, &Receiver::OnUserFive)
                .On(WM_COMMAND, &Receiver::OnCommand)
                .On(WM_USER + 6, [](Receiver* r, uintptr_t, intptr_t) {
                    r->seen.emplace_back(WM_USER + 6, 0);
                    return intptr_t{-1};
                });
        // Dispatch returns true only when the map handled the event. Unhandled window messages are
        // counted, and every other event goes on to QObject.
        if (map.Dispatch(this, e)) return true;
        if (AsWindowMessage(e) != nullptr) ++otherEvents;
        return QObject::event(e);
    }
};

}  // namespace

class MessagesTest : public QObject {
    Q_OBJECT
private slots:
    // WM_USER + 99 has no entry, so it returns 0 and is the one event counted in otherEvents. A
    // null target returns 0 without dispatching, so seen keeps only its two entries.
    void sendReturnsTheHandlersResult() {
        Receiver r;
        QCOMPARE(SendMessage(&r, WM_USER + 5, 4, 2), intptr_t{42});
        QCOMPARE(SendMessage(&r, WM_USER + 6, 0, 0), intptr_t{-1});
        QCOMPARE(SendMessage(&r, WM_USER + 99, 1, 1), intptr_t{0});  // nobody handles it
        QCOMPARE(r.otherEvents, 1);
        QCOMPARE(SendMessage(nullptr, WM_USER + 5, 1, 1), intptr_t{0});
        QCOMPARE(r.seen.size(), size_t{2});
    }

    // Posted messages are queued and nothing runs until sendPostedEvents delivers them in posting
    // order.
    void postArrivesLaterInOrder() {
        Receiver r;
        PostMessage(&r, WM_USER + 5, 1, 1);
        // MakeWParam puts 32771 in the low word and 1 in the high word.
        PostMessage(&r, WM_COMMAND, MakeWParam(32771, 1), 0);
        PostMessage(&r, WM_USER + 5, 2, 2);
        QVERIFY(r.seen.empty());
        QCoreApplication::sendPostedEvents(&r);
        QCOMPARE(r.seen.size(), size_t{3});
        QCOMPARE(r.seen[0].second, intptr_t{1});
        QCOMPARE(r.seen[1], (std::pair<uint32_t, intptr_t>(WM_COMMAND, 32771)));
        QCOMPARE(r.seen[2].second, intptr_t{2});
        PostMessage(nullptr, WM_USER, 0, 0);  // ignored
    }

    // SendMessage blocks the worker until the main thread handles the message. QTRY spins that
    // thread's event loop, and without it the worker would wait for the full timeout.
    void sendFromAnotherThreadRunsInTheReceiversThread() {
        Receiver r;
        std::atomic<intptr_t> result{0};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = SendMessage(&r, WM_USER + 5, 3, 4);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        worker.join();
        QCOMPARE(result.load(), intptr_t{34});
        QCOMPARE(r.seen.size(), size_t{1});
    }

    // EventType returns the same registered value on every call, and a plain User event is not
    // taken for a window message. HiWord(MakeWParam(7, 9)) is 9, so the second argument is the
    // high word.
    void theEventTypeIsOneAndFixed() {
        QCOMPARE(WindowMessageEvent::EventType(), WindowMessageEvent::EventType());
        QVERIFY(WindowMessageEvent::EventType() >= QEvent::User);
        QEvent other(QEvent::User);
        QVERIFY(AsWindowMessage(&other) == nullptr);
        QCOMPARE(WM_USER, 0x400u);
        QCOMPARE(WM_COMMAND, 0x111u);
        QCOMPARE(HiWord(MakeWParam(7, 9)), 9u);
    }

    void hookAnswersWithoutShowingABox() {
        std::vector<std::string> texts;
        // The hook receives text, caption and buttons, and its return value becomes
        // ShowMessageBox's result.
        SetMessageBoxHook([&](const std::string& text, const std::string& caption, int buttons) {
            texts.push_back(caption + "|" + text + "|" + std::to_string(buttons));
            return IDNO;
        });
        QCOMPARE(ShowMessageBox(nullptr, "Cannot open the file", "Waveform Analysis",
                                MB_YESNO | MB_ICONQUESTION),
                 IDNO);
        SetMessageBoxHook(nullptr);
        QCOMPARE(texts.size(), size_t{1});
        // The buttons arrive as the combined flag value, 36 here.
        QCOMPARE(texts[0], std::string("Waveform Analysis|Cannot open the file|36"));
        // Setting a null hook clears it.
        QVERIFY(!GetMessageBoxHook());
    }

    void recorderKeepsEveryBoxAndAnswersFromItsQueue() {
        const std::string jp = Utf8ToCp932("ファイルを開けません");
        {
            // The recorder serves as the hook while it lives. Queued answers are used in order,
            // and once the queue is empty the box's default is taken, IDOK for MB_OK.
            MessageBoxRecorder outer;
            outer.Answer(IDYES);
            outer.Answer(IDCANCEL);
            QCOMPARE(ShowMessageBox(nullptr, "first", "cap", MB_YESNOCANCEL), IDYES);
            QCOMPARE(ShowMessageBox(nullptr, jp, "cap", MB_YESNOCANCEL), IDCANCEL);
            QCOMPARE(ShowMessageBox(nullptr, "third", "cap", MB_OK), IDOK);  // queue empty
            {
                // The inner recorder shadows the outer one until it is destroyed, so its box
                // counts only there. The outer recorder then resumes, reaching four boxes: first,
                // the CP932 one, third and fourth.
                MessageBoxRecorder inner;
                inner.SetDefaultAnswer(IDNO);
                QCOMPARE(ShowMessageBox(nullptr, "inner", "c2", MB_YESNO), IDNO);
                QCOMPARE(inner.Count(), size_t{1});
            }
            QCOMPARE(ShowMessageBox(nullptr, "fourth", "cap", MB_OK), IDOK);
            QCOMPARE(outer.Count(), size_t{4});
            QCOMPARE(outer.Boxes()[1].text, jp);  // the CP932 bytes as given
            QCOMPARE(outer.Boxes()[0].buttons, MB_YESNOCANCEL);
            QCOMPARE(outer.Last().text, std::string("fourth"));
            QCOMPARE(outer.Texts(), (std::vector<std::string>{"first", jp, "third", "fourth"}));
        }
        // Destroying the recorders leaves no hook installed.
        QVERIFY(!GetMessageBoxHook());
    }

    void realBoxReturnsTheButtonPressed() {
        // The box itself (which ShowMessageBox uses where a screen is), answered through the
        // dialog hook: its text, its buttons and the one pressed, or none (closed).
        struct Case {
            int buttons;
            QMessageBox::StandardButton press;  // NoButton: closed without a button
            QMessageBox::StandardButton defaultButton;
            int answer;
        } cases[] = {
            {MB_YESNOCANCEL, QMessageBox::No, QMessageBox::Yes, IDNO},
            {MB_YESNOCANCEL | MB_DEFBUTTON3, QMessageBox::NoButton, QMessageBox::Cancel, IDCANCEL},
            {MB_YESNO | MB_DEFBUTTON2, QMessageBox::NoButton, QMessageBox::No, IDNO},
            {MB_OKCANCEL, QMessageBox::Ok, QMessageBox::Ok, IDOK},
            {MB_RETRYCANCEL, QMessageBox::Retry, QMessageBox::Retry, IDRETRY},
            {MB_OK, QMessageBox::NoButton, QMessageBox::Ok, IDOK},
        };
        // For each case the scope's hook runs in place of the box's event loop. It reads the
        // decoded text and the default button, then clicks the chosen button or rejects the box.
        // Closing the box maps to Cancel where Cancel exists, to No for Yes/No and to OK for
        // MB_OK.
        for (const Case& c : cases) {
            QString text;
            QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
            DialogHookScope scope([&](QDialog& d) {
                auto* box = qobject_cast<QMessageBox*>(&d);
                if (box == nullptr) return int(QDialog::Rejected);
                text = box->text();
                shownDefault = box->standardButton(box->defaultButton());
                if (c.press != QMessageBox::NoButton)
                    box->button(c.press)->click();
                else
                    box->reject();
                return box->result();
            });
            // The CP932 text is shown decoded as Unicode.
            QCOMPARE(RunMessageBox(nullptr, Utf8ToCp932("日本語"), "cap", c.buttons), c.answer);
            QCOMPARE(text, QString::fromUtf8("日本語"));
            QCOMPARE(shownDefault, c.defaultButton);
        }
    }

    void offscreenBoxesWriteToStderrAndTakeTheDefault() {
        // Nobody can press a button on the offscreen platform: without a hook the box must not
        // wait for one.
        QVERIFY(!BoxesCanBeAnswered());
        // Without a hook the default button answers: DEFBUTTON2 picks the second button and
        // DEFBUTTON3 the third.
        struct Case {
            int buttons;
            int answer;
        } cases[] = {
            {MB_OK | MB_ICONERROR, IDOK},        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDYES},
            {MB_YESNO | MB_DEFBUTTON2, IDNO},    {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
            {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
        };
        std::vector<int> answers;
        const QString text = StderrOf([&] {
            for (const Case& c : cases)
                answers.push_back(
                    ShowMessageBox(nullptr, Utf8ToCp932("日本語"), "Waveform Analysis", c.buttons));
        });
        for (size_t i = 0; i < std::size(cases); ++i) QCOMPARE(answers[i], cases[i].answer);
        // Each box writes one line, "caption: text", with the text decoded from CP932, so the
        // count equals the number of cases.
        QCOMPARE(text.count(QStringLiteral("Waveform Analysis: 日本語\n")), int(std::size(cases)));
    }

    // A UTF-8 text (a file name code page 932 cannot spell) is shown as it is: the recorder
    // keeps it whole beside the code page 932 a hook gets, and a run without a screen writes it
    // whole to stderr.
    void utf8TextsAreShownAsTheyAre() {
        // The name holds characters that CP932 cannot encode.
        const std::string name = "Cannot open /data/南瑞继保/220kV线路.cfg (Estação)";
        {
            MessageBoxRecorder boxes;
            QCOMPARE(ShowMessageBoxUtf8(nullptr, name, "cap", MB_OK), IDOK);
            QCOMPARE(ShowMessageBox(nullptr, Utf8ToCp932("日本語"), "cap", MB_OK), IDOK);
            // shown keeps the UTF-8 text whole, and text holds its CP932 conversion, which is what
            // a hook gets. For CP932 input, shown holds the UTF-8 decoding.
            QCOMPARE(boxes.Boxes()[0].shown, name);
            QCOMPARE(boxes.Boxes()[0].text, Utf8ToCp932(name));
            QCOMPARE(boxes.Boxes()[1].shown, std::string("日本語"));
        }
        const QString text =
            StderrOf([&] { QCOMPARE(ShowMessageBoxUtf8(nullptr, name, "Waveform Analysis",
                                                       MB_YESNO | MB_DEFBUTTON2),
                                    IDNO); });
        // stderr receives the full UTF-8 name, not its lossy CP932 form.
        QVERIFY2(text.contains(QStringLiteral("Waveform Analysis: ") + QString::fromStdString(name)),
                 qPrintable(text));
    }

    void dialogsRunThroughTheHook() {
        QDialog dlg;
        auto* edit = new QLineEdit(&dlg);
        edit->setObjectName("1158");
        QObject::connect(&dlg, &QDialog::accepted, [] {});
        {
            // The hook finds the edit by object name, types into it and accepts. ExecDialog
            // returns the hook's result, and the dialog is not left visible.
            DialogHookScope scope([](QDialog& d) {
                auto* e = d.findChild<QLineEdit*>("1158");
                if (e == nullptr) return int(QDialog::Rejected);
                e->setText("typed");
                d.accept();
                return d.result();
            });
            QCOMPARE(ExecDialog(dlg), int(QDialog::Accepted));
            QCOMPARE(edit->text(), QString("typed"));
            QVERIFY(!dlg.isVisible());
        }
        QVERIFY(!GetDialogHook());
        // Without a hook, where no one can answer it (offscreen), a dialog answers by itself with
        // its default button, its caption and texts on stderr; one without such a button is
        // cancelled. Neither waits.
        QCOMPARE(ExecDialog(dlg), int(QDialog::Rejected));
        // Offscreen and without a hook, a dialog with a default push button is accepted through
        // that button. It prints "title: texts [button]" on stderr.
        QDialog box;
        box.setWindowTitle("Fault-time Calculation");
        new QLabel("Fault trigger point", &box);
        auto* ok = new QPushButton("&OK", &box);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        int answer = -1;
        const QString said = StderrOf([&] { answer = ExecDialog(box); });
        QCOMPARE(answer, int(QDialog::Accepted));
        QVERIFY2(said.contains("Fault-time Calculation: Fault trigger point [OK]"),
                 qPrintable(said));
        QDialog settings;
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &settings);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &settings, &QDialog::accept);
        // The OK of a QDialogButtonBox counts as the default button, so its accept runs.
        QCOMPARE(ExecDialog(settings), int(QDialog::Accepted));  // the box's OK
    }

    // A dialog that answers itself writes its texts as they are drawn, without the "&" that
    // marks a mnemonic.
    void dialogTextsWithoutMnemonics() {
        // A lone "&" is dropped, "&&" becomes "&" and a trailing "&" is dropped, so "&&&A" gives
        // "&A".
        const std::pair<const char*, const char*> cases[] = {
            {"Target&CH:", "TargetCH:"},
            {"Scope(&S):", "Scope(S):"},
            {"R&&D", "R&D"},
            {"end&", "end"},
            {"plain", "plain"},
            {"&&&A", "&A"},
        };
        for (const auto& [text, drawn] : cases)
            QCOMPARE(WithoutMnemonics(QString::fromLatin1(text)), QString::fromLatin1(drawn));
        QDialog box;
        box.setWindowTitle("Adjust CT");
        auto* field = new QLineEdit(&box);
        (new QLabel("Target&CH:", &box))->setBuddy(field);
        auto* preview = new QPushButton("Preview(&P)", &box);
        preview->setDefault(true);
        // Both the buddy label and the default button are printed without their "&".
        const QString said = StderrOf([&] { ExecDialog(box); });
        QVERIFY2(said.contains("Adjust CT: TargetCH: [Preview(P)]"), qPrintable(said));
    }

    void fileDialogsRunThroughTheirHook() {
        FileDialogRequest r;
        r.mode = FileDialogRequest::Mode::Save;
        r.filter = "CSV Files (*.csv)";
        r.defaultSuffix = "csv";
        struct Case {
            const char* answer;
            const char* path;
        } cases[] = {
            {"", ""},  // Cancel
            {"/d/out", "/d/out.csv"},
            {"/d/out.txt", "/d/out.txt"},
            {"/d/v1.2/out", "/d/v1.2/out.csv"},
        };
        // An empty answer means cancel and yields an empty path. An answer without a suffix gets
        // ".csv", while an existing suffix is kept. The dot in "v1.2" is part of a directory name,
        // so it is not a suffix.
        for (const Case& c : cases) {
            std::vector<FileDialogRequest> asked;
            FileDialogHookScope scope([&](const FileDialogRequest& got) {
                asked.push_back(got);
                return std::string(c.answer);
            });
            QCOMPARE(AskFileName(nullptr, r), std::string(c.path));
            QCOMPARE(asked.size(), size_t(1));
            QCOMPARE(asked[0].filter, r.filter);
        }
        QVERIFY(!GetFileDialogHook());
        // Nobody can answer a file dialog on the offscreen platform: without a hook it is
        // cancelled at once and said on stderr.
        QVERIFY(!BoxesCanBeAnswered());
        r.start = "/d/start.csv";
        std::string got;
        // Without a hook the request is cancelled at once, with the start path printed on stderr.
        const QString said = StderrOf([&] { got = AskFileName(nullptr, r); });
        QCOMPARE(got, std::string());
        QVERIFY(said.contains(QStringLiteral("/d/start.csv")));
        // A dialog hook alone gets the file dialog as a dialog.
        const QString picked = QDir::tempPath() + QStringLiteral("/picked");
        int dialogs = 0;
        // With only a dialog hook, AskFileName opens a QFileDialog carrying the default suffix.
        // The hook selects a suffixless file there, and ".csv" is appended.
        DialogHookScope dialogHook([&](QDialog& d) {
            ++dialogs;
            auto* fd = qobject_cast<QFileDialog*>(&d);
            if (fd == nullptr || fd->defaultSuffix() != "csv") return int(QDialog::Rejected);
            fd->selectFile(picked);
            return int(QDialog::Accepted);
        });
        QCOMPARE(QString::fromStdString(AskFileName(nullptr, r)), picked + QStringLiteral(".csv"));
        QCOMPARE(dialogs, 1);
    }

    void cp932AtTheQtBoundary() {
        const std::string cp = Utf8ToCp932("(1次側)ｱ表");
        QString q = FromCp932(cp);
        // Kanji and the half-width katakana both round-trip through QString.
        QCOMPARE(q, QString::fromUtf8("(1次側)ｱ表"));
        QCOMPARE(ToCp932(q), cp);
        // The undecodable byte 0x80 becomes U+FFFD, the replacement character.
        QCOMPARE(FromCp932(std::string("a\x80")), QString::fromUtf8("a\xEF\xBF\xBD"));
    }
};

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
