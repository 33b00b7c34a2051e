// The document/view framework: the order in which it calls the document, ask-to-save, and the
// shared vertical scroll position of the three panes.
#include "platform/Encoding.h"
#include "platform/qt/DocView.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace platform;

namespace {

// Shared call log that FakeDoc and FakeFrame append to; each test compares its exact sequence, and
// init() empties it before every test slot.
std::vector<std::string> gLog;

// Logs each framework call into gLog and then defers to Document; openOk and saveOk force open or
// save to report failure, and damageOnFailedOpen marks the document modified when an open fails.
class FakeDoc : public Document {
public:
    FakeDoc() { gLog.push_back("doc created"); }
    bool openOk = true;
    bool saveOk = true;
    bool damageOnFailedOpen = false;

    bool OnNewDocument() override {
        gLog.push_back("new");
        return Document::OnNewDocument();
    }
    bool OnOpenDocument(const std::string& path) override {
        // The suffix records whether a frame is already attached when the open runs, so a test can
        // check that opening happens after the frame exists.
        gLog.push_back("open " + path + (GetFrame() ? " (frame exists)" : " (no frame)"));
        if (!openOk) {
            // Setting the modified flag on a failed open is how the document reports damage;
            // openSetsPathThenTitleOnlyOnSuccess expects the template to then reset to a new
            // document.
            if (damageOnFailedOpen) SetModified(true);
            return false;
        }
        return Document::OnOpenDocument(path);
    }
    bool OnSaveDocument(const std::string& path) override {
        gLog.push_back("save " + path);
        // With saveOk false the base save is never called and the result is false.
        return saveOk && Document::OnSaveDocument(path);
    }
    void SetPathName(const std::string& path) override {
        gLog.push_back("path " + path);
        Document::SetPathName(path);
    }
    void SetTitle(const std::string& t) override {
        gLog.push_back("title " + t);
        Document::SetTitle(t);
    }
    // Only logs and does not call the base, so closing leaves no other trace in gLog.
    void OnCloseDocument() override { gLog.push_back("close"); }
};

// Logs its construction and whether a document is attached by OnCreate, then installs three label
// panes.
class FakeFrame : public DocFrame {
public:
    FakeFrame() { gLog.push_back("frame created"); }
    bool OnCreate() override {
        gLog.push_back(std::string("frame OnCreate, document ") +
                       (GetDocument() ? "set" : "unset"));
        DocFrame::OnCreate();
        // Three panes give the splitter three widgets, which threePanesShareOneVerticalPosition
        // checks.
        SetPanes(new QLabel("names"), new QLabel("elements"), new QLabel("waves"));
        return true;
    }
};

// The document factory returns a unique_ptr and the frame factory a raw pointer; "New data" is the
// title that a new document receives in the logs.
std::unique_ptr<DocTemplate> MakeTemplate() {
    return std::make_unique<DocTemplate>([] { return std::make_unique<FakeDoc>(); },
                                         [] { return new FakeFrame; }, "New data");
}

// The static_cast holds only because every template built here creates FakeDoc documents.
FakeDoc* Doc(DocTemplate& t) { return static_cast<FakeDoc*>(t.GetDocument()); }

}  // namespace

class DocViewTest : public QObject {
    Q_OBJECT
private slots:
    void init() { gLog.clear(); }

    void startCreatesDocumentThenFrameThenRunsNew() {
        auto t = MakeTemplate();
        QVERIFY(t->Start());
        // The order is document, frame, OnCreate with the document already attached,
        // OnNewDocument, then the path cleared to empty and the title set to "New data".
        QCOMPARE(gLog, (std::vector<std::string>{"doc created", "frame created",
                                                 "frame OnCreate, document set", "new", "path ",
                                                 "title New data"}));
        QCOMPARE(t->GetDocument()->GetTitle(), std::string("New data"));
        QCOMPARE(t->GetFrame()->GetDocument(), t->GetDocument());
        QCOMPARE(t->GetDocument()->GetFrame(), t->GetFrame());
        SetAppCaption("Waveform Analysis");
        t->GetDocument()->SetTitle("x.osc");
        // The caption is built as "<title> - <app caption>".
        QCOMPARE(t->GetFrame()->windowTitle(), QString("x.osc - Waveform Analysis"));
    }

    void startWithAFileRunsOpenAfterTheFrame() {
        auto t = MakeTemplate();
        QVERIFY(t->Start("/data/rec/fault1.osc"));
        // Open takes the place of new; the path is set to the full file name and the title to its
        // last component, here "fault1.osc".
        QCOMPARE(gLog, (std::vector<std::string>{"doc created", "frame created",
                                                 "frame OnCreate, document set",
                                                 "open /data/rec/fault1.osc (frame exists)",
                                                 "path /data/rec/fault1.osc", "title fault1.osc"}));
    }

    void startFailsWhenTheFileDoesNotOpen() {
        auto t = std::make_unique<DocTemplate>(
            [] {
                auto d = std::make_unique<FakeDoc>();
                d->openOk = false;
                return d;
            },
            [] { return new FakeFrame; });
        // When the open fails, the template keeps neither the document nor the frame it created.
        QVERIFY(!t->Start("/x.osc"));
        QVERIFY(t->GetDocument() == nullptr);
        QVERIFY(t->GetFrame() == nullptr);
    }

