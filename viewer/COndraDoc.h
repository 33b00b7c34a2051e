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
    // saved to) is replaced only after the user says so; so is a file of another kind than a
    // waveform data file, the record's own file too (OnSaveDocument asks where no one else did).
    bool MayReplace(const std::string& path) override;
    bool SaveModified() override;
    void SetPathName(const std::string& path) override;
    void SetTitle(const std::string& titleCp932) override;
    virtual void RebuildPhaseSetsFromChannels();

private:
    // Whether the user lets a waveform data file replace the file at path, which is `kind`.
    bool MayReplaceOtherKind(const std::string& path, const std::string& kind);
    std::string replaceAgreed_;  // the path MayReplace was told Yes for, of another kind
};
