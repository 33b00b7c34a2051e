/*
 * Ties one document to one frame window under a DocTemplate, which makes both through its
 * factories, links them by back-pointers and runs new, open, save and close through the document's
 * hooks. Document and DocFrame each clear the other's pointer when destroyed, and DocFrame also
 * drops the template's pointer to itself, so either can be destroyed first. Closing passes through
 * SaveModified, which asks the user and can refuse. frameClosing_ keeps a close begun by
 * DocTemplate::Close from asking a second time.
 */
#include "platform/qt/DocView.h"

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScrollBar>

namespace platform {

// ---- Document -----------------------------------------------------------------------------

Document::Document() = default;

// Clears the frame's pointer so that a frame left alive never reaches a destroyed document.
Document::~Document() {
    if (frame_ != nullptr) frame_->doc_ = nullptr;
}

// The base hooks do no work beyond clearing the modified flag, and they always succeed.
bool Document::OnNewDocument() {
    SetModified(false);
    return true;
}

bool Document::OnOpenDocument(const std::string&) {
    SetModified(false);
    return true;
}

bool Document::OnSaveDocument(const std::string&) {
    SetModified(false);
    return true;
}

// Returns false only when the user cancels or the chosen save fails; answering No discards the
// changes and returns true.
bool Document::SaveModified() {
    if (!IsModified()) return true;
    std::string name = title_;
    // The question names the title, else the template's untitled title, else "Untitled".
    if (name.empty()) name = template_ ? template_->UntitledTitle() : std::string("Untitled");
    // The name goes through Utf8ToCp932 before it is joined to the message text.
    int answer = ShowMessageBox(frame_, "Save changes to " + Utf8ToCp932(name) + "?", AppCaption(),
                                MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
        // With a template, Save may ask for a file name. Without one, a document that has no path
        // cannot be saved, and the close is refused.
        if (template_ != nullptr) return template_->Save();
        if (path_.empty()) return false;
        return OnSaveDocument(path_);
    }
    return true;
}

bool Document::MayReplace(const std::string&) { return true; }

void Document::OnCloseDocument() {}

void Document::SetPathName(const std::string& path) { path_ = path; }

void Document::SetTitle(const std::string& title) {
    title_ = title;
    if (frame_ != nullptr) frame_->UpdateCaption();
}

// ---- DocFrame -----------------------------------------------------------------------------

DocFrame::DocFrame(QWidget* parent) : QMainWindow(parent) {}

// Clears both back-pointers so the document and the template never reach a deleted frame; the
// template's pointer is cleared only while it still names this frame.
DocFrame::~DocFrame() {
    if (doc_ != nullptr) doc_->frame_ = nullptr;
    if (template_ != nullptr && template_->frame_ == this) template_->frame_ = nullptr;
}

bool DocFrame::OnCreate() {
    BuildCentral();
    return true;
}

// Built once, on demand, so Splitter, SharedVScrollBar and the other accessors work even before
// OnCreate. The splitter takes the spare width, and the shared scroll bar sits at the right edge.
void DocFrame::BuildCentral() {
    if (central_ != nullptr) return;
    central_ = new QWidget(this);
    central_->setObjectName(QStringLiteral("DocFrameCentral"));
    auto* layout = new QHBoxLayout(central_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    splitter_ = new QSplitter(Qt::Horizontal, central_);
    splitter_->setObjectName(QStringLiteral("DocFrameSplitter"));
    // Panes cannot be dragged down to nothing.
    splitter_->setChildrenCollapsible(false);
    vbar_ = new QScrollBar(Qt::Vertical, central_);
    vbar_->setObjectName(QStringLiteral("DocFrameVScroll"));
    // The range stays 0..0 until SetVScrollRange is called.
    vbar_->setRange(0, 0);
    layout->addWidget(splitter_, 1);
    layout->addWidget(vbar_, 0);
    connect(vbar_, &QScrollBar::valueChanged, this, &DocFrame::VScrollChanged);
    setCentralWidget(central_);
}

QSplitter* DocFrame::Splitter() {
    BuildCentral();
    return splitter_;
}

void DocFrame::SetPanes(QWidget* left, QWidget* middle, QWidget* right) {
    BuildCentral();
    QWidget* panes[3] = {left, middle, right};
    for (int i = 0; i < 3; ++i) {
        // A pane being replaced is unparented, which takes it out of the splitter without deleting
        // it; it is then no longer deleted with the frame.
        if (panes_[i] != nullptr && panes_[i] != panes[i]) panes_[i]->setParent(nullptr);
        panes_[i] = panes[i];
    }
    // Inserting in slot order keeps left, middle and right in that order; a null slot takes no
    // place.
    for (int i = 0; i < 3; ++i)
        if (panes[i] != nullptr) splitter_->insertWidget(i, panes[i]);
}

QWidget* DocFrame::Pane(int index) const {
    return index >= 0 && index < 3 ? panes_[index] : nullptr;
}

QScrollBar* DocFrame::SharedVScrollBar() {
    BuildCentral();
    return vbar_;
}

int DocFrame::VScrollPos() const { return vbar_ ? vbar_->value() : 0; }

void DocFrame::SetVScrollPos(int pos) {
    BuildCentral();
    vbar_->setValue(pos);  // clamps; emits valueChanged only on a change
}

void DocFrame::SetVScrollRange(int minimum, int maximum, int pageStep) {
    BuildCentral();
    // Example: (0, -5, 0) becomes the range 0..0 with a page step of 1.
    if (maximum < minimum) maximum = minimum;
    vbar_->setRange(minimum, maximum);
    vbar_->setPageStep(pageStep > 0 ? pageStep : 1);
}

// The caption is "title - app", or whichever of the two is not empty.
void DocFrame::UpdateCaption() {
    QString title = doc_ ? QString::fromStdString(doc_->GetTitle()) : QString();
    QString app = FromCp932(AppCaption());
    if (title.isEmpty())
        setWindowTitle(app);
    else if (app.isEmpty())
        setWindowTitle(title);
    else
        setWindowTitle(title + QStringLiteral(" - ") + app);
}

void DocFrame::closeEvent(QCloseEvent* e) {
    // A window closed by the user asks about unsaved changes here and may be refused. A close from
    // DocTemplate::Close has already asked, which frameClosing_ shows.
    if (template_ != nullptr && !template_->frameClosing_ && doc_ != nullptr) {
        if (!doc_->SaveModified()) {
            e->ignore();
            return;
        }
        doc_->OnCloseDocument();
    }
    e->accept();
}

// ---- DocTemplate --------------------------------------------------------------------------

DocTemplate::DocTemplate(DocumentFactory makeDocument, FrameFactory makeFrame,
                         std::string untitledTitle)
    : makeDocument_(std::move(makeDocument)),
      makeFrame_(std::move(makeFrame)),
      untitled_(std::move(untitledTitle)) {}

DocTemplate::~DocTemplate() { Destroy(); }

// frame_ and the frame's template_ are cleared before the delete, so the frame's destructor leaves
// the template alone. The frame is deleted while the document still exists, and its destructor
// clears the document's pointer to it.
void DocTemplate::Destroy() {
    DocFrame* f = frame_;
    frame_ = nullptr;
    if (f != nullptr) {
        f->template_ = nullptr;
        delete f;
    }
    doc_.reset();
}

std::string DocTemplate::FileTitle(const std::string& path) { return FileNameOf(path); }

std::string DocTemplate::WithDefaultExtension(const std::string& path,
                                              const std::string& extension) {
    const std::string name = FileNameOf(path);
    // Example: "wave" with ".dat" becomes "wave.dat", while "wave.txt" and an empty file name are
    // left as they are.
    if (extension.empty() || name.empty() || name.find('.') != std::string::npos) return path;
    return path + extension;
}

// Any existing pair is destroyed first, without asking about unsaved changes. Every failure after
// that destroys what was made and returns false.
bool DocTemplate::Start(const std::string& path) {
    Destroy();
    if (!makeDocument_ || !makeFrame_) return false;
    doc_ = makeDocument_();
    if (!doc_) return false;
    doc_->template_ = this;
    // Links are set both ways before OnCreate, so the frame's creation can reach its document.
    frame_ = makeFrame_();
    if (frame_ == nullptr) {
        doc_.reset();
        return false;
    }
    frame_->template_ = this;
    frame_->doc_ = doc_.get();
    doc_->frame_ = frame_;
    if (!frame_->OnCreate()) {
        Destroy();
        return false;
    }
    // An empty path means a new, untitled document.
    if (path.empty()) {
        if (!doc_->OnNewDocument()) {
            Destroy();
            return false;
        }
        doc_->SetPathName(std::string());
        doc_->SetTitle(untitled_);
        return true;
    }
    if (!doc_->OnOpenDocument(path)) {
        Destroy();
        return false;
    }
    doc_->SetPathName(path);
    doc_->SetTitle(FileTitle(path));
    return true;
}

bool DocTemplate::New() {
    if (!doc_) return Start();
    if (!doc_->SaveModified()) return false;
    if (!doc_->OnNewDocument()) return false;
    doc_->SetPathName(std::string());
    doc_->SetTitle(untitled_);
    return true;
}

bool DocTemplate::Open(const std::string& path) {
    if (!doc_) return Start(path);
    if (!doc_->SaveModified()) return false;
    // After SaveModified, the document is still modified only if the user answered No; that state
    // is kept in case the load fails harmlessly.
    bool wasModified = doc_->IsModified();
    // Cleared so that a failed load which changed the document shows itself by setting the flag
    // again.
    doc_->SetModified(false);
    if (!doc_->OnOpenDocument(path)) {
        if (!doc_->IsModified()) {
            // The old document is untouched.
            doc_->SetModified(wasModified);
        } else {
            // The failed load left the old document damaged: start a new one.
            doc_->SetPathName(std::string());
            doc_->SetTitle(untitled_);
            doc_->OnNewDocument();
        }
        return false;
    }
    doc_->SetPathName(path);
    doc_->SetTitle(FileTitle(path));
    return true;
}

bool DocTemplate::Save() {
    if (!doc_) return false;
    std::string path = doc_->GetPathName();
    // Before the stored path is reused, MayReplace may refuse to overwrite the file it would
    // write, with the default extension applied.
    if (!path.empty() && !doc_->MayReplace(WithDefaultExtension(path, extension_))) return false;
    if (path.empty()) {
        // A prompt set on the template takes the place of the file dialog; an empty answer means
        // the save was cancelled.
        if (prompt_) {
            path = prompt_(*doc_);
        } else {
            FileDialogRequest ask;
            ask.start = doc_->GetTitle();
            path = AskFileName(frame_, ask);
        }
        if (path.empty()) return false;
    }
    return SaveAs(path);
}

bool DocTemplate::SaveAs(const std::string& typed) {
    if (!doc_ || typed.empty()) return false;
    // The typed name gets the default extension first, so the stored path and the title match the
    // file that is written.
    const std::string path = WithDefaultExtension(typed, extension_);
    if (!doc_->OnSaveDocument(path)) return false;
    doc_->SetPathName(path);
    doc_->SetTitle(FileTitle(path));
    return true;
}

// Having no document counts as closed. The document is told it is closing before the frame is
// closed.
bool DocTemplate::Close() {
    if (!doc_) return true;
    if (!doc_->SaveModified()) return false;
    doc_->OnCloseDocument();
    if (frame_ != nullptr) {
        // closeEvent sees frameClosing_, so it neither asks again nor calls OnCloseDocument a
        // second time.
        frameClosing_ = true;
        frame_->close();
        frameClosing_ = false;
    }
    return true;
}

}  // namespace platform