    void openSetsPathThenTitleOnlyOnSuccess() {
        auto t = MakeTemplate();
        QVERIFY(t->Start());
        gLog.clear();
        QVERIFY(t->Open("/d/a.osc"));
        QCOMPARE(gLog, (std::vector<std::string>{"open /d/a.osc (frame exists)", "path /d/a.osc",
                                                 "title a.osc"}));
        gLog.clear();
        Doc(*t)->openOk = false;
        QVERIFY(!t->Open("/d/b.osc"));
        // A plain failed open logs only the open call, so the earlier path and title stay in
        // place.
        QCOMPARE(gLog, (std::vector<std::string>{"open /d/b.osc (frame exists)"}));
        QCOMPARE(t->GetDocument()->GetPathName(), std::string("/d/a.osc"));
        QCOMPARE(t->GetDocument()->GetTitle(), std::string("a.osc"));

        // A failed open that damaged the document (it says so by being modified) starts anew.
        gLog.clear();
        Doc(*t)->damageOnFailedOpen = true;
        QVERIFY(!t->Open("/d/c.osc"));
        // For a damaged document, path and title are reset before OnNewDocument is called, the
        // reverse of the order seen in Start().
        QCOMPARE(gLog, (std::vector<std::string>{"open /d/c.osc (frame exists)", "path ",
                                                 "title New data", "new"}));
        // File names are native text: the title keeps the name as it is, and so does the
        // caption.
        Doc(*t)->openOk = true;
        // The title keeps the non-ASCII name byte for byte, and the caption reads it as UTF-8.
        QVERIFY(t->Open("/d/変電所 Ü.osc"));
        QCOMPARE(t->GetDocument()->GetTitle(), std::string("変電所 Ü.osc"));
        SetAppCaption("Waveform Analysis");
        QCOMPARE(t->GetFrame()->windowTitle(),
                 QString::fromUtf8("変電所 Ü.osc - Waveform Analysis"));
    }

    void askToSaveBeforeNewOpenAndClose() {
        auto t = MakeTemplate();
        QVERIFY(t->Start("/d/a.osc"));
        SetAppCaption("Waveform Analysis");
        MessageBoxRecorder boxes;

        // Cancel: nothing happens.
        t->GetDocument()->SetModified(true);
        gLog.clear();
        // Sets the reply the recorder gives to the next save prompt.
        boxes.Answer(IDCANCEL);
        // Cancel stops New before any document call, so the log stays empty.
        QVERIFY(!t->New());
        QVERIFY(gLog.empty());
        QCOMPARE(boxes.Count(), size_t{1});
        QCOMPARE(boxes.Last().caption, std::string("Waveform Analysis"));
        // The prompt text is built from the document title, and its caption from SetAppCaption.
        QCOMPARE(boxes.Last().text, std::string("Save changes to a.osc?"));
        QCOMPARE(boxes.Last().buttons & MB_TYPEMASK, MB_YESNOCANCEL);

        // No: goes on without saving.
        boxes.Answer(IDNO);
        QVERIFY(t->Open("/d/b.osc"));
        QCOMPARE(gLog.front(), std::string("open /d/b.osc (frame exists)"));

        // Yes: saves to the document's path first; a failed save stops the New.
        t->GetDocument()->SetModified(true);
        gLog.clear();
        boxes.Answer(IDYES);
        QVERIFY(t->New());
        // Yes saves to the existing path, which sets path and title again; after that New goes
        // ahead as usual.
        QCOMPARE(gLog, (std::vector<std::string>{"save /d/b.osc", "path /d/b.osc", "title b.osc",
                                                 "new", "path ", "title New data"}));
        t->GetDocument()->SetModified(true);
        Doc(*t)->saveOk = false;
        gLog.clear();
        boxes.Answer(IDYES);
        t->SetSavePathPrompt([](Document&) { return std::string("/d/asked.osc"); });
        QVERIFY(!t->New());
        // The previous New cleared the path, so the save path comes from the prompt; the failed
        // save ends New after that single entry.
        QCOMPARE(gLog, (std::vector<std::string>{"save /d/asked.osc"}));

        // Closing the window asks too; Cancel keeps it open.
        t->GetFrame()->show();
        boxes.Answer(IDCANCEL);
        // With Cancel, close() returns false and the frame stays visible.
        QVERIFY(!t->GetFrame()->close());
        QVERIFY(t->GetFrame()->isVisible());
        boxes.Answer(IDNO);
        gLog.clear();
        QVERIFY(t->GetFrame()->close());
        // With No, closing calls only OnCloseDocument and never saves.
        QCOMPARE(gLog, (std::vector<std::string>{"close"}));
        // Not modified: no box at all.
        size_t before = boxes.Count();
        t->GetDocument()->SetModified(false);
        // An unmodified document closes without any prompt.
        QVERIFY(t->Close());
        QCOMPARE(boxes.Count(), before);
    }

