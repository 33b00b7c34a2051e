#include "viewer/core/ComtradeRoad.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace viewer {

std::string SelectionRefusal(int analog, int digital) {
    if (analog > kSelectableAnalog) return kMsgTooManyAnalog;
    if (digital > kSelectableDigital) return kMsgTooManyDigital;
    if (analog < 1) return kMsgNoAnalog;
    return {};
}

std::vector<std::string> SelectionCells(const comtrade::ChannelRow& row) {
    return {std::to_string(row.number), row.name, row.phase, row.circuit, row.unit, row.range};
}

const std::vector<std::string>& SelectionColumns() {
    static const std::vector<std::string> c = {"No.",     "Name", "Phase",
                                               "Circuit", "Unit", "Range"};
    return c;
}

std::vector<std::string> ImportNoteLines(const comtrade::ImportInfo& info) {
    std::vector<std::string> out;
    if (!info.fromComtrade) return out;
    out.push_back("COMTRADE " + std::to_string(info.revision) + ": " + info.path);
    auto field = [&](const char* label, const std::string& value) {
        if (!value.empty()) out.push_back(std::string(label) + value);
    };
    field("Start: ", info.startStamp);
    field("Trigger: ", info.triggerStamp);
    field("Time code: ", info.timeCode);
    field("Local code: ", info.localCode);
    field("Time quality: ", info.tmqCode);
    if (info.leapSecond != 0) out.push_back("Leap second: " + std::to_string(info.leapSecond));
    if (info.textsInCodePage) field("Code page of the names: ", info.selection.codePage);
    if (!info.notes.empty()) {
        out.emplace_back();
        for (const std::string& n : info.notes) out.push_back("- " + n);
    }
    auto text = [&](const char* title, const std::string& body) {
        if (body.find_first_not_of(" \t\r\n\x1a") == std::string::npos) return;
        out.emplace_back();
        out.emplace_back(title);
        size_t at = 0;
        while (at <= body.size()) {
            size_t end = body.find('\n', at);
            if (end == std::string::npos) end = body.size();
            std::string line = body.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
            at = end + 1;
        }
        while (!out.empty() && out.back().find_first_not_of(" \t\x1a") == std::string::npos)
            out.pop_back();
    };
    text("Header:", info.header);
    text("Information:", info.information);
    return out;
}

bool ImportNotesWanted(const comtrade::ImportInfo& info) {
    if (!info.fromComtrade) return false;
    if (info.textsInCodePage) return true;
    // The reference of the phase angles is news only where it is not the first channel.
    for (const std::string& note : info.notes)
        if (note.rfind(comtrade::kReferenceNote, 0) != 0 || info.reference != 0) return true;
    return false;
}

namespace {

// The length of the UTF-8 character that starts at `at` (a stray byte counts as one).
size_t CharLength(std::string_view text, size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    len = std::min(len, text.size() - at);
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return k;
    return len;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view line, double width, const pic::Font& font,
                                  const pic::TextMeasure& measure) {
    std::vector<std::string> out;
    // Each character is measured once and its advances summed; a piece is measured whole
    // before it is taken, so kerning or shaping that makes it wider than the sum shortens it.
    // Every byte is looked at a bounded number of times: the time grows with the length.
    std::unordered_map<std::string_view, double> advance;
    const auto charWidth = [&](std::string_view c) {
        auto [it, added] = advance.try_emplace(c, 0.0);
        if (added) it->second = measure.Utf8Width(font, c);
        return it->second;
    };
    size_t at = 0;
    while (true) {
        double sum = 0;
        size_t end = at, lastBlank = std::string_view::npos;
        while (end < line.size()) {
            const size_t len = CharLength(line, end);
            const double w = charWidth(line.substr(end, len));
            if (sum + w > width && end > at) break;
            if (sum + w > width) {  // not even one character fits: it goes alone
                end += len;
                break;
            }
            sum += w;
            end += len;
            if (line[end - 1] == ' ') lastBlank = end;
        }
        if (end < line.size() && line[end] != ' ' && lastBlank != std::string_view::npos &&
            lastBlank > at)
            end = lastBlank;  // the word that does not fit starts the next piece
        const auto trimmed = [&](size_t stop) {
            size_t e = stop;
            while (e > at && line[e - 1] == ' ') --e;
            return line.substr(at, e - at);
        };
        // The sum may fall short of the real width: give back characters until it fits.
        while (end > at && measure.Utf8Width(font, trimmed(end)) > width) {
            size_t back = end - 1;
            while (back > at && (static_cast<unsigned char>(line[back]) & 0xC0) == 0x80) --back;
            if (back == at) break;  // one character stays, wide or not
            end = back;
        }
        out.emplace_back(trimmed(end));
        while (end < line.size() && line[end] == ' ') ++end;
        at = end;
        if (at >= line.size()) return out;
    }
}

pic::Picture BuildImportNotesPicture(const std::vector<std::string>& lines, double width,
                                     const pic::Font& font, const pic::TextMeasure& measure,
                                     double& height) {
    constexpr double kMargin = 4;
    pic::Picture p;
    p.SetFont(font);
    p.SetPen(pic::kBlack);
    const double lineHeight = measure.LineHeight(font);
    const double inner = width - 2 * kMargin;
    const double indent = measure.Utf8Width(font, "- ");
    double y = kMargin;
    for (const std::string& line : lines) {
        // A note ("- ...") hangs its wrapped lines under its text.
        const bool note = line.rfind("- ", 0) == 0;
        bool first = true;
        for (const std::string& piece :
             WrapText(note ? std::string_view(line).substr(2) : std::string_view(line),
                      inner - (note ? indent : 0), font, measure)) {
            if (note && first)
                p.Utf8Text(kMargin, y, "- " + piece);
            else if (!piece.empty())
                p.Utf8Text(kMargin + (note ? indent : 0), y, piece);
            first = false;
            y += lineHeight;
        }
    }
    height = y + kMargin;
    return p;
}

}  // namespace viewer
