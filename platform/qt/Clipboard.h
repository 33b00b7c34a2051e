// Clipboard blocks under named formats. The format name "OSCWAVEDATA2" is the MIME type
// "application/x-oscwavedata2"; other names map to "application/x-<name in lower case>".
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

QString ClipboardMimeType(const std::string& formatName);

// Replaces the clipboard contents with the block (and, when text is not null, a text/plain
// version alongside).
bool ClipboardPutBytes(const std::string& formatName, const std::vector<uint8_t>& bytes,
                       const QString* text = nullptr);
// The block of that format; false when the clipboard has none.
bool ClipboardGetBytes(const std::string& formatName, std::vector<uint8_t>& out);
bool ClipboardHasFormat(const std::string& formatName);

void ClipboardPutText(const QString& text);
QString ClipboardGetText();

}  // namespace platform
