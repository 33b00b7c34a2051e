// Where the Qt-free core sends the texts a user must see (a damaged file, a refused value). The
// viewer binds a sink to its message box; tests collect the texts. Texts are the system's own
// bytes (code page 932), decoded only where they are shown; a text that names what code page 932
// may not spell (a file name, a name from another recorder's file) comes in UTF-8 through
// ShowUtf8, which a sink that can show it as it is overrides.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Encoding.h"

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(std::string_view text) = 0;
    virtual void ShowUtf8(std::string_view utf8) { Show(platform::Utf8ToCp932(utf8)); }
};

// Keeps every text it is shown, in order: as code page 932 in texts, as shown (UTF-8) in shown.
class CollectingSink : public MessageSink {
public:
    void Show(std::string_view text) override {
        texts.emplace_back(text);
        shown.push_back(platform::Cp932ToUtf8(text));
    }
    void ShowUtf8(std::string_view utf8) override {
        texts.push_back(platform::Utf8ToCp932(utf8));
        shown.emplace_back(utf8);
    }
    std::vector<std::string> texts;
    std::vector<std::string> shown;
};

// Drops every text (batch callers that report failure by return value alone).
class SilentSink : public MessageSink {
public:
    void Show(std::string_view) override {}
};
