// The viewer's document: the record itself lives in the record store; the document decides where
// it comes from and goes to and what the window title says.
#pragma once

#include "platform/qt/DocView.h"

class COndraDoc : public platform::Document {
public:
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    // A file that is there and is not the record's own file (the one it was read from or last
    // saved to) is replaced only after the user says so.
    bool MayReplace(const std::string& path) override;
    bool SaveModified() override;
    void SetPathName(const std::string& path) override;
    void SetTitle(const std::string& titleCp932) override;
    virtual void RebuildPhaseSetsFromChannels();
};
