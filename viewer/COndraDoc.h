// The viewer's document: the record itself lives in the record store; the document decides where
// it comes from and goes to and what the window title says.
#pragma once

#include "platform/qt/DocView.h"

class COndraDoc : public platform::Document {
public:
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    bool SaveModified() override;
    void SetPathName(const std::string& path) override;
    void SetTitle(const std::string& titleCp932) override;
    virtual void RebuildPhaseSetsFromChannels();
};
