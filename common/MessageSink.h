// Where the Qt-free core sends the texts a user must see (a damaged file, a refused value). The
// viewer binds a sink to its message box; tests collect the texts. Texts are the system's own
// bytes (code page 932), decoded only where they are shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(std::string_view text) = 0;
};

// Keeps every text it is shown, in order.
class CollectingSink : public MessageSink {
public:
    void Show(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

// Drops every text (batch callers that report failure by return value alone).
class SilentSink : public MessageSink {
public:
    void Show(std::string_view) override {}
};
