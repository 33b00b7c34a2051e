// Code page 932, the encoding of every text the system stores. Conversion uses glibc iconv with
// "CP932" (the Windows code page with the NEC and IBM extensions; never the strict "SHIFT_JIS").
// Conversion never stops at a bad byte: an undecodable CP932 byte becomes U+FFFD, a character
// without a CP932 form (or a malformed UTF-8 byte) becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// Whether every byte is ASCII: such a text is the same in CP932 and UTF-8.
bool AllAscii(std::string_view text);

// 0x81-0x9F and 0xE0-0xFC: the first byte of a double-byte character.
bool IsCp932LeadByte(unsigned char c);
// A character that encodes to one CP932 byte (ASCII and half-width katakana): the only ones the
// record's name and comment fields take.
bool IsSingleByteCp932(char32_t c);

// The byte offset of the start of the character that holds byte index i (scanning from the start,
// since a trail byte can look like '\\'). i >= size gives size.
size_t Cp932CharStart(std::string_view text, size_t i);

// Cuts text to at most maxBytes without splitting a double-byte character.
std::string Cp932Truncate(std::string_view text, size_t maxBytes);

// Bytes in another code page (an iconv name: "CP1252", "CP1251", "CP866", "GB18030", "CP932",
// "UTF-8", ...) to UTF-8; a byte the code page cannot decode becomes U+FFFD. An unknown code page
// gives the bytes unchanged.
std::string DecodeToUtf8(std::string_view bytes, const char* codePage);

// UTF-16LE bytes (an odd last byte is dropped) to UTF-8; bad code units become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
// UTF-8 to UTF-16LE bytes; a malformed UTF-8 byte becomes '?'.
std::string Utf8ToUtf16Le(std::string_view utf8);

// The encodings a settings text file (INI file, registry store) comes in, told by its byte order
// mark: none (the file's bytes are the text), UTF-8, UTF-16 little- or big-endian.
enum class TextFileEncoding { Plain, Utf8, Utf16Le, Utf16Be };
TextFileEncoding TextFileEncodingOf(std::string_view fileBytes);
// The text after the byte order mark: UTF-16 converted to UTF-8 (bad code units become U+FFFD),
// any other file its bytes as they are.
std::string TextFileText(std::string_view fileBytes, TextFileEncoding encoding);
// The bytes of a file in that encoding (its byte order mark first) holding text, which is UTF-8
// for any encoding with a mark and the file's own bytes for Plain.
std::string TextFileBytes(std::string_view text, TextFileEncoding encoding);

// ASCII letters to lower case, leaving the trail bytes of double-byte characters alone; the
// comparison used for registry keys, value names and INI sections and keys.
std::string FoldCaseCp932(std::string_view s);
bool SameIgnoringCaseCp932(std::string_view a, std::string_view b);

}  // namespace platform
