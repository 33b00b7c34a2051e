#include "platform/qt/DocView.h"

#include <QCloseEvent>
#include <QScrollBar>

namespace platform {
Document::Document() = default;
Document::~Document() = default;
bool Document::OnNewDocument() { return true; }
bool Document::OnOpenDocument(const std::string&) { return true; }
bool Document::OnSaveDocument(const std::string&) { return true; }
bool Document::SaveModified() { return true; }
void Document::OnCloseDocument() {}
void Document::SetPathName(const std::string& p) { path_ = p; }
void Document::SetTitle(const std::string& t) { title_ = t; }
DocFrame::DocFrame(QWidget* parent) : QMainWindow(parent) {}
DocFrame::~DocFrame() = default;
bool DocFrame::OnCreate() { return true; }
QSplitter* DocFrame::Splitter() { return splitter_; }
void DocFrame::SetPanes(QWidget*, QWidget*, QWidget*) {}
QWidget* DocFrame::Pane(int) const { return nullptr; }
QScrollBar* DocFrame::SharedVScrollBar() { return vbar_; }
int DocFrame::VScrollPos() const { return 0; }
void DocFrame::SetVScrollPos(int) {}
void DocFrame::SetVScrollRange(int, int, int) {}
void DocFrame::UpdateCaption() {}
void DocFrame::closeEvent(QCloseEvent* e) { e->accept(); }
void DocFrame::BuildCentral() {}
DocTemplate::DocTemplate(DocumentFactory d, FrameFactory f, std::string u)
    : makeDocument_(std::move(d)), makeFrame_(std::move(f)), untitled_(std::move(u)) {}
DocTemplate::~DocTemplate() = default;
bool DocTemplate::Start(const std::string&) { return false; }
bool DocTemplate::New() { return false; }
bool DocTemplate::Open(const std::string&) { return false; }
bool DocTemplate::Save() { return false; }
bool DocTemplate::SaveAs(const std::string&) { return false; }
bool DocTemplate::Close() { return false; }
std::string DocTemplate::FileTitle(const std::string& p) { return p; }
void DocTemplate::Destroy() {}
}  // namespace platform
