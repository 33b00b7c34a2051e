// A small single-document framework: one document, one frame window holding a splitter of three
// panes that share one vertical scroll position, and a template that runs New / Open / Save /
// Close in the order programs rely on:
//
//   start:   document created, then the frame (its OnCreate runs), then OnNewDocument or
//            OnOpenDocument -- the frame's creation code runs before the document's new/open;
//   New:     SaveModified(); OnNewDocument(); path cleared; title := the untitled title;
//   Open(P): SaveModified(); OnOpenDocument(P); only on success SetPathName(P), then
//            SetTitle(file title of P);
//   Save(P): P gets the default extension when its file name has none (as the file dialog
//            does); MayReplace(P) when P is the document's own path; OnSaveDocument(P); on
//            success SetPathName(P) (and the title follows);
//   close:   SaveModified() first; false cancels the close.
//
// Paths and titles are native (UTF-8) text: the file title is the path's file name as it is.
#pragma once

#include <QMainWindow>
#include <QSplitter>

#include <functional>
#include <memory>
#include <string>

class QScrollBar;

namespace platform {

class DocFrame;
class DocTemplate;

class Document {
public:
    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Default: not modified, true.
    virtual bool OnNewDocument();
    // Default: not modified, true. Return false to refuse the file (the template keeps the old
    // path and title).
    virtual bool OnOpenDocument(const std::string& path);
    // Default: not modified, true.
    virtual bool OnSaveDocument(const std::string& path);
    // Asked by Save before it writes to the document's own path (a name chosen in the file
    // dialog was confirmed there): false leaves the file alone and the save is cancelled.
    // Default: true.
    virtual bool MayReplace(const std::string& path);
    // Asks to save when modified: Yes saves (through the template, so a document without a path
    // asks for one), No goes on, Cancel (or a failed save) gives false. Not modified: true.
    virtual bool SaveModified();
    // Called once before the document goes away with its frame.
    virtual void OnCloseDocument();

    virtual void SetPathName(const std::string& path);
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return path_; }
    const std::string& GetTitle() const { return title_; }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified = true) { modified_ = modified; }

    DocFrame* GetFrame() const { return frame_; }
    DocTemplate* GetTemplate() const { return template_; }

private:
    friend class DocTemplate;
    friend class DocFrame;
    std::string path_;
    std::string title_;
    bool modified_ = false;
    DocFrame* frame_ = nullptr;
    DocTemplate* template_ = nullptr;
};

class DocFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit DocFrame(QWidget* parent = nullptr);
    ~DocFrame() override;

    // Called by the template right after construction, before the document's new/open. The
    // default builds the splitter as the central widget. Return false to abort the start.
    virtual bool OnCreate();

    Document* GetDocument() const { return doc_; }
    DocTemplate* GetTemplate() const { return template_; }

    // The splitter (created on first use) and its three panes (nullptr until set).
    QSplitter* Splitter();
    void SetPanes(QWidget* left, QWidget* middle, QWidget* right);
    QWidget* Pane(int index) const;

    // The shared vertical scroll position. Every pane reads VScrollPos() when it paints and
    // listens to VScrollChanged; the shared scroll bar (shown right of the splitter) moves it.
    QScrollBar* SharedVScrollBar();
    int VScrollPos() const;
    void SetVScrollPos(int pos);  // clamped to the range; emits VScrollChanged when it changes
    void SetVScrollRange(int minimum, int maximum, int pageStep);

    // Shows the document title in the window caption ("<title> - <app caption>").
    virtual void UpdateCaption();

signals:
    void VScrollChanged(int pos);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend class DocTemplate;
    friend class Document;
    void BuildCentral();
    Document* doc_ = nullptr;
    DocTemplate* template_ = nullptr;
    QWidget* central_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QWidget* panes_[3] = {nullptr, nullptr, nullptr};
    bool closing_ = false;
};

class DocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<DocFrame*()>;
    // Asks for a path to save to; empty = cancelled. Default: a file dialog.
    using SavePathPrompt = std::function<std::string(Document&)>;

    DocTemplate(DocumentFactory makeDocument, FrameFactory makeFrame,
                std::string untitledTitle = "Untitled");
    ~DocTemplate();
    DocTemplate(const DocTemplate&) = delete;
    DocTemplate& operator=(const DocTemplate&) = delete;

    // Creates the document and the frame and runs OnNewDocument (path empty) or OnOpenDocument.
    // False when any step fails; the frame and document are then destroyed. Does not show the
    // frame.
    bool Start(const std::string& path = {});

    bool New();
    bool Open(const std::string& path);
    // Saves to the document's path, or asks for one when it has none.
    bool Save();
    // Saves to path (with the default extension added when its file name has none).
    bool SaveAs(const std::string& path);
    // SaveModified, then OnCloseDocument and the frame closes. False when cancelled.
    bool Close();

    Document* GetDocument() const { return doc_.get(); }
    DocFrame* GetFrame() const { return frame_; }
    const std::string& UntitledTitle() const { return untitled_; }
    void SetSavePathPrompt(SavePathPrompt prompt) { prompt_ = std::move(prompt); }
    // The extension (with its dot, e.g. ".osc") a save adds to a file name without one; none
    // when empty.
    void SetDefaultExtension(std::string extension) { extension_ = std::move(extension); }

    // The file title of a path: its file name.
    static std::string FileTitle(const std::string& path);
    // path with extension appended when its file name has no '.' (an empty extension or an
    // empty file name leaves it as it is).
    static std::string WithDefaultExtension(const std::string& path, const std::string& extension);

private:
    friend class DocFrame;
    friend class Document;
    void Destroy();
    DocumentFactory makeDocument_;
    FrameFactory makeFrame_;
    std::string untitled_;
    SavePathPrompt prompt_;
    std::string extension_;
    std::unique_ptr<Document> doc_;
    DocFrame* frame_ = nullptr;
    bool frameClosing_ = false;
};

}  // namespace platform
