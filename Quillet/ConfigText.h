// Pieces of the COMTRADE configuration file's text, appended in place to the text being built:
// numbers exactly as printf writes them in the C locale, and stored texts as fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// v as printf's "%.<precision>g" writes it (precision 1 to 40).
void AppendGeneral(std::string& out, double v, int precision);

// v as printf's "%0<width>lld" writes it; width 0 is "%lld".
void AppendDecimal(std::string& out, long long v, int width = 0);

// A stored text of n bytes (up to its first NUL) as a field of the configuration file:
// trimmed of blanks, tabs and line ends, decoded from code page 932, with the file's separators
// (commas, line ends and other control characters) turned into blanks.
void AppendField(std::string& out, const char* field, size_t n);
template <size_t N>
void AppendField(std::string& out, const char (&field)[N]) {
    AppendField(out, field, N);
}

// A UTF-8 text as such a field: trimmed, up to a NUL, separators turned into blanks.
void AppendUtf8Field(std::string& out, std::string_view utf8);

// Whether the field holds no text (AppendField appends nothing), told without decoding it.
bool FieldIsEmpty(const char* field, size_t n);
template <size_t N>
bool FieldIsEmpty(const char (&field)[N]) {
    return FieldIsEmpty(field, N);
}

}  // namespace quillet