    void saveWithoutPathAsksForOne() {
        auto t = MakeTemplate();
        QVERIFY(t->Start());
        t->SetSavePathPrompt([](Document&) { return std::string(); });
        gLog.clear();
        // An empty answer from the prompt counts as cancel: Save returns false and makes no
        // document call.
        QVERIFY(!t->Save());
        QVERIFY(gLog.empty());
        t->SetSavePathPrompt([](Document&) { return std::string("/d/new.osc"); });
        QVERIFY(t->Save());
        QCOMPARE(gLog,
                 (std::vector<std::string>{"save /d/new.osc", "path /d/new.osc", "title new.osc"}));
        gLog.clear();
        // After a successful save the path is kept, so the next Save reuses it without asking.
        QVERIFY(t->Save());
        QCOMPARE(gLog.front(), std::string("save /d/new.osc"));
        // Without a prompt of its own the template asks through the file dialog, starting from
        // the document's title; Cancel saves nothing.
        t->SetSavePathPrompt(nullptr);
        t->SetDefaultExtension(".osc");
        t->GetDocument()->SetPathName(std::string());
        std::vector<FileDialogRequest> asked;
        std::string answer;
        FileDialogHookScope files([&](const FileDialogRequest& r) {
            asked.push_back(r);
            return answer;
        });
        gLog.clear();
        // With no prompt set, the file dialog hook is asked; an empty answer cancels the save.
        QVERIFY(!t->Save());
        QVERIFY(gLog.empty());
        answer = "/d/typed";
        QVERIFY(t->Save());
        // The default extension is appended to the typed "/d/typed".
        QCOMPARE(gLog.front(), std::string("save /d/typed.osc"));
        QCOMPARE(asked.size(), size_t(2));
        QVERIFY(asked[0].mode == FileDialogRequest::Mode::Save);
        // The dialog starts from the document's title, which survived clearing the path.
        QCOMPARE(asked[0].start, std::string("new.osc"));
    }

    void aTypedNameWithoutExtensionGetsTheDefault() {
        auto t = MakeTemplate();
        QVERIFY(t->Start());
        t->SetDefaultExtension(".osc");
        // Each case pairs what the user typed with the path that OnSaveDocument receives.
        struct Case {
            const char* typed;
            const char* saved;
        } cases[] = {
            {"/d/rec", "/d/rec.osc"},
            {"/d/v1.2/rec", "/d/v1.2/rec.osc"},  // a dot in a folder is not an extension
            {"/d/rec.osc", "/d/rec.osc"},
            {"/d/rec.OSC", "/d/rec.OSC"},
            {"/d/rec.bak", "/d/rec.bak"},  // a typed extension is kept
            {"/d/記録", "/d/記録.osc"},
        };
        for (const Case& c : cases) {
            gLog.clear();
            QVERIFY(t->SaveAs(c.typed));
            // The first log entry shows the path that was actually passed to OnSaveDocument.
            QCOMPARE(gLog.front(), "save " + std::string(c.saved));
            QCOMPARE(t->GetDocument()->GetPathName(), std::string(c.saved));
        }
        // The prompt's answer is a typed name as well.
        t->GetDocument()->SetPathName(std::string());
        t->SetSavePathPrompt([](Document&) { return std::string("/d/asked"); });
        gLog.clear();
        QVERIFY(t->Save());
        // The prompt's answer gets the default extension in the same way as a typed name.
        QCOMPARE(gLog.front(), std::string("save /d/asked.osc"));
        // Without a default extension the name stays as typed.
        t->SetDefaultExtension(std::string());
        gLog.clear();
        QVERIFY(t->SaveAs("/d/plain"));
        // With an empty default extension, nothing is appended.
        QCOMPARE(gLog.front(), std::string("save /d/plain"));
    }

    void threePanesShareOneVerticalPosition() {
        auto t = MakeTemplate();
        QVERIFY(t->Start());
        DocFrame* f = t->GetFrame();
        QCOMPARE(f->Splitter()->count(), 3);
        // Pane(n) matches splitter widget n, and index 3 is past the last pane.
        QCOMPARE(f->Pane(1), f->Splitter()->widget(1));
        QVERIFY(f->Pane(3) == nullptr);
        QSignalSpy spy(f, &DocFrame::VScrollChanged);
        // The range is 0 to 47 with a page step of 10.
        f->SetVScrollRange(0, 47, 10);
        f->SetVScrollPos(30);
        QCOMPARE(f->VScrollPos(), 30);
        f->SetVScrollPos(30);  // no change, no signal
        f->SetVScrollPos(500);
        // 500 is clamped to the maximum of 47.
        QCOMPARE(f->VScrollPos(), 47);
        f->SharedVScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(f->VScrollPos(), 37);
        // Three signals: 30, then 47, then 37 after paging up by 10; the repeated 30 emitted
        // nothing.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().at(0).toInt(), 37);
        f->SetVScrollRange(0, 5, 1);
        // Shrinking the range to 0 to 5 clamps position 37 down to 5.
        QCOMPARE(f->VScrollPos(), 5);
    }
};

QTEST_MAIN(DocViewTest)
#include "docview_test.moc"
