#include "Quillet/ConfigText.h"

#include <charconv>
#include <string_view>

#include "platform/Encoding.h"
#include "platform/FixedStr.h"

namespace quillet {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The field's text without its leading and trailing blanks.
std::string_view Trimmed(const char* field, size_t n) {
    size_t end = platform::FixedLen(field, n), first = 0;
    while (end > 0 && IsBlank(field[end - 1])) --end;
    while (first < end && IsBlank(field[first])) ++first;
    return std::string_view(field + first, end - first);
}

// Every byte as it stands in a field: a separator of the configuration file (a comma, a control
// character, DEL) becomes a blank, every other byte stays.
struct SeparatorTable {
    char to[256];
    constexpr SeparatorTable() : to() {
        for (int b = 0; b < 256; ++b)
            to[b] = b == ',' || b < 0x20 || b == 0x7F ? ' ' : static_cast<char>(b);
    }
};
constexpr SeparatorTable kField;

}  // namespace

void AppendGeneral(std::string& out, double v, int precision) {
    // The shortest digits of the precision, the form that printf's %g picks, in the C locale
    // (the conversion is specified as printf's; infinities and NaN are written as it writes
    // them too).
    char text[64];  // room for precisions up to 40
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, v, std::chars_format::general, precision);
    out.append(text, r.ptr);
}

void AppendDecimal(std::string& out, long long v, int width) {
    char digits[24];
    const unsigned long long magnitude =
        v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    const size_t n =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    const size_t sign = v < 0 ? 1 : 0;
    if (sign) out += '-';
    // printf's zeros go between the sign and the digits.
    if (width > 0 && sign + n < static_cast<size_t>(width)) out.append(width - sign - n, '0');
    out.append(digits, n);
}

namespace {
// The separators of the text appended from `at` on become blanks.
void BlankSeparatorsFrom(std::string& out, size_t at) {
    for (char *c = out.data() + at, *end = out.data() + out.size(); c != end; ++c)
        *c = kField.to[static_cast<unsigned char>(*c)];
}
}  // namespace

void AppendField(std::string& out, const char* field, size_t n) {
    const std::string_view text = Trimmed(field, n);
    unsigned char high = 0;
    for (const char c : text) high |= static_cast<unsigned char>(c);
    const size_t at = out.size();
    // Code page 932 writes the 128 ASCII characters as UTF-8 does.
    if (high < 0x80)
        out.append(text);
    else
        out += platform::Cp932ToUtf8(text);
    BlankSeparatorsFrom(out, at);
}

void AppendUtf8Field(std::string& out, std::string_view utf8) {
    const size_t at = out.size();
    out.append(Trimmed(utf8.data(), utf8.size()));
    BlankSeparatorsFrom(out, at);
}

bool FieldIsEmpty(const char* field, size_t n) {
    // The decoding turns every byte it is given into at least one character (a byte it cannot
    // decode into the replacement character), so only an empty trimmed text decodes to nothing.
    return Trimmed(field, n).empty();
}

}  // namespace quillet
